/*
 * Serves each cell from the query's in-memory rows by field name, through the column's format when
 * one is set. Connections keep it in step: reopened resets the model, rowChanged repaints one row,
 * and currentChanged becomes a 0-based row.
 */
#include "widgets/querytablemodel.h"

#include "widgets/gridstyle.h"
#include "widgets/queryobject.h"

using namespace Qt::StringLiterals;

QueryTableModel::QueryTableModel(QueryObject &query, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_query(&query), m_columns(std::move(columns))
{
    for (const Column &column : std::as_const(m_columns))
        m_captions << column.header;
    connect(&query, &QueryObject::reopened, this, [this] {
        // An empty reset suffices, since rowCount and data read the query directly.
        beginResetModel();
        endResetModel();
    });
    connect(&query, &QueryObject::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole}); });
    connect(&query, &QueryObject::currentChanged, this, [this] {
        const int recordNumber = m_query->recNo();
        // Record 1 becomes row 0; -1 stays -1.
        emit currentRowChanged(recordNumber < 0 ? -1 : recordNumber - 1);
    });
}

int QueryTableModel::rowCount(const QModelIndex &parent) const
{
    // The QPointer is null once the query is destroyed, which leaves no rows.
    return parent.isValid() || !m_query ? 0 : m_query->recordCount();
}

int QueryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryTableModel::value(int row, const QString &field) const
{
    if (!m_query || row < 0 || row >= m_query->recordCount())
        return {};
    // Checked before the query's columns, so row 0 shows 1 and a result column named lkno is never
    // shown.
    if (field == u"lkno"_s)
        return listNumber(row + 1);
    const int column = m_query->fieldIndex(field);
    // An unshown field gives an empty cell instead of the AppError that the by-name lookup would
    // throw.
    return column < 0 ? QVariant() : m_query->valueAt(row, column);
}

QVariant QueryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole) {
        const Column &column = m_columns.at(index.column());
        const QVariant v = value(index.row(), column.field);
        return column.format ? QVariant(column.format(v)) : v;
    }
    if (role == Qt::TextAlignmentRole && m_columns.at(index.column()).field == u"lkno"_s)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GridStyle::headerData(m_captions, section, orientation, role);
}
