#include "common/excuses.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"

#include <QDebug>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace Excuses {

namespace {

// The keys of a student's day row for date; monthKey as the database's language writes it.
QVariantMap dayKeys(int kodeperiode, const QString &monthKey, const QDate &date)
{
    return {{u"p"_s, kodeperiode}, {u"b"_s, monthKey}, {u"t"_s, ValueForms::dayNumber(date)}};
}

QVariantMap dayKeys(const QString &connectionName, int kodeperiode, const QDate &date)
{
    return dayKeys(kodeperiode, DatabaseLanguage::read(connectionName).monthKey(date), date);
}

const QString DayRow = u"kodeperiode = :p and bulanthn = :b and tgl = :t"_s;

// Writes the excuse into the day row, which exists; only while the student has not arrived.
int writeDayRow(const QString &connectionName, const QVariantMap &keys, const QString &jenis, const QString &note)
{
    QVariantMap values = keys;
    values.insert(u"s"_s, jenis == u"sakit"_s ? 1 : 0);
    values.insert(u"i"_s, jenis == u"izin"_s ? 1 : 0);
    values.insert(u"ket"_s, note);
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"update tabsenharian set sakit = :s, izin = :i, alpha = 0, masuk = 0, ket = :ket "
                                    "where "_s +
                                        DayRow + u" and (jam_masuk is null or jam_masuk = '')"_s,
                                    values);
    return q.numRowsAffected();
}

// What a day row holds before an excuse is written into it, as tizin.sebelum keeps it: "baru" when
// the excuse makes the row, else "sakit,izin,alpha,masuk|ket".
const QString MadeByExcuse = u"baru"_s;

QString rowBefore(const QString &connectionName, const QVariantMap &keys)
{
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select coalesce(sakit, 0), coalesce(izin, 0), coalesce(alpha, 0), "
                                    "coalesce(masuk, 0), coalesce(ket, '') from tabsenharian where "_s +
                                        DayRow,
                                    keys);
    if (!q.next())
        return MadeByExcuse;
    return u"%1,%2,%3,%4|%5"_s.arg(q.value(0).toInt())
        .arg(q.value(1).toInt())
        .arg(q.value(2).toInt())
        .arg(q.value(3).toInt())
        .arg(q.value(4).toString());
}

void keep(const QString &connectionName, int kodeperiode, const QDate &date, const QString &jenis, const QString &note,
          Source source, const QString &by, const Clock &clock, bool written, const QString &before = {})
{
    // an excuse that replaces another keeps what the row held before the first
    SqlStatement::run(
        connectionName,
        u"insert into tizin (kodeperiode, tanggal, jenis, ket, sumber, dicatat, diterapkan, sebelum, oleh) "
        "values (:p, :d, :jenis, :ket, :sumber, :dicatat, :diterapkan, :sebelum, :oleh) on conflict "
        "(kodeperiode, tanggal) do update set jenis = excluded.jenis, ket = excluded.ket, sumber = "
        "excluded.sumber, dicatat = excluded.dicatat, diterapkan = excluded.diterapkan, sebelum = "
        "coalesce(tizin.sebelum, excluded.sebelum), oleh = excluded.oleh"_s,
        {{u"p"_s, kodeperiode},
         {u"d"_s, date.toString(Qt::ISODate)},
         {u"jenis"_s, jenis},
         {u"ket"_s, note},
         {u"sumber"_s, source == Source::Sms ? u"sms"_s : u"staf"_s},
         {u"dicatat"_s, clock.now().toString(Qt::ISODate)},
         {u"diterapkan"_s, written ? 1 : 0},
         {u"sebelum"_s, before.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(before)},
         {u"oleh"_s, by.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(by)}})
        .finish();
}

} // namespace

QString name(Kind kind)
{
    return kind == Kind::Sakit ? u"sakit"_s : u"izin"_s;
}

QList<QDate> staffDays(const QString &connectionName, const QDate &from, const QDate &to, const QDate &today)
{
    QList<QDate> days;
    if (from == to) {
        if (const QString off = SchoolCalendar::dayOff(connectionName, from); !off.isEmpty())
            throw AppError(
                u"%1 is no school day (%2): there is no attendance to excuse"_s.arg(from.toString(Qt::ISODate), off));
        days << from;
    } else {
        const SchoolCalendar::SchoolDays schoolDays = SchoolCalendar::SchoolDays::read(connectionName, from, to);
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            if (schoolDays.isSchoolDay(d))
                days << d;
        }
        if (days.isEmpty())
            throw AppError(u"%1 to %2 holds no school day (the school's days off and holidays are left out)"_s.arg(
                from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    const QDate first = SchoolCalendar::firstChangeableDay(connectionName, today);
    const QDate last = staffLastDay(today);
    for (const QDate &d : std::as_const(days)) {
        if (SchoolCalendar::isFinal(connectionName, d))
            throw AppError(u"the form of %1 is final: its days are no longer changed (%2); open it again with "
                           "'hadirama-admin form PATH --month %3 --reopen'"_s.arg(
                               SchoolCalendar::monthName(d), d.toString(Qt::ISODate), SchoolCalendar::monthOf(d)));
        if (d < first || d > last)
            throw AppError(u"%1 is outside the days that may be changed: from %2 (%3) to the next %4 days"_s
                               .arg(d.toString(Qt::ISODate), first.toString(Qt::ISODate),
                                    first.day() == 1 && first.month() != today.month()
                                        ? u"last month, until its form is final"_s
                                        : u"this month"_s)
                               .arg(MaxDaysAhead));
    }
    return days;
}

Outcome record(const QString &connectionName, int kodeperiode, const QDate &date, Kind kind, const QString &text,
               Source source, const Clock &clock, const QString &by)
{
    const QString jenis = name(kind);
    const QString whole = ValueForms::storableText(ValueForms::trimBlanks(text));
    const QString note = whole.left(NoteLength);
    if (note.size() < whole.size()) // a parent's long SMS; staff are refused a longer note at the input
        qWarning().noquote() << u"excuse: the note of %1 characters for %2 was kept as its first %3"_s.arg(whole.size())
                                    .arg(date.toString(Qt::ISODate))
                                    .arg(NoteLength);
    const QDate today = clock.now().date();
    const QVariantMap keys = dayKeys(connectionName, kodeperiode, date);
    Outcome outcome;
    // a day without school has no attendance to excuse
    if (const QString off = SchoolCalendar::dayOff(connectionName, date); !off.isEmpty()) {
        outcome.result = Outcome::DayOff;
        outcome.dayOff = off;
        return outcome;
    }

    // the same excuse again (a parent sending twice): confirmed, not written twice
    QSqlQuery known = SqlStatement::run(
        connectionName,
        u"select jenis, coalesce(ket, ''), diterapkan from tizin where kodeperiode = :p and tanggal = :d"_s,
        {{u"p"_s, kodeperiode}, {u"d"_s, date.toString(Qt::ISODate)}});
    const bool same = known.next() && known.value(0).toString() == jenis && known.value(1).toString() == note;
    known.finish();

    if (date > today) {
        if (same) {
            outcome.result = Outcome::Repeated;
            return outcome;
        }
        keep(connectionName, kodeperiode, date, jenis, note, source, by, clock, false);
        outcome.result = Outcome::Waiting;
        return outcome;
    }

    const QString before = rowBefore(connectionName, keys);
    QSqlQuery day = SqlStatement::run(
        connectionName, u"select coalesce(jam_masuk, ''), sakit, izin from tabsenharian where "_s + DayRow, keys);
    if (day.next()) {
        const QString arrival = ValueForms::trimBlanks(day.value(0).toString());
        if (!arrival.isEmpty()) {
            outcome.result = Outcome::AlreadyPresent;
            outcome.arrival = arrival;
            return outcome;
        }
        if (same && day.value(jenis == u"sakit"_s ? 1 : 2).toInt() == 1) {
            outcome.result = Outcome::Repeated;
            return outcome;
        }
    } else {
        // no sheets for that day yet: the rows are made, as marking makes them
        day.finish();
        SqlStatement::run(connectionName,
                          u"insert into tabsenrekap (kodeperiode, bulanthn) select :p, :b where not exists (select 1 "
                          "from tabsenrekap where kodeperiode = :p and bulanthn = :b)"_s,
                          {{u"p"_s, kodeperiode}, {u"b"_s, keys.value(u"b"_s)}})
            .finish();
        QVariantMap values = keys;
        values.insert(u"tanggal"_s, date.toString(Qt::ISODate));
        SqlStatement::run(connectionName,
                          u"insert into tabsenharian (kodeperiode, tgl, bulanthn, tanggal, masuk, izin, sakit, alpha, "
                          "ket) values (:p, :t, :b, :tanggal, 0, 0, 0, 1, '')"_s,
                          values)
            .finish();
    }
    day.finish();
    writeDayRow(connectionName, keys, jenis, note);
    keep(connectionName, kodeperiode, date, jenis, note, source, by, clock, true, before);
    outcome.result = Outcome::Written;
    return outcome;
}

namespace {

// Puts the day row back as it was before the excuse: removed when the excuse made it (with the
// month's recap row, when nothing else of the month is in it), else its marks and note as they
// were; an excuse recorded before that was kept leaves the student absent. A student who arrived
// meanwhile keeps his arrival.
void restoreDayRow(const QString &connectionName, int kodeperiode, const QDate &date)
{
    const QVariantMap keys = dayKeys(connectionName, kodeperiode, date);
    const QString before =
        SqlStatement::scalar(connectionName, u"select sebelum from tizin where kodeperiode = :p and tanggal = :d"_s,
                             {{u"p"_s, kodeperiode}, {u"d"_s, date.toString(Qt::ISODate)}})
            .toString();
    const QString notArrived = u" and (jam_masuk is null or jam_masuk = '')"_s;
    if (before == MadeByExcuse) {
        SqlStatement::run(connectionName, u"delete from tabsenharian where "_s + DayRow + notArrived, keys).finish();
        SqlStatement::run(connectionName,
                          u"delete from tabsenrekap where kodeperiode = :p and bulanthn = :b and not exists (select 1 "
                          "from tabsenharian h where h.kodeperiode = :p and h.bulanthn = :b)"_s,
                          {{u"p"_s, kodeperiode}, {u"b"_s, keys.value(u"b"_s)}})
            .finish();
        return;
    }
    QVariantMap values = keys;
    const QStringList marks = before.section(u'|', 0, 0).split(u',');
    const bool known = marks.size() == 4;
    values.insert(u"s"_s, known ? marks.at(0).toInt() : 0);
    values.insert(u"i"_s, known ? marks.at(1).toInt() : 0);
    values.insert(u"a"_s, known ? marks.at(2).toInt() : 1);
    values.insert(u"m"_s, known ? marks.at(3).toInt() : 0);
    values.insert(u"ket"_s, known ? before.section(u'|', 1) : QString());
    SqlStatement::run(connectionName,
                      u"update tabsenharian set sakit = :s, izin = :i, alpha = :a, masuk = :m, ket = :ket where "_s +
                          DayRow + notArrived,
                      values)
        .finish();
}

} // namespace

bool clear(const QString &connectionName, int kodeperiode, const QDate &date)
{
    const QVariantMap excuse{{u"p"_s, kodeperiode}, {u"d"_s, date.toString(Qt::ISODate)}};
    const QVariant written = SqlStatement::scalar(
        connectionName, u"select diterapkan from tizin where kodeperiode = :p and tanggal = :d"_s, excuse);
    if (!written.isValid())
        return false;
    if (written.toInt() == 1)
        restoreDayRow(connectionName, kodeperiode, date);
    SqlStatement::run(connectionName, u"delete from tizin where kodeperiode = :p and tanggal = :d"_s, excuse).finish();
    return true;
}

int applyWaiting(const QString &connectionName, const QDate &date)
{
    QSqlQuery waiting = SqlStatement::run(
        connectionName,
        u"select kode, kodeperiode, jenis, coalesce(ket, '') from tizin where tanggal = :d and diterapkan = 0"_s,
        {{u"d"_s, date.toString(Qt::ISODate)}});
    struct Waiting
    {
        qint64 kode;
        int kodeperiode;
        QString jenis;
        QString note;
    };
    QList<Waiting> excuses;
    while (waiting.next())
        excuses.append({waiting.value(0).toLongLong(), waiting.value(1).toInt(), waiting.value(2).toString(),
                        waiting.value(3).toString()});
    waiting.finish();
    int applied = 0;
    const QString monthKey = excuses.isEmpty() ? QString() : DatabaseLanguage::read(connectionName).monthKey(date);
    for (const Waiting &e : std::as_const(excuses)) {
        const QVariantMap keys = dayKeys(e.kodeperiode, monthKey, date);
        const QString before = rowBefore(connectionName, keys);
        if (writeDayRow(connectionName, keys, e.jenis, e.note) == 0)
            continue; // no row for him yet, or he has arrived
        SqlStatement::run(connectionName,
                          u"update tizin set diterapkan = 1, sebelum = coalesce(sebelum, :sebelum) where kode = :k"_s,
                          {{u"k"_s, e.kode}, {u"sebelum"_s, before}})
            .finish();
        ++applied;
    }
    return applied;
}

QList<Listed> listFor(const QString &connectionName, const QDate &date)
{
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"select z.kodeperiode, s.noinduk, s.nama, s.kelas, z.jenis, coalesce(z.ket, ''), z.sumber, z.dicatat, "
        "z.diterapkan, (select h.jam_masuk from tabsenharian h where h.kodeperiode = z.kodeperiode and h.bulanthn = "
        ":b and h.tgl = :t), coalesce(z.oleh, '') from tizin z join qrdaftarsiswa s on s.kodeperiode = z.kodeperiode "
        "where z.tanggal = :d "
        "order by s.kelas, s.nama"_s,
        {{u"d"_s, date.toString(Qt::ISODate)},
         {u"b"_s, DatabaseLanguage::read(connectionName).monthKey(date)},
         {u"t"_s, ValueForms::dayNumber(date)}});
    QList<Listed> list;
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                     QDateTime::fromString(q.value(7).toString(), Qt::ISODate), q.value(8).toInt() == 0,
                     ValueForms::trimBlanks(q.value(9).toString()), q.value(10).toString()});
    return list;
}

void arrived(const QString &connectionName, int kodeperiode, const QDate &date)
{
    const QVariantMap excuse{{u"p"_s, kodeperiode}, {u"d"_s, date.toString(Qt::ISODate)}};
    const QVariant note = SqlStatement::scalar(
        connectionName,
        u"select coalesce(ket, '') from tizin where kodeperiode = :p and tanggal = :d and diterapkan = 0"_s, excuse);
    if (!note.isValid())
        return;
    QVariantMap values = dayKeys(connectionName, kodeperiode, date);
    values.insert(u"ket"_s, note);
    SqlStatement::run(connectionName, u"update tabsenharian set ket = :ket where "_s + DayRow, values).finish();
    SqlStatement::run(connectionName, u"update tizin set diterapkan = 1 where kodeperiode = :p and tanggal = :d"_s,
                      excuse)
        .finish();
}

} // namespace Excuses
