#pragma once

#include "common/sqliteconnection.h"
#include "common/vkeysecure.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The data module each program creates before any window: the one database connection
// (ADOConnection1), the unscrambler (VKey1), the home folder, and how a program finds, opens and
// shares the attendance database.
class Tfmodul : public QObject
{
    Q_OBJECT

public:
    explicit Tfmodul(QString home, QObject *parent = nullptr);
    ~Tfmodul() override;

    // Name of the connection ADOConnection1, for query objects.
    const QString &ADOConnection1() const { return m_connectionName; }
    QSqlDatabase connection() const;
    bool isConnected() const;
    const TVKey &VKey1() const { return m_vkey; }

    const QString &home() const { return m_home; }
    QString localDatabaseFile() const;
    QString databaseFolder() const;
    QString settingsFile(const QString &fileName) const;

    // Closes the connection and opens it on the file at path (used as given). A database of an
    // older layout is upgraded on the way. Any failure gives false without a message and leaves
    // the connection closed; a missing file is never created, a file that is not ours or that may
    // not be written is refused unchanged. Why it failed is kept for the window and the log.
    bool ConnectDatabase(const QString &path);
    // The reason of the last failed connect, for the operator, in his language ("Disk penuh").
    const QString &lastConnectError() const { return m_lastConnectError; }
    // The engine's own text of that failure, for the log.
    const QString &lastConnectDetail() const { return m_lastConnectDetail; }
    // The file the connection is open on; empty while it is closed.
    const QString &databasePath() const { return m_databasePath; }

    // Publishes the database folder on the network under the share name "Hadirama", full control
    // for everyone and guests allowed. Started detached and never waited for; a machine without
    // the sharing program, or a failing share, goes unnoticed.
    void ShareDatabaseFolder();
    void setShareProgram(const QString &program) { m_shareProgram = program; }
    const QString &shareProgram() const { return m_shareProgram; }

    // The path to open at start: the local database file when it exists (its folder is shared
    // first when shareLocalFolder), otherwise section "Lokasi", key "DBFile" of the settings file.
    QString StartupDatabasePath(const QString &settingsFileName, bool shareLocalFolder);

    // Remembers a path under "Lokasi"/"DBFile" of the settings file. Throws AppError when the file
    // cannot be written.
    void StoreDatabasePath(const QString &settingsFileName, const QString &path);

    static inline const QString ShareName = QStringLiteral("Hadirama");

    // Why a database could not be opened, in the operator's language.
    static QString reason(SqliteConnection::Failure failure);
    // Why a write failed, in the operator's language, from the engine's text of the failure
    // ("database is locked" reads "Database sedang dipakai program lain").
    static QString writeProblem(const QString &engineText);

private:
    QString m_home;
    QString m_connectionName;
    QString m_shareProgram;

    QString m_lastConnectError;
    QString m_lastConnectDetail;
    QString m_databasePath;
    TVKey m_vkey;
};
