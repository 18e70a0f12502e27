/*
 * Dialog where the dealer picks the local ERP kind and login type, enters the SQL Server address,
 * database and login, and then either tests the connection or opens it for the search forms.
 * Settings are read per ERP kind from the section that Section derives from the kind combo, and
 * they are written back only after a successful open. Both buttons validate the edits first.
 * OpenOnWorker then opens a connection on a worker's job queue through RunOnConnection while the
 * dialog waits, and it keeps FOpening so that a dialog destroyed mid-open posts a close. The test
 * path closes its connection afterwards; the connect path keeps it open and accepts the dialog.
 */
#include "publishing/uVerifyLocalDBConnect.h"

#include "ui_FrmVerifyLocalDBConnect.h"

#include "core/ErpConnectParams.h"
#include "core/ErpProfiles.h"
#include "gui/uPublicFunction.h"
#include "platform/db/FDConnection.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormLook.h"
#include "platform/vcl/PasswordChar.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpConnection.h"

#include <QShowEvent>

namespace
{
const QString CaptionWarning = QStringLiteral("警告");
} // namespace

TFrmVerifyLocalDBConnect::TFrmVerifyLocalDBConnect(QWidget *owner, ErpConnection *dataModule)
    : QDialog(owner), ui(new Ui::FrmVerifyLocalDBConnect), FDataModule(dataModule)
{
    ui->setupUi(this);
    SetFormFont(this, SongTiFont(14));
    SetFormColor(this, Qt::white);
    SetPasswordChar(ui->rzEditDBPassword, u'*');
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(741, 453);
    // The values 0, 1 and 2 are the kind values that Section passes to ErpSettingsSection.
    ComboAddItem(ui->rzCmbSoftType, QStringLiteral("澄远软件"), QStringLiteral("0"));
    ComboAddItem(ui->rzCmbSoftType, QStringLiteral("博士德软件"), QStringLiteral("1"));
    ComboAddItem(ui->rzCmbSoftType, QStringLiteral("驷惠软件"), QStringLiteral("2"));
    ComboSelectIndex(ui->rzCmbSoftType, 0);
    // These are defaults only; FormShow replaces them with the stored settings of the selected
    // kind.
    ComboSelectIndex(ui->rzCmbVerifyType, evtSqlServer);

    // The signal is connected after the default selections above, so setting those defaults does
    // not run rzCmbVerifyTypeChange.
    connect(ui->rzCmbVerifyType, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { rzCmbVerifyTypeChange(); }); });
    connect(ui->rzBmpButtonConnectDB, &QPushButton::clicked, this,
            [this] { RunHandler([this] { rzBmpButtonConnectDBClick(); }); });
    connect(ui->rzBmpButtonTestConnect, &QPushButton::clicked, this,
            [this] { RunHandler([this] { rzBmpButtonTestConnectClick(); }); });
}

TFrmVerifyLocalDBConnect::~TFrmVerifyLocalDBConnect()
{
    // Closed before its answer: the connection it was opening must not stay open for nobody.
    if (FOpening)
        ErpConnection::PostClose(*FOpening);
    delete ui;
}

// FormShow loads the settings of whichever kind is selected at that point, so calling this before
// show decides which section is read.
void TFrmVerifyLocalDBConnect::PresetSource(const QString &softType, const QString &softVersion)
{
    ComboSelectValue(ui->rzCmbSoftType, softType);
    ui->rzEditSoftVersion->setText(softVersion);
}

void TFrmVerifyLocalDBConnect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

QString TFrmVerifyLocalDBConnect::Section() const
{
    const int index = ui->rzCmbSoftType->currentIndex();
    // An index of -1 means nothing is selected, and then the combo is not read at all.
    return ErpSettingsSection(index < 0 ? QString() : ComboValue(ui->rzCmbSoftType));
}

void TFrmVerifyLocalDBConnect::FormShow()
{
    const QString section = Section();
    ui->rzEditDBIP->setText(ReadConfigString(section, QStringLiteral("Server"), QString()));
    ui->rzEditDBName->setText(ReadConfigString(section, QStringLiteral("Database"), QString()));
    // When no verify type has been stored, SQL Server login is assumed.
    ComboSelectIndex(ui->rzCmbVerifyType, ReadConfigInteger(section, QStringLiteral("VerifyType"), evtSqlServer));
    ui->rzEditDBUser->setText(ReadConfigString(section, QStringLiteral("User_Name"), QString()));
    ui->rzEditDBPassword->setText(ReadConfigString(section, QStringLiteral("Password"), QString()));
    // This runs last because, under Windows login, it overwrites the user loaded just above and
    // clears the loaded password.
    SetUpUserFields();
}

void TFrmVerifyLocalDBConnect::SetUpUserFields()
{
    const bool windows = ui->rzCmbVerifyType->currentIndex() == evtWindows;
    if (windows) {
        ui->RzLabelUserName->setText(QStringLiteral("电脑用户名："));
        ui->RzLabelPassWord->setText(QStringLiteral("电脑密码："));
        // The user becomes the computer name, a backslash, then the logged-on user name.
        ui->rzEditDBUser->setText(GetLocalComputerName() + QLatin1Char('\\') + GetLocalUserName());
        ui->rzEditDBPassword->clear();
    } else {
        ui->RzLabelUserName->setText(QStringLiteral("数据库用户："));
        ui->RzLabelPassWord->setText(QStringLiteral("数据库密码："));
    }
    ui->rzEditDBUser->setEnabled(!windows);
    ui->rzEditDBPassword->setEnabled(!windows);
}

void TFrmVerifyLocalDBConnect::rzCmbVerifyTypeChange()
{
    SetUpUserFields();
    if (ui->rzCmbVerifyType->currentIndex() != evtWindows) {
        // The stored SQL Server credentials come back when the dealer switches back from Windows login.
        const QString section = Section();
        ui->rzEditDBUser->setText(ReadConfigString(section, QStringLiteral("User_Name"), QString()));
        ui->rzEditDBPassword->setText(ReadConfigString(section, QStringLiteral("Password"), QString()));
    }
}

bool TFrmVerifyLocalDBConnect::CheckConnectParams(int verifyType, const QString &server, const QString &database,
                                                  const QString &user, const QString & /*password*/)
{
    // The password takes no part in the check, so an empty password passes.
    const TConnectParamsCheck check = CheckConnectParamsRule(verifyType, server, database, user);
    if (check.Fault == TConnectParamsFault::None)
        return true;
    ShowMessage(this, check.Message, CaptionWarning, MessageIcon::Warning);
    // Focus moves to the edit named by the fault, and then Abort ends the handler.
    switch (check.Fault) {
    case TConnectParamsFault::Server: ui->rzEditDBIP->setFocus(); break;
    case TConnectParamsFault::Database: ui->rzEditDBName->setFocus(); break;
    case TConnectParamsFault::User: ui->rzEditDBUser->setFocus(); break;
    case TConnectParamsFault::None: break;
    }
    Abort();
}

QStringList TFrmVerifyLocalDBConnect::ParamsFromEdits() const
{
    // The combo index serves directly as the verify type, matching evtSqlServer and evtWindows.
    return ErpConnectParams(ui->rzCmbVerifyType->currentIndex(), ui->rzEditDBIP->text(), ui->rzEditDBName->text(),
                            ui->rzEditDBUser->text(), ui->rzEditDBPassword->text());
}

void TFrmVerifyLocalDBConnect::rzBmpButtonConnectDBClick()
{
    const int verifyType = ui->rzCmbVerifyType->currentIndex();
    CheckConnectParams(verifyType, ui->rzEditDBIP->text(), ui->rzEditDBName->text(), ui->rzEditDBUser->text(),
                       ui->rzEditDBPassword->text());
    // The section is taken now, so the save in the callback goes to the kind that was selected
    // when the button was pressed.
    const QString section = Section();
    if (!FDataModule) {
        ShowMessage(this, QStringLiteral("数据库连接失败！"), CaptionWarning, MessageIcon::Warning);
        Abort();
    }
    // The connection is opened on the worker that keeps it for the search form; the dialog waits disabled.
    OpenOnWorker(FDataModule->CommonWorkerForConnect()->jobs(), [this, section, verifyType](bool opened) {
        if (!opened) {
            ShowMessage(this, QStringLiteral("数据库连接失败！"), CaptionWarning, MessageIcon::Warning);
            Abort();
        }
        // Saved only once the connection is open, so failed data never replaces working data.
        WriteConfigString(section, QStringLiteral("Server"), ui->rzEditDBIP->text().trimmed());
        WriteConfigString(section, QStringLiteral("Database"), ui->rzEditDBName->text().trimmed());
        WriteConfigInteger(section, QStringLiteral("VerifyType"), verifyType);
        // Credentials are stored only for SQL Server login. Windows login leaves the stored ones
        // in place, and rzCmbVerifyTypeChange reloads them when the type is switched back.
        if (verifyType == evtSqlServer) {
            WriteConfigString(section, QStringLiteral("User_Name"), ui->rzEditDBUser->text().trimmed());
            WriteConfigString(section, QStringLiteral("Password"), ui->rzEditDBPassword->text().trimmed());
        }
        accept();
    });
}

void TFrmVerifyLocalDBConnect::rzBmpButtonTestConnectClick()
{
    CheckConnectParams(ui->rzCmbVerifyType->currentIndex(), ui->rzEditDBIP->text(), ui->rzEditDBName->text(),
                       ui->rzEditDBUser->text(), ui->rzEditDBPassword->text());
    if (!FDataModule) {
        ShowMessage(this, QStringLiteral("数据库测试连接失败！"), CaptionWarning, MessageIcon::Warning);
        Abort();
    }
    // The queue is kept in a shared_ptr so that the close below is posted to the same worker that
    // opened the connection.
    const std::shared_ptr<DatabaseJobQueue> jobs = FDataModule->TestWorker()->jobs();
    OpenOnWorker(jobs, [this, jobs](bool opened) {
        // The test connection is open only while the test runs: closed at the end, whatever happened.
        struct TCloseAfter {
            std::shared_ptr<DatabaseJobQueue> Jobs;
            // The close is posted whenever the callback leaves, including the failure path that
            // calls Abort.
            ~TCloseAfter() { ErpConnection::PostClose(*Jobs); }
        } closeAfter{jobs};
        if (!opened) {
            ShowMessage(this, QStringLiteral("数据库测试连接失败！"), CaptionWarning, MessageIcon::Warning);
            Abort();
        }
        ShowMessage(this, QStringLiteral("数据库测试连接成功！"), QStringLiteral("提示"), MessageIcon::Warning);
    });
}

void TFrmVerifyLocalDBConnect::OpenOnWorker(const std::shared_ptr<DatabaseJobQueue> &jobs,
                                            std::function<void(bool opened)> then)
{
    const QStringList params = ParamsFromEdits();
    // The statement limit is read on the GUI thread and then passed by value to the worker.
    const int limit = FDataModule->StatementLimit();
    // FOpening is set before the job runs so the destructor can close a pending open. It is reset
    // in the reply before then runs, so a then that aborts does not leave it set.
    FOpening = jobs;
    RunOnConnection<bool>(
        this, jobs,
        [params, limit](TFDConnection &connection) { return ErpConnection::OpenQuietly(connection, params, limit); },
        [this, then = std::move(then)](bool opened) {
            FOpening.reset();
            then(opened);
        });
}
