#include "common/transaction.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
// How many write transactions are open on each connection of this thread (a connection belongs to
// the thread that opened it).
thread_local QHash<QString, int> openTransactions;
} // namespace

WriteTransaction::WriteTransaction(QString connectionName, Isolation isolation)
    : m_connectionName(std::move(connectionName))
{
    // a server connection that was lost is opened afresh here; a database file that went is not
    // written to
    SqlStatement::ensureOpen(m_connectionName);
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    int &depth = openTransactions[m_connectionName];
    if (depth > 0) {
        // Inside another write transaction (a new database filled as it is made): a savepoint,
        // so this part can fail alone and the whole still commits or rolls back as one.
        m_savepoint = u"hadirama_%1"_s.arg(depth);
        exec(u"SAVEPOINT "_s + m_savepoint);
    } else if (db.driverName() == u"QPSQL"_s) {
        exec(isolation == Isolation::Serializable ? u"BEGIN ISOLATION LEVEL SERIALIZABLE"_s : u"BEGIN"_s);
    } else {
        exec(u"BEGIN IMMEDIATE"_s);
    }
    ++depth;
    m_active = true;
}

WriteTransaction::~WriteTransaction()
{
    if (!m_active)
        return;
    end();
    // Best effort, as it stands: the engine may have rolled back already (a failed statement can
    // end the transaction itself), and a lost connection took its transaction with it; that
    // connection is opened afresh by the next statement, not here.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    if (m_savepoint.isEmpty()) {
        q.exec(u"ROLLBACK"_s);
    } else if (q.exec(u"ROLLBACK TO SAVEPOINT "_s + m_savepoint)) {
        q.exec(u"RELEASE SAVEPOINT "_s + m_savepoint);
    }
}

void WriteTransaction::commit()
{
    exec(m_savepoint.isEmpty() ? u"COMMIT"_s : u"RELEASE SAVEPOINT "_s + m_savepoint);
    end();
}

void WriteTransaction::end()
{
    m_active = false;
    auto it = openTransactions.find(m_connectionName);
    if (it != openTransactions.end() && --it.value() <= 0)
        openTransactions.erase(it);
}

bool WriteTransaction::isTransient(const AppError &error)
{
    // serialization_failure, deadlock_detected, unique_violation, a connection lost (class 08, the
    // server shut down)
    const QString &c = error.code();
    return c == u"40001"_s || c == u"40P01"_s || c == u"23505"_s || c.startsWith(u"08"_s) || c == u"57P01"_s ||
           c == u"57P02"_s || c == u"57P03"_s;
}

bool WriteTransaction::isConflict(const AppError &error)
{
    return error.code() == u"40001"_s || error.code() == u"40P01"_s;
}

void WriteTransaction::pauseBeforeAttempt(int attempt)
{
    QThread::usleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(1000, 1000 + 4000 * attempt)));
}

bool WriteTransaction::isOpen(const QString &connectionName)
{
    return openTransactions.value(connectionName) > 0;
}

void WriteTransaction::exec(const QString &statement)
{
    SqlStatement::run(m_connectionName, statement).finish();
}
