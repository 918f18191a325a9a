/*
 * Creates a new attendance database, either on a server or as an SQLite file, and opens an
 * existing one. Creation runs Schema::create and an optional fill callback in one write
 * transaction. For a file, this happens in a ".partial" file beside the target, which is
 * checkpointed and checked, then renamed into place and reopened through the same connection. On a
 * server the target must be empty and store UTF8, and nothing is renamed. open() accepts only an
 * attendance database and upgrades its layout.
 */
#include "admin/databasefile.h"

#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/schema.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace DatabaseFile {

namespace {

// A database on a server is made by the server's administrator (createdb); it is filled here in
// one transaction, so a failure leaves it empty.
void createOnServer(const QString &uri, const QString &connectionName,
                    const std::function<void(const QString &connectionName)> &fill)
{
    QString error;
    if (!DatabaseConnection::open(connectionName, uri, {}, &error))
        throw AppError(u"cannot open %1: %2"_s.arg(DatabaseConnection::shown(uri), error));
    // This is checked before the table count, so a database of ours gets its own message rather
    // than only "holds N tables".
    if (Schema::version(connectionName) > 0)
        throw AppError(
            u"%1 already holds an attendance database; it is left as it is"_s.arg(DatabaseConnection::shown(uri)));
    // Only tables of the connection's current schema are counted.
    const int tables = SqlStatement::scalar(connectionName, u"SELECT count(*) FROM information_schema.tables "
                                                            "WHERE table_schema = current_schema()"_s)
                           .toInt();
    // names, messages and SMS are in any script, emoji included
    const QString encoding = SqlStatement::scalar(connectionName, u"SHOW server_encoding"_s).toString();
    if (encoding.compare(u"UTF8"_s, Qt::CaseInsensitive) != 0)
        throw AppError(u"%1 stores text as %2; an attendance database needs UTF8 (createdb --encoding UTF8 "
                       "--template template0)"_s.arg(DatabaseConnection::shown(uri), encoding));
    if (tables > 0)
        throw AppError(u"%1 holds %2 tables already; an attendance database is made in an empty database only"_s
                           .arg(DatabaseConnection::shown(uri))
                           .arg(tables));
    WriteTransaction transaction(connectionName);
    Schema::create(connectionName);
    if (fill)
        fill(connectionName);
    transaction.commit();
    DatabaseConnection::refreshStatistics(connectionName);
}

// Everything into the file itself, and the file checked, before it takes its name: a disk that
// fills up while the write-ahead log is copied back would otherwise leave a file that claims to
// be a database and is not whole.
void settle(QSqlDatabase &db, const QString &path)
{
    QSqlQuery q(db);
    // The TRUNCATE checkpoint returns a row whose first column is nonzero when it could not
    // finish, so a busy result fails here just as an error does.
    if (!q.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s) || !q.next() || q.value(0).toInt() != 0)
        throw AppError(u"cannot write %1: %2"_s.arg(path, SqlStatement::errorText(q.lastError())));
    q.finish();
    // quick_check returns a single "ok" row when the file is whole; any other first value is the
    // first problem found.
    if (!q.exec(u"PRAGMA quick_check"_s) || !q.next() || q.value(0).toString() != u"ok"_s)
        throw AppError(u"cannot write %1: the new file does not check out (%2)"_s.arg(
            path, q.lastError().isValid() ? SqlStatement::errorText(q.lastError()) : q.value(0).toString()));
    q.finish();
}

} // namespace

void create(const QString &path, const QString &connectionName,
            const std::function<void(const QString &connectionName)> &fill)
{
    if (DatabaseConnection::isServer(path))
        return createOnServer(path, connectionName, fill);
    const QFileInfo target(path);
    if (target.exists())
        throw AppError(u"%1 already exists; it is left as it is"_s.arg(path));
    if (!QDir().mkpath(target.absolutePath()))
        throw AppError(u"cannot create the folder %1"_s.arg(target.absolutePath()));

    // For example, "school.mdb" is built as "school.mdb.partial" with its -wal, -shm and -journal
    // companions. Leftovers of an earlier failed attempt are removed first, so they are never
    // opened.
    const QString partial = target.absoluteFilePath() + u".partial"_s;
    auto removePartial = [&] {
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(partial + suffix);
    };
    removePartial();

    QSqlDatabase db = DatabaseConnection::connectionFor(connectionName, partial);
    try {
        QString error;
        if (!SqliteConnection::open(db, partial, true, &error))
            throw AppError(u"cannot create %1: %2"_s.arg(path, error));
        WriteTransaction transaction(connectionName);
        Schema::create(connectionName);
        if (fill)
            fill(connectionName);
        transaction.commit();
        settle(db, path);
        db.close();
    } catch (const AppError &e) {
        db.close();
        removePartial();
        // a full disk says so, not "cannot reopen"; nothing of the attempt is left behind
        const bool full = e.message().contains(u"full"_s, Qt::CaseInsensitive) ||
                          e.message().contains(u"disk I/O"_s, Qt::CaseInsensitive);
        if (full)
            throw AppError(
                u"%1 was not made, nothing of it is left: the disk is full or failing (%2)"_s.arg(path, e.message()));
        throw;
    } catch (...) {
        db.close();
        removePartial();
        throw;
    }
    // QFile::rename does not overwrite an existing file, so a file that appeared at path since the
    // check makes this fail rather than being replaced.
    if (!QFile::rename(partial, target.absoluteFilePath())) {
        removePartial();
        throw AppError(u"cannot move the new database to %1"_s.arg(path));
    }
    // Companion files still named after the partial file are removed once the database has its
    // final name.
    removePartial();
    // The caller's connection is reopened on the file under its final name, so it stays usable
    // after create returns.
    if (!SqliteConnection::open(db, target.absoluteFilePath(), false))
        throw AppError(u"cannot reopen %1"_s.arg(path));
}

void open(const QString &path, const QString &connectionName)
{
    DatabaseConnection::Options options;
    options.requireOurs = true;
    QString error;
    if (!DatabaseConnection::open(connectionName, path, options, &error))
        throw AppError(u"cannot open %1: %2"_s.arg(DatabaseConnection::shown(path), error));
    Schema::upgrade(connectionName);
}

} // namespace DatabaseFile
