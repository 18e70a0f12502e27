#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

// A sheet as rows of cell texts in the notation of write_xls.py ("#12.5" a number, "=A1" a formula,
// "=A1*2|#3" a formula saved with its value, "?TRUE" a boolean, "@2024-03-05" a date, "" no cell, anything
// else text).
using SheetLayout = QList<QStringList>;

// A workbook of data/ (see data/make_fixtures.py).
inline QString xlsDataFile(const QString &name)
{
    return QStringLiteral(VANTREL_XLS_DATA "/") + name;
}

// Runs write_xls.py with the arguments; false (with the reason logged) when it fails.
inline bool runXlsWriter(const QStringList &arguments, const QString &path)
{
    QProcess writer;
    writer.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(VANTREL_XLS_WRITER)} + arguments);
    if (!writer.waitForFinished(30000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        qWarning("write_xls.py failed: %s", writer.readAllStandardError().constData());
        return false;
    }
    return QFile::exists(path);
}

// Writes one of the damaged workbooks of damaged_xls.py ("truncated", "huge-dimension", ...) at path.
inline bool writeDamagedXls(const QString &path, const QString &kind)
{
    return runXlsWriter({QStringLiteral("--damaged"), kind, path}, path);
}

// Writes a shell script that stands in for the reader program and does what script says.
inline bool writeReaderScript(const QString &path, const QByteArray &script)
{
    QFile program(path);
    if (!program.open(QIODevice::WriteOnly) || program.write("#!/bin/sh\n" + script + "\n") < 0)
        return false;
    program.close();
    return program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Writes the sheets as an .xls workbook at path with python3-xlwt.
inline bool writeXls(const QString &path, const QList<SheetLayout> &sheets)
{
    QJsonArray book;
    for (const SheetLayout &sheet : sheets) {
        QJsonArray rows;
        for (const QStringList &row : sheet)
            rows.append(QJsonArray::fromStringList(row));
        book.append(rows);
    }
    QTemporaryFile bookJson(QDir::temp().filePath(QStringLiteral("xls-book-XXXXXX.json")));
    if (!bookJson.open())
        return false;
    bookJson.write(QJsonDocument(book).toJson(QJsonDocument::Compact));
    bookJson.close();
    return runXlsWriter({bookJson.fileName(), path}, path);
}
