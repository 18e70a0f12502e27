#pragma once

#include <QString>

// The cases of the benchmark; each runs in a child process of its own and prints one RESULT line.

// Writes a sheet of the template's 19 titles and rows part rows at path (python3-xlwt); false when the
// writer fails.
bool writeBenchSheet(const QString &path, int rows);
// The Excel form's own load ("加载Excel文件") of the sheet into a fresh work database, checked afterwards.
int runExcelProject(const QString &sheet, int rows);
// The sheet's reading alone, as the form's reader does it, to show its share of the load.
int runExcelRead(const QString &sheet);
// The floor: the sheet read with FreeXL and its rows inserted in one transaction with one prepared statement.
int runExcelFloor(const QString &sheet, int rows);

// The upload text of rows selected parts as the "同步配件" flow builds it, with the items of the ERP sources
// or (sheetItems) of the Excel form.
int runJsonProject(int rows, bool sheetItems);
// The floor: the same bytes written plainly into a byte buffer reserved up front.
int runJsonFloor(int rows, bool sheetItems);
// "全选" on a grid of rows rows.
int runSelectAll(int rows);
