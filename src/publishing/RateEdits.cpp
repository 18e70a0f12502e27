#include "publishing/RateEdits.h"

#include "platform/widgets/RunHandler.h"
#include "publishing/ComboValues.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace
{
class RateKeyFilter : public QObject
{
  public:
    RateKeyFilter(QObject *owner, std::function<bool(QObject *, QChar)> keyPress)
        : QObject(owner), m_keyPress(std::move(keyPress))
    {
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Only typed characters pass the filter; moving the caret or Delete are not characters.
        QChar key;
        if (keyEvent->key() == Qt::Key_Backspace)
            key = QChar(8);
        else if (!keyEvent->text().isEmpty())
            key = keyEvent->text().at(0);
        return !key.isNull() && !m_keyPress(watched, key);
    }

  private:
    std::function<bool(QObject *, QChar)> m_keyPress;
};
} // namespace

void fillPriceColumns(QComboBox *combo)
{
    for (int n = 1; n <= 5; ++n)
        comboAddItem(combo, QStringLiteral("价格") + QString::number(n),
                     QStringLiteral("SalePrice") + QString::number(n));
    comboSelectIndex(combo, 0);
}

void applyRateChoice(const QRadioButton *radio, bool showsPrice, QLineEdit *rate)
{
    const bool enabled = radio->isChecked() == showsPrice;
    rate->setEnabled(enabled);
    if (!enabled)
        rate->setText(QStringLiteral("1.0"));
}

void followRateRadios(QObject *owner, std::initializer_list<PriceRateRow> rows, void (QAbstractButton::*signal)(bool))
{
    for (const PriceRateRow &row : rows)
        for (const auto &[radio, showsPrice] : {std::pair(row.showRadio, true), std::pair(row.hideRadio, false)})
            QObject::connect(radio, signal, owner, [radio, showsPrice, rate = row.rate] {
                runHandler([&] { applyRateChoice(radio, showsPrice, rate); });
            });
}

void installRateKeyFilter(QObject *owner, std::initializer_list<QLineEdit *> edits,
                          std::function<bool(QObject *sender, QChar key)> keyPress)
{
    auto *filter = new RateKeyFilter(owner, std::move(keyPress));
    for (QLineEdit *edit : edits)
        edit->installEventFilter(filter);
}
