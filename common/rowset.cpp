/*
 * Fetches a statement's whole result into a RowSet and looks values up by column name, ignoring
 * case. Each declared column's presence and type is checked against the first fetched record.
 * Mismatch errors name the types through two mappings: one for declared kinds, one for the Qt
 * metatype the driver reports.
 */
#include "common/rowset.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Names a declared kind for the mismatch error. Text shows as WideString and Date as DateTime, the
// words actualTypeName uses for the matching driver types.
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

// Names the driver-reported type in the same words. 64-bit integers are LargeInt, so they read
// differently from Integer, and any other type falls back to Qt's own metatype name.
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
        // Float and Number accept integer columns too, so a whole-number result passes; Integer
        // refuses floating-point columns.
        return isFloat(t) || isInteger(t);
    case FieldType::Number:
        return isFloat(t) || isInteger(t);
    case FieldType::Text:
        return t == QMetaType::QString;
    case FieldType::Date:
        return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QString;
    case FieldType::Boolean:
        return t == QMetaType::Bool || isInteger(t);
    case FieldType::Blob:
        return t == QMetaType::QByteArray;
    }
    return false;
}

} // namespace

QVariant RowSet::value(qsizetype row, const QString &field) const
{
    const auto found = std::find_if(fields.cbegin(), fields.cend(),
                                    [&](const QString &f) { return f.compare(field, Qt::CaseInsensitive) == 0; });
    // The column index is computed before the end check but used only once the field is known to
    // exist.
    const qsizetype column = found - fields.cbegin();
    if (found == fields.cend())
        throw AppError(u"Field '%1' not found"_s.arg(field));
    // An unknown field throws even for an out-of-range row; a known field on row 5 of a 3-row set
    // gives an invalid QVariant.
    return row >= 0 && row < rows.size() ? rows.at(row).at(column) : QVariant();
}

QVariantMap RowSet::record(qsizetype row) const
{
    QVariantMap map;
    if (row < 0 || row >= rows.size())
        return map;
    for (qsizetype c = 0; c < fields.size(); ++c)
        map.insert(fields.at(c), rows.at(row).at(c));
    return map;
}

RowSet RowSet::read(const QString &connectionName, const QString &name, const QList<FieldDef> &declared,
                    const QString &sql, const QVariantMap &bindings)
{
    SqlStatement statement(connectionName, sql, name);
    QSqlQuery &q = statement.exec(bindings);
    if (!q.isSelect())
        throw AppError(name + u": the statement returned no result set"_s);

    RowSet set;
    QList<int> sourceColumns;
    bool haveColumns = false;
    // Maps each kept field to its column in the result. With declarations, a missing or unfit
    // column throws before any row is stored: a declared photo_masuk that is absent gives "<name>:
    // Field 'photo_masuk' not found".
    auto takeColumns = [&](const QSqlRecord &record) {
        sourceColumns.clear();
        set.fields.clear();
        if (declared.isEmpty()) {
            for (int i = 0; i < record.count(); ++i) {
                set.fields << record.fieldName(i);
                sourceColumns << i;
            }
            return;
        }
        for (const FieldDef &def : declared) {
            const int column = record.indexOf(def.name);
            if (column < 0)
                throw AppError(u"%1: Field '%2' not found"_s.arg(name, def.name));
            const int t = record.field(column).metaType().id();
            if (!compatible(def.type, t))
                throw AppError(u"%1: Type mismatch for field '%2', expecting: %3 actual: %4"_s.arg(
                    name, def.name, declaredTypeName(def.type), actualTypeName(t)));
            set.fields << def.name;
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
        set.rows.append(std::move(row));
    }
    // A fetch error ends the loop just as the end of rows does, so lastError is what tells the two
    // apart.
    if (q.lastError().isValid())
        throw AppError(SqlStatement::errorText(q.lastError(), sql));
    // An empty result still gets its fields and the declaration check, from the query's value-less
    // record, where an expression column may report UnknownType and so pass.
    if (!haveColumns)
        takeColumns(q.record());
    // A finished statement holds no read snapshot, so later reads see the other program's writes.
    q.finish();
    return set;
}
