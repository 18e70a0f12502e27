// The parts query of the ERP search forms over the ERP stand-in: paging with its range, buttons and footer,
// filters as substrings (quotes, wildcards), the state filter, the stock and price sources of each product,
// mapped columns, refused paging values and failing statements.

#include "ErpFormsTestKit.h"
#include "core/SearchPaging.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/PartsGrid.h"
#include "publishing/ErpConnection.h"
#include "publishing/ErpSearchForm.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(ErpKind)

namespace
{
QLineEdit *lineEditNamed(QWidget *form, const char *name)
{
    return child<QLineEdit>(form, name);
}

// Picks the entry whose item data equals value; if none matches, findData gives -1 and
// setCurrentIndex(-1) leaves the combo with no current entry.
void selectValue(QWidget *form, const char *combo, const QString &value)
{
    auto *box = child<QComboBox>(form, combo);
    box->setCurrentIndex(box->findData(value));
}

PartsGrid *partsGridOf(QWidget *form)
{
    return child<PartsGrid>(form, "partsView");
}

// "PartNo" of every grid row, in order.
QStringList gridPartNos(QWidget *form)
{
    QStringList partNos;
    // The grid is looked up again on every pass, so rows are read from whatever grid the form
    // holds at call time.
    for (int row = 0; row < partsGridOf(form)->rowCount(); ++row)
        partNos << partsGridOf(form)->fieldValue(row, QStringLiteral("PartNo")).toString();
    return partNos;
}

// Page count, range, total, then the buttons First, Prev, Next, Last as 0/1.
QString pagingState(QWidget *form)
{
    QString buttons;
    // Order matters: the four characters always follow First, Prev, Next, Last, so "0011" means
    // only Next and Last are enabled.
    for (const char *name : {"firstPageButton", "previousPageButton", "nextPageButton", "lastPageButton"})
        buttons += child<QAbstractButton>(form, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    // Produces strings like "3|1--50|120|0011": page count, row range, total rows, buttons.
    return lineEditNamed(form, "pageCountEdit")->text() + QLatin1Char('|') +
           lineEditNamed(form, "curRowNoRegionEdit")->text() + QLatin1Char('|') +
           lineEditNamed(form, "rowCountEdit")->text() + QLatin1Char('|') + buttons;
}

// "开始查询", and the wait for its answer.
void search(QWidget *form)
{
    // Waiting keeps later assertions from reading the grid before the asynchronous answer has been
    // shown.
    child<QAbstractButton>(form, "startSearchButton")->click();
    QVERIFY(waitUntilIdle(form));
}
} // namespace

// The search reads the publication state, so every fixture here already carries the column.
const ErpFixtureOptions WithState{.withSyncState = true};

class TestErpSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFormsSession> m_session;

    // A shown form whose state filter reads "全部".
    std::unique_ptr<ErpSearchForm> shownForm(ErpKind kind)
    {
        auto form = newErpSearchForm(kind);
        form->show();
        // qVerify is called directly because QVERIFY expands to a bare return, which cannot
        // compile in a function that returns a form; a failure is recorded and the form is still
        // returned.
        QTest::qVerify(waitUntilIdle(form.get()), "WaitUntilIdle(form.get())", "the form's lists arrive", __FILE__,
                       __LINE__);
        // "-1" is the item data of the all-states entry, so later searches are not narrowed by
        // publication state unless a test picks another value.
        selectValue(form.get(), "syncStateCombo", QStringLiteral("-1"));
        return form;
    }

  private slots:
    void initTestCase() { ErpFormsSession::prepare(this); }

    void init()
    {
        m_session = std::make_unique<ErpFormsSession>();
        // A session whose directory could not be set up stops the test before any connection is
        // made.
        QVERIFY(m_session->dir.isValid());
    }

    void cleanup() { m_session.reset(); }

    void pageReport_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("expected"); // page count | range | prev | next
        // Worked row: no rows gives page count 0, range start 1 and end 0, the end being start-1
        // plus the row count.
        QTest::newRow("no rows") << 0 << 1 << 50 << 0 << "0|1--0|0|0";
        QTest::newRow("exactly one page") << 50 << 1 << 50 << 50 << "1|1--50|0|0";
        // 51 rows at 50 per page: ceil(51/50)=2 pages; page 2 starts at (2-1)*50+1=51 and holds
        // one row, so the range is 51--51.
        QTest::newRow("51 rows, page 2") << 51 << 2 << 50 << 1 << "2|51--51|1|1";
        QTest::newRow("120 rows, page 1") << 120 << 1 << 50 << 50 << "3|1--50|0|1";
        // Page 5 of 3: start (5-1)*50+1=201 and, with no rows, end 200; the report keeps both
        // buttons enabled here.
        QTest::newRow("past the last page") << 120 << 5 << 50 << 0 << "3|201--200|1|1";
        // (3000-1)*1000000+1 = 2999000001 exceeds the int range, so the offset must be computed in
        // a wider type to come out right.
        QTest::newRow("offsets beyond 32 bits") << 3000000 << 3000 << 1000000 << 0 << "3|2999000001--2999000000|1|1";
    }

    void pageReport()
    {
        QFETCH(int, total);
        QFETCH(int, page);
        QFETCH(int, perPage);
        QFETCH(int, rows);
        QFETCH(QString, expected);
        const SearchPageSummary r = searchPageReport(total, page, perPage, rows);
        // prevEnabled and nextEnabled print as 0 or 1 through QString::number, matching the
        // expected column; the total is not part of this comparison.
        QCOMPARE(QString::number(r.pageCount) + QLatin1Char('|') + r.rowRegion() + QLatin1Char('|') +
                     QString::number(r.prevEnabled) + QLatin1Char('|') + QString::number(r.nextEnabled),
                 expected);
    }

    void paging_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("perPage");
        QTest::addColumn<QString>("firstPartNo"); // empty: no rows
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("paging");
        // 3 sample parts and 117 added: 120 rows.
        QTest::newRow("page 1, 50 per page") << ErpKind::Wexel << "1"
                                             << "50"
                                             << "P001" << 50 << "3|1--50|120|0011";
        // Both fields are empty after trimming, and the test then expects them filled, with the
        // same result as page 1 at 50 per page.
        QTest::newRow("empty fields mean page 1, 50 per page") << ErpKind::BossedWd << ""
                                                               << " "
                                                               << "P001" << 50 << "3|1--50|120|0011";
        QTest::newRow("last page") << ErpKind::SiHui << "3"
                                   << "50"
                                   << "G00098" << 20 << "3|101--120|120|1111";
        // The total reads 121 while the page count stays ceil(121/50)=3, and an empty first part
        // number is what QStringList::value(0) gives for no rows.
        QTest::newRow("beyond the end") << ErpKind::BossedOther << "5"
                                        << "50"
                                        << "" << 0 << "3|201--200|121|1111"; // P001 once per price row
        QTest::newRow("one page holds all") << ErpKind::Wexel << "1"
                                            << "120"
                                            << "P001" << 120 << "1|1--120|120|0000";
    }

    void paging()
    {
        QFETCH(ErpKind, kind);
        QFETCH(QString, page);
        QFETCH(QString, perPage);
        QFETCH(QString, firstPartNo);
        QFETCH(int, rows);
        QFETCH(QString, paging);
        auto erp = m_session->connect(kind, WithState);
        erp->addParts(117);
        auto form = shownForm(kind);
        lineEditNamed(form.get(), "pageIndexEdit")->setText(page);
        lineEditNamed(form.get(), "perPageRowCountEdit")->setText(perPage);
        search(form.get());

        // No recorded message means the search was neither refused nor failed.
        QCOMPARE(m_session->recorder.calls().size(), 0);
        // Whatever was typed, including blanks, the fields must hold a value after the search.
        QVERIFY(!lineEditNamed(form.get(), "pageIndexEdit")->text().trimmed().isEmpty());
        QVERIFY(!lineEditNamed(form.get(), "perPageRowCountEdit")->text().trimmed().isEmpty());
        const QStringList partNos = gridPartNos(form.get());
        QCOMPARE(partNos.size(), rows);
        QCOMPARE(partNos.value(0), firstPartNo);
        QCOMPARE(pagingState(form.get()), paging);
        // The footer's second cell must repeat the total shown in the row-count edit, so both come
        // from the same search.
        QCOMPARE(partsGridOf(form.get())->footerText(1),
                 QStringLiteral("记录数：") + lineEditNamed(form.get(), "rowCountEdit")->text());
        if (rows > 0) {
            // Rows carry their number over all pages and their state text.
            const PartsGrid *grid = partsGridOf(form.get());
            // Takes the start of a range like "101--120"; RowNo of the first grid row must equal
            // it, so numbering continues across pages instead of restarting at 1.
            const qint64 firstRow = lineEditNamed(form.get(), "curRowNoRegionEdit")
                                        ->text()
                                        .section(QStringLiteral("--"), 0, 0)
                                        .toLongLong();
            QCOMPARE(grid->fieldValue(0, QStringLiteral("RowNo")).toLongLong(), firstRow);
            // Every part here has no state set, so the first row shows the not-yet-synced text.
            QCOMPARE(grid->fieldValue(0, QStringLiteral("QelSyncStateDesc")).toString(), QStringLiteral("未同步"));
        }
    }

    void pagingButtonsSearchAgain()
    {
        auto erp = m_session->connect(ErpKind::Wexel, WithState);
        erp->addParts(117);
        auto form = shownForm(ErpKind::Wexel);
        // The paging buttons act on the results of a first search, so one must have run.
        search(form.get());
        // Clicking Last runs a new search for page 3, which is why the test waits again before
        // reading.
        child<QAbstractButton>(form.get(), "lastPageButton")->click();
        QVERIFY(waitUntilIdle(form.get()));
        QCOMPARE(gridPartNos(form.get()).value(0), QStringLiteral("G00098"));
        QCOMPARE(pagingState(form.get()), QStringLiteral("3|101--120|120|1111"));
        child<QAbstractButton>(form.get(), "previousPageButton")->click();
        QVERIFY(waitUntilIdle(form.get()));
        // Prev from page 3 lands on page 2: rows (2-1)*50+1=51 through 100.
        QCOMPARE(pagingState(form.get()), QStringLiteral("3|51--100|120|1111"));
        // No rows at all: the footer no longer shows the earlier count.
        lineEditNamed(form.get(), "partNoEdit")->setText(QStringLiteral("nothing"));
        // First re-reads the filter edits, so the part number typed without pressing search still
        // narrows this search to nothing.
        child<QAbstractButton>(form.get(), "firstPageButton")->click();
        QVERIFY(waitUntilIdle(form.get()));
        QCOMPARE(gridPartNos(form.get()), QStringList());
        // With no rows every button is disabled and the page count drops to 0, unlike the
        // pageReport row past the last page.
        QCOMPARE(pagingState(form.get()), QStringLiteral("0|1--0|0|0000"));
        QCOMPARE(partsGridOf(form.get())->footerText(1), QStringLiteral("记录数：0"));
    }

    void filters_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("partNos");
        // The leading and trailing spaces must be dropped before matching, or no name would
        // contain the text.
        QTest::newRow("name as substring, trimmed") << ErpKind::Wexel << "partNameEdit"
                                                    << "  车 " << QStringList{"P001"};
        QTest::newRow("part code") << ErpKind::SiHui << "partNoEdit"
                                   << "002" << QStringList{"P002"};
        // The percent sign is passed on as a LIKE wildcard, so one name containing both characters
        // with text between them still matches.
        QTest::newRow("percent is a wildcard") << ErpKind::BossedWd << "partNameEdit"
                                               << "机%芯" << QStringList{"P002"};
        // The name must match even though the apostrophe would end a literal unless doubled inside
        // the statement.
        QTest::newRow("quote stays inside the literal") << ErpKind::Wexel << "partNameEdit"
                                                        << "O'Brien" << QStringList{"P003"};
        // A lone quote finds nothing yet must not make the statement fail, since the test also
        // expects no message.
        QTest::newRow("quote in the part code") << ErpKind::BossedOther << "partNoEdit"
                                                << "'" << QStringList();
        QTest::newRow("part number") << ErpKind::BossedWd << "partNumEdit"
                                     << "N-003" << QStringList{"P003"};
        QTest::newRow("OE number of the maker's ERP") << ErpKind::Wexel << "oeNoEdit"
                                                      << "OE-P002" << QStringList{"P002"};
        // For kinds without the column the edit is ignored and all three sample parts come back.
        QTest::newRow("Bossed has no OE number to filter") << ErpKind::BossedWd << "oeNoEdit"
                                                           << "none" << QStringList{"P001", "P002", "P003"};
        QTest::newRow("SiHui has no standard to filter") << ErpKind::SiHui << "standardEdit"
                                                         << "none" << QStringList{"P001", "P002", "P003"};
    }

    void filters()
    {
        QFETCH(ErpKind, kind);
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QStringList, partNos);
        auto erp = m_session->connect(kind, WithState);
        if (kind == ErpKind::Wexel)
            erp->exec(QStringLiteral("update PartsInfo set PartName = 'O''Brien 火花塞' where PartNo = 'P003'"));
        auto form = shownForm(kind);
        // The data row names the edit, so one test body covers every filter field.
        lineEditNamed(form.get(), edit.toLatin1().constData())->setText(text);
        search(form.get());
        QCOMPARE(m_session->recorder.calls().size(), 0);
        // BossedOther yields one row per company price row and P001 has two, so the full list
        // becomes P001, P001, P002, P003.
        if (kind == ErpKind::BossedOther && partNos.size() == 3)
            partNos.insert(1, QStringLiteral("P001")); // one row per company price row
        QCOMPARE(gridPartNos(form.get()), partNos);
    }

    void combinedFilters()
    {
        auto erp = m_session->connect(ErpKind::Wexel, WithState);
        auto form = shownForm(ErpKind::Wexel);
        // Both filters apply together: with this name, the first brand leaves no rows and the
        // second leaves only P003.
        lineEditNamed(form.get(), "partNameEdit")->setText(QStringLiteral("塞"));
        lineEditNamed(form.get(), "brandEdit")->setText(QStringLiteral("博世"));
        search(form.get());
        QCOMPARE(gridPartNos(form.get()), QStringList());
        // Only the brand changes between the two searches, so the name filter from the first
        // search stays in force.
        lineEditNamed(form.get(), "brandEdit")->setText(QStringLiteral("NGK"));
        search(form.get());
        QCOMPARE(gridPartNos(form.get()), QStringList{"P003"});
    }

    void stateFilter_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("partNos");
        QTest::newRow("全部") << "-1" << QStringList{"P001", "P002", "P003", "G00001"};
        // G00001 was added without a state, so it alone matches the not-yet-synced value 0.
        QTest::newRow("未同步") << "0" << QStringList{"G00001"};
        QTest::newRow("未上架") << "1" << QStringList{"P001"};
        QTest::newRow("已下架") << "3" << QStringList{"P003"};
        // Value 4 selects states 1 and 2 together, so P001 and P002 both show.
        QTest::newRow("未上架或已上架") << "4" << QStringList{"P001", "P002"};
    }

    void stateFilter()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, partNos);
        auto erp = m_session->connect(ErpKind::SiHui, WithState);
        // Adds G00001 next to the three sample parts to stand for a part with no state row.
        erp->addParts(1);
        erp->setSyncState(QStringLiteral("P001"), 1);
        erp->setSyncState(QStringLiteral("P002"), 2);
        erp->setSyncState(QStringLiteral("P003"), 3);
        auto form = shownForm(ErpKind::SiHui);
        // Overrides the all-states value shownForm chose.
        selectValue(form.get(), "syncStateCombo", value);
        search(form.get());
        QCOMPARE(gridPartNos(form.get()), partNos);
        QStringList texts;
        for (int row = 0; row < partsGridOf(form.get())->rowCount(); ++row)
            texts << partsGridOf(form.get())->fieldValue(row, QStringLiteral("QelSyncStateDesc")).toString();
        // Every shown row must carry a state text; the texts themselves are checked only for value
        // 4.
        QCOMPARE(texts.size(), partNos.size());
        if (value == QLatin1String("4"))
            QCOMPARE(texts, (QStringList{"未上架", "已上架"}));
    }

    void sources_data()
    {
        QTest::addColumn<ErpKind>("kind");
        QTest::addColumn<QString>("stockNo");
        // An empty price source leaves the price combo untouched, as for BossedOther.
        QTest::addColumn<QString>("compNo");   // empty: the form has no price source
        QTest::addColumn<QStringList>("rows"); // PartNo:stock:price1:price4 per row
        QTest::newRow("maker's ERP, all warehouses, first company")
            << ErpKind::Wexel << ""
            << "C01" << QStringList{"P001:8:100:70", "P002:10:50:35", "P003:0:0:0"};
        QTest::newRow("maker's ERP, all warehouses, other company")
            << ErpKind::Wexel << ""
            << "C02" << QStringList{"P001:8:110:80", "P002:10:0:0", "P003:0:0:0"};
        QTest::newRow("maker's ERP, one warehouse")
            << ErpKind::Wexel << "S02"
            << "C01" << QStringList{"P001:3:100:70", "P002:0:50:35", "P003:0:0:0"};
        QTest::newRow("Bossed WangDao, summed stock")
            << ErpKind::BossedWd << ""
            << "01" << QStringList{"P001:8:100:0", "P002:10:50:0", "P003:0:0:0"};
        QTest::newRow("Bossed WangDao, one warehouse")
            << ErpKind::BossedWd << "K1"
            << "02" << QStringList{"P001:5:110:0", "P002:10:0:0", "P003:0:0:0"};
        QTest::newRow("Bossed other, every price row")
            << ErpKind::BossedOther << ""
            << "" << QStringList{"P001:8:100:0", "P001:0:110:0", "P002:10:50:0", "P003:0:0:0"};
        // With one warehouse both P001 price rows show that warehouse's stock, 3, while the
        // all-warehouse case gives 8 and 0.
        QTest::newRow("Bossed other, one warehouse")
            << ErpKind::BossedOther << "K2"
            << "" << QStringList{"P001:3:100:0", "P001:3:110:0", "P002:0:50:0", "P003:0:0:0"};
        QTest::newRow("SiHui, summed stock, basic unit only")
            << ErpKind::SiHui << ""
            << "G1" << QStringList{"P001:8:100:0", "P002:10:50:0", "P003:0:0:0"};
        QTest::newRow("SiHui, one warehouse") << ErpKind::SiHui << "ST2"
                                              << "G1" << QStringList{"P001:3:100:0", "P002:0:50:0", "P003:0:0:0"};
    }

    void sources()
    {
        QFETCH(ErpKind, kind);
        QFETCH(QString, stockNo);
        QFETCH(QString, compNo);
        QFETCH(QStringList, rows);
        auto erp = m_session->connect(kind, WithState);
        auto form = shownForm(kind);
        if (!compNo.isEmpty())
            selectValue(form.get(), "priceFromCombo", compNo); // the maker's ERP reloads its warehouses here
        QVERIFY(waitUntilIdle(form.get()));
        // An empty stockNo selects the entry whose item data is empty, the all-warehouse choice.
        selectValue(form.get(), "stockFromCombo", stockNo);
        search(form.get());
        QCOMPARE(m_session->recorder.calls().size(), 0);
        QStringList shown;
        const PartsGrid *grid = partsGridOf(form.get());
        // Each row becomes "PartNo:stock:price1:price4", the same shape as the expected strings.
        for (int row = 0; row < grid->rowCount(); ++row)
            shown << QStringList{grid->fieldValue(row, QStringLiteral("PartNo")).toString(),
                                 grid->fieldValue(row, QStringLiteral("StockAmount")).toString(),
                                 grid->fieldValue(row, QStringLiteral("SalePrice1")).toString(),
                                 grid->fieldValue(row, QStringLiteral("SalePrice4")).toString()}
                         .join(QLatin1Char(':'));
        // Rows of one part share its row id, so their order among themselves is the database's.
        shown.sort();
        // Both lists are sorted alike, so only the set of rows is compared, not their order.
        rows.sort();
        QCOMPARE(shown, rows);
        // The total in the row-count edit must equal the number of expected rows, duplicates of
        // one part included.
        QCOMPARE(lineEditNamed(form.get(), "rowCountEdit")->text(), QString::number(rows.size()));
    }

    void mappedColumns()
    {
        auto erp = m_session->connect(ErpKind::BossedWd, WithState);
        // Fills the OE column from each part's number with SQL string concatenation, so P002 gets
        // OE-P002.
        erp->exec(QStringLiteral("update Kucshp_Info set Peij_Cd = 'OE-' || Peij_No"));
        auto form = shownForm(ErpKind::BossedWd);
        // The mapping is written into the form's field configuration and then applied by
        // rebuilding the grid, which the search needs so that the OENo column exists.
        form->commonFieldConfig.fieldConfigValueOENo = QStringLiteral("Peij_Cd");
        form->commonFieldConfig.fieldConfigValueSalePrice4 = QStringLiteral("Jiag_x3");
        form->createGridLayoutByFieldConfig(form->commonFieldConfig);
        // Filtering by OE number now goes through the mapped column, leaving P002 alone.
        lineEditNamed(form.get(), "oeNoEdit")->setText(QStringLiteral("OE-P002"));
        selectValue(form.get(), "priceFromCombo", QStringLiteral("01"));
        search(form.get());
        QCOMPARE(gridPartNos(form.get()), QStringList{"P002"});
        PartsGrid *grid = partsGridOf(form.get());
        QVERIFY(grid->columnIndex(QStringLiteral("OENo")) >= 0);
        QCOMPARE(grid->fieldValue(0, QStringLiteral("OENo")).toString(), QStringLiteral("OE-P002"));
        // SalePrice4 is read through the mapped price column for company 01.
        QCOMPARE(grid->fieldValue(0, QStringLiteral("SalePrice4")).toDouble(), 40.0);
    }

    // "字段配置" then "确认" over a page of results: the columns change, while the rows, their count under the
    // state column and the ticked rows with their highlight stay.
    void fieldMappingKeepsCountAndSelection()
    {
        auto erp = m_session->connect(ErpKind::Wexel, WithState);
        erp->addParts(117);
        auto form = shownForm(ErpKind::Wexel);
        search(form.get());
        PartsGrid *grid = partsGridOf(form.get());
        QCOMPARE(grid->footerText(1), QStringLiteral("记录数：120"));
        // Rows are ticked out of order on purpose; selectedRows must later report them in this
        // same order.
        for (int row : {4, 0, 9})
            grid->selectRow(row);
        // Proves Area is absent before the dialog, so its presence afterwards comes from the
        // mapping.
        QVERIFY(grid->columnIndex(QStringLiteral("Area")) < 0);

        // The handler is registered before the click because the modal dialog blocks inside the
        // click until it closes.
        whenModal(QStringLiteral("FieldMappingDialog"), [](QWidget *dialog) {
            auto *area = child<QComboBox>(dialog, "areaCombo");
            area->setCurrentIndex(area->findText(QStringLiteral("Area")));
            child<QAbstractButton>(dialog, "okButton")->click();
        });
        // The field-mapping button carries the clear action's name.
        child<QAbstractButton>(form.get(), "clearSearchButton")->click();

        QVERIFY(grid->columnIndex(QStringLiteral("Area")) >= 0);
        // The page is not searched again: it still holds 50 rows and the footer still counts 120.
        QCOMPARE(grid->rowCount(), 50);
        QCOMPARE(grid->footerText(1), QStringLiteral("记录数：120"));
        QCOMPARE(grid->selectedRows(), (QList<int>{4, 0, 9}));
        // The ticked rows and the view's highlighted rows are checked separately; both must
        // survive the rebuild.
        const QItemSelectionModel *highlight = grid->view()->selectionModel();
        for (int row = 0; row < grid->rowCount(); ++row)
            QCOMPARE(highlight->isRowSelected(row), row == 0 || row == 4 || row == 9);
        // The tip label reports the three ticked rows.
        QCOMPARE(child<QLabel>(form.get(), "selectTipLabel")->text(), QStringLiteral("已选中3条记录"));
    }

    void refusedPagingValues_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("perPage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MessageIcon>("icon");
        // Zero rows per page is refused with a warning rather than producing an empty page.
        QTest::newRow("no rows per page") << "1"
                                          << "0"
                                          << "每页条数必须大于0！" << MessageIcon::Warning;
        QTest::newRow("page 0") << "0"
                                << "50"
                                << "页码必须大于0！" << MessageIcon::Warning;
        // A non-number is refused with an error whose text is the conversion failure's message.
        QTest::newRow("page not a number") << "x"
                                           << "50"
                                           << "'x' is not a valid integer value" << MessageIcon::Error;
    }

    void refusedPagingValues()
    {
        QFETCH(QString, page);
        QFETCH(QString, perPage);
        QFETCH(QString, text);
        QFETCH(MessageIcon, icon);
        auto erp = m_session->connect(ErpKind::Wexel, WithState);
        auto form = shownForm(ErpKind::Wexel);
        // The first valid search fills the grid with the three sample parts and sets the paging
        // the refused search must leave alone.
        search(form.get());
        const QString before = pagingState(form.get());
        lineEditNamed(form.get(), "pageIndexEdit")->setText(page);
        lineEditNamed(form.get(), "perPageRowCountEdit")->setText(perPage);
        // Clearing the statement log first lets the later check prove that the refused search sent
        // no SQL.
        clearErpStandInStatements();
        search(form.get());
        // Exactly one message is recorded per refused search.
        QCOMPARE(m_session->recorder.calls().size(), 1);
        QCOMPARE(m_session->recorder.calls().first().text, text);
        QCOMPARE(m_session->recorder.calls().first().icon, icon);
        if (icon == MessageIcon::Warning)
            QCOMPARE(m_session->recorder.calls().first().caption, QStringLiteral("警告"));
        QCOMPARE(erpStandInStatements(), QStringList());
        // The earlier rows stay in the grid, and the paging state is unchanged.
        QCOMPARE(gridPartNos(form.get()).size(), 3);
        QCOMPARE(pagingState(form.get()), before);
    }

    void emptySourceListKeepsTheFilledPaging()
    {
        auto erp = m_session->connect(ErpKind::Wexel, WithState);
        auto form = shownForm(ErpKind::Wexel);
        search(form.get());
        const QString before = pagingState(form.get());
        // Clearing the combo leaves no stock source to read, which the search must report as an
        // error.
        child<QComboBox>(form.get(), "stockFromCombo")->clear(); // as after a list that failed to load
        lineEditNamed(form.get(), "pageIndexEdit")->clear();
        lineEditNamed(form.get(), "perPageRowCountEdit")->clear();
        clearErpStandInStatements();
        search(form.get());
        QCOMPARE(m_session->recorder.calls().size(), 1);
        QCOMPARE(m_session->recorder.calls().first().icon, MessageIcon::Error);
        QCOMPARE(erpStandInStatements(), QStringList());
        // The empty paging fields are filled before the source is read, and stay filled.
        QCOMPARE(lineEditNamed(form.get(), "pageIndexEdit")->text(), QStringLiteral("1"));
        QCOMPARE(lineEditNamed(form.get(), "perPageRowCountEdit")->text(), QStringLiteral("50"));
        // Only the edits change; the paging shown from the earlier search stays as it was.
        QCOMPARE(pagingState(form.get()), before);
    }

    void failingStatements_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<int>("rowsShown");
        QTest::newRow("page query") << "with tempList" << 0;
        // With the count query failing, the grid still shows the 50 page-1 rows, so those rows
        // were loaded, while the paging and footer keep the page-3 values.
        QTest::newRow("count query") << "select count(1) total" << 50;
    }

    void failingStatements()
    {
        QFETCH(QString, fragment);
        QFETCH(int, rowsShown);
        auto erp = m_session->connect(ErpKind::Wexel, WithState);
        erp->addParts(117);
        auto form = shownForm(ErpKind::Wexel);
        // Starting on page 3 makes the kept paging state differ from what a page-1 search would
        // show.
        lineEditNamed(form.get(), "pageIndexEdit")->setText(QStringLiteral("3"));
        search(form.get());
        const QString before = pagingState(form.get());
        // From here on any statement containing the fragment fails with this message.
        setErpStandInFailure(fragment, QStringLiteral("Invalid column name 'QelSyncState'."));
        lineEditNamed(form.get(), "pageIndexEdit")->setText(QStringLiteral("1"));
        search(form.get());
        QCOMPARE(m_session->recorder.calls().size(), 1);
        QCOMPARE(m_session->recorder.calls().first().text,
                 erpStandInFailureText(QStringLiteral("Invalid column name 'QelSyncState'.")));
        // Failed statements use the application name as caption, unlike refused paging values,
        // whose caption is the warning title.
        QCOMPARE(m_session->recorder.calls().first().caption, QApplication::applicationName());
        QCOMPARE(m_session->recorder.calls().first().icon, MessageIcon::Error);
        // A failing page query leaves the grid empty.
        QCOMPARE(gridPartNos(form.get()).size(), rowsShown);
        QCOMPARE(pagingState(form.get()), before);
        // The footer keeps the total of 120 from the earlier, successful search.
        QCOMPARE(partsGridOf(form.get())->footerText(1), QStringLiteral("记录数：120"));
    }
};

VANTREL_TEST_MAIN(TestErpSearch)
#include "test_erp_search.moc"
