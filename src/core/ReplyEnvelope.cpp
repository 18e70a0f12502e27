/*
 * Turns the platform's reply envelope into text and booleans. jsonValueText gives the shared text
 * form. The private jsonText differs from it only for strings, which keep their JSON quotes. That
 * difference is what lets isEnvelopeSuccess refuse the string "true" while isEnvelopeSuccessText
 * accepts it. The message helpers read "msg" through jsonValueText.
 */
#include "core/ReplyEnvelope.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace
{

// The value as it would be written in JSON (a string keeps its quotes).
QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::String:
        // Serialises a one-element array such as ["true"] and strips the brackets, leaving
        // "\"true\"" with its quotes and escapes.
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    default: return jsonValueText(value);
    }
}

} // namespace

QString jsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers below 1e15 print without an exponent: 3.0 gives "3", while 2.5 or 1e16 go
        // through 'g' with 15 digits.
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 15);
    }
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default: return {};
    }
}

bool isEnvelopeSuccess(const QJsonObject &envelope)
{
    const QJsonValue success = envelope.value(QLatin1String("success"));
    // A missing "success" is refused; null becomes an empty text and fails as well.
    return !success.isUndefined() && jsonText(success).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool isEnvelopeSuccessText(const QJsonObject &envelope)
{
    return jsonValueText(envelope.value(QLatin1String("success"))) == QLatin1String("true");
}

QString envelopeMessage(const QJsonObject &envelope)
{
    return jsonValueText(envelope.value(QLatin1String("msg")));
}

QString envelopeMessageOr(const QJsonObject &envelope, const QString &fallback)
{
    const QString message = envelopeMessage(envelope);
    return message.isEmpty() ? fallback : message;
}
