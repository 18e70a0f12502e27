// The ERP search forms and the import-source chooser over the ERP stand-in: the schema extension, the price
// and stock sources of each product, silent failures of those steps, the company change of the maker's ERP,
// the mapping read when shown, closing, the successful connect and the chooser's cancel and accept paths.

#include "ErpFormsTestKit.h"
#include "core/ErpConnectParams.h"
#include "core/ErpPartsQueries.h"
#include "core/ErpStatements.h"
#include "core/PublishingWorker.h"
#include "gui/MainWindowPageList.h"
#include "gui/SourceChooser.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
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

Q_DECLARE_METATYPE(ErpProfileKind)

namespace
{
QStringList Items(QWidget *form, const char *combo)
{
    QStringList items;
    auto *box = Child<QComboBox>(form, combo);
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i) + QLatin1Char('=') + box->itemData(i).toString();
    return items;
}

const QString All = QStringLiteral("全部仓库总数量=");
} // namespace

class TTestErpForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<TErpFormsSession> m_session;
    int MessageCount() const { return int(m_session->Recorder.Calls().size()); }

  private slots:
    void initTestCase() { TErpFormsSession::Prepare(this); }

    void init()
    {
        m_session = std::make_unique<TErpFormsSession>();
        QVERIFY(m_session->Dir.IsValid());
    }

    void cleanup() { m_session.reset(); }

    void schemaExtension_data()
    {
        QTest::addColumn<ErpProfileKind>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("maker's ERP") << ErpProfileKind::Wexel << "PartsInfo";
        QTest::newRow("Bossed WangDao") << ErpProfileKind::BossedWD << "Kucshp_Info";
        QTest::newRow("Bossed other") << ErpProfileKind::BossedOther << "Kucshp_Info";
        QTest::newRow("SiHui") << ErpProfileKind::SiHui << "tbInfoPart";
    }

    void schemaExtension()
    {
        QFETCH(ErpProfileKind, kind);
        QFETCH(QString, table);
        {
            auto erp = m_session->Connect(kind, {.WithSyncState = false});
            QVERIFY(!erp->HasColumn(table, QStringLiteral("QelSyncState")));
            auto form = NewErpSearchForm(kind);
            form->show();
            QVERIFY(WaitUntilIdle(form.get()));
            QVERIFY(erp->HasColumn(table, QStringLiteral("QelSyncState")));
            QCOMPARE(erp->DefaultConstraint(table, QStringLiteral("QelSyncState")),
                     QStringLiteral("DF_") + table + QStringLiteral("_QelSyncState"));
            QCOMPARE(erp->Value(QStringLiteral("select count(*) from ") + table).toInt(), 3);
            QCOMPARE(
                erp->Value(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where QelSyncState = 0"))
                    .toInt(),
                3);
            form->close();
        }
        {
            // A table that has the column already keeps every state.
            auto erp = m_session->Connect(kind, {.WithSyncState = true}, QStringLiteral("ErpWithState"));
            erp->SetSyncState(QStringLiteral("P002"), 2);
            auto form = NewErpSearchForm(kind);
            form->show();
            QVERIFY(WaitUntilIdle(form.get()));
            QCOMPARE(erp->SyncState(QStringLiteral("P002")), 2);
            QCOMPARE(erp->SyncState(QStringLiteral("P001")), 0);
        }
        QCOMPARE(MessageCount(), 0);
    }

    void sourceListsAndMapping_data()
    {
        QTest::addColumn<ErpProfileKind>("kind");
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<QStringList>("warehouses");
        QTest::addColumn<QString>("partNoColumn");
        QTest::newRow("maker's ERP") << ErpProfileKind::Wexel << QStringList{"总公司=C01", "分公司=C02"}
                                     << QStringList{All, "总公司:主仓=S01", "总公司:二仓=S02"} << "PartNo";
        QTest::newRow("Bossed WangDao") << ErpProfileKind::BossedWD << QStringList{"总公司=01", "分公司=02"}
                                        << QStringList{All, "主仓=K1", "二仓=K2"} << "PartNo";
        QTest::newRow("Bossed other") << ErpProfileKind::BossedOther << QStringList()
                                      << QStringList{All, "主仓=K1", "二仓=K2", "分仓=K3"} << "Peij_No";
        QTest::newRow("SiHui") << ErpProfileKind::SiHui << QStringList{"总公司=G1", "分公司=G2"}
                               << QStringList{All, "主仓=ST1", "二仓=ST2"} << "PartCode";
    }

    void sourceListsAndMapping()
    {
        QFETCH(ErpProfileKind, kind);
        QFETCH(QStringList, companies);
        auto erp = m_session->Connect(kind);
        auto form = NewErpSearchForm(kind);
        form->show();
        QVERIFY(WaitUntilIdle(form.get()));
        if (kind == ErpProfileKind::BossedOther) {
            QVERIFY(!form->findChild<QComboBox *>(QStringLiteral("priceFromCombo")));
        } else {
            QCOMPARE(Items(form.get(), "priceFromCombo"), companies);
            QCOMPARE(Child<QComboBox>(form.get(), "priceFromCombo")->currentIndex(), 0);
        }
        QTEST(Items(form.get(), "stockFromCombo"), "warehouses");
        QCOMPARE(Child<QComboBox>(form.get(), "stockFromCombo")->currentIndex(), 0);

        // No mapping saved: the source kind and the part-number default only, so three columns.
        QCOMPARE(form->CommonFieldConfig.SoftType, form->Profile().SoftType);
        QTEST(form->CommonFieldConfig.FieldConfigValuePartNo, "partNoColumn");
        QCOMPARE(form->CommonFieldConfig.FieldConfigValueMake, QString());
        QCOMPARE(Child<PartsGrid>(form.get(), "partsView")->ColumnCount(), 3);
        QCOMPARE(MessageCount(), 0);
    }

    // The statements of a form being shown reach the database in the form's own order, then a search's page
    // and count, all on the connection's worker (the stand-in refuses a statement from another thread).
    void statementsInTheFormsOrder_data()
    {
        QTest::addColumn<ErpProfileKind>("kind");
        QTest::addColumn<QString>("order"); // s schema, c companies, w warehouses
        QTest::newRow("maker's ERP") << ErpProfileKind::Wexel << "scw";
        QTest::newRow("Bossed WangDao") << ErpProfileKind::BossedWD << "csw";
        QTest::newRow("Bossed other") << ErpProfileKind::BossedOther << "sw";
        QTest::newRow("SiHui") << ErpProfileKind::SiHui << "csw";
    }

    void statementsInTheFormsOrder()
    {
        QFETCH(ErpProfileKind, kind);
        QFETCH(QString, order);
        auto erp = m_session->Connect(kind);
        const ErpProfileData &profile = ErpProfile(kind);
        const QString firstCompany = kind == ErpProfileKind::BossedOther
                                         ? QString()
                                         : erp->Value(QStringLiteral("select CompNo from (") +
                                                      ErpCompanyStatement(profile) + QStringLiteral(") limit 1"))
                                               .toString();
        QStringList expected;
        for (const QChar step : order) {
            if (step == u's')
                expected << ErpSchemaStatement(profile);
            else if (step == u'c')
                expected << ErpCompanyStatement(profile);
            else
                expected << ErpWarehouseStatement(profile, firstCompany);
        }
        ClearErpStandInStatements();
        auto form = NewErpSearchForm(kind);
        form->show();
        QVERIFY(WaitUntilIdle(form.get()));
        QCOMPARE(ErpStandInStatements(), expected);

        ClearErpStandInStatements();
        Child<QAbstractButton>(form.get(), "startSearchButton")->click();
        QVERIFY(WaitUntilIdle(form.get()));
        const QStringList search = ErpStandInStatements();
        QCOMPARE(search.size(), 2);
        QVERIFY(search.at(0).startsWith(QStringLiteral("with tempList")));
        QVERIFY(search.at(1).startsWith(QStringLiteral("select count(1) total")));
        QCOMPARE(MessageCount(), 0);
    }

    // The write-back after an upload stops at the first row whose statement fails: the rows before it are
    // marked in the grid and the database, the failing one in the grid only, the rest not at all, and the
    // error is shown.
    void writeBackStopsAtTheFailingRow()
    {
        auto erp = m_session->Connect(ErpProfileKind::Wexel, {.WithSyncState = true});
        auto form = NewErpSearchForm(ErpProfileKind::Wexel);
        form->show();
        QVERIFY(WaitUntilIdle(form.get()));
        auto *grid = Child<PartsGrid>(form.get(), "partsView");
        ShowPartRows(grid, {{{"PartNo", "P001"}, {"QelSyncState", 0}},
                            {{"PartNo", "P002"}, {"QelSyncState", 0}},
                            {{"PartNo", "P003"}, {"QelSyncState", 0}}});
        for (int row : {0, 1, 2})
            grid->SelectRow(row);
        SetErpStandInFailure(QStringLiteral("PartNo='P002'"), QStringLiteral("simulated failure"));
        RunHandler([&] { form->AfterUploadPartCallBack(std::nullopt, 0); });
        QVERIFY(WaitUntilIdle(form.get()));
        QCOMPARE(erp->SyncState(QStringLiteral("P001")), 1);
        QCOMPARE(erp->SyncState(QStringLiteral("P002")), 0);
        QCOMPARE(erp->SyncState(QStringLiteral("P003")), 0);
        QCOMPARE(grid->FieldValue(0, QStringLiteral("QelSyncState")).toInt(), 1);
        QCOMPARE(grid->FieldValue(1, QStringLiteral("QelSyncState")).toInt(), 1);
        QCOMPARE(grid->FieldValue(2, QStringLiteral("QelSyncState")).toInt(), 0);
        QCOMPARE(MessageCount(), 1);
        QVERIFY(m_session->Recorder.Calls().first().Text.contains(QStringLiteral("simulated failure")));
        QCOMPARE(m_session->Recorder.Calls().first().Icon, MessageIcon::Error);
    }

    void mappingFromConfigLaysOutTheGrid()
    {
        WriteConfigString(QStringLiteral("MSSQL_Pool_Local_Bossed"), QStringLiteral("FieldConfigArea"),
                          QStringLiteral("peij_cd"));
        auto erp = m_session->Connect(ErpProfileKind::BossedWD);
        BossedOtherSearchForm form(TestSession(), nullptr, nullptr,
                                   TestDataModule()); // both Bossed forms share the section
        form.show();
        QVERIFY(WaitUntilIdle(&form));
        QCOMPARE(form.CommonFieldConfig.FieldConfigValueArea, QStringLiteral("peij_cd"));
        auto *grid = Child<PartsGrid>(&form, "partsView");
        QCOMPARE(grid->ColumnCount(), 4);
        QCOMPARE(grid->Columns().at(3).FieldName, QStringLiteral("Area"));
    }

    void withoutCompaniesOnlyAllWarehouses()
    {
        auto erp = m_session->Connect(ErpProfileKind::Wexel, {.WithCompanies = false});
        WexelSearchForm form(TestSession(), nullptr, nullptr, TestDataModule());
        form.show();
        QVERIFY(WaitUntilIdle(&form));
        QCOMPARE(Items(&form, "priceFromCombo"), QStringList());
        QCOMPARE(Items(&form, "stockFromCombo"), QStringList{All});
    }

    void makerCompanyChangeReloadsWarehouses()
    {
        auto erp = m_session->Connect(ErpProfileKind::Wexel);
        WexelSearchForm form(TestSession(), nullptr, nullptr, TestDataModule());
        form.show();
        QVERIFY(WaitUntilIdle(&form));
        auto *stock = Child<QComboBox>(&form, "stockFromCombo");
        stock->setCurrentIndex(2);
        Child<QComboBox>(&form, "priceFromCombo")->setCurrentIndex(1);
        QVERIFY(BusyWindow::isBusy(&form)); // the dealer waits for the new list
        QVERIFY(WaitUntilIdle(&form));
        QCOMPARE(Items(&form, "stockFromCombo"), (QStringList{All, "分公司:分仓=S03"}));
        QCOMPARE(stock->currentIndex(), 0);
    }

    void failingStepsAreSilent_data()
    {
        QTest::addColumn<ErpProfileKind>("kind");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<QStringList>("warehouses");
        QTest::addColumn<bool>("column");
        QTest::newRow("company list") << ErpProfileKind::Wexel << "from Company order" << QStringList()
                                      << QStringList{All} << true;
        QTest::newRow("warehouse list") << ErpProfileKind::SiHui << "from tbInfoStorage"
                                        << QStringList{"总公司=G1", "分公司=G2"} << QStringList() << true;
        QTest::newRow("schema statement")
            << ErpProfileKind::BossedWD << "ALTER TABLE" << QStringList{"总公司=01", "分公司=02"}
            << QStringList{All, "主仓=K1", "二仓=K2"} << false;
    }

    void failingStepsAreSilent()
    {
        QFETCH(ErpProfileKind, kind);
        QFETCH(QString, fragment);
        auto erp = m_session->Connect(kind);
        SetErpStandInFailure(fragment, QStringLiteral("simulated failure"));
        auto form = NewErpSearchForm(kind);
        form->show();
        QVERIFY(WaitUntilIdle(form.get()));
        QTEST(Items(form.get(), "priceFromCombo"), "companies");
        QTEST(Items(form.get(), "stockFromCombo"), "warehouses");
        QTEST(erp->HasColumn(form->Profile().PartsTable, QStringLiteral("QelSyncState")), "column");
        QCOMPARE(MessageCount(), 0);
        QCOMPARE(Child<PartsGrid>(form.get(), "partsView")->ColumnCount(), 3);
    }

    void closingDropsTheSharedConnection()
    {
        auto erp = m_session->Connect(ErpProfileKind::SiHui);
        SiHuiSearchForm form(TestSession(), nullptr, nullptr, TestDataModule());
        form.show();
        QVERIFY(WaitUntilIdle(&form));
        QVERIFY(TestDataModule()->CommonConnected());
        QVERIFY(form.close());
        QTRY_VERIFY(!TestDataModule()->CommonConnected());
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
        const int limitSeconds = 2;
        TestDataModule()->SetStatementLimit(limitSeconds);
        const auto restore = qScopeGuard([] {
            TestDataModule()->SetStatementLimit(ErpStatementLimitSeconds);
            ClearErpStandInHangs();
        });
        auto erp = m_session->Connect(ErpProfileKind::Wexel, {.WithSyncState = true});
        SetErpStandInHang(fragment);
        auto form = NewErpSearchForm(ErpProfileKind::Wexel);
        form->show();
        if (search) {
            QVERIFY(WaitUntilIdle(form.get()));
            Child<QAbstractButton>(form.get(), "startSearchButton")->click();
        }
        QTRY_COMPARE(ErpStandInHanging(), 1);
        QVERIFY(BusyWindow::isBusy(form.get()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(form->close());
        form.reset();
        QVERIFY2(clock.elapsed() < 1000, "the form goes without waiting for the statement");

        ErpConnectDialog dialog(nullptr, TestDataModule());
        dialog.PresetSource(QStringLiteral("0"), QStringLiteral("澄远软件"));
        dialog.show();
        Child<QLineEdit>(&dialog, "dbHostEdit")->setText(erp->Folder());
        Child<QLineEdit>(&dialog, "dbNameEdit")->setText(erp->DatabaseName());
        Child<QLineEdit>(&dialog, "dbUserEdit")->setText(QStringLiteral("sa"));
        Child<QPushButton>(&dialog, "connectDbButton")->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ErpStandInHanging(), 1); // connected while the old statement still waits

        // The old statement gives up at its limit; the connect's connection serves the next form.
        QTRY_COMPARE_WITH_TIMEOUT(ErpStandInHanging(), 0, (2 * limitSeconds + 1) * 1000);
        ClearErpStandInHangs();
        auto next = NewErpSearchForm(ErpProfileKind::Wexel);
        next->show();
        QVERIFY(WaitUntilIdle(next.get()));
        QCOMPARE(Items(next.get(), "priceFromCombo"), (QStringList{"总公司=C01", "分公司=C02"}));
        QCOMPARE(MessageCount(), 0);
    }

    // The program's end waits for a statement that never answers only as long as the statement's limit.
    void endingWhileAStatementHangsIsBounded()
    {
        const int limitSeconds = 2;
        const auto restore = qScopeGuard([] { ClearErpStandInHangs(); });
        TErpFixture erp(TErpProduct::Wexel, m_session->Dir.Path());
        auto dataModule = std::make_unique<ErpConnection>();
        dataModule->SetStatementLimit(limitSeconds);
        const DbConnectionSettings params = erp.ConnectionSettings();
        dataModule->CommonWorker()->jobs()->run(
            [params, limitSeconds](DbConnection &connection) { OpenErpConnection(connection, params, limitSeconds); });
        SetErpStandInHang(QStringLiteral("from Company"));
        dataModule->CommonWorker()->jobs()->post([](DbConnection &connection) {
            RunErpQuery(connection, QStringLiteral("select CompNo, CompName from Company order by CompNo "));
        });
        QTRY_COMPARE(ErpStandInHanging(), 1);
        QElapsedTimer clock;
        clock.start();
        dataModule.reset();
        QVERIFY2(clock.elapsed() < (2 * limitSeconds + 1) * 1000, "the end waits no longer than the limit");
        QCOMPARE(ErpStandInHanging(), 0);
    }

    // Windows authentication keeps the stored SQL Server user and password; the section follows the kind.
    void windowsAuthenticationSavesVerifyTypeOnly()
    {
        TErpFixture erp(TErpProduct::Bossed, m_session->Dir.Path());
        const QString section = QStringLiteral("MSSQL_Pool_Local_Bossed");
        WriteConfigString(section, QStringLiteral("User_Name"), QStringLiteral("sa"));
        WriteConfigString(section, QStringLiteral("Password"), QStringLiteral("secret"));
        ErpConnectDialog form(nullptr, TestDataModule());
        form.PresetSource(QStringLiteral("1"), QStringLiteral("王道系列"));
        form.show();
        Child<QLineEdit>(&form, "dbHostEdit")->setText(QLatin1Char(' ') + erp.Folder());
        Child<QLineEdit>(&form, "dbNameEdit")->setText(erp.DatabaseName() + QLatin1Char(' '));
        Child<QComboBox>(&form, "verifyTypeCombo")->setCurrentIndex(0);
        Child<QPushButton>(&form, "connectDbButton")->click();
        QTRY_COMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(MessageCount(), 0);
        QVERIFY(TestDataModule()->CommonConnected());
        QVERIFY(SharedConnectionSettings().OsAuthentication);
        QCOMPARE(ReadConfigString(section, QStringLiteral("Server"), QString()), erp.Folder());
        QCOMPARE(ReadConfigString(section, QStringLiteral("Database"), QString()), erp.DatabaseName());
        QCOMPARE(ReadConfigInteger(section, QStringLiteral("VerifyType"), 1), 0);
        QCOMPARE(ReadConfigString(section, QStringLiteral("User_Name"), QString()), QStringLiteral("sa"));
        QCOMPARE(ReadConfigString(section, QStringLiteral("Password"), QString()), QStringLiteral("secret"));
    }

    void successfulTestSavesNothing()
    {
        TErpFixture erp(TErpProduct::Wexel, m_session->Dir.Path());
        ErpConnectDialog form(nullptr, TestDataModule());
        form.PresetSource(QStringLiteral("0"), QStringLiteral("澄远软件"));
        form.show();
        Child<QLineEdit>(&form, "dbHostEdit")->setText(erp.Folder());
        Child<QLineEdit>(&form, "dbNameEdit")->setText(erp.DatabaseName());
        Child<QLineEdit>(&form, "dbUserEdit")->setText(QStringLiteral("sa"));
        // The dealer is told while the test connection is still open; it is closed afterwards.
        QList<MessageBoxCall> calls;
        bool openWhileTold = false;
        SetMessageBoxHook([&](const MessageBoxCall &call) {
            calls << call;
            openWhileTold = TestDataModule()->TestConnected();
            return MessageAnswer::Ok;
        });
        Child<QPushButton>(&form, "testConnectButton")->click();
        QTRY_COMPARE(calls.size(), 1);
        SetMessageBoxHook({});
        QCOMPARE(calls[0].Text, QStringLiteral("数据库测试连接成功！"));
        QCOMPARE(calls[0].Caption, QStringLiteral("提示"));
        QCOMPARE(calls[0].Icon, MessageIcon::Warning);
        QVERIFY(openWhileTold);
        QTRY_VERIFY(!TestDataModule()->TestConnected());
        QVERIFY(!TestDataModule()->CommonConnected());
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(m_session->Dir.FilePath(QStringLiteral("Config.ini"))));
    }

    void sqlServerLoginSavesTrimmedCredentials()
    {
        TErpFixture erp(TErpProduct::SiHui, m_session->Dir.Path());
        ErpConnectDialog form(nullptr, TestDataModule());
        form.PresetSource(QStringLiteral("2"), QStringLiteral("驷惠软件"));
        form.show();
        Child<QLineEdit>(&form, "dbHostEdit")->setText(erp.Folder());
        Child<QLineEdit>(&form, "dbNameEdit")->setText(erp.DatabaseName());
        Child<QLineEdit>(&form, "dbUserEdit")->setText(QStringLiteral(" dealer "));
        Child<QLineEdit>(&form, "dbPasswordEdit")->setText(QStringLiteral("   "));
        Child<QPushButton>(&form, "connectDbButton")->click();
        QTRY_COMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(MessageCount(), 0);
        const QString section = QStringLiteral("MSSQL_Pool_Local_SiHui");
        QCOMPARE(ReadConfigInteger(section, QStringLiteral("VerifyType"), 0), 1);
        QCOMPARE(ReadConfigString(section, QStringLiteral("User_Name"), QStringLiteral("?")), QStringLiteral("dealer"));
        QCOMPARE(ReadConfigString(section, QStringLiteral("Password"), QStringLiteral("?")), QString());
    }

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
        SourceChooser chooser(PublishingPartsSources(nullptr, TestDataModule()), TestSession());
        auto *tool = chooser.findChild<QToolButton *>(button);
        QVERIFY(tool);
        QTEST(tool->text(), "caption");
        QTEST(static_cast<QGroupBox *>(tool->parentWidget())->title(), "group");
        const QImage expected(QStringLiteral(":/sourcechooser/%1.png").arg(image));
        QCOMPARE(expected.size(), QSize(32, 32));
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        QCOMPARE(tool->icon().pixmap(32, 32).toImage().convertToFormat(premultiplied),
                 expected.convertToFormat(premultiplied));
    }

    void chooserCancelledDialogStaysOpen()
    {
        SourceChooser chooser(PublishingPartsSources(nullptr, TestDataModule()), TestSession());
        chooser.show();
        bool dialogSeen = false;
        WhenModal(QStringLiteral("ErpConnectDialog"), [&](QWidget *dialog) {
            dialogSeen = true;
            QCOMPARE(Child<QComboBox>(dialog, "erpProductCombo")->currentData().toString(), QStringLiteral("1"));
            QCOMPARE(Child<QLineEdit>(dialog, "programVersionEdit")->text(), QStringLiteral("王道系列"));
            static_cast<QDialog *>(dialog)->reject();
        });
        Child<QAbstractButton>(&chooser, "bossedZdErpButton")->click();
        QVERIFY(dialogSeen);
        QVERIFY(chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
        QVERIFY(!FindWindow<ErpConnectDialog>());
        QVERIFY(!FindWindow<BossedOtherSearchForm>());
        QCOMPARE(MessageCount(), 0);
    }

    void chooserConnectsThenShowsTheSearchForm()
    {
        TErpFixture erp(TErpProduct::Wexel, m_session->Dir.Path());
        // The program's publisher, already running a thread with nothing to publish: the form the chooser
        // opens must follow this one, or its indicator and stop button would act on nothing.
        AutoPublishRunner publisher;
        auto thread = std::make_unique<PublishingWorker>(QString(), QString(), QString(), QString(), QString());
        thread->m_softType = -1;
        thread->m_settings.periodMs = 60000;
        publisher.Start(std::move(thread));
        SourceChooser chooser(PublishingPartsSources(&publisher, TestDataModule()), TestSession());
        chooser.show();
        bool searchFormSeen = false;
        bool indicatorOn = false;
        WhenModal(QStringLiteral("ErpConnectDialog"), [&](QWidget *dialog) {
            Child<QLineEdit>(dialog, "dbHostEdit")->setText(erp.Folder());
            Child<QLineEdit>(dialog, "dbNameEdit")->setText(erp.DatabaseName());
            Child<QLineEdit>(dialog, "dbUserEdit")->setText(QStringLiteral("sa"));
            WhenModal(QStringLiteral("WexelSearchForm"), [&](QWidget *form) {
                searchFormSeen = true;
                QVERIFY(WaitUntilIdle(form));
                QVERIFY(form->isMaximized());
                QCOMPARE(form, static_cast<QWidget *>(FindWindow<WexelSearchForm>()));
                QVERIFY(!FindWindow<ErpConnectDialog>());
                indicatorOn = Child<QWidget>(form, "autoPublishPanel")->isVisible();
                form->close();
            });
            Child<QPushButton>(dialog, "connectDbButton")->click();
        });
        Child<QAbstractButton>(&chooser, "wexelErpButton")->click();
        publisher.StopAndWait();
        QVERIFY(searchFormSeen);
        QVERIFY(indicatorOn);
        QVERIFY(!FindWindow<WexelSearchForm>());
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QTRY_VERIFY(!TestDataModule()->CommonConnected()); // the search form dropped it on closing
        QCOMPARE(MessageCount(), 0);
    }
};

QTEST_MAIN(TTestErpForms)
#include "test_erp_forms.moc"
