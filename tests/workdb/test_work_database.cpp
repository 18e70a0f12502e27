// The local work database: the file and table created in the program's folder, an existing file kept and
// appended to, every appended row inserted at once without the state columns, a refused row, and a table of
// another shape.

#include "core/ProgramSettings.h"
#include "core/WorkDatabase.h"
#include "core/WorkPartsStore.h"
#include "platform/base/Exception.h"
#include "platform/db/DbConnection.h"
#include "publishing/SearchFormControls.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
// The table as another program would see it, read through a connection of its own.
class WorkFile
{
  public:
    // Opens a second SQLite connection on the given file, under the fixed name "check", so the
    // tests read what the file itself holds. Because the name is fixed, the tests keep one
    // WorkFile alive at a time: tableOfAnotherShape closes the first in its own block before it
    // makes the next.
    explicit WorkFile(const QString &path)
    {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        m_database.setDatabaseName(path);
        m_database.open();
    }
    // The member's handle is emptied before removeDatabase, because Qt's removeDatabase expects no
    // QSqlDatabase object to still refer to the connection.
    ~WorkFile()
    {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
    void exec(const QString &sql) { QSqlQuery(m_database).exec(sql); }
    // Runs the statement and gathers each result row as a list of values in column order. A
    // statement that fails or returns nothing yields an empty list, so a missing table reads as
    // zero rows rather than as an error.
    QList<QVariantList> rows(const QString &sql) const
    {
        QSqlQuery query(m_database);
        query.exec(sql);
        QList<QVariantList> rows;
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
        return rows;
    }
    QStringList columns() const
    {
        QStringList columns;
        for (const QVariantList &row : rows(QStringLiteral("PRAGMA table_info(PartsInfo)")))
            columns << row.value(1).toString() + QLatin1Char(' ') + row.value(2).toString();
        return columns;
    }

  private:
    QSqlDatabase m_database;
};

// The store of a form that keeps its rows in the work database, and the rows it has appended.
struct WorkForm {
    WorkPartsStore store;
    // The number of rows this form has appended. appendRow numbers the next row appended + 1, so
    // after two appends the third row gets RowNo 3.
    int appended = 0;

    // Connects first, then makes sure the table exists. A failing QVERIFY here returns from this
    // helper only. The failure is still recorded, and the calling test goes on to its own checks.
    void create(const QString &createText)
    {
        QVERIFY(store.connect(false).goesOn());
        QVERIFY(store.ensureTable(createText).goesOn());
    }
    // Fills the fields by name. StockAmount is given as the text "12.5" and SalePrice1 as a
    // double. Both state columns are also set, so the tests can see that they never reach the
    // file.
    void appendRow(const QString &partNo, const QString &make = QString())
    {
        PartRowValues row = emptyPartRow();
        const auto set = [&row](const char *name, const QVariant &value) {
            row[partRowFieldIndex(QLatin1String(name))] = value;
        };
        set("RowNo", appended + 1);
        set("PartNo", partNo);
        set("PartName", QString());
        set("Make", make);
        set("StockAmount", QStringLiteral("12.5"));
        set("SalePrice1", 99.0);
        set("QelSyncState", 0);
        set("QelSyncStateDesc", QStringLiteral("未同步"));
        QVERIFY(store.append(row).goesOn());
        // The count grows only once the append has gone through, because a failed QVERIFY above
        // returns before this line.
        ++appended;
    }
};

// The exact CREATE text expected for the online form. Its "[Area] VARCHAR(50),[Make]" has no space
// after the comma, and statementTexts derives the Excel text by adding one there.
const QString OnlineCreateText = QStringLiteral(
    "CREATE TABLE [PartsInfo]( [RowNo] BIGINT, [PartNo] VARCHAR(100), [PartName] VARCHAR(200), [PartNum] "
    "VARCHAR(100), [PartUniversalNum] VARCHAR(600), [ModeName] VARCHAR(400), [PartUniversalMode] VARCHAR(600), "
    "[Brand] VARCHAR(200), [Area] VARCHAR(50),[Make] VARCHAR(4), [Standard] VARCHAR(20), [OENo] VARCHAR(1000), "
    "[PartSpec] VARCHAR(100), [Unit] VARCHAR(10), [StockAmount] NUMERIC(24, 6) DEFAULT 0, [SalePrice1] NUMERIC(24, "
    "6) DEFAULT 0, [SalePrice2] NUMERIC(24, 6) DEFAULT 0, [SalePrice3] NUMERIC(24, 6) DEFAULT 0, [SalePrice4] "
    "NUMERIC(24, 6) DEFAULT 0, [SalePrice5] NUMERIC(24, 6) DEFAULT 0,[QelSyncState] Integer, [QelSyncStateDesc] "
    "VARCHAR(100));");
} // namespace

// QTest runs init before and cleanup after every test function. Each test therefore starts in a
// fresh program folder with no Data.db, while the current folder points somewhere else.
class TestWorkDatabase : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;       // the program's folder
    std::unique_ptr<QTemporaryDir> m_elsewhere; // the folder it was started from
    QString m_previousFolder;
    // Data.db in the program's folder is where the store is expected to put its file, whatever the
    // current folder is.
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.db")); }

  private slots:
    // Points the program's folder at one temporary folder and makes another the current folder. A
    // store that resolved Data.db against the current folder would leave its file in m_elsewhere,
    // which newFileGetsTheTable checks stays empty.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_elsewhere = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid() && m_elsewhere->isValid());
        overrideProgramFolder(m_dir->path());
        // Saved before the current folder is moved, so that cleanup can put it back.
        m_previousFolder = QDir::currentPath();
        // Started by a launcher or the desktop session: the current folder is not the program's.
        QVERIFY(QDir::setCurrent(m_elsewhere->path()));
    }

    // The current folder goes back first, so the temporary folder that was current is no longer
    // current when its QTemporaryDir deletes it.
    void cleanup()
    {
        QDir::setCurrent(m_previousFolder);
        overrideProgramFolder(QString());
        m_dir.reset();
        m_elsewhere.reset();
    }

    // Pins every statement text. The online and Excel CREATE texts differ only by the space before
    // [Make], and both declare the same 22 columns.
    void statementTexts()
    {
        QCOMPARE(workDBCreateTextOnline(), OnlineCreateText);
        QString excel = OnlineCreateText;
        excel.replace(QStringLiteral("VARCHAR(50),[Make]"), QStringLiteral("VARCHAR(50), [Make]"));
        QCOMPARE(workDBCreateTextExcel(), excel);
        QCOMPARE(workDBTableExistsStatement(),
                 QStringLiteral("SELECT 1 from sqlite_master where type='table' and name='PartsInfo'"));
        // "where 1=0" matches no row, so this query gives the table's 22 columns without reading
        // any data.
        QCOMPARE(workDBAppendStatement(),
                 QStringLiteral("SELECT RowNo, PartNo, PartName, PartNum, PartUniversalNum, ModeName, "
                                "PartUniversalMode, Brand, Area, Make, Standard, OENo, PartSpec, Unit, StockAmount, "
                                "SalePrice1, SalePrice2, SalePrice3, SalePrice4, SalePrice5,QelSyncState,"
                                "QelSyncStateDesc FROM PartsInfo where 1=0"));
        // The insert names 20 columns with 20 placeholders and leaves out the two state columns.
        // OENo and PartSpec come right after PartUniversalNum, not in the table's order, so
        // positional values must follow this order.
        QCOMPARE(
            workDBInsertStatement(),
            QStringLiteral("INSERT INTO PartsInfo (RowNo, PartNo, PartName, PartNum, PartUniversalNum, OENo, "
                           "PartSpec, ModeName, PartUniversalMode, Brand, Area, Make, Standard, Unit, StockAmount, "
                           "SalePrice1, SalePrice2, SalePrice3, SalePrice4, SalePrice5) VALUES (?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }

    // Both CREATE texts must produce the same table in the same place.
    void newFileGetsTheTable_data()
    {
        QTest::addColumn<bool>("excel");
        QTest::newRow("online form") << false;
        QTest::newRow("Excel form") << true;
    }

    void newFileGetsTheTable()
    {
        QFETCH(bool, excel);
        QVERIFY(!QFile::exists(dataFile()));
        WorkForm form;
        // A server is left in the settings beforehand. The comparison below passes only if
        // creating the table replaces all the settings with the SQLite driver and the program
        // folder's Data.db.
        form.store.connection().connectionSettings.server = QStringLiteral("stale");
        form.create(excel ? workDBCreateTextExcel() : workDBCreateTextOnline());
        QCOMPARE(form.store.connection().connectionSettings,
                 (DbConnectionSettings{.driver = DbDriver::Sqlite, .database = dataFile()}));
        QVERIFY(QFile::exists(dataFile()));
        // Nothing was written to the current folder.
        QVERIFY(QDir(m_elsewhere->path()).isEmpty());
        WorkFile file(dataFile());
        // SQLite keeps the declared types as written, only the keyword INTEGER in its own spelling.
        QCOMPARE(file.columns(), (QStringList{"RowNo BIGINT",
                                              "PartNo VARCHAR(100)",
                                              "PartName VARCHAR(200)",
                                              "PartNum VARCHAR(100)",
                                              "PartUniversalNum VARCHAR(600)",
                                              "ModeName VARCHAR(400)",
                                              "PartUniversalMode VARCHAR(600)",
                                              "Brand VARCHAR(200)",
                                              "Area VARCHAR(50)",
                                              "Make VARCHAR(4)",
                                              "Standard VARCHAR(20)",
                                              "OENo VARCHAR(1000)",
                                              "PartSpec VARCHAR(100)",
                                              "Unit VARCHAR(10)",
                                              "StockAmount NUMERIC(24, 6)",
                                              "SalePrice1 NUMERIC(24, 6)",
                                              "SalePrice2 NUMERIC(24, 6)",
                                              "SalePrice3 NUMERIC(24, 6)",
                                              "SalePrice4 NUMERIC(24, 6)",
                                              "SalePrice5 NUMERIC(24, 6)",
                                              "QelSyncState INTEGER",
                                              "QelSyncStateDesc VARCHAR(100)"}));
        QCOMPARE(file.rows(QStringLiteral("PRAGMA encoding")).value(0).value(0).toString(), QStringLiteral("UTF-8"));
    }

    // An earlier form creates the file and appends OLD1, and it goes out of scope before the
    // second form connects. The second form passes the Excel CREATE text, and OLD1 must still be
    // the first row afterwards.
    void existingFileKeptAndAppendedTo()
    {
        {
            WorkForm earlier;
            earlier.create(workDBCreateTextOnline());
            QVERIFY(openWorkPartsForAppend(earlier.store).goesOn());
            earlier.appendRow(QStringLiteral("OLD1"));
        }
        WorkForm form;
        form.create(workDBCreateTextExcel()); // the table exists: nothing is created again
        QVERIFY(form.store.connect(true).goesOn());
        QVERIFY(openWorkPartsForAppend(form.store).goesOn());
        QVERIFY(form.store.appending());

        // This connection is opened before the appends and sees a count of 2 right after the
        // second row is added. Each append therefore reaches the file as soon as it returns.
        WorkFile file(dataFile());
        form.appendRow(QStringLiteral("P001"), QStringLiteral("原厂正品配件"));
        QCOMPARE(file.rows(QStringLiteral("select count(*) from PartsInfo")).value(0).value(0).toInt(), 2);
        form.appendRow(QStringLiteral("P001"));
        const QList<QVariantList> rows = file.rows(QStringLiteral(
            "select PartNo, Make, PartName, StockAmount, SalePrice1, QelSyncState is null, QelSyncStateDesc is null "
            "from PartsInfo order by rowid"));
        // Three rows: OLD1 kept from the earlier form, then P001 twice, because this table does
        // not refuse a repeated part code.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].value(0).toString(), QStringLiteral("OLD1"));
        // Text is cut to the field's width, an empty text stays an empty string, the state never reaches the file.
        QCOMPARE(rows[1], (QVariantList{"P001", "原厂正品", "", 12.5, 99.0, 1, 1}));
        QCOMPARE(rows[2].value(0).toString(), QStringLiteral("P001"));

        // Reconnecting stops the appends until the table is opened again.
        QVERIFY(form.store.connect(true).goesOn());
        QVERIFY(!form.store.appending());
        // With appending stopped, an append is answered with this default error rather than being
        // dropped.
        QCOMPARE(form.store.append(emptyPartRow()).outcome(),
                 Outcome::defaultError(QStringLiteral("PartsInfo: the work database is not open for appending")));
        QVERIFY(openWorkPartsForAppend(form.store).goesOn());
        form.appendRow(QStringLiteral("P003"));
        // The fourth row by rowid, after OLD1, P001 and P001.
        QCOMPARE(file.rows(QStringLiteral("select PartNo from PartsInfo order by rowid")).value(3).value(0).toString(),
                 QStringLiteral("P003"));
    }

    // A table named PartsInfo already exists, with a single Foo column and one row. ensureTable
    // finds the name and leaves the table as it is, so the failure shows only when the table is
    // opened for appending.
    void tableOfAnotherShape()
    {
        {
            WorkFile file(dataFile());
            file.exec(QStringLiteral("create table PartsInfo (Foo TEXT)"));
            file.exec(QStringLiteral("insert into PartsInfo values ('kept')"));
        }
        // The recorder's texts and calls are read below to check the one box that carryOn shows.
        MessageBoxRecorder recorder;
        WorkForm form;
        form.create(workDBCreateTextOnline());
        QVERIFY(form.store.connect(true).goesOn());
        // A database error, not a silent stop: the default error box with the driver's words.
        const Outcome opened = openWorkPartsForAppend(form.store);
        QCOMPARE(opened.kind(), Outcome::Kind::DefaultError);
        // The driver's message names RowNo, a column this table lacks.
        QVERIFY(opened.text().contains(QStringLiteral("RowNo")));
        QVERIFY(!form.store.appending());
        // A form shows the driver's words in the default error box, and its action ends there.
        QVERIFY(!carryOn(opened));
        QCOMPARE(recorder.texts(), QStringList{opened.text()});
        QCOMPARE(recorder.calls().at(0).caption, QApplication::applicationName());
        QCOMPARE(recorder.calls().at(0).icon, MessageIcon::Error);
        WorkFile file(dataFile());
        // The failed open neither dropped nor changed the table, and its row is still there.
        QCOMPARE(file.columns(), QStringList{"Foo TEXT"});
        QCOMPARE(file.rows(QStringLiteral("select Foo from PartsInfo")).value(0).value(0).toString(),
                 QStringLiteral("kept"));
    }
};

VANTREL_TEST_MAIN(TestWorkDatabase)
#include "test_work_database.moc"
