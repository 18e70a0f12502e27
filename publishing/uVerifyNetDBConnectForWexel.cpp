/*
 * Login dialog for the online ERP service. The dealer enters an account, a user and a password,
 * which are kept in the Net_Wexel config section. Pressing connect, or Enter in the password
 * field, validates the three fields and posts a request for the login address. That address is
 * stored in the session with a trailing slash, and the login is then posted to it. When the login
 * is accepted, the account is recorded in the session, the fields are saved and the dialog is
 * accepted. Each reply continues the chain from its callback, and any refusal shows a message and
 * stops the chain with Abort, leaving the dialog open.
 */
#include "publishing/uVerifyNetDBConnectForWexel.h"

#include "ui_FrmVerifyNetDBConnectForWexel.h"

#include "core/OnlineErpService.h"
#include "core/Session.h"
#include "gui/uPublicFunction.h"
#include "platform/vcl/Abort.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormLook.h"
#include "publishing/OnlineErpRequest.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace
{
const QString Section = QStringLiteral("Net_Wexel");

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

TFrmVerifyNetDBConnectForWexel::TFrmVerifyNetDBConnectForWexel(Session &session, QWidget *owner)
    : TFrmBaseForm(owner), FSession(session), ui(new Ui::FrmVerifyNetDBConnectForWexel)
{
    ui->setupUi(this);
    SetFormFont(this, BaseFormFont());
    connect(ui->rzBmpButtonConnectDB, &QPushButton::clicked, this,
            [this] { RunHandler([this] { rzBmpButtonConnectDBClick(); }); });
    // The event filter on the three edits lets Enter move focus on to the next edit, or start the
    // login from the password field.
    for (QWidget *edit : {ui->rzEditWexelNo, ui->rzEditWexelUser, ui->rzEditWexelPassword})
        edit->installEventFilter(this);
}

TFrmVerifyNetDBConnectForWexel::~TFrmVerifyNetDBConnectForWexel()
{
    delete ui;
}

void TFrmVerifyNetDBConnectForWexel::showEvent(QShowEvent *event)
{
    TFrmBaseForm::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

bool TFrmVerifyNetDBConnectForWexel::eventFilter(QObject *watched, QEvent *event)
{
    // A field of a form that waits for an answer is disabled: its keys start nothing.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget *>(watched)->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // watched is captured by reference, which holds because RunHandler runs the lambda before
        // eventFilter returns.
        RunHandler([&] {
            if (watched == ui->rzEditWexelNo)
                rzEditWexelNoKeyPress(key);
            else if (watched == ui->rzEditWexelUser)
                rzEditWexelUserKeyPress(key);
            else if (watched == ui->rzEditWexelPassword)
                rzEditWexelPasswordKeyPress(key);
        });
    }
    // The key is not consumed here, so the edit still receives it.
    return TFrmBaseForm::eventFilter(watched, event);
}

void TFrmVerifyNetDBConnectForWexel::FormShow()
{
    ui->rzEditWexelNo->setText(ReadConfigString(Section, QStringLiteral("WexelNo"), QString()));
    ui->rzEditWexelUser->setText(ReadConfigString(Section, QStringLiteral("WexelUser"), QString()));
    ui->rzEditWexelPassword->setText(ReadConfigString(Section, QStringLiteral("WexelPassword"), QString()));
}

bool TFrmVerifyNetDBConnectForWexel::CheckAccountInput(const QString &account, const QString &user,
                                                       const QString &password)
{
    // The fields are checked in order, and the first empty one shows its message, takes focus and
    // aborts.
    const struct {
        QString Text;
        QString Message;
        QLineEdit *Edit;
    } checks[] = {
        {account, QStringLiteral("澄远账号不能为空！"), ui->rzEditWexelNo},
        {user, QStringLiteral("用户名不能为空！"), ui->rzEditWexelUser},
        {password, QStringLiteral("用户密码不能为空！"), ui->rzEditWexelPassword},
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

void TFrmVerifyNetDBConnectForWexel::Refuse(const QString &text)
{
    ShowMessage(this, text, QStringLiteral("提示"), MessageIcon::Warning);
    Abort();
}

void TFrmVerifyNetDBConnectForWexel::rzBmpButtonConnectDBClick()
{
    const QString account = ui->rzEditWexelNo->text().trimmed();
    const QString user = ui->rzEditWexelUser->text().trimmed();
    const QString password = ui->rzEditWexelPassword->text().trimmed();
    CheckAccountInput(account, user, password);

    // The address request carries the account as typed; everything after it the trimmed account. The dialog
    // takes no input until both requests have been answered.
    PostOnlineErpWhileBusy(this, OnlineErpUrl(OnlineErpBaseUrl(), QStringLiteral("User/getLoginUrl.do")),
                           LoginUrlForm(ui->rzEditWexelNo->text()),
                           [this, account, user, password](const TOnlineErpReply &reply) {
                               KeepLoginUrl(reply);
                               SubmitLogin(account, user, password);
                           });
}

void TFrmVerifyNetDBConnectForWexel::KeepLoginUrl(const TOnlineErpReply &reply)
{
    // A failed request leaves the session address unchanged. SubmitLogin then refuses only if no
    // address is stored, so an address kept from an earlier success would be used.
    if (!reply.Ok)
        return;
    QString loginUrl;
    const TOnlineReplyCheck check = ReadLoginUrlReply(reply.Body, loginUrl);
    if (!check.Ok)
        Refuse(check.Message);
    // This line is reached only when the check passed, because Refuse aborts.
    FSession.setOnlineErpUrl(loginUrl);
}

void TFrmVerifyNetDBConnectForWexel::SubmitLogin(const QString &account, const QString &user, const QString &password)
{
    if (FSession.onlineErpUrl().isEmpty())
        Refuse(QStringLiteral("获取登录地址失败！"));
    FSession.setOnlineErpUrl(WithTrailingSlash(FSession.onlineErpUrl()));
    PostOnlineErpWhileBusy(
        this, OnlineErpUrl(FSession.onlineErpUrl(), QStringLiteral("User/qelLoginSubmit.do")),
        LoginForm(account, user, password),
        [this, account, user, password](const TOnlineErpReply &reply) { FinishLogin(reply, account, user, password); });
}

void TFrmVerifyNetDBConnectForWexel::FinishLogin(const TOnlineErpReply &reply, const QString &account,
                                                 const QString &user, const QString &password)
{
    // A request that fails says why; the dialog stays open and "连接" can be pressed again.
    if (!reply.Ok)
        Refuse(LoginRequestFailedText(reply.Err));
    const TOnlineReplyCheck check = ReadLoginReply(reply.Body);
    if (!check.Ok)
        Refuse(check.Message);

    // The session takes the account before the fields are saved and the dialog is accepted.
    FSession.setOnlineErpAccount(account);
    WriteConfigString(Section, QStringLiteral("WexelNo"), account);
    WriteConfigString(Section, QStringLiteral("WexelUser"), user);
    WriteConfigString(Section, QStringLiteral("WexelPassword"), password);
    accept();
}

void TFrmVerifyNetDBConnectForWexel::rzEditWexelNoKeyPress(int key)
{
    // Enter on an empty account keeps the focus where it is.
    if (IsEnter(key) && !ui->rzEditWexelNo->text().trimmed().isEmpty())
        ui->rzEditWexelUser->setFocus();
}

void TFrmVerifyNetDBConnectForWexel::rzEditWexelUserKeyPress(int key)
{
    if (IsEnter(key) && !ui->rzEditWexelUser->text().trimmed().isEmpty())
        ui->rzEditWexelPassword->setFocus();
}

void TFrmVerifyNetDBConnectForWexel::rzEditWexelPasswordKeyPress(int key)
{
    // Enter here runs the same path as the connect button, validation included.
    if (IsEnter(key) && !ui->rzEditWexelPassword->text().trimmed().isEmpty())
        rzBmpButtonConnectDBClick();
}
