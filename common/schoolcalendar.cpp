/*
 * Reads and writes the school calendar on a named connection: the week length in hadirama_setting,
 * holiday ranges in tlibur, and final months in tbulanfinal with a class snapshot in
 * tbulanfinalkelas. Dates go to the database as ISO text and months as yyyy-MM. Holiday dates are
 * read from their first ten characters, so a stored time part is ignored. SchoolDays holds one
 * read of the week and the holidays, so many dates can be tested without further queries.
 */
#include "common/schoolcalendar.h"

#include "common/sqlstatement.h"

#include "common/apperror.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace SchoolCalendar {

namespace {
QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

const QString WeekKey = u"hari_sekolah"_s;
} // namespace

int weekDays(const QString &connectionName)
{
    // A missing setting reads as an invalid QVariant and toInt gives 0; any value but 5 falls to
    // the default 6.
    const int days = SqlStatement::scalar(connectionName, u"SELECT value FROM hadirama_setting WHERE name = :n"_s,
                                          {{u"n"_s, WeekKey}})
                         .toInt();
    return days == 5 ? 5 : 6;
}

void setWeekDays(const QString &connectionName, int days)
{
    if (days != 5 && days != 6)
        throw AppError(u"a school week has 5 or 6 days, not %1"_s.arg(days));
    // Delete then insert, so exactly one row holds the setting whether or not one existed before.
    SqlStatement::run(connectionName, u"DELETE FROM hadirama_setting WHERE name = :n"_s, {{u"n"_s, WeekKey}}).finish();
    SqlStatement::run(connectionName, u"INSERT INTO hadirama_setting (name, value) VALUES (:n, :v)"_s,
                      {{u"n"_s, WeekKey}, {u"v"_s, QString::number(days)}})
        .finish();
}

// Any weekDays but 5 becomes 6, as in the free weekDays function.
SchoolDays::SchoolDays(int weekDays, QList<Holiday> holidays)
    : m_weekDays(weekDays == 5 ? 5 : 6), m_holidays(std::move(holidays))
{
}

SchoolDays SchoolDays::read(const QString &connectionName, const QDate &from, const QDate &to)
{
    return SchoolDays(SchoolCalendar::weekDays(connectionName), holidays(connectionName, from, to));
}

QString SchoolDays::holidayName(const QDate &date) const
{
    for (const Holiday &h : m_holidays) {
        // Holidays are checked in list order, so of two overlapping ones the earlier by start
        // (then kode, as holidays() sorts them) is named.
        if (date >= h.from && date <= h.to)
            return h.name;
    }
    return {};
}

QString SchoolDays::offBecause(const QDate &date) const
{
    // A holiday's name wins over the weekday reasons, so a holiday on a Sunday is reported by its
    // name.
    if (const QString holiday = holidayName(date); !holiday.isEmpty())
        return holiday;
    if (date.dayOfWeek() == Qt::Sunday)
        return u"hari Minggu"_s;
    if (date.dayOfWeek() == Qt::Saturday && m_weekDays == 5)
        return u"hari Sabtu"_s;
    return {};
}

QString dayOff(const QString &connectionName, const QDate &date)
{
    return SchoolDays::read(connectionName, date, date).offBecause(date);
}

QList<Holiday> holidays(const QString &connectionName, const QDate &from, const QDate &to)
{
    // A holiday touches from..to when it starts on or before to and ends on or after from; ISO
    // text compares in date order. A holiday 2026-12-20..2027-01-02 is returned for
    // 2027-01-01..2027-01-31.
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"SELECT kode, mulai, selesai, nama FROM tlibur WHERE mulai <= :to AND "
                                    "selesai >= :from ORDER BY mulai, kode"_s,
                                    {{u"from"_s, iso(from)}, {u"to"_s, iso(to)}});
    QList<Holiday> list;
    while (q.next())
        list.append({q.value(0).toInt(), QDate::fromString(q.value(1).toString().left(10), Qt::ISODate),
                     QDate::fromString(q.value(2).toString().left(10), Qt::ISODate), q.value(3).toString()});
    return list;
}

std::optional<Holiday> holidayOn(const QString &connectionName, const QDate &date)
{
    const QList<Holiday> found = holidays(connectionName, date, date);
    return found.isEmpty() ? std::nullopt : std::optional(found.constFirst());
}

void addHoliday(const QString &connectionName, const QDate &from, const QDate &to, const QString &name)
{
    SqlStatement::run(connectionName, u"INSERT INTO tlibur (mulai, selesai, nama) VALUES (:from, :to, :name)"_s,
                      {{u"from"_s, iso(from)}, {u"to"_s, iso(to)}, {u"name"_s, name}})
        .finish();
}

int removeHoliday(const QString &connectionName, const QDate &date)
{
    // Removes every holiday whose range contains date, so overlapping holidays go together; the
    // count is the driver's affected-row count.
    QSqlQuery q = SqlStatement::run(connectionName, u"DELETE FROM tlibur WHERE mulai <= :d AND selesai >= :d"_s,
                                    {{u"d"_s, iso(date)}});
    return q.numRowsAffected();
}

QString monthOf(const QDate &date)
{
    return date.toString(u"yyyy-MM"_s);
}

bool isFinal(const QString &connectionName, const QDate &dayOfMonth)
{
    return SqlStatement::scalar(connectionName, u"SELECT 1 FROM tbulanfinal WHERE bulan = :b"_s,
                                {{u"b"_s, monthOf(dayOfMonth)}})
        .isValid();
}

void makeFinal(const QString &connectionName, const QDate &dayOfMonth, const QDateTime &at)
{
    // A month already final is left as it was, stored time and snapshot included.
    if (isFinal(connectionName, dayOfMonth))
        return;
    SqlStatement::run(connectionName, u"INSERT INTO tbulanfinal (bulan, dibuat) VALUES (:b, :at)"_s,
                      {{u"b"_s, monthOf(dayOfMonth)}, {u"at"_s, at.toString(Qt::ISODate)}})
        .finish();
    // the month's classes and teachers as they are now: a later move or a new teacher leaves it
    SqlStatement::run(connectionName, u"DELETE FROM tbulanfinalkelas WHERE bulan = :b"_s,
                      {{u"b"_s, monthOf(dayOfMonth)}})
        .finish();
    // The school year is matched by name, e.g. "2026/2027" for December 2026. The left join keeps
    // a class without a homeroom teacher, with null teacher columns.
    SqlStatement::run(connectionName,
                      u"INSERT INTO tbulanfinalkelas (bulan, kodeperiode, kodekelas, walikelas, nipwali) SELECT :b, "
                      "p.kodeperiode, p.kodekelas, w.walikelas, w.nipwali FROM tperiode p JOIN tthnpelajaran y ON "
                      "y.kodethnpelajaran = p.kodethnpelajaran LEFT JOIN twalikelas w ON w.kodekelas = p.kodekelas "
                      "AND w.kodethnpelajaran = p.kodethnpelajaran WHERE y.namathnpelajaran = :y"_s,
                      {{u"b"_s, monthOf(dayOfMonth)}, {u"y"_s, schoolYearOf(dayOfMonth)}})
        .finish();
}

bool reopen(const QString &connectionName, const QDate &dayOfMonth)
{
    // The snapshot is deleted first; the return value reflects only whether tbulanfinal held the
    // month.
    SqlStatement::run(connectionName, u"DELETE FROM tbulanfinalkelas WHERE bulan = :b"_s,
                      {{u"b"_s, monthOf(dayOfMonth)}})
        .finish();
    QSqlQuery q = SqlStatement::run(connectionName, u"DELETE FROM tbulanfinal WHERE bulan = :b"_s,
                                    {{u"b"_s, monthOf(dayOfMonth)}});
    return q.numRowsAffected() > 0;
}

QString monthName(const QDate &dayOfMonth)
{
    return QLocale(QLocale::Indonesian).standaloneMonthName(dayOfMonth.month()) + u' ' +
           QString::number(dayOfMonth.year());
}

void refuseFinal(const QString &connectionName, const QDate &from, const QDate &to, const QString &what)
{
    // Steps month by month from the first of from's month. 2026-11-20..2027-01-05 checks November,
    // December and January, and the first final one throws.
    for (QDate month(from.year(), from.month(), 1); month <= to; month = month.addMonths(1)) {
        if (isFinal(connectionName, month))
            throw AppError(u"the form of %1 is final: %2 is refused. To change it, open the month again with "
                           "'hadirama-admin form PATH --month %3 --reopen' and make it final once more after"_s.arg(
                               monthName(month), what, monthOf(month)));
    }
}

QString schoolYearOf(const QDate &month)
{
    // July starts a school year: June 2027 gives first = 2026, so "2026/2027".
    const int first = month.month() >= 7 ? month.year() : month.year() - 1;
    return u"%1/%2"_s.arg(first).arg(first + 1);
}

QDate firstChangeableDay(const QString &connectionName, const QDate &today)
{
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate lastMonth = thisMonth.addMonths(-1);
    // Today 2026-12-15 gives 2026-12-01 if November is final, else 2026-11-01.
    return isFinal(connectionName, lastMonth) ? thisMonth : lastMonth;
}

} // namespace SchoolCalendar
