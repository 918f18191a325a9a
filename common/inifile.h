#pragma once

#include <QString>

// A settings file that behaves like the profile files the schools' old configuration used:
// section, key and file names are matched without regard to letter case, a missing file, section
// or key reads as the default, and every write goes straight to disk. A write creates the file
// but never its folder; a write that fails throws AppError("Unable to write to <path>").
class IniFile
{
public:
    explicit IniFile(QString path);

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    void writeString(const QString &section, const QString &key, const QString &value);

    // The file actually used: an existing file whose name differs only in letter case, or the path as given.
    QString resolvedPath() const;

private:
    QString m_path;
};
