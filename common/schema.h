#pragma once

#include <QString>
#include <QStringList>

// The database layout, kept as one SQL script per dialect in the program's resources.
namespace Schema {

inline constexpr int CurrentVersion = 1;

// The statements of a script, one per entry; comment lines are dropped.
QStringList statements(const QString &script);

// Creates every table, index and view on an empty database, in one transaction. Throws AppError.
void create(const QString &connectionName);

// The layout version a database carries; 0 when it carries none.
int version(const QString &connectionName);

} // namespace Schema
