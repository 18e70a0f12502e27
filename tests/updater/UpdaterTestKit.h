#pragma once

#include "core/UpdateStaging.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Files, file lists and kill points that the updater's tests share: those of its window and those of its
// file logic.

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Entries of type, name and, when given, the MD5 text ("m", which is no MD5 and so not checked, otherwise).
inline QByteArray listOf(const QList<QList<QString>> &entries)
{
    QByteArray json = R"({"success":true,"msg":"","data":[)";
    for (qsizetype i = 0; i < entries.size(); ++i)
        json += (i ? "," : "") + QStringLiteral(R"({"filetype":"%1","filename":"%2","md5":"%3","filesize":"1"})")
                                     .arg(entries[i][0], entries[i][1], entries[i].value(2, QStringLiteral("m")))
                                     .toUtf8();
    return json + "]}";
}

inline const QString LockName = QStringLiteral(".VantrelToolUpdate.lock");

// The files of a folder below it, the staging folders included, with their contents; the lock of a running
// updater left out.
inline QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == LockName)
            continue;
        contents.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return contents;
}

// The staging folders an update left in folder.
inline QStringList stagingFolders(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".VantrelToolUpdate-staging-*")},
                                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Stands for a kill: thrown from the staging hook, it ends a replacement where it is, with nothing undone.
struct Killed {
};
