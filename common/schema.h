#pragma once

#include <QString>
#include <QStringList>

// The database layout, kept in the program's resources as SQL scripts per dialect: schema.sql
// creates the current layout on an empty database, upgrade-<n>.sql takes a database of version
// n-1 to version n.
namespace Schema {

inline constexpr int CurrentVersion = 12;

// The statements of a script, one per entry; comment lines are dropped. A trigger's body, whose
// statements end in semicolons of their own, stays one statement up to its END.
QStringList statements(const QString &script);

// Creates every table, index and view on an empty database, in one transaction. Throws AppError.
void create(const QString &connectionName);

// The layout version a database carries; 0 when it carries none.
int version(const QString &connectionName);

// Brings a database of an older version to CurrentVersion, step by step in one transaction, so a
// failing step leaves it as it was. A database of a newer version, or one that is not an
// attendance database, is refused with AppError and left untouched. Steps are read from
// scriptFolder (default: the program's resources for the connection's dialect).
// Returns the version the database had.
int upgrade(const QString &connectionName, const QString &scriptFolder = {});

} // namespace Schema
