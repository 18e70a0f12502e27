/*
 * Holds a query's result in memory as rows of QVariant and lets code browse, edit and append them,
 * writing appended rows to a table when one is named. Open runs the SQL through the DbConnection
 * and either builds DataField objects from the result columns or maps fields declared with
 * DefineField onto them by name, converting values to the declared types. Each DataField reads and
 * writes only through its DataSet's current row. The state (Closed, Browsing, Editing, Inserting)
 * decides which calls are allowed, and moving or appending first posts a pending edit.
 */
#include "platform/db/DataSet.h"

#include "platform/base/Abort.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/DbConnection.h"
#include "platform/db/PreparedInsert.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace
{

// Unsigned and boolean columns read as Integer, and any type not listed, dates included, reads as
// Text.
FieldType TypeOf(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::Bool: return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::LargeInteger;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Real;
    default: return FieldType::Text;
    }
}

bool IsFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace

// ---- DataField ----

DataField::DataField(DataSet *dataSet, int index, const QString &name, FieldType type, int size)
    : m_dataSet(dataSet), m_index(index), m_name(name), m_type(type), m_size(size)
{
}

// Turns a value into the field's declared type. Null or invalid input gives an invalid QVariant.
QVariant DataField::Converted(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    // A value of the field's own type is kept as it is: a load of many rows sets millions of them.
    const int typeId = value.typeId();
    if ((m_type == FieldType::Text && typeId == QMetaType::QString &&
         (m_size <= 0 || static_cast<const QString *>(value.constData())->size() <= m_size)) ||
        (m_type == FieldType::Integer && typeId == QMetaType::Int) ||
        (m_type == FieldType::LargeInteger && typeId == QMetaType::LongLong) ||
        (m_type == FieldType::Real && typeId == QMetaType::Double))
        return value;
    switch (m_type) {
    case FieldType::Text: {
        // Floating numbers keep 15 significant digits, so 18.400000000000002 becomes "18.4". A
        // size of 5 cuts "abcdefg" to "abcde".
        QString text = IsFloating(value) ? QString::number(value.toDouble(), 'g', 15) : value.toString();
        if (m_size > 0 && text.size() > m_size)
            text.truncate(m_size);
        return text;
    }
    // Values that cannot be read as numbers, such as the text "abc", give 0.
    case FieldType::Integer: return value.toInt();
    case FieldType::LargeInteger: return value.toLongLong();
    case FieldType::Real: return value.toDouble();
    case FieldType::Decimal: {
        // Numeric(24, 6): six decimals at most, so a price computed as 16 * 1.15 reads 18.4 in the grid and the
        // uploads, not 18.400000000000002.
        const double number = value.toDouble();
        // Numbers of magnitude 1e12 or more come back unrounded.
        return std::abs(number) < 1e12 ? std::round(number * 1e6) / 1e6 : number;
    }
    }
    return value;
}

QVariant DataField::Value() const
{
    // With no current row the value is invalid, so IsNull reports true and AsString gives an empty
    // string.
    return m_dataSet->CurrentValue(m_index);
}

bool DataField::IsNull() const
{
    const QVariant value = Value();
    return !value.isValid() || value.isNull();
}

QString DataField::AsString() const
{
    const QVariant value = Value();
    if (!value.isValid() || value.isNull())
        return {};
    if (IsFloating(value))
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

int DataField::AsInteger() const
{
    const QVariant value = Value();
    // Text is trimmed and then parsed. Text that is not a number reads 0.
    return value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt() : value.toInt();
}

qint64 DataField::AsLargeInt() const
{
    const QVariant value = Value();
    return value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong() : value.toLongLong();
}

void DataField::SetValue(const QVariant &value)
{
    // Only fields declared with DefineField convert the value; fields made from query columns
    // store it as given. Throws unless the set is editing or inserting.
    m_dataSet->SetCurrentValue(m_index, m_dataSet->m_persistentFields ? Converted(value) : value);
}

// ---- DataSet ----

DataSet::DataSet(QObject *owner, DbConnection *connection) : QObject(owner)
{
    SetConnection(connection);
}

DataSet::~DataSet() = default;

void DataSet::SetConnection(DbConnection *connection)
{
    // A prepared insert belongs to the old connection's database, so it is dropped first. The set
    // then follows only the new connection's Closing signal.
    ReleaseInsert();
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    m_connection = connection;
    if (m_connection)
        connect(m_connection, &DbConnection::Closing, this, &DataSet::Close);
}

DataField &DataSet::DefineField(const QString &name, FieldType type, int size)
{
    // The first declared field drops the fields an earlier Open made from columns. Each further
    // call appends, and a field's index is its position in the list.
    if (!m_persistentFields)
        m_fields.clear();
    m_persistentFields = true;
    m_fields.push_back(std::unique_ptr<DataField>(new DataField(this, int(m_fields.size()), name, type, size)));
    return *m_fields.back();
}

void DataSet::Open(const QString &sql)
{
    SQL = QStringList{sql};
    Open();
}

void DataSet::Open()
{
    WaitCursor wait;
    // Close empties the rows and, when no fields are declared, the field list, so the result is
    // built afresh.
    Close();
    if (!m_connection)
        throw Exception(objectName() + QStringLiteral(": Connection is not defined"));
    if (!m_connection->Connected())
        m_connection->Open();

    QSqlQuery query(m_connection->Database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.exec(SQLText()))
        throw Exception(SqlErrorText(query.lastError()));
    // A statement that yields no result set is an error here; ExecSQL is the call for those.
    if (!query.isSelect())
        throw Exception(objectName() + QStringLiteral(": the command returned no result set"));

    const QSqlRecord record = query.record();
    QVector<int> columnOf;
    if (m_persistentFields) {
        for (const auto &field : m_fields) {
            // A declared field with no matching column ends the open with an exception. Columns
            // that no field names are left out.
            const int column = record.indexOf(field->FieldName());
            if (column < 0)
                throw Exception(QStringLiteral("%1: Field '%2' not found").arg(objectName(), field->FieldName()));
            columnOf << column;
        }
    } else {
        for (int i = 0; i < record.count(); ++i) {
            m_fields.push_back(std::unique_ptr<DataField>(
                new DataField(this, i, record.fieldName(i), TypeOf(record.field(i).metaType()), 0)));
            columnOf << i;
        }
    }

    while (query.next()) {
        // A row holds one value per field, in field order, whatever the column order of the
        // result.
        QVector<QVariant> row(int(m_fields.size()));
        for (int i = 0; i < row.size(); ++i) {
            const QVariant value = query.value(columnOf.at(i));
            row[i] = m_persistentFields ? m_fields[i]->Converted(value) : value;
        }
        m_rows << row;
    }
    m_state = Browsing;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    emit DataSetChanged();
}

int DataSet::ExecSQL()
{
    WaitCursor wait;
    if (!m_connection)
        throw Exception(objectName() + QStringLiteral(": Connection is not defined"));
    if (!m_connection->Connected())
        m_connection->Open();
    QSqlQuery query(m_connection->Database());
    if (!query.exec(SQLText()))
        throw Exception(SqlErrorText(query.lastError()));
    // This is the driver's count of affected rows, which is -1 when it cannot tell.
    return query.numRowsAffected();
}

void DataSet::ExecSQL(const QString &sql)
{
    SQL = QStringList{sql};
    ExecSQL();
}

void DataSet::Close()
{
    // Also when closed already: the connection closes its data sets before it goes, and no prepared
    // statement may outlive it.
    ReleaseInsert();
    if (m_state == Closed)
        return;
    m_state = Closed;
    m_rows.clear();
    m_savedRow.clear();
    m_current = -1;
    m_eof = true;
    // Declared fields stay for the next Open; fields made from columns go with the rows.
    if (!m_persistentFields)
        m_fields.clear();
    emit DataSetChanged();
}

void DataSet::RequireActive() const
{
    if (m_state == Closed)
        throw Exception(objectName() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
}

void DataSet::RequireBrowse()
{
    RequireActive();
    // A pending edit or insert is posted before the cursor moves. If Post throws, for example on
    // an empty required field, the move does not happen.
    if (m_state == Editing || m_state == Inserting)
        Post();
}

void DataSet::MoveTo(int row)
{
    RequireBrowse();
    if (m_rows.isEmpty())
        return;
    // With 5 rows, MoveTo(9) lands on row 4 and MoveTo(-1) on row 0.
    m_current = qBound(0, row, int(m_rows.size()) - 1);
}

void DataSet::First()
{
    MoveTo(0);
    // EOF is cleared here, so a loop of First and then Next until EOF visits each row once.
    m_eof = m_rows.isEmpty();
}

void DataSet::Next()
{
    RequireBrowse();
    if (m_current + 1 < m_rows.size()) {
        MoveTo(m_current + 1);
    } else {
        // On the last row the cursor stays where it is and only EOF is set.
        m_eof = true;
    }
}

DataField *DataSet::FindField(const QString &name) const
{
    // Names match regardless of case, and the first match wins.
    for (const auto &field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

DataField &DataSet::FieldByName(const QString &name) const
{
    if (DataField *field = FindField(name))
        return *field;
    throw Exception(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
}

QVariant DataSet::ValueAt(int row, int field) const
{
    // An out-of-range row or field gives an invalid QVariant instead of throwing.
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_rows.at(row).size())
        return {};
    return m_rows.at(row).at(field);
}

QVariant DataSet::CurrentValue(int field) const
{
    return m_current < 0 ? QVariant() : ValueAt(m_current, field);
}

void DataSet::SetCurrentValue(int field, const QVariant &value)
{
    if (m_state != Editing && m_state != Inserting)
        throw Exception(objectName() + QStringLiteral(": Dataset not in edit or insert mode"));
    m_rows[m_current][field] = value;
}

void DataSet::Edit()
{
    RequireActive();
    if (m_state == Editing || m_state == Inserting)
        return;
    // An empty set has no row to edit, so Edit appends one instead.
    if (m_rows.isEmpty()) {
        Append();
        return;
    }
    // The row's values are saved so Cancel can restore them.
    m_savedRow = m_rows.at(m_current);
    m_state = Editing;
}

void DataSet::Append()
{
    RequireBrowse();
    // The new row goes at the end, with every value invalid, that is, null.
    m_rows << QVector<QVariant>(int(m_fields.size()));
    m_current = int(m_rows.size()) - 1;
    m_state = Inserting;
    m_eof = false;
    emit DataSetChanged();
}

void DataSet::ReleaseInsert()
{
    m_insert.reset();
    m_insertTable.clear();
    m_insertFields.clear();
}

void DataSet::InsertCurrent()
{
    // The prepared statement still serves when the table and the fields written are those it was made for.
    bool prepared = m_insert && m_insertTable == UpdateTableName;
    // Checks the InUpdate fields in order against the statement's field list. For a list [0, 2]
    // with fields 0, 2 and 3 marked, the third finds no entry, so a new statement is made.
    qsizetype written = 0;
    for (const auto &field : m_fields) {
        if (!prepared || !field->InUpdate)
            continue;
        prepared = written < m_insertFields.size() && m_insertFields.at(written) == field->m_index;
        ++written;
    }
    if (!prepared || written != m_insertFields.size()) {
        QVector<int> fields;
        for (const auto &field : m_fields)
            if (field->InUpdate)
                fields << field->m_index;
        ReleaseInsert();
        QStringList names;
        QStringList marks;
        for (const int field : std::as_const(fields)) {
            names << m_fields[field]->FieldName();
            marks << QStringLiteral("?");
        }
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(UpdateTableName, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // The statement is kept and reused for later rows posted to the same table with the same
        // fields.
        m_insert = std::make_unique<PreparedInsert>(m_connection->Database(), sql, int(fields.size()));
        m_insertTable = UpdateTableName;
        m_insertFields = fields;
    }
    const QVector<QVariant> &values = m_rows.at(m_current);
    // Parameter i takes the current row's value of the i-th field in the statement's list.
    m_insert->Exec([&](int i) -> const QVariant & { return values.at(m_insertFields.at(i)); });
}

void DataSet::Post()
{
    RequireActive();
    if (m_state == Browsing)
        return;
    for (const auto &field : m_fields)
        if (field->Required && field->IsNull())
            throw Exception(QStringLiteral("Field '%1' must have a value").arg(field->FieldName()));
    // Only an inserted row, and only when UpdateTableName is set, reaches the database. Edits stay
    // in memory.
    if (m_state == Inserting && !UpdateTableName.isEmpty()) {
        if (!m_connection || !m_connection->Connected())
            throw Exception(objectName() + QStringLiteral(": Connection is not open"));
        InsertCurrent();
    }
    // If the insert throws, the state stays Inserting, so the row can be corrected and posted
    // again or cancelled.
    m_state = Browsing;
    m_savedRow.clear();
    emit RecordChanged(m_current);
}

void DataSet::Cancel()
{
    if (m_state == Inserting) {
        m_rows.removeAt(m_current);
        // The cursor moves to the last row left, or to -1 when no rows are left.
        m_current = int(m_rows.size()) - 1;
        m_state = Browsing;
        m_eof = m_rows.isEmpty();
        emit DataSetChanged();
    } else if (m_state == Editing) {
        m_rows[m_current] = m_savedRow;
        m_savedRow.clear();
        m_state = Browsing;
        emit RecordChanged(m_current);
    }
}
