#pragma once

#include "core/PartRow.h"
#include "platform/base/Outcome.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class DbConnection;

// Reading an ERP database: its statements run through QSqlQuery on the calling thread, which owns the
// connection (Qt SQL lets no other thread use it). Every failure ends in the default error with the
// database's message, so a form or the publishing thread tells the dealer what the server said.

// The rows of a statement, fetched whole: the result's columns (also when there is no row) and each row
// with the values as the driver gave them, numbers as doubles rather than exact decimals.
struct ErpQueryResult {
    QSqlRecord columns;
    QList<QSqlRecord> rows;
};

// Runs a statement that returns rows, opening the connection first when it is closed. A statement that
// returns no rows at all (an update) fails.
Result<ErpQueryResult> runErpQuery(DbConnection &connection, const QString &sql);
// Runs a statement that returns no rows (a schema change, a write-back), opening the connection first when
// it is closed.
Outcome runErpCommand(DbConnection &connection, const QString &sql);

// The value of the named column (compared without regard to case); the default error ": Field '<name>' not
// found" when there is none.
Result<QVariant> erpColumnValue(const QSqlRecord &record, const QString &name);
// The named column's value in the first row (a count's), a null when there is no row; the same error as
// erpColumnValue when there is no such column.
Result<QVariant> erpFirstValue(const ErpQueryResult &result, const QString &name);
// A value as text: numbers in the shortest form (12.000000 reads "12", 12.5 reads "12.5"); a null reads "".
QString erpValueText(const QVariant &value);
// A value as a whole number; text is read without its blanks, a null reads 0.
qint64 erpValueInteger(const QVariant &value);

// The part rows of a result: every part-row field, its value converted as the field holds it
// (partFieldValue); columns the result has beyond them are left out. The error of erpColumnValue when the
// result lacks one of the fields.
Result<QList<PartRowValues>> partRowsOf(const ErpQueryResult &result);
