#pragma once

#include <QString>

// An INI file of the program (Config.ini, the regional settings), read and written the way the Windows profile
// functions do it, so files that Windows wrote read the same here and files written here read the same there.
//
// Sections and keys are matched without regard to case; keys and values are trimmed, and a value enclosed
// in a pair of matching quotes is read without them. A file starting with a UTF-16 byte-order mark is UTF-16;
// any other file is UTF-8 when it is valid UTF-8 and otherwise GBK, the code page of the Windows systems
// these files come from.

class IniFile
{
  public:
    explicit IniFile(const QString &fileName) : m_fileName(fileName) {}

    // The value of key in section, or defaultValue when the file, the section or the key is missing.
    QString value(const QString &section, const QString &key, const QString &defaultValue) const;

    // Writes key=value into section. An existing key is replaced in place, a new key goes after the last
    // entry of its section, a new section at the end of the file; every other line stays as it is and the
    // file keeps its encoding (a new file is UTF-8). The file is replaced whole or not at all, and is left
    // readable and writable by its owner only (mode 0600), as it may hold passwords. False, with the file
    // unchanged, when the file or its folder is read-only, the file cannot be read or written, or a name or
    // the value cannot be stored on one line (a line break, "]" in the section name, "=" in the key).
    bool setValue(const QString &section, const QString &key, const QString &value) const;

  private:
    QString m_fileName;
};
