#pragma once

#include <QSqlDatabase>
#include <QString>

// A program's one connection to the attendance database: opened on a file or a server location,
// the layout upgraded on the way, a database that is not ours refused as it is. Why a connect
// failed is kept in the operator's words and in the engine's.
class AttendanceConnection
{
public:
    AttendanceConnection(); // names the connection (ADOConnection1, then ADOConnection1#2, ...)
    ~AttendanceConnection();
    AttendanceConnection(const AttendanceConnection &) = delete;
    AttendanceConnection &operator=(const AttendanceConnection &) = delete;

    const QString &name() const { return m_name; }
    QSqlDatabase database() const;
    bool isOpen() const;

    // Closes the connection and opens it on path (used as given); false, the connection closed,
    // with lastError() and lastDetail() on any failure. A missing file is never created.
    bool open(const QString &path);
    const QString &lastError() const { return m_lastError; }
    const QString &lastDetail() const { return m_lastDetail; }
    // The location the connection is open on; empty while it is closed.
    const QString &path() const { return m_path; }

private:
    QString m_name;
    QString m_path;
    QString m_lastError;
    QString m_lastDetail;
};
