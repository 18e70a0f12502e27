#pragma once

#include <QString>

// The text as a double-quoted JavaScript string literal, quotes included. Everything outside printable
// ASCII, and "<" and ">", is written as \uXXXX, so the literal is plain ASCII, valid JSON as well, and can
// neither end the string, nor a script element, nor span lines.
QString jsStringLiteral(const QString &text);
