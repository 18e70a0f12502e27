// Qt's own texts in the program's language, whatever the machine's locale (the tests run under C.UTF-8).

#include "platform/widgets/Translations.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <memory>

namespace
{

bool hasHan(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QVERIFY(installChineseTranslations());
        QVERIFY(installChineseTranslations()); // a second call changes nothing
    }

    void fileDialogsSpeakChinese_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen);
        QTest::newRow("save") << int(QFileDialog::AcceptSave);
    }

    void fileDialogsSpeakChinese()
    {
        QFETCH(int, mode);
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("Excel (*.xls)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
        QStringList texts;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        for (const QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons())
            texts << button->text();
        QVERIFY(texts.size() >= 5); // "Look in", "File name", "Files of type" and the two buttons
        for (const QString &text : std::as_const(texts))
            QVERIFY2(hasHan(text), qPrintable(text));
    }

    void standardButtonsAndMenusSpeakChinese()
    {
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
        for (const QAbstractButton *button : box.buttons())
            QVERIFY2(hasHan(button->text()), qPrintable(button->text()));

        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        int named = 0;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            QVERIFY2(hasHan(action->text()), qPrintable(action->text()));
            ++named;
        }
        QVERIFY(named >= 5); // undo, redo, cut, copy, paste, ...
    }
};

VANTREL_TEST_MAIN(TestTranslations)
#include "test_translations.moc"
