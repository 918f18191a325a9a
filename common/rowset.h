#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Column kinds a reader declares for the columns it uses.
enum class FieldType { Integer, Text, Date, Boolean, Float, Blob, Number };

struct FieldDef
{
    QString name;
    FieldType type;
    int size = 0; // text length the window was laid out for; informational
};

// The whole result of a statement as plain values. When columns are declared, each must be in the
// result with a kind it can serve (else "<name>: Field 'x' not found" or "<name>: Type mismatch for
// field ..."), and only those are kept, in the declared order; without declarations every column
// is kept. name is what the errors begin with: the reader's role, or the window's name of it.
struct RowSet
{
    QStringList fields;
    QList<QVariantList> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    // The value of field in row (0-based); an empty QVariant for a row past the end. Throws AppError
    // for a field the set does not have.
    QVariant value(qsizetype row, const QString &field) const;
    // The row as a map of its fields; empty past the end.
    QVariantMap record(qsizetype row) const;

    // Runs sql with its bound values and fetches the whole result. Throws AppError.
    static RowSet read(const QString &connectionName, const QString &name, const QList<FieldDef> &declared,
                       const QString &sql, const QVariantMap &bindings = {});
};
