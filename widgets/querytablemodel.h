#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QueryObject;

// A read-only grid model over a query object's rows. A column whose field is "lkno" shows the
// row number. The model follows the query: a reopen resets the model, so a grid is refilled once
// per new result; a move of the query's current row only raises currentRowChanged, which a grid
// follows with its current row. A model that outlives its query (a window's member query goes
// before the window's child widgets) shows no rows.
class QueryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString header;
        QString field;
        // how a value reads in the grid; the value as it stands when none is given
        std::function<QString(const QVariant &)> format = {};
    };

    QueryTableModel(QueryObject &query, QList<Column> columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The value of a field of a row, or an invalid QVariant when there is no such row.
    QVariant value(int row, const QString &field) const;

signals:
    // The query's current row moved; -1 when it is past the last row.
    void currentRowChanged(int row);

private:
    QPointer<QueryObject> m_query;
    QList<Column> m_columns;
    QStringList m_captions; // the columns' headers, as the header band shows them
};
