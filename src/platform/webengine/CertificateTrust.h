#pragma once

#include <QList>
#include <QSslCertificate>

// Certificates of the extra certification authorities the browser trusts besides the system's: those in the
// PEM file named by VANTREL_CA_FILE (none when it is unset or unreadable). Read anew on each call.
QList<QSslCertificate> extraTrustedCaCertificates();

// True when chain (leaf first, as the browser built it) is anchored in one of cas: every certificate is
// signed by the next one, and the last one is one of cas or is signed by one of them.
bool chainEndsInCa(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &cas);
