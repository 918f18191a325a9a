#include "station/sheetcreator.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"
#include "station/stationqueries.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// The listed students (those qrdaftarsiswa lists: the current school year's enrolments), read from
// the tables: the view also carries every student's photo, which would then be read page by page.
// The enrolments lead (CROSS JOIN keeps SQLite to that order), each student and class found by its
// key; a student's number and name come from the index that holds them beside his key
// (tsiswa_daftar), which SQLite is told to use (it would rather read the row, and with it the
// photo's page).
QString listed(bool server)
{
    return u"from tperiode p cross join tsiswa s%1 cross join tkelas k "
           "where s.kodesiswa = p.kodesiswa and k.kodekelas = p.kodekelas "
           "and p.kodethnpelajaran = (select c.kodethnpelajaran from tsthnpelajaran c where c.kode = 1)"_s.arg(
               server ? QString() : u" indexed by tsiswa_daftar"_s);
}
// The list's order: class, name, number, without regard to letter case. On a server the case-blind
// columns would lower both texts at every comparison of the sort; there each text is lowered once
// per row, which gives the same order in a fraction of the time.
QString listOrder(bool server)
{
    return server ? u"lower(k.namakelas), lower(s.nama), lower(s.noinduk), p.kodeperiode"_s
                  : u"k.namakelas, s.nama, s.noinduk, p.kodeperiode"_s;
}

} // namespace

SheetCreator::SheetCreator(StationQueries &queries, const Clock &clock) : m_queries(queries), m_clock(clock) {}

QString SheetCreator::monthKey(const QDate &date) const
{
    return m_queries.language().monthKey(date);
}

SheetCreator::Missing SheetCreator::missingSheets()
{
    const QDate today = m_clock.now().date();
    const QString month = monthKey(today);
    Missing missing;
    missing.recapRows = m_queries
                            .read(u"missingSheets"_s,
                                  u"select count(*) as kurang "_s + listed(m_queries.onServer()) +
                                      u" and not exists (select 1 from tabsenrekap r where r.kodeperiode = "
                                      "p.kodeperiode and r.bulanthn = :bulanthn)"_s,
                                  {{u"bulanthn"_s, month}})
                            .value(0, u"kurang"_s)
                            .toInt();
    missing.dayRows = m_queries
                          .read(u"missingSheets"_s,
                                u"select count(*) as kurang "_s + listed(m_queries.onServer()) +
                                    u" and not exists (select 1 from tabsenharian h where h.kodeperiode = "
                                    "p.kodeperiode and h.tgl = :tgl and h.bulanthn = :bulanthn)"_s,
                                {{u"tgl"_s, ValueForms::dayNumber(today)}, {u"bulanthn"_s, month}})
                          .value(0, u"kurang"_s)
                          .toInt();
    missing.holiday = SchoolCalendar::dayOff(m_queries.connectionName(), today);
    if (const QDate last = lastSheetDay(); last > today)
        missing.laterDay = last;
    return missing;
}

QDate SheetCreator::lastSheetDay()
{
    const QVariant last = m_queries.read(u"lastSheetDay"_s, u"select max(tanggal) as terakhir from tabsenharian"_s)
                              .value(0, u"terakhir"_s);
    return last.typeId() == QMetaType::QDate ? last.toDate() : QDate::fromString(last.toString().left(10), Qt::ISODate);
}

int SheetCreator::insertMissing(const QString &table, const QString &columns, const QString &values,
                                const QString &missing, const QVariantMap &bindings)
{
    const QString connection = m_queries.connectionName();
    const bool onServer = m_queries.onServer();
    const QString order = listOrder(onServer);
    // On a server the rows take their keys from the table's own count, in list order, and two
    // machines making the same day's sheets at once make each row once (the second waits for the
    // first's rows, then leaves them): no statement of it needs another's lock. On an SQLite file
    // the transaction holds the file, and the keys continue after the table's largest kode.
    const QString sql =
        onServer ? u"insert into %1 (%2) select %3 %4 and %5 order by %6 on conflict do nothing"_s.arg(
                       table, columns, values, listed(onServer), missing, order)
                 : u"insert into %1 (kode, %2) select (select coalesce(max(kode), 0) from %1) + row_number() over "
                   "(order by %6), %3 %4 and %5"_s.arg(table, columns, values, listed(onServer), missing, order);
    const int created = WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection, WriteTransaction::Isolation::Statements);
        QSqlQuery insert = SqlStatement::run(connection, sql, bindings);
        const int created = insert.numRowsAffected();
        insert.finish();
        transaction.commit();
        return created;
    });
    // a whole school's rows at once into a table the server's planner thought (nearly) empty: it
    // must know, or the next lookups of the rows (a marking, the next level) would walk the table;
    // a table that held a month already keeps figures good enough, and is not measured again
    if (created > 0 && onServer &&
        SqlStatement::scalar(connection, u"select reltuples from pg_class where oid = cast(:t as regclass)"_s,
                             {{u"t"_s, table}})
                .toDouble() < created * 2.0)
        DatabaseConnection::refreshStatistics(connection, {table});
    return created;
}

// Each level is one statement: every listed student without a row gets one, keys in list order
// (the list's own order: class, name, number).
int SheetCreator::createRecapRows()
{
    const QString month = monthKey(m_clock.now().date());
    return insertMissing(u"tabsenrekap"_s, u"kodeperiode, bulanthn"_s, u"p.kodeperiode, :bulanthn"_s,
                         u"not exists (select 1 from tabsenrekap r where r.kodeperiode = p.kodeperiode and "
                         "r.bulanthn = :bulanthn)"_s,
                         {{u"bulanthn"_s, month}});
}

int SheetCreator::createDayRows(SheetKind kind)
{
    const QDate today = m_clock.now().date();
    const bool absent = kind == SheetKind::AbsentByDefault;
    return insertMissing(u"tabsenharian"_s, u"kodeperiode, tgl, bulanthn, tanggal, sakit, izin, alpha, masuk, ket"_s,
                         u"p.kodeperiode, :tgl, :bulanthn, :tanggal, 0, 0, :alpha, :masuk, ''"_s,
                         u"not exists (select 1 from tabsenharian h where h.kodeperiode = p.kodeperiode and "
                         "h.tgl = :tgl and h.bulanthn = :bulanthn)"_s,
                         {{u"tgl"_s, ValueForms::dayNumber(today)},
                          {u"bulanthn"_s, monthKey(today)},
                          {u"tanggal"_s, today.toString(Qt::ISODate)},
                          {u"alpha"_s, absent ? 1 : 0},
                          {u"masuk"_s, absent ? 0 : 1}});
}

SheetCreator::Created SheetCreator::create(SheetKind kind)
{
    const QDate today = m_clock.now().date();
    if (const QDate last = lastSheetDay(); last > today)
        throw AppError(u"the sheets of %1 exist already; none are made for %2, a day before them"_s.arg(
            last.toString(Qt::ISODate), today.toString(Qt::ISODate)));
    Created created;
    created.recapRows = createRecapRows();
    created.dayRows = createDayRows(kind);
    // excuses parents or staff gave for today before its sheets were made
    const QString connection = m_queries.connectionName();
    WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        Excuses::applyWaiting(connection, m_clock.now().date());
        transaction.commit();
    });
    return created;
}
