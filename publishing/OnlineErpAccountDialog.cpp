/*
 * Shows a login form for the online service, prefilled from the settings section. Enter moves from
 * field to field, and pressing it in the password field or clicking the connect button starts
 * connectToErp. That call checks the fields, then makes two requests in a row: one asks for the
 * login URL, which is kept in the shared Session, and one sends the login to that URL. A login
 * that is answered well stores the account in the session and saves all three fields to the
 * settings file before the dialog is accepted. Any refusal warns and calls Abort, leaving the
 * dialog open.
 */
#include "publishing/OnlineErpAccountDialog.h"

#include "ui_OnlineErpAccountDialog.h"

#include "core/OnlineErpService.h"
#include "core/Session.h"
#include "gui/MainWindowPageList.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "publishing/FormPostWhileBusy.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace
{
// Settings section holding the WexelNo, WexelUser and WexelPassword keys, which are read on show
// and written after a login.
const QString Section = QStringLiteral("Net_Wexel");

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

OnlineErpAccountDialog::OnlineErpAccountDialog(Session &session, QWidget *owner)
    : BaseDialog(owner), m_session(session), ui(new Ui::OnlineErpAccountDialog)
{
    ui->setupUi(this);
    SetFormFont(this, BaseFormFont());
    connect(ui->connectDbButton, &QPushButton::clicked, this,
            [this] { RunHandler([this] { connectToErp(); }); });
    // Lets eventFilter see the key presses of the three fields.
    for (QWidget *edit : {ui->onlineErpAccountEdit, ui->onlineErpUserEdit, ui->onlineErpPasswordEdit})
        edit->installEventFilter(this);
}

OnlineErpAccountDialog::~OnlineErpAccountDialog()
{
    delete ui;
}

void OnlineErpAccountDialog::showEvent(QShowEvent *event)
{
    BaseDialog::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

bool OnlineErpAccountDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A field of a form that waits for an answer is disabled: its keys start nothing.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget *>(watched)->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        RunHandler([&] {
            if (watched == ui->onlineErpAccountEdit)
                onlineErpAccountKeyPressed(key);
            else if (watched == ui->onlineErpUserEdit)
                onlineErpUserKeyPressed(key);
            else if (watched == ui->onlineErpPasswordEdit)
                onlineErpPasswordKeyPressed(key);
        });
    }
    return BaseDialog::eventFilter(watched, event);
}

void OnlineErpAccountDialog::FormShow()
{
    // A missing key gives an empty field.
    ui->onlineErpAccountEdit->setText(ReadConfigString(Section, QStringLiteral("WexelNo"), QString()));
    ui->onlineErpUserEdit->setText(ReadConfigString(Section, QStringLiteral("WexelUser"), QString()));
    ui->onlineErpPasswordEdit->setText(ReadConfigString(Section, QStringLiteral("WexelPassword"), QString()));
}

// Checks the fields in order: account, user, password. The first blank one is warned about, given
// focus and ended with Abort, so true is returned only when all three hold text.
bool OnlineErpAccountDialog::CheckAccountInput(const QString &account, const QString &user,
                                                       const QString &password)
{
    const struct {
        QString Text;
        QString Message;
        QLineEdit *Edit;
    } checks[] = {
        {account, QStringLiteral("澄远账号不能为空！"), ui->onlineErpAccountEdit},
        {user, QStringLiteral("用户名不能为空！"), ui->onlineErpUserEdit},
        {password, QStringLiteral("用户密码不能为空！"), ui->onlineErpPasswordEdit},
    };
    for (const auto &check : checks) {
        if (check.Text.trimmed().isEmpty()) {
            ShowMessage(this, check.Message, QStringLiteral("警告"), MessageIcon::Warning);
            check.Edit->setFocus();
            Abort();
        }
    }
    return true;
}

// Shared by every failed step of the login: warns, then calls Abort.
void OnlineErpAccountDialog::Refuse(const QString &text)
{
    ShowMessage(this, text, QStringLiteral("提示"), MessageIcon::Warning);
    Abort();
}

void OnlineErpAccountDialog::connectToErp()
{
    // The checks and the login request use the trimmed values.
    const QString account = ui->onlineErpAccountEdit->text().trimmed();
    const QString user = ui->onlineErpUserEdit->text().trimmed();
    const QString password = ui->onlineErpPasswordEdit->text().trimmed();
    CheckAccountInput(account, user, password);

    // The address request carries the account as typed; everything after it the trimmed account. The dialog
    // takes no input until both requests have been answered.
    PostFormWhileBusy(this, OnlineErpUrl(OnlineErpBaseUrl(), QStringLiteral("User/getLoginUrl.do")),
                           LoginUrlForm(ui->onlineErpAccountEdit->text()),
                           [this, account, user, password](const FormPostReply &reply) {
                               // Runs before SubmitLogin, which then reads the URL from the
                               // session.
                               KeepLoginUrl(reply);
                               SubmitLogin(account, user, password);
                           });
}

// A failed request leaves the session URL as it was. A reply that cannot be read is refused.
void OnlineErpAccountDialog::KeepLoginUrl(const FormPostReply &reply)
{
    if (!reply.Ok)
        return;
    QString loginUrl;
    const OnlineReplyCheck check = ReadLoginUrlReply(reply.Body, loginUrl);
    if (!check.Ok)
        Refuse(check.Message);
    m_session.setOnlineErpUrl(loginUrl);
}

void OnlineErpAccountDialog::SubmitLogin(const QString &account, const QString &user, const QString &password)
{
    // Catches both an empty URL in the reply and a failed first request while the session held no
    // URL.
    if (m_session.onlineErpUrl().isEmpty())
        Refuse(QStringLiteral("获取登录地址失败！"));
    // The URL is stored back with a trailing slash, so the session keeps that form for later
    // requests.
    m_session.setOnlineErpUrl(WithTrailingSlash(m_session.onlineErpUrl()));
    PostFormWhileBusy(
        this, OnlineErpUrl(m_session.onlineErpUrl(), QStringLiteral("User/qelLoginSubmit.do")),
        LoginForm(account, user, password),
        [this, account, user, password](const FormPostReply &reply) { FinishLogin(reply, account, user, password); });
}

void OnlineErpAccountDialog::FinishLogin(const FormPostReply &reply, const QString &account, const QString &user,
                                         const QString &password)
{
    // A request that fails says why; the dialog stays open and "连接" can be pressed again.
    if (!reply.Ok)
        Refuse(LoginRequestFailedText(reply.Error));
    // Only a request that succeeded reaches this check of the reply's content.
    const OnlineReplyCheck check = ReadLoginReply(reply.Body);
    if (!check.Ok)
        Refuse(check.Message);

    // Nothing is saved unless both the request and the reply check passed.
    m_session.setOnlineErpAccount(account);
    WriteConfigString(Section, QStringLiteral("WexelNo"), account);
    WriteConfigString(Section, QStringLiteral("WexelUser"), user);
    WriteConfigString(Section, QStringLiteral("WexelPassword"), password);
    accept();
}

// Enter in a blank field does nothing, so focus only moves on once the field holds text.
void OnlineErpAccountDialog::onlineErpAccountKeyPressed(int key)
{
    if (IsEnter(key) && !ui->onlineErpAccountEdit->text().trimmed().isEmpty())
        ui->onlineErpUserEdit->setFocus();
}

void OnlineErpAccountDialog::onlineErpUserKeyPressed(int key)
{
    if (IsEnter(key) && !ui->onlineErpUserEdit->text().trimmed().isEmpty())
        ui->onlineErpPasswordEdit->setFocus();
}

void OnlineErpAccountDialog::onlineErpPasswordKeyPressed(int key)
{
    // Enter in a filled password field acts like the connect button.
    if (IsEnter(key) && !ui->onlineErpPasswordEdit->text().trimmed().isEmpty())
        connectToErp();
}
