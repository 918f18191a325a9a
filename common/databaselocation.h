#pragma once

#include <QString>

// Where a program finds the attendance database from its home: the local file
// (DBFile/Hadirama.mdb), else the path remembered under "Lokasi"/"DBFile" of a settings file in
// Config/.
class DatabaseLocation
{
public:
    explicit DatabaseLocation(QString home) : m_home(std::move(home)) {}

    const QString &home() const { return m_home; }
    QString localDatabaseFile() const;
    QString databaseFolder() const;
    QString settingsFile(const QString &fileName) const;

    // The local database file when it exists, otherwise the remembered path (empty when none).
    QString startupPath(const QString &settingsFileName) const;
    // Remembers a path in the settings file; a server location with a password is made readable by
    // its owner only. Throws AppError when the file cannot be written.
    void store(const QString &settingsFileName, const QString &path) const;

private:
    QString m_home;
};
