#include "common/sqliteconnection.h"

#include "common/sqlstatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace SqliteConnection {

Failure classify(const QString &engineText)
{
    const QString t = engineText.toLower();
    if (t.contains(u"not a database"_s) || t.contains(u"malformed"_s))
        return Failure::NotADatabase;
    if (t.contains(u"disk is full"_s) || t.contains(u"disk full"_s) || t.contains(u"no space"_s))
        return Failure::DiskFull;
    if (t.contains(u"readonly"_s) || t.contains(u"read-only"_s) || t.contains(u"read only"_s) ||
        t.contains(u"permission"_s))
        return Failure::NotWritable;
    if (t.contains(u"locked"_s) || t.contains(u"busy"_s) || t.contains(u"lock timeout"_s))
        return Failure::Locked;
    if (t.contains(u"server closed"_s) || t.contains(u"could not connect"_s) || t.contains(u"no connection"_s))
        return Failure::ServerUnreachable;
    if (t.contains(u"unable to open"_s))
        return Failure::NotReadable;
    return Failure::Other;
}

namespace {

// A file made in a folder its group may write (a home shared by the school's staff, mode 2775) is
// the group's to write too: SQLite makes files 0644 whatever the umask, and the write-ahead log
// and its index take the database file's mode.
void shareWithGroup(const QString &path)
{
    struct stat folder = {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0 ||
        (folder.st_mode & S_IWGRP) == 0)
        return;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QByteArray file = QFile::encodeName(path) + suffix;
        struct stat st = {};
        if (::stat(file.constData(), &st) == 0)
            ::chmod(file.constData(), (st.st_mode & 07777) | S_IRGRP | S_IWGRP);
    }
}

} // namespace

bool refuse(QSqlDatabase &db, Failure kind, const QString &text, QString *error, Failure *failure)
{
    if (db.isOpen())
        db.close();
    if (error)
        *error = text;
    if (failure)
        *failure = kind;
    return false;
}

bool open(QSqlDatabase &db, const QString &path, const Options &options, QString *error, Failure *failure)
{
    auto fail = [&](Failure kind, const QString &text) { return refuse(db, kind, text, error, failure); };
    if (failure)
        *failure = Failure::None;
    if (path.isEmpty())
        return fail(Failure::NoPath, u"no database path"_s);
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (!options.mayCreate) {
        if (!info.isFile())
            return fail(Failure::Missing, u"%1: no such database file"_s.arg(path));
        if (!info.isReadable())
            return fail(Failure::NotReadable, u"%1: no permission to read the file"_s.arg(path));
        if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable())
            return fail(Failure::NotWritable, u"%1: no permission to write the file or its folder"_s.arg(path));
        if (info.size() == 0)
            return fail(Failure::NotADatabase, u"%1: file is not a database"_s.arg(path));
    }
    // A URI lets us say "read-write, never create" to the engine itself.
    QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    uri += options.mayCreate ? u"?mode=rwc"_s : u"?mode=rw"_s;
    db.setDatabaseName(uri);
    db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(options.busyTimeoutMs));
    if (!db.open()) {
        const QString text = SqlStatement::errorText(db.lastError());
        return fail(classify(text), text);
    }

    QSqlQuery q(db);
    // Read before anything is written: a file that is not a database, or not one of ours, leaves
    // as it came.
    if (!q.exec(u"SELECT count(*) FROM sqlite_master WHERE name = 'hadirama_schema'"_s) || !q.next()) {
        const QString text = SqlStatement::errorText(q.lastError());
        return fail(classify(text), text);
    }
    const bool ours = q.value(0).toInt() > 0;
    q.finish();
    if (options.requireOurs && !ours)
        return fail(Failure::NotOurs, u"%1: not an attendance database"_s.arg(path));
    for (const QString &pragma : {u"PRAGMA journal_mode=WAL"_s, u"PRAGMA synchronous=FULL"_s}) {
        if (!q.exec(pragma)) {
            const QString text = SqlStatement::errorText(q.lastError());
            return fail(classify(text), text);
        }
        q.finish();
    }
    if (!existed)
        shareWithGroup(info.absoluteFilePath());
    return true;
}

bool open(QSqlDatabase &db, const QString &path, bool mayCreate, QString *error)
{
    Options options;
    options.mayCreate = mayCreate;
    return open(db, path, options, error);
}

} // namespace SqliteConnection
