#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The school's calendar as the office keeps it: holidays and other days without school (tlibur),
// and the months whose monthly form was made final (tbulanfinal). On a holiday the station offers
// no day sheets and says why, the daily broadcast does not run, and the forms count the day out.
// A final month's days are no longer changed by the staff's excuses. Every function throws
// AppError; the writes run inside the caller's transaction.
namespace SchoolCalendar {

struct Holiday
{
    int kode = 0;
    QDate from;
    QDate to; // the last day, included
    QString name;
};

// The holiday date falls in, if any.
std::optional<Holiday> holidayOn(const QString &connectionName, const QDate &date);
// The holidays that touch the days from..to, by their first day.
QList<Holiday> holidays(const QString &connectionName, const QDate &from, const QDate &to);
// Records from..to as the holiday name.
void addHoliday(const QString &connectionName, const QDate &from, const QDate &to, const QString &name);
// Removes the holidays date falls in; how many.
int removeHoliday(const QString &connectionName, const QDate &date);

// "2026-12" for the month of date, as tbulanfinal keeps it.
QString monthOf(const QDate &date);
bool isFinal(const QString &connectionName, const QDate &dayOfMonth);
void makeFinal(const QString &connectionName, const QDate &dayOfMonth, const QDateTime &at);

// The first day the staff may still change: the first of last month, unless last month's form is
// final (then the first of this month).
QDate firstChangeableDay(const QString &connectionName, const QDate &today);

} // namespace SchoolCalendar
