#pragma once

#include <QString>
#include <QVector>

// The local work database: the SQLite file "Data.db" in the program's folder with the one table
// PartsInfo. The online ERP and Excel search forms keep the part rows of their grid there (WorkPartsStore):
// every row is inserted as the grid gets it. Nothing reads the stored rows back, so the grid only ever shows
// the latest search or load.

// The work database's file. It lives beside the executable, however the program was started (a desktop
// session's autostart or a launcher leaves the current folder elsewhere), so every start finds the same rows.
QString workDatabaseFileName();

// The create statements of the two forms; they differ by one blank and create the same table.
QString workDBCreateTextOnline();
QString workDBCreateTextExcel();

// The existence test of the table, and the empty selection of the part row's columns that checks the table
// before rows are appended.
QString workDBTableExistsStatement();
QString workDBAppendStatement();

// The insert of an appended part row: every field of partRowFields() but the platform's state, in their order,
// bound by position.
QString workDBInsertStatement();
// The places in partRowFields() of the fields the insert writes, in its order.
const QVector<int> &workDBInsertFields();
