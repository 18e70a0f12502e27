/*
 * Builds the statements for the local PartsInfo table and drives the platform's connection and
 * data-set classes over it. ConnectWorkDB opens the file first. CheckPartsInfoTable then creates
 * the table when it is missing, and OpenPartsInfoSelection opens the grid data set on it.
 */
#include "core/WorkDatabase.h"

#include "core/ProgramSettings.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DataSet.h"
#include "platform/base/Abort.h"

namespace
{
// beforeMake is spliced between the Area and Make columns; an empty text or a blank there yields
// the same columns.
QString CreateText(const QString &beforeMake)
{
    return QStringLiteral("CREATE TABLE [PartsInfo]( [RowNo] BIGINT, [PartNo] VARCHAR(100), [PartName] VARCHAR(200), "
                          "[PartNum] VARCHAR(100), [PartUniversalNum] VARCHAR(600), [ModeName] VARCHAR(400), "
                          "[PartUniversalMode] VARCHAR(600), [Brand] VARCHAR(200), [Area] VARCHAR(50),") +
           beforeMake +
           QStringLiteral("[Make] VARCHAR(4), [Standard] VARCHAR(20), [OENo] VARCHAR(1000), [PartSpec] VARCHAR(100), "
                          "[Unit] VARCHAR(10), [StockAmount] NUMERIC(24, 6) DEFAULT 0, [SalePrice1] NUMERIC(24, 6) "
                          "DEFAULT 0, [SalePrice2] NUMERIC(24, 6) DEFAULT 0, [SalePrice3] NUMERIC(24, 6) DEFAULT 0, "
                          "[SalePrice4] NUMERIC(24, 6) DEFAULT 0, [SalePrice5] NUMERIC(24, 6) DEFAULT 0,"
                          "[QelSyncState] Integer, [QelSyncStateDesc] VARCHAR(100));");
}
} // namespace

QString WorkDatabaseFileName()
{
    // The file name is appended directly to ProgramFolder()'s text; no separator is added here.
    return ProgramFolder() + QStringLiteral("Data.db");
}

QString WorkDBCreateTextOnline()
{
    return CreateText(QString());
}

QString WorkDBCreateTextExcel()
{
    return CreateText(QStringLiteral(" "));
}

QString WorkDBTableExistsStatement()
{
    // Yields a row only when the table exists, so an empty result means it has to be created.
    return QStringLiteral("SELECT 1 from sqlite_master where type='table' and name='PartsInfo'");
}

QString WorkDBAppendStatement()
{
    // The condition 1=0 gives every column of the table and never a row.
    return QStringLiteral("SELECT RowNo, PartNo, PartName, PartNum, PartUniversalNum, ModeName, PartUniversalMode, "
                          "Brand, Area, Make, Standard, OENo, PartSpec, Unit, StockAmount, SalePrice1, SalePrice2, "
                          "SalePrice3, SalePrice4, SalePrice5,QelSyncState,QelSyncStateDesc FROM PartsInfo where 1=0");
}

void ConnectWorkDB(DbConnection &connection, bool disconnectFirst)
{
    if (disconnectFirst)
        connection.Close();
    connection.Settings = {.Driver = DbDriver::Sqlite, .Database = WorkDatabaseFileName()};
    connection.Open();
}

void CheckPartsInfoTable(DbConnection &connection, DataSet &existsQuery, const QString &createText)
{
    // The data set is reused, so it is closed and its earlier SQL cleared before the test runs.
    existsQuery.Close();
    existsQuery.SQL.clear();
    existsQuery.Open(WorkDBTableExistsStatement());
    // An inactive set means the test failed to open; only an open and empty result leads to the
    // create.
    if (existsQuery.Active() && existsQuery.IsEmpty()) {
        // A temporary data set on the same connection runs the create statement and goes at the
        // end of this block.
        DataSet create(nullptr, &connection);
        create.ExecSQL(createText);
    }
}

bool OpenPartsInfoSelection(DataSet &dataSet)
{
    dataSet.UpdateTableName = QStringLiteral("PartsInfo");
    dataSet.Open(WorkDBAppendStatement());
    return dataSet.Active();
}
