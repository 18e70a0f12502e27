/*
 * A dialog that gathers the SQL Server connection data for the chosen ERP product, fills it from
 * that product's stored settings section each time code shows it, checks the fields, and opens the
 * connection asynchronously on an ErpConnection worker's job queue. Connect opens on the common
 * worker and saves the data only after it succeeds. Test opens on the test worker and always
 * closes again. m_opening holds the queue of an open still in flight, so that closing the dialog
 * early lets the destructor post a close for it.
 */
#include "publishing/ErpConnectDialog.h"

#include "ui_ErpConnectDialog.h"

#include "core/ErpConnectParams.h"
#include "core/ErpProfiles.h"
#include "core/ProgramSettings.h"
#include "core/StoredSettings.h"
#include "platform/db/DbConnection.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PasswordChar.h"
#include "publishing/ComboValues.h"
#include "publishing/ErpConnection.h"

#include <QShowEvent>

namespace
{
const QString CaptionWarning = QStringLiteral("警告");

Outcome warning(const QString &text)
{
    return Outcome::message(text, CaptionWarning, MessageIcon::Warning);
}
} // namespace

ErpConnectDialog::ErpConnectDialog(QWidget *owner, ErpConnection *erpConnection)
    : QDialog(owner), ui(new Ui::ErpConnectDialog), m_erpConnection(erpConnection)
{
    ui->setupUi(this);
    setFormFont(this, songTiFont(14));
    setFormColor(this, Qt::white);
    setPasswordChar(ui->dbPasswordEdit, u'*');
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(741, 453);
    // The items are added under blocked signals, and both presets run before the connections
    // below, so neither preset reaches verifyTypeChanged.
    comboAddItem(ui->erpProductCombo, QStringLiteral("澄远软件"), erpSoftType(ErpKind::Wexel));
    comboAddItem(ui->erpProductCombo, QStringLiteral("博士德软件"), erpSoftType(ErpKind::BossedWd));
    comboAddItem(ui->erpProductCombo, QStringLiteral("驷惠软件"), erpSoftType(ErpKind::SiHui));
    comboSelectIndex(ui->erpProductCombo, 0);
    comboSelectIndex(ui->verifyTypeCombo, evtSqlServer);

    connect(ui->verifyTypeCombo, &QComboBox::currentIndexChanged, this, &ErpConnectDialog::verifyTypeChanged);
    connect(ui->connectDbButton, &QPushButton::clicked, this, &ErpConnectDialog::connectToErp);
    connect(ui->testConnectButton, &QPushButton::clicked, this, &ErpConnectDialog::testConnection);
}

ErpConnectDialog::~ErpConnectDialog()
{
    // Closed before its answer: the connection it was opening must not stay open for nobody.
    if (m_opening)
        ErpConnection::postClose(*m_opening);
    delete ui;
}

void ErpConnectDialog::presetSource(ErpKind kind, const QString &softVersion)
{
    comboSelectValue(ui->erpProductCombo, erpSoftType(kind));
    ui->programVersionEdit->setText(softVersion);
}

void ErpConnectDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized dialog is
    // restored; skipping them keeps the dealer's edits instead of reloading the stored data over
    // them.
    if (!event->spontaneous())
        loadStoredConnection();
}

QString ErpConnectDialog::settingsSection() const
{
    const Result<QString> softType = comboValueOf(ui->erpProductCombo);
    const std::optional<ErpKind> kind = softType.goesOn() ? erpKindOfSoftType(*softType) : std::nullopt;
    // An empty section results when nothing is selected or the soft type maps to no ErpKind.
    return kind ? erpSettingsSection(*kind) : QString();
}

void ErpConnectDialog::loadStoredConnection()
{
    const ErpConnectionSettings stored = ErpConnectionSettings::load(settingsSection());
    ui->dbHostEdit->setText(stored.server);
    ui->dbNameEdit->setText(stored.database);
    // comboSelectIndex blocks signals, so verifyTypeChanged does not run; setUpUserFields is
    // therefore called directly below.
    comboSelectIndex(ui->verifyTypeCombo, stored.verifyType);
    ui->dbUserEdit->setText(stored.userName);
    ui->dbPasswordEdit->setText(stored.password);
    setUpUserFields();
}

void ErpConnectDialog::setUpUserFields()
{
    const bool windows = ui->verifyTypeCombo->currentIndex() == evtWindows;
    if (windows) {
        ui->userNameLabel->setText(QStringLiteral("电脑用户名："));
        ui->passwordLabel->setText(QStringLiteral("电脑密码："));
        // Windows login replaces the user with the computer name, a backslash and the logged-in
        // user name, and clears the password, since neither field is typed.
        ui->dbUserEdit->setText(getLocalComputerName() + QLatin1Char('\\') + getLocalUserName());
        ui->dbPasswordEdit->clear();
    } else {
        ui->userNameLabel->setText(QStringLiteral("数据库用户："));
        ui->passwordLabel->setText(QStringLiteral("数据库密码："));
    }
    ui->dbUserEdit->setEnabled(!windows);
    ui->dbPasswordEdit->setEnabled(!windows);
}

void ErpConnectDialog::verifyTypeChanged()
{
    setUpUserFields();
    // This runs after setUpUserFields because the Windows branch may have overwritten the user
    // field; leaving Windows login restores the stored values.
    if (ui->verifyTypeCombo->currentIndex() != evtWindows) {
        // The stored SQL Server credentials come back when the dealer switches back from Windows login.
        const ErpConnectionSettings stored = ErpConnectionSettings::load(settingsSection());
        ui->dbUserEdit->setText(stored.userName);
        ui->dbPasswordEdit->setText(stored.password);
    }
}

Outcome ErpConnectDialog::checkConnectParams(int verifyType, const QString &server, const QString &database,
                                             const QString &user, const QString & /*password*/)
{
    // The password is not part of the check, so an empty password passes.
    const ConnectParamsCheck check = checkConnectParamsRule(verifyType, server, database, user);
    switch (check.fault) {
    case ConnectParamsFault::None: return Outcome::goOn();
    case ConnectParamsFault::Server: ui->dbHostEdit->setFocus(); break;
    case ConnectParamsFault::Database: ui->dbNameEdit->setFocus(); break;
    case ConnectParamsFault::User: ui->dbUserEdit->setFocus(); break;
    }
    // This line is reached only for a fault: focus moves to the offending edit, then the warning
    // is returned.
    return warning(check.message);
}

DbConnectionSettings ErpConnectDialog::settingsFromEdits() const
{
    return erpConnectionSettings(ui->verifyTypeCombo->currentIndex(), ui->dbHostEdit->text(), ui->dbNameEdit->text(),
                                 ui->dbUserEdit->text(), ui->dbPasswordEdit->text());
}

void ErpConnectDialog::connectToErp()
{
    const int verifyType = ui->verifyTypeCombo->currentIndex();
    if (!carryOn(checkConnectParams(verifyType, ui->dbHostEdit->text(), ui->dbNameEdit->text(), ui->dbUserEdit->text(),
                                    ui->dbPasswordEdit->text()),
                 this))
        return;
    // The section is taken now, so the save in the callback goes to the product that was selected
    // at the click, even if the combo changes while the open runs.
    const QString section = settingsSection();
    // The failure outcome is built once and captured, so both the missing-connection path and the
    // failed open show the same warning.
    const Outcome failed = warning(QStringLiteral("数据库连接失败！"));
    if (!m_erpConnection) {
        carryOn(failed, this);
        return;
    }
    // The connection is opened on the worker that keeps it for the search form; the dialog waits disabled.
    openOnWorker(m_erpConnection->commonWorkerForConnect()->jobs(), [this, section, verifyType, failed](bool opened) {
        if (!opened) {
            carryOn(failed, this);
            return;
        }
        // Saved only once the connection is open, so failed data never replaces working data.
        ErpConnectionSettings{ui->dbHostEdit->text().trimmed(), ui->dbNameEdit->text().trimmed(), verifyType,
                              ui->dbUserEdit->text().trimmed(), ui->dbPasswordEdit->text().trimmed()}
            .save(section);
        // The dialog is accepted only after the save, so an accepted dialog always has its working
        // data stored.
        accept();
    });
}

void ErpConnectDialog::testConnection()
{
    if (!carryOn(checkConnectParams(ui->verifyTypeCombo->currentIndex(), ui->dbHostEdit->text(), ui->dbNameEdit->text(),
                                    ui->dbUserEdit->text(), ui->dbPasswordEdit->text()),
                 this))
        return;
    const Outcome failed = warning(QStringLiteral("数据库测试连接失败！"));
    if (!m_erpConnection) {
        carryOn(failed, this);
        return;
    }
    // The queue is captured by the callback so that CloseAfter can still post the close after
    // openOnWorker has reset m_opening.
    const std::shared_ptr<DatabaseJobQueue> jobs = m_erpConnection->testWorker()->jobs();
    openOnWorker(jobs, [this, jobs, failed](bool opened) {
        // The test connection is open only while the test runs: closed at the end, whatever happened.
        struct CloseAfter {
            std::shared_ptr<DatabaseJobQueue> jobs;
            // The destructor runs on every return of the callback, on the failure path too, so the
            // test connection never stays open.
            ~CloseAfter() { ErpConnection::postClose(*jobs); }
        } closeAfter{jobs};
        if (!opened) {
            carryOn(failed, this);
            return;
        }
        showMessage(this, QStringLiteral("数据库测试连接成功！"), QStringLiteral("提示"), MessageIcon::Warning);
    });
}

void ErpConnectDialog::openOnWorker(const std::shared_ptr<DatabaseJobQueue> &jobs,
                                    std::function<void(bool opened)> then)
{
    const DbConnectionSettings settings = settingsFromEdits();
    const int limit = m_erpConnection->statementLimit();
    // m_opening is set before the job is queued, so the destructor can post a close even if the
    // dialog goes before the answer.
    m_opening = jobs;
    runOnConnection<bool>(
        this, jobs,
        [settings, limit](DbConnection &connection) { return ErpConnection::openQuietly(connection, settings, limit); },
        [this, then = std::move(then)](bool opened) {
            // m_opening is reset before the continuation runs, so an accept and the destruction
            // that follows do not close a connection that opened successfully.
            m_opening.reset();
            then(opened);
        });
}
