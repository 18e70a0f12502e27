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
    QStringList Lines;
    IniEncoding Encoding = IniEncoding::Utf8;
    bool EndsWithNewline = false;
    bool Crlf = false;
};

const char *const GbkCodec = "GBK";

QString Decode(const QByteArray &bytes, IniEncoding &encoding)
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

QByteArray Encode(const QString &text, IniEncoding encoding)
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
bool LoadIni(const QString &fileName, IniText &ini)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = Decode(file.readAll(), ini.Encoding);
    if (file.error() != QFileDevice::NoError)
        return false;
    ini.Lines = text.split(u'\n');
    ini.EndsWithNewline = text.endsWith(u'\n');
    if (ini.EndsWithNewline || text.isEmpty())
        ini.Lines.removeLast();
    // The first line's terminator tells the file's line ending; added lines follow it.
    ini.Crlf = (ini.Lines.size() > 1 || ini.EndsWithNewline) && ini.Lines.first().endsWith(u'\r');
    return true;
}

QString LineText(const QString &line)
{
    return line.endsWith(u'\r') ? line.chopped(1) : line;
}

// The section name when the line is a section header.
bool IsSectionHeader(const QString &line, QString &name)
{
    const QString trimmed = LineText(line).trimmed();
    if (!trimmed.startsWith(u'['))
        return false;
    const qsizetype close = trimmed.indexOf(u']');
    name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

// The key and value when the line is an entry ("key=value").
bool IsEntry(const QString &line, QString &key, QString &value)
{
    const QString text = LineText(line);
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return false;
    key = text.left(equals).trimmed();
    value = text.mid(equals + 1).trimmed();
    return !key.isEmpty();
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where the first section of that name starts (its header line) and ends (the next header or the end).
bool FindSection(const QStringList &lines, const QString &section, qsizetype &start, qsizetype &end)
{
    start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (!IsSectionHeader(lines.at(i), name))
            continue;
        if (start >= 0) {
            end = i;
            return true;
        }
        if (SameName(name, section))
            start = i;
    }
    end = lines.size();
    return start >= 0;
}

qsizetype FindEntry(const QStringList &lines, qsizetype start, qsizetype end, const QString &key, QString &keyText,
                    QString &value)
{
    for (qsizetype i = start + 1; i < end; ++i) {
        if (IsEntry(lines.at(i), keyText, value) && SameName(keyText, key))
            return i;
    }
    return -1;
}

QString Unquote(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool HasNoWriteBit(const QFileInfo &info)
{
    return !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// A file or folder marked read-only refuses the write even for a user whom the system would let write
// (the administrator), as the read-only attribute does on Windows.
bool MayReplace(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir() || !folder.isWritable() || HasNoWriteBit(folder))
        return false;
    return !file.exists() || (file.isFile() && file.isWritable() && !HasNoWriteBit(file));
}

bool StorableOnOneLine(const QString &section, const QString &key, const QString &value)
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
    if (!LoadIni(fileName, ini) || !FindSection(ini.Lines, section.trimmed(), start, end))
        return defaultValue;
    QString keyText;
    QString value;
    if (FindEntry(ini.Lines, start, end, key.trimmed(), keyText, value) < 0)
        return defaultValue;
    return Unquote(value);
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value) const
{
    const QString &fileName = m_fileName;
    if (!StorableOnOneLine(section, key, value) || !MayReplace(fileName))
        return false;
    IniText ini;
    if (QFileInfo::exists(fileName) && !LoadIni(fileName, ini))
        return false; // writing without the old contents would lose them
    QStringList &lines = ini.Lines;
    const QString cr = ini.Crlf ? QStringLiteral("\r") : QString();
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();

    qsizetype start = 0;
    qsizetype end = 0;
    if (FindSection(lines, sectionName, start, end)) {
        QString keyText;
        QString oldValue;
        const qsizetype entry = FindEntry(lines, start, end, keyName, keyText, oldValue);
        if (entry >= 0) {
            lines[entry] =
                keyText + u'=' + value + (lines.at(entry).endsWith(u'\r') ? QStringLiteral("\r") : QString());
        } else {
            qsizetype last = end - 1;
            while (last > start && LineText(lines.at(last)).trimmed().isEmpty())
                --last;
            if (last == lines.size() - 1 && !ini.EndsWithNewline)
                lines[last] = LineText(lines.at(last)) + cr; // it no longer ends the file
            lines.insert(last + 1, keyName + u'=' + value + cr);
            if (last + 1 == lines.size() - 1)
                ini.EndsWithNewline = true;
        }
    } else {
        if (!lines.isEmpty()) {
            if (!ini.EndsWithNewline)
                lines.last() = LineText(lines.last()) + cr;
            if (!LineText(lines.last()).trimmed().isEmpty())
                lines.append(cr);
        }
        lines.append(u'[' + sectionName + u']' + cr);
        lines.append(keyName + u'=' + value + cr);
        ini.EndsWithNewline = true;
    }

    QString text = lines.join(u'\n');
    if (ini.EndsWithNewline)
        text += u'\n';
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The file holds passwords: only its owner may read it, whatever mode an older copy had. The new copy is
    // closed to others before anything is written into it.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        return false;
    const QByteArray bytes = Encode(text, ini.Encoding);
    if (file.write(bytes) != bytes.size())
        return false; // the unfinished copy is discarded; the file stays as it was
    return file.commit();
}
