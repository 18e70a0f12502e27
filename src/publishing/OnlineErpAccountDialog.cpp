/*
 * Signs the dealer in to the online ERP. On each non-spontaneous show the three fields are filled
 * from the stored account settings. Enter moves focus from account to user to password, and Enter
 * in a filled password field runs connectToErp. That method checks the fields, then sends two
 * requests one after the other while the dialog is busy: the first fetches a login address into
 * the session, and the second submits the login to that address. On success the session takes the
 * account, the settings are saved and the dialog accepts; every refusal leaves it open for another
 * try.
 */
#include "publishing/OnlineErpAccountDialog.h"

#include "ui_OnlineErpAccountDialog.h"

#include "core/OnlineErpService.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/Session.h"
#include "core/StoredSettings.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/Outcomes.h"
#include "publishing/FormPostWhileBusy.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace
{

bool isEnter(int key)
{
    // Both the main Return key and the keypad Enter key count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// What the service turned down, or a sign-in that could not go on: the dialog stays open for another try.
Outcome refusal(const QString &text)
{
    return Outcome::message(text, QStringLiteral("提示"), MessageIcon::Warning);
}
} // namespace

OnlineErpAccountDialog::OnlineErpAccountDialog(Session &session, QWidget *owner)
    : BaseDialog(owner), m_session(session), ui(new Ui::OnlineErpAccountDialog)
{
    ui->setupUi(this);
    setFormFont(this, baseFormFont());
    connect(ui->connectDbButton, &QPushButton::clicked, this, &OnlineErpAccountDialog::connectToErp);
    // Key presses in the three fields reach the per-field handlers through eventFilter.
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
    // A spontaneous show, such as a restore from the task bar, keeps whatever the dealer has
    // typed.
    if (!event->spontaneous())
        loadStoredAccount();
}

bool OnlineErpAccountDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A field of a form that waits for an answer is disabled: its keys start nothing.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget *>(watched)->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == ui->onlineErpAccountEdit)
            onlineErpAccountKeyPressed(key);
        else if (watched == ui->onlineErpUserEdit)
            onlineErpUserKeyPressed(key);
        else if (watched == ui->onlineErpPasswordEdit)
            onlineErpPasswordKeyPressed(key);
    }
    // The event is never consumed here, so the edit still receives the key after the handler has
    // run.
    return BaseDialog::eventFilter(watched, event);
}

void OnlineErpAccountDialog::loadStoredAccount()
{
    const OnlineErpAccountSettings stored = OnlineErpAccountSettings::load();
    ui->onlineErpAccountEdit->setText(stored.accountNo);
    ui->onlineErpUserEdit->setText(stored.userName);
    ui->onlineErpPasswordEdit->setText(stored.password);
}

Outcome OnlineErpAccountDialog::checkAccountInput(const QString &account, const QString &user, const QString &password)
{
    // The order of the table decides which empty field is reported and focused first. If both
    // account and user are blank, only the account message is shown and focus goes to the account
    // field.
    const struct {
        QString text;
        QString message;
        QLineEdit *edit;
    } checks[] = {
        {account, QStringLiteral("澄远账号不能为空！"), ui->onlineErpAccountEdit},
        {user, QStringLiteral("用户名不能为空！"), ui->onlineErpUserEdit},
        {password, QStringLiteral("用户密码不能为空！"), ui->onlineErpPasswordEdit},
    };
    for (const auto &check : checks) {
        // Text made only of spaces counts as empty.
        if (check.text.trimmed().isEmpty()) {
            check.edit->setFocus();
            return Outcome::message(check.message, QStringLiteral("警告"), MessageIcon::Warning);
        }
    }
    return Outcome::goOn();
}

void OnlineErpAccountDialog::connectToErp()
{
    const QString account = ui->onlineErpAccountEdit->text().trimmed();
    const QString user = ui->onlineErpUserEdit->text().trimmed();
    const QString password = ui->onlineErpPasswordEdit->text().trimmed();
    if (!carryOn(checkAccountInput(account, user, password), this))
        return;

    // The address request carries the account as typed; everything after it the trimmed account. The dialog
    // takes no input until both requests have been answered.
    postFormWhileBusy(this, onlineErpUrl(onlineErpBaseUrl(), QStringLiteral("User/getLoginUrl.do")),
                      loginUrlForm(ui->onlineErpAccountEdit->text()),
                      [this, account, user, password](const RequestReply &reply) {
                          // A failed address request raises no message at this step. keepLoginUrl
                          // lets it through, and submitLogin goes on with whatever address the
                          // session holds, refusing only when that address is empty.
                          if (carryOn(keepLoginUrl(reply), this))
                              submitLogin(account, user, password);
                      });
}

Outcome OnlineErpAccountDialog::keepLoginUrl(const RequestReply &reply)
{
    if (!reply.goesOn())
        return Outcome::goOn();
    const Result<QString> loginUrl = readLoginUrlReply(*reply);
    if (!loginUrl.goesOn())
        return loginUrl.outcome();
    // The address is kept in the session so that submitLogin, and anything later, posts to it.
    m_session.setOnlineErpUrl(*loginUrl);
    return Outcome::goOn();
}

void OnlineErpAccountDialog::submitLogin(const QString &account, const QString &user, const QString &password)
{
    if (m_session.onlineErpUrl().isEmpty()) {
        carryOn(refusal(QStringLiteral("获取登录地址失败！")), this);
        return;
    }
    // The stored address is normalised with withTrailingSlash before the page path is joined to
    // it.
    m_session.setOnlineErpUrl(withTrailingSlash(m_session.onlineErpUrl()));
    postFormWhileBusy(this, onlineErpUrl(m_session.onlineErpUrl(), QStringLiteral("User/qelLoginSubmit.do")),
                      loginForm(account, user, password), [this, account, user, password](const RequestReply &reply) {
                          finishLogin(reply, account, user, password);
                      });
}

void OnlineErpAccountDialog::finishLogin(const RequestReply &reply, const QString &account, const QString &user,
                                         const QString &password)
{
    if (!carryOn(checkLoginReply(reply), this))
        return;

    // The session takes the trimmed account, and the settings store the three trimmed values
    // before the dialog closes.
    m_session.setOnlineErpAccount(account);
    OnlineErpAccountSettings{account, user, password}.save();
    accept();
}

Outcome OnlineErpAccountDialog::checkLoginReply(const RequestReply &reply)
{
    // A request that fails says why; the dialog stays open and "连接" can be pressed again.
    if (!reply.goesOn())
        return refusal(loginRequestFailedText(failureText(reply)));
    // For a reply that did arrive, readLoginReply decides from its body whether the sign-in went
    // through.
    return readLoginReply(*reply);
}

void OnlineErpAccountDialog::onlineErpAccountKeyPressed(int key)
{
    // Enter in an empty field does nothing, so focus moves on only from a field that has been
    // filled.
    if (isEnter(key) && !ui->onlineErpAccountEdit->text().trimmed().isEmpty())
        ui->onlineErpUserEdit->setFocus();
}

void OnlineErpAccountDialog::onlineErpUserKeyPressed(int key)
{
    if (isEnter(key) && !ui->onlineErpUserEdit->text().trimmed().isEmpty())
        ui->onlineErpPasswordEdit->setFocus();
}

void OnlineErpAccountDialog::onlineErpPasswordKeyPressed(int key)
{
    // Enter in a filled password field starts the whole connect sequence, field checks included.
    if (isEnter(key) && !ui->onlineErpPasswordEdit->text().trimmed().isEmpty())
        connectToErp();
}
