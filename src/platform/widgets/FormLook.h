#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The forms' font: "宋体" of the given height in pixels where installed, else the system's Chinese font.
QFont songTiFont(int pixelHeight);

// Gives a form the font, and each widget on it that has no font of its own. Qt does not pass a form's font on
// to widgets under a style sheet (their own or one of an owner form), so the font is set on each of them.
void setFormFont(QWidget *form, const QFont &font);

// Fills the form's background with the colour (white for most forms).
void setFormColor(QWidget *form, const QColor &color);
