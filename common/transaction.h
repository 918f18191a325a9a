#pragma once

#include <QString>

// A write transaction on a named connection: on SQLite it takes the write lock at once
// (BEGIN IMMEDIATE), so a key read inside it cannot be taken by the other program before the
// insert. Rolled back on destruction unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(QString connectionName); // throws AppError
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit(); // throws AppError

private:
    void exec(const QString &statement);

    QString m_connectionName;
    bool m_active = false;
};
