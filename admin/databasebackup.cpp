#include "admin/databasebackup.h"

#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/sqlstatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace DatabaseBackup {

namespace {

// Hadirama-DATE-TIME.mdb; a second backup of the same second is Hadirama-DATE-TIME-2.mdb, and so on
const QRegularExpression BackupName(u"^Hadirama-(\\d{8}-\\d{6})(?:-(\\d+))?\\.(mdb|dump)$"_s);

QString stamp(const QDateTime &now)
{
    return now.toString(u"yyyyMMdd-HHmmss"_s);
}

// A backup's name in the folder no other run has: the first of Hadirama-STAMP.SUFFIX,
// Hadirama-STAMP-2.SUFFIX, ... that is neither a backup nor being made. Its partial file is
// created here, exclusively, so a run started in the same second takes the next name.
struct Claimed
{
    QString name;
    QString target;
    QString partial;
};
Claimed claimName(const QString &folder, const QDateTime &now, const QString &suffix)
{
    const QDir dir(folder);
    for (int n = 1; n < 1000; ++n) {
        Claimed c;
        c.name = u"Hadirama-%1%2.%3"_s.arg(stamp(now), n == 1 ? QString() : u"-%1"_s.arg(n), suffix);
        c.target = dir.filePath(c.name);
        c.partial = dir.filePath(u"."_s + c.name + u".partial"_s);
        if (QFileInfo::exists(c.target))
            continue;
        QFile claim(c.partial);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return c;
        if (claim.error() != QFileDevice::OpenError || !QFileInfo::exists(c.partial))
            throw AppError(u"cannot write into %1: %2"_s.arg(folder, claim.errorString()));
    }
    throw AppError(u"%1 holds a thousand backups of one second; nothing was written"_s.arg(folder));
}

// An SQLite handle of our own, closed with the object.
class Handle
{
public:
    Handle(const QString &path, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"out of memory"_s;
            sqlite3_close(m_db);
            throw AppError(u"cannot open %1: %2"_s.arg(path, why));
        }
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~Handle() { sqlite3_close(m_db); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    sqlite3 *get() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

QString errorOf(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Runs a statement and gives the first column of its first row as text.
QString scalar(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        throw AppError(errorOf(db) + u"\n"_s + sql);
    const int step = sqlite3_step(statement);
    QString value;
    if (step == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        throw AppError(errorOf(db) + u"\n"_s + sql);
    return value;
}

// The rows of every table the database has (one of an older layout lacks the newer tables).
QList<DatabaseCopy::TableCount> countRows(sqlite3 *db)
{
    QList<DatabaseCopy::TableCount> counts;
    for (const QString &table : DatabaseCopy::tables()) {
        if (scalar(db, u"select count(*) from sqlite_master where type = 'table' and name = '%1'"_s.arg(table)) ==
            u"1"_s)
            counts.append({table, scalar(db, u"select count(*) from "_s + table).toLongLong()});
    }
    return counts;
}

// Keeps the newest keep backups of the folder.
QStringList prune(const QString &folder, int keep)
{
    QStringList removed;
    if (keep <= 0)
        return removed;
    const QStringList backups = list(folder);
    for (qsizetype i = keep; i < backups.size(); ++i) {
        if (QFile::remove(QDir(folder).filePath(backups.at(i))))
            removed << backups.at(i);
    }
    return removed;
}

QString program(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        // the server's own versions live outside PATH on Debian
        const QDir versions(u"/usr/lib/postgresql"_s);
        for (const QString &version :
             versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
            const QString candidate = versions.filePath(version + u"/bin/"_s + name);
            if (QFileInfo(candidate).isExecutable())
                return candidate;
        }
    }
    return found;
}

// pg_dump or pg_restore on a server's URI; its password travels in the environment, not on a
// command line every user of the machine can read.
void runOnServer(const QString &tool, const QString &uri, const QStringList &arguments)
{
    const QString path = program(tool);
    if (path.isEmpty())
        throw AppError(u"%1 is not installed: install it with apt-get install postgresql-client"_s.arg(tool));
    QUrl url(uri);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!url.password().isEmpty()) {
        environment.insert(u"PGPASSWORD"_s, url.password(QUrl::FullyDecoded));
        url.setPassword(QString());
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(path, QStringList{arguments} << u"--dbname"_s << url.toString());
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw AppError(u"%1 failed: %2"_s.arg(tool, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

Made backupServer(const QString &uri, const QString &folder, int keep, const QDateTime &now)
{
    const Claimed claimed = claimName(folder, now, u"dump"_s);
    const QString &target = claimed.target;
    const QString &partial = claimed.partial;
    try {
        runOnServer(u"pg_dump"_s, uri, {u"--format=custom"_s, u"--file"_s, partial});
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw AppError(u"cannot name the backup %1"_s.arg(target));
    }
    Made made;
    made.file = target;
    made.removed = prune(folder, keep);
    return made;
}

} // namespace

QStringList list(const QString &folder)
{
    QStringList backups = QDir(folder).entryList({u"Hadirama-*"_s}, QDir::Files);
    backups.removeIf([](const QString &name) { return !BackupName.match(name).hasMatch(); });
    // the names hold the moment and, within a second, the run's number: the newest first
    const auto key = [](const QString &name) {
        const QRegularExpressionMatch m = BackupName.match(name);
        return std::pair(m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt());
    };
    std::sort(backups.begin(), backups.end(), [&](const QString &a, const QString &b) { return key(a) > key(b); });
    return backups;
}

Made backup(const QString &location, const QString &folder, int keep, const QDateTime &now)
{
    if (!QDir().mkpath(folder))
        throw AppError(u"cannot create the folder %1"_s.arg(folder));
    if (DatabaseConnection::isServer(location))
        return backupServer(location, folder, keep, now);
    if (!QFileInfo(location).isFile())
        throw AppError(u"%1: no such database file"_s.arg(location));

    const Claimed claimed = claimName(folder, now, u"mdb"_s);
    const QString &target = claimed.target;
    const QString &partial = claimed.partial;
    auto removePartial = [&] {
        for (const QString &suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(partial + suffix);
    };

    Made made;
    try {
        // Read-only and without our connection's settings: the backup changes nothing in the
        // database it copies. One read transaction holds the moment the rows are counted and the
        // pages copied; in write-ahead mode no writer waits for it.
        Handle source(location, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        if (scalar(source.get(), u"select count(*) from sqlite_master where name = 'hadirama_schema'"_s) != u"1"_s)
            throw AppError(u"%1 is not an attendance database"_s.arg(location));
        QList<DatabaseCopy::TableCount> counts;
        {
            Handle copy(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            scalar(source.get(), u"begin"_s);
            counts = countRows(source.get());
            sqlite3_backup *step = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
            if (!step)
                throw AppError(u"cannot back up %1: %2"_s.arg(location, errorOf(copy.get())));
            const int rc = sqlite3_backup_step(step, -1);
            sqlite3_backup_finish(step);
            scalar(source.get(), u"commit"_s);
            if (rc != SQLITE_DONE)
                throw AppError(u"cannot back up %1: %2"_s.arg(location, errorOf(copy.get())));
            // the copy stands alone: no write-ahead log beside it
            scalar(copy.get(), u"pragma journal_mode=delete"_s);
        }
        {
            Handle check(partial, SQLITE_OPEN_READONLY);
            const QString quick = scalar(check.get(), u"pragma quick_check"_s);
            if (quick != u"ok"_s)
                throw AppError(u"the backup does not check out: %1"_s.arg(quick));
            const QList<DatabaseCopy::TableCount> copied = countRows(check.get());
            for (qsizetype i = 0; i < counts.size(); ++i) {
                if (copied.at(i).rows != counts.at(i).rows)
                    throw AppError(u"the backup holds %1 rows of %2, the database %3"_s.arg(copied.at(i).rows)
                                       .arg(counts.at(i).table)
                                       .arg(counts.at(i).rows));
            }
        }
        made.counts = counts;
        QFile file(partial);
        if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
            throw AppError(u"cannot write the backup %1"_s.arg(target));
    } catch (const AppError &e) {
        removePartial();
        const bool full = e.message().contains(u"full"_s, Qt::CaseInsensitive) ||
                          e.message().contains(u"disk I/O"_s, Qt::CaseInsensitive);
        if (full)
            throw AppError(u"no backup was made, nothing of it is left: the disk of %1 is full or failing (%2)"_s.arg(
                folder, e.message()));
        throw;
    }
    if (!QFile::rename(partial, target)) {
        removePartial();
        throw AppError(u"cannot name the backup %1"_s.arg(target));
    }
    made.file = target;
    made.removed = prune(folder, keep);
    return made;
}

bool inUse(const QString &path)
{
    // Every connection in write-ahead mode holds a shared lock on this byte of the index file while
    // it has the database open (SQLite's "dead man switch"); a write lock that would conflict with
    // it says someone holds it.
    constexpr off_t DeadManSwitch = 128;
    const int fd = ::open(QFile::encodeName(path + u"-shm"_s).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = DeadManSwitch;
    lock.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

QString restore(const QString &backupFile, const QString &path, bool force, const QDateTime &now)
{
    if (DatabaseConnection::isServer(path)) {
        if (!force)
            throw AppError(
                u"restoring replaces every table of %1; give --force to do it"_s.arg(DatabaseConnection::shown(path)));
        runOnServer(u"pg_restore"_s, path,
                    {u"--clean"_s, u"--if-exists"_s, u"--no-owner"_s, u"--single-transaction"_s, backupFile});
        return {};
    }
    {
        Handle check(backupFile, SQLITE_OPEN_READONLY);
        if (scalar(check.get(), u"select count(*) from sqlite_master where name = 'hadirama_schema'"_s) != u"1"_s)
            throw AppError(u"%1 is not a backup of an attendance database"_s.arg(backupFile));
        const QString quick = scalar(check.get(), u"pragma quick_check"_s);
        if (quick != u"ok"_s)
            throw AppError(u"%1 does not check out: %2"_s.arg(backupFile, quick));
    }
    const QFileInfo target(path);
    if (!force && inUse(target.absoluteFilePath()))
        throw AppError(u"%1 is open in a program (a station or the SMS centre); close it first, or give --force "
                       "(the programs then open the restored file)"_s.arg(path));
    if (!QDir().mkpath(target.absolutePath()))
        throw AppError(u"cannot create the folder %1"_s.arg(target.absolutePath()));

    const QString partial = target.absoluteFilePath() + u".restoring"_s;
    QFile::remove(partial);
    if (!QFile::copy(backupFile, partial)) {
        QFile::remove(partial);
        throw AppError(u"cannot copy %1 to %2 (is the disk full?)"_s.arg(backupFile, partial));
    }
    {
        QFile file(partial);
        if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0) {
            QFile::remove(partial);
            throw AppError(u"cannot write %1"_s.arg(partial));
        }
    }
    QString kept;
    if (target.exists()) {
        // the database's own log goes into it first, where no program holds it, so what is kept
        // is whole
        if (!inUse(target.absoluteFilePath())) {
            try {
                Handle current(target.absoluteFilePath(), SQLITE_OPEN_READWRITE);
                scalar(current.get(), u"pragma wal_checkpoint(truncate)"_s);
            } catch (const AppError &) {
                // a file that does not open is kept as it is, log and all
            }
        }
        kept = target.absoluteFilePath() + u".replaced-"_s + stamp(now);
        if (!QFile::rename(target.absoluteFilePath(), kept)) {
            QFile::remove(partial);
            throw AppError(u"cannot move %1 aside"_s.arg(path));
        }
        for (const QString &suffix : {u"-wal"_s, u"-shm"_s})
            QFile::rename(target.absoluteFilePath() + suffix, kept + suffix);
    }
    if (!QFile::rename(partial, target.absoluteFilePath())) {
        if (!kept.isEmpty())
            QFile::rename(kept, target.absoluteFilePath());
        QFile::remove(partial);
        throw AppError(u"cannot put the backup in place as %1"_s.arg(path));
    }
    return kept;
}

} // namespace DatabaseBackup
