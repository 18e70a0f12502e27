// A row inserted through the prepared insert (SQLite's own binding where it takes the values) is stored
// exactly as QSqlQuery stores the same values: each kind of value with the same storage class and bytes, and
// a refused row refused with the same words.

#include "platform/db/DbConnection.h"
#include "platform/db/PreparedInsert.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
// The same file through a connection of its own, written the plain Qt way.
class PlainConnection
{
  public:
    explicit PlainConnection(const QString &path)
    {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        m_database.setDatabaseName(path);
        m_database.open();
    }
    ~PlainConnection()
    {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }
    bool exec(const QString &sql) { return QSqlQuery(m_database).exec(sql); }
    // Inserts the value into table, bound by position; the error text when refused.
    QString insert(const QString &table, const QVariant &value)
    {
        QSqlQuery query(m_database);
        query.prepare(QStringLiteral("INSERT INTO %1 (v) VALUES (?)").arg(table));
        query.bindValue(0, value);
        return query.exec() ? QString() : query.lastError().text().trimmed();
    }
    // Why the database refuses to prepare the insert into table; empty when it takes it.
    QString refusal(const QString &table)
    {
        QSqlQuery query(m_database);
        return query.prepare(QStringLiteral("INSERT INTO %1 (v) VALUES (?)").arg(table))
                   ? QString()
                   : query.lastError().text().trimmed();
    }
    // Each stored value as SQLite sees it: its storage class and its literal.
    QStringList stored(const QString &table) const
    {
        QSqlQuery query(m_database);
        query.exec(QStringLiteral("SELECT typeof(v) || ' ' || quote(v) FROM %1 ORDER BY rowid").arg(table));
        QStringList stored;
        while (query.next())
            stored << query.value(0).toString();
        return stored;
    }

  private:
    QSqlDatabase m_database;
};
} // namespace

class TestPreparedInsert : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PlainConnection> m_plain;
    std::unique_ptr<DbConnection> m_connection;

    QString path() const { return m_dir->filePath(QStringLiteral("values.db")); }

    // The insert of one value into table, prepared once.
    Result<std::unique_ptr<PreparedInsert>> prepareInsert(const QString &table)
    {
        return PreparedInsert::prepare(m_connection->database(),
                                       QStringLiteral("INSERT INTO %1 (v) VALUES (?)").arg(table), 1);
    }
    // Inserts one row of value; the error text when refused.
    static QString insertValue(PreparedInsert &insert, const QVariant &value)
    {
        const Outcome inserted = insert.exec([&value](int) -> const QVariant & { return value; });
        if (inserted.goesOn())
            return QString();
        // A refused row ends in the default error; an empty text would read as stored.
        return inserted.kind() == Outcome::Kind::DefaultError ? inserted.text() : QStringLiteral("(not an error)");
    }

  private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_plain = std::make_unique<PlainConnection>(path());
        QVERIFY(m_plain->exec(QStringLiteral("CREATE TABLE posted (v)")));
        QVERIFY(m_plain->exec(QStringLiteral("CREATE TABLE plain (v)")));
        QVERIFY(m_plain->exec(QStringLiteral("CREATE TABLE once (v UNIQUE NOT NULL)")));
        m_connection = std::make_unique<DbConnection>();
        m_connection->connectionSettings = {.driver = DbDriver::Sqlite, .database = path()};
        QVERIFY(m_connection->open().goesOn());
    }

    void cleanup()
    {
        m_connection.reset();
        m_plain.reset();
        m_dir.reset();
    }

    void storedAsQtStoresThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("no value") << QVariant();
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("text") << QVariant(QStringLiteral("刹车片 04465-33471/1"));
        QTest::newRow("text beyond the BMP") << QVariant(QStringLiteral("𠀀 ok"));
        QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xD800)) + QStringLiteral("x"));
        QTest::newRow("text with a NUL") << QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        QTest::newRow("int") << QVariant(-42);
        QTest::newRow("null int") << QVariant(QMetaType::fromType<int>());
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("unsigned") << QVariant(4000000000u);
        QTest::newRow("64-bit") << QVariant(qint64(1) << 40);
        QTest::newRow("double") << QVariant(12.5);
        QTest::newRow("tiny double") << QVariant(1e-300);
        QTest::newRow("float") << QVariant(1.25f);
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5, 7)));
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2));
    }

    void storedAsQtStoresThem()
    {
        QFETCH(QVariant, value);
        const std::unique_ptr<PreparedInsert> insert = std::move(prepareInsert(QStringLiteral("posted"))).value();
        // Twice, so the second run goes through the statement prepared for the first.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(insertValue(*insert, value), QString());
            QCOMPARE(m_plain->insert(QStringLiteral("plain"), value), QString());
        }
        QCOMPARE(m_plain->stored(QStringLiteral("posted")), m_plain->stored(QStringLiteral("plain")));
    }

    void refusedRowWordedAsQtWordsIt_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("refused");
        QTest::newRow("a second of one value") << QVariant(QStringLiteral("P1")) << QVariant(QStringLiteral("P1"));
        QTest::newRow("no value where one is needed") << QVariant(7) << QVariant();
    }

    void refusedRowWordedAsQtWordsIt()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, refused);
        const std::unique_ptr<PreparedInsert> insert = std::move(prepareInsert(QStringLiteral("once"))).value();
        QCOMPARE(insertValue(*insert, value), QString());
        const QString error = insertValue(*insert, refused);
        QVERIFY(!error.isEmpty());
        // The plain insert meets the inserted row in the table and is refused for the same reason.
        QCOMPARE(error, m_plain->insert(QStringLiteral("once"), refused));
        // The statement serves the next row after a refused one.
        QCOMPARE(insertValue(*insert, QStringLiteral("P2")), QString());
        QCOMPARE(m_plain->stored(QStringLiteral("once")).size(), 2);
    }

    // A statement the database refuses is told in the driver's words and gives no insert to run.
    void refusedStatementWordedAsQtWordsIt()
    {
        const Result<std::unique_ptr<PreparedInsert>> insert = prepareInsert(QStringLiteral("missing"));
        QVERIFY(!insert.goesOn());
        QCOMPARE(insert.outcome().kind(), Outcome::Kind::DefaultError);
        QCOMPARE(insert.outcome().text(), m_plain->refusal(QStringLiteral("missing")));
        QVERIFY(!insert.outcome().text().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPreparedInsert)
#include "test_prepared_insert.moc"
