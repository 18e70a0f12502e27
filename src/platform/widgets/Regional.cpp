/*
 * Keeps the user's date and time formats as Windows pictures in an INI store. A format that was
 * never saved falls back to the system locale's format, converted to the same picture syntax. Both
 * conversion directions run on one tokenizer, forEachToken, so quoted text and runs of one letter
 * split the same way in each. Parsing and printing build one Qt format from the short date and the
 * time, joined by a blank. After setRegionalFormat, broadcastSettingChange lets open windows pick
 * up the change.
 */
#include "platform/widgets/Regional.h"

#include "platform/system/IniFile.h"
#include "platform/system/SystemInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

#include <functional>

namespace
{

const QString Section = QStringLiteral("International");

// The names Windows keeps these values under in the user's profile.
QString keyOf(RegionalFormat which)
{
    switch (which) {
    case RegionalFormat::ShortDate: return QStringLiteral("sShortDate");
    case RegionalFormat::LongDate: return QStringLiteral("sLongDate");
    case RegionalFormat::Time: break;
    }
    // Time, and any value outside the enum, leaves the switch and ends here, so every path returns
    // a key.
    return QStringLiteral("sTimeFormat");
}

// The locale's Qt formats are converted to pictures, so stored values and defaults share one
// syntax. The time uses the long format.
QString systemDefault(RegionalFormat which)
{
    const QLocale system = QLocale::system();
    switch (which) {
    case RegionalFormat::ShortDate: return windowsPictureOfQtFormat(system.dateFormat(QLocale::ShortFormat));
    case RegionalFormat::LongDate: return windowsPictureOfQtFormat(system.dateFormat(QLocale::LongFormat));
    case RegionalFormat::Time: break;
    }
    return windowsPictureOfQtFormat(system.timeFormat(QLocale::LongFormat));
}

// Calls token for every run of one letter outside quotes (literal false) and for every other piece of
// text, quotes included (literal true). Both syntaxes quote with "'" and write a quote itself as "''".
void forEachToken(const QString &format, const std::function<void(const QString &, bool)> &token)
{
    // Example: "h:mm AP" gives "h" (letter run), ":" (literal), "mm", " " (literal) and "AP" (one
    // token).
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        // The quoted piece runs to its closing quote and skips each doubled quote. An unclosed
        // quote runs to the end of the format.
        if (c == u'\'') {
            while (end < format.size()) {
                if (format.at(end) == u'\'') {
                    if (end + 1 < format.size() && format.at(end + 1) == u'\'') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            token(format.mid(i, end - i), true);
        } else if ((c == u'A' || c == u'a') && end < format.size() && format.at(end).toLower() == u'p') {
            token(format.mid(i, 2), false); // Qt's "AP"/"ap", one token
            ++end;
        } else if (c.isLetter()) {
            while (end < format.size() && format.at(end) == c)
                ++end;
            token(format.mid(i, end - i), false);
        } else {
            token(QString(c), true);
        }
        i = end;
    }
}

bool hasAmPm(const QString &qtFormat)
{
    bool found = false;
    forEachToken(qtFormat, [&](const QString &piece, bool literal) {
        if (!literal && (piece.front() == u'A' || piece.front() == u'a'))
            found = true;
    });
    return found;
}

QString formatOf(RegionalFormat which)
{
    return qtFormatOfWindowsPicture(regionalFormat(which));
}

} // namespace

QString regionalSettingsFileName()
{
    return xdgConfigHome() + QStringLiteral("/VantrelTool/regional.ini");
}

QString regionalFormat(RegionalFormat which)
{
    // The system default is passed as the fallback for a missing key, so it is computed on every
    // call.
    return IniFile(regionalSettingsFileName()).value(Section, keyOf(which), systemDefault(which));
}

bool setRegionalFormat(RegionalFormat which, const QString &picture)
{
    const QString fileName = regionalSettingsFileName();
    // If the folder cannot be created, setValue is never tried and false is returned.
    return QDir().mkpath(QFileInfo(fileName).absolutePath()) &&
           IniFile(fileName).setValue(Section, keyOf(which), picture);
}

void broadcastSettingChange()
{
    // Without an application object there is nothing to post to.
    if (!QCoreApplication::instance())
        return;
    // Posted rather than sent, so the events arrive only once the event loop runs.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::LocaleChange));
    // Only a QApplication has top-level widgets; any other application object gets just its own
    // event.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *window : QApplication::topLevelWidgets())
            QCoreApplication::postEvent(window, new QEvent(QEvent::LocaleChange));
    }
}

QString windowsPictureOfQtFormat(const QString &qtFormat)
{
    // Decided once for the whole format, because the meaning of "h" depends on it. "h:mm AP" gives
    // "h:mm tt", while "hh:mm" with no AP gives "HH:mm".
    const bool twelveHour = hasAmPm(qtFormat);
    QString picture;
    forEachToken(qtFormat, [&](const QString &piece, bool literal) {
        const QChar c = piece.front();
        if (literal)
            picture += piece;
        else if (c == u'h')
            picture +=
                twelveHour ? piece.left(2) : QString(piece.size() > 1 ? QStringLiteral("HH") : QStringLiteral("H"));
        else if (c == u'H')
            picture += piece.left(2);
        else if (c == u'A' || c == u'a')
            picture += QStringLiteral("tt");
        else if (c == u't' || c == u'z')
            return; // no time zone or milliseconds in a Windows picture
        else
            picture += piece;
    });
    // Dropping a zone token can leave a blank behind: "HH:mm:ss t" gives "HH:mm:ss ", which is
    // then trimmed.
    return picture.trimmed();
}

QString qtFormatOfWindowsPicture(const QString &picture)
{
    QString format;
    // "tt" becomes "AP", and a y run of three letters or more becomes "yyyy": "yyy-M-d" gives
    // "yyyy-M-d", "yy" stays "yy".
    forEachToken(picture, [&](const QString &piece, bool literal) {
        const QChar c = piece.front();
        if (literal)
            format += piece;
        else if (c == u't')
            format += QStringLiteral("AP");
        else if (c == u'y')
            format += piece.size() >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        else if (c == u'g')
            return; // the era has no Qt counterpart
        else
            format += piece;
    });
    return format;
}

QDateTime strToDateTime(const QString &text)
{
    // The system locale supplies month and AM/PM names. A mismatch gives an invalid QDateTime.
    const QString format = formatOf(RegionalFormat::ShortDate) + u' ' + formatOf(RegionalFormat::Time);
    return QLocale::system().toDateTime(text.trimmed(), format);
}

QString dateTimeToStr(const QDateTime &value)
{
    // Uses the same composed format as strToDateTime.
    return QLocale::system().toString(value,
                                      formatOf(RegionalFormat::ShortDate) + u' ' + formatOf(RegionalFormat::Time));
}
