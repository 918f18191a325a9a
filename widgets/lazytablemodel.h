#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A read-only grid model over a table that grows for years (the SMS logs). It reads only the rows
// a grid shows, a page at a time, walking the table's ascending integer key from a page it already
// has or from either end, so opening it, showing the newest rows and appending a row cost the same
// on a thousand rows as on half a million. Rows are listed in key order, which is the order the
// table keeps them in. A column whose field is "lkno" shows the row number.
class LazyTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString header;
        QString field;
        bool date = false; // a date kept as yyyy-MM-dd, shown as dd/MM/yyyy
    };

    // table and key are names of our own schema, written into the statements as they stand.
    LazyTableModel(QString connectionName, QString table, QString key, QList<Column> columns,
                   QObject *parent = nullptr);

    // Restricts the rows to a condition with named placeholders ("tgl >= :dari"), bound to values.
    // An empty condition lists the whole table.
    void setFilter(const QString &condition, const QVariantMap &bindings = {});

    // Reads the number of rows again and forgets every row read; a grid then shows the new state.
    // Throws AppError; the model then lists no rows until the next reload that succeeds.
    void reload();
    // Appends the rows added after the last row known (for example one just logged). Returns how
    // many were added. Throws AppError.
    int appendNew();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The value of a field of a row (one of the columns, or the key); invalid when there is no
    // such row or the row cannot be read.
    QVariant value(int row, const QString &field) const;
    // The key of a row, or an invalid QVariant.
    QVariant key(int row) const { return value(row, m_key); }
    // The last error met while reading rows for the grid (data() cannot throw).
    const QString &lastError() const { return m_lastError; }

    static constexpr int PageSize = 128;
    static constexpr int CachedPages = 64;

private:
    using Row = QVariantList; // the key first, then the columns' fields
    const QList<Row> *page(int number) const;
    QList<Row> readPage(int number) const;
    QList<Row> select(const QString &where, const QString &order, int limit, const QVariantMap &extra = {}) const;
    QString condition(const QString &more) const;
    QVariant readScalar(const QString &sql) const;

    QString m_connectionName;
    QString m_table;
    QString m_key;
    QList<Column> m_columns;
    QStringList m_captions; // the columns' headers, as the header band shows them
    QStringList m_fields;   // the key, then the columns' fields without "lkno"
    QString m_filter;
    QVariantMap m_bindings;

    int m_count = 0;
    QVariant m_lastKey; // the largest key listed
    mutable QHash<int, QList<Row>> m_pages;
    mutable QList<int> m_recent; // page numbers, most recently used last
    mutable QString m_lastError;
};
