/*
 * Records and reverses a student's leaving in the current school year. find loads his enrolment
 * with its tmutasi dates into a Student, which leave and undo then take as given; both refuse
 * through SchoolCalendar when a month they touch is final, before writing anything. leave upserts
 * the one tmutasi row of the enrolment and removes the empty day rows from the leaving on; undo
 * clears keluar and the reason but keeps the row, so a masuk date stays.
 */
#include "admin/schoolroll.h"

#include "admin/schoolyears.h"
#include "common/apperror.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"

using namespace Qt::StringLiterals;

namespace SchoolRoll {

QDate dateOf(const QVariant &value)
{
    // Only the first ten characters are parsed, so "2026-09-14" and "2026-09-14 00:00:00" both
    // give 14 September 2026; NULL gives an invalid date.
    return value.isNull() ? QDate() : QDate::fromString(value.toString().left(10), Qt::ISODate);
}

Student find(const QString &c, const QString &number)
{
    const std::optional<int> year = SchoolYears::current(c);
    if (!year)
        throw AppError(u"the database has no current school year"_s);
    QSqlQuery q = SqlStatement::run(c,
                                    u"SELECT p.kodeperiode, s.noinduk, s.nama, k.namakelas, m.masuk, m.keluar, "
                                    "coalesce(m.alasankeluar, '') FROM tperiode p JOIN tsiswa s ON s.kodesiswa = "
                                    "p.kodesiswa JOIN tkelas k ON k.kodekelas = p.kodekelas LEFT JOIN tmutasi m ON "
                                    "m.kodeperiode = p.kodeperiode WHERE "
                                    "p.kodethnpelajaran = :y AND s.noinduk = :n"_s,
                                    {{u"y"_s, *year}, {u"n"_s, number}});
    // A number enrolled only in other years throws here too, since the query is bound to the
    // current year.
    if (!q.next())
        throw AppError(u"no student %1 in the current school year"_s.arg(number));
    return {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            dateOf(q.value(4)), dateOf(q.value(5)),    q.value(6).toString()};
}

void leave(const QString &c, const Student &student, const QDate &date, const QString &reason, const QDate &today)
{
    if (student.left.isValid())
        throw AppError(u"%1 %2 left the school on %3 already (undo it with --undo)"_s.arg(
            student.number, student.name, student.left.toString(Qt::ISODate)));
    // Leaving on the very day he joined passes; only a date strictly before it is refused.
    if (student.joined.isValid() && date < student.joined)
        throw AppError(u"%1 %2 joined on %3: he cannot leave before"_s.arg(student.number, student.name,
                                                                           student.joined.toString(Qt::ISODate)));
    // every month from the leaving on changes: none of them may be final
    SchoolCalendar::refuseFinal(c, date, qMax(date, today), u"a student leaving in it"_s);
    // The upsert keeps one tmutasi row per enrolment, so a masuk already recorded survives; a
    // blank reason is stored as NULL and a long one cut to 255 characters. The day rows deleted
    // next are only those without an arrival time and not marked sakit or izin.
    SqlStatement::run(c,
                      u"INSERT INTO tmutasi (kodeperiode, keluar, alasankeluar) VALUES (:p, :d, :r) ON CONFLICT "
                      "(kodeperiode) DO UPDATE SET keluar = excluded.keluar, alasankeluar = excluded.alasankeluar"_s,
                      {{u"d"_s, date.toString(Qt::ISODate)},
                       {u"r"_s, reason.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                           : QVariant(reason.trimmed().left(255))},
                       {u"p"_s, student.kodeperiode}})
        .finish();
    // the sheets made for him from that day on are no attendance of his: no notice, no list
    SqlStatement::run(c,
                      u"DELETE FROM tabsenharian WHERE kodeperiode = :p AND tanggal >= :d AND (jam_masuk IS NULL OR "
                      "jam_masuk = '') AND coalesce(sakit, 0) <> 1 AND coalesce(izin, 0) <> 1"_s,
                      {{u"p"_s, student.kodeperiode}, {u"d"_s, date.toString(Qt::ISODate)}})
        .finish();
}

void undo(const QString &c, const Student &student, const QDate &today)
{
    if (!student.left.isValid())
        throw AppError(u"%1 %2 has not left the school; nothing to undo"_s.arg(student.number, student.name));
    // The months checked run from the leaving to today when it lies in the past: left 2026-10-05
    // with today 2026-11-20 covers October and November; a leaving still ahead checks only its own
    // day.
    SchoolCalendar::refuseFinal(c, student.left, qMax(student.left, today), u"undoing a student's leaving"_s);
    SqlStatement::run(c, u"UPDATE tmutasi SET keluar = NULL, alasankeluar = NULL WHERE kodeperiode = :p"_s,
                      {{u"p"_s, student.kodeperiode}})
        .finish();
}

} // namespace SchoolRoll
