/*
 * Holds the browser-free rules of the home page and its popup: sign-in scripts, popup window
 * options, the popup's start address and the callback call text. valueText is shared by the option
 * and address code to turn any JSON value into the text a page means by it. All results come only
 * from their arguments.
 */
#include "browser/HomePageRules.h"

#include "gui/JsLiteral.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace
{

// A JSON value as the text a page means by it: strings without their quotes, numbers as number text.
QString valueText(const QJsonValue &value)
{
    // A missing key arrives as Undefined and gives an empty text, so a missing "title" becomes an
    // empty caption.
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The range comes first: casting a number beyond qint64 is undefined, and only whole numbers up to
        // 2^53 are exact as doubles.
        if (qAbs(number) < 9007199254740992.0 && number == std::trunc(number))
            return QString::number(qint64(number));
        // For example, 42.0 gives "42", while 1e20 and 0.5 fall through to 'g' and give "1e+20"
        // and "0.5".
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    // Objects and arrays are written back as compact JSON: {"a": 1} becomes {"a":1}.
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined: break;
    }
    return {};
}

// A size given as a number or as number text; 0 for anything else.
int sizeValue(const QJsonValue &value)
{
    // The clamp keeps the int conversion in range, and fractions are cut toward zero: 5e12 gives
    // 1000000000, and 640.7 gives 640. Text goes through toInt, so "800" gives 800, but "80.5"
    // fails and gives 0.
    if (value.isDouble())
        return int(qBound(-1e9, value.toDouble(), 1e9));
    if (value.isString())
        return value.toString().trimmed().toInt();
    return 0;
}

} // namespace

QStringList signInScripts(const QString &userName, const QString &password)
{
    return {
        QStringLiteral("document.getElementById(\"username\").value = ") + jsStringLiteral(userName) + u';',
        QStringLiteral("document.getElementById(\"password\").value = ") + jsStringLiteral(password) + u';',
        QStringLiteral("document.getElementById(\"loginsubmit\").click();"),
    };
}

PopupWindowOptions parsePopupWindowOptions(const QString &formOptionJson)
{
    PopupWindowOptions options;
    const QJsonDocument doc = QJsonDocument::fromJson(formOptionJson.toUtf8());
    // Invalid JSON, or an array, leaves valid false and every option at its default.
    if (!doc.isObject())
        return options;
    const QJsonObject object = doc.object();
    options.valid = true;
    options.title = valueText(object.value(QLatin1String("title")));
    const QJsonValue winMax = object.value(QLatin1String("winmax"));
    // A "winmax" of another type, such as the number 1, has no string text and so counts as false.
    options.maximized = winMax.isBool()
                            ? winMax.toBool()
                            : winMax.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    options.width = sizeValue(object.value(QLatin1String("width")));
    options.height = sizeValue(object.value(QLatin1String("height")));
    return options;
}

QString browserStartAddress(const QString &url, const QString &paramJson)
{
    if (url.isEmpty())
        return {};
    QStringList pairs;
    if (!paramJson.isEmpty()) {
        // If paramJson is not an object, object() is empty, so url is returned alone. For example,
        // url "/p" with {"id":7,"name":"a b"} gives "/p?id=7&name=a b".
        const QJsonObject object = QJsonDocument::fromJson(paramJson.toUtf8()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            pairs.append(it.key() + u'=' + valueText(it.value()));
    }
    return pairs.isEmpty() ? url : url + u'?' + pairs.join(u'&');
}

QString browserCallbackText(const QString &pageCallbackName, const QString &pageCallbackParameters)
{
    // Both parts go in unescaped: "refresh" and "1,'a'" give "refresh(1,'a')".
    return pageCallbackName + u'(' + pageCallbackParameters + u')';
}
