#pragma once

#include <QString>

#include <stdexcept>

// The one error type of the logic classes: a database, file or settings failure whose text the
// program's error dialog shows as it stands.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
