#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

class QSqlError;

// One prepared statement on a named connection: values are bound by name (":noinduk" is bound
// from the key "noinduk") and every failure throws AppError with the engine's text and the
// statement it came from. A statement prepared once may run many times with other values.
// Results are read forward only. A connection to a database server that was lost (the server
// restarted, the network dropped) is opened afresh by the next statement outside a transaction,
// and, while the server stays away, by every later statement until it is back.
class SqlStatement
{
public:
    // owner, when given, names the data set in the error of a connection that is not open.
    SqlStatement(const QString &connectionName, const QString &sql, const QString &owner = {}); // throws AppError

    // Binds the values and runs the statement; the query is positioned before the first row.
    QSqlQuery &exec(const QVariantMap &bindings = {}); // throws AppError
    // Runs the statement and gives the first column of its first row (an insert's RETURNING key);
    // an invalid value when there is no row.
    QVariant execScalar(const QVariantMap &bindings = {}); // throws AppError

    // Runs one statement; the query is positioned before the first row.
    static QSqlQuery run(const QString &connectionName, const QString &sql, const QVariantMap &bindings = {});
    // The first column of the first row, or an invalid value when there is no row.
    static QVariant scalar(const QString &connectionName, const QString &sql, const QVariantMap &bindings = {});

    // True when the named connection is open; one to a server that was lost is tried again first.
    static bool isOpen(const QString &connectionName);
    // The same, throwing AppError with the reason when it is not. An SQLite file that was removed
    // or replaced while open is closed here (its connection is not open afterwards, and the
    // programs open the path afresh); a server connection that was lost (noticed by any statement,
    // also while one was freed or committed) is opened again, at most once a second while the
    // server stays away.
    static void ensureOpen(const QString &connectionName); // throws AppError

    // The engine's text of an error, as the error dialog shows it.
    static QString errorText(const QSqlError &error);
    // The engine's text followed by the statement that failed.
    static QString errorText(const QSqlError &error, const QString &sql);

private:
    bool prepare();
    bool execute(const QVariantMap &bindings);
    bool reopenIfLost(); // throws AppError when the connection cannot be opened again
    bool preparationLost() const;

    QString m_connectionName;
    QSqlQuery m_query;
    QString m_sql;
    bool m_direct = false; // run unprepared
};
