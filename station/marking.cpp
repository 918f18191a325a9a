#include "station/marking.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"
#include "station/stationqueries.h"

using namespace Qt::StringLiterals;

namespace {

// A number that found no listed student: a student of this year who left the school is told apart
// from a number never known.
void lookUpLeaver(const QString &connectionName, const QString &noinduk, Marking::Outcome &outcome)
{
    outcome.kind = Marking::Outcome::NotFound;
    QSqlQuery left = SqlStatement::run(connectionName,
                                       u"select s.nama, m.keluar from tperiode p join tsiswa s on s.kodesiswa = "
                                       "p.kodesiswa join tsthnpelajaran c on c.kodethnpelajaran = "
                                       "p.kodethnpelajaran and c.kode = 1 join tmutasi m on m.kodeperiode = "
                                       "p.kodeperiode where s.noinduk = :n and m.keluar is not null"_s,
                                       {{u"n"_s, noinduk}});
    if (left.next()) {
        outcome.name = left.value(0).toString();
        outcome.leftOn = QDate::fromString(left.value(1).toString().left(10), Qt::ISODate);
    }
}

void journalExcuseGivingWay(const QString &noinduk, const QString &time, const QDate &date, const QString &excuse)
{
    qInfo().noquote() << u"marking: %1 arrived at %2 on %3, a day he was excused (%4): he is present, "
                         "the excuse's note stays"_s.arg(noinduk, time, date.toString(Qt::ISODate), excuse);
}

} // namespace

Marking::Marking(StationQueries &queries, const Clock &clock) : m_queries(queries), m_clock(clock) {}

Marking::Outcome Marking::mark(const QString &boxText)
{
    Outcome outcome;
    const QString noinduk = ValueForms::trimBlanks(boxText);
    if (noinduk.isEmpty())
        return outcome;
    if (m_queries.onServer()) {
        try {
            return markOnServer(noinduk);
        } catch (const AppError &e) {
            // undefined_column, undefined_table: the list of students was changed by hand; the
            // marking below reads it column by column and names what it lacks
            if (e.code() != u"42703"_s && e.code() != u"42P01"_s)
                throw;
        }
    }

    const QVariantMap student =
        m_queries.read(u"student"_s, u"select * from qrdaftarsiswa where noinduk=:noinduk"_s, {{u"noinduk"_s, noinduk}})
            .record(0);
    if (!found(noinduk, student, outcome))
        return outcome;
    const int p = student.value(u"kodeperiode"_s).toInt();

    // One moment for the whole marking, so the recap column and the day row name the same day
    // even when Enter is pressed on the stroke of midnight.
    const QDateTime now = m_clock.now();
    const DatabaseLanguage &language = m_queries.language();
    const QString month = language.monthKey(now.date());
    const int day = ValueForms::dayNumber(now.date());

    // The recap column and the day row are written together or not at all: a marking that fails
    // half-way would count the student present for the month with no arrival time for the day.
    // It is also one durable commit instead of two.
    const QString connection = m_queries.connectionName();
    const QString time = language.timeText(now.time());
    outcome.rowsCreated = WriteTransaction::retrying([&] {
        bool rowsCreated = false;
        WriteTransaction transaction(connection);
        if (m_queries
                .read(u"recapRows"_s, u"select * from tabsenrekap where kodeperiode=:p and bulanthn=:bulanthn"_s,
                      {{u"p"_s, p}, {u"bulanthn"_s, month}})
                .isEmpty()) {
            // A student enrolled after the month's sheets were made gets his row as he is marked.
            SqlStatement::run(connection,
                              u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (:kode, :p, :bulanthn)"_s,
                              {{u"kode"_s, m_queries.nextKey(u"tabsenrekap"_s)}, {u"p"_s, p}, {u"bulanthn"_s, month}})
                .finish();
            rowsCreated = true;
        }
        // the day number names a column, so it is part of the statement text; it is 1 to 31
        m_queries.run(u"statements"_s,
                      u"update tabsenrekap set t%1=1 where kodeperiode=:p and bulanthn=:bulanthn"_s.arg(day),
                      {{u"p"_s, p}, {u"bulanthn"_s, month}});

        const RowSet dayRows = m_queries.read(
            u"dayRows"_s, u"select * from tabsenharian where kodeperiode=:p and tgl=:tgl and bulanthn=:bulanthn"_s,
            {{u"p"_s, p}, {u"tgl"_s, day}, {u"bulanthn"_s, month}});
        if (dayRows.isEmpty()) {
            // Marked is present whatever kind of sheet the school chose for the day.
            SqlStatement::run(
                connection,
                u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, sakit, izin, "
                "alpha, masuk, ket) values (:kode, :p, :tgl, :bulanthn, :tanggal, :jam, 0, 0, 0, 1, '')"_s,
                {{u"kode"_s, m_queries.nextKey(u"tabsenharian"_s)},
                 {u"p"_s, p},
                 {u"tgl"_s, day},
                 {u"bulanthn"_s, month},
                 {u"tanggal"_s, now.date().toString(Qt::ISODate)},
                 {u"jam"_s, time}})
                .finish();
            rowsCreated = true;
        } else {
            // present: an excuse given for the day gives way to his arrival, its note stays, and
            // the journal says so (the office counted it until now)
            const int dayKode = dayRows.value(0, u"kode"_s).toInt();
            QSqlQuery excused = SqlStatement::run(
                connection, u"select izin, sakit from tabsenharian where kode = :kode and (izin >= 1 or sakit >= 1)"_s,
                {{u"kode"_s, dayKode}});
            if (excused.next())
                journalExcuseGivingWay(student.value(u"noinduk"_s).toString(), time, now.date(),
                                       excused.value(0).toInt() >= 1 ? u"izin"_s : u"sakit"_s);
            excused.finish();
            m_queries.run(
                u"statements"_s,
                u"update tabsenharian set jam_masuk=:jam, alpha=0, masuk=1, sakit=0, izin=0 where kode=:kode"_s,
                {{u"jam"_s, time}, {u"kode"_s, dayRows.value(0, u"kode"_s).toInt()}});
        }
        Excuses::arrived(connection, p, now.date());
        transaction.commit();
        return rowsCreated;
    });
    return outcome;
}

bool Marking::found(const QString &noinduk, const QVariantMap &student, Outcome &outcome) const
{
    if (student.isEmpty()) {
        lookUpLeaver(m_queries.connectionName(), noinduk, outcome);
        return false;
    }
    outcome.kind = Outcome::Marked;
    outcome.name = student.value(u"nama"_s).toString();
    outcome.photo = student.value(u"photo_masuk"_s).toByteArray();
    return true;
}

Marking::Outcome Marking::markOnServer(const QString &noinduk)
{
    // On a server the whole marking is one statement, prepared once for the connection: one round
    // trip, the rows it writes locked only while it runs.
    const QDateTime now = m_clock.now();
    const DatabaseLanguage &language = m_queries.language();
    const QString time = language.timeText(now.time());
    const QVariantMap values{{u"noinduk"_s, noinduk},
                             {u"bulanthn"_s, language.monthKey(now.date())},
                             {u"tanggal"_s, now.date().toString(Qt::ISODate)},
                             {u"jam"_s, time}};
    Outcome outcome;
    QString excused;
    QVariantMap student;
    // A connection lost is opened afresh by the statement itself, once; a marking the server
    // gave up for a deadlock with another program's write runs again.
    WriteTransaction::retrying(
        [&] {
            QSqlQuery &q = m_queries.serverMarking(ValueForms::dayNumber(now.date())).exec(values);
            student.clear();
            if (q.next()) {
                for (const QString &column : {u"kodeperiode"_s, u"noinduk"_s, u"nama"_s, u"photo_masuk"_s})
                    student.insert(column, q.value(column));
                outcome.rowsCreated = q.value(u"dibuat"_s).toBool();
                excused = q.value(u"dimaafkan"_s).toString();
            }
            q.finish();
        },
        WriteTransaction::isConflict);
    if (!found(noinduk, student, outcome))
        return outcome;
    if (!excused.isEmpty())
        journalExcuseGivingWay(student.value(u"noinduk"_s).toString(), time, now.date(), excused);
    return outcome;
}
