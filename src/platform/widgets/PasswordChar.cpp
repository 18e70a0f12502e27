#include "platform/widgets/PasswordChar.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace
{
// The application's style with another password character. A style sheet would do it too, but a style sheet
// on the edit keeps the form's font from reaching it.
class PasswordCharStyle : public QProxyStyle
{
  public:
    explicit PasswordCharStyle(QChar passwordChar) : m_passwordChar(passwordChar) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_passwordChar.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

  private:
    QChar m_passwordChar;
};
} // namespace

void setPasswordChar(QLineEdit *edit, QChar passwordChar)
{
    auto *style = new PasswordCharStyle(passwordChar);
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}
