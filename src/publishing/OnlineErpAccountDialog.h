#pragma once

#include "core/PlatformRequests.h"
#include "gui/BaseDialog.h"
#include "platform/base/Outcome.h"

#include <QPointer>

class Session;

namespace Ui
{
class OnlineErpAccountDialog;
}

// "连接澄远账号": signs the dealer in to the maker's online ERP service. The service's fixed address names
// the account's own service address (kept in the session at once), the login goes there; on success the
// session's online ERP account is set, the entries are kept in Config.ini and the dialog ends accepted.
class OnlineErpAccountDialog : public BaseDialog
{
    Q_OBJECT

  public:
    explicit OnlineErpAccountDialog(Session &session, QWidget *owner = nullptr);
    ~OnlineErpAccountDialog() override;

    // The input check on the trimmed texts: the first fault as a warning, its edit focused (it has the focus
    // again once the box is closed); go on when all three are there.
    Outcome checkAccountInput(const QString &account, const QString &user, const QString &password);

  public slots:
    void loadStoredAccount();
    void connectToErp();
    void onlineErpAccountKeyPressed(int key);
    void onlineErpUserKeyPressed(int key);
    void onlineErpPasswordKeyPressed(int key);

  protected:
    // Where a sign-in to the service puts its address and account.
    Session &m_session;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Keeps the account's service address from the reply of the address request in the session. A request that
    // did not go through keeps the address of an earlier successful one of this run; a refusal stops.
    Outcome keepLoginUrl(const RequestReply &reply);
    // Sends the login to the kept address; on success the account is kept and the dialog ends accepted.
    void submitLogin(const QString &account, const QString &user, const QString &password);
    void finishLogin(const RequestReply &reply, const QString &account, const QString &user, const QString &password);
    // The login's reply: go on when the service signed the dealer in, else why not (caption "提示").
    static Outcome checkLoginReply(const RequestReply &reply);

    Ui::OnlineErpAccountDialog *ui;
};
