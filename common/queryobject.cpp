/*
 * Runs a named SQL statement and keeps its whole result in memory as rows of variants, with a
 * cursor over them. open() copies every row, checks each declared field's column and type against
 * the first row's record, and indexes field names in lower case. The cursor methods and value
 * readers then work on that copy only. Changes go out as reopened or currentChanged, held back
 * while disableControls is in effect and sent once by the last enableControls. RunQuery reopens
 * inside such a hold, and ExecQuery runs a statement that returns no rows.
 */
#include "common/queryobject.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"

#include <QReadWriteLock>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString declaredTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return u"Integer"_s;
    case FieldType::Text:
        return u"WideString"_s;
    case FieldType::Date:
        return u"DateTime"_s;
    case FieldType::Boolean:
        return u"Boolean"_s;
    case FieldType::Float:
        return u"Float"_s;
    case FieldType::Blob:
        return u"Blob"_s;
    case FieldType::Number:
        return u"Number"_s;
    }
    return {};
}

// Names a result column's type for the mismatch message; an unlisted type is shown by Qt's own
// name.
QString actualTypeName(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return u"Integer"_s;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return u"LargeInt"_s;
    case QMetaType::Double:
    case QMetaType::Float:
        return u"Float"_s;
    case QMetaType::QString:
        return u"WideString"_s;
    case QMetaType::QByteArray:
        return u"Blob"_s;
    case QMetaType::Bool:
        return u"Boolean"_s;
    case QMetaType::QDate:
        return u"Date"_s;
    case QMetaType::QTime:
        return u"Time"_s;
    case QMetaType::QDateTime:
        return u"DateTime"_s;
    default:
        return QString::fromLatin1(QMetaType(typeId).name());
    }
}

bool isInteger(int t)
{
    return t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::Short || t == QMetaType::UShort ||
           t == QMetaType::LongLong || t == QMetaType::ULongLong;
}

bool isFloat(int t)
{
    return t == QMetaType::Double || t == QMetaType::Float;
}

// Whether a result column of this type can serve a declared column of that kind. A column whose
// type the engine cannot tell (an expression over an empty result) serves any kind. SQLite keeps
// dates as text, so text serves a date.
bool compatible(FieldType kind, int t)
{
    if (t == QMetaType::UnknownType)
        return true;
    switch (kind) {
    case FieldType::Integer:
        return isInteger(t);
    case FieldType::Float:
        // A whole-number column serves a floating field, such as a sum of integers.
        return isFloat(t) || isInteger(t);
    case FieldType::Number:
        return isFloat(t) || isInteger(t);
    case FieldType::Text:
        return t == QMetaType::QString;
    case FieldType::Date:
        return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QString;
    case FieldType::Boolean:
        // Booleans that come back as 0 or 1 integers are accepted.
        return t == QMetaType::Bool || isInteger(t);
    case FieldType::Blob:
        return t == QMetaType::QByteArray;
    }
    return false;
}

} // namespace

namespace {

// Shared by every QueryObject. A call merges into the map, so it replaces only the names it gives.
QReadWriteLock windowNamesLock;
QHash<QString, QString> windowNames; // read by the data sets of every thread

} // namespace

void QueryObject::setWindowNames(const QHash<QString, QString> &names)
{
    QWriteLocker locker(&windowNamesLock);
    windowNames.insert(names);
}

QString QueryObject::shownName() const
{
    QReadLocker locker(&windowNamesLock);
    // A query with no window name is shown by its own name.
    return windowNames.value(m_name, m_name);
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
    // Reopening first drops the earlier rows and sends (or holds back) Reopened.
    if (m_open)
        close();
    SqlStatement statement(m_connectionName, m_sql, shownName());
    QSqlQuery &q = statement.exec(m_bindings);
    if (!q.isSelect())
        throw AppError(shownName() + u": the statement returned no result set"_s);

    QList<QVariantList> rows;
    QList<int> sourceColumns;
    QStringList fields;
    bool haveColumns = false;
    auto takeColumns = [&](const QSqlRecord &record) {
        sourceColumns.clear();
        fields.clear();
        // With no declared fields, every result column is kept under the engine's name and in its
        // order.
        if (m_declared.isEmpty()) {
            for (int i = 0; i < record.count(); ++i) {
                fields << record.fieldName(i);
                sourceColumns << i;
            }
            return;
        }
        for (const FieldDef &def : std::as_const(m_declared)) {
            // Looked up by name, so the result may order its columns freely and hold extra ones;
            // the copy keeps only the declared fields, in declaration order.
            const int column = record.indexOf(def.name);
            if (column < 0)
                throw AppError(u"%1: Field '%2' not found"_s.arg(shownName(), def.name));
            const int t = record.field(column).metaType().id();
            if (!compatible(def.type, t))
                throw AppError(u"%1: Type mismatch for field '%2', expecting: %3 actual: %4"_s.arg(
                    shownName(), def.name, declaredTypeName(def.type), actualTypeName(t)));
            fields << def.name;
            sourceColumns << column;
        }
    };
    while (q.next()) {
        const QSqlRecord record = q.record();
        if (!haveColumns) {
            takeColumns(record); // SQLite tells the type of an expression column from its first value
            haveColumns = true;
        }
        QVariantList row;
        row.reserve(sourceColumns.size());
        for (int column : std::as_const(sourceColumns))
            row.append(record.value(column));
        rows.append(std::move(row));
    }
    // An error while stepping through rows throws and leaves the object closed, with any earlier
    // rows already gone.
    if (q.lastError().isValid())
        throw AppError(SqlStatement::errorText(q.lastError(), m_sql));
    // An empty result still takes its columns from the query's record, so field lookups work and
    // the declared fields are still checked.
    if (!haveColumns)
        takeColumns(q.record());
    // A finished statement holds no read snapshot, so later reads see the other program's writes.
    q.finish();

    m_fields = fields;
    m_index.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields.at(i).toLower(), i);
    m_rows = std::move(rows);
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
    // Finished at once, so the statement holds nothing once it has run.
    statement.exec(m_bindings).finish();
}

int QueryObject::recNo() const
{
    // 1-based: the first row gives 1, and eof gives -1.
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
    // Stops at m_rows.size(), one past the last row; Moved is sent even when the cursor is already
    // there.
    if (m_current < m_rows.size())
        ++m_current;
    notify(Change::Moved);
}

void QueryObject::moveTo(int row)
{
    // Out-of-range rows are clamped: -3 gives 0, and 99 with 5 rows gives 5, past the last row.
    // Unlike next, no signal is sent when the cursor stays put.
    const qsizetype target = std::clamp<qsizetype>(row, 0, m_rows.size());
    if (target == m_current)
        return;
    m_current = target;
    notify(Change::Moved);
}

int QueryObject::fieldIndex(const QString &field) const
{
    // Case is ignored because the index holds lower-case names; an unknown field gives -1.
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
    // An unknown field throws even at eof; a known field at eof reads as an invalid QVariant.
    const int column = requireField(field);
    if (eof())
        return {};
    return m_rows.at(m_current).at(column);
}

void QueryObject::setValueAt(int row, const QString &field, const QVariant &value)
{
    const int column = requireField(field);
    // An out-of-range row changes nothing and sends no signal. The edit lives only in the
    // in-memory copy, never in the database.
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
    // Extra enable calls stop at zero. Only the call that brings the count to zero sends the held
    // change, and it sends one signal.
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
    // While held, several moves collapse into one currentChanged, and a Reopened replaces any held
    // move.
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

void RunQuery(QueryObject &query, const QString &sql, const QVariantMap &bindings)
{
    query.disableControls();
    // On a failure the hold is released before rethrowing, so the count does not stay raised; the
    // change from close() is sent at that point.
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

void ExecQuery(QueryObject &query, const QString &sql, const QVariantMap &bindings)
{
    query.close();
    query.setSql(sql, bindings);
    query.execSql();
}

int lkno(int recordNumber)
{
    // -1, the value recNo gives at eof, becomes 1; any other number passes through unchanged.
    return recordNumber == -1 ? 1 : recordNumber;
}
