/*
 * Implements the paged grid model. reload counts the rows and notes the largest key. page serves
 * pages of PageSize rows from a cache with least-recently-used eviction, and readPage and select
 * fill it with keyset or offset queries. appendNew grows the count with rows keyed past m_lastKey.
 * setFilter only stores a condition; reload must run before the grid shows rows, and appendNew
 * relies on the m_count and m_lastKey that reload left.
 */
#include "widgets/lazytablemodel.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"
#include "widgets/gridstyle.h"
#include "widgets/queryobject.h"

#include <QDate>
#include <QDebug>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

LazyTableModel::LazyTableModel(QString connectionName, QString table, QString key, QList<Column> columns,
                               QObject *parent)
    : QAbstractTableModel(parent), m_connectionName(std::move(connectionName)), m_table(std::move(table)),
      m_key(std::move(key)), m_columns(std::move(columns))
{
    // Captions follow the columns one to one, so a header section is also a column index.
    for (const Column &column : std::as_const(m_columns))
        m_captions << column.header;
    // The key is always field 0, so a row's constFirst() is its key; duplicate fields are dropped,
    // and lkno is left out because it is computed, not read.
    m_fields << m_key;
    for (const Column &column : std::as_const(m_columns)) {
        if (column.field != u"lkno"_s && !m_fields.contains(column.field))
            m_fields << column.field;
    }
}

// Nothing is read here; the new filter takes effect at the next reload.
void LazyTableModel::setFilter(const QString &condition, const QVariantMap &bindings)
{
    m_filter = condition;
    m_bindings = bindings;
}

// Example: a filter "tgl >= :dari" and more "kode > :lazy_key" give " where (tgl >= :dari) and
// kode > :lazy_key"; both empty give an empty string.
QString LazyTableModel::condition(const QString &more) const
{
    QStringList parts;
    if (!m_filter.isEmpty())
        parts << u"("_s + m_filter + u")"_s;
    if (!more.isEmpty())
        parts << more;
    return parts.isEmpty() ? QString() : u" where "_s + parts.join(u" and "_s);
}

QVariant LazyTableModel::readScalar(const QString &sql) const
{
    return SqlStatement::scalar(m_connectionName, sql, m_bindings);
}

void LazyTableModel::reload()
{
    int count = 0;
    QVariant lastKey;
    try {
        // A column the table lacks fails here, at the open, not row by row in the grid.
        select(u" where 0 = 1"_s, u"asc"_s, -1);
        // counted stays invalid when a filter is set or hadirama_rowcount has no row for the
        // table; the count then falls back to count(*) under the filter.
        QVariant counted;
        if (m_filter.isEmpty()) {
            // A log that grows keeps its length in hadirama_rowcount; counting it would read it all.
            counted = SqlStatement::scalar(m_connectionName, u"select n from hadirama_rowcount where tablename = :t"_s,
                                           {{u"t"_s, m_table}});
        }
        count = counted.isValid() ? counted.toInt()
                                  : readScalar(u"select count(*) from %1%2"_s.arg(m_table, condition({}))).toInt();
        // On an empty or fully filtered table this is null, and appendNew then reads from the
        // start.
        lastKey = readScalar(u"select max(%1) from %2%3"_s.arg(m_key, m_table, condition({})));
    } catch (const AppError &) {
        // a failed open leaves the grid empty, not showing the rows of an earlier read
        beginResetModel();
        m_count = 0;
        m_lastKey = QVariant();
        m_pages.clear();
        m_recent.clear();
        endResetModel();
        // The caller sees the error with the model already emptied.
        throw;
    }
    // The model is reset only after every read has succeeded. Clearing m_lastError lets the next
    // read failure be logged again.
    beginResetModel();
    m_count = count;
    m_lastKey = lastKey;
    m_pages.clear();
    m_recent.clear();
    m_lastError.clear();
    endResetModel();
}

int LazyTableModel::appendNew()
{
    QList<Row> added;
    if (m_lastKey.isNull())
        added = select(condition({}), u"asc"_s, -1);
    else
        added = select(condition(u"%1 > :lazy_after"_s.arg(m_key)), u"asc"_s, -1, {{u"lazy_after"_s, m_lastKey}});
    if (added.isEmpty())
        return 0;
    // The last page may have been partial; it and what follows are read again when shown.
    const int firstChanged = m_count / PageSize;
    // Example: with m_count 300, firstChanged is 2 (rows 256 to 299), so page 2 and later pages
    // leave both the cache and m_recent and are read again with the new rows; pages 0 and 1 stay.
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it.key() >= firstChanged) {
            m_recent.removeOne(it.key());
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    // The rows are announced at the old end before the count moves, as Qt's insert protocol
    // requires.
    beginInsertRows({}, m_count, m_count + int(added.size()) - 1);
    m_count += int(added.size());
    // added is in ascending order, so its last row holds the new largest key.
    m_lastKey = added.constLast().constFirst();
    endInsertRows();
    return int(added.size());
}

QList<LazyTableModel::Row> LazyTableModel::select(const QString &where, const QString &order, int limit,
                                                  const QVariantMap &extra) const
{
    QString sql = u"select %1 from %2%3 order by %4 %5"_s.arg(m_fields.join(u", "_s), m_table, where, m_key, order);
    QVariantMap bindings = m_bindings;
    bindings.insert(extra);
    // A limit of -1 means no limit; an offset is added only with a limit, and only when the caller
    // bound lazy_offset.
    if (limit >= 0) {
        sql += u" limit :lazy_limit"_s;
        bindings.insert(u"lazy_limit"_s, limit);
        if (bindings.contains(u"lazy_offset"_s))
            sql += u" offset :lazy_offset"_s;
    }
    QSqlQuery q = SqlStatement::run(m_connectionName, sql, bindings);
    QList<Row> rows;
    while (q.next()) {
        Row row;
        row.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row.append(q.value(i));
        rows.append(std::move(row));
    }
    q.finish();
    // A descending read fetches the rows nearest a key or nearest the end; reversing it hands back
    // ascending rows, as a page expects.
    if (order == u"desc"_s)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<LazyTableModel::Row> LazyTableModel::readPage(int number) const
{
    // Example: with PageSize 128 and m_count 450, page 3 starts at row 384 and holds 66 rows; page
    // 4 has size <= 0 and reads nothing.
    const int first = number * PageSize;
    const int size = std::min(PageSize, m_count - first);
    if (size <= 0)
        return {};
    // Walk on from a neighbouring page where one is at hand; otherwise start at the nearer end.
    if (const auto before = m_pages.constFind(number - 1); before != m_pages.cend() && !before->isEmpty())
        return select(condition(u"%1 > :lazy_key"_s.arg(m_key)), u"asc"_s, size,
                      {{u"lazy_key"_s, before->constLast().constFirst()}});
    if (const auto after = m_pages.constFind(number + 1); after != m_pages.cend() && !after->isEmpty())
        return select(condition(u"%1 < :lazy_key"_s.arg(m_key)), u"desc"_s, size,
                      {{u"lazy_key"_s, after->constFirst().constFirst()}});
    // Example: m_count 1000, page 5: first 640, size 128, fromEnd 232; since 640 > 232 it reads
    // descending, skips the 232 newest rows, takes rows 767 down to 640 and reverses them.
    const int fromEnd = m_count - first - size; // rows after this page
    if (first <= fromEnd)
        return select(condition({}), u"asc"_s, size,
                      first > 0 ? QVariantMap{{u"lazy_offset"_s, first}} : QVariantMap());
    return select(condition({}), u"desc"_s, size,
                  fromEnd > 0 ? QVariantMap{{u"lazy_offset"_s, fromEnd}} : QVariantMap());
}

const QList<LazyTableModel::Row> *LazyTableModel::page(int number) const
{
    // A cache hit moves the page to the back of m_recent, the most recently used end.
    if (auto it = m_pages.constFind(number); it != m_pages.cend()) {
        m_recent.removeOne(number);
        m_recent.append(number);
        return &*it;
    }
    QList<Row> rows;
    try {
        rows = readPage(number);
    } catch (const AppError &e) {
        // A repeated message is not logged again, so a grid repainting unreadable rows does not
        // flood the log; nullptr makes value return invalid.
        if (m_lastError != e.message())
            qWarning().noquote() << m_table << u": "_s << e.message();
        m_lastError = e.message();
        return nullptr;
    }
    // The least recently used pages are evicted before the insert, so the cache holds at most
    // CachedPages pages.
    while (m_recent.size() >= CachedPages)
        m_pages.remove(m_recent.takeFirst());
    m_recent.append(number);
    return &*m_pages.insert(number, std::move(rows));
}

QVariant LazyTableModel::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_count)
        return {};
    // lkno is not read from the table; it comes from the row's 1-based position.
    if (field == u"lkno"_s)
        return listNumber(row + 1);
    const qsizetype column = m_fields.indexOf(field);
    // A field outside m_fields reads no page and yields an invalid value.
    const QList<Row> *rows = column < 0 ? nullptr : page(row / PageSize);
    const int offset = row % PageSize;
    // A page shorter than the offset (rows gone since the count) yields an invalid value instead
    // of reading past its end.
    if (!rows || offset >= rows->size())
        return {};
    return rows->at(offset).at(column);
}

int LazyTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int LazyTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant LazyTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Column &column = m_columns.at(index.column());
    const QString &field = column.field;
    if (role == Qt::DisplayRole) {
        const QVariant v = value(index.row(), field);
        // A value is cut to its first 10 characters and parsed as an ISO date; if it does not
        // parse, it is shown as read.
        if (column.date) {
            const QDate date = QDate::fromString(v.toString().left(10), Qt::ISODate);
            if (date.isValid())
                return date.toString(u"dd/MM/yyyy"_s);
        }
        return v;
    }
    // Only the row-number column is right-aligned; other columns take the view's default.
    if (role == Qt::TextAlignmentRole && field == u"lkno"_s)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant LazyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GridStyle::headerData(m_captions, section, orientation, role);
}
