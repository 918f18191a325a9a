/*
 * Keeps scans as rows of an SQLite table, antrian, behind a connection this object names and owns.
 * The constructor opens or creates the file and the table. add inserts a scan and returns its id,
 * waiting reads the oldest rows by id, remove deletes one row by that id, and count tells how many
 * rows remain. Every call goes through SqlStatement on the connection name, and times are stored
 * as ISO text with milliseconds. The destructor closes and removes the connection.
 */
#include "station/scanqueue.h"

#include "common/apperror.h"
#include "common/sqliteconnection.h"
#include "common/sqlstatement.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
// Gives each object a distinct connection name (scanqueue-0, scanqueue-1, ...), even when objects
// are built on several threads at once.
QAtomicInt queueSerial;
}

ScanQueue::ScanQueue(const QString &path) : m_connectionName(u"scanqueue-%1"_s.arg(queueSerial.fetchAndAddRelaxed(1)))
{
    // The folder is made first, because SQLite does not create missing directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    SqliteConnection::Options options;
    options.mayCreate = true;
    options.busyTimeoutMs = 5000;
    options.sharedLog = false; // the station's own file: nothing mapped, a full disk is only an error
    try {
        QString error;
        if (!SqliteConnection::open(db, path, options, &error))
            throw AppError(u"the scan queue %1 cannot be opened: %2"_s.arg(path, error));
        SqlStatement::run(m_connectionName, u"create table if not exists antrian (id integer primary key "
                                            "autoincrement, noinduk text not null, waktu text not null)"_s)
            .finish();
    } catch (const AppError &) {
        // The handle is dropped before removeDatabase, or Qt reports the connection as still in
        // use; the rethrown error then leaves no named connection behind.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

ScanQueue::~ScanQueue()
{
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString ScanQueue::pathIn(const QString &home)
{
    return QDir(home).filePath(u"Antrian/antrian.sqlite"_s);
}

qint64 ScanQueue::add(const QString &noinduk, const QDateTime &at)
{
    QSqlQuery q = SqlStatement::run(m_connectionName, u"insert into antrian (noinduk, waktu) values (:n, :w)"_s,
                                    {{u"n"_s, noinduk}, {u"w"_s, at.toString(Qt::ISODateWithMs)}});
    // This id is the key that remove takes.
    return q.lastInsertId().toLongLong();
}

QList<ScanQueue::Scan> ScanQueue::waiting(int limit) const
{
    // Ordering by the autoincrement id returns scans in the order they were added, at most limit
    // of them per call (100 by default).
    QSqlQuery q = SqlStatement::run(m_connectionName, u"select id, noinduk, waktu from antrian order by id limit :l"_s,
                                    {{u"l"_s, limit}});
    QList<Scan> scans;
    while (q.next())
        scans.append({q.value(0).toLongLong(), q.value(1).toString(),
                      QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs)});
    return scans;
}

void ScanQueue::remove(qint64 id)
{
    SqlStatement::run(m_connectionName, u"delete from antrian where id = :id"_s, {{u"id"_s, id}}).finish();
}

int ScanQueue::count() const
{
    return SqlStatement::scalar(m_connectionName, u"select count(*) from antrian"_s).toInt();
}
