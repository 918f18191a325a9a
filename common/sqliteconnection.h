#pragma once

#include <QSqlDatabase>
#include <QString>

// Opens SQLite files the way both programs share them: write-ahead log so the station and the SMS
// centre can write at once, a busy timeout instead of "database is locked", and durable commits.
namespace SqliteConnection {

// Opens db on the file at path. Without mayCreate a missing file is never created. The file is
// probed, so a file that is not a database fails here rather than at the first query. On failure
// the connection is left closed and false is returned with the engine's text in *error.
bool open(QSqlDatabase &db, const QString &path, bool mayCreate, QString *error = nullptr);

} // namespace SqliteConnection
