#pragma once

#include "common/sqliteconnection.h"

#include <QSqlDatabase>
#include <QString>

// Opens a PostgreSQL database named by a connection URI through Qt's QPSQL driver. libpq reads the
// URI itself, so every parameter it knows works (sslmode, several hosts, ...); a password may be in
// the URI, in PGPASSWORD or in ~/.pgpass. A server that does not answer within a few seconds is a
// failure (connect_timeout, unless the URI sets its own).
namespace PostgresConnection {

// How many seconds a connect waits for a server that does not answer, unless the URI says.
inline constexpr int ConnectTimeoutSeconds = 5;

bool open(QSqlDatabase &db, const QString &uri, const SqliteConnection::Options &options, QString *error = nullptr,
          SqliteConnection::Failure *failure = nullptr);

} // namespace PostgresConnection
