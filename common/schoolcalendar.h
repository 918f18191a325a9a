#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The school's calendar as the office keeps it: the school week (five days, Monday to Friday, or
// six, Monday to Saturday: hadirama_setting 'hari_sekolah'), holidays and other days without school
// (tlibur), and the months whose monthly form was made final (tbulanfinal). On a day off (a
// Sunday, a Saturday of a five-day school, a holiday) the station offers no day sheets and says
// why, the daily broadcast does not run, no excuse is recorded, and the forms count the day out.
// A final month's days are no longer changed. Every function throws AppError; the writes run
// inside the caller's transaction.
namespace SchoolCalendar {

// The days a week the school works: 5 or 6 (the default).
int weekDays(const QString &connectionName);
void setWeekDays(const QString &connectionName, int days);

// Why date is no school day, empty on a school day.
QString dayOff(const QString &connectionName, const QDate &date);

struct Holiday
{
    int kode = 0;
    QDate from;
    QDate to; // the last day, included
    QString name;
};

// Which days of a stretch are school days, read once: the week and the holidays that touch it.
class SchoolDays
{
public:
    static SchoolDays read(const QString &connectionName, const QDate &from, const QDate &to);
    SchoolDays() = default;
    SchoolDays(int weekDays, QList<Holiday> holidays);

    // Why date is no school day: the holiday's name, "hari Minggu", or "hari Sabtu" in a five-day
    // school; empty on a school day.
    QString offBecause(const QDate &date) const;
    bool isSchoolDay(const QDate &date) const { return offBecause(date).isEmpty(); }
    // The holiday date falls in, if any (a holiday on a Sunday is still named).
    QString holidayName(const QDate &date) const;
    int weekDays() const { return m_weekDays; }

private:
    int m_weekDays = 6;
    QList<Holiday> m_holidays;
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
// Makes the month final and keeps, for each enrolment of its school year, the class and the
// homeroom teacher it has now, so the month is printed as it was signed.
void makeFinal(const QString &connectionName, const QDate &dayOfMonth, const QDateTime &at);
// Opens a final month again; false when it was not final.
bool reopen(const QString &connectionName, const QDate &dayOfMonth);
// Throws AppError naming the month and how to open it again when a day of from..to lies in a final
// month. what: the change refused, "a holiday", "removing a day".
void refuseFinal(const QString &connectionName, const QDate &from, const QDate &to, const QString &what);
// The school year a month belongs to: July to June ("2026/2027" for December 2026 and June 2027).
QString schoolYearOf(const QDate &month);
// "Desember 2026".
QString monthName(const QDate &dayOfMonth);

// The first day the staff may still change: the first of last month, unless last month's form is
// final (then the first of this month).
QDate firstChangeableDay(const QString &connectionName, const QDate &today);

} // namespace SchoolCalendar
