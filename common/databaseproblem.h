#pragma once

#include "common/sqliteconnection.h"

#include <QString>

// Why the attendance database could not be opened or written, in the operator's language; the
// engine's own words go to the log.
namespace DatabaseProblem {

// Why a database could not be opened ("Berkas database tidak ditemukan", "Disk penuh").
QString reason(SqliteConnection::Failure failure);
// Why a write failed, from the engine's text of the failure ("database is locked" reads "Database
// sedang dipakai program lain"; anything unknown "Database menolak perubahan").
QString writeProblem(const QString &engineText);

} // namespace DatabaseProblem
