#include "station/sheetcreator.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/keygen.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"
#include "station/stationqueries.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString RecapOfMonth = u"select kodeperiode,bulanthn from tabsenrekap where bulanthn=:bulanthn"_s;
const QString DayRowsOfToday =
    u"select kode,kodeperiode,tgl,bulanthn,jam_masuk,masuk,alpha from tabsenharian where tgl=:tgl and bulanthn=:bulanthn"_s;

} // namespace

SheetCreator::SheetCreator(StationQueries &queries, const Clock &clock) : m_queries(queries), m_clock(clock) {}

QString SheetCreator::monthKey(const QDate &date) const
{
    return DatabaseLanguage::read(m_queries.adomax.connectionName()).monthKey(date);
}

SheetCreator::Missing SheetCreator::missingSheets()
{
    const QDate today = m_clock.now().date();
    const QString month = monthKey(today);
    Missing missing;
    RunQuery(m_queries.adocek,
             u"select count(*) as kurang from qrdaftarsiswa s where not exists (select 1 from tabsenrekap r "
             "where r.kodeperiode=s.kodeperiode and r.bulanthn=:bulanthn)"_s,
             {{u"bulanthn"_s, month}});
    missing.recapRows = m_queries.adocek.value(u"kurang"_s).toInt();
    RunQuery(m_queries.adocek,
             u"select count(*) as kurang from qrdaftarsiswa s where not exists (select 1 from tabsenharian h "
             "where h.kodeperiode=s.kodeperiode and h.tgl=:tgl and h.bulanthn=:bulanthn)"_s,
             {{u"tgl"_s, ValueForms::dayNumber(today)}, {u"bulanthn"_s, month}});
    missing.dayRows = m_queries.adocek.value(u"kurang"_s).toInt();
    return missing;
}

// The listed students, in list order, that the rows selected by existingSql do not name.
QList<int> SheetCreator::studentsWithout(QueryObject &existing, const QString &existingSql, const QVariantMap &bindings)
{
    QueryObject &list = m_queries.adosiswainsert;
    RunQuery(list, u"select kodeperiode from qrdaftarsiswa"_s);
    RunQuery(existing, existingSql, bindings);
    QSet<int> have;
    for (int i = 0; i < existing.recordCount(); ++i)
        have.insert(existing.valueAt(i, u"kodeperiode"_s).toInt());
    QList<int> lacking;
    for (int i = 0; i < list.recordCount(); ++i) {
        const int p = list.valueAt(i, u"kodeperiode"_s).toInt();
        if (!have.contains(p)) {
            lacking.append(p);
            have.insert(p); // a student listed twice still gets one row
        }
    }
    return lacking;
}

int SheetCreator::createRecapRows()
{
    const QString month = monthKey(m_clock.now().date());
    WriteTransaction transaction(m_queries.adomax.connectionName());
    const QList<int> lacking = studentsWithout(m_queries.adorekap, RecapOfMonth, {{u"bulanthn"_s, month}});
    if (lacking.isEmpty())
        return 0;
    int kode = NextKode(m_queries.adomax, u"tabsenrekap"_s);
    SqlStatement insert(
        m_queries.adomax.connectionName(),
        u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (:kode, :kodeperiode, :bulanthn)"_s);
    for (int p : lacking)
        insert.exec({{u"kode"_s, kode++}, {u"kodeperiode"_s, p}, {u"bulanthn"_s, month}});
    transaction.commit();
    return int(lacking.size());
}

int SheetCreator::createDayRows(SheetKind kind)
{
    const QDate today = m_clock.now().date();
    const QString month = monthKey(today);
    const int day = ValueForms::dayNumber(today);
    WriteTransaction transaction(m_queries.adomax.connectionName());
    const QList<int> lacking =
        studentsWithout(m_queries.adoharian, DayRowsOfToday, {{u"tgl"_s, day}, {u"bulanthn"_s, month}});
    if (lacking.isEmpty())
        return 0;
    int kode = NextKode(m_queries.adomax, u"tabsenharian"_s);
    const bool absent = kind == SheetKind::AbsentByDefault;
    SqlStatement insert(
        m_queries.adomax.connectionName(),
        u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, sakit, izin, alpha, masuk, "
        "ket) values (:kode, :kodeperiode, :tgl, :bulanthn, :tanggal, 0, 0, :alpha, :masuk, '')"_s);
    for (int p : lacking)
        insert.exec({{u"kode"_s, kode++},
                     {u"kodeperiode"_s, p},
                     {u"tgl"_s, day},
                     {u"bulanthn"_s, month},
                     {u"tanggal"_s, today.toString(Qt::ISODate)},
                     {u"alpha"_s, absent ? 1 : 0},
                     {u"masuk"_s, absent ? 0 : 1}});
    transaction.commit();
    return int(lacking.size());
}

SheetCreator::Created SheetCreator::create(SheetKind kind)
{
    Created created;
    created.recapRows = createRecapRows();
    created.dayRows = createDayRows(kind);
    return created;
}
