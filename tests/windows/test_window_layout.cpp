// How the windows sit before the dealer does anything: client sizes of the dialogs with room for their
// controls, the forms' font reaching every widget (also under an owner's style sheet), password edits, and
// the hourglass stepping aside for messages.

#include "core/ProgramSettings.h"
#include "gui/SourceChooser.h"
#include "platform/base/WaitCursor.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FormLook.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ErpConnectDialog.h"
#include "publishing/ExcelSearchForm.h"
#include "publishing/FieldMappingDialog.h"
#include "publishing/PartsSources.h"
#include "publishing/PublishingSettingsDialog.h"
#include "publishing/SearchForm.h"
#include "publishing/SearchFormControls.h"
#include "shell/LoginWindow.h"
#include "shell/ProgramBody.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace
{
template <class T> T *child(QWidget *form, const QString &name)
{
    T *child = form->findChild<T *>(name);
    if (!child)
        qFatal("no child %s", qPrintable(name));
    return child;
}

using FormFactory = std::function<QWidget *()>;

QPoint positionIn(const QWidget *form, const QWidget *widget)
{
    return widget->mapTo(form, QPoint(0, 0));
}
} // namespace

Q_DECLARE_METATYPE(FormFactory)

class TestWindowLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_programDir;

  private slots:
    void initTestCase()
    {
        QVERIFY(m_programDir.isValid());
        // The dialogs read their settings when shown; they find none here.
        overrideProgramFolder(m_programDir.path());
    }

    void cleanupTestCase() { overrideProgramFolder(QString()); }

    void dialogClientSizes_data()
    {
        QTest::addColumn<FormFactory>("create");
        QTest::addColumn<QSize>("clientSize");
        QTest::newRow("import-source chooser")
            << FormFactory([] { return new SourceChooser(publishingPartsSources(), testSession()); })
            << QSize(609, 315);
        QTest::newRow("automatic publishing")
            << FormFactory([] { return new PublishingSettingsDialog; }) << QSize(738, 407);
        QTest::newRow("field mapping") << FormFactory([] {
            auto *dialog = new FieldMappingDialog(nullptr);
            dialog->setSoftType(QStringLiteral("0"), QString());
            return dialog;
        }) << QSize(813, 317);
        QTest::newRow("database connection") << FormFactory([] { return new ErpConnectDialog; }) << QSize(741, 453);
    }

    // The client area is the designed one, and the controls need no more room than it has (nothing clipped).
    void dialogClientSizes()
    {
        QFETCH(FormFactory, create);
        QFETCH(QSize, clientSize);
        std::unique_ptr<QWidget> form(create());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->size(), clientSize);
        const QSize needed = form->layout()->totalMinimumSize();
        QVERIFY2(needed.width() <= clientSize.width() && needed.height() <= clientSize.height(),
                 qPrintable(QStringLiteral("needs %1 x %2").arg(needed.width()).arg(needed.height())));
    }

    // The price lists and rates show their text whole, and the three rows' radios line up.
    void publishingPriceRows()
    {
        PublishingSettingsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const char *name :
             {"platformPriceCombo", "platformPriceRateEdit", "circlePriceCombo", "circlePriceRateEdit"}) {
            const QWidget *widget = child<QWidget>(&dialog, QLatin1String(name));
            QVERIFY2(widget->height() >= widget->sizeHint().height(), name);
        }
        const int left = positionIn(&dialog, child<QRadioButton>(&dialog, QStringLiteral("platformPriceRadio"))).x();
        QCOMPARE(positionIn(&dialog, child<QRadioButton>(&dialog, QStringLiteral("circlePriceRadio"))).x(), left);
        QCOMPARE(positionIn(&dialog, child<QRadioButton>(&dialog, QStringLiteral("stockAmountRadio"))).x(), left);
    }

    // The labels of one column of the mapping start at one place, the price labels included.
    void fieldMappingLabelsInLine()
    {
        FieldMappingDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList columns[] = {
            {"lblPartNo", "lblPartNum", "lblPartModel", "lblPartSpec", "lblUnit", "lblSalePrice2", "lblSalePrice5"},
            {"lblPartName", "lblPartUniversalNum", "lblPartUniversalMode", "lblStandard", "lblStockAmount",
             "lblSalePrice3"},
            {"lblOENo", "lblBrand", "lblArea", "lblMake", "lblSalePrice1", "lblSalePrice4"},
        };
        for (const QStringList &column : columns) {
            const auto textLeft = [&](const QString &name) {
                const QLabel *label = child<QLabel>(&dialog, name);
                const QRect text = QStyle::alignedRect(Qt::LeftToRight, label->alignment(),
                                                       label->fontMetrics().size(0, label->text()), label->rect());
                return positionIn(&dialog, label).x() + text.left();
            };
            for (const QString &name : column)
                QVERIFY2(textLeft(name) == textLeft(column.first()), qPrintable(name));
        }
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("lblSalePrice1"))->text(), QStringLiteral("销售价格1"));
    }

    // A search form opened by a form with a style sheet still draws everything, the grid's rows, titles and
    // footer included, in its own 15-pixel font.
    void searchFormFontUnderAStyledOwner()
    {
        QDialog owner;
        owner.setStyleSheet(QStringLiteral("QDialog { background-color: white; }"));
        auto *form = new SearchForm(testSession(), &owner);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const QFont expected = songTiFont(15);
        auto *grid = child<PartsGrid>(form, QStringLiteral("partsView"));
        QList<QWidget *> widgets{grid->view(), grid->view()->horizontalHeader(),
                                 child<QLabel>(form, QStringLiteral("selectTipLabel")),
                                 child<QAbstractButton>(form, QStringLiteral("startSearchButton")),
                                 child<QLineEdit>(form, QStringLiteral("partNoEdit"))};
        widgets << grid->findChildren<QWidget *>(Qt::FindDirectChildrenOnly); // the footer among them
        for (const QWidget *widget : std::as_const(widgets)) {
            QCOMPARE(QFontInfo(widget->font()).pixelSize(), 15);
            QCOMPARE(widget->font().family(), expected.family());
        }
    }

    void buttonsStayAsTheTipGrows_data()
    {
        QTest::addColumn<FormFactory>("create");
        QTest::addColumn<QString>("button");
        QTest::newRow("Excel form") << FormFactory([] { return new ExcelSearchForm(testSession()); })
                                    << "clearSearchButton";
        QTest::newRow("database search form")
            << FormFactory([] { return new SearchForm(testSession()); }) << "startSearchButton";
    }

    // The buttons after the selection tip keep their place while its count grows.
    void buttonsStayAsTheTipGrows()
    {
        QFETCH(FormFactory, create);
        QFETCH(QString, button);
        std::unique_ptr<QWidget> form(create());
        form->resize(1200, 700);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *tip = child<QLabel>(form.get(), QStringLiteral("selectTipLabel"));
        const QWidget *next = child<QWidget>(form.get(), button);
        const int left = positionIn(form.get(), next).x();
        for (int count : {9, 120, 99999, 100000}) {
            showSelectTip(tip, count);
            QApplication::processEvents(); // the layout settles
            QCOMPARE(positionIn(form.get(), next).x(), left);
            QVERIFY(tip->width() >= tip->sizeHint().width()); // the count is shown whole
        }
    }

    void passwordEditsShowStars_data()
    {
        QTest::addColumn<FormFactory>("create");
        QTest::addColumn<QString>("edit");
        QTest::newRow("login") << FormFactory([] {
            static ProgramBody program;
            return new LoginWindow(testSession(), program);
        }) << "passwordEdit";
        QTest::newRow("database connection") << FormFactory([] { return new ErpConnectDialog; }) << "dbPasswordEdit";
    }

    void passwordEditsShowStars()
    {
        QFETCH(FormFactory, create);
        QFETCH(QString, edit);
        std::unique_ptr<QWidget> form(create());
        auto *password = child<QLineEdit>(form.get(), edit);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int('*'));
        // The edit keeps the form's font.
        QCOMPARE(password->font().pixelSize(), form->font().pixelSize());
    }

    // A box with a short text is still wide enough for the window manager to show its caption whole.
    void messageBoxShowsItsCaption()
    {
        // The plain box's caption is the application's title, before the login the executable's name.
        const QString oldName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("VantrelTool"));
        const auto restoreName = qScopeGuard([&] { QCoreApplication::setApplicationName(oldName); });
        const QString caption = QCoreApplication::applicationName();
        int width = 0, captionWidth = 0;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            captionWidth = box->fontMetrics().horizontalAdvance(caption);
            box->accept();
        });
        showMessage(QStringLiteral("密码不能为空！"));
        // Room for the caption beside the title bar's icon and buttons.
        QVERIFY2(width >= captionWidth + 150, qPrintable(QStringLiteral("%1 / %2").arg(width).arg(captionWidth)));
    }

    // A message in the middle of a wait shows with the normal cursor; the hourglass comes back after it and
    // goes when the wait ends, also for waits inside waits.
    void waitCursorStepsAsideForMessages()
    {
        QList<const QCursor *> atMessage;
        setMessageBoxHook([&](const MessageBoxCall &) {
            atMessage << QApplication::overrideCursor();
            return MessageAnswer::Ok;
        });
        {
            WaitCursor outer;
            {
                WaitCursor inner;
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
                showMessage(nullptr, QStringLiteral("数据库测试连接失败！"), QStringLiteral("警告"),
                            MessageIcon::Warning);
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            }
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            outer.restore();
            QVERIFY(!QApplication::overrideCursor());
            showMessage(QStringLiteral("用户名不能为空！"));
        }
        setMessageBoxHook({});
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(atMessage, (QList<const QCursor *>{nullptr, nullptr}));
    }
};

VANTREL_TEST_MAIN(TestWindowLayout)
#include "test_window_layout.moc"
