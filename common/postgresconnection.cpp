#include "common/postgresconnection.h"

#include "common/sqlstatement.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using SqliteConnection::Failure;
using SqliteConnection::refuse;

namespace PostgresConnection {

namespace {

Failure classify(const QString &engineText)
{
    const QString t = engineText.toLower();
    if (t.contains(u"password authentication failed"_s) || t.contains(u"no password supplied"_s) ||
        t.contains(u"authentication failed"_s) || t.contains(u"pg_hba.conf"_s) ||
        (t.contains(u"role \""_s) && t.contains(u"does not exist"_s)))
        return Failure::LoginRefused;
    if (t.contains(u"database \""_s) && t.contains(u"does not exist"_s))
        return Failure::Missing;
    if (t.contains(u"could not connect"_s) || t.contains(u"connection refused"_s) || t.contains(u"timeout expired"_s) ||
        t.contains(u"could not translate host name"_s) || t.contains(u"connection to server"_s) ||
        t.contains(u"server closed the connection"_s) || t.contains(u"no such file or directory"_s))
        return Failure::ServerUnreachable;
    if (t.contains(u"permission denied"_s) || t.contains(u"read-only transaction"_s))
        return Failure::NotWritable;
    if (t.contains(u"no space left"_s) || t.contains(u"could not extend file"_s))
        return Failure::DiskFull;
    return Failure::Other;
}

} // namespace

bool open(QSqlDatabase &db, const QString &uri, const SqliteConnection::Options &options, QString *error,
          Failure *failure)
{
    auto fail = [&](Failure kind, const QString &text) { return refuse(db, kind, text, error, failure); };
    if (failure)
        *failure = Failure::None;
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"postgresql"_s && url.scheme() != u"postgres"_s))
        return fail(Failure::Other, u"not a PostgreSQL connection URI (postgresql://user@host:port/dbname)"_s);
    if (!db.isValid())
        return fail(Failure::Other, u"Qt's PostgreSQL driver (QPSQL) is not installed"_s);

    // Parameters libpq takes from the URI's query (sslmode, host=/socket/folder, ...) go to it as
    // they are; user, password, host, port and database name are the URI's own parts. What the
    // URI leaves out libpq takes from its environment (PGUSER, PGPASSWORD, ~/.pgpass, ...).
    db.setHostName(url.host(QUrl::FullyDecoded));
    db.setPort(url.port(-1));
    db.setUserName(url.userName(QUrl::FullyDecoded));
    db.setPassword(url.password(QUrl::FullyDecoded));
    QString name = url.path(QUrl::FullyDecoded);
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    db.setDatabaseName(name);
    QStringList parameters;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key.contains(u';') || value.contains(u';') || value.contains(u' ') || value.contains(u'\''))
            return fail(Failure::Other, u"the URI parameter %1 holds a character it may not hold here"_s.arg(key));
        if (key == u"options"_s)
            return fail(Failure::Other, u"the URI parameter options is the programs' own"_s);
        if (key == u"dbname"_s)
            db.setDatabaseName(value);
        else if (key == u"user"_s)
            db.setUserName(value);
        else if (key == u"password"_s)
            db.setPassword(value);
        else if (key == u"port"_s)
            db.setPort(value.toInt());
        else if (key == u"host"_s)
            db.setHostName(value);
        else
            parameters << key + u'=' + value;
    }
    if (!query.hasQueryItem(u"connect_timeout"_s))
        parameters << u"connect_timeout=%1"_s.arg(ConnectTimeoutSeconds);
    // A server that went away while the connection was idle or a statement was under way is
    // noticed within a minute rather than at the system's default of hours.
    for (const QString &keepalive :
         {u"keepalives_idle=30"_s, u"keepalives_interval=10"_s, u"keepalives_count=3"_s, u"tcp_user_timeout=60000"_s}) {
        if (!query.hasQueryItem(keepalive.section(u'=', 0, 0)))
            parameters << keepalive;
    }
    // A write waits this long for a row or table another program's write holds, then fails as a
    // busy SQLite file does. A setting of the session, so it holds again when the
    // connection is opened afresh. Every commit is durable (the server's default).
    parameters << u"options=-clock_timeout=%1"_s.arg(qMax(1, options.busyTimeoutMs));
    if (!query.hasQueryItem(u"application_name"_s) && !QCoreApplication::applicationName().isEmpty())
        parameters << u"application_name="_s + QCoreApplication::applicationName().remove(u' ');
    db.setConnectOptions(parameters.join(u';'));
    if (!db.open()) {
        const QString text = SqlStatement::errorText(db.lastError()).simplified(); // libpq writes several lines
        return fail(classify(text), text);
    }

    QSqlQuery q(db);
    // Read before anything is written: a database that is not ours leaves as it came.
    if (!q.exec(u"SELECT to_regclass('hadirama_schema') IS NOT NULL"_s) || !q.next()) {
        const QString text = SqlStatement::errorText(q.lastError());
        return fail(classify(text), text);
    }
    const bool ours = q.value(0).toBool();
    q.finish();
    if (options.requireOurs && !ours)
        return fail(Failure::NotOurs, u"%1: not an attendance database"_s.arg(db.databaseName()));
    return true;
}

} // namespace PostgresConnection
