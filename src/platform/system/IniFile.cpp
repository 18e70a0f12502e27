#include "platform/system/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringList>

#include <sys/stat.h>

namespace
{

enum class IniEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Gbk };

// An INI file as lines without their "\n"; a line of a CRLF file keeps its "\r", so lines nobody
// writes to go back byte for byte.
struct IniText {
    QStringList lines;
    IniEncoding encoding = IniEncoding::Utf8;
    bool endsWithNewline = false;
    bool crlf = false;
};

const char *const GbkCodec = "GBK";

QString decode(const QByteArray &bytes, IniEncoding &encoding)
{
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = IniEncoding::Utf16LE;
        return QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        encoding = IniEncoding::Utf16BE;
        return QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)(bytes.mid(2));
    }
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = bom ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(body);
    if (!utf8.hasError()) {
        encoding = bom ? IniEncoding::Utf8Bom : IniEncoding::Utf8;
        return text;
    }
    encoding = IniEncoding::Gbk;
    return QStringDecoder(GbkCodec, QStringConverter::Flag::Stateless)(bytes);
}

QByteArray encode(const QString &text, IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf16LE:
        return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
    case IniEncoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringConverter::Utf16BE)(text));
    case IniEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case IniEncoding::Gbk: {
        QStringEncoder gbk(GbkCodec, QStringConverter::Flag::Stateless);
        const QByteArray bytes = gbk(text);
        // A character the code page lacks would be stored as "?": keep the whole text in UTF-8 instead,
        // which the reader takes as well.
        return gbk.hasError() ? text.toUtf8() : bytes;
    }
    case IniEncoding::Utf8: break;
    }
    return text.toUtf8();
}

// Reads the file; false when it is missing or cannot be read.
bool loadIni(const QString &fileName, IniText &ini)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = decode(file.readAll(), ini.encoding);
    if (file.error() != QFileDevice::NoError)
        return false;
    ini.lines = text.split(u'\n');
    ini.endsWithNewline = text.endsWith(u'\n');
    if (ini.endsWithNewline || text.isEmpty())
        ini.lines.removeLast();
    // The first line's terminator tells the file's line ending; added lines follow it.
    ini.crlf = (ini.lines.size() > 1 || ini.endsWithNewline) && ini.lines.first().endsWith(u'\r');
    return true;
}

QString lineText(const QString &line)
{
    return line.endsWith(u'\r') ? line.chopped(1) : line;
}

// The section name when the line is a section header.
bool isSectionHeader(const QString &line, QString &name)
{
    const QString trimmed = lineText(line).trimmed();
    if (!trimmed.startsWith(u'['))
        return false;
    const qsizetype close = trimmed.indexOf(u']');
    name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

// The key and value when the line is an entry ("key=value").
bool isEntry(const QString &line, QString &key, QString &value)
{
    const QString text = lineText(line);
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return false;
    key = text.left(equals).trimmed();
    value = text.mid(equals + 1).trimmed();
    return !key.isEmpty();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where the first section of that name starts (its header line) and ends (the next header or the end).
bool findSection(const QStringList &lines, const QString &section, qsizetype &start, qsizetype &end)
{
    start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSectionHeader(lines.at(i), name))
            continue;
        if (start >= 0) {
            end = i;
            return true;
        }
        if (sameName(name, section))
            start = i;
    }
    end = lines.size();
    return start >= 0;
}

qsizetype findEntry(const QStringList &lines, qsizetype start, qsizetype end, const QString &key, QString &keyText,
                    QString &value)
{
    for (qsizetype i = start + 1; i < end; ++i) {
        if (isEntry(lines.at(i), keyText, value) && sameName(keyText, key))
            return i;
    }
    return -1;
}

QString unquote(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool hasNoWriteBit(const QFileInfo &info)
{
    return !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// A file or folder marked read-only refuses the write even for a user whom the system would let write
// (the administrator), as the read-only attribute does on Windows.
bool mayReplace(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir() || !folder.isWritable() || hasNoWriteBit(folder))
        return false;
    return !file.exists() || (file.isFile() && file.isWritable() && !hasNoWriteBit(file));
}

bool storableOnOneLine(const QString &section, const QString &key, const QString &value)
{
    const auto breaks = [](const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); };
    return !section.trimmed().isEmpty() && !key.trimmed().isEmpty() && !breaks(section) && !breaks(key) &&
           !breaks(value) && !section.contains(u']') && !key.contains(u'=');
}

} // namespace

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QString &fileName = m_fileName;
    IniText ini;
    qsizetype start = 0;
    qsizetype end = 0;
    if (!loadIni(fileName, ini) || !findSection(ini.lines, section.trimmed(), start, end))
        return defaultValue;
    QString keyText;
    QString value;
    if (findEntry(ini.lines, start, end, key.trimmed(), keyText, value) < 0)
        return defaultValue;
    return unquote(value);
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value) const
{
    const QString &fileName = m_fileName;
    if (!storableOnOneLine(section, key, value) || !mayReplace(fileName))
        return false;
    IniText ini;
    if (QFileInfo::exists(fileName) && !loadIni(fileName, ini))
        return false; // writing without the old contents would lose them
    QStringList &lines = ini.lines;
    const QString cr = ini.crlf ? QStringLiteral("\r") : QString();
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();

    qsizetype start = 0;
    qsizetype end = 0;
    if (findSection(lines, sectionName, start, end)) {
        QString keyText;
        QString oldValue;
        const qsizetype entry = findEntry(lines, start, end, keyName, keyText, oldValue);
        if (entry >= 0) {
            lines[entry] =
                keyText + u'=' + value + (lines.at(entry).endsWith(u'\r') ? QStringLiteral("\r") : QString());
        } else {
            qsizetype last = end - 1;
            while (last > start && lineText(lines.at(last)).trimmed().isEmpty())
                --last;
            if (last == lines.size() - 1 && !ini.endsWithNewline)
                lines[last] = lineText(lines.at(last)) + cr; // it no longer ends the file
            lines.insert(last + 1, keyName + u'=' + value + cr);
            if (last + 1 == lines.size() - 1)
                ini.endsWithNewline = true;
        }
    } else {
        if (!lines.isEmpty()) {
            if (!ini.endsWithNewline)
                lines.last() = lineText(lines.last()) + cr;
            if (!lineText(lines.last()).trimmed().isEmpty())
                lines.append(cr);
        }
        lines.append(u'[' + sectionName + u']' + cr);
        lines.append(keyName + u'=' + value + cr);
        ini.endsWithNewline = true;
    }

    QString text = lines.join(u'\n');
    if (ini.endsWithNewline)
        text += u'\n';
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The file holds passwords: only its owner may read it, whatever mode an older copy had. The new copy is
    // closed to others before anything is written into it.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        return false;
    const QByteArray bytes = encode(text, ini.encoding);
    if (file.write(bytes) != bytes.size())
        return false; // the unfinished copy is discarded; the file stays as it was
    return file.commit();
}
