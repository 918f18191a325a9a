#include "common/sqlstatement.h"

#include "common/apperror.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

using namespace Qt::StringLiterals;

SqlStatement::SqlStatement(const QString &connectionName, const QString &sql)
    : m_query(QSqlDatabase::database(connectionName, false)), m_sql(sql)
{
    if (!QSqlDatabase::database(connectionName, false).isOpen())
        throw AppError(u"the database connection is not open\n"_s + sql);
    m_query.setForwardOnly(true); // rows are read once, in order; nothing is cached twice
    // PostgreSQL prepares only queries and data changes; the rest (a table made, a transaction
    // begun, a setting) runs as it stands and takes no values.
    static const QRegularExpression preparable(u"^\\s*(select|insert|update|delete|with|values)\\b"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    m_direct =
        QSqlDatabase::database(connectionName, false).driverName() == u"QPSQL"_s && !preparable.match(sql).hasMatch();
    if (m_direct)
        return;
    if (!m_query.prepare(sql))
        throw AppError(errorText(m_query.lastError(), sql), m_query.lastError().nativeErrorCode());
}

QSqlQuery &SqlStatement::exec(const QVariantMap &bindings)
{
    if (m_direct) {
        if (!bindings.isEmpty())
            throw AppError(u"this statement takes no values\n"_s + m_sql);
        if (!m_query.exec(m_sql))
            throw AppError(errorText(m_query.lastError(), m_sql), m_query.lastError().nativeErrorCode());
        return m_query;
    }
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        m_query.bindValue(u':' + it.key(), it.value());
    if (!m_query.exec())
        throw AppError(errorText(m_query.lastError(), m_sql), m_query.lastError().nativeErrorCode());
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
