#include "platform/db/SqliteStatement.h"

#include <QCoreApplication>
#include <QSqlDriver>

#include <sqlite3.h>

namespace
{
// Writes the text in UTF-8 at out and returns its size in bytes; -1 (out unchanged in meaning) for a text
// with a surrogate.
qsizetype utf8Size(const QString &text, char *out)
{
    char *at = out;
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code < 0x80) {
            *at++ = char(code);
        } else if (code < 0x800) {
            *at++ = char(0xC0 | (code >> 6));
            *at++ = char(0x80 | (code & 0x3F));
        } else if (code >= 0xD800 && code < 0xE000) {
            return -1;
        } else {
            *at++ = char(0xE0 | (code >> 12));
            *at++ = char(0x80 | ((code >> 6) & 0x3F));
            *at++ = char(0x80 | (code & 0x3F));
        }
    }
    return at - out;
}

bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull() ||
           (value.typeId() == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull());
}
} // namespace

std::unique_ptr<SqliteStatement> SqliteStatement::prepare(const QSqlDatabase &database, const QString &sql)
{
    if (database.driverName() != QLatin1String("QSQLITE") || !database.isOpen() || !database.driver())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    sqlite3_stmt *statement = nullptr;
    const void *tail = nullptr;
    // Prepared as Qt's driver prepares it: the text in UTF-16, one statement only.
    if (!connection ||
        sqlite3_prepare16_v2(connection, sql.constData(), int((sql.size() + 1) * sizeof(QChar)), &statement, &tail) !=
            SQLITE_OK ||
        !statement)
        return nullptr;
    if (tail && !QString(static_cast<const QChar *>(tail)).trimmed().isEmpty()) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::unique_ptr<SqliteStatement>(new SqliteStatement(connection, statement));
}

SqliteStatement::SqliteStatement(sqlite3 *connection, sqlite3_stmt *statement)
    : m_connection(connection), m_statement(statement), m_parameterCount(sqlite3_bind_parameter_count(statement))
{
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::binds(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double: return true;
    default: return value.isNull();
    }
}

bool SqliteStatement::fail(const char *what, QSqlError::ErrorType type, int code)
{
    m_error =
        QSqlError(QCoreApplication::translate("QSQLiteResult", what),
                  QString(static_cast<const QChar *>(sqlite3_errmsg16(m_connection))), type, QString::number(code));
    return false;
}

bool SqliteStatement::giveUp(const char *what, int result)
{
    // As Qt's driver does after a failed reset or bind, the statement is gone: later runs fail.
    fail(what, QSqlError::StatementError, result);
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    return false;
}

bool SqliteStatement::reset()
{
    // A statement given up after a failed bind has no parameters left, as with Qt's driver.
    if (!m_statement) {
        m_error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Parameter count mismatch"), QString(),
                            QSqlError::StatementError);
        return false;
    }
    const int result = sqlite3_reset(m_statement);
    return result == SQLITE_OK || giveUp("Unable to reset statement", result);
}

qsizetype SqliteStatement::utf8Room(const QVariant &value)
{
    // Three bytes at most for each UTF-16 unit that is no surrogate; a text with a surrogate is bound in UTF-16.
    return value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData())->size() * 3 : 0;
}

char *SqliteStatement::textRoom(qsizetype bytes)
{
    if (m_texts.size() < bytes)
        m_texts.resize(qMax(bytes, m_texts.size() * 2));
    return m_texts.data();
}

bool SqliteStatement::bind(int index, const QVariant &value, char *&texts)
{
    int result = SQLITE_OK;
    if (isNullValue(value)) {
        result = sqlite3_bind_null(m_statement, index + 1);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Bool: result = sqlite3_bind_int(m_statement, index + 1, value.toInt()); break;
        case QMetaType::Double: result = sqlite3_bind_double(m_statement, index + 1, value.toDouble()); break;
        case QMetaType::UInt:
        case QMetaType::LongLong: result = sqlite3_bind_int64(m_statement, index + 1, value.toLongLong()); break;
        default: {
            // The file keeps its texts in UTF-8: a text bound in UTF-8 is stored as it is, where one in UTF-16
            // would be converted and copied by SQLite. A text with a surrogate goes in UTF-16 all the same, so
            // that SQLite's own conversion of it (which takes a lone surrogate in its own way) decides what is
            // stored, as it always has. Either text stays where it is until the statement has run.
            const QString *text = static_cast<const QString *>(value.constData());
            const qsizetype size = utf8Size(*text, texts);
            if (size >= 0) {
                result = sqlite3_bind_text(m_statement, index + 1, texts, int(size), SQLITE_STATIC);
                texts += size;
            } else {
                result = sqlite3_bind_text16(m_statement, index + 1, text->unicode(), int(text->size() * sizeof(QChar)),
                                             SQLITE_STATIC);
            }
        }
        }
    }
    return result == SQLITE_OK || giveUp("Unable to bind parameters", result);
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_DONE || result == SQLITE_ROW) {
        sqlite3_reset(m_statement);
        return true;
    }
    // The message first, then the reset, which for a generic error gives the specific one.
    fail("Unable to fetch row", QSqlError::ConnectionError, result);
    const int reset = sqlite3_reset(m_statement);
    if (result == SQLITE_ERROR)
        fail("Unable to fetch row", QSqlError::ConnectionError, reset);
    return false;
}
