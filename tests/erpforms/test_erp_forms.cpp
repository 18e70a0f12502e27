// The ERP search forms and the import-source chooser over the ERP stand-in: the schema extension, the price
// and stock sources of each product, silent failures of those steps, the company change of the maker's ERP,
// the mapping read when shown, closing, the successful connect and the chooser's cancel and accept paths.

#include "ErpFormsTestKit.h"
#include "core/ErpConnectParams.h"
#include "core/ErpPartsQueries.h"
#include "core/ErpProfiles.h"
#include "core/ErpStatements.h"
#include "core/FieldMappingTypes.h"
#include "core/ProgramSettings.h"
#include "core/PublishingWorker.h"
#include "core/StoredSettings.h"
#include "gui/SourceChooser.h"
#include "platform/base/ThreadLeftovers.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/AutoPublishRunner.h"
#include "publishing/ErpConnectDialog.h"
#include "publishing/ErpConnection.h"
#include "publishing/ErpSearchForm.h"
#include "publishing/PartsSources.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <memory>

Q_DECLARE_METATYPE(ErpKind)

namespace
{
// Flattens the combo with the given object name into "text=data" strings, so a whole list and the
// values it stores compare in one QCOMPARE; an item whose data is empty ends in '=', as All does.
QStringList items(QWidget *form, const char *combo)
{
    QStringList items;
    auto *box = child<QComboBox>(form, combo);
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i) + QLatin1Char('=') + box->itemData(i).toString();
    return items;
}

// Expected text of the first stock item on every form that lists warehouses; the trailing '='
// marks an item whose data converts to an empty string.
const QString All = QStringLiteral("全部仓库总数量=");
} // namespace

class TestErpForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFormsSession> m_session;
    // Number of message boxes recorded in this test's session; tests that expect silence compare
    // it with 0.
    int messageCount() const { return int(m_session->recorder.calls().size()); }

  private slots:
    // Preparation that runs once before the first init; ErpFormsSession::prepare receives this
    // test object.
    void initTestCase() { ErpFormsSession::prepare(this); }

    void init()
    {
        // A new session for each test, so recorder calls and the temporary directory never carry
        // over from the previous test.
        m_session = std::make_unique<ErpFormsSession>();
        QVERIFY(m_session->dir.isValid());
    }

    // Destroying the session here ends what it holds before the next init builds another.
    void cleanup() { m_session.reset(); }

    // One row per ERP kind, with the parts table that must gain QelSyncState; both Bossed kinds
    // share Kucshp_Info.
    void schemaExtension_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("maker's ERP") << ErpKind::Wexel << "PartsInfo";
        QTest::newRow("Bossed WangDao") << ErpKind::BossedWd << "Kucshp_Info";
        QTest::newRow("Bossed other") << ErpKind::BossedOther << "Kucshp_Info";
        QTest::newRow("SiHui") << ErpKind::SiHui << "tbInfoPart";
    }

    // The first block checks a database without the column: showing the form adds it with a named
    // default, and the three existing rows read 0. The second block checks a database that already
    // has the column: existing values such as P002's 2 survive.
    void schemaExtension()
    {
        QFETCH(ErpKind, kind);
        QFETCH(QString, table);
        {
            auto erp = m_session->connect(kind, {.withSyncState = false});
            QVERIFY(!erp->hasColumn(table, QStringLiteral("QelSyncState")));
            auto form = newErpSearchForm(kind);
            form->show();
            QVERIFY(waitUntilIdle(form.get()));
            QVERIFY(erp->hasColumn(table, QStringLiteral("QelSyncState")));
            // The constraint name is DF_<table>_QelSyncState, for example
            // DF_PartsInfo_QelSyncState for the maker's ERP.
            QCOMPARE(erp->defaultConstraint(table, QStringLiteral("QelSyncState")),
                     QStringLiteral("DF_") + table + QStringLiteral("_QelSyncState"));
            QCOMPARE(erp->value(QStringLiteral("select count(*) from ") + table).toInt(), 3);
            QCOMPARE(
                erp->value(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where QelSyncState = 0"))
                    .toInt(),
                3);
            // The form closes while erp is still alive; leaving the block then drops both before
            // the second connect.
            form->close();
        }
        {
            // A table that has the column already keeps every state.
            auto erp = m_session->connect(kind, {.withSyncState = true}, QStringLiteral("ErpWithState"));
            // P002 is set to 2 before the form runs, so a reset to 0 by the schema step would
            // show.
            erp->setSyncState(QStringLiteral("P002"), 2);
            auto form = newErpSearchForm(kind);
            form->show();
            QVERIFY(waitUntilIdle(form.get()));
            QCOMPARE(erp->syncState(QStringLiteral("P002")), 2);
            QCOMPARE(erp->syncState(QStringLiteral("P001")), 0);
        }
        // Neither the schema step nor the list reads raise a message box.
        QCOMPARE(messageCount(), 0);
    }

    // Expected combos for each kind as text=data lists. Bossed other has no company combo, so its
    // companies list is empty and never compared. Every warehouse list starts with All.
    // partNoColumn is the profile's default part-number column.
    void sourceListsAndMapping_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<QStringList>("warehouses");
        QTest::addColumn<QString>("partNoColumn");
        QTest::newRow("maker's ERP") << ErpKind::Wexel << QStringList{"总公司=C01", "分公司=C02"}
                                     << QStringList{All, "总公司:主仓=S01", "总公司:二仓=S02"} << "PartNo";
        QTest::newRow("Bossed WangDao") << ErpKind::BossedWd << QStringList{"总公司=01", "分公司=02"}
                                        << QStringList{All, "主仓=K1", "二仓=K2"} << "PartNo";
        QTest::newRow("Bossed other") << ErpKind::BossedOther << QStringList()
                                      << QStringList{All, "主仓=K1", "二仓=K2", "分仓=K3"} << "Peij_No";
        QTest::newRow("SiHui") << ErpKind::SiHui << QStringList{"总公司=G1", "分公司=G2"}
                               << QStringList{All, "主仓=ST1", "二仓=ST2"} << "PartCode";
    }

    void sourceListsAndMapping()
    {
        QFETCH(ErpKind, kind);
        QFETCH(QStringList, companies);
        auto erp = m_session->connect(kind);
        auto form = newErpSearchForm(kind);
        form->show();
        QVERIFY(waitUntilIdle(form.get()));
        // Bossed other builds no price combo; the other kinds list their companies there and
        // select the first.
        if (kind == ErpKind::BossedOther) {
            QVERIFY(!form->findChild<QComboBox *>(QStringLiteral("priceFromCombo")));
        } else {
            QCOMPARE(items(form.get(), "priceFromCombo"), companies);
            QCOMPARE(child<QComboBox>(form.get(), "priceFromCombo")->currentIndex(), 0);
        }
        // QTEST compares the list with the warehouses column of the current data row.
        QTEST(items(form.get(), "stockFromCombo"), "warehouses");
        QCOMPARE(child<QComboBox>(form.get(), "stockFromCombo")->currentIndex(), 0);

        // No mapping saved: the source kind and the part-number default only, so three columns.
        QVERIFY(form->commonFieldConfig.kind == form->profile().kind);
        QTEST(form->commonFieldConfig.fieldConfigValuePartNo, "partNoColumn");
        // Make has no default, so it stays empty.
        QCOMPARE(form->commonFieldConfig.fieldConfigValueMake, QString());
        QCOMPARE(child<PartsGrid>(form.get(), "partsView")->columnCount(), 3);
        QCOMPARE(messageCount(), 0);
    }

    // The statements of a form being shown reach the database in the form's own order, then a search's page
    // and count, all on the connection's worker (the stand-in refuses a statement from another thread).
    void statementsInTheFormsOrder_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<QString>("order"); // s schema, c companies, w warehouses
        // The maker's ERP sends the schema statement first; WangDao and SiHui read companies
        // before the schema; Bossed other reads no companies at all.
        QTest::newRow("maker's ERP") << ErpKind::Wexel << "scw";
        QTest::newRow("Bossed WangDao") << ErpKind::BossedWd << "csw";
        QTest::newRow("Bossed other") << ErpKind::BossedOther << "sw";
        QTest::newRow("SiHui") << ErpKind::SiHui << "csw";
    }

    void statementsInTheFormsOrder()
    {
        QFETCH(ErpKind, kind);
        QFETCH(QString, order);
        auto erp = m_session->connect(kind);
        const ErpProfileData &profile = erpProfile(kind);
        // The warehouse statement is built for the first company the company statement returns,
        // found by wrapping that statement in a limit-1 select. Bossed other has no companies, so
        // its warehouse statement gets a null company.
        const QString firstCompany = kind == ErpKind::BossedOther
                                         ? QString()
                                         : erp->value(QStringLiteral("select CompNo from (") +
                                                      erpCompanyStatement(profile) + QStringLiteral(") limit 1"))
                                               .toString();
        QStringList expected;
        // Each letter maps to one statement in order; for example "scw" gives the schema, company
        // and warehouse statements. Any letter other than s or c is taken as a warehouse step.
        for (const QChar step : order) {
            if (step == u's')
                expected << erpSchemaStatement(profile);
            else if (step == u'c')
                expected << erpCompanyStatement(profile);
            else
                expected << erpWarehouseStatement(profile, firstCompany);
        }
        // Clearing here drops the statements from connecting and from the limit-1 lookup above, so
        // only the form's statements are compared.
        clearErpStandInStatements();
        auto form = newErpSearchForm(kind);
        form->show();
        QVERIFY(waitUntilIdle(form.get()));
        QCOMPARE(erpStandInStatements(), expected);

        clearErpStandInStatements();
        // A search sends exactly two statements: the page query starting with tempList, then its
        // total count.
        child<QAbstractButton>(form.get(), "startSearchButton")->click();
        QVERIFY(waitUntilIdle(form.get()));
        const QStringList search = erpStandInStatements();
        QCOMPARE(search.size(), 2);
        QVERIFY(search.at(0).startsWith(QStringLiteral("with tempList")));
        QVERIFY(search.at(1).startsWith(QStringLiteral("select count(1) total")));
        QCOMPARE(messageCount(), 0);
    }

    // The write-back after an upload stops at the first row whose statement fails: the rows before it are
    // marked in the grid and the database, the failing one in the grid only, the rest not at all, and the
    // error is shown.
    void writeBackStopsAtTheFailingRow()
    {
        auto erp = m_session->connect(ErpKind::Wexel, {.withSyncState = true});
        auto form = newErpSearchForm(ErpKind::Wexel);
        form->show();
        QVERIFY(waitUntilIdle(form.get()));
        auto *grid = child<PartsGrid>(form.get(), "partsView");
        // Rows go straight into the grid, all at state 0, and all three are selected, so the
        // write-back has three rows to mark.
        showPartRows(grid, {{{"PartNo", "P001"}, {"QelSyncState", 0}},
                            {{"PartNo", "P002"}, {"QelSyncState", 0}},
                            {{"PartNo", "P003"}, {"QelSyncState", 0}}});
        for (int row : {0, 1, 2})
            grid->selectRow(row);
        // Only a statement containing PartNo='P002' fails, so P001's write succeeds and the loop
        // stops at P002.
        setErpStandInFailure(QStringLiteral("PartNo='P002'"), QStringLiteral("simulated failure"));
        form->reportUploadedParts(std::nullopt, 0);
        QVERIFY(waitUntilIdle(form.get()));
        // Trace: P001 succeeds (1 in the grid and the database), P002 fails (1 in the grid, 0 in
        // the database), and P003 is never tried (0 in both).
        QCOMPARE(erp->syncState(QStringLiteral("P001")), 1);
        QCOMPARE(erp->syncState(QStringLiteral("P002")), 0);
        QCOMPARE(erp->syncState(QStringLiteral("P003")), 0);
        QCOMPARE(grid->fieldValue(0, QStringLiteral("QelSyncState")).toInt(), 1);
        QCOMPARE(grid->fieldValue(1, QStringLiteral("QelSyncState")).toInt(), 1);
        QCOMPARE(grid->fieldValue(2, QStringLiteral("QelSyncState")).toInt(), 0);
        QCOMPARE(messageCount(), 1);
        QCOMPARE(m_session->recorder.calls().first().text, erpStandInFailureText(QStringLiteral("simulated failure")));
        QCOMPARE(m_session->recorder.calls().first().caption, QApplication::applicationName());
        QCOMPARE(m_session->recorder.calls().first().icon, MessageIcon::Error);
        // The dealer finds the row whose state could not be written where the error leaves the grid.
        QCOMPARE(grid->currentRow(), 1);
    }

    // A stored Area mapping adds a fourth grid column after the three default ones.
    void mappingFromConfigLaysOutTheGrid()
    {
        // Starts from what readFieldConfig returns for BossedWd with the profile's part-number
        // default and sets only Area, so the write differs from the defaults in that field alone.
        const QString partNoDefault = erpProfile(ErpKind::BossedWd).defaultFieldConfigPartNo;
        FieldConfig stored = readFieldConfig(ErpKind::BossedWd, QString(), partNoDefault);
        stored.fieldConfigValueArea = QStringLiteral("peij_cd");
        QVERIFY(writeFieldConfig(stored));
        auto erp = m_session->connect(ErpKind::BossedWd);
        BossedOtherSearchForm form(testSession(), nullptr, nullptr,
                                   testErpConnection()); // both Bossed forms share the section
        form.show();
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(form.commonFieldConfig.fieldConfigValueArea, QStringLiteral("peij_cd"));
        auto *grid = child<PartsGrid>(&form, "partsView");
        // Indexes 0 to 2 are the default columns; index 3 is the Area column from the stored
        // mapping.
        QCOMPARE(grid->columnCount(), 4);
        QCOMPARE(grid->columns().at(3).fieldName, QStringLiteral("Area"));
    }

    // Without companies the price combo stays empty and the stock combo holds All alone.
    void withoutCompaniesOnlyAllWarehouses()
    {
        auto erp = m_session->connect(ErpKind::Wexel, {.withCompanies = false});
        WexelSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        form.show();
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(items(&form, "priceFromCombo"), QStringList());
        QCOMPARE(items(&form, "stockFromCombo"), QStringList{All});
    }

    // In the maker's ERP, choosing the second company reloads the stock combo for that company and
    // puts it back on All.
    void makerCompanyChangeReloadsWarehouses()
    {
        auto erp = m_session->connect(ErpKind::Wexel);
        WexelSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        form.show();
        QVERIFY(waitUntilIdle(&form));
        auto *stock = child<QComboBox>(&form, "stockFromCombo");
        // The stock combo is moved off index 0 first, so the reset after the reload can be seen.
        stock->setCurrentIndex(2);
        child<QComboBox>(&form, "priceFromCombo")->setCurrentIndex(1);
        QVERIFY(BusyWindow::isBusy(&form)); // the dealer waits for the new list
        QVERIFY(waitUntilIdle(&form));
        // The second company's list holds All and its single warehouse S03, with the
        // company:warehouse text the first list also uses.
        QCOMPARE(items(&form, "stockFromCombo"), (QStringList{All, "分公司:分仓=S03"}));
        QCOMPARE(stock->currentIndex(), 0);
    }

    // Each row makes one statement fail by a fragment of its text. A failed company list leaves no
    // companies and All alone in the stock combo. A failed warehouse list leaves the stock combo
    // empty, All included. A failed ALTER TABLE leaves both lists whole and the column absent.
    void failingStepsAreSilent_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<QStringList>("warehouses");
        QTest::addColumn<bool>("column");
        QTest::newRow("company list") << ErpKind::Wexel << "from Company order" << QStringList() << QStringList{All}
                                      << true;
        QTest::newRow("warehouse list") << ErpKind::SiHui << "from tbInfoStorage"
                                        << QStringList{"总公司=G1", "分公司=G2"} << QStringList() << true;
        QTest::newRow("schema statement") << ErpKind::BossedWd << "ALTER TABLE" << QStringList{"总公司=01", "分公司=02"}
                                          << QStringList{All, "主仓=K1", "二仓=K2"} << false;
    }

    // Whichever step fails, the form shows no message and still lays out its three default
    // columns.
    void failingStepsAreSilent()
    {
        QFETCH(ErpKind, kind);
        QFETCH(QString, fragment);
        auto erp = m_session->connect(kind);
        setErpStandInFailure(fragment, QStringLiteral("simulated failure"));
        auto form = newErpSearchForm(kind);
        form->show();
        QVERIFY(waitUntilIdle(form.get()));
        QTEST(items(form.get(), "priceFromCombo"), "companies");
        QTEST(items(form.get(), "stockFromCombo"), "warehouses");
        // The check uses the profile's parts table; only the schema-statement row expects false,
        // because its ALTER TABLE failed.
        QTEST(erp->hasColumn(form->profile().partsTable, QStringLiteral("QelSyncState")), "column");
        QCOMPARE(messageCount(), 0);
        QCOMPARE(child<PartsGrid>(form.get(), "partsView")->columnCount(), 3);
    }

    // Closing a SiHui form drops the shared common connection.
    void closingDropsTheSharedConnection()
    {
        auto erp = m_session->connect(ErpKind::SiHui);
        SiHuiSearchForm form(testSession(), nullptr, nullptr, testErpConnection());
        form.show();
        QVERIFY(waitUntilIdle(&form));
        QVERIFY(testErpConnection()->commonConnected());
        QVERIFY(form.close());
        // The drop may come after close returns, so the check is polled.
        QTRY_VERIFY(!testErpConnection()->commonConnected());
    }

    // A form given no connection says so in the default error box when it reads its lists; nothing reaches a
    // database and the grid is not laid out.
    void withoutAConnectionTheFormSaysSo()
    {
        clearErpStandInStatements();
        // The last argument is nullptr, so the form has no ERP connection.
        WexelSearchForm form(testSession(), nullptr, nullptr, nullptr);
        // The column count is read before show, to prove that showing the form leaves the grid as
        // it was.
        const int columnsBefore = child<PartsGrid>(&form, "partsView")->columnCount();
        form.show();
        QVERIFY(waitUntilIdle(&form));
        QCOMPARE(messageCount(), 1);
        QCOMPARE(m_session->recorder.calls().first().text, QStringLiteral("Connection is not defined"));
        QCOMPARE(m_session->recorder.calls().first().caption, QApplication::applicationName());
        QCOMPARE(m_session->recorder.calls().first().icon, MessageIcon::Error);
        QCOMPARE(erpStandInStatements(), QStringList());
        QCOMPARE(child<PartsGrid>(&form, "partsView")->columnCount(), columnsBefore);
    }

    // A statement that never answers: closing the form ends it at once and nothing of the statement's answer
    // reaches anyone; the next connect does not queue behind it, and neither does the next form.
    void closingWhileAStatementHangs_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("search");
        QTest::newRow("company list of a form being shown") << "from Company order" << false;
        QTest::newRow("page query of a search") << "with tempList" << true;
    }

    void closingWhileAStatementHangs()
    {
        QFETCH(QString, fragment);
        QFETCH(bool, search);
        // A two-second statement limit keeps the hang short; the guard restores
        // ErpStatementLimitSeconds and clears hangs even when a check returns early.
        const int limitSeconds = 2;
        testErpConnection()->setStatementLimit(limitSeconds);
        const auto restore = qScopeGuard([] {
            testErpConnection()->setStatementLimit(ErpStatementLimitSeconds);
            clearErpStandInHangs();
        });
        auto erp = m_session->connect(ErpKind::Wexel, {.withSyncState = true});
        // The statement whose text contains the fragment never answers before its limit.
        setErpStandInHang(fragment);
        auto form = newErpSearchForm(ErpKind::Wexel);
        form->show();
        // In the search row the form must first finish its own list reads, because only the page
        // query hangs.
        if (search) {
            QVERIFY(waitUntilIdle(form.get()));
            child<QAbstractButton>(form.get(), "startSearchButton")->click();
        }
        // Polls until exactly one statement hangs, so the close below happens mid-statement.
        QTRY_COMPARE(erpStandInHanging(), 1);
        QVERIFY(BusyWindow::isBusy(form.get()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(form->close());
        // Resetting destroys the form; the clock covers both close and destruction, which together
        // must take under one second.
        form.reset();
        QVERIFY2(clock.elapsed() < 1000, "the form goes without waiting for the statement");

        // A connect made while the old statement still hangs must succeed without waiting behind
        // it.
        ErpConnectDialog dialog(nullptr, testErpConnection());
        dialog.presetSource(ErpKind::Wexel, QStringLiteral("澄远软件"));
        dialog.show();
        child<QLineEdit>(&dialog, "dbHostEdit")->setText(erp->folder());
        child<QLineEdit>(&dialog, "dbNameEdit")->setText(erp->databaseName());
        child<QLineEdit>(&dialog, "dbUserEdit")->setText(QStringLiteral("sa"));
        child<QPushButton>(&dialog, "connectDbButton")->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(erpStandInHanging(), 1); // connected while the old statement still waits

        // The old statement gives up at its limit; the connect's connection serves the next form.
        QTRY_COMPARE_WITH_TIMEOUT(erpStandInHanging(), 0, (2 * limitSeconds + 1) * 1000);
        // Hangs are cleared before the next form, so its company list is answered.
        clearErpStandInHangs();
        auto next = newErpSearchForm(ErpKind::Wexel);
        next->show();
        QVERIFY(waitUntilIdle(next.get()));
        // The next form reads the maker's two companies through the connection the dialog made.
        QCOMPARE(items(next.get(), "priceFromCombo"), (QStringList{"总公司=C01", "分公司=C02"}));
        QCOMPARE(messageCount(), 0);
    }

    // The connection goes without waiting for a statement that never answers; the program's end waits for it
    // only as long as the statement's limit.
    void endingWhileAStatementHangsIsBounded()
    {
        const int limitSeconds = 2;
        const auto restore = qScopeGuard([] { clearErpStandInHangs(); });
        // A fixture and an ErpConnection of the test's own, rather than testErpConnection, so
        // resetting it touches nothing shared.
        ErpFixture erp(ErpProduct::Wexel, m_session->dir.path());
        auto erpConnection = std::make_unique<ErpConnection>();
        erpConnection->setStatementLimit(limitSeconds);
        const DbConnectionSettings params = erp.connectionSettings();
        // runAndWait returns only after the open job has run on the common worker, so the
        // connection is open before the hang is armed.
        runAndWait(*erpConnection->commonWorker()->jobs(), [params, limitSeconds](DbConnection &connection) {
            require(openErpConnection(connection, params, limitSeconds));
        });
        setErpStandInHang(QStringLiteral("from Company"));
        // The query is posted without waiting, so the test carries on while it hangs on the
        // worker; its result is discarded.
        erpConnection->commonWorker()->jobs()->post([](DbConnection &connection) {
            static_cast<void>(
                runErpQuery(connection, QStringLiteral("select CompNo, CompName from Company order by CompNo ")));
        });
        QTRY_COMPARE(erpStandInHanging(), 1);
        QElapsedTimer clock;
        clock.start();
        // Destroying the connection returns while the statement still hangs, as the next check
        // shows.
        erpConnection.reset();
        QCOMPARE(erpStandInHanging(), 1);
        endLeftoverThreads(); // as the application's end does
        // With the two-second limit the bound is (2 * 2 + 1) * 1000 = 5000 ms.
        QVERIFY2(clock.elapsed() < (2 * limitSeconds + 1) * 1000, "the end waits no longer than the limit");
        QCOMPARE(erpStandInHanging(), 0);
        // After the end, no leftover thread remains and the hang is over.
        QCOMPARE(leftoverThreadCount(), 0);
    }

    // Windows authentication keeps the stored SQL Server user and password; the section follows the kind.
    void windowsAuthenticationSavesVerifyTypeOnly()
    {
        ErpFixture erp(ErpProduct::Bossed, m_session->dir.path());
        // The section name follows the Bossed kind.
        const QString section = QStringLiteral("MSSQL_Pool_Local_Bossed");
        ErpConnectionSettings stored;
        stored.userName = QStringLiteral("sa");
        stored.password = QStringLiteral("secret");
        // Credentials are stored before the dialog runs; they must survive a connect that uses
        // Windows authentication.
        stored.save(section);
        ErpConnectDialog form(nullptr, testErpConnection());
        form.presetSource(ErpKind::BossedWd, QStringLiteral("王道系列"));
        form.show();
        // Spaces are added around host and database so that the saved values prove trimming.
        child<QLineEdit>(&form, "dbHostEdit")->setText(QLatin1Char(' ') + erp.folder());
        child<QLineEdit>(&form, "dbNameEdit")->setText(erp.databaseName() + QLatin1Char(' '));
        // Index 0 of the verify type combo is what saves as evtWindows below.
        child<QComboBox>(&form, "verifyTypeCombo")->setCurrentIndex(0);
        child<QPushButton>(&form, "connectDbButton")->click();
        QTRY_COMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(messageCount(), 0);
        QVERIFY(testErpConnection()->commonConnected());
        // The shared settings now in use carry OS authentication.
        QVERIFY(sharedConnectionSettings().osAuthentication);
        const ErpConnectionSettings saved = ErpConnectionSettings::load(section);
        QCOMPARE(saved.server, erp.folder());
        QCOMPARE(saved.database, erp.databaseName());
        QCOMPARE(saved.verifyType, int(evtWindows));
        QCOMPARE(saved.userName, QStringLiteral("sa"));
        QCOMPARE(saved.password, QStringLiteral("secret"));
    }

    // A test connect shows a success box, leaves the dialog open and Rejected, closes the test
    // connection, never opens the common one and writes no Config.ini.
    void successfulTestSavesNothing()
    {
        ErpFixture erp(ErpProduct::Wexel, m_session->dir.path());
        ErpConnectDialog form(nullptr, testErpConnection());
        form.presetSource(ErpKind::Wexel, QStringLiteral("澄远软件"));
        form.show();
        child<QLineEdit>(&form, "dbHostEdit")->setText(erp.folder());
        child<QLineEdit>(&form, "dbNameEdit")->setText(erp.databaseName());
        child<QLineEdit>(&form, "dbUserEdit")->setText(QStringLiteral("sa"));
        // The dealer is told while the test connection is still open; it is closed afterwards.
        QList<MessageBoxCall> calls;
        bool openWhileTold = false;
        // The hook stands in for the message box: it records the call, samples testConnected at
        // that moment and answers Ok.
        setMessageBoxHook([&](const MessageBoxCall &call) {
            calls << call;
            openWhileTold = testErpConnection()->testConnected();
            return MessageAnswer::Ok;
        });
        child<QPushButton>(&form, "testConnectButton")->click();
        QTRY_COMPARE(calls.size(), 1);
        // The hook is cleared at once, so it does not outlive the locals it captures by reference.
        setMessageBoxHook({});
        QCOMPARE(calls[0].text, QStringLiteral("数据库测试连接成功！"));
        QCOMPARE(calls[0].caption, QStringLiteral("提示"));
        // A success is reported with the warning icon.
        QCOMPARE(calls[0].icon, MessageIcon::Warning);
        QVERIFY(openWhileTold);
        QTRY_VERIFY(!testErpConnection()->testConnected());
        QVERIFY(!testErpConnection()->commonConnected());
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // No Config.ini exists in the session directory, so a test connect saves nothing.
        QVERIFY(!QFile::exists(m_session->dir.filePath(QStringLiteral("Config.ini"))));
    }

    void sqlServerLoginSavesTrimmedCredentials()
    {
        ErpFixture erp(ErpProduct::SiHui, m_session->dir.path());
        ErpConnectDialog form(nullptr, testErpConnection());
        form.presetSource(ErpKind::SiHui, QStringLiteral("驷惠软件"));
        form.show();
        child<QLineEdit>(&form, "dbHostEdit")->setText(erp.folder());
        child<QLineEdit>(&form, "dbNameEdit")->setText(erp.databaseName());
        // A user with spaces around it and a password of blanks must save as "dealer" and an empty
        // password.
        child<QLineEdit>(&form, "dbUserEdit")->setText(QStringLiteral(" dealer "));
        child<QLineEdit>(&form, "dbPasswordEdit")->setText(QStringLiteral("   "));
        child<QPushButton>(&form, "connectDbButton")->click();
        QTRY_COMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(messageCount(), 0);
        // Every key is written, the empty password too: the file holds what the settings' own save writes
        // into a folder without one.
        QFile config(m_session->dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray written = config.readAll();
        config.close();
        // The dialog's file is removed, so the reference save below starts from the same state the
        // dialog met.
        QVERIFY(config.remove());
        // The reference is a SQL Server login with the trimmed user and a null password, saved
        // under the SiHui section; its bytes must equal the dialog's.
        ErpConnectionSettings{erp.folder(), erp.databaseName(), evtSqlServer, QStringLiteral("dealer"), QString()}.save(
            QStringLiteral("MSSQL_Pool_Local_SiHui"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), written);
    }

    // Each row gives a button's object name, the title of the group box holding it, its caption
    // and the number of its resource image; rows with the same number share an icon.
    void chooserChoices_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("image");
        QTest::newRow("maker's ERP") << "wexelErpButton"
                                     << "本地数据库"
                                     << "澄远软件" << 1;
        QTest::newRow("Bossed WangDao") << "bossedWdErpButton"
                                        << "本地数据库"
                                        << "王道8.2及以上版本" << 2;
        QTest::newRow("Bossed other") << "bossedZdErpButton"
                                      << "本地数据库"
                                      << "博士德其它系列" << 2;
        QTest::newRow("SiHui") << "siHuiErpButton"
                               << "本地数据库"
                               << "驷惠软件" << 3;
        QTest::newRow("online ERP") << "onlineErpButton"
                                    << "网络数据库"
                                    << "澄远软件" << 1;
        QTest::newRow("Excel") << "excelSheetButton"
                               << "Excel导入"
                               << "Excel" << 0;
    }

    void chooserChoices()
    {
        QFETCH(QString, button);
        QFETCH(int, image);
        SourceChooser chooser(publishingPartsSources(nullptr, testErpConnection()), testSession());
        auto *tool = chooser.findChild<QToolButton *>(button);
        QVERIFY(tool);
        QTEST(tool->text(), "caption");
        // The button's parent widget is read as a QGroupBox to compare its title.
        QTEST(static_cast<QGroupBox *>(tool->parentWidget())->title(), "group");
        // The resource path is built from the number; for example, 2 gives :/sourcechooser/2.png.
        const QImage expected(QStringLiteral(":/sourcechooser/%1.png").arg(image));
        QCOMPARE(expected.size(), QSize(32, 32));
        // Both images are converted to premultiplied ARGB32, so pixels compare whatever format the
        // icon and the file were loaded in.
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        QCOMPARE(tool->icon().pixmap(32, 32).toImage().convertToFormat(premultiplied),
                 expected.convertToFormat(premultiplied));
    }

    // The Bossed other button opens the connect dialog preset with product data "1" and its
    // version text; cancelling leaves the chooser shown, Rejected, and opens no form.
    void chooserCancelledDialogStaysOpen()
    {
        SourceChooser chooser(publishingPartsSources(nullptr, testErpConnection()), testSession());
        chooser.show();
        bool dialogSeen = false;
        // The handler runs when the named dialog appears modally, so its checks and the reject
        // happen during the click below.
        whenModal(QStringLiteral("ErpConnectDialog"), [&](QWidget *dialog) {
            dialogSeen = true;
            QCOMPARE(child<QComboBox>(dialog, "erpProductCombo")->currentData().toString(), QStringLiteral("1"));
            QCOMPARE(child<QLineEdit>(dialog, "programVersionEdit")->text(), QStringLiteral("王道系列"));
            static_cast<QDialog *>(dialog)->reject();
        });
        child<QAbstractButton>(&chooser, "bossedZdErpButton")->click();
        QVERIFY(dialogSeen);
        QVERIFY(chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
        QVERIFY(!findWindow<ErpConnectDialog>());
        QVERIFY(!findWindow<BossedOtherSearchForm>());
        QCOMPARE(messageCount(), 0);
    }

    void chooserConnectsThenShowsTheSearchForm()
    {
        ErpFixture erp(ErpProduct::Wexel, m_session->dir.path());
        // The program's publisher, already running a thread with nothing to publish: the form the chooser
        // opens must follow this one, or its indicator and stop button would act on nothing.
        AutoPublishRunner publisher;
        // Five empty strings and no ERP kind give a thread with nothing to publish, repeating
        // every 60000 ms (one minute).
        auto thread = std::make_unique<PublishingWorker>(QString(), QString(), QString(), QString(), QString());
        thread->m_erpKind = std::nullopt;
        thread->m_settings.periodMs = 60000;
        // goesOn confirms that the start went ahead.
        QVERIFY(publisher.start(std::move(thread)).goesOn());
        SourceChooser chooser(publishingPartsSources(&publisher, testErpConnection()), testSession());
        chooser.show();
        bool searchFormSeen = false;
        bool indicatorOn = false;
        whenModal(QStringLiteral("ErpConnectDialog"), [&](QWidget *dialog) {
            child<QLineEdit>(dialog, "dbHostEdit")->setText(erp.folder());
            child<QLineEdit>(dialog, "dbNameEdit")->setText(erp.databaseName());
            child<QLineEdit>(dialog, "dbUserEdit")->setText(QStringLiteral("sa"));
            // Nested: the search form is awaited only once the dialog is up, and the connect click
            // below is what opens it.
            whenModal(QStringLiteral("WexelSearchForm"), [&](QWidget *form) {
                searchFormSeen = true;
                QVERIFY(waitUntilIdle(form));
                // The form opens maximized and is the only WexelSearchForm; the dialog is already
                // gone.
                QVERIFY(form->isMaximized());
                QCOMPARE(form, static_cast<QWidget *>(findWindow<WexelSearchForm>()));
                QVERIFY(!findWindow<ErpConnectDialog>());
                // The indicator is visible because the form follows the running publisher.
                indicatorOn = child<QWidget>(form, "autoPublishPanel")->isVisible();
                form->close();
            });
            child<QPushButton>(dialog, "connectDbButton")->click();
        });
        // The checks after this click rely on the nested handlers having run by the time it
        // returns.
        child<QAbstractButton>(&chooser, "wexelErpButton")->click();
        // The publisher is stopped for good so that its thread does not outlive the test.
        publisher.stopForGood();
        QVERIFY(searchFormSeen);
        QVERIFY(indicatorOn);
        QVERIFY(!findWindow<WexelSearchForm>());
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QTRY_VERIFY(!testErpConnection()->commonConnected()); // the search form dropped it on closing
        QCOMPARE(messageCount(), 0);
    }
};

// Expands to the test program's main for this class; the moc include below supplies the Q_OBJECT
// code for a class declared in a .cpp file.
VANTREL_TEST_MAIN(TestErpForms)
#include "test_erp_forms.moc"
