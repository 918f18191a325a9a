/*
 * Registers a named SQLite-driver connection per instance and removes it again on destruction.
 * open() first closes whatever was open, then connects through DatabaseConnection with foreign
 * databases refused, and then upgrades the layout with Schema::upgrade. Any failure leaves the
 * connection closed and path() empty. It also keeps a short reason for the operator in lastError()
 * and the engine's text in lastDetail().
 */
#include "common/attendanceconnection.h"

#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/databaseproblem.h"
#include "common/schema.h"
#include "common/sqlstatement.h"

#include <QDebug>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
// The counter is never decremented, so within one process a later instance never takes the name of
// an earlier, destroyed one.
std::atomic<int> instanceCount{0};
} // namespace

AttendanceConnection::AttendanceConnection()
{
    const int n = ++instanceCount;
    m_name = n == 1 ? u"ADOConnection1"_s : u"ADOConnection1#%1"_s.arg(n);
    QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
}

AttendanceConnection::~AttendanceConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase AttendanceConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool AttendanceConnection::isOpen() const
{
    return SqlStatement::isOpen(m_name); // a server connection that was lost is tried again
}

bool AttendanceConnection::open(const QString &path)
{
    // Clearing path and errors first means a failed open reports only its own failure.
    database().close();
    m_path.clear();
    m_lastError.clear();
    m_lastDetail.clear();
    DatabaseConnection::Options options;
    options.requireOurs = true; // a database that is not ours is refused as it is
    QString text;
    DatabaseConnection::Failure failure = DatabaseConnection::Failure::None;
    if (!DatabaseConnection::open(m_name, path, options, &text, &failure)) {
        QString why = DatabaseProblem::reason(failure);
        // Server locations get more specific wording for a missing database and for a database
        // that is not ours; other failures keep the generic reason.
        if (DatabaseConnection::isServer(path) && failure == DatabaseConnection::Failure::Missing)
            why = u"Database tidak ditemukan di server"_s;
        else if (DatabaseConnection::isServer(path) && failure == DatabaseConnection::Failure::NotOurs)
            why = u"Database di server ini bukan database Hadirama"_s;
        // the operator reads the reason; the engine's own words go to the log
        m_lastError = why;
        m_lastDetail = text;
        qWarning().noquote() << u"database"_s << DatabaseConnection::shown(path) << u":"_s << text;
        return false;
    }
    QSqlDatabase db = database();
    try {
        Schema::upgrade(m_name);
    } catch (const AppError &e) {
        // an older program must not write a newer layout
        const bool newer = e.message().contains(u"newer version"_s);
        m_lastError = newer ? u"Database dibuat oleh versi Hadirama yang lebih baru"_s
                            : DatabaseProblem::reason(SqliteConnection::Failure::Other);
        m_lastDetail = e.message();
        qWarning().noquote() << DatabaseConnection::shown(path) << u":"_s << e.message();
        // Closing here keeps the promise that a failed open leaves the connection closed.
        db.close();
        return false;
    }
    // Set only after the upgrade succeeded, so a non-empty path means usable.
    m_path = path;
    return true;
}
