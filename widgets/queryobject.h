#pragma once

#include "common/rowset.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// A window's data set: an SQL statement on a named connection whose whole result is fetched into
// memory when it opens. The record count is exact and every row has a 1-based record number.
// When the window declares columns, each must be present in the result with a compatible type
// (otherwise opening fails with "<name>: Field 'x' not found" or "<name>: Type mismatch for field
// ..."), and only declared columns are visible. Bound controls listen to two kinds of change:
// reopened() (a new result, or closed) and currentChanged() (the current row moved). While controls
// are disabled both are held back and the latest kind is sent once when they are enabled again.
class QueryObject : public QObject
{
    Q_OBJECT

public:
    QueryObject(QString name, QString connectionName, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    // The name its error messages begin with: the window's name of the data set.
    QString shownName() const;
    const QString &connectionName() const { return m_connectionName; }

    void declareField(const QString &field, FieldType type, int size = 0);
    const QList<FieldDef> &declaredFields() const { return m_declared; }

    // The statement and its bound values (named placeholders such as :noinduk).
    void setSql(const QString &sql, const QVariantMap &bindings = {});
    const QString &sql() const { return m_sql; }

    void open();                   // runs the statement and fetches the whole result; throws AppError
    void show(const RowSet &rows); // shows rows read elsewhere, as if opened
    void close();                  // nothing happens if closed
    void execSql();                // runs a statement without result; throws AppError

    bool isOpen() const { return m_open; }
    int recordCount() const { return m_open ? int(m_rows.size()) : 0; }
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const; // 1-based position of the current row, -1 when there is none
    bool eof() const { return !m_open || m_current >= m_rows.size(); }
    void first();
    void next();
    void moveTo(int row); // 0-based; a row past the end puts the cursor past the last row

    QStringList fieldNames() const { return m_fields; }
    bool hasField(const QString &field) const { return m_index.contains(field.toLower()); }
    QVariant value(const QString &field) const; // current row; throws AppError for an unknown field
    QVariant valueAt(int row, const QString &field) const;
    QVariant valueAt(int row, int column) const { return m_rows.at(row).at(column); }
    int fieldIndex(const QString &field) const; // -1 when not visible
    // Keeps a value written to the database meanwhile in the fetched row (0-based), so a grid shows
    // it without a reopen; raises rowChanged. Throws AppError for an unknown field.
    void setValueAt(int row, const QString &field, const QVariant &value);

    void disableControls();
    void enableControls();

signals:
    void reopened();
    void currentChanged();
    void rowChanged(int row);

private:
    enum class Change { None, Moved, Reopened };
    void notify(Change change);
    void emitChange(Change change);
    int requireField(const QString &field) const;

    QString m_name;
    QString m_connectionName;
    QList<FieldDef> m_declared;
    QString m_sql;
    QVariantMap m_bindings;

    bool m_open = false;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case field name -> column
    QList<QVariantList> m_rows;
    qsizetype m_current = 0;

    int m_disableCount = 0;
    Change m_pending = Change::None;
};

// Replaces the query's statement and reopens it with its bound controls suspended; the controls
// are resumed whatever happens, and an error then passes to the caller.
void runQuery(QueryObject &query, const QString &sql, const QVariantMap &bindings = {});

// Replaces the query's statement and executes it as a command without result.
void execQuery(QueryObject &query, const QString &sql, const QVariantMap &bindings = {});

// The row number a list shows in its "No." column: the record number, where -1 reads as 1.
int listNumber(int recordNumber);
