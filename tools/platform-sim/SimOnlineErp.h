#pragma once

#include "tools/platform-sim/PlatformSim.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct SimDefaults;

// One field of a multipart/form-data request body as it arrived.
struct SimFormField {
    QString name;
    QByteArray contentType;      // "" when the part carried none
    QByteArray transferEncoding; // "" when the part carried none
    QByteArray raw;              // the part's body bytes, still encoded
    // The value as text: quoted-printable decoded to one character per byte, 8bit taken as UTF-8.
    QString text() const;
};

// The fields of a multipart request in the order sent; empty for any other body.
QList<SimFormField> simFormFields(const SimRequest &request);
// The text of the first field of that name; empty when there is none.
QString simFormValue(const SimRequest &request, const QString &name);
bool simHasFormField(const SimRequest &request, const QString &name);
// The value of a query item, percent-decoded as UTF-8; empty when there is none.
QString simQueryValue(const SimRequest &request, const QString &name);

// The maker's online ERP service with demo accounts: the login address points back at the listener that
// was asked, every login succeeds, two companies with their warehouses, 120 parts whose publication state
// follows the state reports received for the account named by "wexelno" (each account keeps its own).
void addOnlineErpReplies(SimDefaults &defaults);
