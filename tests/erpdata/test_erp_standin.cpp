// The ERP statements run through DbConnection and the ERP reads over the SQLite stand-in of the three ERP products,
// and the connection's own behaviour against the real ODBC driver where it can be exercised here.
#include "core/ErpPartsQueries.h"
#include "core/ErpStatements.h"
#include "platform/base/Abort.h"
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
#include <mutex>
#include <thread>

Q_DECLARE_METATYPE(ErpProfileKind)

namespace
{

QString Text(const QSqlRecord &row, const QString &column)
{
    return ErpValueText(ErpColumnValue(row, column));
}

QStringList Column(const ErpQueryResult &result, const QString &a, const QString &b)
{
    QStringList values;
    for (const QSqlRecord &row : result.Rows)
        values << Text(row, a) + QLatin1Char('|') + Text(row, b);
    return values;
}

int Count(const ErpQueryResult &result, const QString &column)
{
    return int(ErpValueInteger(ErpFirstValue(result, column)));
}

// A fixture database and a connection on it, as a search form has them.
struct TStandInSession {
    TStandInSession(TErpProduct product, const QString &folder, const TErpFixtureOptions &options = {})
        : Erp(product, folder, options)
    {
        Connection.Settings = Erp.ConnectionSettings();
    }
    TErpFixture Erp;
    DbConnection Connection;
};

// The settings of a SQL Server database on this machine's port.
DbConnectionSettings SqlServerOnLoopback(quint16 port)
{
    return {.Driver = DbDriver::SqlServer,
            .Server = QStringLiteral("127.0.0.1,%1").arg(port),
            .Database = QStringLiteral("ERP"),
            .UserName = QStringLiteral("sa"),
            .Password = QStringLiteral("pw")};
}

// Plays a SQL Server that signs a client in and then never answers a statement: the pre-login and login
// replies of TDS 7.3, then silence. It runs on a thread of its own, since the client blocks the test's thread.
class TSignInThenSilentServer
{
  public:
    TSignInThenSilentServer()
    {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(m_lock);
        m_ready.wait(lock, [this] { return m_port != 0 || m_failed; });
    }
    ~TSignInThenSilentServer()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 Port() const { return m_port; }
    int Statements() const { return m_statements; }

  private:
    static QByteArray Packet(const QByteArray &payload)
    {
        QByteArray packet(8, '\0');
        packet[0] = 0x04; // tabular result
        packet[1] = 0x01; // end of message
        qToBigEndian<quint16>(quint16(payload.size() + 8), packet.data() + 2);
        packet[6] = 0x01;
        return packet + payload;
    }
    static QByteArray PreLoginReply()
    {
        // VERSION at 11 (6 bytes), ENCRYPTION at 17 (1 byte: not supported), terminator.
        return QByteArray::fromHex("00000b0006"
                                   "0100110001"
                                   "ff"
                                   "0f0007d00000"
                                   "02");
    }
    static QByteArray LoginReply()
    {
        const QString name = QStringLiteral("Microsoft SQL Server");
        QByteArray ack = QByteArray::fromHex("01730b0003");
        ack += char(name.size());
        ack += QByteArray(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        ack += QByteArray::fromHex("0f0007d0");
        QByteArray length(2, '\0');
        qToLittleEndian<quint16>(quint16(ack.size()), length.data());
        const QByteArray done = QByteArray::fromHex("fd") + QByteArray(12, '\0');
        return QByteArray::fromHex("ad") + length + ack + done;
    }
    void Run()
    {
        QTcpServer server;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_failed = !server.listen(QHostAddress::LocalHost);
            m_port = m_failed ? 0 : server.serverPort();
        }
        m_ready.notify_all();
        QList<QTcpSocket *> clients;
        QHash<QTcpSocket *, QByteArray> pending;
        while (!m_stop) {
            if (server.waitForNewConnection(20))
                clients << server.nextPendingConnection();
            for (QTcpSocket *client : std::as_const(clients)) {
                client->waitForReadyRead(5);
                QByteArray &buffer = pending[client];
                buffer += client->readAll();
                while (buffer.size() >= 8) {
                    const int length = qFromBigEndian<quint16>(buffer.constData() + 2);
                    if (buffer.size() < length)
                        break;
                    const char type = buffer.at(0);
                    buffer.remove(0, length);
                    if (type == 0x12)
                        client->write(Packet(PreLoginReply()));
                    else if (type == 0x10)
                        client->write(Packet(LoginReply()));
                    else
                        ++m_statements; // a statement or its cancel: never answered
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
    quint16 m_port = 0;
    bool m_failed = false;
};

} // namespace

class TestErpStandIn : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase() { UseErpStandIn(); }
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        ClearErpStandInStatements();
        ClearErpStandInFailures();
        ClearErpStandInHangs();
    }

    void Rewrite_data();
    void Rewrite();
    void SchemaExtension_data();
    void SchemaExtension();
    void SourceLists_data();
    void SourceLists();
    void SearchJoins_data();
    void SearchJoins();
    void WriteBackWithQuote();
    void AutoSyncPages();
    void ConnectionFailures();
    void ConnectionServesOnlyItsOwnThread();
    void StatementThatNeverAnswers_data();
    void StatementThatNeverAnswers();
    void OdbcConnectionString_data();
    void OdbcConnectionString();
    void UnreachableServerFailsQuickly();
    void SilentServerTimesOut();
    void SilentStatementTimesOut();

  private:
    std::optional<QTemporaryDir> m_dir;
};

void TestErpStandIn::Rewrite_data()
{
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("sqlite");
    QTest::newRow("isnull and dbo") << "select isnull(dbo.T.a,0.0) x from dbo.T"
                                    << "select ifnull(T.a,0.0) x from T";
    QTest::newRow("convert") << ", Convert(numeric(24,6),0.0) SalePrice4"
                             << ", CAST(0.0 AS REAL) SalePrice4";
    QTest::newRow("plus next to literals only") << "select b.CompName+':'+a.StockName, a.n + 1 from t"
                                                << "select b.CompName || ':' || a.StockName, a.n + 1 from t";
    QTest::newRow("literals untouched") << "select 'dbo.x isnull(+', 'it''s' from t"
                                        << "select 'dbo.x isnull(+', 'it''s' from t";
    QTest::newRow("top becomes limit") << ") a )  select top 50 * from tempList where RowNo > 100"
                                       << ") a )  select * from tempList where RowNo > 100 LIMIT 50";
}

void TestErpStandIn::Rewrite()
{
    QFETCH(QString, tsql);
    QFETCH(QString, sqlite);
    QCOMPARE(RewriteErpSqlForSQLite(tsql), sqlite);
}

void TestErpStandIn::SchemaExtension_data()
{
    QTest::addColumn<ErpProfileKind>("kind");
    QTest::addColumn<bool>("withColumn");
    for (ErpProfileKind kind : AllErpProfileKinds) {
        const QByteArray name = ErpProfile(kind).SearchFormClass.toLatin1();
        QTest::newRow(QByteArray(name + " without the column").constData()) << kind << false;
        QTest::newRow(QByteArray(name + " with the column").constData()) << kind << true;
    }
}

void TestErpStandIn::SchemaExtension()
{
    QFETCH(ErpProfileKind, kind);
    QFETCH(bool, withColumn);
    const ErpProfileData &profile = ErpProfile(kind);
    TErpFixtureOptions options;
    options.WithSyncState = withColumn;
    TStandInSession session(ErpProductOf(kind), m_dir->path(), options);
    TErpFixture &erp = session.Erp;
    if (withColumn)
        erp.SetSyncState(QStringLiteral("P002"), 2);
    RunErpCommand(session.Connection, ErpSchemaStatement(profile));
    QVERIFY(erp.HasColumn(profile.PartsTable, QStringLiteral("QelSyncState")));
    const QString constraint = QStringLiteral("DF_") + profile.PartsTable + QStringLiteral("_QelSyncState");
    QCOMPARE(erp.DefaultConstraint(profile.PartsTable, QStringLiteral("QelSyncState")), constraint);
    const QList<QVariantList> states =
        erp.Rows(QStringLiteral("select QelSyncState from %1 order by 1").arg(profile.PartsTable));
    QCOMPARE(states, (QList<QVariantList>{{0}, {0}, {withColumn ? 2 : 0}}));

    // Once the column exists the statement is a no-op: states and the one constraint stay.
    erp.SetSyncState(QStringLiteral("P001"), 1);
    RunErpCommand(session.Connection, ErpSchemaStatement(profile));
    QCOMPARE(erp.SyncState(QStringLiteral("P001")), 1);
    QCOMPARE(erp.Value(QStringLiteral("select count(*) from StandInDefaultConstraints")).toInt(), 1);
    QCOMPARE(ErpStandInStatements().size(), 2);
}

void TestErpStandIn::SourceLists_data()
{
    QTest::addColumn<ErpProfileKind>("kind");
    QTest::addColumn<bool>("withCompanies");
    QTest::addColumn<QStringList>("companies");
    QTest::addColumn<QStringList>("warehouses"); // of the first company
    const QString all = QStringLiteral("|全部仓库总数量");
    QTest::newRow("maker") << ErpProfileKind::Wexel << true << QStringList{"C01|总公司", "C02|分公司"}
                           << QStringList{all, "S01|总公司:主仓", "S02|总公司:二仓"};
    QTest::newRow("bossed wd") << ErpProfileKind::BossedWD << true << QStringList{"01|总公司", "02|分公司"}
                               << QStringList{all, "K1|主仓", "K2|二仓"};
    QTest::newRow("bossed other: every warehouse")
        << ErpProfileKind::BossedOther << true << QStringList() << QStringList{all, "K1|主仓", "K2|二仓", "K3|分仓"};
    QTest::newRow("sihui") << ErpProfileKind::SiHui << true << QStringList{"G1|总公司", "G2|分公司"}
                           << QStringList{all, "ST1|主仓", "ST2|二仓"};
    QTest::newRow("maker without companies") << ErpProfileKind::Wexel << false << QStringList() << QStringList{all};
    QTest::newRow("sihui without companies") << ErpProfileKind::SiHui << false << QStringList() << QStringList{all};
}

void TestErpStandIn::SourceLists()
{
    QFETCH(ErpProfileKind, kind);
    QFETCH(bool, withCompanies);
    QFETCH(QStringList, companies);
    QFETCH(QStringList, warehouses);
    const ErpProfileData &profile = ErpProfile(kind);
    TErpFixtureOptions options;
    options.WithCompanies = withCompanies;
    TStandInSession session(ErpProductOf(kind), m_dir->path(), options);

    QString firstCompany;
    if (profile.HasPriceSource) {
        const ErpQueryResult list = RunErpQuery(session.Connection, ErpCompanyStatement(profile));
        QCOMPARE(Column(list, QStringLiteral("compno"), QStringLiteral("CompName")), companies);
        firstCompany = list.Rows.isEmpty() ? QString() : Text(list.Rows.first(), QStringLiteral("CompNo"));
    }
    const ErpQueryResult list = RunErpQuery(session.Connection, ErpWarehouseStatement(profile, firstCompany));
    QCOMPARE(Column(list, QStringLiteral("StockNo"), QStringLiteral("StockName")), warehouses);
}

void TestErpStandIn::SearchJoins_data()
{
    QTest::addColumn<ErpProfileKind>("kind");
    QTest::addColumn<QString>("stockNo");
    QTest::addColumn<QString>("compNo");
    QTest::addColumn<QStringList>("rows"); // PartNo|StockAmount|SalePrice1|SalePrice4
    QTest::addColumn<int>("total");
    QTest::newRow("maker, all warehouses") << ErpProfileKind::Wexel << ""
                                           << "C01" << QStringList{"P001|8|100|70", "P002|10|50|35", "P003|0|0|0"} << 3;
    QTest::newRow("maker, one warehouse, other company")
        << ErpProfileKind::Wexel << "S02"
        << "C02" << QStringList{"P001|3|110|80", "P002|0|0|0", "P003|0|0|0"} << 3;
    QTest::newRow("bossed wd, summed stock") << ErpProfileKind::BossedWD << ""
                                             << "01" << QStringList{"P001|8|100|0", "P002|10|50|0", "P003|0|0|0"} << 3;
    QTest::newRow("bossed other: one row per price row")
        << ErpProfileKind::BossedOther << ""
        << "" << QStringList{"P001|0|110|0", "P001|8|100|0", "P002|10|50|0", "P003|0|0|0"} << 4;
    QTest::newRow("sihui, basic unit only") << ErpProfileKind::SiHui << "ST1"
                                            << "G1" << QStringList{"P001|5|100|0", "P002|10|50|0", "P003|0|0|0"} << 3;
}

void TestErpStandIn::SearchJoins()
{
    QFETCH(ErpProfileKind, kind);
    QFETCH(QString, stockNo);
    QFETCH(QString, compNo);
    QFETCH(QStringList, rows);
    QFETCH(int, total);
    TErpFixtureOptions options;
    options.WithSyncState = true;
    TStandInSession session(ErpProductOf(kind), m_dir->path(), options);

    ErpSearchRequest request;
    request.StockNo = stockNo;
    request.CompNo = compNo;
    const ErpStatementPair statements = ErpSearchStatements(ErpProfile(kind), request);
    QStringList actual;
    for (const QSqlRecord &row : RunErpQuery(session.Connection, statements.Page).Rows) {
        QCOMPARE(Text(row, QStringLiteral("QelSyncStateDesc")), QStringLiteral("未同步"));
        actual << QStringList{Text(row, QStringLiteral("PartNo")), Text(row, QStringLiteral("StockAmount")),
                              Text(row, QStringLiteral("SalePrice1")), Text(row, QStringLiteral("SalePrice4"))}
                      .join(QLatin1Char('|'));
    }
    actual.sort();
    QCOMPARE(actual, rows);
    QCOMPARE(Count(RunErpQuery(session.Connection, statements.Count), QStringLiteral("Total")), total);
}

void TestErpStandIn::WriteBackWithQuote()
{
    TErpFixtureOptions options;
    options.WithSyncState = true;
    TStandInSession session(TErpProduct::SiHui, m_dir->path(), options);
    TErpFixture &erp = session.Erp;
    erp.Exec(QStringLiteral("update tbInfoPart set PartCode = 'O''1' where PartCode = 'P003'"));
    RunErpCommand(session.Connection, ErpWriteBackStatement(QStringLiteral("2"), 2, QStringLiteral("O'1")));
    QCOMPARE(erp.SyncState(QStringLiteral("O'1")), 2);
    QCOMPARE(erp.SyncState(QStringLiteral("P001")), 0);
}

void TestErpStandIn::AutoSyncPages()
{
    TErpFixtureOptions options;
    options.WithSyncState = true;
    TStandInSession session(TErpProduct::Bossed, m_dir->path(), options);
    TErpFixture &erp = session.Erp;
    erp.AddParts(500, 1);
    erp.SetSyncState(QStringLiteral("P002"), 2); // 501 published, P001 and P003 not
    const ErpStatementPair statements =
        ErpAutoSyncStatements(ErpProfile(ErpProfileKind::BossedWD), ErpMapping(), QString(), QStringLiteral("01"));
    const int total = Count(RunErpQuery(session.Connection, statements.Count), QStringLiteral("total"));
    QCOMPARE(total, 501);
    const ErpQueryResult first = RunErpQuery(session.Connection, ErpAutoSyncPageStatement(statements.Page, total, 1));
    QCOMPARE(first.Rows.size(), 500);
    QCOMPARE(Text(first.Rows.first(), QStringLiteral("PartNo")), QStringLiteral("P002"));
    QCOMPARE(Text(first.Rows.first(), QStringLiteral("StockAmount")), QStringLiteral("10"));
    const ErpQueryResult second = RunErpQuery(session.Connection, ErpAutoSyncPageStatement(statements.Page, total, 2));
    QCOMPARE(second.Rows.size(), 1);
    QCOMPARE(Text(second.Rows.first(), QStringLiteral("PartNo")), QStringLiteral("G00500"));
}

void TestErpStandIn::ConnectionFailures()
{
    TErpFixture erp(TErpProduct::Wexel, m_dir->path());
    erp.RequireLogin(QStringLiteral("sa"), QStringLiteral("right"));
    DbConnection connection;
    QVERIFY_THROWS_EXCEPTION(Exception, connection.Open()); // told nowhere to go

    connection.Settings = erp.ConnectionSettings(QStringLiteral("sa"), QStringLiteral("wrong"));
    QVERIFY_THROWS_EXCEPTION(Exception, connection.Open());
    QVERIFY(!connection.Connected());

    connection.Settings = erp.ConnectionSettings(QStringLiteral("sa"), QStringLiteral("right"));
    connection.Settings.Database = QStringLiteral("Missing");
    QVERIFY_THROWS_EXCEPTION(Exception, connection.Open());

    connection.Settings = erp.ConnectionSettings(QStringLiteral("sa"), QStringLiteral("right"));
    connection.Open();
    QVERIFY(connection.Connected());

    // A failing statement raises with the database's message.
    SetErpStandInFailure(QStringLiteral("ALTER TABLE"), QStringLiteral("ALTER TABLE permission denied"));
    try {
        RunErpCommand(connection, ErpSchemaStatement(ErpProfile(ErpProfileKind::Wexel)));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("permission denied")), qPrintable(e.Message()));
    }
    QVERIFY(!erp.HasColumn(QStringLiteral("PartsInfo"), QStringLiteral("QelSyncState")));
    QVERIFY_THROWS_EXCEPTION(Exception, RunErpQuery(connection, QStringLiteral("select Nope from PartsInfo")));
    // A statement with no rows to give back is no query.
    QVERIFY_THROWS_EXCEPTION(Exception, RunErpQuery(connection, QStringLiteral("update PartsInfo set PartName = 'a'")));
}

void TestErpStandIn::ConnectionServesOnlyItsOwnThread()
{
    // Qt SQL lets a connection be used only by the thread that opened it; the stand-in holds to that, so a
    // connection handed to a worker fails there as a real driver may, and one opened there works.
    TErpFixtureOptions options;
    options.WithSyncState = true;
    TStandInSession session(TErpProduct::Wexel, m_dir->path(), options);
    DbConnection &connection = session.Connection;
    connection.Open();
    int count = -1;
    QString error;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            RunErpQuery(connection, QStringLiteral("select count(1) total from PartsInfo "));
        } catch (const Exception &e) {
            error = e.Message();
        }
        try {
            DbConnection own;
            own.Settings = connection.Settings;
            own.Open();
            count = Count(RunErpQuery(own, QStringLiteral("select count(1) total from PartsInfo ")),
                          QStringLiteral("total"));
        } catch (const Exception &e) {
            error += e.Message();
        }
    }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QVERIFY2(error.contains(QStringLiteral("opened on another thread")), qPrintable(error));
    QCOMPARE(count, 3);
}

void TestErpStandIn::StatementThatNeverAnswers_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("the connection's time limit ends it") << 1;
    QTest::newRow("no limit: it waits until released") << 0;
}

void TestErpStandIn::StatementThatNeverAnswers()
{
    // The stand-in plays a server that stops answering: the statement fails when its connection's time limit
    // runs out, as FreeTDS reports it, and other statements on the connection still run.
    QFETCH(int, limit);
    TStandInSession session(TErpProduct::Wexel, m_dir->path());
    session.Connection.QueryTimeout = limit;
    session.Connection.Open();
    SetErpStandInHang(QStringLiteral("count(1)"));
    QString error;
    int count = -1;
    QElapsedTimer timer;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            DbConnection own;
            own.Settings = session.Connection.Settings;
            own.QueryTimeout = limit;
            own.Open();
            timer.start();
            count = Count(RunErpQuery(own, QStringLiteral("select count(1) total from PartsInfo ")),
                          QStringLiteral("total"));
        } catch (const Exception &e) {
            error = e.Message();
        }
    }));
    worker->start();
    const auto release = qScopeGuard([&] {
        ClearErpStandInHangs();
        worker->wait();
    });
    QTRY_COMPARE(ErpStandInHanging(), 1);
    QVERIFY(!RunErpQuery(session.Connection, QStringLiteral("select PartNo from PartsInfo")).Rows.isEmpty());
    if (limit == 0) {
        QVERIFY(!worker->wait(1500));
        ClearErpStandInHangs();
    }
    QVERIFY(worker->wait(10000));
    QCOMPARE(ErpStandInHanging(), 0);
    if (limit > 0) {
        QVERIFY2(error.contains(QStringLiteral("Timeout expired")), qPrintable(error));
        QVERIFY(timer.elapsed() >= limit * 1000 - 50);
    } else {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(count, 3);
    }
}

void TestErpStandIn::OdbcConnectionString_data()
{
    QTest::addColumn<DbConnectionSettings>("connection");
    QTest::addColumn<int>("queryTimeout");
    QTest::addColumn<QString>("expected");
    const auto sqlServer = [](const QString &server, const QString &password) {
        return DbConnectionSettings{.Driver = DbDriver::SqlServer,
                                    .Server = server,
                                    .Database = QStringLiteral("ERP"),
                                    .UserName = QStringLiteral("sa"),
                                    .Password = password};
    };
    QTest::newRow("sql server authentication")
        << sqlServer("192.168.1.5", "pw") << 0
        << "DRIVER={FreeTDS};SERVER=192.168.1.5;DATABASE=ERP;UID=sa;PWD=pw;TDS_Version=7.3;ClientCharset=UTF-8";
    QTest::newRow("query time-out")
        << sqlServer("192.168.1.5", "pw") << 60
        << "DRIVER={FreeTDS};SERVER=192.168.1.5;DATABASE=ERP;UID=sa;PWD=pw;TDS_Version=7.3;ClientCharset=UTF-8;"
           "Timeout=60";
    QTest::newRow("windows authentication, port")
        << DbConnectionSettings{.Driver = DbDriver::SqlServer,
                                .Server = "db.local,1533",
                                .Database = "ERP",
                                .OsAuthentication = true}
        << 0
        << "DRIVER={FreeTDS};SERVER=db.local;PORT=1533;DATABASE=ERP;Trusted_Connection=Yes;TDS_Version=7.3;"
           "ClientCharset=UTF-8";
    QTest::newRow("named instance, password needing braces")
        << sqlServer("HOST\\SQLEXPRESS", "a;b}c") << 0
        << "DRIVER={FreeTDS};SERVER=HOST\\SQLEXPRESS;DATABASE=ERP;UID=sa;PWD={a;b}}c};TDS_Version=7.3;"
           "ClientCharset=UTF-8";
}

void TestErpStandIn::OdbcConnectionString()
{
    QFETCH(DbConnectionSettings, connection);
    QFETCH(int, queryTimeout);
    QFETCH(QString, expected);
    MssqlOdbcSettings settings;
    settings.QueryTimeoutSeconds = queryTimeout;
    QCOMPARE(MssqlOdbcConnectionString(connection, settings), expected);
}

void TestErpStandIn::UnreachableServerFailsQuickly()
{
    // A port that nobody listens on: the real ODBC driver must give up with an error, not hang.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    qunsetenv("VANTREL_ERP_SQL_DRIVER");
    DbConnection connection;
    connection.Settings = SqlServerOnLoopback(port);
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(Exception, connection.Open());
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!connection.Connected());
    UseErpStandIn();
}

void TestErpStandIn::SilentServerTimesOut()
{
    // A server that accepts the connection and never answers: the login time-out ends the attempt.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    qunsetenv("VANTREL_ERP_SQL_DRIVER");
    qputenv("VANTREL_MSSQL_LOGIN_TIMEOUT", "2");
    DbConnection connection;
    connection.Settings = SqlServerOnLoopback(silent.serverPort());
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        connection.Open();
    } catch (const Exception &e) {
        message = e.Message();
    }
    qunsetenv("VANTREL_MSSQL_LOGIN_TIMEOUT");
    UseErpStandIn();
    QVERIFY(!message.isEmpty());
    QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!connection.Connected());
}

void TestErpStandIn::SilentStatementTimesOut()
{
    // Signed in, the server stops answering: the real driver ends the statement once the connection's time
    // limit has run out (FreeTDS then cancels it and waits as long again for the cancel to be taken).
    TSignInThenSilentServer silent;
    QVERIFY(silent.Port() != 0);
    qunsetenv("VANTREL_ERP_SQL_DRIVER");
    const auto restore = qScopeGuard([] { UseErpStandIn(); });
    DbConnection connection;
    connection.QueryTimeout = 1;
    connection.Settings = SqlServerOnLoopback(silent.Port());
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        // Qt's driver may ask the server something itself while it opens; that meets the same limit.
        connection.Open();
        RunErpQuery(connection, QStringLiteral("select 1 total"));
    } catch (const Exception &e) {
        message = e.Message();
    }
    QVERIFY(silent.Statements() > 0); // signed in, then silent
    // FreeTDS reports the time-out, then the link it gave up ("Communication link failure").
    QVERIFY(!message.isEmpty());
    QVERIFY2(timer.elapsed() >= 1000 && timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestErpStandIn)
#include "test_erp_standin.moc"
