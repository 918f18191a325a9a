#pragma once

#include "common/apperror.h"

#include <QString>

// A write transaction on a named connection. On SQLite the transaction takes the file's write
// lock at once (BEGIN IMMEDIATE), so writers take turns. On PostgreSQL writers run side by side:
// by default the transaction is serializable, so the server refuses one whose reads another
// program's write made stale (a key read as the table's largest, a row found missing) and
// retrying() runs it again; work whose every statement guards itself (rows made once through a
// unique key with ON CONFLICT) may ask for Isolation::Statements instead, where each statement
// sees what was committed as it runs. Rolled back on destruction unless committed. One opened
// while another is open on the same connection is a savepoint of it.
class WriteTransaction
{
public:
    enum class Isolation { Serializable, Statements };

    explicit WriteTransaction(QString connectionName,
                              Isolation isolation = Isolation::Serializable); // throws AppError
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit(); // throws AppError

    // True for an error after which the same transaction, run again, may succeed: the server gave
    // it up for a serialisation failure or a deadlock; a row it made was made meanwhile by another
    // program (a unique key refused it: run again, it finds that row); or the connection to it was
    // lost (it is opened afresh by the next statement).
    static bool isTransient(const AppError &error);

    // True while a write transaction is open on the named connection (of this thread).
    static bool isOpen(const QString &connectionName);

    // Runs work (which opens its own WriteTransaction) and runs it again, up to a few times, when
    // it failed with a transient error. Returns what work returns; throws the last error.
    // True for a serialisation failure or a deadlock: the server gave the work up for another's.
    static bool isConflict(const AppError &error);

    template <typename Work> static auto retrying(Work &&work) { return retrying(work, isTransient); }
    // The same, running it again only after an error that again says so.
    template <typename Work, typename Again> static auto retrying(Work &&work, Again again)
    {
        for (int attempt = 1;; ++attempt) {
            try {
                return work();
            } catch (const AppError &error) {
                if (attempt >= MaxAttempts || !again(error))
                    throw;
                pauseBeforeAttempt(attempt);
            }
        }
    }

private:
    static constexpr int MaxAttempts = 8;
    // A short pause of random length, longer at each attempt, so two transactions the server set
    // against each other do not meet again at the same moment.
    static void pauseBeforeAttempt(int attempt);
    void exec(const QString &statement);
    void end();

    QString m_connectionName;
    QString m_savepoint;
    bool m_active = false;
};
