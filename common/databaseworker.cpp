#include "common/databaseworker.h"

#include <QHash>
#include <QMutex>

using namespace Qt::StringLiterals;

namespace {
QMutex serialLock;
QHash<QString, int> serials; // the last serial of each kind
} // namespace

DatabaseWorker::DatabaseWorker(const QString &kind, QObject *parent) : QObject(parent)
{
    const QMutexLocker locked(&serialLock);
    m_connectionName = u"%1-%2"_s.arg(kind).arg(++serials[kind]);
}

bool DatabaseWorker::openConnection(QString *error, DatabaseConnection::Failure *failure)
{
    DatabaseConnection::Options options;
    options.requireOurs = true;
    options.busyTimeoutMs = m_busyTimeoutMs;
    return DatabaseConnection::open(m_connectionName, m_location, options, error, failure);
}

void DatabaseWorker::closeConnection()
{
    DatabaseConnection::remove(m_connectionName);
}
