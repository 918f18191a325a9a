#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// The textual forms that both programs store and compare: month key, day number, time of day.
// Which language they are written in is the database's (DatabaseLanguage).
namespace ValueForms {

// "mmmm-yyyy": the month's full name in the given locale, a hyphen and the four-digit year ("Juni-2024").
QString monthKey(const QDate &date, const QLocale &locale);

// The day of the month, 1 to 31; it also names the recap day column (t1 .. t31).
int dayNumber(const QDate &date);

// "hh:mm:ss" on the 24-hour clock, the three parts joined by separator.
QString timeText(const QTime &time, QChar separator);

// Removes leading and trailing blanks and control characters (every character up to U+0020).
QString trimBlanks(const QString &text);

} // namespace ValueForms
