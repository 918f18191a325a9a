#pragma once

#include <QString>

#include <stdexcept>

// The one error type of the logic classes: a database, file or settings failure whose text the
// program's error dialog shows as it stands.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message, QString code = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_code(std::move(code))
    {
    }
    const QString &message() const noexcept { return m_message; }
    // The engine's own code of a database error (PostgreSQL's SQLSTATE, SQLite's result code);
    // empty for other errors.
    const QString &code() const noexcept { return m_code; }

private:
    QString m_message;
    QString m_code;
};
