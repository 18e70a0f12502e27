/*
 * Builds online ERP service addresses: a base from an environment variable or a built-in default,
 * always ending in a slash, then a path and an optional percent-encoded account parameter.
 */
#include "core/OnlineErpAddress.h"

#include <QUrl>

QString OnlineErpBaseUrl()
{
    return WithTrailingSlash(qEnvironmentVariable("VANTREL_ONLINE_ERP_URL", QStringLiteral("http://erp.vantrel.com")));
}

QString WithTrailingSlash(const QString &url)
{
    return url.endsWith(u'/') ? url : url + u'/';
}

QString OnlineErpUrl(const QString &baseUrl, const QString &path)
{
    return baseUrl + path;
}

QString OnlineErpAccountUrl(const QString &baseUrl, const QString &path, const QString &account)
{
    return OnlineErpUrl(baseUrl, path) + QStringLiteral("?wexelno=") +
           QString::fromLatin1(QUrl::toPercentEncoding(account));
}
