#include "smscentre/sentlog.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/sqlstatement.h"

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

QList<Pending> pending(const QString &connectionName)
{
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select kode, nohp, pesan from tsmskeluar where hasil is null order by kode"_s);
    QList<Pending> list;
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return list;
}

} // namespace SentLog
