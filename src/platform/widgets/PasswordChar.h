#pragma once

#include <QChar>

class QLineEdit;

// Makes the edit hide what is typed, showing passwordChar for each character (the "*" of the forms) instead
// of the style's dot.
void setPasswordChar(QLineEdit *edit, QChar passwordChar);
