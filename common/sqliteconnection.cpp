#include "common/sqliteconnection.h"

#include "common/sqlstatement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

// A database in write-ahead-log mode maps its index (-shm) into memory. The engine gives the index
// a block only at the last byte of each memory page, so on a file system of small blocks part of
// it stays a hole, and on a full disk touching that hole ends the program with SIGBUS instead of
// an error. So the engine is not asked to open the database while its folder has no room for the
// index's first region: that is "database or disk is full", like any write that finds no room.
// (Nothing here opens the engine's own files: closing a descriptor of a file this process has
// open elsewhere would drop the engine's locks on it.) Empty when there is room, else why not.
QString noRoomForLogIndex(const QString &databasePath)
{
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(QFileInfo(databasePath).absolutePath()).constData(), &disk) != 0)
        return {};
    constexpr unsigned long long Needed = 64 * 1024; // the index's first region, and its folder's entry
    // the room a program may use: the blocks a file system keeps back (for the superuser, for its
    // own bookkeeping) are not counted on, even where the superuser runs the station
    if (static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize >= Needed)
        return {};
    return u"%1: database or disk is full (no room for the write-ahead log's index)"_s.arg(databasePath);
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
constexpr char PageSizeMark[] = "hadiramaPageSize";     // from the file's own header, read past SQLite
constexpr char CounterMark[] = "hadiramaCounter";       // its change counter, as last seen
constexpr char DatabaseIdMark[] = "hadiramaDatabaseId"; // the database's own number, 0 when unknown

QMutex countersMutex;
// path -> the file last seen there, and the highest change counter seen in its header
QHash<QString, std::pair<QString, quint32>> highestCounters;

// The first 100 bytes of a database file, read as they are on disk, past SQLite and its log.
struct RawHeader
{
    bool isDatabase = false;
    quint32 pageSize = 0;
    quint32 changeCounter = 0; // grows whenever a checkpoint writes the first page; never goes back
    quint32 databaseId = 0;    // the user version, which these programs set to a number of the database's own
};

// SQLite's own handle of the connection, or null.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Read through the connection's own descriptor of the file: opening and closing the file here
// would drop every lock this program holds on it (POSIX locks belong to the process, and go with
// any descriptor of the file that closes), and another program would then take the database for
// unused and delete its log.
RawHeader rawHeader(const QSqlDatabase &db)
{
    RawHeader header;
    sqlite3 *connection = handleOf(db);
    sqlite3_file *file = nullptr;
    if (!connection || sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return header;
    unsigned char b[100] = {};
    if (file->pMethods->xRead(file, b, sizeof b, 0) != SQLITE_OK || memcmp(b, "SQLite format 3\0", 16) != 0)
        return header; // short (a file emptied) or not a database
    header.isDatabase = true;
    header.pageSize = qFromBigEndian<quint16>(b + 16);
    if (header.pageSize == 1)
        header.pageSize = 65536;
    header.changeCounter = qFromBigEndian<quint32>(b + 24);
    header.databaseId = qFromBigEndian<quint32>(b + 60);
    return header;
}

// Why the file at path is no longer the database this connection has open although it is the same
// file (its content copied over it, as `cp` does): its header names another database, or went back
// to an earlier state. An empty text while nothing says so. A header not yet written by a
// checkpoint says nothing.
QString copiedOver(const QSqlDatabase &db, QSqlDriver *driver, const QString &path, const QString &fileThere)
{
    const QVariant pageSizeMark = driver->property(PageSizeMark);
    if (!pageSizeMark.isValid())
        return {}; // a file of one program's own, not watched
    const RawHeader now = rawHeader(db);
    const quint32 pageSize = pageSizeMark.toUInt();
    if (pageSize == 0) { // a new file whose header was not written yet when it was opened
        if (now.isDatabase) {
            driver->setProperty(PageSizeMark, now.pageSize);
            driver->setProperty(CounterMark, now.changeCounter);
        }
        return {};
    }
    if (!now.isDatabase)
        return u"%1: the database file was removed or replaced while it was open (its content is no longer a "
               "database)"_s.arg(path);
    // the highest any connection of this program has seen on the path
    const QMutexLocker lock(&countersMutex);
    auto &[file, highest] = highestCounters[path];
    if (file != fileThere) {
        file = fileThere; // another file than the last one seen at the path (renamed there): its own count
        highest = 0;
    }
    const quint32 seen = std::max(highest, driver->property(CounterMark).toUInt());
    const quint32 id = driver->property(DatabaseIdMark).toUInt();
    if (now.pageSize != pageSize)
        return u"%1: the database file was removed or replaced while it was open (another file was copied over "
               "it)"_s.arg(path);
    if (id != 0 && now.databaseId != 0 && now.databaseId != id)
        return u"%1: the database file was removed or replaced while it was open (another database was copied "
               "over it)"_s.arg(path);
    if (now.changeCounter < seen)
        return u"%1: the database file was removed or replaced while it was open (an older copy was copied over "
               "it)"_s.arg(path);
    driver->setProperty(CounterMark, now.changeCounter);
    highest = now.changeCounter;
    return {};
}

// A file whose content was copied over keeps its inode, and with it what this and every other
// program's SQLite still holds for that inode: the old log's index. The copy is moved to a file of
// its own at the path (copied again and renamed over, as mv does), so every connection notices a
// new file and opens it with a fresh log. One program does it; the others find it done.
void giveTheCopyAFileOfItsOwn(const QString &path, const QString &openedIdentity)
{
    QLockFile lock(path + u".replacing"_s);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(5000))
        qWarning().noquote() << path << u"is being moved by another program, or cannot be locked"_s;
    if (identity(path) != openedIdentity)
        return; // done by another program
    const QString fresh = path + u".copied-"_s + QString::number(QCoreApplication::applicationPid());
    QFile::remove(fresh);
    bool done = QFile::copy(path, fresh);
    if (done) {
        QFile file(fresh);
        done = file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
    }
    done = done && std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
    if (!done) {
        QFile::remove(fresh);
        qWarning().noquote() << path << u"could not be given a file of its own (is the disk full?)"_s;
        return;
    }
    qWarning().noquote() << path << u"was copied over while open; now a file of its own, opened afresh"_s;
}

// A connection closed on a file that is no longer its database leaves the log alone: SQLite would
// otherwise write the log's pages into whatever file is now at the path as the last connection
// closes.
void forgoCheckpointOnClose(const QSqlDatabase &db)
{
    if (sqlite3 *connection = handleOf(db))
        sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// Gives an attendance database a number of its own, once, so a connection notices another
// database copied over its file. Another program doing the same at the same moment waits; a
// database busy now gets its number at a later open.
quint32 databaseId(QSqlDatabase &db)
{
    QSqlQuery q(db);
    const auto read = [&] { return q.exec(u"PRAGMA user_version"_s) && q.next() ? q.value(0).toUInt() : 0u; };
    quint32 id = read();
    q.finish();
    if (id != 0 || !q.exec(u"BEGIN IMMEDIATE"_s))
        return id;
    id = read();
    q.finish();
    if (id == 0) {
        id = QRandomGenerator::global()->bounded(1u, 0x7fffffffu);
        if (!q.exec(u"PRAGMA user_version = %1"_s.arg(id)))
            id = 0;
    }
    if (!q.exec(u"COMMIT"_s)) {
        q.exec(u"ROLLBACK"_s);
        id = 0;
    }
    return id;
}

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
    QSqlDriver *driver = db.driver();
    if (!driver || !db.isOpen())
        return {};
    const QString path = driver->property(FileMark).toString();
    const QString opened = driver->property(IdentityMark).toString();
    if (path.isEmpty() || opened.isEmpty())
        return {};
    const QString now = identity(path);
    const QString copied = now == opened ? copiedOver(db, driver, path, now) : QString();
    if (now == opened && copied.isEmpty())
        return {};
    forgoCheckpointOnClose(db);
    if (!copied.isEmpty())
        giveTheCopyAFileOfItsOwn(path, opened);
    {
        const QMutexLocker lock(&staleMutex);
        staleCompanions.insert(path + u"-wal"_s, driver->property(WalMark).toString());
        staleCompanions.insert(path + u"-shm"_s, driver->property(ShmMark).toString());
    }
    if (!copied.isEmpty())
        return copied;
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
    if (options.sharedLog) {
        if (const QString full = noRoomForLogIndex(absolute); !full.isEmpty())
            return fail(Failure::DiskFull, full);
    }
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
    if (options.sharedLog) {
        const RawHeader header = rawHeader(db);
        driver->setProperty(PageSizeMark, header.pageSize);
        driver->setProperty(CounterMark, header.changeCounter);
        driver->setProperty(DatabaseIdMark, ours ? databaseId(db) : 0u);
    }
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
