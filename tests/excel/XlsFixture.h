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
// "@2024-03-05" a date, "" no cell, anything else text).
using TSheetSpec = QList<QStringList>;

// Writes the sheets as an .xls workbook at path with python3-xlwt; false (with the reason logged) when the
// writer fails.
inline bool WriteXls(const QString &path, const QList<TSheetSpec> &sheets)
{
    QJsonArray book;
    for (const TSheetSpec &sheet : sheets) {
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
    QProcess writer;
    writer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VANTREL_XLS_WRITER), bookJson.fileName(), path});
    if (!writer.waitForFinished(30000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        qWarning("write_xls.py failed: %s", writer.readAllStandardError().constData());
        return false;
    }
    return QFile::exists(path);
}
