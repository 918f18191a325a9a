#include "common/sqliteconnection.h"

#include "common/sqlstatement.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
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
    if (t.contains(u"removed or replaced"_s))
        return Failure::Moved;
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

// Where a file is: its device and inode, or an empty text when nothing is at the path.
QString identity(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return u"%1:%2"_s.arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// Kept on the connection's driver at open, so every handle of the connection sees them.
constexpr char FileMark[] = "hadiramaFile";         // the absolute path opened
constexpr char IdentityMark[] = "hadiramaIdentity"; // the identity of the file opened there
constexpr char WalMark[] = "hadiramaWal";           // the identities of its log and index
constexpr char ShmMark[] = "hadiramaShm";
constexpr char OursMark[] = "hadiramaRequireOurs"; // the options it was opened with
constexpr char BusyMark[] = "hadiramaBusyTimeout";

// The log and index files that belonged to a file that went from its path, by the path and the
// suffix: they are put aside when the path is opened again.
QMutex staleMutex;
QHash<QString, QString> staleCompanions; // "<path>-wal" -> identity

void setAsideStaleCompanions(const QString &path)
{
    const QMutexLocker lock(&staleMutex);
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        const QString stale = staleCompanions.take(companion);
        if (stale.isEmpty() || identity(companion) != stale)
            continue; // gone already, or made since for the file now at the path
        const QString aside = companion + u".replaced-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
        if (QFile::rename(companion, aside))
            qWarning().noquote() << companion << u"belonged to the database file that was replaced; kept as"_s << aside;
        else if (QFile::remove(companion))
            qWarning().noquote() << companion << u"belonged to the database file that was replaced; removed"_s;
    }
}

} // namespace

QString movedAway(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    if (!driver || !db.isOpen())
        return {};
    const QString path = driver->property(FileMark).toString();
    const QString opened = driver->property(IdentityMark).toString();
    if (path.isEmpty() || opened.isEmpty())
        return {};
    const QString now = identity(path);
    if (now == opened)
        return {};
    {
        const QMutexLocker lock(&staleMutex);
        staleCompanions.insert(path + u"-wal"_s, driver->property(WalMark).toString());
        staleCompanions.insert(path + u"-shm"_s, driver->property(ShmMark).toString());
    }
    return now.isEmpty()
               ? u"%1: the database file was removed or replaced while it was open (it is gone)"_s.arg(path)
               : u"%1: the database file was removed or replaced while it was open (another file is there)"_s.arg(path);
}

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
    const QString absolute = info.absoluteFilePath();
    setAsideStaleCompanions(absolute);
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
    if (options.sharedLog) {
        if (!q.exec(u"PRAGMA journal_mode=WAL"_s)) {
            const QString text = SqlStatement::errorText(q.lastError());
            return fail(classify(text), text);
        }
    } else if (!q.exec(u"PRAGMA journal_mode=TRUNCATE"_s) || !q.next() || q.value(0).toString() != u"truncate"_s) {
        // a file kept with a log by an earlier version, which another connection of this program
        // has open: it changes at the next start
        qWarning().noquote() << path << u"keeps its write-ahead log for now:"_s
                             << SqlStatement::errorText(q.lastError());
    }
    q.finish();
    if (!q.exec(u"PRAGMA synchronous=FULL"_s)) {
        const QString text = SqlStatement::errorText(q.lastError());
        return fail(classify(text), text);
    }
    q.finish();
    if (!existed)
        shareWithGroup(absolute);
    // what is at the path now, with its log and index (made by the read above): a file put in its
    // place later is noticed by movedAway
    QSqlDriver *driver = db.driver();
    driver->setProperty(FileMark, absolute);
    driver->setProperty(IdentityMark, identity(absolute));
    driver->setProperty(WalMark, identity(absolute + u"-wal"_s));
    driver->setProperty(ShmMark, identity(absolute + u"-shm"_s));
    driver->setProperty(OursMark, options.requireOurs);
    driver->setProperty(BusyMark, options.busyTimeoutMs);
    return true;
}

bool reopen(QSqlDatabase &db, QString *error)
{
    const QSqlDriver *driver = db.driver();
    const QString path = driver ? driver->property(FileMark).toString() : QString();
    if (path.isEmpty())
        return refuse(db, Failure::NoPath, u"the database connection is not open"_s, error, nullptr);
    Options options;
    options.requireOurs = driver->property(OursMark).toBool();
    options.busyTimeoutMs = driver->property(BusyMark).toInt();
    if (!open(db, path, options, error))
        return false;
    qWarning().noquote() << path << u"was opened afresh"_s;
    return true;
}

bool open(QSqlDatabase &db, const QString &path, bool mayCreate, QString *error)
{
    Options options;
    options.mayCreate = mayCreate;
    return open(db, path, options, error);
}

} // namespace SqliteConnection
