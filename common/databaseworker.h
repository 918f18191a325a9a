#pragma once

#include "common/databaseconnection.h"

#include <QObject>
#include <QString>

// What a worker that writes to the attendance database on a thread of its own shares: a connection
// of its own (named after the worker's kind and a serial, so two workers never share one), the
// database's location, the busy timeout its connection waits for another program's lock, and the
// opening and closing of that connection. The worker keeps its logic objects and drops them when
// it closes (closeDatabase then calls closeConnection).
class DatabaseWorker : public QObject
{
    Q_OBJECT

protected:
    // kind names the connections: "marking" gives marking-1, marking-2, ...
    DatabaseWorker(const QString &kind, QObject *parent);

    const QString &connectionName() const { return m_connectionName; }
    const QString &location() const { return m_location; }
    void setLocation(const QString &location) { m_location = location; }
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    void setBusyTimeoutMs(int ms) { m_busyTimeoutMs = ms; }

    // Opens the connection at the location (a database of ours only, with the busy timeout); false
    // with the engine's error and the kind of failure.
    bool openConnection(QString *error, DatabaseConnection::Failure *failure);
    void closeConnection();

private:
    QString m_connectionName;
    QString m_location;
    int m_busyTimeoutMs = 2000;
};
