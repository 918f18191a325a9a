#pragma once

#include "common/attendanceconnection.h"
#include "common/databaselocation.h"
#include "common/databaseproblem.h"
#include "common/foldershare.h"
#include "common/sqliteconnection.h"
#include "common/vkeysecure.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The data module each program creates before any window, as the windows know it: it holds the
// one database connection (ADOConnection1, an AttendanceConnection), the unscrambler (VKey1), where
// the database is found from the home (DatabaseLocation) and the sharing of its folder
// (FolderShare). The operator's words for a failure are DatabaseProblem's.
class Tfmodul : public QObject
{
    Q_OBJECT

public:
    explicit Tfmodul(QString home, QObject *parent = nullptr);

    // Name of the connection ADOConnection1, for the logic and the data sets.
    const QString &ADOConnection1() const { return m_connection.name(); }
    QSqlDatabase connection() const { return m_connection.database(); }
    bool isConnected() const { return m_connection.isOpen(); }
    const TVKey &VKey1() const { return m_vkey; }

    const QString &home() const { return m_location.home(); }
    QString localDatabaseFile() const { return m_location.localDatabaseFile(); }
    QString databaseFolder() const { return m_location.databaseFolder(); }
    QString settingsFile(const QString &fileName) const { return m_location.settingsFile(fileName); }

    // Opens the connection on the file or server at path (AttendanceConnection::open).
    bool ConnectDatabase(const QString &path) { return m_connection.open(path); }
    // The reason of the last failed connect, for the operator, in his language ("Disk penuh").
    const QString &lastConnectError() const { return m_connection.lastError(); }
    // The engine's own text of that failure, for the log.
    const QString &lastConnectDetail() const { return m_connection.lastDetail(); }
    // The file the connection is open on; empty while it is closed.
    const QString &databasePath() const { return m_connection.path(); }

    // Shares the database folder (never a server's: it is reached over the network already).
    void ShareDatabaseFolder();
    void setShareProgram(const QString &program) { m_share.setProgram(program); }
    const QString &shareProgram() const { return m_share.program(); }

    // The path to open at start: the local database file when it exists (its folder is shared
    // first when shareLocalFolder), otherwise the one remembered in the settings file.
    QString StartupDatabasePath(const QString &settingsFileName, bool shareLocalFolder);
    // Remembers a path in the settings file. Throws AppError when the file cannot be written.
    void StoreDatabasePath(const QString &settingsFileName, const QString &path)
    {
        m_location.store(settingsFileName, path);
    }

    static inline const QString ShareName = FolderShare::ShareName;

    static QString reason(SqliteConnection::Failure failure) { return DatabaseProblem::reason(failure); }
    static QString writeProblem(const QString &engineText) { return DatabaseProblem::writeProblem(engineText); }

private:
    DatabaseLocation m_location;
    AttendanceConnection m_connection;
    FolderShare m_share;
    TVKey m_vkey;
};
