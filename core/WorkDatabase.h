#pragma once

#include <QString>

class DbConnection;
class DataSet;

// The local work database: the SQLite file "Data.db" in the program's folder with the one table
// PartsInfo. The online ERP and Excel search forms keep the part rows of their grid there: the grid's data
// set is opened on an empty selection of the table and every row appended and posted to it is inserted at
// once. Nothing reads the stored rows back, so the grid only ever shows the latest search or load.

// The work database's file. It lives beside the executable, however the program was started (a desktop
// session's autostart or a launcher leaves the current folder elsewhere), so every start finds the same rows.
QString WorkDatabaseFileName();

// The create statements of the two forms; they differ by one blank and create the same table.
QString WorkDBCreateTextOnline();
QString WorkDBCreateTextExcel();

// The existence test of the table and the empty selection the grid data set is opened on.
QString WorkDBTableExistsStatement();
QString WorkDBAppendStatement();

// Empties the connection's parameters, disconnects when asked (which closes every data set on it), sets
// the four parameters of the work database and connects; the file is created when missing. Errors of the
// database come out as Exception.
void ConnectWorkDB(DbConnection &connection, bool disconnectFirst);

// Creates the table with createText when the existence test, run on existsQuery, finds none. When the test
// cannot be opened nothing is created.
void CheckPartsInfoTable(DbConnection &connection, DataSet &existsQuery, const QString &createText);

// Opens the grid data set (its fields defined already) empty, with PartsInfo as the target of the inserts
// that its posted appends generate; true when it is open afterwards.
bool OpenPartsInfoSelection(DataSet &dataSet);
