#include "common/sqliteconnection.h"

#include "common/sqlstatement.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace SqliteConnection {

bool open(QSqlDatabase &db, const QString &path, bool mayCreate, QString *error)
{
    auto fail = [&](const QString &text) {
        if (db.isOpen())
            db.close();
        if (error)
            *error = text;
        return false;
    };
    if (path.isEmpty())
        return fail(u"no database path"_s);
    const QFileInfo info(path);
    if (!mayCreate) {
        if (!info.isFile())
            return fail(u"%1: no such database file"_s.arg(path));
        if (info.size() == 0)
            return fail(u"%1: file is not a database"_s.arg(path));
    }
    // A URI lets us say "read-write, never create" to the engine itself.
    QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    uri += mayCreate ? u"?mode=rwc"_s : u"?mode=rw"_s;
    db.setDatabaseName(uri);
    db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"_s);
    if (!db.open())
        return fail(SqlStatement::errorText(db.lastError()));

    QSqlQuery q(db);
    for (const QString &pragma : {u"PRAGMA journal_mode=WAL"_s, u"PRAGMA synchronous=FULL"_s}) {
        if (!q.exec(pragma))
            return fail(SqlStatement::errorText(q.lastError()));
        q.finish();
    }
    // The journal pragma already reads the header; this makes sure the schema itself is readable.
    if (!q.exec(u"SELECT count(*) FROM sqlite_master"_s) || !q.next())
        return fail(SqlStatement::errorText(q.lastError()));
    q.finish();
    return true;
}

} // namespace SqliteConnection
