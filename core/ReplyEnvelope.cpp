/*
 * Reads the platform's reply envelopes: turns JSON values into text and judges their "success" and
 * "msg" members. JsonValueText gives plain text, with numbers printed as integers where they can
 * be. The local JsonText keeps a string's quotes, so IsEnvelopeSuccess matches only a boolean
 * true. IsEnvelopeSuccessText also accepts the exact string "true".
 */
#include "core/ReplyEnvelope.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace
{

// The value as it would be written in JSON (a string keeps its quotes).
QString JsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::String:
        // The value is wrapped in a one-element array and the brackets are cut off. For example,
        // the string abc becomes ["abc"] and then "abc", quotes and JSON escapes kept.
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    default: return JsonValueText(value);
    }
}

} // namespace

QString JsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // A whole number below 1e15 prints with no fraction, so 12.0 gives "12". Otherwise 15
        // significant digits are used: 1.5 gives "1.5" and 1e20 gives "1e+20".
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 15);
    }
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined values give empty text, so a missing "msg" makes EnvelopeMessageOr use
    // its fallback.
    default: return {};
    }
}

bool IsEnvelopeSuccess(const QJsonObject &envelope)
{
    const QJsonValue success = envelope.value(QLatin1String("success"));
    return !success.isUndefined() && JsonText(success).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool IsEnvelopeSuccessText(const QJsonObject &envelope)
{
    // Exact and case-sensitive: a boolean true or the string "true" pass, while "True" and 1 fail.
    return JsonValueText(envelope.value(QLatin1String("success"))) == QLatin1String("true");
}

QString EnvelopeMessage(const QJsonObject &envelope)
{
    return JsonValueText(envelope.value(QLatin1String("msg")));
}

QString EnvelopeMessageOr(const QJsonObject &envelope, const QString &fallback)
{
    const QString message = EnvelopeMessage(envelope);
    // A "msg" of 0 gives "0", not the fallback; only empty text falls back.
    return message.isEmpty() ? fallback : message;
}
