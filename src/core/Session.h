#pragma once

#include <QObject>
#include <QString>

// The dealer's account as the platform's sign-in reply names it.
struct SessionAccount {
    QString customerNo;
    QString customerName;
    QString shopNo;
    QString userName;
    QString password;
};

// What this run of the program knows about the dealer: the platform account learnt at sign-in and the
// online ERP account signed in to from the source chooser. The program body makes one before the login and
// hands it to the windows and services that use it; nothing else holds these values, and the publishing
// thread gets copies. GUI thread only.
class Session : public QObject
{
    Q_OBJECT

  public:
    explicit Session(QObject *parent = nullptr);

    QString customerNo() const { return m_customerNo; }
    QString customerName() const { return m_customerName; }
    QString shopNo() const { return m_shopNo; }
    QString userName() const { return m_userName; }
    bool isSignedIn() const { return m_signedIn; }

    // A reply that names the customer is taken at once, even when the sign-in goes no further.
    void setCustomer(const QString &customerNo, const QString &customerName);
    // The sign-in succeeded: the account is complete and the session signed in.
    void signIn(const SessionAccount &account);

    // The password is kept only for the home page, which signs the dealer in to the platform's web pages
    // once after its first load; it hands the password over and the session forgets it.
    QString takePassword();

    // The online ERP service's address (ending in "/") and account, both empty until its dialog signs in.
    QString onlineErpUrl() const { return m_onlineErpUrl; }
    QString onlineErpAccount() const { return m_onlineErpAccount; }
    void setOnlineErpUrl(const QString &url);
    void setOnlineErpAccount(const QString &account);
    void clearOnlineErp();
    // A data endpoint of the signed-in online ERP account.
    QString onlineErpDataUrl(const QString &path) const;

    // Forgets everything, as at the end of the program.
    void clear();

  signals:
    void accountChanged();
    void signedInChanged(bool signedIn);
    void onlineErpChanged();

  private:
    void setSignedIn(bool signedIn);

    QString m_customerNo;
    QString m_customerName;
    QString m_shopNo;
    QString m_userName;
    QString m_password;
    bool m_signedIn = false;
    QString m_onlineErpUrl;
    QString m_onlineErpAccount;
};
