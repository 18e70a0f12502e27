#include "platform/db/DataSet.h"

#include "platform/db/DbConnection.h"
#include "platform/db/SqliteStatement.h"
#include "platform/base/Abort.h"
#include "platform/base/WaitCursor.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace
{

TFieldType TypeOf(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::Bool: return TFieldType::ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TFieldType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float: return TFieldType::ftFloat;
    default: return TFieldType::ftString;
    }
}

bool IsFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

QString SqlErrorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Database error") : text;
}

} // namespace

// ---- TFDField ----

TFDField::TFDField(DataSet *dataSet, int index, const QString &name, TFieldType type, int size)
    : FDataSet(dataSet), FIndex(index), FName(name), FType(type), FSize(size)
{
}

QVariant TFDField::Converted(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    // A value of the field's own type is kept as it is: a load of many rows sets millions of them.
    const int typeId = value.typeId();
    if ((FType == TFieldType::ftString && typeId == QMetaType::QString &&
         (FSize <= 0 || static_cast<const QString *>(value.constData())->size() <= FSize)) ||
        (FType == TFieldType::ftInteger && typeId == QMetaType::Int) ||
        (FType == TFieldType::ftLargeint && typeId == QMetaType::LongLong) ||
        (FType == TFieldType::ftFloat && typeId == QMetaType::Double))
        return value;
    switch (FType) {
    case TFieldType::ftString: {
        QString text = IsFloating(value) ? QString::number(value.toDouble(), 'g', 15) : value.toString();
        if (FSize > 0 && text.size() > FSize)
            text.truncate(FSize);
        return text;
    }
    case TFieldType::ftInteger: return value.toInt();
    case TFieldType::ftLargeint: return value.toLongLong();
    case TFieldType::ftFloat: return value.toDouble();
    case TFieldType::ftBCD: {
        // Numeric(24, 6): six decimals at most, so a price computed as 16 * 1.15 reads 18.4 in the grid and the
        // uploads, not 18.400000000000002.
        const double number = value.toDouble();
        return std::abs(number) < 1e12 ? std::round(number * 1e6) / 1e6 : number;
    }
    }
    return value;
}

QVariant TFDField::Value() const
{
    return FDataSet->CurrentValue(FIndex);
}

bool TFDField::IsNull() const
{
    const QVariant value = Value();
    return !value.isValid() || value.isNull();
}

QString TFDField::AsString() const
{
    const QVariant value = Value();
    if (!value.isValid() || value.isNull())
        return {};
    if (IsFloating(value))
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

int TFDField::AsInteger() const
{
    const QVariant value = Value();
    return value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt() : value.toInt();
}

qint64 TFDField::AsLargeInt() const
{
    const QVariant value = Value();
    return value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong() : value.toLongLong();
}

void TFDField::SetValue(const QVariant &value)
{
    FDataSet->SetCurrentValue(FIndex, FDataSet->FPersistentFields ? Converted(value) : value);
}

// ---- DataSet ----

DataSet::DataSet(QObject *owner, DbConnection *connection) : QObject(owner)
{
    SetConnection(connection);
}

DataSet::~DataSet() = default;

void DataSet::SetConnection(DbConnection *connection)
{
    ReleaseInsert();
    if (FConnection)
        disconnect(FConnection, nullptr, this, nullptr);
    FConnection = connection;
    if (FConnection)
        connect(FConnection, &DbConnection::Closing, this, &DataSet::Close);
}

TFDField &DataSet::DefineField(const QString &name, TFieldType type, int size)
{
    if (!FPersistentFields)
        FFields.clear();
    FPersistentFields = true;
    FFields.push_back(std::unique_ptr<TFDField>(new TFDField(this, int(FFields.size()), name, type, size)));
    return *FFields.back();
}

void DataSet::Open(const QString &sql)
{
    SQL = QStringList{sql};
    Open();
}

void DataSet::Open()
{
    TWaitCursor wait;
    Close();
    if (!FConnection)
        throw Exception(objectName() + QStringLiteral(": Connection is not defined"));
    if (!FConnection->Connected())
        FConnection->Open();

    QSqlQuery query(FConnection->Database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.exec(SQLText()))
        throw Exception(SqlErrorText(query.lastError()));
    if (!query.isSelect())
        throw Exception(objectName() + QStringLiteral(": the command returned no result set"));

    const QSqlRecord record = query.record();
    QVector<int> columnOf;
    if (FPersistentFields) {
        for (const auto &field : FFields) {
            const int column = record.indexOf(field->FieldName());
            if (column < 0)
                throw Exception(QStringLiteral("%1: Field '%2' not found").arg(objectName(), field->FieldName()));
            columnOf << column;
        }
    } else {
        for (int i = 0; i < record.count(); ++i) {
            FFields.push_back(std::unique_ptr<TFDField>(
                new TFDField(this, i, record.fieldName(i), TypeOf(record.field(i).metaType()), 0)));
            columnOf << i;
        }
    }

    while (query.next()) {
        QVector<QVariant> row(int(FFields.size()));
        for (int i = 0; i < row.size(); ++i) {
            const QVariant value = query.value(columnOf.at(i));
            row[i] = FPersistentFields ? FFields[i]->Converted(value) : value;
        }
        FRows << row;
    }
    FState = dsBrowse;
    FCurrent = FRows.isEmpty() ? -1 : 0;
    FEof = FRows.isEmpty();
    emit DataSetChanged();
}

int DataSet::ExecSQL()
{
    TWaitCursor wait;
    if (!FConnection)
        throw Exception(objectName() + QStringLiteral(": Connection is not defined"));
    if (!FConnection->Connected())
        FConnection->Open();
    QSqlQuery query(FConnection->Database());
    if (!query.exec(SQLText()))
        throw Exception(SqlErrorText(query.lastError()));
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
    if (FState == dsInactive)
        return;
    FState = dsInactive;
    FRows.clear();
    FSavedRow.clear();
    FCurrent = -1;
    FEof = true;
    if (!FPersistentFields)
        FFields.clear();
    emit DataSetChanged();
}

void DataSet::RequireActive() const
{
    if (FState == dsInactive)
        throw Exception(objectName() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
}

void DataSet::RequireBrowse()
{
    RequireActive();
    if (FState == dsEdit || FState == dsInsert)
        Post();
}

void DataSet::MoveTo(int row)
{
    RequireBrowse();
    if (FRows.isEmpty())
        return;
    FCurrent = qBound(0, row, int(FRows.size()) - 1);
}

void DataSet::First()
{
    MoveTo(0);
    FEof = FRows.isEmpty();
}

void DataSet::Next()
{
    RequireBrowse();
    if (FCurrent + 1 < FRows.size()) {
        MoveTo(FCurrent + 1);
    } else {
        FEof = true;
    }
}

TFDField *DataSet::FindField(const QString &name) const
{
    for (const auto &field : FFields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TFDField &DataSet::FieldByName(const QString &name) const
{
    if (TFDField *field = FindField(name))
        return *field;
    throw Exception(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
}

QVariant DataSet::ValueAt(int row, int field) const
{
    if (row < 0 || row >= FRows.size() || field < 0 || field >= FRows.at(row).size())
        return {};
    return FRows.at(row).at(field);
}

QVariant DataSet::CurrentValue(int field) const
{
    return FCurrent < 0 ? QVariant() : ValueAt(FCurrent, field);
}

void DataSet::SetCurrentValue(int field, const QVariant &value)
{
    if (FState != dsEdit && FState != dsInsert)
        throw Exception(objectName() + QStringLiteral(": Dataset not in edit or insert mode"));
    FRows[FCurrent][field] = value;
}

void DataSet::Edit()
{
    RequireActive();
    if (FState == dsEdit || FState == dsInsert)
        return;
    if (FRows.isEmpty()) {
        Append();
        return;
    }
    FSavedRow = FRows.at(FCurrent);
    FState = dsEdit;
}

void DataSet::Append()
{
    RequireBrowse();
    FRows << QVector<QVariant>(int(FFields.size()));
    FCurrent = int(FRows.size()) - 1;
    FState = dsInsert;
    FEof = false;
    emit DataSetChanged();
}

void DataSet::ReleaseInsert()
{
    FDirectInsert.reset();
    FInsert.reset();
    FInsertTable.clear();
    FInsertFields.clear();
}

void DataSet::InsertCurrent()
{
    // The prepared statement still serves when the table and the fields written are those it was made for.
    bool prepared = FInsert && FInsertTable == UpdateTableName;
    qsizetype written = 0;
    for (const auto &field : FFields) {
        if (!prepared || !field->InUpdate)
            continue;
        prepared = written < FInsertFields.size() && FInsertFields.at(written) == field->FIndex;
        ++written;
    }
    if (!prepared || written != FInsertFields.size()) {
        QVector<int> fields;
        for (const auto &field : FFields)
            if (field->InUpdate)
                fields << field->FIndex;
        ReleaseInsert();
        QStringList names;
        QStringList marks;
        for (const int field : std::as_const(fields)) {
            names << FFields[field]->FieldName();
            marks << QStringLiteral("?");
        }
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(UpdateTableName, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        auto insert = std::make_unique<QSqlQuery>(FConnection->Database());
        if (!insert->prepare(sql))
            throw Exception(SqlErrorText(insert->lastError()));
        FDirectInsert = TSqliteStatement::Prepare(FConnection->Database(), sql);
        if (FDirectInsert && FDirectInsert->ParameterCount() != fields.size())
            FDirectInsert.reset();
        FInsert = std::move(insert);
        FInsertTable = UpdateTableName;
        FInsertFields = fields;
    }
    const QVector<QVariant> &values = FRows.at(FCurrent);
    if (FDirectInsert && std::all_of(FInsertFields.cbegin(), FInsertFields.cend(),
                                     [&values](int field) { return TSqliteStatement::Binds(values.at(field)); })) {
        const QSqlError error =
            FDirectInsert->Exec([&](int i) -> const QVariant & { return values.at(FInsertFields.at(i)); });
        if (error.isValid())
            throw Exception(SqlErrorText(error));
        return;
    }
    for (int i = 0; i < FInsertFields.size(); ++i)
        FInsert->bindValue(i, values.at(FInsertFields.at(i)));
    const bool inserted = FInsert->exec();
    const QString error = inserted ? QString() : SqlErrorText(FInsert->lastError());
    // Done with this row: the statement stays prepared for the next one.
    FInsert->finish();
    if (!inserted)
        throw Exception(error);
}

void DataSet::Post()
{
    RequireActive();
    if (FState == dsBrowse)
        return;
    for (const auto &field : FFields)
        if (field->Required && field->IsNull())
            throw Exception(QStringLiteral("Field '%1' must have a value").arg(field->FieldName()));
    if (FState == dsInsert && !UpdateTableName.isEmpty()) {
        if (!FConnection || !FConnection->Connected())
            throw Exception(objectName() + QStringLiteral(": Connection is not open"));
        InsertCurrent();
    }
    FState = dsBrowse;
    FSavedRow.clear();
    emit RecordChanged(FCurrent);
}

void DataSet::Cancel()
{
    if (FState == dsInsert) {
        FRows.removeAt(FCurrent);
        FCurrent = int(FRows.size()) - 1;
        FState = dsBrowse;
        FEof = FRows.isEmpty();
        emit DataSetChanged();
    } else if (FState == dsEdit) {
        FRows[FCurrent] = FSavedRow;
        FSavedRow.clear();
        FState = dsBrowse;
        emit RecordChanged(FCurrent);
    }
}
