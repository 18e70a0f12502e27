// The ERP statements run through DbConnection and the ERP reads over the SQLite stand-in of the three ERP products,
// and the connection's own behaviour against the real ODBC driver where it can be exercised here.
#include "core/ErpPartsQueries.h"
#include "core/ErpStatements.h"
#include "platform/base/Exception.h"
#include "platform/db/DbConnection.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Lets ErpKind be a QTest data column.
Q_DECLARE_METATYPE(ErpKind)

namespace
{

// Reads one column of a row as text; both looking up the column and converting its value are left
// to the ERP query helpers.
QString text(const QSqlRecord &row, const QString &column)
{
    return erpValueText(valueOf(erpColumnValue(row, column)));
}

// Joins two columns of each row as "a|b", in result order, for example "C01|总公司".
QStringList column(const ErpQueryResult &result, const QString &a, const QString &b)
{
    QStringList values;
    for (const QSqlRecord &row : result.rows)
        values << text(row, a) + QLatin1Char('|') + text(row, b);
    return values;
}

// The text of a step that ended in the default error; empty when it went on, a note when it stopped otherwise.
QString failureOf(const Outcome &outcome)
{
    // An empty string stands for a step that went on, so a compare against an expected message
    // fails visibly on success.
    if (outcome.goesOn())
        return QString();
    // The note keeps a stop of another kind from matching any expected error text.
    return outcome.kind() == Outcome::Kind::DefaultError ? outcome.text() : QStringLiteral("(not the default error)");
}

// Reads the first value of the column and narrows it to int.
int totalOf(const ErpQueryResult &result, const QString &column)
{
    return int(erpValueInteger(valueOf(erpFirstValue(result, column))));
}

// A fixture database and a connection on it, as a search form has them.
struct StandInSession {
    // The connection gets the fixture's settings but is not opened here; tests open it or run
    // statements themselves.
    StandInSession(ErpProduct product, const QString &folder, const ErpFixtureOptions &options = {})
        : erp(product, folder, options)
    {
        connection.connectionSettings = erp.connectionSettings();
    }
    // Declared before connection, so the fixture is built first and destroyed last, after the
    // connection is gone.
    ErpFixture erp;
    DbConnection connection;
};

// Counts the parts on a connection of its own, on a thread of its own, as the publishing thread reads: the
// count, or the error that ended the statement, goes to its place. setUp readies the connection before it opens.
std::unique_ptr<QThread> countOnItsOwnThread(const DbConnectionSettings &settings,
                                             const std::function<void(DbConnection &)> &setUp, int &count,
                                             QString &error)
{
    // The thread is returned unstarted. count and error are captured by reference, so the caller
    // must keep them alive until the thread has been waited for.
    return std::unique_ptr<QThread>(QThread::create([settings, setUp, &count, &error] {
        try {
            // The connection is made and opened on the worker thread, since a connection serves
            // only the thread that opened it.
            DbConnection own;
            own.connectionSettings = settings;
            // setUp runs before open, so a time limit or a cancel is in place for every statement.
            setUp(own);
            require(own.open());
            count = totalOf(valueOf(runErpQuery(own, QStringLiteral("select count(1) total from PartsInfo "))),
                            QStringLiteral("total"));
        } catch (const Exception &e) {
            // Only Exception is caught; after an error count keeps whatever value the caller gave
            // it, -1 in these tests.
            error = e.message();
        }
    }));
}

// The settings of a SQL Server database on this machine's port.
DbConnectionSettings sqlServerOnLoopback(quint16 port)
{
    // The "host,port" form of server is split into SERVER and PORT in the ODBC string, as the port
    // row of odbcConnectionString shows.
    return {.driver = DbDriver::SqlServer,
            .server = QStringLiteral("127.0.0.1,%1").arg(port),
            .database = QStringLiteral("ERP"),
            .userName = QStringLiteral("sa"),
            .password = QStringLiteral("pw")};
}

// Plays a SQL Server that signs a client in and then never answers a statement: the pre-login and login
// replies of TDS 7.3, then silence. One that takes cancels answers every statement but those reading
// PartsInfo with no rows, and a cancel as a server does. It runs on a thread of its own, since the client blocks
// the test's thread.
class SignInThenSilentServer
{
  public:
    // Blocks until the thread is listening or has failed; port() stays 0 on failure, which the
    // tests check.
    explicit SignInThenSilentServer(bool takesCancels = false) : m_takesCancels(takesCancels)
    {
        m_thread = std::thread([this] { run(); });
        std::unique_lock<std::mutex> lock(m_lock);
        m_ready.wait(lock, [this] { return m_port != 0 || m_failed; });
    }
    // The server loop reads m_stop on each pass, so join returns within a few short waits.
    ~SignInThenSilentServer()
    {
        m_stop = true;
        m_thread.join();
    }
    // The counters are atomic because the test thread reads them while the server thread counts.
    quint16 port() const { return m_port; }
    int statements() const { return m_statements; }
    int cancels() const { return m_cancels; }

  private:
    // Wraps a payload in an 8-byte header whose big-endian length covers header and payload; a
    // 20-byte payload gives a length of 28.
    static QByteArray packet(const QByteArray &payload)
    {
        QByteArray packet(8, '\0');
        packet[0] = 0x04; // tabular result
        packet[1] = 0x01; // end of message
        qToBigEndian<quint16>(quint16(payload.size() + 8), packet.data() + 2);
        packet[6] = 0x01;
        return packet + payload;
    }
    static QByteArray preLoginReply()
    {
        // VERSION at 11 (6 bytes), ENCRYPTION at 17 (1 byte: not supported), terminator.
        return QByteArray::fromHex("00000b0006"
                                   "0100110001"
                                   "ff"
                                   "0f0007d00000"
                                   "02");
    }
    // The name goes as UTF-16 after a one-byte character count: 20 characters, 40 bytes. The
    // token's own length follows as a little-endian 16-bit value, and a done token ends the reply.
    static QByteArray loginReply()
    {
        const QString name = QStringLiteral("Microsoft SQL Server");
        QByteArray ack = QByteArray::fromHex("01730b0003");
        ack += char(name.size());
        ack += QByteArray(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        ack += QByteArray::fromHex("0f0007d0");
        QByteArray length(2, '\0');
        qToLittleEndian<quint16>(quint16(ack.size()), length.data());
        return QByteArray::fromHex("ad") + length + ack + done(0);
    }
    // The end of a reply with the given status and no rows.
    static QByteArray done(quint16 status)
    {
        // The status goes little-endian after the token byte; the other zero bytes leave no rows
        // counted.
        QByteArray token = QByteArray::fromHex("fd") + QByteArray(12, '\0');
        qToLittleEndian<quint16>(status, token.data() + 1);
        return token;
    }
    void run()
    {
        // The server and its sockets live on this thread and use only blocking waits, with no
        // event loop. Sockets from nextPendingConnection are children of the server and go with it
        // when run returns.
        QTcpServer server;
        {
            // port and failed are published under the lock; the constructor's wait predicate reads
            // them, so the notify cannot be missed.
            std::lock_guard<std::mutex> lock(m_lock);
            m_failed = !server.listen(QHostAddress::LocalHost);
            m_port = m_failed ? 0 : server.serverPort();
        }
        m_ready.notify_all();
        QList<QTcpSocket *> clients;
        QHash<QTcpSocket *, QByteArray> pending;
        // Polls: up to 20 ms for a new client, then up to 5 ms of reading for each client, so the
        // stop flag is seen quickly.
        while (!m_stop) {
            if (server.waitForNewConnection(20))
                clients << server.nextPendingConnection();
            for (QTcpSocket *client : std::as_const(clients)) {
                client->waitForReadyRead(5);
                // Each client keeps its own buffer, so a packet split over several reads is put
                // back together.
                QByteArray &buffer = pending[client];
                buffer += client->readAll();
                // A packet is taken only once the header is there and the buffer holds its whole
                // length; with 10 bytes buffered of a 28-byte packet, the loop waits for more.
                while (buffer.size() >= 8) {
                    const int length = qFromBigEndian<quint16>(buffer.constData() + 2);
                    if (buffer.size() < length)
                        break;
                    const char type = buffer.at(0);
                    const QByteArray payload = buffer.mid(8, length - 8);
                    buffer.remove(0, length);
                    // The sign-in packets are always answered, so the client always gets past
                    // login.
                    if (type == 0x12) {
                        client->write(packet(preLoginReply()));
                    } else if (type == 0x10) {
                        client->write(packet(loginReply()));
                    } else if (!m_takesCancels) {
                        ++m_statements; // a statement or its cancel: never answered
                    } else if (type == 0x06) {
                        ++m_cancels;
                        client->write(packet(done(0x0020))); // the cancel is taken
                    } else if (!payload.contains(PartsInfoText)) {
                        client->write(packet(done(0)));
                    } else {
                        ++m_statements;
                    }
                    // Flushes the reply before the next packet, since no event loop writes it.
                    client->waitForBytesWritten(100);
                }
            }
        }
    }

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::atomic_bool m_stop{false};
    std::atomic_int m_statements{0};
    std::atomic_int m_cancels{0};
    const bool m_takesCancels;
    // "PartsInfo" as a statement's text carries it.
    const QByteArray PartsInfoText = QByteArray(reinterpret_cast<const char *>(u"PartsInfo"), 18);
    quint16 m_port = 0;
    bool m_failed = false;
};

} // namespace

class TestErpStandIn : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase() { useErpStandIn(); }
    // Each test gets a new folder and an empty statement log, with no injected failures or hangs
    // left from the test before.
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        clearErpStandInStatements();
        clearErpStandInFailures();
        clearErpStandInHangs();
    }

    void rewrite_data();
    void rewrite();
    void schemaExtension_data();
    void schemaExtension();
    void sourceLists_data();
    void sourceLists();
    void searchJoins_data();
    void searchJoins();
    void writeBackWithQuote();
    void autoSyncPages();
    void connectionFailures();
    void connectionServesOnlyItsOwnThread();
    void statementThatNeverAnswers_data();
    void statementThatNeverAnswers();
    void cancelledStatements_data();
    void cancelledStatements();
    void odbcConnectionString_data();
    void odbcConnectionString();
    void unreachableServerFailsQuickly();
    void silentServerTimesOut();
    void silentStatementTimesOut();
    void odbcStatementCancelled();

  private:
    // Optional, so that init can replace the folder with emplace for every test.
    std::optional<QTemporaryDir> m_dir;
};

void TestErpStandIn::rewrite_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("sqlite");
    // The rewrite drops dbo and turns isnull into ifnull; the rows below cover Convert, string
    // plus, literals and top.
    QTest::newRow("isnull and dbo") << "select isnull(dbo.T.a,0.0) x from dbo.T"
                                    << "select ifnull(T.a,0.0) x from T";
    QTest::newRow("convert") << ", Convert(numeric(24,6),0.0) SalePrice4"
                             << ", CAST(0.0 AS REAL) SalePrice4";
    // Only a plus next to a string literal becomes ||; "a.n + 1" stays arithmetic.
    QTest::newRow("plus next to literals only") << "select b.CompName+':'+a.StockName, a.n + 1 from t"
                                                << "select b.CompName || ':' || a.StockName, a.n + 1 from t";
    // Text inside quotes, doubled quotes included, is never rewritten.
    QTest::newRow("literals untouched") << "select 'dbo.x isnull(+', 'it''s' from t"
                                        << "select 'dbo.x isnull(+', 'it''s' from t";
    // "top 50" is removed and "LIMIT 50" goes at the end of the statement.
    QTest::newRow("top becomes limit") << ") a )  select top 50 * from tempList where RowNo > 100"
                                       << ") a )  select * from tempList where RowNo > 100 LIMIT 50";
}

void TestErpStandIn::rewrite()
{
    QFETCH(QString, tsql);
    QFETCH(QString, sqlite);
    QCOMPARE(rewriteErpSqlForSQLite(tsql), sqlite);
}

void TestErpStandIn::schemaExtension_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<bool>("withColumn");
    // Two rows for each kind, with and without the column, named after the kind's search form
    // class.
    for (ErpKind kind : ErpDatabaseKinds) {
        const QByteArray name = erpProfile(kind).searchFormClass.toLatin1();
        QTest::newRow(QByteArray(name + " without the column").constData()) << kind << false;
        QTest::newRow(QByteArray(name + " with the column").constData()) << kind << true;
    }
}

void TestErpStandIn::schemaExtension()
{
    QFETCH(ErpKind, kind);
    QFETCH(bool, withColumn);
    const ErpProfileData &profile = erpProfile(kind);
    ErpFixtureOptions options;
    options.withSyncState = withColumn;
    StandInSession session(erpProductOf(kind), m_dir->path(), options);
    ErpFixture &erp = session.erp;
    // Before the statement runs, one part already has state 2 when the column exists, so the test
    // can show existing states survive.
    if (withColumn)
        erp.setSyncState(QStringLiteral("P002"), 2);
    QVERIFY(runErpCommand(session.connection, erpSchemaStatement(profile)).goesOn());
    QVERIFY(erp.hasColumn(profile.partsTable, QStringLiteral("QelSyncState")));
    // The default constraint is named "DF_" + table + "_QelSyncState".
    const QString constraint = QStringLiteral("DF_") + profile.partsTable + QStringLiteral("_QelSyncState");
    QCOMPARE(erp.defaultConstraint(profile.partsTable, QStringLiteral("QelSyncState")), constraint);
    const QList<QVariantList> states =
        erp.queryRows(QStringLiteral("select QelSyncState from %1 order by 1").arg(profile.partsTable));
    // Ordered by state: the two untouched parts read 0, and the third reads 2 only when the column
    // already held it.
    QCOMPARE(states, (QList<QVariantList>{{0}, {0}, {withColumn ? 2 : 0}}));

    // Once the column exists the statement is a no-op: states and the one constraint stay.
    erp.setSyncState(QStringLiteral("P001"), 1);
    QVERIFY(runErpCommand(session.connection, erpSchemaStatement(profile)).goesOn());
    QCOMPARE(erp.syncState(QStringLiteral("P001")), 1);
    // Still a single default constraint after two runs.
    QCOMPARE(erp.value(QStringLiteral("select count(*) from StandInDefaultConstraints")).toInt(), 1);
    // Only the two runs of the schema statement went through the connection into the log, which
    // init cleared.
    QCOMPARE(erpStandInStatements().size(), 2);
}

void TestErpStandIn::sourceLists_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<bool>("withCompanies");
    QTest::addColumn<QStringList>("companies");
    QTest::addColumn<QStringList>("warehouses"); // of the first company
    // The all-warehouses row has an empty StockNo, so it reads "|全部仓库总数量".
    const QString all = QStringLiteral("|全部仓库总数量");
    QTest::newRow("maker") << ErpKind::Wexel << true << QStringList{"C01|总公司", "C02|分公司"}
                           << QStringList{all, "S01|总公司:主仓", "S02|总公司:二仓"};
    QTest::newRow("bossed wd") << ErpKind::BossedWd << true << QStringList{"01|总公司", "02|分公司"}
                               << QStringList{all, "K1|主仓", "K2|二仓"};
    // BossedOther has no company list, so its warehouse statement gets an empty company and lists
    // every warehouse.
    QTest::newRow("bossed other: every warehouse")
        << ErpKind::BossedOther << true << QStringList() << QStringList{all, "K1|主仓", "K2|二仓", "K3|分仓"};
    QTest::newRow("sihui") << ErpKind::SiHui << true << QStringList{"G1|总公司", "G2|分公司"}
                           << QStringList{all, "ST1|主仓", "ST2|二仓"};
    QTest::newRow("maker without companies") << ErpKind::Wexel << false << QStringList() << QStringList{all};
    QTest::newRow("sihui without companies") << ErpKind::SiHui << false << QStringList() << QStringList{all};
}

void TestErpStandIn::sourceLists()
{
    QFETCH(ErpKind, kind);
    QFETCH(bool, withCompanies);
    QFETCH(QStringList, companies);
    QFETCH(QStringList, warehouses);
    const ErpProfileData &profile = erpProfile(kind);
    ErpFixtureOptions options;
    options.withCompanies = withCompanies;
    StandInSession session(erpProductOf(kind), m_dir->path(), options);

    QString firstCompany;
    // Companies are read only for kinds with a price source. The first one chooses the warehouses,
    // and it stays empty when the list has no rows.
    if (profile.hasPriceSource) {
        const ErpQueryResult list = valueOf(runErpQuery(session.connection, erpCompanyStatement(profile)));
        QCOMPARE(column(list, QStringLiteral("compno"), QStringLiteral("CompName")), companies);
        firstCompany = list.rows.isEmpty() ? QString() : text(list.rows.first(), QStringLiteral("CompNo"));
    }
    const ErpQueryResult list = valueOf(runErpQuery(session.connection, erpWarehouseStatement(profile, firstCompany)));
    QCOMPARE(column(list, QStringLiteral("StockNo"), QStringLiteral("StockName")), warehouses);
}

void TestErpStandIn::searchJoins_data()
{
    QTest::addColumn<ErpKind>("kind");
    QTest::addColumn<QString>("stockNo");
    QTest::addColumn<QString>("compNo");
    // Each expected row is PartNo|StockAmount|SalePrice1|SalePrice4, and total is the count
    // statement's result.
    QTest::addColumn<QStringList>("rows"); // PartNo|StockAmount|SalePrice1|SalePrice4
    QTest::addColumn<int>("total");
    QTest::newRow("maker, all warehouses") << ErpKind::Wexel << ""
                                           << "C01" << QStringList{"P001|8|100|70", "P002|10|50|35", "P003|0|0|0"} << 3;
    QTest::newRow("maker, one warehouse, other company")
        << ErpKind::Wexel << "S02"
        << "C02" << QStringList{"P001|3|110|80", "P002|0|0|0", "P003|0|0|0"} << 3;
    QTest::newRow("bossed wd, summed stock") << ErpKind::BossedWd << ""
                                             << "01" << QStringList{"P001|8|100|0", "P002|10|50|0", "P003|0|0|0"} << 3;
    // Here P001 has two price rows, so it appears twice and the total is 4.
    QTest::newRow("bossed other: one row per price row")
        << ErpKind::BossedOther << ""
        << "" << QStringList{"P001|0|110|0", "P001|8|100|0", "P002|10|50|0", "P003|0|0|0"} << 4;
    QTest::newRow("sihui, basic unit only") << ErpKind::SiHui << "ST1"
                                            << "G1" << QStringList{"P001|5|100|0", "P002|10|50|0", "P003|0|0|0"} << 3;
}

void TestErpStandIn::searchJoins()
{
    QFETCH(ErpKind, kind);
    QFETCH(QString, stockNo);
    QFETCH(QString, compNo);
    QFETCH(QStringList, rows);
    QFETCH(int, total);
    ErpFixtureOptions options;
    options.withSyncState = true;
    StandInSession session(erpProductOf(kind), m_dir->path(), options);

    ErpSearchRequest request;
    request.stockNo = stockNo;
    request.compNo = compNo;
    const ErpStatementPair statements = erpSearchStatements(erpProfile(kind), request);
    QStringList actual;
    for (const QSqlRecord &row : valueOf(runErpQuery(session.connection, statements.page)).rows) {
        // Every row of the page carries the not-synced description, because no part's state was
        // changed.
        QCOMPARE(text(row, QStringLiteral("QelSyncStateDesc")), QStringLiteral("未同步"));
        actual << QStringList{text(row, QStringLiteral("PartNo")), text(row, QStringLiteral("StockAmount")),
                              text(row, QStringLiteral("SalePrice1")), text(row, QStringLiteral("SalePrice4"))}
                      .join(QLatin1Char('|'));
    }
    // Sorting removes the page's order from the compare; "P001|0|110|0" sorts before
    // "P001|8|100|0".
    actual.sort();
    QCOMPARE(actual, rows);
    // The count statement must agree with the number of rows in the page.
    QCOMPARE(totalOf(valueOf(runErpQuery(session.connection, statements.count)), QStringLiteral("Total")), total);
}

void TestErpStandIn::writeBackWithQuote()
{
    ErpFixtureOptions options;
    options.withSyncState = true;
    StandInSession session(ErpProduct::SiHui, m_dir->path(), options);
    ErpFixture &erp = session.erp;
    // The fixture writes directly, bypassing the statement log, to give one part a code holding a
    // quote.
    erp.exec(QStringLiteral("update tbInfoPart set PartCode = 'O''1' where PartCode = 'P003'"));
    // The quote in O'1 must be escaped by the write-back statement, or it would fail or touch
    // other parts.
    QVERIFY(
        runErpCommand(session.connection, erpWriteBackStatement(ErpKind::SiHui, 2, QStringLiteral("O'1"))).goesOn());
    QCOMPARE(erp.syncState(QStringLiteral("O'1")), 2);
    // Only the named part changes; P001 keeps 0.
    QCOMPARE(erp.syncState(QStringLiteral("P001")), 0);
}

void TestErpStandIn::autoSyncPages()
{
    ErpFixtureOptions options;
    options.withSyncState = true;
    StandInSession session(ErpProduct::Bossed, m_dir->path(), options);
    ErpFixture &erp = session.erp;
    erp.addParts(500, 1);
    erp.setSyncState(QStringLiteral("P002"), 2); // 501 published, P001 and P003 not
    const ErpStatementPair statements =
        erpAutoSyncStatements(erpProfile(ErpKind::BossedWd), ErpMapping(), QString(), QStringLiteral("01"));
    const int total = totalOf(valueOf(runErpQuery(session.connection, statements.count)), QStringLiteral("total"));
    // 501 parts qualify: the 500 added parts and P002.
    QCOMPARE(total, 501);
    // Page 1 holds 500 rows, P002 first; page 2 holds the single remaining row.
    const ErpQueryResult first =
        valueOf(runErpQuery(session.connection, erpAutoSyncPageStatement(statements.page, total, 1)));
    QCOMPARE(first.rows.size(), 500);
    QCOMPARE(text(first.rows.first(), QStringLiteral("PartNo")), QStringLiteral("P002"));
    QCOMPARE(text(first.rows.first(), QStringLiteral("StockAmount")), QStringLiteral("10"));
    const ErpQueryResult second =
        valueOf(runErpQuery(session.connection, erpAutoSyncPageStatement(statements.page, total, 2)));
    QCOMPARE(second.rows.size(), 1);
    QCOMPARE(text(second.rows.first(), QStringLiteral("PartNo")), QStringLiteral("G00500"));
}

void TestErpStandIn::connectionFailures()
{
    ErpFixture erp(ErpProduct::Wexel, m_dir->path());
    // The fixture accepts only this user name and password, so the wrong password below fails.
    erp.requireLogin(QStringLiteral("sa"), QStringLiteral("right"));
    DbConnection connection;
    // Told nowhere to go.
    QCOMPARE(failureOf(connection.open()), QStringLiteral("No database chosen for the connection"));

    connection.connectionSettings = erp.connectionSettings(QStringLiteral("sa"), QStringLiteral("wrong"));
    QVERIFY(!failureOf(connection.open()).isEmpty());
    QVERIFY(!connection.connected());

    connection.connectionSettings = erp.connectionSettings(QStringLiteral("sa"), QStringLiteral("right"));
    // Right credentials, but a database that does not exist.
    connection.connectionSettings.database = QStringLiteral("Missing");
    QVERIFY(!failureOf(connection.open()).isEmpty());

    connection.connectionSettings = erp.connectionSettings(QStringLiteral("sa"), QStringLiteral("right"));
    QVERIFY(connection.open().goesOn());
    QVERIFY(connection.connected());

    // A failing statement ends in the database's message.
    setErpStandInFailure(QStringLiteral("ALTER TABLE"), QStringLiteral("ALTER TABLE permission denied"));
    QCOMPARE(failureOf(runErpCommand(connection, erpSchemaStatement(erpProfile(ErpKind::Wexel)))),
             erpStandInFailureText(QStringLiteral("ALTER TABLE permission denied")));
    // The failed statement left the table without the column.
    QVERIFY(!erp.hasColumn(QStringLiteral("PartsInfo"), QStringLiteral("QelSyncState")));
    QVERIFY(!failureOf(runErpQuery(connection, QStringLiteral("select Nope from PartsInfo")).outcome()).isEmpty());
    // A statement with no rows to give back is no query.
    QCOMPARE(failureOf(runErpQuery(connection, QStringLiteral("update PartsInfo set PartName = 'a'")).outcome()),
             QStringLiteral(": the command returned no result set"));
    // A column the result lacks is named as the dealer has always read it.
    const ErpQueryResult parts = valueOf(runErpQuery(connection, QStringLiteral("select PartNo from PartsInfo")));
    QCOMPARE(failureOf(erpFirstValue(parts, QStringLiteral("Total")).outcome()),
             QStringLiteral(": Field 'Total' not found"));
    // partRowsOf needs a RowNo column, which this result lacks.
    QCOMPARE(failureOf(partRowsOf(parts).outcome()), QStringLiteral(": Field 'RowNo' not found"));
}

void TestErpStandIn::connectionServesOnlyItsOwnThread()
{
    // Qt SQL lets a connection be used only by the thread that opened it; the stand-in holds to that, so a
    // connection handed to a worker fails there as a real driver may, and one opened there works.
    ErpFixtureOptions options;
    options.withSyncState = true;
    StandInSession session(ErpProduct::Wexel, m_dir->path(), options);
    DbConnection &connection = session.connection;
    QVERIFY(connection.open().goesOn());
    int count = -1;
    QString error;
    // The thread first uses the main thread's connection and records its failure, then opens a
    // connection of its own; error collects both messages.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        error = failureOf(runErpQuery(connection, QStringLiteral("select count(1) total from PartsInfo ")).outcome());
        try {
            DbConnection own;
            own.connectionSettings = connection.connectionSettings;
            require(own.open());
            count = totalOf(valueOf(runErpQuery(own, QStringLiteral("select count(1) total from PartsInfo "))),
                            QStringLiteral("total"));
        } catch (const Exception &e) {
            error += e.message();
        }
    }));
    worker->start();
    // Waits up to 10 s, so a hang fails the test rather than blocking forever.
    QVERIFY(worker->wait(10000));
    QVERIFY2(error.contains(QStringLiteral("opened on another thread")), qPrintable(error));
    // The connection opened on the worker counts all three fixture parts.
    QCOMPARE(count, 3);
}

void TestErpStandIn::statementThatNeverAnswers_data()
{
    QTest::addColumn<int>("limit");
    // A limit of 1 s versus no limit at all.
    QTest::newRow("the connection's time limit ends it") << 1;
    QTest::newRow("no limit: it waits until released") << 0;
}

void TestErpStandIn::statementThatNeverAnswers()
{
    // The stand-in plays a server that stops answering: the statement fails when its connection's time limit
    // runs out, as FreeTDS reports it, and other statements on the connection still run.
    QFETCH(int, limit);
    StandInSession session(ErpProduct::Wexel, m_dir->path());
    // The main connection's statement is not held, so the limit does not touch it.
    session.connection.queryTimeout = limit;
    QVERIFY(session.connection.open().goesOn());
    // Every statement whose text contains count(1) blocks until the hangs are cleared.
    setErpStandInHang(QStringLiteral("count(1)"));
    QString error;
    int count = -1;
    QElapsedTimer timer;
    timer.start();
    auto worker = countOnItsOwnThread(
        session.connection.connectionSettings, [limit](DbConnection &own) { own.queryTimeout = limit; }, count, error);
    worker->start();
    // Whatever check fails first, the guard releases the hang and joins the thread before count
    // and error go out of scope.
    const auto release = qScopeGuard([&] {
        clearErpStandInHangs();
        worker->wait();
    });
    QTRY_COMPARE(erpStandInHanging(), 1);
    // The main connection still runs a statement while the other connection is held.
    QVERIFY(!valueOf(runErpQuery(session.connection, QStringLiteral("select PartNo from PartsInfo"))).rows.isEmpty());
    if (limit == 0) {
        // With no limit the worker is still blocked after 1.5 s; clearing the hang lets it finish
        // with the count.
        QVERIFY(!worker->wait(1500));
        clearErpStandInHangs();
    }
    QVERIFY(worker->wait(10000));
    QCOMPARE(erpStandInHanging(), 0);
    if (limit > 0) {
        QVERIFY2(error.contains(QStringLiteral("Timeout expired")), qPrintable(error));
        // The statement lasted at least the limit, less 50 ms of slack; with a limit of 1 s, at
        // least 950 ms.
        QVERIFY(timer.elapsed() >= limit * 1000 - 50);
    } else {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(count, 3);
    }
}

void TestErpStandIn::cancelledStatements_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("reachesDatabase");
    QTest::addColumn<QString>("error");
    QTest::newRow("while it waits for the database")
        << QStringLiteral("waiting") << true << QStringLiteral("Operation was cancelled");
    QTest::newRow("before it began") << QStringLiteral("before") << false
                                     << QStringLiteral("The statement was cancelled");
    QTest::newRow("never: it runs") << QStringLiteral("never") << true << QString();
}

void TestErpStandIn::cancelledStatements()
{
    // A connection with a cancel: a cancel from another thread ends the statement the database holds (no
    // time limit would), and one that came first keeps the next statement from reaching the database.
    QFETCH(QString, when);
    QFETCH(bool, reachesDatabase);
    QFETCH(QString, error);
    StandInSession session(ErpProduct::Wexel, m_dir->path());
    const QString statement = QStringLiteral("select count(1) total from PartsInfo ");
    // The worker's connection and this thread share the cancel through the shared_ptr.
    const auto cancel = std::make_shared<StatementCancel>();
    if (when == QLatin1String("waiting"))
        setErpStandInHang(QStringLiteral("count(1)"));
    if (when == QLatin1String("before"))
        cancel->cancel();
    QString message;
    int count = -1;
    auto worker = countOnItsOwnThread(
        session.connection.connectionSettings, [cancel](DbConnection &own) { own.statementCancel = cancel; }, count,
        message);
    worker->start();
    const auto release = qScopeGuard([&] {
        clearErpStandInHangs();
        worker->wait();
    });
    if (when == QLatin1String("waiting")) {
        // The cancel is made only once the statement is held, so it has to end a running
        // statement.
        QTRY_COMPARE(erpStandInHanging(), 1);
        cancel->cancel();
    }
    QVERIFY(worker->wait(10000));
    QCOMPARE(erpStandInHanging(), 0);
    // The statement log shows whether the statement reached the database.
    QCOMPARE(erpStandInStatements().contains(statement), reachesDatabase);
    // An empty expected error means the run must end with no message; otherwise the message must
    // contain it.
    QVERIFY2(error.isEmpty() ? message.isEmpty() : message.contains(error), qPrintable(message));
    // The count stays at -1 whenever the statement was cancelled.
    QCOMPARE(count, error.isEmpty() ? 3 : -1);
}

void TestErpStandIn::odbcConnectionString_data()
{
    QTest::addColumn<DbConnectionSettings>("connection");
    QTest::addColumn<int>("queryTimeout");
    QTest::addColumn<QString>("expected");
    // Builds SQL Server settings with a fixed database and user, varying only the server and the
    // password.
    const auto sqlServer = [](const QString &server, const QString &password) {
        return DbConnectionSettings{.driver = DbDriver::SqlServer,
                                    .server = server,
                                    .database = QStringLiteral("ERP"),
                                    .userName = QStringLiteral("sa"),
                                    .password = password};
    };
    QTest::newRow("sql server authentication")
        << sqlServer("192.168.1.5", "pw") << 0
        << "DRIVER={FreeTDS};SERVER=192.168.1.5;DATABASE=ERP;UID=sa;PWD=pw;TDS_Version=7.3;ClientCharset=UTF-8";
    QTest::newRow("query time-out")
        << sqlServer("192.168.1.5", "pw") << 60
        << "DRIVER={FreeTDS};SERVER=192.168.1.5;DATABASE=ERP;UID=sa;PWD=pw;TDS_Version=7.3;ClientCharset=UTF-8;"
           "Timeout=60";
    // With OS authentication, Trusted_Connection=Yes replaces UID and PWD, and "db.local,1533"
    // becomes separate SERVER and PORT entries.
    QTest::newRow("windows authentication, port")
        << DbConnectionSettings{.driver = DbDriver::SqlServer,
                                .server = "db.local,1533",
                                .database = "ERP",
                                .osAuthentication = true}
        << 0
        << "DRIVER={FreeTDS};SERVER=db.local;PORT=1533;DATABASE=ERP;Trusted_Connection=Yes;TDS_Version=7.3;"
           "ClientCharset=UTF-8";
    // A backslash instance name stays in SERVER. A password holding ';' or '}' goes in braces with
    // each '}' doubled, so "a;b}c" becomes "{a;b}}c}".
    QTest::newRow("named instance, password needing braces")
        << sqlServer("HOST\\SQLEXPRESS", "a;b}c") << 0
        << "DRIVER={FreeTDS};SERVER=HOST\\SQLEXPRESS;DATABASE=ERP;UID=sa;PWD={a;b}}c};TDS_Version=7.3;"
           "ClientCharset=UTF-8";
}

void TestErpStandIn::odbcConnectionString()
{
    QFETCH(DbConnectionSettings, connection);
    QFETCH(int, queryTimeout);
    QFETCH(QString, expected);
    MssqlOdbcSettings settings;
    settings.queryTimeoutSeconds = queryTimeout;
    QCOMPARE(mssqlOdbcConnectionString(connection, settings), expected);
}

void TestErpStandIn::unreachableServerFailsQuickly()
{
    // A port that nobody listens on: the real ODBC driver must give up with an error, not hang.
    QTcpServer probe;
    // Listening then closing yields a local port that no one listens on.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    qunsetenv("VANTREL_ERP_SQL_DRIVER");
    DbConnection connection;
    connection.connectionSettings = sqlServerOnLoopback(port);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!failureOf(connection.open()).isEmpty());
    // The attempt must give up within 15 s.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!connection.connected());
    useErpStandIn();
}

void TestErpStandIn::silentServerTimesOut()
{
    // A server that accepts the connection and never answers: the login time-out ends the attempt.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    qunsetenv("VANTREL_ERP_SQL_DRIVER");
    // A 2 s login limit; with it the attempt must end within 12 s.
    qputenv("VANTREL_MSSQL_LOGIN_TIMEOUT", "2");
    DbConnection connection;
    connection.connectionSettings = sqlServerOnLoopback(silent.serverPort());
    QElapsedTimer timer;
    timer.start();
    // The message is taken before the environment is restored, and the checks come after the
    // restore.
    const QString message = failureOf(connection.open());
    qunsetenv("VANTREL_MSSQL_LOGIN_TIMEOUT");
    useErpStandIn();
    QVERIFY(!message.isEmpty());
    QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!connection.connected());
}

void TestErpStandIn::silentStatementTimesOut()
{
    // Signed in, the server stops answering: the real driver ends the statement once the connection's time
    // limit has run out (FreeTDS then cancels it and waits as long again for the cancel to be taken).
    SignInThenSilentServer silent;
    // Port 0 means the fake server could not listen.
    QVERIFY(silent.port() != 0);
    qunsetenv("VANTREL_ERP_SQL_DRIVER");
    const auto restore = qScopeGuard([] { useErpStandIn(); });
    DbConnection connection;
    connection.queryTimeout = 1;
    connection.connectionSettings = sqlServerOnLoopback(silent.port());
    QElapsedTimer timer;
    timer.start();
    QString message;
    // Either open or the query may hit the limit; both throw, and the message is kept.
    try {
        // Qt's driver may ask the server something itself while it opens; that meets the same limit.
        require(connection.open());
        require(runErpQuery(connection, QStringLiteral("select 1 total")).outcome());
    } catch (const Exception &e) {
        message = e.message();
    }
    // The client got past the fake sign-in and sent at least one packet after it.
    QVERIFY(silent.statements() > 0); // signed in, then silent
    // FreeTDS reports the time-out, then the link it gave up ("Communication link failure").
    QVERIFY(!message.isEmpty());
    // At least the 1 s limit, with room for the wait on the cancel that follows it.
    QVERIFY2(timer.elapsed() >= 1000 && timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
}

void TestErpStandIn::odbcStatementCancelled()
{
    // The real driver: a cancel from another thread reaches the statement the server holds, and the server's
    // acknowledgement ends it long before its time limit would.
    SignInThenSilentServer server(true);
    QVERIFY(server.port() != 0);
    qunsetenv("VANTREL_ERP_SQL_DRIVER");
    const auto restore = qScopeGuard([] { useErpStandIn(); });
    const auto cancel = std::make_shared<StatementCancel>();
    int count = -1;
    QString error;
    auto worker = countOnItsOwnThread(
        sqlServerOnLoopback(server.port()),
        [cancel](DbConnection &own) {
            // A 120 s limit, far beyond the 20 s wait below, so only the cancel can end the
            // statement in time.
            own.queryTimeout = 120;
            own.statementCancel = cancel;
        },
        count, error);
    worker->start();
    const auto join = qScopeGuard([&] { worker->wait(); });
    // Here statements counts only the held PartsInfo statement, so 1 means the count is waiting on
    // the server.
    QTRY_COMPARE_WITH_TIMEOUT(server.statements(), 1, 10000);
    cancel->cancel();
    QVERIFY(worker->wait(20000));
    // The driver sent exactly one cancel, and the server acknowledged it.
    QCOMPARE(server.cancels(), 1);
    // The count never came back; the error holds the cancelled statement's message.
    QCOMPARE(count, -1);
    QVERIFY(!error.isEmpty());
}

// A test application with no GUI, which is enough for the connections and the threads.
QTEST_GUILESS_MAIN(TestErpStandIn)
#include "test_erp_standin.moc"
