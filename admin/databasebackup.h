#pragma once

#include "admin/databasecopy.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Backups of the attendance database while the programs use it, and putting one back.
namespace DatabaseBackup {

struct Made
{
    QString file;                           // the backup made
    QList<DatabaseCopy::TableCount> counts; // the rows of every table, the same in the copy as in the database
    QStringList removed;                    // older backups removed to keep the newest
};

// The backups of the folder, newest first: Hadirama-YYYYMMDD-HHMMSS.mdb (or .dump of a server).
QStringList list(const QString &folder);

// Copies the database at location into folder as Hadirama-<date>-<time>.mdb, as it stands at one
// moment, while stations and the SMS centre go on writing (SQLite's online backup inside one read
// transaction: no writer waits for it). The copy is checked (quick_check, and the rows of every
// table against the database's at that moment) before it takes its name; then only the newest keep
// backups of the folder stay (0 keeps all). A server database is dumped by pg_dump in its custom
// format (Hadirama-<date>-<time>.dump). Throws AppError; a failed backup leaves nothing.
Made backup(const QString &location, const QString &folder, int keep, const QDateTime &now);

// Puts the backup file back as the database at path. Refused while a program has the database
// open, unless force (the programs then notice the new file and open it). The database it replaces
// is kept beside it as <path>.replaced-<date>-<time>. Returns the name it was kept under (empty when
// there was none). Throws AppError; a failure leaves the database as it was.
QString restore(const QString &backupFile, const QString &path, bool force, const QDateTime &now);

// True when a program other than this one has the SQLite database at path open (it holds the lock
// every connection keeps on the database's shared-memory index).
bool inUse(const QString &path);

} // namespace DatabaseBackup
