#include "admin/databasefile.h"

#include "common/apperror.h"
#include "common/schema.h"
#include "common/sqliteconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace DatabaseFile {

void create(const QString &path, const QString &connectionName,
            const std::function<void(const QString &connectionName)> &fill)
{
    const QFileInfo target(path);
    if (target.exists())
        throw AppError(u"%1 already exists; it is left as it is"_s.arg(path));
    if (!QDir().mkpath(target.absolutePath()))
        throw AppError(u"cannot create the folder %1"_s.arg(target.absolutePath()));

    const QString partial = target.absoluteFilePath() + u".partial"_s;
    auto removePartial = [&] {
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
            QFile::remove(partial + suffix);
    };
    removePartial();

    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    try {
        QString error;
        if (!SqliteConnection::open(db, partial, true, &error))
            throw AppError(u"cannot create %1: %2"_s.arg(path, error));
        Schema::create(connectionName);
        if (fill)
            fill(connectionName);
        db.close(); // the last connection checkpoints the write-ahead log into the file
    } catch (...) {
        db.close();
        removePartial();
        throw;
    }
    if (!QFile::rename(partial, target.absoluteFilePath())) {
        removePartial();
        throw AppError(u"cannot move the new database to %1"_s.arg(path));
    }
    removePartial();
    if (!SqliteConnection::open(db, target.absoluteFilePath(), false))
        throw AppError(u"cannot reopen %1"_s.arg(path));
}

void open(const QString &path, const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    SqliteConnection::Options options;
    options.requireOurs = true;
    QString error;
    if (!SqliteConnection::open(db, path, options, &error))
        throw AppError(u"cannot open %1: %2"_s.arg(path, error));
    Schema::upgrade(connectionName);
}

} // namespace DatabaseFile
