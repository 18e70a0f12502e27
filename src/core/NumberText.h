#pragma once

#include "platform/base/Outcome.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <utility>

// Numbers sent to the platform as text, and numbers the dealer writes as text.

// The decimal separator of the user's regional settings.
QChar userDecimalSeparator();
// A computed number in the general format: at most 15 significant digits, no trailing zeros, no thousands
// separators, "0" for zero; fixed notation from 0.00001 up to 15 integer digits, otherwise scientific with an
// "E" exponent ("1.5E20", "1E-6").
QString formatFloat(double value, QChar decimalSeparator = userDecimalSeparator());
// A decimal field's value as its decimal text without trailing zeros ("12.000000" -> "12", ".5" -> "0.5");
// empty for null.
QString formatDecimalField(const QVariant &value, QChar decimalSeparator = userDecimalSeparator());
// A field's value as a number for a calculation; 0 when null or its text is empty. A text that is no number
// stops with the default error of userNumberOfText.
Result<double> fieldNumberOf(const QVariant &value);
// Text typed by the dealer as a number in the user's regional format: the default error
// "'<text>' is not a valid floating point value" when the text is not a number.
Result<double> userNumberOfText(const QString &text);
// The same with the user's number format taken once (userNumberLocale) for many texts.
Result<double> userNumberFromText(const QString &text, const QLocale &locale);
// The user's regional number format, group separators refused.
QLocale userNumberLocale();
// The user's number format taken once for the many numbers of a sheet.
struct UserNumberFormat {
    QLocale locale = userNumberLocale();
    QChar decimalPoint = userDecimalSeparator();
};
Result<double> userNumberFromText(const QString &text, const UserNumberFormat &format);

// A number's text, made in a buffer of its own: the values of a large upload need no heap.
class NumberText
{
  public:
    QStringView view() const { return m_general.isNull() ? QStringView(m_digits, m_size) : QStringView(m_general); }
    bool isEmpty() const { return view().isEmpty(); }

    // The text of the ASCII characters, the decimal point given as the separator.
    void setAscii(const char *text, qsizetype count, QChar decimalSeparator)
    {
        for (qsizetype i = 0; i < count; ++i)
            m_digits[i] = text[i] == '.' ? decimalSeparator.unicode() : char16_t(text[i]);
        m_size = count;
    }
    void setGeneral(QString text) { m_general = text.isNull() ? QStringLiteral("") : std::move(text); }

    static constexpr qsizetype Room = 48;

  private:
    char16_t m_digits[Room];
    qsizetype m_size = 0;
    QString m_general; // a text that the general path made
};

// A computed number's text as formatFloat gives it, made in text.
void floatText(double value, QChar decimalSeparator, NumberText &text);
// A decimal field's text as formatDecimalField gives it (empty for null), made in text.
void decimalFieldText(const QVariant &value, QChar decimalSeparator, NumberText &text);
