#include "sheetcreator.h"

#include "apperror.h"
#include "clock.h"
#include "keygen.h"
#include "stationqueries.h"
#include "transaction.h"
#include "valueforms.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString RecapOfMonth = u"select kodeperiode,bulanthn from tabsenrekap where bulanthn=:bulanthn"_s;
const QString DayRowsOfToday =
    u"select kode,kodeperiode,tgl,bulanthn,jam_masuk,masuk,alpha from tabsenharian where tgl=:tgl and bulanthn=:bulanthn"_s;

void prepare(QSqlQuery &q, const QString &sql)
{
    if (!q.prepare(sql))
        throw AppError(q.lastError().text());
}

} // namespace

SheetCreator::SheetCreator(StationQueries &queries, const Clock &clock, QLocale locale)
    : m_queries(queries), m_clock(clock), m_locale(std::move(locale))
{
}

SheetCreator::Missing SheetCreator::missingSheets()
{
    const QDate today = m_clock.now().date();
    const QString month = ValueForms::monthKey(today, m_locale);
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
    const QString month = ValueForms::monthKey(m_clock.now().date(), m_locale);
    WriteTransaction transaction(m_queries.adomax.connectionName());
    const QList<int> lacking = studentsWithout(m_queries.adorekap, RecapOfMonth, {{u"bulanthn"_s, month}});
    if (lacking.isEmpty())
        return 0;
    int kode = NextKode(m_queries.adomax, u"tabsenrekap"_s);
    QSqlQuery insert(QSqlDatabase::database(m_queries.adomax.connectionName(), false));
    prepare(insert, u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (:kode, :kodeperiode, :bulanthn)"_s);
    for (int p : lacking) {
        insert.bindValue(u":kode"_s, kode++);
        insert.bindValue(u":kodeperiode"_s, p);
        insert.bindValue(u":bulanthn"_s, month);
        if (!insert.exec())
            throw AppError(insert.lastError().text());
    }
    transaction.commit();
    return int(lacking.size());
}

int SheetCreator::createDayRows(SheetKind kind)
{
    const QDate today = m_clock.now().date();
    const QString month = ValueForms::monthKey(today, m_locale);
    const int day = ValueForms::dayNumber(today);
    WriteTransaction transaction(m_queries.adomax.connectionName());
    const QList<int> lacking = studentsWithout(m_queries.adoharian, DayRowsOfToday, {{u"tgl"_s, day}, {u"bulanthn"_s, month}});
    if (lacking.isEmpty())
        return 0;
    int kode = NextKode(m_queries.adomax, u"tabsenharian"_s);
    const bool absent = kind == SheetKind::AbsentByDefault;
    QSqlQuery insert(QSqlDatabase::database(m_queries.adomax.connectionName(), false));
    prepare(insert, u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, sakit, izin, alpha, masuk, ket) "
                    "values (:kode, :kodeperiode, :tgl, :bulanthn, :tanggal, 0, 0, :alpha, :masuk, '')"_s);
    for (int p : lacking) {
        insert.bindValue(u":kode"_s, kode++);
        insert.bindValue(u":kodeperiode"_s, p);
        insert.bindValue(u":tgl"_s, day);
        insert.bindValue(u":bulanthn"_s, month);
        insert.bindValue(u":tanggal"_s, today.toString(Qt::ISODate));
        insert.bindValue(u":alpha"_s, absent ? 1 : 0);
        insert.bindValue(u":masuk"_s, absent ? 0 : 1);
        if (!insert.exec())
            throw AppError(insert.lastError().text());
    }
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
