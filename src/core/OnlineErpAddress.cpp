/*
 * Builds the service's addresses: a base from the environment or a fixed default, made to end in
 * "/", endpoints by plain concatenation, and account endpoints with a percent-encoded query.
 */
#include "core/OnlineErpAddress.h"

#include <QUrl>

QString onlineErpBaseUrl()
{
    return withTrailingSlash(qEnvironmentVariable("VANTREL_ONLINE_ERP_URL", QStringLiteral("http://erp.vantrel.com")));
}

QString withTrailingSlash(const QString &url)
{
    return url.endsWith(u'/') ? url : url + u'/';
}

QString onlineErpUrl(const QString &baseUrl, const QString &path)
{
    // No "/" is inserted here, so a base without one runs straight into the path.
    return baseUrl + path;
}

QString onlineErpAccountUrl(const QString &baseUrl, const QString &path, const QString &account)
{
    // The account's UTF-8 bytes are percent-encoded, so "A&1" becomes "A%261".
    return onlineErpUrl(baseUrl, path) + QStringLiteral("?wexelno=") +
           QString::fromLatin1(QUrl::toPercentEncoding(account));
}
