#pragma once

#include <QSqlDatabase>
#include <QString>

// Opens SQLite files the way both programs share them: write-ahead log so the station and the SMS
// centre can write at once, a busy timeout instead of "database is locked", and durable commits.
namespace SqliteConnection {

// Why a file could not be opened.
enum class Failure {
    None,
    NoPath,
    Missing,
    NotReadable,
    NotWritable,
    NotADatabase,
    NotOurs,
    DiskFull,
    ServerUnreachable, // a database server that refused or did not answer
    LoginRefused,      // a database server that refused the user or the password
    Locked,            // another program holds the write lock past the busy or lock timeout
    Moved,             // the open file was removed, or another file was put at its path
    Other
};

// The kind of failure an engine's text names, for either engine ("database is locked" and "lock
// timeout" are Locked, "server closed the connection" ServerUnreachable, ...).
Failure classify(const QString &engineText);

struct Options
{
    bool mayCreate = false;    // a missing file is created; otherwise it never is
    bool requireOurs = false;  // a database without our layout version is refused, unchanged
    int busyTimeoutMs = 10000; // how long a write waits for the other program's lock
    // A file shared between programs keeps a write-ahead log, whose index SQLite maps into memory.
    // A file only one program uses (the station's scan queue) keeps a rollback journal instead:
    // nothing mapped, so a full disk is an error to handle, never a fault that ends the program.
    bool sharedLog = true;
};

// Opens db on the file at path. The file is probed, so a file that is not a database fails here
// rather than at the first query; a file the program may read but not write (or whose folder it
// may not write, where the write-ahead log lives) is refused. Nothing in the file changes before
// it has proven to be a database (of ours, with requireOurs). On failure the connection is left
// closed and false is returned with the engine's text in *error and the kind in *failure.
bool open(QSqlDatabase &db, const QString &path, const Options &options, QString *error = nullptr,
          Failure *failure = nullptr);

// A failed open, of either engine: closes db, keeps the text and the kind where asked, and gives
// false.
bool refuse(QSqlDatabase &db, Failure kind, const QString &text, QString *error, Failure *failure);

// The same with the default options: never creates a missing file unless mayCreate.
bool open(QSqlDatabase &db, const QString &path, bool mayCreate, QString *error = nullptr);

// Why the file db has open is no longer the file at its path (it was removed, or another file was
// put in its place: a backup restored, another school's file copied over it), or an empty text
// while it still is. A stat of the path; for any other connection always empty. The write-ahead
// log and index beside the path then belong to the file that went: the next open of the path in
// this program puts them aside (the log as "<path>-wal.replaced-<time>") instead of applying
// another file's changes to the new one. SQLite itself neither checkpoints into a moved file nor
// deletes the log at its path when such a connection closes.
QString movedAway(const QSqlDatabase &db);

// Opens db again on the path it was opened on, with the same options (after movedAway, the file
// now at the path). False with the reason when there is none, or it cannot be opened.
bool reopen(QSqlDatabase &db, QString *error);

} // namespace SqliteConnection
