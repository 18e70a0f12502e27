#pragma once

#include <QDateTime>
#include <QString>

// The user's regional date and time formats, as Windows pictures ("yyyy-MM-dd", "HH:mm:ss", text in
// single quotes). They live in this program's own per-user store, $XDG_CONFIG_HOME/VantrelTool/regional.ini
// (~/.config when unset); a format never set there is the system locale's.

enum class RegionalFormat { ShortDate, LongDate, Time };

QString regionalFormat(RegionalFormat which);
// False when the store cannot be written.
bool setRegionalFormat(RegionalFormat which, const QString &picture);

// Tells the running application that the regional settings changed: a locale-change event goes to the
// application and to every top-level window. Does nothing when no application runs.
void broadcastSettingChange();

// The file of the store.
QString regionalSettingsFileName();

// A Qt date-time format as a Windows picture (12-hour clock with "tt", 24-hour "H", time zone dropped), and
// back; text in quotes passes unchanged.
QString windowsPictureOfQtFormat(const QString &qtFormat);
QString qtFormatOfWindowsPicture(const QString &picture);

// Date and time in the user's short date and time formats joined by a blank, as the runtime's
// date-time conversions use them; an invalid date-time when the text does not match.
QDateTime strToDateTime(const QString &text);
QString dateTimeToStr(const QDateTime &value);
