/*
 * Builds the SQL text that the work database's PartsInfo table is used with: the create statement,
 * the test that the table exists, an empty selection of the part row's columns, and the insert.
 * The insert's columns come from partRowFields() without the fields whose names start with
 * "QelSyncState". workDBInsertFields gives their places once, and workDBInsertStatement names the
 * same fields in the same order with one "?" each, so values bound by position land in the right
 * columns.
 */
#include "core/WorkDatabase.h"

#include "core/PartRow.h"
#include "core/ProgramSettings.h"

#include <QStringList>

namespace
{
// beforeMake goes between the Area and Make columns; the Online form passes nothing and the Excel
// form a single blank, so both make the same table.
QString createText(const QString &beforeMake)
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

QString workDatabaseFileName()
{
    return programFolder() + QStringLiteral("Data.db");
}

QString workDBCreateTextOnline()
{
    return createText(QString());
}

QString workDBCreateTextExcel()
{
    return createText(QStringLiteral(" "));
}

QString workDBTableExistsStatement()
{
    return QStringLiteral("SELECT 1 from sqlite_master where type='table' and name='PartsInfo'");
}

QString workDBAppendStatement()
{
    // "where 1=0" returns no rows; the statement fails only when the table or one of the listed
    // columns is missing.
    return QStringLiteral("SELECT RowNo, PartNo, PartName, PartNum, PartUniversalNum, ModeName, PartUniversalMode, "
                          "Brand, Area, Make, Standard, OENo, PartSpec, Unit, StockAmount, SalePrice1, SalePrice2, "
                          "SalePrice3, SalePrice4, SalePrice5,QelSyncState,QelSyncStateDesc FROM PartsInfo where 1=0");
}

const QVector<int> &workDBInsertFields()
{
    // The platform's state of a part is not kept here.
    static const QVector<int> fields = [] {
        // Worked out once, on the first call, in the order of partRowFields(); later calls return
        // the same list.
        QVector<int> stored;
        for (int i = 0; i < partRowFields().size(); ++i)
            if (!partRowFields().at(i).name.startsWith(QLatin1String("QelSyncState")))
                stored << i;
        return stored;
    }();
    return fields;
}

QString workDBInsertStatement()
{
    QStringList names;
    QStringList marks;
    for (const int field : workDBInsertFields()) {
        names << partRowFields().at(field).name;
        marks << QStringLiteral("?");
    }
    // With fields RowNo, PartNo and QelSyncState, this gives "INSERT INTO PartsInfo (RowNo,
    // PartNo) VALUES (?, ?)".
    return QStringLiteral("INSERT INTO PartsInfo (%1) VALUES (%2)")
        .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}
