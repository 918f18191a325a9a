/*
 * Holds a fetched result in memory: open reads it through RowSet::read, and show rebuilds the
 * columns, a lower-case name index and the rows, with the cursor on the first row. An m_current
 * equal to the row count means past the end. Every change goes through notify, which emits at once
 * or holds it while controls are disabled.
 */
#include "widgets/queryobject.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::StringLiterals;

QString QueryObject::shownName() const
{
    return m_name;
}

QueryObject::QueryObject(QString name, QString connectionName, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_connectionName(std::move(connectionName))
{
    setObjectName(m_name);
}

void QueryObject::declareField(const QString &field, FieldType type, int size)
{
    m_declared.append(FieldDef{field, type, size});
}

void QueryObject::setSql(const QString &sql, const QVariantMap &bindings)
{
    m_sql = sql;
    m_bindings = bindings;
}

void QueryObject::open()
{
    // An open query is closed first, so if RowSet::read throws, the query stays closed.
    if (m_open)
        close();
    show(RowSet::read(m_connectionName, shownName(), m_declared, m_sql, m_bindings));
}

void QueryObject::show(const RowSet &rows)
{
    m_fields = rows.fields;
    m_index.clear();
    // Lower-cased keys let names match in any case; of two equal names, the later column wins.
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields.at(i).toLower(), i);
    m_rows = rows.rows;
    m_current = 0;
    m_open = true;
    notify(Change::Reopened);
}

void QueryObject::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    m_index.clear();
    m_current = 0;
    notify(Change::Reopened);
}

void QueryObject::execSql()
{
    SqlStatement statement(m_connectionName, m_sql, shownName());
    statement.exec(m_bindings).finish();
}

int QueryObject::recNo() const
{
    if (eof())
        return -1;
    return int(m_current) + 1;
}

void QueryObject::first()
{
    m_current = 0;
    notify(Change::Moved);
}

void QueryObject::next()
{
    if (m_current < m_rows.size())
        ++m_current;
    notify(Change::Moved);
}

void QueryObject::moveTo(int row)
{
    // With 5 rows, moveTo(9) gives 5, past the end, and moveTo(-2) gives 0; an unchanged position
    // sends nothing.
    const qsizetype target = std::clamp<qsizetype>(row, 0, m_rows.size());
    if (target == m_current)
        return;
    m_current = target;
    notify(Change::Moved);
}

int QueryObject::fieldIndex(const QString &field) const
{
    return m_index.value(field.toLower(), -1);
}

int QueryObject::requireField(const QString &field) const
{
    const int column = fieldIndex(field);
    if (column < 0)
        throw AppError(u"%1: Field '%2' not found"_s.arg(shownName(), field));
    return column;
}

QVariant QueryObject::value(const QString &field) const
{
    const int column = requireField(field);
    // The name is checked first, so an unknown field throws even on a closed or empty query.
    if (eof())
        return {};
    return m_rows.at(m_current).at(column);
}

void QueryObject::setValueAt(int row, const QString &field, const QVariant &value)
{
    const int column = requireField(field);
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row][column] = value;
    emit rowChanged(row);
}

QVariant QueryObject::valueAt(int row, const QString &field) const
{
    return m_rows.at(row).at(requireField(field));
}

void QueryObject::disableControls()
{
    ++m_disableCount;
}

void QueryObject::enableControls()
{
    // An unmatched enable leaves the count at zero; the held change goes out only when the last
    // disable is undone.
    if (m_disableCount > 0)
        --m_disableCount;
    if (m_disableCount > 0 || m_pending == Change::None)
        return;
    const Change pending = m_pending;
    m_pending = Change::None;
    emitChange(pending);
}

void QueryObject::notify(Change change)
{
    // Reopened replaces any pending change and Moved is kept only when none is pending, so close,
    // open and next while disabled give a single reopened().
    if (m_disableCount > 0) {
        // A reopen also puts the cursor on the first row, so it covers a held-back move.
        if (change == Change::Reopened || m_pending == Change::None)
            m_pending = change;
        return;
    }
    emitChange(change);
}

void QueryObject::emitChange(Change change)
{
    if (change == Change::Reopened)
        emit reopened();
    else
        emit currentChanged();
}

void runQuery(QueryObject &query, const QString &sql, const QVariantMap &bindings)
{
    // The disable folds the Reopened of close and the Reopened of open into one reopened().
    query.disableControls();
    try {
        query.close();
        query.setSql(sql, bindings);
        query.open();
    } catch (...) {
        query.enableControls();
        throw;
    }
    query.enableControls();
}

void execQuery(QueryObject &query, const QString &sql, const QVariantMap &bindings)
{
    // Controls are not disabled here, so close emits reopened() at once; the command stays in
    // m_sql for a later open().
    query.close();
    query.setSql(sql, bindings);
    query.execSql();
}

int listNumber(int recordNumber)
{
    // With no current row, recNo gives -1 and the list shows 1.
    return recordNumber == -1 ? 1 : recordNumber;
}
