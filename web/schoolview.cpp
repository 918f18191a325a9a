/*
 * Reads the school's attendance from the database and turns it into plain values for the web
 * pages. A day is read with one query; each row becomes a Pupil through pupilFrom and is tallied
 * into a ClassDay through count. classDay keeps the pupils of one class, while schoolDay keeps
 * only the counts of every class, and dayKeys supplies both queries' :b, :t and :d. The warning
 * thresholds live in hadirama_setting: each stored value is range-checked on read and all three
 * are written together. warnings applies them to a MonthlyForm the caller has read.
 */
#include "web/schoolview.h"

#include "admin/monthlyform.h"
#include "common/apperror.h"
#include "common/databaselanguage.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace SchoolView {

namespace {

// A day's rows of the students on the roll: the list's columns, the day row, the excuse.
const QString DayColumns =
    u"coalesce(h.jam_masuk, ''), coalesce(h.sakit, 0), coalesce(h.izin, 0), coalesce(h.ket, ''), "
    "coalesce(z.jenis, ''), coalesce(z.ket, ''), coalesce(z.sumber, ''), coalesce(z.oleh, '') "_s;
// Left joins keep every student on the roll even with no day row or excuse, and DayColumns'
// coalesces then give blanks and zeros. The day row is matched by month key and day number, the
// excuse by ISO date.
const QString DayJoins =
    u"left join tabsenharian h on h.kodeperiode = s.kodeperiode and h.bulanthn = :b and h.tgl = :t "
    "left join tizin z on z.kodeperiode = s.kodeperiode and z.tanggal = :d "_s;
// Every class, as the list of students has them.
const QString DaySql =
    u"select s.kodeperiode, s.noinduk, s.nama, s.kelas, "_s + DayColumns + u"from qrdaftarsiswa s "_s + DayJoins;
// One class, read from its own enrolments (tperiode_kelas) rather than the whole list: on the roll
// on the day asked, as the list counts it.
const QString ClassDaySql =
    u"select s.kodeperiode, s.noinduk, s.nama, s.kelas, "_s + DayColumns +
    u"from (select p.kodeperiode, t.noinduk, t.nama, k.namakelas as kelas from tkelas k "
    "join tperiode p on p.kodekelas = k.kodekelas and p.kodethnpelajaran = "
    "(select c.kodethnpelajaran from tsthnpelajaran c where c.kode = 1) "
    "join tsiswa t on t.kodesiswa = p.kodesiswa "
    "where k.namakelas = :k and not exists (select 1 from tmutasi m where m.kodeperiode = p.kodeperiode and "
    "m.keluar <= :d)) s "_s +
    DayJoins;

// Columns are read by position, so this function depends on the select order: 0 kodeperiode, 1
// noinduk, 2 nama, 3 kelas, then DayColumns from 4 (h.jam_masuk) to 11 (z.oleh). Moving a column
// in DaySql, ClassDaySql or DayColumns shifts every index here.
Pupil pupilFrom(const QSqlQuery &q, const SchoolOffice &office)
{
    Pupil p;
    p.kodeperiode = q.value(0).toInt();
    p.number = q.value(1).toString();
    p.name = q.value(2).toString();
    p.arrival = ValueForms::trimBlanks(q.value(4).toString());
    p.late = p.present() && office.isLate(p.arrival);
    const bool sick = q.value(5).toInt() >= 1;
    const bool excused = q.value(6).toInt() >= 1;
    p.excuse = q.value(8).toString();
    // A tizin row takes precedence over the day row's flags. The flags only apply when that row is
    // missing, and sakit is chosen when both flags are set.
    if (p.excuse.isEmpty() && (sick || excused))
        p.excuse = sick ? u"sakit"_s : u"izin"_s; // written into the day row by an older program
    // The excuse's own note (z.ket) is used first; the day row's note (h.ket) is used when it is
    // empty.
    p.note = !q.value(9).toString().isEmpty() ? q.value(9).toString() : q.value(7).toString();
    p.source = q.value(10).toString();
    p.by = q.value(11).toString();
    if (p.present())
        p.excuse.clear(); // his arrival wins; the note stays in the day row
    return p;
}

// Each pupil lands in exactly one of present, sick, excused or notHere, and also in late when
// present and late. Any excuse text other than the two known ones counts as not here.
void count(ClassDay &day, const Pupil &p)
{
    if (p.present()) {
        ++day.present;
        if (p.late)
            ++day.late;
    } else if (p.excuse == u"sakit"_s) {
        ++day.sick;
    } else if (p.excuse == u"izin"_s) {
        ++day.excused;
    } else {
        ++day.notHere;
    }
}

// The same date in the three forms the queries bind: :b is DatabaseLanguage's month key for this
// database, :t the day number, and :d the ISO date compared with tizin and tmutasi.
QVariantMap dayKeys(const QString &connection, const QDate &date)
{
    return {{u"b"_s, DatabaseLanguage::read(connection).monthKey(date)},
            {u"t"_s, ValueForms::dayNumber(date)},
            {u"d"_s, date.toString(Qt::ISODate)}};
}

} // namespace

// Lists only classes with at least one enrolment in the school year whose tsthnpelajaran row has
// kode = 1.
QStringList classes(const QString &connection)
{
    QStringList names;
    QSqlQuery q = SqlStatement::run(
        connection, u"select k.namakelas from tkelas k where exists (select 1 from tperiode p where p.kodekelas = "
                    "k.kodekelas and p.kodethnpelajaran = (select c.kodethnpelajaran from tsthnpelajaran c where "
                    "c.kode = 1)) order by k.namakelas"_s);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// The match ignores case and surrounding blanks, and the name comes back as stored. When no row is
// found the QVariant is invalid, so an empty string is returned.
QString classNamed(const QString &connection, const QString &name)
{
    const QVariant found = SqlStatement::scalar(
        connection, u"select namakelas from tkelas where lower(namakelas) = lower(:n)"_s, {{u"n"_s, name.trimmed()}});
    return found.isValid() ? found.toString() : QString();
}

ClassDay classDay(const QString &connection, const QString &className, const QDate &date, const SchoolOffice &office)
{
    ClassDay day;
    day.name = className;
    day.dayOff = SchoolCalendar::dayOff(connection, date);
    QVariantMap keys = dayKeys(connection, date);
    keys.insert(u"k"_s, className);
    QSqlQuery q = SqlStatement::run(connection, ClassDaySql + u"order by s.nama, s.noinduk"_s, keys);
    while (q.next()) {
        day.pupils << pupilFrom(q, office);
        count(day, day.pupils.constLast());
    }
    return day;
}

// Grouping relies on order by s.kelas: a new ClassDay starts whenever the class name differs from
// the previous row's. Pupils are counted but not kept. dayOff is read once and shared by all
// classes.
QList<ClassDay> schoolDay(const QString &connection, const QDate &date, const SchoolOffice &office)
{
    QList<ClassDay> days;
    const QString off = SchoolCalendar::dayOff(connection, date);
    QSqlQuery q = SqlStatement::run(connection, DaySql + u"order by s.kelas"_s, dayKeys(connection, date));
    while (q.next()) {
        const QString kelas = q.value(3).toString();
        if (days.isEmpty() || days.constLast().name != kelas) {
            days.append(ClassDay{});
            days.last().name = kelas;
            days.last().dayOff = off;
        }
        count(days.last(), pupilFrom(q, office));
    }
    return days;
}

// Starts from the defaults and applies each stored value to a copy, keeping the copy only if all
// three still pass valid(). A stored peringatan_persen of 150 is therefore dropped and 90 stays.
// Values that are not integers are skipped, and other names matched by the like change nothing.
Thresholds Thresholds::read(const QString &connection)
{
    Thresholds t;
    QSqlQuery q =
        SqlStatement::run(connection, u"select name, value from hadirama_setting where name like 'peringatan_%'"_s);
    while (q.next()) {
        bool ok = false;
        const int v = q.value(1).toString().toInt(&ok);
        if (!ok)
            continue;
        const QString name = q.value(0).toString();
        Thresholds read = t;
        if (name == u"peringatan_alpha"_s)
            read.absentInRow = v;
        else if (name == u"peringatan_persen"_s)
            read.percentBelow = v;
        else if (name == u"peringatan_terlambat"_s)
            read.lateTimes = v;
        if (read.valid())
            t = read;
    }
    return t;
}

bool Thresholds::valid() const
{
    return absentInRow >= 1 && absentInRow <= 31 && lateTimes >= 1 && lateTimes <= 31 && percentBelow >= 1 &&
           percentBelow <= 100;
}

// An invalid set is refused before the database is touched. For each name the old row is deleted
// and a new one inserted, all inside one transaction committed at the end, so each name keeps a
// single row. Values are stored as text, which read parses back.
void Thresholds::write(const QString &connection) const
{
    if (!valid())
        throw AppError(u"Batas peringatan di luar jangkauan"_s);
    WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        for (const auto &[name, value] :
             {std::pair{u"peringatan_alpha"_s, absentInRow}, std::pair{u"peringatan_persen"_s, percentBelow},
              std::pair{u"peringatan_terlambat"_s, lateTimes}}) {
            SqlStatement::run(connection, u"delete from hadirama_setting where name = :n"_s, {{u"n"_s, name}}).finish();
            SqlStatement::run(connection, u"insert into hadirama_setting (name, value) values (:n, :v)"_s,
                              {{u"n"_s, name}, {u"v"_s, QString::number(value)}})
                .finish();
        }
        transaction.commit();
    });
}

QList<Warning> warnings(const MonthlyForm &form, const Thresholds &t)
{
    QList<Warning> found;
    for (const FormClass &c : form.classes) {
        for (const FormStudent &s : c.students) {
            if (s.left.isValid() || s.days == 0)
                continue; // left in the month, or no school day on his roll yet
            Warning w;
            w.className = c.name;
            w.number = s.number;
            w.name = s.name;
            w.percent = s.percent();
            w.late = s.late;
            int run = 0;
            // Only effective days are scanned, with marks indexed day - 1. Marks A, A, another
            // mark, A give a longest run of 2; A, empty, A also give 2.
            for (int day : form.effectiveDays) {
                const QString mark = s.marks.value(day - 1);
                if (mark == u"A"_s) {
                    w.longestAbsentRun = std::max(w.longestAbsentRun, ++run);
                } else if (!mark.isEmpty()) {
                    run = 0; // a day he was there or excused; a day without his row does not break it
                }
            }
            if (w.longestAbsentRun >= t.absentInRow)
                w.reasons << u"Alpha %1 hari sekolah berturut-turut"_s.arg(w.longestAbsentRun);
            // One decimal with a comma as separator: 87.5 is shown as 87,5.
            if (w.percent < t.percentBelow)
                w.reasons << u"Kehadiran %1% (di bawah %2%)"_s
                                 .arg(QString::number(w.percent, 'f', 1).replace(u'.', u','))
                                 .arg(t.percentBelow);
            if (w.late >= t.lateTimes)
                w.reasons << u"Terlambat %1 kali"_s.arg(w.late);
            if (!w.reasons.isEmpty())
                found << w;
        }
    }
    return found;
}

} // namespace SchoolView
