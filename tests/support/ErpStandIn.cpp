/*
 * Provides a Qt SQL driver that runs T-SQL statements against a SQLite file through a private
 * QSQLITE connection, so tests can run the ERP statements without a server. open() reads the
 * Timeout option, checks that the file exists, opens the inner connection and checks the login
 * table when there is one. Each statement goes to ErpStandInResult::reset, which records it and
 * applies injected failures and hangs under StateLock. It then refuses use from any thread but the
 * opening one, and either runs the schema block itself or rewrites the text and copies every row
 * into memory. The test-side setters at the end share those globals with every connection and wake
 * the waiting statements through HangsChanged.
 */
#include "tests/support/ErpStandIn.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

// StateLock guards every global below and each result's cancel flag, and is the mutex HangsChanged
// waits with.
QMutex StateLock;
QStringList Statements;
// Maps a fragment to its error message; when several fragments occur in one statement, QHash's
// iteration order decides which message is given.
QHash<QString, QString> Failures;
QStringList Hangs;
// Number of statements blocked in reset's wait loop at this moment.
int Hanging = 0;
QWaitCondition HangsChanged; // with StateLock

// The text FreeTDS gives when a statement's time limit runs out.
const QString TimeoutText = QStringLiteral("[FreeTDS][SQL Server]Timeout expired");
const QString CancelledText = QStringLiteral("[FreeTDS][SQL Server]Operation was cancelled");

const auto Insensitive = QRegularExpression::CaseInsensitiveOption;

// Splits a statement into alternating pieces: code outside literals and whole '...' literals.
struct Piece {
    QString text;
    bool literal;
};

// Splits the text on quotes. For example, "a + 'it''s' + b" gives the code piece "a + ", the
// literal "'it''s'" and the code piece " + b". Pieces always start with a code piece, which may be
// empty, and then alternate. An unterminated literal becomes the last piece, still marked literal.
QList<Piece> splitLiterals(const QString &sql)
{
    QList<Piece> pieces;
    QString current;
    bool inLiteral = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        // An opening quote ends the current code piece, which is stored even when empty so the
        // alternation holds.
        if (!inLiteral && ch == QLatin1Char('\'')) {
            pieces.append({current, false});
            current = ch;
            inLiteral = true;
        } else if (inLiteral && ch == QLatin1Char('\'')) {
            current += ch;
            // A doubled quote is an escaped quote inside the literal, so both characters are kept
            // and the literal goes on.
            if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                current += sql.at(++i);
                continue;
            }
            pieces.append({current, true});
            current.clear();
            inLiteral = false;
        } else {
            current += ch;
        }
    }
    // Stores whatever is left: a code tail, or an unclosed literal.
    pieces.append({current, inLiteral});
    return pieces;
}

// Applied only to code pieces, so text inside literals is never changed. The Convert pattern takes
// only an argument without parentheses: Convert(numeric(10,2), Qty) becomes CAST(Qty AS REAL),
// while Convert(numeric(10,2), abs(Qty)) is left unchanged.
QString rewriteCode(QString code)
{
    static const QRegularExpression dbo(QStringLiteral("\\bdbo\\."), Insensitive);
    static const QRegularExpression isnull(QStringLiteral("\\bisnull\\s*\\("), Insensitive);
    static const QRegularExpression convert(
        QStringLiteral("\\bConvert\\s*\\(\\s*numeric\\s*\\(\\s*\\d+\\s*,\\s*\\d+\\s*\\)\\s*,\\s*([^()]+?)\\s*\\)"),
        Insensitive);
    code.replace(dbo, QString());
    code.replace(isnull, QStringLiteral("ifnull("));
    code.replace(convert, QStringLiteral("CAST(\\1 AS REAL)"));
    return code;
}

class ErpStandInDriver;

// Runs the whole statement inside reset and buffers every row in m_rows, so each fetch only moves
// at() within that buffer.
class ErpStandInResult : public QSqlResult
{
  public:
    explicit ErpStandInResult(const ErpStandInDriver *driver);

  protected:
    bool reset(const QString &sql) override;
    bool fetch(int i) override
    {
        if (i < 0 || i >= m_rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(int(m_rows.size()) - 1); }
    // An out-of-range row or column gives an invalid QVariant through value() instead of failing.
    QVariant data(int i) override { return m_rows.value(at()).value(i); }
    bool isNull(int i) override { return data(i).isNull(); }
    // Qt's convention: -1 means the size is not known, which here applies to any non-select
    // statement.
    int size() override { return isSelect() ? int(m_rows.size()) : -1; }
    int numRowsAffected() override { return m_affected; }
    QSqlRecord record() const override { return m_record; }
    // The statement's cancel, as a driver hands it to another thread: a statement waiting in a hang fails.
    QVariant handle() const override
    {
        // The closure holds its own reference to the flag, so it stays usable after the result is
        // gone. It sets the flag under the lock and wakes the waiters so that the wait loop in
        // reset checks it again.
        return QVariant::fromValue(std::function<void()>([cancelled = m_cancelled] {
            QMutexLocker lock(&StateLock);
            *cancelled = true;
            HangsChanged.wakeAll();
        }));
    }

  private:
    // Puts the message in both the driver and database text, and returns false so that callers can
    // write "return fail(...)".
    bool fail(const QString &message)
    {
        setLastError(QSqlError(message, message, QSqlError::StatementError));
        return false;
    }
    bool runSchemaBlock(const ErpSchemaBlock &block);
    QSqlDatabase inner() const;

    QList<QVariantList> m_rows;
    QSqlRecord m_record;
    int m_affected = -1;
    // Shared so that a cancel closure from handle() can outlive this result.
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false); // with StateLock
};

class ErpStandInDriver : public QSqlDriver
{
  public:
    // A process-wide counter gives each driver its own inner connection name (the first is
    // "ErpStandInInner#1"), so no two outer connections share an inner QSqlDatabase.
    ErpStandInDriver()
    {
        static QAtomicInteger<quint64> counter;
        m_innerName = QStringLiteral("ErpStandInInner#%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    }
    ~ErpStandInDriver() override { close(); }

    bool hasFeature(DriverFeature feature) const override
    {
        // Without PreparedQueries, QSqlResult puts the bound values into the statement text
        // itself, so reset receives and records the finished text.
        return feature == Unicode || feature == PositionalPlaceholders;
    }

    // Host and port are ignored, and db must be a file path. For "Timeout=15;X=1" the limit
    // becomes 15 seconds. A value that is not a number reads as 0, which means no limit, and the
    // last Timeout given wins.
    bool open(const QString &db, const QString &user, const QString &password, const QString &, int,
              const QString &options) override
    {
        close();
        m_queryTimeout = 0;
        for (const QString &option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (option.section(QLatin1Char('='), 0, 0)
                    .trimmed()
                    .compare(QLatin1String("Timeout"), Qt::CaseInsensitive) == 0)
                m_queryTimeout = option.section(QLatin1Char('='), 1).trimmed().toInt();
        // Safe here, unlike in close(): no connection lock is held while a database opens.
        QSqlDatabase::removeDatabase(m_innerName);
        // Checked before SQLite opens the path, since SQLite would otherwise create a new empty
        // file for a missing name.
        if (!QFileInfo(db).isFile())
            return openFailed(QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                                  .arg(QFileInfo(db).fileName()));
        m_inner = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_innerName);
        m_inner.setDatabaseName(db);
        if (!m_inner.open())
            return openFailed(m_inner.lastError().text());
        QSqlQuery login(m_inner);
        // Fixtures without StandInLogins accept any user name and password.
        if (m_inner.tables().contains(QStringLiteral("StandInLogins"))) {
            login.prepare(QStringLiteral("select count(*) from StandInLogins where UserName = ? and Password = ?"));
            login.addBindValue(user);
            login.addBindValue(password);
            // A failed query, no row, or a count of zero are all reported as a failed login for
            // that user.
            if (!login.exec() || !login.next() || login.value(0).toInt() == 0)
                return openFailed(QStringLiteral("Login failed for user '%1'.").arg(user));
        }
        setOpen(true);
        setOpenError(false);
        // Recorded for reset, which refuses statements from any other thread.
        m_openThread = QThread::currentThread();
        return true;
    }

    // close() also runs while Qt removes the outer connection under its registry lock, so the inner
    // connection's name is released only by the next open().
    void close() override
    {
        if (m_inner.isValid()) {
            m_inner.close();
            m_inner = QSqlDatabase();
        }
        setOpen(false);
    }

    QSqlResult *createResult() const override { return new ErpStandInResult(this); }

    QSqlDatabase inner() const { return m_inner; }
    // The thread that opened the connection: the only one Qt SQL lets use it.
    QThread *openThread() const { return m_openThread; }
    // The statement time limit in seconds, 0 for none.
    int queryTimeout() const { return m_queryTimeout; }

  private:
    // Leaves the inner name registered, and the next open() removes it. The error is a
    // ConnectionError, unlike the StatementError that statements give.
    bool openFailed(const QString &message)
    {
        if (m_inner.isValid()) {
            m_inner.close();
            m_inner = QSqlDatabase();
        }
        setLastError(QSqlError(message, message, QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }

    QString m_innerName;
    QSqlDatabase m_inner;
    QThread *m_openThread = nullptr;
    int m_queryTimeout = 0;
};

ErpStandInResult::ErpStandInResult(const ErpStandInDriver *driver) : QSqlResult(driver) {}

QSqlDatabase ErpStandInResult::inner() const
{
    return static_cast<const ErpStandInDriver *>(driver())->inner();
}

// Clears the previous results first, so a failing statement leaves no stale rows behind.
// Statements are recorded before the injected checks, so failed and hung ones still appear in the
// list. Failures are checked before hangs, so a statement matching both fails at once.
bool ErpStandInResult::reset(const QString &sql)
{
    m_rows.clear();
    m_record.clear();
    m_affected = -1;
    setAt(QSql::BeforeFirstRow);
    setActive(false);
    {
        QMutexLocker lock(&StateLock);
        Statements << sql;
        for (auto it = Failures.cbegin(); it != Failures.cend(); ++it)
            if (sql.contains(it.key()))
                return fail(it.value());
        // Evaluated again after every wake-up, because a test may clear the hangs while the
        // statement waits.
        const auto hangs = [&sql] {
            return std::any_of(Hangs.cbegin(), Hangs.cend(), [&sql](const QString &f) { return sql.contains(f); });
        };
        if (hangs()) {
            const int limit = static_cast<const ErpStandInDriver *>(driver())->queryTimeout();
            // With Timeout=2 the deadline is 2000 ms from now. A limit of 0 or less waits with no
            // deadline.
            QDeadlineTimer deadline = limit > 0 ? QDeadlineTimer(limit * 1000) : QDeadlineTimer::Forever;
            ++Hanging;
            // The wait releases StateLock while blocked, so the setters and the cancel closure can
            // take it. The loop also absorbs spurious wake-ups.
            while (hangs() && !*m_cancelled && !deadline.hasExpired())
                HangsChanged.wait(&StateLock, deadline);
            --Hanging;
            // Cancelling wins over an expired deadline. If the hang was cleared instead, the code
            // falls through and the statement runs normally.
            if (*m_cancelled)
                return fail(CancelledText);
            if (hangs())
                return fail(TimeoutText);
        }
    }
    // A real driver gives no promise for a connection used from another thread; here it always fails.
    if (static_cast<const ErpStandInDriver *>(driver())->openThread() != QThread::currentThread())
        return fail(QStringLiteral("The connection was opened on another thread."));

    ErpSchemaBlock block;
    // SQLite cannot run this T-SQL conditional block, so the driver carries it out step by step.
    // The result has no rows, and the affected count stays -1.
    if (parseErpSchemaBlock(sql, block)) {
        if (!runSchemaBlock(block))
            return false;
        setSelect(false);
        setActive(true);
        return true;
    }

    QSqlQuery query(inner());
    // Forward-only is enough, because the rows are read once and copied.
    query.setForwardOnly(true);
    if (!query.exec(rewriteErpSqlForSQLite(sql)))
        return fail(query.lastError().databaseText());
    setSelect(query.isSelect());
    m_record = query.record();
    // Copies everything now, so the inner query is finished before reset returns.
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < m_record.count(); ++i)
            row << query.value(i);
        m_rows << row;
    }
    m_affected = query.numRowsAffected();
    setActive(true);
    return true;
}

bool ErpStandInResult::runSchemaBlock(const ErpSchemaBlock &block)
{
    const QSqlDatabase db = inner();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(block.checkTable)))
        return fail(query.lastError().databaseText());
    while (query.next())
        if (query.value(1).toString().compare(block.checkColumn, Qt::CaseInsensitive) == 0)
            return true; // already there: the block does nothing

    // The existence check uses the table being altered, which may differ from the table named in
    // the lookup.
    if (!db.tables().contains(block.table, Qt::CaseInsensitive))
        return fail(QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not have "
                                   "permissions.")
                        .arg(block.table));
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS StandInDefaultConstraints (ConstraintName TEXT "
                                   "PRIMARY KEY, TableName TEXT, ColumnName TEXT, DefaultValue TEXT)")))
        return fail(query.lastError().databaseText());
    // Constraint names are unique across every table, as SQL Server's object names are.
    query.prepare(QStringLiteral("select count(*) from StandInDefaultConstraints where ConstraintName = ?"));
    query.addBindValue(block.constraint);
    if (!query.exec() || !query.next())
        return fail(query.lastError().databaseText());
    if (query.value(0).toInt() > 0)
        return fail(QStringLiteral("There is already an object named '%1' in the database.").arg(block.constraint));

    // Only "int" is mapped; other types such as "bit" go to SQLite as written.
    const QString type =
        block.type.compare(QLatin1String("int"), Qt::CaseInsensitive) == 0 ? QStringLiteral("INTEGER") : block.type;
    // For table Parts, column Flag, type int and default 0 this runs "ALTER TABLE Parts ADD COLUMN
    // Flag INTEGER NOT NULL DEFAULT 0". SQLite accepts a NOT NULL column here only because a
    // default is given.
    if (!query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 NOT NULL DEFAULT %4")
                        .arg(block.table, block.column, type, block.defaultValue)))
        return fail(query.lastError().databaseText());
    query.prepare(QStringLiteral("insert into StandInDefaultConstraints values (?, ?, ?, ?)"));
    for (const QString &value : {block.constraint, block.table, block.column, block.defaultValue})
        query.addBindValue(value);
    if (!query.exec())
        return fail(query.lastError().databaseText());
    return true;
}

} // namespace

// Example: "select top 5 Name + ' x' from dbo.Parts". The code piece before the literal has its
// trailing "+" turned into " || ", and "dbo." is dropped from the code after it. The joined text
// "select top 5 Name  || ' x' from Parts" then becomes "select Name  || ' x' from Parts LIMIT 5".
// A "+" between two non-literals, as in "a + b", stays an addition.
QString rewriteErpSqlForSQLite(const QString &sql)
{
    QList<Piece> pieces = splitLiterals(sql);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        Piece &piece = pieces[i];
        if (piece.literal)
            continue;
        piece.text = rewriteCode(piece.text);
        // String concatenation: only a "+" right next to a literal is taken for one.
        static const QRegularExpression plusBefore(QStringLiteral("\\+\\s*$"));
        static const QRegularExpression plusAfter(QStringLiteral("^\\s*\\+"));
        if (i + 1 < pieces.size() && pieces.at(i + 1).literal)
            piece.text.replace(plusBefore, QStringLiteral(" || "));
        if (i > 0 && pieces.at(i - 1).literal)
            piece.text.replace(plusAfter, QStringLiteral(" || "));
    }
    QString text;
    for (const Piece &piece : std::as_const(pieces))
        text += piece.text;

    // Runs on the joined text, literals included, and everything after "top N" up to the end of
    // the statement is moved, so LIMIT always goes at the very end.
    static const QRegularExpression top(QStringLiteral("\\bselect\\s+top\\s+(\\d+)\\s+(.*)$"),
                                        Insensitive | QRegularExpression::DotMatchesEverythingOption);
    text.replace(top, QStringLiteral("select \\2 LIMIT \\1"));
    return text;
}

// Returns false, leaving block unchanged, when the outer shape or either lookup does not match;
// such text is then rewritten as ordinary SQL. The lookup condition is captured greedily up to the
// last ")" before "begin". The type must be a single word, so "numeric(10,2)" does not match. The
// default must be a single token without spaces, such as 0.
bool parseErpSchemaBlock(const QString &sql, ErpSchemaBlock &block)
{
    static const QRegularExpression shape(
        QStringLiteral(
            "^\\s*if\\s+not\\s+exists\\s*\\((.*)\\)\\s*begin\\s+alter\\s+table\\s+(?:dbo\\.)?(\\w+)\\s+add\\s+"
            "(\\w+)\\s+(\\w+)\\s+not\\s+null\\s+constraint\\s+(\\w+)\\s+default\\s+(\\S+)\\s+end\\s*$"),
        Insensitive | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression table(
        QStringLiteral("(?:\\bo\\.name\\s*=\\s*'|object_id\\s*\\(\\s*'(?:dbo\\.)?)(\\w+)'"), Insensitive);
    // The lookbehind rejects "o.name", so the table lookup is never taken for the column; "name =
    // 'C'" and "c.name = 'C'" both match.
    static const QRegularExpression column(QStringLiteral("(?<![\\w.])(?:c\\.)?name\\s*=\\s*'(\\w+)'"), Insensitive);

    const QRegularExpressionMatch match = shape.match(sql);
    if (!match.hasMatch())
        return false;
    const QString condition = match.captured(1);
    const QRegularExpressionMatch tableMatch = table.match(condition);
    const QRegularExpressionMatch columnMatch = column.match(condition);
    if (!tableMatch.hasMatch() || !columnMatch.hasMatch())
        return false;
    block.checkTable = tableMatch.captured(1);
    block.checkColumn = columnMatch.captured(1);
    block.table = match.captured(2);
    block.column = match.captured(3);
    block.type = match.captured(4);
    block.constraint = match.captured(5);
    block.defaultValue = match.captured(6);
    return true;
}

void registerErpStandInDriver()
{
    // The static initializer runs only once, even with concurrent callers. Qt SQL keeps the
    // creator for the rest of the process.
    static const bool registered = [] {
        QSqlDatabase::registerSqlDriver(QLatin1String(ErpStandInDriverName), new QSqlDriverCreator<ErpStandInDriver>);
        return true;
    }();
    Q_UNUSED(registered);
}

void useErpStandIn()
{
    registerErpStandInDriver();
    // Set for the whole process, so the setting stays in force for every later test in the same
    // executable.
    qputenv("VANTREL_ERP_SQL_DRIVER", ErpStandInDriverName);
}

QStringList erpStandInStatements()
{
    QMutexLocker lock(&StateLock);
    return Statements;
}

void clearErpStandInStatements()
{
    QMutexLocker lock(&StateLock);
    Statements.clear();
}

void setErpStandInFailure(const QString &fragment, const QString &message)
{
    QMutexLocker lock(&StateLock);
    Failures.insert(fragment, message);
}

// Builds the error the same way fail() does, so a test can compare the result with
// lastError().text().
QString erpStandInFailureText(const QString &message)
{
    return QSqlError(message, message, QSqlError::StatementError).text();
}

void clearErpStandInFailures()
{
    QMutexLocker lock(&StateLock);
    Failures.clear();
}

void setErpStandInHang(const QString &fragment)
{
    QMutexLocker lock(&StateLock);
    Hangs << fragment;
    // Waiters wake up, find that they still match a hang, and go on waiting.
    HangsChanged.wakeAll();
}

void clearErpStandInHangs()
{
    QMutexLocker lock(&StateLock);
    Hangs.clear();
    // Every waiting statement that no longer matches a hang leaves the loop and runs normally.
    HangsChanged.wakeAll();
}

int erpStandInHanging()
{
    QMutexLocker lock(&StateLock);
    // Lets a test wait until a statement is really blocked before it cancels it or clears the
    // hang.
    return Hanging;
}
