#include "smscentre/sentlog.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace SentLog {

qint64 record(const QString &connectionName, const Clock &clock, const QString &number, const QString &text,
              const QString &jenis, qint64 answers)
{
    const QDateTime now = clock.now();
    return SqlStatement::scalar(
               connectionName,
               u"insert into tsmskeluar (tgl, jam, nohp, pesan, jenis, kodeisipesan) values (:tgl, :jam, :nohp, "
               u":pesan, "
               ":jenis, :isi) returning kode"_s,
               {{u"tgl"_s, now.date().toString(Qt::ISODate)},
                {u"jam"_s, DatabaseLanguage::read(connectionName).timeText(now.time())},
                {u"nohp"_s, number},
                {u"pesan"_s, text},
                {u"jenis"_s, jenis},
                {u"isi"_s, answers > 0 ? QVariant(answers) : QVariant(QMetaType(QMetaType::LongLong))}})
        .toLongLong();
}

void recordResult(const QString &connectionName, qint64 kode, int result)
{
    SqlStatement::run(connectionName, u"update tsmskeluar set hasil = :hasil where kode = :kode"_s,
                      {{u"hasil"_s, result}, {u"kode"_s, kode}})
        .finish();
}

namespace {
QList<Pending> readPending(QSqlQuery &q)
{
    QList<Pending> list;
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return list;
}

const QString OldCondition =
    u"hasil is null and ((jenis <> 'rekap' and tgl < :today) or (jenis = 'rekap' and tgl < :monthstart))"_s;
} // namespace

QList<Pending> pending(const QString &connectionName)
{
    QSqlQuery q = SqlStatement::run(
        connectionName, u"select kode, nohp, pesan, jenis from tsmskeluar where hasil is null order by kode"_s);
    return readPending(q);
}

QList<Pending> expireOld(const QString &connectionName, const Clock &clock)
{
    const QDate today = clock.now().date();
    const QVariantMap bounds{{u"today"_s, today.toString(Qt::ISODate)},
                             {u"monthstart"_s, QDate(today.year(), today.month(), 1).toString(Qt::ISODate)}};
    WriteTransaction transaction(connectionName);
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"select kode, nohp, pesan, jenis from tsmskeluar where "_s + OldCondition + u" order by kode"_s, bounds);
    const QList<Pending> old = readPending(q);
    if (!old.isEmpty()) {
        QVariantMap values = bounds;
        values.insert(u"expired"_s, Expired);
        SqlStatement::run(connectionName, u"update tsmskeluar set hasil = :expired where "_s + OldCondition, values)
            .finish();
    }
    transaction.commit();
    return old;
}

QString resultText(const QVariant &hasil)
{
    if (hasil.isNull() || !hasil.isValid())
        return u"belum terkirim"_s;
    const int result = hasil.toInt();
    if (result >= 1)
        return u"terkirim"_s;
    return result == Expired ? u"kedaluwarsa"_s : u"gagal"_s;
}

} // namespace SentLog
