/*
 * Stores the part rows of a search in the work database through a store that owns its own
 * connection. Connect, EnsureTable and OpenForAppend come before any Append, which throws
 * otherwise. Each Append converts the row, checks the required fields and runs one prepared
 * insert. That insert is made on the first Append and reused until StopAppending, Connect or Close
 * drops it. StartTransaction and Commit pass straight to the connection, so a batch of appends can
 * be committed together.
 */
#include "core/WorkPartsStore.h"

#include "core/WorkDatabase.h"
#include "platform/base/Abort.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/DbConnection.h"
#include "platform/db/PreparedInsert.h"

#include <QSqlQuery>

namespace
{
// An invalid variant and a null one both count as missing.
bool IsMissing(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}
} // namespace

// The required list starts as the indices of the fields marked Required in PartRowFields().
WorkPartsStore::WorkPartsStore() : m_connection(new DbConnection)
{
    for (int i = 0; i < PartRowFields().size(); ++i)
        if (PartRowFields().at(i).Required)
            m_required << i;
}

// The list is replaced, not added to; names that match no field are ignored.
void WorkPartsStore::SetRequiredFields(const QStringList &names)
{
    // In the fields' order: of several missing values the first field's is named.
    m_required.clear();
    for (int i = 0; i < PartRowFields().size(); ++i)
        if (names.contains(PartRowFields().at(i).Name))
            m_required << i;
}

WorkPartsStore::~WorkPartsStore() = default;

void WorkPartsStore::Connect(bool reconnect)
{
    // The prepared insert belongs to the connection that goes now.
    StopAppending();
    DbConnection &connection = *m_connection;
    if (reconnect)
        connection.Close();
    connection.Settings = {.Driver = DbDriver::Sqlite, .Database = WorkDatabaseFileName()};
    connection.Open();
}

void WorkPartsStore::Close()
{
    StopAppending();
    m_connection->Close();
}

bool WorkPartsStore::Connected() const
{
    return m_connection->Connected();
}

// Reopens with whatever Settings already hold, without setting them again.
void WorkPartsStore::RequireConnected()
{
    if (!m_connection->Connected())
        m_connection->Open();
}

void WorkPartsStore::EnsureTable(const QString &createText)
{
    WaitCursor wait;
    RequireConnected();
    QSqlQuery exists(m_connection->Database());
    exists.setForwardOnly(true);
    if (!exists.exec(WorkDBTableExistsStatement()))
        throw Exception(SqlErrorText(exists.lastError()));
    // Any row means the table exists and nothing is created.
    if (exists.next())
        return;
    // The test query is finished before the create statement runs on the same database.
    exists.finish();
    QSqlQuery create(m_connection->Database());
    if (!create.exec(createText))
        throw Exception(SqlErrorText(create.lastError()));
}

void WorkPartsStore::OpenForAppend()
{
    WaitCursor wait;
    StopAppending();
    RequireConnected();
    // The empty selection only proves the table can be read; its result is not kept.
    QSqlQuery selection(m_connection->Database());
    selection.setForwardOnly(true);
    if (!selection.exec(WorkDBAppendStatement()))
        throw Exception(SqlErrorText(selection.lastError()));
    m_appending = true;
}

void WorkPartsStore::StopAppending()
{
    m_insert.reset();
    m_appending = false;
}

PartRowValues WorkPartsStore::Append(PartRowValues row)
{
    if (!m_appending || !m_connection->Connected())
        throw Exception(QStringLiteral("PartsInfo: the work database is not open for appending"));
    // Required fields are checked on the converted values, those that would be stored.
    const PartRowValues values = ConvertedPartRow(std::move(row));
    for (const int field : std::as_const(m_required))
        if (IsMissing(values.at(field)))
            throw Exception(QStringLiteral("Field '%1' must have a value").arg(PartRowFields().at(field).Name));
    // Only the fields WorkDBInsertFields lists are bound, by position: parameter i takes
    // values[stored[i]].
    const QVector<int> &stored = WorkDBInsertFields();
    if (!m_insert)
        m_insert =
            std::make_unique<PreparedInsert>(m_connection->Database(), WorkDBInsertStatement(), int(stored.size()));
    m_insert->Exec([&](int i) -> const QVariant & { return values.at(stored.at(i)); });
    // The converted row is returned, so the caller gets exactly what was inserted.
    return values;
}

void WorkPartsStore::StartTransaction()
{
    m_connection->StartTransaction();
}

void WorkPartsStore::Commit()
{
    m_connection->Commit();
}
