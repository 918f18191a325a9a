#pragma once

#include "common/apperror.h"

#include <QString>

// A write transaction on a named connection. Writers of one database take turns: on SQLite the
// transaction takes the write lock at once (BEGIN IMMEDIATE); on PostgreSQL it takes the
// database's one writers' lock (a transaction-level advisory lock), which the other stations and
// the SMS centre take too. So a key read inside it (the table's largest kode) cannot be taken by
// another program before the insert. Rolled back on destruction unless committed. One opened
// while another is open on the same connection is a savepoint of it.
class WriteTransaction
{
public:
    explicit WriteTransaction(QString connectionName); // throws AppError
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit(); // throws AppError

    // The key of the writers' lock on PostgreSQL (the letters "Hadirama" read as a number).
    static constexpr qint64 WritersLockKey = 5215560247525076321LL;

    // True for an error after which the same transaction, run again, may succeed: the server gave
    // it up for a serialisation failure or a deadlock, or the connection to it was lost (it is
    // opened afresh by the next statement).
    static bool isTransient(const AppError &error);

    // True while a write transaction is open on the named connection (of this thread).
    static bool isOpen(const QString &connectionName);

    // Runs work (which opens its own WriteTransaction) and runs it again, up to a few times, when
    // it failed with a transient error. Returns what work returns; throws the last error.
    template <typename Work> static auto retrying(Work &&work)
    {
        for (int attempt = 1;; ++attempt) {
            try {
                return work();
            } catch (const AppError &error) {
                if (attempt >= MaxAttempts || !isTransient(error))
                    throw;
            }
        }
    }

private:
    static constexpr int MaxAttempts = 5;
    void exec(const QString &statement);
    void end();

    QString m_connectionName;
    QString m_savepoint;
    bool m_active = false;
};
