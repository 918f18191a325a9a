#pragma once

#include "common/sqliteconnection.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Where the attendance database lives: a file path opens an SQLite file on this machine, a
// PostgreSQL connection URI (postgresql://user:password@host:port/dbname?sslmode=require) opens
// the school's database server, which several machines may write at once. Every place that takes
// a database path takes either.
namespace DatabaseConnection {

using Options = SqliteConnection::Options;
using Failure = SqliteConnection::Failure;

// True for a PostgreSQL connection URI ("postgresql://" or "postgres://").
bool isServer(const QString &location);

// The location as it may be shown or logged: a password in a URI is replaced by "***".
QString shown(const QString &location);

// The named connection, closed, made a connection of the engine location names (re-created when
// it was one of the other engine).
QSqlDatabase connectionFor(const QString &connectionName, const QString &location);

// Opens the named connection on location, first making it a connection of the engine the location
// names (the connection is re-created when it was one of the other engine). On failure the
// connection is left closed and false is returned with the engine's text in *error and the kind in
// *failure. options.mayCreate means nothing for a server: its database is made by its
// administrator; options.busyTimeoutMs is how long a write waits for another program's write.
bool open(const QString &connectionName, const QString &location, const Options &options, QString *error = nullptr,
          Failure *failure = nullptr);

// After many rows were written at once (a day's sheets, a new school): on a server, the planner's
// figures of those tables (all when none is named) are measured afresh, so the next lookups take
// their indexes rather than a plan made for the empty tables. SQLite's planner keeps the figures it
// was given when the database was made. Outside a transaction; a failure is only logged.
void refreshStatistics(const QString &connectionName, const QStringList &tables = {});

// Closes the named connection and forgets it.
void remove(const QString &connectionName);

} // namespace DatabaseConnection
