#include "common/databaseconnection.h"

#include "common/postgresconnection.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace DatabaseConnection {

bool isServer(const QString &location)
{
    return location.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) ||
           location.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

QString shown(const QString &location)
{
    if (!isServer(location))
        return location;
    QUrl url(location);
    if (!url.isValid()) {
        // not readable as a URI: whatever stands before the host may be a password
        const qsizetype at = location.lastIndexOf(u'@');
        return at < 0 ? location : location.left(location.indexOf(u"://"_s) + 3) + u"***"_s + location.mid(at);
    }
    if (!url.password().isEmpty())
        url.setPassword(u"***"_s);
    QString text = url.toString();
    // a password given as a parameter is hidden too
    static const QRegularExpression parameter(u"([?&]password=)[^&]*"_s);
    return text.replace(parameter, u"\\1***"_s);
}

QSqlDatabase connectionFor(const QString &connectionName, const QString &location)
{
    const QString driver = isServer(location) ? u"QPSQL"_s : u"QSQLITE"_s;
    if (QSqlDatabase::contains(connectionName)) {
        bool other = false;
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName, false);
            db.close();
            other = db.driverName() != driver;
        }
        if (other)
            QSqlDatabase::removeDatabase(connectionName);
    }
    if (!QSqlDatabase::contains(connectionName))
        QSqlDatabase::addDatabase(driver, connectionName);
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (db.driver()) {
        // closed on purpose, not lost
        db.driver()->setProperty("hadiramaConnectionLost", false);
        db.driver()->setProperty("hadiramaFileMoved", false);
    }
    return db;
}

bool open(const QString &connectionName, const QString &location, const Options &options, QString *error,
          Failure *failure)
{
    QSqlDatabase db = connectionFor(connectionName, location);
    return isServer(location) ? PostgresConnection::open(db, location, options, error, failure)
                              : SqliteConnection::open(db, location, options, error, failure);
}

void refreshStatistics(const QString &connectionName, const QStringList &tables)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen() || db.driverName() != u"QPSQL"_s)
        return;
    QSqlQuery q(db);
    QStringList names = tables;
    if (names.isEmpty()) {
        // the database's own tables: a bare ANALYZE also walks the system catalogs, which a
        // user who is not the server's superuser may not, and the server warns of each
        if (!q.exec(u"SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"_s))
            qWarning().noquote() << u"ANALYZE:"_s << q.lastError().text();
        while (q.next())
            names << q.value(0).toString();
        if (names.isEmpty())
            return;
    }
    if (!q.exec(u"ANALYZE "_s + names.join(u", "_s)))
        qWarning().noquote() << u"ANALYZE:"_s << q.lastError().text();
}

void remove(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace DatabaseConnection
