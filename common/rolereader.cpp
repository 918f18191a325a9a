/*
 * Runs statements on the reader's one connection, naming each by the role's shown name. read
 * checks the role's declared columns; run discards any result. The declarations are held by
 * reference and must outlive the reader.
 */
#include "common/rolereader.h"

#include "common/sqlstatement.h"

RoleReader::RoleReader(const QString &connectionName, const Declarations &declarations, QObject *parent)
    : QObject(parent), m_connectionName(connectionName), m_declarations(declarations)
{
}

RowSet RoleReader::read(const QString &role, const QString &sql, const QVariantMap &bindings) const
{
    // A role with no declarations gets an empty list, so every result column is kept.
    return RowSet::read(m_connectionName, shownName(role), m_declarations.value(role), sql, bindings);
}

void RoleReader::run(const QString &role, const QString &sql, const QVariantMap &bindings) const
{
    SqlStatement statement(m_connectionName, sql, shownName(role));
    statement.exec(bindings).finish();
}
