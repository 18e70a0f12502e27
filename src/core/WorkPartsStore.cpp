#include "core/WorkPartsStore.h"

#include "core/WorkDatabase.h"
#include "platform/base/Abort.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/DbConnection.h"
#include "platform/db/PreparedInsert.h"

#include <QSqlQuery>

namespace
{
bool isMissing(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}
} // namespace

WorkPartsStore::WorkPartsStore() : m_connection(new DbConnection)
{
    for (int i = 0; i < partRowFields().size(); ++i)
        if (partRowFields().at(i).required)
            m_required << i;
}

void WorkPartsStore::setRequiredFields(const QStringList &names)
{
    // In the fields' order: of several missing values the first field's is named.
    m_required.clear();
    for (int i = 0; i < partRowFields().size(); ++i)
        if (names.contains(partRowFields().at(i).name))
            m_required << i;
}

WorkPartsStore::~WorkPartsStore() = default;

void WorkPartsStore::connect(bool reconnect)
{
    // The prepared insert belongs to the connection that goes now.
    stopAppending();
    DbConnection &connection = *m_connection;
    if (reconnect)
        connection.close();
    connection.connectionSettings = {.driver = DbDriver::Sqlite, .database = workDatabaseFileName()};
    connection.open();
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

void WorkPartsStore::requireConnected()
{
    if (!m_connection->connected())
        m_connection->open();
}

void WorkPartsStore::ensureTable(const QString &createText)
{
    WaitCursor wait;
    requireConnected();
    QSqlQuery exists(m_connection->database());
    exists.setForwardOnly(true);
    if (!exists.exec(workDBTableExistsStatement()))
        throw Exception(sqlErrorText(exists.lastError()));
    if (exists.next())
        return;
    exists.finish();
    QSqlQuery create(m_connection->database());
    if (!create.exec(createText))
        throw Exception(sqlErrorText(create.lastError()));
}

void WorkPartsStore::openForAppend()
{
    WaitCursor wait;
    stopAppending();
    requireConnected();
    QSqlQuery selection(m_connection->database());
    selection.setForwardOnly(true);
    if (!selection.exec(workDBAppendStatement()))
        throw Exception(sqlErrorText(selection.lastError()));
    m_appending = true;
}

void WorkPartsStore::stopAppending()
{
    m_insert.reset();
    m_appending = false;
}

PartRowValues WorkPartsStore::append(PartRowValues row)
{
    if (!m_appending || !m_connection->connected())
        throw Exception(QStringLiteral("PartsInfo: the work database is not open for appending"));
    const PartRowValues values = convertedPartRow(std::move(row));
    appendConverted(values);
    return values;
}

void WorkPartsStore::appendConverted(const PartRowValues &values)
{
    if (!m_appending || !m_connection->connected())
        throw Exception(QStringLiteral("PartsInfo: the work database is not open for appending"));
    for (const int field : std::as_const(m_required))
        if (isMissing(values.at(field)))
            throw Exception(QStringLiteral("Field '%1' must have a value").arg(partRowFields().at(field).name));
    const QVector<int> &stored = workDBInsertFields();
    if (!m_insert)
        m_insert =
            std::make_unique<PreparedInsert>(m_connection->database(), workDBInsertStatement(), int(stored.size()));
    m_insert->exec([&](int i) -> const QVariant & { return values.at(stored.at(i)); });
}

void WorkPartsStore::startTransaction()
{
    m_connection->startTransaction();
}

void WorkPartsStore::commit()
{
    m_connection->commit();
}
