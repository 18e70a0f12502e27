/*
 * Holds the dealer's platform account and the online ERP account, and emits a change signal only
 * when a stored value actually changes. signIn overwrites the whole account before switching the
 * signed-in state, so a slot on signedInChanged already sees the new values. clear signals in a
 * fixed order: online ERP, then account, then signed-in.
 */
#include "core/Session.h"

#include "core/OnlineErpAddress.h"

#include <utility>

Session::Session(QObject *parent) : QObject(parent) {}

void Session::setCustomer(const QString &customerNo, const QString &customerName)
{
    if (customerNo == m_customerNo && customerName == m_customerName)
        return;
    m_customerNo = customerNo;
    m_customerName = customerName;
    emit accountChanged();
}

void Session::signIn(const SessionAccount &account)
{
    m_customerNo = account.customerNo;
    m_customerName = account.customerName;
    m_shopNo = account.shopNo;
    m_userName = account.userName;
    m_password = account.password;
    emit accountChanged();
    setSignedIn(true);
}

QString Session::takePassword()
{
    // Leaves the stored password empty, so a second call returns an empty text.
    return std::exchange(m_password, QString());
}

void Session::setOnlineErpUrl(const QString &url)
{
    if (url == m_onlineErpUrl)
        return;
    m_onlineErpUrl = url;
    emit onlineErpChanged();
}

void Session::setOnlineErpAccount(const QString &account)
{
    if (account == m_onlineErpAccount)
        return;
    m_onlineErpAccount = account;
    emit onlineErpChanged();
}

void Session::clearOnlineErp()
{
    if (m_onlineErpUrl.isEmpty() && m_onlineErpAccount.isEmpty())
        return;
    m_onlineErpUrl.clear();
    m_onlineErpAccount.clear();
    emit onlineErpChanged();
}

QString Session::onlineErpDataUrl(const QString &path) const
{
    return onlineErpAccountUrl(m_onlineErpUrl, path, m_onlineErpAccount);
}

void Session::clear()
{
    clearOnlineErp();
    // Tested before clearing, so accountChanged fires only when something was held; a password
    // alone counts.
    const bool hadAccount = !(m_customerNo.isEmpty() && m_customerName.isEmpty() && m_shopNo.isEmpty() &&
                              m_userName.isEmpty() && m_password.isEmpty());
    m_customerNo.clear();
    m_customerName.clear();
    m_shopNo.clear();
    m_userName.clear();
    m_password.clear();
    if (hadAccount)
        emit accountChanged();
    setSignedIn(false);
}

void Session::setSignedIn(bool signedIn)
{
    // Repeated sign-ins or clears emit signedInChanged only once.
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    emit signedInChanged(signedIn);
}
