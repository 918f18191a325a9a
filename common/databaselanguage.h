#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

// The language a database's texts are written in: the month names of its month keys, the time
// separator of its times, the decimal separator of the SMS totals. It belongs to the database, not
// to the machine, so a station with English settings and one with Indonesian settings write the
// same month key into one database.
class DatabaseLanguage
{
public:
    enum class Code { Indonesian, English };

    explicit DatabaseLanguage(Code code = Code::Indonesian);

    // "id" or "en"; nothing for any other text.
    static std::optional<DatabaseLanguage> fromName(const QString &name);
    // The language the database on the connection keeps. Throws AppError.
    static DatabaseLanguage read(const QString &connectionName);
    // Sets the database's language. Throws AppError.
    void write(const QString &connectionName) const;

    Code code() const { return m_code; }
    QString name() const;

    // "mmmm-yyyy": the month's full name, a hyphen and the four-digit year ("Juni-2024").
    QString monthKey(const QDate &date) const;
    // "hh:mm:ss" on the 24-hour clock with the language's time separator ("07.15.32", "07:15:32").
    QString timeText(const QTime &time) const;
    QChar decimalSeparator() const { return m_locale.decimalPoint().at(0); }

private:
    Code m_code;
    QLocale m_locale;
};
