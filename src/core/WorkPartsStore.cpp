/*
 * Stores part rows in the SQLite work database through one DbConnection. The order of use is:
 * connect (or let requireConnected open the connection), ensureTable, openForAppend, then append
 * or appendConverted for each row, optionally between startTransaction and commit. The insert is
 * prepared on the first append and reused after that. stopAppending drops it whenever the
 * connection changes or appending starts again. Before each insert, the required fields are
 * checked.
 */
#include "core/WorkPartsStore.h"

#include "core/WorkDatabase.h"
#include "platform/db/DbConnection.h"
#include "platform/db/PreparedInsert.h"

#include <QSqlQuery>

namespace
{
bool isMissing(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

Outcome notAppending()
{
    return Outcome::defaultError(QStringLiteral("PartsInfo: the work database is not open for appending"));
}
} // namespace

// By default, the fields that partRowFields() marks as required must have a value.
WorkPartsStore::WorkPartsStore(QString fileName) : m_fileName(std::move(fileName)), m_connection(new DbConnection)
{
    for (int i = 0; i < partRowFields().size(); ++i)
        if (partRowFields().at(i).required)
            m_required << i;
}

// Replaces the default set; a name that is not a field is ignored.
void WorkPartsStore::setRequiredFields(const QStringList &names)
{
    // In the fields' order: of several missing values the first field's is named.
    m_required.clear();
    for (int i = 0; i < partRowFields().size(); ++i)
        if (names.contains(partRowFields().at(i).name))
            m_required << i;
}

WorkPartsStore::~WorkPartsStore() = default;

Outcome WorkPartsStore::connect(bool reconnect)
{
    // The prepared insert belongs to the connection that goes now.
    stopAppending();
    DbConnection &connection = *m_connection;
    if (reconnect)
        connection.close();
    connection.connectionSettings = {.driver = DbDriver::Sqlite, .database = m_fileName};
    return connection.open();
}

void WorkPartsStore::close()
{
    stopAppending();
    m_connection->close();
}

bool WorkPartsStore::connected() const
{
    return m_connection->connected();
}

Outcome WorkPartsStore::requireConnected()
{
    if (m_connection->connected())
        return Outcome::goOn();
    return m_connection->open();
}

Outcome WorkPartsStore::ensureTable(const QString &createText)
{
    if (Outcome connected = requireConnected(); !connected.goesOn())
        return connected;
    QSqlQuery exists(m_connection->database());
    exists.setForwardOnly(true);
    if (!exists.exec(workDBTableExistsStatement()))
        return Outcome::defaultError(sqlErrorText(exists.lastError()));
    if (exists.next())
        return Outcome::goOn();
    // Ends the selection, so it is no longer active on the database while the create runs.
    exists.finish();
    QSqlQuery create(m_connection->database());
    if (!create.exec(createText))
        return Outcome::defaultError(sqlErrorText(create.lastError()));
    return Outcome::goOn();
}

Outcome WorkPartsStore::openForAppend()
{
    stopAppending();
    if (Outcome connected = requireConnected(); !connected.goesOn())
        return connected;
    QSqlQuery selection(m_connection->database());
    selection.setForwardOnly(true);
    if (!selection.exec(workDBAppendStatement()))
        return Outcome::defaultError(sqlErrorText(selection.lastError()));
    // Set only when the selection succeeds; append refuses rows until then.
    m_appending = true;
    return Outcome::goOn();
}

void WorkPartsStore::stopAppending()
{
    m_insert.reset();
    m_appending = false;
}

// Returns the converted values, so the caller holds what was actually stored.
Result<PartRowValues> WorkPartsStore::append(PartRowValues row)
{
    if (!m_appending || !m_connection->connected())
        return notAppending();
    PartRowValues values = convertedPartRow(std::move(row));
    if (Outcome appended = appendConverted(values); !appended.goesOn())
        return appended;
    return values;
}

Outcome WorkPartsStore::appendConverted(const PartRowValues &values)
{
    if (!m_appending || !m_connection->connected())
        return notAppending();
    // A value counts as missing only when it is invalid or null; an empty string passes.
    for (const int field : std::as_const(m_required))
        if (isMissing(values.at(field)))
            return Outcome::defaultError(
                QStringLiteral("Field '%1' must have a value").arg(partRowFields().at(field).name));
    const QVector<int> &stored = workDBInsertFields();
    // Prepared once per openForAppend, with one parameter for each stored field.
    if (!m_insert) {
        Result<std::unique_ptr<PreparedInsert>> prepared =
            PreparedInsert::prepare(m_connection->database(), workDBInsertStatement(), int(stored.size()));
        if (!prepared.goesOn())
            return prepared.outcome();
        m_insert = std::move(prepared).value();
    }
    // Parameter i takes the value of field stored[i]: with stored {0, 1, 3}, parameter 2 gets
    // field 3.
    return m_insert->exec([&](int i) -> const QVariant & { return values.at(stored.at(i)); });
}

Outcome WorkPartsStore::startTransaction()
{
    return m_connection->startTransaction();
}

Outcome WorkPartsStore::commit()
{
    return m_connection->commit();
}
