#include "common/sqlstatement.h"

#include "common/apperror.h"
#include "common/transaction.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace {

// Marks the connection of a driver as lost and not yet opened again (the mark lives with the
// connection's driver, which every handle of the connection shares).
constexpr char LostMark[] = "hadiramaConnectionLost";

// A connection to the database server that is gone (the server restarted, the network dropped).
bool lostConnection(const QSqlDatabase &db, const QSqlError &error)
{
    if (db.driverName() != u"QPSQL"_s)
        return false;
    const QString code = error.nativeErrorCode();
    if (code.startsWith(u"08"_s) || code == u"57P01"_s || code == u"57P02"_s || code == u"57P03"_s)
        return true;
    const QString text = (error.databaseText() + u' ' + error.driverText()).toLower();
    for (const char *sign : {"server closed the connection", "no connection to the server", "terminating connection",
                             "connection to server was lost", "could not receive data", "could not send data"}) {
        if (text.contains(QLatin1String(sign)))
            return true;
    }
    return false;
}

// The engine's code of a failed statement's error. A lost connection is marked, so the next
// statement opens it afresh even where the driver closed it, and its code is always of class 08,
// so callers may run their work again.
QString failureCode(const QSqlDatabase &db, const QSqlError &error)
{
    if (!lostConnection(db, error))
        return error.nativeErrorCode();
    if (db.driver())
        db.driver()->setProperty(LostMark, true);
    const QString code = error.nativeErrorCode();
    return code.startsWith(u"08"_s) || code.startsWith(u"57P"_s) ? code : u"08006"_s;
}

} // namespace

SqlStatement::SqlStatement(const QString &connectionName, const QString &sql)
    : m_connectionName(connectionName), m_sql(sql)
{
    if (!isOpen(connectionName))
        throw AppError(u"the database connection is not open\n"_s + sql);
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    // PostgreSQL prepares only queries and data changes; the rest (a table made, a transaction
    // begun, a setting) runs as it stands and takes no values.
    static const QRegularExpression preparable(u"^\\s*(select|insert|update|delete|with|values)\\b"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    m_direct = db.driverName() == u"QPSQL"_s && !preparable.match(sql).hasMatch();
    if (!prepare() && !(reopenIfLost() && prepare()))
        throw AppError(errorText(m_query.lastError(), sql), failureCode(db, m_query.lastError()));
}

bool SqlStatement::isOpen(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen() && db.driver() && db.driver()->property(LostMark).toBool() && db.open()) {
        db.driver()->setProperty(LostMark, false);
        qWarning().noquote() << u"the database server's connection, lost a while ago, was opened again"_s;
    }
    return db.isOpen();
}

bool SqlStatement::prepare()
{
    m_query = QSqlQuery(QSqlDatabase::database(m_connectionName, false));
    m_query.setForwardOnly(true); // rows are read once, in order; nothing is cached twice
    return m_direct || m_query.prepare(m_sql);
}

bool SqlStatement::reopenIfLost()
{
    // Outside a transaction a lost server connection is opened afresh and the statement tried
    // once more; inside one the transaction is lost with it, and the error goes to the caller.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!lostConnection(db, m_query.lastError()) || WriteTransaction::isOpen(m_connectionName))
        return false;
    const QSqlError lost = m_query.lastError();
    m_query = QSqlQuery();
    db.close();
    if (!db.open()) {
        // the server is still away: a later statement tries again; the caller learns both why the
        // connection went and why it stays
        db.driver()->setProperty(LostMark, true);
        throw AppError(errorText(lost, m_sql).simplified() + u"\n"_s + errorText(db.lastError()).simplified(),
                       u"08006"_s);
    }
    db.driver()->setProperty(LostMark, false);
    qWarning().noquote() << u"the database server's connection was lost and was opened again:"_s
                         << errorText(lost).simplified();
    return true;
}

bool SqlStatement::execute(const QVariantMap &bindings)
{
    if (m_direct)
        return m_query.exec(m_sql);
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        m_query.bindValue(u':' + it.key(), it.value());
    return m_query.exec();
}

QSqlQuery &SqlStatement::exec(const QVariantMap &bindings)
{
    if (m_direct && !bindings.isEmpty())
        throw AppError(u"this statement takes no values\n"_s + m_sql);
    if (!execute(bindings) && !(reopenIfLost() && prepare() && execute(bindings)))
        throw AppError(errorText(m_query.lastError(), m_sql),
                       failureCode(QSqlDatabase::database(m_connectionName, false), m_query.lastError()));
    return m_query;
}

QVariant SqlStatement::execScalar(const QVariantMap &bindings)
{
    QSqlQuery &q = exec(bindings);
    const QVariant value = q.next() ? q.value(0) : QVariant();
    q.finish();
    return value;
}

QSqlQuery SqlStatement::run(const QString &connectionName, const QString &sql, const QVariantMap &bindings)
{
    SqlStatement statement(connectionName, sql);
    return std::move(statement.exec(bindings)); // the statement goes; its result lives on
}

QVariant SqlStatement::scalar(const QString &connectionName, const QString &sql, const QVariantMap &bindings)
{
    QSqlQuery q = run(connectionName, sql, bindings);
    const QVariant value = q.next() ? q.value(0) : QVariant();
    q.finish();
    return value;
}

QString SqlStatement::errorText(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (!error.driverText().isEmpty() && !text.contains(error.driverText()))
        text = error.driverText() + u": "_s + text;
    return text;
}

QString SqlStatement::errorText(const QSqlError &error, const QString &sql)
{
    return errorText(error) + u"\n"_s + sql.simplified();
}
