#pragma once

#include <QString>

#include <functional>

// Creating database files for hadirama-admin.
namespace DatabaseFile {

// Creates a new database with the schema at path, through the named connection (left open on
// it). The file is built beside the target and moved into place only when complete, so a failure
// leaves nothing behind. Throws AppError when path exists or anything fails.
void create(const QString &path, const QString &connectionName,
            const std::function<void(const QString &connectionName)> &fill = {});

// Opens the attendance database at path through the named connection and brings an older layout
// to this version's. A file that is not an attendance database is refused as it is. Throws AppError.
void open(const QString &path, const QString &connectionName);

} // namespace DatabaseFile
