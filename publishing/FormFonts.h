#pragma once

#include <QFont>
#include <QString>

// The forms' font: "宋体" at the given height in pixels; Qt falls back to the system's CJK font where
// that family is not installed.
inline QFont SongTiFont(int pixelHeight)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelHeight);
    return font;
}
