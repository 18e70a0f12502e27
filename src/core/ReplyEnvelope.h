#pragma once

#include <QJsonObject>
#include <QString>

// The platform answers in an envelope {"success": ..., "msg": ..., "data": ...}. Two readings of "success"
// are in use and both are kept, since callers differ in what they accept.

// The strict reading (login, uploads, progress polling, online ERP service): the value's JSON text compared
// with "true" without regard to case, so only the JSON literal true passes; the string "true" is refused.
bool isEnvelopeSuccess(const QJsonObject &envelope);

// The text reading (version check, file list): the value taken as text must be exactly "true", so the literal
// true and the string "true" both pass.
bool isEnvelopeSuccessText(const QJsonObject &envelope);

// The value of "msg" as text; empty when it is missing or null.
QString envelopeMessage(const QJsonObject &envelope);

// "msg" when present and not empty, else the caller's fallback text.
QString envelopeMessageOr(const QJsonObject &envelope, const QString &fallback);

// A JSON value as text the way the text reading takes it: strings as they are, true/false as "true"/"false",
// numbers in their shortest decimal form, null and missing values empty, objects and arrays as compact JSON.
QString jsonValueText(const QJsonValue &value);
