/*
 * Dialog where the dealer enters the ERP database connection: product, host, database, login kind,
 * user and password, stored in one config section per product. When the program shows it, it reads
 * the stored values of the chosen product's section; Windows login replaces the user with the
 * machine's account and locks both login edits. Connect and test both check the data, then open a
 * connection on a worker of the ErpConnection and wait for the answer in a callback. Connect saves
 * the data and accepts only when the open succeeded, while test always closes its connection
 * afterwards. m_opening holds the queue of an open still in progress, so a dialog destroyed before
 * the answer closes it.
 */
#include "publishing/ErpConnectDialog.h"

#include "ui_ErpConnectDialog.h"

#include "core/ErpConnectParams.h"
#include "core/ErpProfiles.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/db/DbConnection.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/PasswordChar.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpConnection.h"

#include <QShowEvent>

namespace
{
const QString CaptionWarning = QStringLiteral("警告");
} // namespace

ErpConnectDialog::ErpConnectDialog(QWidget *owner, ErpConnection *dataModule)
    : QDialog(owner), ui(new Ui::ErpConnectDialog), m_dataModule(dataModule)
{
    ui->setupUi(this);
    SetFormFont(this, SongTiFont(14));
    SetFormColor(this, Qt::white);
    SetPasswordChar(ui->dbPasswordEdit, u'*');
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(741, 453);
    // The item values 0, 1 and 2 are what PresetSource matches and what Section turns into a
    // config section.
    ComboAddItem(ui->erpProductCombo, QStringLiteral("澄远软件"), QStringLiteral("0"));
    ComboAddItem(ui->erpProductCombo, QStringLiteral("博士德软件"), QStringLiteral("1"));
    ComboAddItem(ui->erpProductCombo, QStringLiteral("驷惠软件"), QStringLiteral("2"));
    ComboSelectIndex(ui->erpProductCombo, 0);
    // The login combo's index is itself the verify type: it is compared with evtWindows and
    // evtSqlServer and stored as VerifyType.
    ComboSelectIndex(ui->verifyTypeCombo, evtSqlServer);

    // Each slot goes through RunHandler, which also wraps the Abort() calls made inside the
    // handlers.
    connect(ui->verifyTypeCombo, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { verifyTypeChanged(); }); });
    connect(ui->connectDbButton, &QPushButton::clicked, this, [this] { RunHandler([this] { connectToErp(); }); });
    connect(ui->testConnectButton, &QPushButton::clicked, this, [this] { RunHandler([this] { testConnection(); }); });
}

ErpConnectDialog::~ErpConnectDialog()
{
    // Closed before its answer: the connection it was opening must not stay open for nobody.
    if (m_opening)
        ErpConnection::PostClose(*m_opening);
    delete ui;
}

void ErpConnectDialog::PresetSource(const QString &softType, const QString &softVersion)
{
    // Matched without regard to case against the values 0 to 2; an unknown type leaves no product
    // selected, and Section then gets an empty value.
    ComboSelectValue(ui->erpProductCombo, softType);
    ui->programVersionEdit->setText(softVersion);
}

void ErpConnectDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for loads the stored values; one from the window system, such
    // as a restore, keeps what the dealer has typed.
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

QString ErpConnectDialog::Section() const
{
    const int index = ui->erpProductCombo->currentIndex();
    // ComboValue throws with no selection, so an empty value is passed in that case instead.
    return ErpSettingsSection(index < 0 ? QString() : ComboValue(ui->erpProductCombo));
}

void ErpConnectDialog::FormShow()
{
    const QString section = Section();
    ui->dbHostEdit->setText(ReadConfigString(section, QStringLiteral("Server"), QString()));
    ui->dbNameEdit->setText(ReadConfigString(section, QStringLiteral("Database"), QString()));
    // A section without VerifyType falls back to SQL Server login.
    ComboSelectIndex(ui->verifyTypeCombo, ReadConfigInteger(section, QStringLiteral("VerifyType"), evtSqlServer));
    ui->dbUserEdit->setText(ReadConfigString(section, QStringLiteral("User_Name"), QString()));
    ui->dbPasswordEdit->setText(ReadConfigString(section, QStringLiteral("Password"), QString()));
    // Runs after the stored values are in, so under Windows login it overwrites the stored user
    // and clears the password.
    SetUpUserFields();
}

void ErpConnectDialog::SetUpUserFields()
{
    const bool windows = ui->verifyTypeCombo->currentIndex() == evtWindows;
    if (windows) {
        ui->userNameLabel->setText(QStringLiteral("电脑用户名："));
        ui->passwordLabel->setText(QStringLiteral("电脑密码："));
        ui->dbUserEdit->setText(GetLocalComputerName() + QLatin1Char('\\') + GetLocalUserName());
        ui->dbPasswordEdit->clear();
    } else {
        ui->userNameLabel->setText(QStringLiteral("数据库用户："));
        ui->passwordLabel->setText(QStringLiteral("数据库密码："));
    }
    // Under Windows login both edits are locked, since their content comes from the machine, not
    // the dealer.
    ui->dbUserEdit->setEnabled(!windows);
    ui->dbPasswordEdit->setEnabled(!windows);
}

void ErpConnectDialog::verifyTypeChanged()
{
    SetUpUserFields();
    if (ui->verifyTypeCombo->currentIndex() != evtWindows) {
        // The stored SQL Server credentials come back when the dealer switches back from Windows login.
        const QString section = Section();
        ui->dbUserEdit->setText(ReadConfigString(section, QStringLiteral("User_Name"), QString()));
        ui->dbPasswordEdit->setText(ReadConfigString(section, QStringLiteral("Password"), QString()));
    }
}

// The password is not part of the rule: only server, database and user are checked. On a fault it
// warns, puts focus on the faulty edit and ends with Abort(), so callers ignore the result.
bool ErpConnectDialog::CheckConnectParams(int verifyType, const QString &server, const QString &database,
                                          const QString &user, const QString & /*password*/)
{
    const ConnectParamsCheck check = CheckConnectParamsRule(verifyType, server, database, user);
    if (check.Fault == ConnectParamsFault::None)
        return true;
    ShowMessage(this, check.Message, CaptionWarning, MessageIcon::Warning);
    switch (check.Fault) {
    case ConnectParamsFault::Server: ui->dbHostEdit->setFocus(); break;
    case ConnectParamsFault::Database: ui->dbNameEdit->setFocus(); break;
    case ConnectParamsFault::User: ui->dbUserEdit->setFocus(); break;
    case ConnectParamsFault::None: break;
    }
    Abort();
}

DbConnectionSettings ErpConnectDialog::SettingsFromEdits() const
{
    return ErpConnectionSettings(ui->verifyTypeCombo->currentIndex(), ui->dbHostEdit->text(), ui->dbNameEdit->text(),
                                 ui->dbUserEdit->text(), ui->dbPasswordEdit->text());
}

void ErpConnectDialog::connectToErp()
{
    // Read now and captured by the callback, which runs only when the worker has answered.
    const int verifyType = ui->verifyTypeCombo->currentIndex();
    CheckConnectParams(verifyType, ui->dbHostEdit->text(), ui->dbNameEdit->text(), ui->dbUserEdit->text(),
                       ui->dbPasswordEdit->text());
    const QString section = Section();
    if (!m_dataModule) {
        ShowMessage(this, QStringLiteral("数据库连接失败！"), CaptionWarning, MessageIcon::Warning);
        Abort();
    }
    // The connection is opened on the worker that keeps it for the search form; the dialog waits disabled.
    OpenOnWorker(m_dataModule->CommonWorkerForConnect()->jobs(), [this, section, verifyType](bool opened) {
        // CommonWorkerForConnect hands out a fresh worker when the current one is still busy, so
        // this open is not queued behind an earlier one.
        if (!opened) {
            ShowMessage(this, QStringLiteral("数据库连接失败！"), CaptionWarning, MessageIcon::Warning);
            Abort();
        }
        // Saved only once the connection is open, so failed data never replaces working data.
        WriteConfigString(section, QStringLiteral("Server"), ui->dbHostEdit->text().trimmed());
        WriteConfigString(section, QStringLiteral("Database"), ui->dbNameEdit->text().trimmed());
        WriteConfigInteger(section, QStringLiteral("VerifyType"), verifyType);
        // Credentials are stored only for SQL Server login; under Windows login the stored ones
        // stay, which is what verifyTypeChanged reads back.
        if (verifyType == evtSqlServer) {
            WriteConfigString(section, QStringLiteral("User_Name"), ui->dbUserEdit->text().trimmed());
            WriteConfigString(section, QStringLiteral("Password"), ui->dbPasswordEdit->text().trimmed());
        }
        // The dialog closes once the common worker holds an open connection for the search form.
        accept();
    });
}

void ErpConnectDialog::testConnection()
{
    CheckConnectParams(ui->verifyTypeCombo->currentIndex(), ui->dbHostEdit->text(), ui->dbNameEdit->text(),
                       ui->dbUserEdit->text(), ui->dbPasswordEdit->text());
    if (!m_dataModule) {
        ShowMessage(this, QStringLiteral("数据库测试连接失败！"), CaptionWarning, MessageIcon::Warning);
        Abort();
    }
    // A shared pointer, so the queue outlives this call and can still be closed from the callback.
    const std::shared_ptr<DatabaseJobQueue> jobs = m_dataModule->TestWorker()->jobs();
    OpenOnWorker(jobs, [this, jobs](bool opened) {
        // The test connection is open only while the test runs: closed at the end, whatever happened.
        struct CloseAfter {
            std::shared_ptr<DatabaseJobQueue> Jobs;
            // The destructor runs however the callback is left, including through Abort(), so the
            // close is posted after failure and success alike.
            ~CloseAfter() { ErpConnection::PostClose(*Jobs); }
        } closeAfter{jobs};
        if (!opened) {
            ShowMessage(this, QStringLiteral("数据库测试连接失败！"), CaptionWarning, MessageIcon::Warning);
            Abort();
        }
        ShowMessage(this, QStringLiteral("数据库测试连接成功！"), QStringLiteral("提示"), MessageIcon::Warning);
    });
}

void ErpConnectDialog::OpenOnWorker(const std::shared_ptr<DatabaseJobQueue> &jobs,
                                    std::function<void(bool opened)> then)
{
    // The settings are read from the edits here, on the GUI thread, and copied into the job; the
    // worker never touches the widgets.
    const DbConnectionSettings settings = SettingsFromEdits();
    const int limit = m_dataModule->StatementLimit();
    // Kept until the answer arrives, so the destructor can post a close if the dialog goes first.
    m_opening = jobs;
    RunOnConnection<bool>(
        this, jobs,
        [settings, limit](DbConnection &connection) { return ErpConnection::OpenQuietly(connection, settings, limit); },
        [this, then = std::move(then)](bool opened) {
            // Cleared before the caller's callback runs, since that callback may end with Abort()
            // or accept().
            m_opening.reset();
            then(opened);
        });
}
