#include "common/schoolcalendar.h"

#include "common/sqlstatement.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace SchoolCalendar {

namespace {
QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}
} // namespace

QList<Holiday> holidays(const QString &connectionName, const QDate &from, const QDate &to)
{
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
    if (isFinal(connectionName, dayOfMonth))
        return;
    SqlStatement::run(connectionName, u"INSERT INTO tbulanfinal (bulan, dibuat) VALUES (:b, :at)"_s,
                      {{u"b"_s, monthOf(dayOfMonth)}, {u"at"_s, at.toString(Qt::ISODate)}})
        .finish();
}

QDate firstChangeableDay(const QString &connectionName, const QDate &today)
{
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate lastMonth = thisMonth.addMonths(-1);
    return isFinal(connectionName, lastMonth) ? thisMonth : lastMonth;
}

} // namespace SchoolCalendar
