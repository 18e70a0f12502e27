#include "publishing/OnlineErpAccountDialog.h"

#include "ui_OnlineErpAccountDialog.h"

#include "core/OnlineErpService.h"
#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/Session.h"
#include "platform/base/Abort.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/RunHandler.h"
#include "publishing/FormPostWhileBusy.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace
{
const QString Section = QStringLiteral("Net_Wexel");

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

OnlineErpAccountDialog::OnlineErpAccountDialog(Session &session, QWidget *owner)
    : BaseDialog(owner), m_session(session), ui(new Ui::OnlineErpAccountDialog)
{
    ui->setupUi(this);
    setFormFont(this, baseFormFont());
    connect(ui->connectDbButton, &QPushButton::clicked, this, [this] { runHandler([this] { connectToErp(); }); });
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
        runHandler([this] { loadStoredAccount(); });
}

bool OnlineErpAccountDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A field of a form that waits for an answer is disabled: its keys start nothing.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget *>(watched)->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        runHandler([&] {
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

void OnlineErpAccountDialog::loadStoredAccount()
{
    ui->onlineErpAccountEdit->setText(readConfigString(Section, QStringLiteral("WexelNo"), QString()));
    ui->onlineErpUserEdit->setText(readConfigString(Section, QStringLiteral("WexelUser"), QString()));
    ui->onlineErpPasswordEdit->setText(readConfigString(Section, QStringLiteral("WexelPassword"), QString()));
}

bool OnlineErpAccountDialog::checkAccountInput(const QString &account, const QString &user, const QString &password)
{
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
        if (check.text.trimmed().isEmpty()) {
            showMessage(this, check.message, QStringLiteral("警告"), MessageIcon::Warning);
            check.edit->setFocus();
            abortSilently();
        }
    }
    return true;
}

void OnlineErpAccountDialog::refuse(const QString &text)
{
    showMessage(this, text, QStringLiteral("提示"), MessageIcon::Warning);
    abortSilently();
}

void OnlineErpAccountDialog::connectToErp()
{
    const QString account = ui->onlineErpAccountEdit->text().trimmed();
    const QString user = ui->onlineErpUserEdit->text().trimmed();
    const QString password = ui->onlineErpPasswordEdit->text().trimmed();
    checkAccountInput(account, user, password);

    // The address request carries the account as typed; everything after it the trimmed account. The dialog
    // takes no input until both requests have been answered.
    postFormWhileBusy(this, onlineErpUrl(onlineErpBaseUrl(), QStringLiteral("User/getLoginUrl.do")),
                      loginUrlForm(ui->onlineErpAccountEdit->text()),
                      [this, account, user, password](const FormPostReply &reply) {
                          keepLoginUrl(reply);
                          submitLogin(account, user, password);
                      });
}

void OnlineErpAccountDialog::keepLoginUrl(const FormPostReply &reply)
{
    if (!reply.ok)
        return;
    QString loginUrl;
    const OnlineReplyCheck check = readLoginUrlReply(reply.body, loginUrl);
    if (!check.ok)
        refuse(check.message);
    m_session.setOnlineErpUrl(loginUrl);
}

void OnlineErpAccountDialog::submitLogin(const QString &account, const QString &user, const QString &password)
{
    if (m_session.onlineErpUrl().isEmpty())
        refuse(QStringLiteral("获取登录地址失败！"));
    m_session.setOnlineErpUrl(withTrailingSlash(m_session.onlineErpUrl()));
    postFormWhileBusy(this, onlineErpUrl(m_session.onlineErpUrl(), QStringLiteral("User/qelLoginSubmit.do")),
                      loginForm(account, user, password), [this, account, user, password](const FormPostReply &reply) {
                          finishLogin(reply, account, user, password);
                      });
}

void OnlineErpAccountDialog::finishLogin(const FormPostReply &reply, const QString &account, const QString &user,
                                         const QString &password)
{
    // A request that fails says why; the dialog stays open and "连接" can be pressed again.
    if (!reply.ok)
        refuse(loginRequestFailedText(reply.error));
    const OnlineReplyCheck check = readLoginReply(reply.body);
    if (!check.ok)
        refuse(check.message);

    m_session.setOnlineErpAccount(account);
    writeConfigString(Section, QStringLiteral("WexelNo"), account);
    writeConfigString(Section, QStringLiteral("WexelUser"), user);
    writeConfigString(Section, QStringLiteral("WexelPassword"), password);
    accept();
}

void OnlineErpAccountDialog::onlineErpAccountKeyPressed(int key)
{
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
    if (isEnter(key) && !ui->onlineErpPasswordEdit->text().trimmed().isEmpty())
        connectToErp();
}
