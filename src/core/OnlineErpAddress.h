#pragma once

#include <QString>

// Every address of the maker's online ERP service is built here, for the account dialog, the search form and
// the publishing thread alike. The service is reached over plain HTTP, as it offers itself.

// The fixed plain-HTTP address of the service, ending in "/"; VANTREL_ONLINE_ERP_URL overrides it.
QString onlineErpBaseUrl();

// The address with a "/" appended when it has none.
QString withTrailingSlash(const QString &url);

// An endpoint under a base address that ends in "/": base + path.
QString onlineErpUrl(const QString &baseUrl, const QString &path);

// An account data endpoint: base + path + "?wexelno=" + the account, percent-encoded as UTF-8. Taken as
// typed, an "&" would hand the service another account ("A&1" reads "A"), a "#" would cut it, and blanks or
// Chinese characters make no valid address at all.
QString onlineErpAccountUrl(const QString &baseUrl, const QString &path, const QString &account);
