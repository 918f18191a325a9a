#include "smscentre/sentlog.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SentLog {

qint64 record(const QString &connectionName, const Clock &clock, const QString &number, const QString &text,
              const QString &jenis, qint64 answers, const QString &noinduk, bool handedOver)
{
    const QDateTime now = clock.now();
    return SqlStatement::scalar(
               connectionName,
               u"insert into tsmskeluar (tgl, jam, nohp, pesan, jenis, kodeisipesan, noinduk, percobaan) values "
               "(:tgl, :jam, :nohp, :pesan, :jenis, :isi, :noinduk, :percobaan) returning kode"_s,
               {{u"tgl"_s, now.date().toString(Qt::ISODate)},
                {u"jam"_s, DatabaseLanguage::read(connectionName).timeText(now.time())},
                {u"nohp"_s, number},
                {u"pesan"_s, text},
                {u"jenis"_s, jenis},
                {u"isi"_s, answers > 0 ? QVariant(answers) : QVariant(QMetaType(QMetaType::LongLong))},
                {u"noinduk"_s, noinduk.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(noinduk)},
                {u"percobaan"_s, handedOver ? QVariant(1) : QVariant(QMetaType(QMetaType::Int))}})
        .toLongLong();
}

void recordResult(const QString &connectionName, qint64 kode, int result, int attempts)
{
    SqlStatement::run(
        connectionName,
        u"update tsmskeluar set hasil = :hasil, percobaan = coalesce(:percobaan, percobaan) where kode = :kode"_s,
        {{u"hasil"_s, result},
         {u"percobaan"_s, attempts > 0 ? QVariant(attempts) : QVariant(QMetaType(QMetaType::Int))},
         {u"kode"_s, kode}})
        .finish();
}

void markSending(const QString &connectionName, qint64 kode, int attempt)
{
    SqlStatement::run(connectionName,
                      u"update tsmskeluar set hasil = null, percobaan = :percobaan where kode = :kode"_s,
                      {{u"percobaan"_s, attempt}, {u"kode"_s, kode}})
        .finish();
}

namespace {
QList<Pending> readPending(QSqlQuery &q)
{
    QList<Pending> list;
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toInt()});
    return list;
}

const QString PendingColumns = u"kode, nohp, pesan, jenis, coalesce(percobaan, 0)"_s;

// The days a notice of the kind belongs to: today, or this month so far.
QVariantMap period(const Clock &clock, const QString &jenis)
{
    const QDate today = clock.now().date();
    const QDate from = jenis == u"rekap"_s ? QDate(today.year(), today.month(), 1) : today;
    return {{u"dari"_s, from.toString(Qt::ISODate)}, {u"sampai"_s, today.toString(Qt::ISODate)}, {u"jenis"_s, jenis}};
}

const QString OldCondition =
    u"hasil is null and ((jenis <> 'rekap' and tgl < :today) or (jenis = 'rekap' and tgl < :monthstart))"_s;
} // namespace

QList<Pending> pending(const QString &connectionName)
{
    QSqlQuery q = SqlStatement::run(connectionName, u"select "_s + PendingColumns +
                                                        u" from tsmskeluar where hasil is null order by kode"_s);
    return readPending(q);
}

QList<Pending> expireOld(const QString &connectionName, const Clock &clock)
{
    const QDate today = clock.now().date();
    // one statement: what it expires is what it gives
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"update tsmskeluar set hasil = :expired where "_s + OldCondition +
                                        u" returning "_s + PendingColumns,
                                    {{u"expired"_s, Expired},
                                     {u"today"_s, today.toString(Qt::ISODate)},
                                     {u"monthstart"_s, QDate(today.year(), today.month(), 1).toString(Qt::ISODate)}});
    QList<Pending> old = readPending(q);
    std::sort(old.begin(), old.end(), [](const Pending &a, const Pending &b) { return a.kode < b.kode; });
    return old;
}

QList<Pending> toSend(const QString &connectionName, const Clock &clock, int resendMinutes, QList<Pending> *unconfirmed)
{
    // handed to the modem, no result: maybe gone
    const QDateTime now = clock.now();
    QList<Pending> maybeGone;
    {
        QSqlQuery q =
            SqlStatement::run(connectionName, u"select "_s + PendingColumns +
                                                  u", tgl, jam from tsmskeluar where hasil is null and percobaan >= 1 "
                                                  "order by kode"_s);
        while (q.next()) {
            // the time as either language writes it: 07.15.32 or 07:15:32
            const QDateTime recorded(QDate::fromString(q.value(5).toString(), Qt::ISODate),
                                     QTime::fromString(q.value(6).toString().replace(u'.', u':'), u"HH:mm:ss"_s));
            const bool recent = recorded.isValid() && recorded <= now && recorded.secsTo(now) <= resendMinutes * 60;
            if (q.value(3).toString() != u"balasan"_s || !recent)
                maybeGone.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString(), q.value(4).toInt()});
        }
    }
    for (const Pending &sms : std::as_const(maybeGone))
        recordResult(connectionName, sms.kode, Unconfirmed);
    if (unconfirmed)
        *unconfirmed = maybeGone;

    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"select "_s + PendingColumns +
            u" from tsmskeluar where hasil is null or (jenis = 'balasan' and hasil <= 0 and hasil <> :expired "
            "and hasil <> :unconfirmed and coalesce(percobaan, 1) < :tries and tgl = :today) order by kode"_s,
        {{u"expired"_s, Expired},
         {u"unconfirmed"_s, Unconfirmed},
         {u"tries"_s, MaxReplyAttempts},
         {u"today"_s, clock.now().date().toString(Qt::ISODate)}});
    return readPending(q);
}

QList<Pending> queueLiveNotices(const QString &connectionName, const Clock &clock,
                                const std::function<QString(const QVariant &, const QVariant &)> &text)
{
    const QDateTime now = clock.now();
    const QDate today = now.date();
    const DatabaseLanguage language = DatabaseLanguage::read(connectionName);
    // today's rows through their index (month and day), only those marked and not yet told
    QSqlQuery marked = SqlStatement::run(
        connectionName,
        u"select noinduk, nama, hpsms, jam_masuk from qrabsenharian where bulanthn = :b and tgl = :t and "
        "jam_masuk is not null and jam_masuk <> '' and coalesce(issms, 0) = 0 and hpsms is not null and hpsms <> '' "
        "and not exists (select 1 from tsmskeluar k where k.tgl = :today and k.noinduk = qrabsenharian.noinduk and "
        "k.jenis in ('langsung', 'harian') and (k.jenis = 'langsung' or k.hasil >= 1)) order by jam_masuk"_s,
        {{u"b"_s, language.monthKey(today)},
         {u"t"_s, ValueForms::dayNumber(today)},
         {u"today"_s, today.toString(Qt::ISODate)}});
    struct Marked
    {
        QString noinduk, hp;
        QVariant nama, jam;
    };
    QList<Marked> students;
    while (marked.next())
        students.append({marked.value(0).toString(), marked.value(2).toString(), marked.value(1), marked.value(3)});
    marked.finish();
    QList<Pending> queued;
    for (const Marked &m : std::as_const(students)) {
        const QString notice = text(m.nama, m.jam);
        const qint64 kode = record(connectionName, clock, m.hp, notice, u"langsung"_s, 0, m.noinduk);
        queued.append({kode, m.hp, notice, u"langsung"_s, 0});
    }
    return queued;
}

void noticeAccepted(const QString &connectionName, qint64 kode)
{
    QSqlQuery q = SqlStatement::run(
        connectionName, u"select noinduk, tgl from tsmskeluar where kode = :k and jenis in ('langsung', 'harian')"_s,
        {{u"k"_s, kode}});
    if (!q.next())
        return;
    const QString noinduk = q.value(0).toString();
    const QDate day = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
    q.finish();
    if (noinduk.isEmpty() || !day.isValid())
        return;
    SqlStatement::run(connectionName,
                      u"update tabsenharian set issms = 1 where kode in (select kode from qrabsenharian where noinduk "
                      "= :n and bulanthn = :b and tgl = :t)"_s,
                      {{u"n"_s, noinduk},
                       {u"b"_s, DatabaseLanguage::read(connectionName).monthKey(day)},
                       {u"t"_s, ValueForms::dayNumber(day)}})
        .finish();
}

QSet<QString> alreadySent(const QString &connectionName, const Clock &clock, const QString &jenis)
{
    // a live arrival notice the modem took is the day's notice too
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select distinct noinduk from tsmskeluar where (jenis = :jenis or (:jenis2 = "
                                    "'harian' and jenis = 'langsung')) and hasil >= 1 and tgl >= :dari and tgl <= "
                                    ":sampai and noinduk is not null"_s,
                                    [&] {
                                        QVariantMap values = period(clock, jenis);
                                        values.insert(u"jenis2"_s, jenis);
                                        return values;
                                    }());
    QSet<QString> students;
    while (q.next())
        students.insert(q.value(0).toString().toCaseFolded());
    return students;
}

int supersede(const QString &connectionName, const Clock &clock, const QString &jenis)
{
    QVariantMap values = period(clock, jenis);
    values.insert(u"expired"_s, Expired);
    QSqlQuery q =
        SqlStatement::run(connectionName,
                          u"update tsmskeluar set hasil = :expired where jenis = :jenis and hasil is null and "
                          "tgl >= :dari and tgl <= :sampai"_s,
                          values);
    return q.numRowsAffected();
}

QList<Listed> listRange(const QString &connectionName, const QDate &from, const QDate &to, const QString &jenis,
                        int limit)
{
    QVariantMap values{
        {u"dari"_s, from.toString(Qt::ISODate)}, {u"sampai"_s, to.toString(Qt::ISODate)}, {u"n"_s, limit}};
    if (!jenis.isEmpty())
        values.insert(u"jenis"_s, jenis);
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select kode, tgl, jam, nohp, pesan, jenis, hasil, coalesce(percobaan, 0) from "
                                    "tsmskeluar where tgl >= :dari and tgl <= :sampai "_s +
                                        (jenis.isEmpty() ? QString() : u"and jenis = :jenis "_s) +
                                        u"order by kode desc limit :n"_s,
                                    values);
    QList<Listed> list;
    while (q.next())
        list.append({q.value(0).toLongLong(), QDate::fromString(q.value(1).toString().left(10), Qt::ISODate),
                     q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                     q.value(6), q.value(7).toInt()});
    return list;
}

QString resultText(const QVariant &hasil)
{
    if (hasil.isNull() || !hasil.isValid())
        return u"belum terkirim"_s;
    const int result = hasil.toInt();
    if (result >= 1)
        return u"terkirim"_s;
    if (result == Expired)
        return u"kedaluwarsa"_s;
    return result == Unconfirmed ? u"tidak pasti"_s : u"gagal"_s;
}

} // namespace SentLog
