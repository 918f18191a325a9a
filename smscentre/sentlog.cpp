#include "smscentre/sentlog.h"

#include "smscentre/modem/gsmalphabet.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"
#include "smscentre/daynotice.h"
#include "smscentre/smstexts.h"

#include <QMap>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace SentLog {

Priority priorityOf(const QString &jenis)
{
    if (jenis == Kind::Reply)
        return Priority::Reply;
    return jenis == Kind::LiveNotice ? Priority::LiveNotice : Priority::Broadcast;
}

int maxAttempts(const QString &jenis)
{
    return priorityOf(jenis) == Priority::Broadcast ? 1 : MaxReplyAttempts;
}

namespace {
QString moment(const QDateTime &when)
{
    return when.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}
QString joined(const QList<int> &numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts << QString::number(n);
    return texts.join(u',');
}
const QVariant NoText = QVariant(QMetaType(QMetaType::QString));
const QVariant NoNumber = QVariant(QMetaType(QMetaType::Int));

// The columns a Pending is read from, and one row of them.
const QString PendingColumns = u"kode, nohp, pesan, jenis, coalesce(percobaan, 0)"_s;
Pending pendingAt(const QSqlQuery &q)
{
    Pending row;
    row.kode = q.value(0).toLongLong();
    row.number = q.value(1).toString();
    row.text = q.value(2).toString();
    row.jenis = q.value(3).toString();
    row.attempts = q.value(4).toInt();
    return row;
}

QList<Pending> readPending(QSqlQuery &q)
{
    QList<Pending> list;
    while (q.next())
        list.append(pendingAt(q));
    return list;
}
} // namespace

namespace {
// A row given back at a restart because the program stopped before its modem had it; found so a
// second time, it is set aside (SetAsideText).
const QString StoppedOnceText = u"Program berhenti sebelum SMS ini dikirim"_s;
const QString SetAsideText = u"Disisihkan: program berhenti dua kali saat SMS ini disiapkan"_s;
const QString NoReportText = u"Tanpa laporan terkirim: dikirim ulang"_s;
// A notice sent again on purpose to a parent whose last one may have gone: that one does not count
// as his child's arrival told.
const QString ResendText = u"Dikirim ulang: yang sebelumnya tidak pasti"_s;
} // namespace

qint64 record(const QString &connectionName, const Clock &clock, const QString &number, const QString &text,
              const QString &jenis, qint64 answers, const QString &noinduk, const QString &told, bool resend)
{
    const QDateTime now = clock.now();
    // every text the centre composes goes in a bounded number of SMS, whatever a name or a note held
    const QString bounded = GsmAlphabet::fitParts(text);
    if (bounded.size() != text.size())
        qWarning().noquote() << u"sms: a %1 SMS to %2 of %3 characters was cut to %4 SMS"_s.arg(jenis, number)
                                    .arg(text.size())
                                    .arg(GsmAlphabet::MaxParts);
    return SqlStatement::scalar(
               connectionName,
               u"insert into tsmskeluar (tgl, jam, nohp, pesan, jenis, kodeisipesan, noinduk, status, prioritas, "
               "kabar, keterangan) values (:tgl, :jam, :nohp, :pesan, :jenis, :isi, :noinduk, :status, :prioritas, "
               ":kabar, :note) returning kode"_s,
               {{u"tgl"_s, now.date().toString(Qt::ISODate)},
                {u"jam"_s, DatabaseLanguage::read(connectionName).timeText(now.time())},
                {u"nohp"_s, number},
                {u"pesan"_s, bounded},
                {u"jenis"_s, jenis},
                {u"isi"_s, answers > 0 ? QVariant(answers) : QVariant(QMetaType(QMetaType::LongLong))},
                {u"noinduk"_s, noinduk.isEmpty() ? NoText : QVariant(noinduk)},
                {u"status"_s, Waiting},
                {u"prioritas"_s, int(priorityOf(jenis))},
                {u"kabar"_s, told.isEmpty() ? NoText : QVariant(told)},
                {u"note"_s, resend ? QVariant(ResendText) : NoText}})
        .toLongLong();
}

namespace {
// The states of a row that has told its news, or may have, or will: it waits, a modem has it, the
// modem took it, or the program stopped while a modem was sending it.
const QString ToldStates = u"('menunggu', 'mengirim', 'terkirim', 'diterima', 'tidak diterima', 'tidak pasti')"_s;

// "Already told?" — the three questions the sent log answers, as conditions on a row k of
// tsmskeluar (of the student and the day or period, which each query names itself).

// Does this row tell (or did it, or may it have) the student's arrival? A daily notice that would
// tell it again gives way. Parameters :masuk.
QString toldArrival(const QString &k)
{
    return u"(%1.jenis = 'langsung' or %1.kabar = :masuk) and %1.status in "_s.arg(k) + ToldStates;
}

// Was the student's arrival given to a live notice (whatever became of it), or told by a daily
// notice that went or may have? Then no live notice is queued for it. Parameters :masuk.
QString arrivalNoticeQueued(const QString &k)
{
    return u"(%1.jenis = 'langsung' or (%1.kabar = :masuk and %1.status in "_s.arg(k) + ToldStates + u"))"_s;
}

// Did the student have this broadcast's SMS (kind :jenis; for the daily notice an arrival notice
// counts too), or may he have? One that only waits does not: a broadcast replaces it. Parameters
// :jenis, :jenis2 (the same kind), :waiting.
QString hadBroadcast(const QString &k)
{
    return u"(%1.jenis = :jenis or (:jenis2 = 'harian' and %1.jenis = 'langsung')) and %1.status <> :waiting and "
           "%1.status in "_s.arg(k) +
           ToldStates;
}

// Whether an SMS other than except tells (or told) the student's arrival of day.
bool arrivalTold(const QString &connectionName, const QString &noinduk, const QString &day, qint64 except,
                 bool countUncertain)
{
    QSqlQuery q =
        SqlStatement::run(connectionName,
                          u"select 1 from tsmskeluar k where k.tgl = :tgl and k.noinduk = :n and k.kode <> :k "
                          "and "_s +
                              toldArrival(u"k"_s) + u" and (:uncertain = 1 or k.status <> :unconfirmed) limit 1"_s,
                          {{u"tgl"_s, day},
                           {u"n"_s, noinduk},
                           {u"k"_s, except},
                           {u"masuk"_s, DayNotice::Arrived},
                           {u"uncertain"_s, countUncertain ? 1 : 0},
                           {u"unconfirmed"_s, UnconfirmedState}});
    return q.next();
}

// Settles a claimed row without a modem: state, result and the reason kept.
void settle(const QString &connectionName, const Pending &row, const QString &status, int hasil, const QString &why)
{
    SqlStatement::run(connectionName,
                      u"update tsmskeluar set status = :status, hasil = :hasil, percobaan = :percobaan, keterangan = "
                      ":why, jadwal = null where kode = :kode"_s,
                      {{u"status"_s, status},
                       {u"hasil"_s, hasil},
                       {u"percobaan"_s, row.attempts},
                       {u"why"_s, why.left(255)},
                       {u"kode"_s, row.kode}})
        .finish();
}

// The next waiting row due now, with its student and day; false when none.
bool nextDue(const QString &connectionName, const Clock &clock, Pending *row, QString *noinduk, QString *day,
             bool *resend)
{
    QSqlQuery q =
        SqlStatement::run(connectionName,
                          u"select "_s + PendingColumns +
                              u", noinduk, tgl, keterangan from tsmskeluar where status = :waiting and (jadwal is null "
                              "or jadwal <= :now) order by prioritas, kode limit 1"_s,
                          {{u"waiting"_s, Waiting}, {u"now"_s, moment(clock.now())}});
    if (!q.next())
        return false;
    *row = pendingAt(q);
    *noinduk = q.value(5).toString();
    *day = q.value(6).toString().left(10);
    *resend = q.value(7).toString() == ResendText;
    return true;
}
} // namespace

QList<Pending> claim(const QString &connectionName, const Clock &clock, const QStringList &modems,
                     const std::function<SignOff()> &signOff)
{
    QList<Pending> claimed;
    std::optional<SignOff> lines; // read once, when a daily notice needs them
    // rows settled here take no modem; a bound keeps one claim's transaction short
    qsizetype assigned = 0;
    for (int settledHere = 0; assigned < modems.size() && settledHere < 200;) {
        Pending row;
        QString noinduk, day;
        bool resend = false;
        if (!nextDue(connectionName, clock, &row, &noinduk, &day, &resend))
            break;
        ++row.attempts; // this try
        const QString dialled = ValueForms::dialablePhone(row.number, &row.undialable);
        if (dialled.isEmpty()) {
            settle(connectionName, row, Failed, Refused, row.undialable);
            claimed.append(row);
            ++settledHere;
            continue;
        }
        row.number = dialled;
        QVariant told = NoText;
        if (row.jenis == Kind::Daily && !noinduk.isEmpty()) {
            if (!lines)
                lines = signOff ? signOff() : SignOff{};
            const QDate date = QDate::fromString(day, Qt::ISODate);
            if (const std::optional<DayNotice::Notice> notice =
                    DayNotice::read(connectionName, noinduk, date, *lines)) {
                if (notice->told == DayNotice::Arrived &&
                    arrivalTold(connectionName, noinduk, day, row.kode, !resend)) {
                    row.toldAlready = true;
                    settle(connectionName, row, ExpiredState, Expired, u"Kedatangan sudah diberitahukan"_s);
                    claimed.append(row);
                    ++settledHere;
                    continue;
                }
                row.text = GsmAlphabet::fitParts(notice->text);
                told = notice->told;
            }
        }
        row.modem = modems.at(assigned++);
        SqlStatement::run(connectionName,
                          u"update tsmskeluar set status = :sending, percobaan = :percobaan, modem = :modem, hasil = "
                          "null, jadwal = null, mulai = null, pesan = :pesan, kabar = coalesce(:kabar, kabar) where "
                          "kode = :kode"_s,
                          {{u"sending"_s, Sending},
                           {u"percobaan"_s, row.attempts},
                           {u"modem"_s, row.modem},
                           {u"pesan"_s, row.text},
                           {u"kabar"_s, told},
                           {u"kode"_s, row.kode}})
            .finish();
        claimed.append(row);
    }
    return claimed;
}

bool stillClaimed(const QString &connectionName, qint64 kode)
{
    QSqlQuery q =
        SqlStatement::run(connectionName, u"select 1 from tsmskeluar where kode = :kode and status = :sending"_s,
                          {{u"kode"_s, kode}, {u"sending"_s, Sending}});
    return q.next();
}

void markHanded(const QString &connectionName, const QDateTime &when, qint64 kode)
{
    SqlStatement::run(
        connectionName,
        u"update tsmskeluar set mulai = :when, keterangan = nullif(keterangan, :stoppedOnce) where kode = :kode and "
        "mulai is null"_s,
        {{u"when"_s, when.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s)},
         {u"stoppedOnce"_s, StoppedOnceText},
         {u"kode"_s, kode}})
        .finish();
}

bool anyDue(const QString &connectionName, const Clock &clock)
{
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select 1 from tsmskeluar where status = :waiting and (jadwal is null or jadwal "
                                    "<= :now) limit 1"_s,
                                    {{u"waiting"_s, Waiting}, {u"now"_s, moment(clock.now())}});
    return q.next();
}

void keep(const QString &connectionName, const Clock &clock, const SendResult &r)
{
    const bool accepted = r.accepted;
    const bool uncertain = !accepted && r.mayHaveGone;
    const QString status = accepted ? Sent : (uncertain ? UnconfirmedState : (r.retryAt.isValid() ? Waiting : Failed));
    SqlStatement::run(
        connectionName,
        u"update tsmskeluar set hasil = :hasil, percobaan = :percobaan, status = :status, jadwal = "
        ":jadwal, referensi = :ref, referensibagian = :parts, laporanbagian = null, waktukirim = :waktu where kode = "
        ":kode"_s,
        {{u"hasil"_s, r.attempt == 0
                          ? NoNumber
                          : QVariant(accepted ? Accepted : (uncertain ? Unconfirmed : Refused))}, // 0: never tried
         {u"percobaan"_s, r.attempt},
         {u"status"_s, status},
         {u"jadwal"_s, !accepted && !uncertain && r.retryAt.isValid() ? QVariant(moment(r.retryAt)) : NoText},
         {u"ref"_s, accepted && r.reference >= 0 ? QVariant(r.reference) : NoNumber},
         {u"parts"_s, accepted && r.partReferences.size() > 1 ? QVariant(joined(r.partReferences)) : NoText},
         {u"waktu"_s, accepted ? QVariant(moment(clock.now())) : NoText},
         {u"kode"_s, r.kode}})
        .finish();
}

void recordResult(const QString &connectionName, qint64 kode, int hasil, int attempts)
{
    // the state follows from the result
    QString status = Failed;
    if (isAccepted(hasil))
        status = Sent;
    else if (hasil == Expired)
        status = ExpiredState;
    else if (hasil == Unconfirmed)
        status = UnconfirmedState;
    SqlStatement::run(connectionName,
                      u"update tsmskeluar set hasil = :hasil, percobaan = coalesce(:percobaan, percobaan), status = "
                      ":status where kode = :kode"_s,
                      {{u"hasil"_s, hasil},
                       {u"status"_s, status},
                       {u"percobaan"_s, attempts > 0 ? QVariant(attempts) : NoNumber},
                       {u"kode"_s, kode}})
        .finish();
}

namespace {
// A report no sent row's reference matches may be the one of an SMS that may have gone (the modem
// had it, its answer never came, so its reference is unknown): the newest such of the last two
// days from that modem to that number went.
qint64 reportOfUnconfirmed(const QString &connectionName, const QDateTime &now, const QString &modem,
                           const QString &number, bool delivered)
{
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select kode, nohp from tsmskeluar where modem = :modem and tgl >= :since and "
                                    "status = :unconfirmed order by kode desc"_s,
                                    {{u"modem"_s, modem},
                                     {u"since"_s, now.date().addDays(-1).toString(Qt::ISODate)},
                                     {u"unconfirmed"_s, UnconfirmedState}});
    qint64 kode = 0;
    QString nohp;
    while (q.next() && kode == 0) {
        if (ValueForms::canonicalPhone(q.value(1).toString()) == number) {
            kode = q.value(0).toLongLong();
            nohp = q.value(1).toString();
        }
    }
    q.finish();
    if (kode == 0)
        return 0;
    SqlStatement::run(connectionName,
                      u"update tsmskeluar set status = :status, hasil = :accepted, waktulaporan = :waktu where kode = "
                      ":kode"_s,
                      {{u"status"_s, delivered ? Delivered : NotDelivered},
                       {u"accepted"_s, Accepted},
                       {u"waktu"_s, moment(now)},
                       {u"kode"_s, kode}})
        .finish();
    noticeAccepted(connectionName, kode);
    qInfo().noquote() << u"sms: SMS %1 to %2, which may have gone, went: its delivery report came"_s.arg(kode).arg(
        ValueForms::forLog(nohp));
    return kode;
}
} // namespace

qint64 recordReport(const QString &connectionName, const Clock &clock, const QString &modem, int reference,
                    const QString &number, bool delivered)
{
    const QDateTime now = clock.now();
    // references go round at 256 per modem: the newest row of the last two days with this one, as
    // a single SMS's or as one part of a long one's, to this number (as the network writes it:
    // +62…, 0…)
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"select kode, nohp, referensibagian, laporanbagian from tsmskeluar where modem = :modem and tgl >= :since "
        "and status in (:sent, :delivered, :notdelivered) and (referensi = :ref or (referensibagian is not null and "
        "',' || referensibagian || ',' like :part)) order by kode desc"_s,
        {{u"ref"_s, reference},
         {u"part"_s, u"%,"_s + QString::number(reference) + u",%"_s},
         {u"modem"_s, modem},
         {u"since"_s, now.date().addDays(-1).toString(Qt::ISODate)},
         {u"sent"_s, Sent},
         {u"delivered"_s, Delivered},
         {u"notdelivered"_s, NotDelivered}});
    qint64 kode = 0;
    QString parts, reports;
    const QString wanted = ValueForms::canonicalPhone(number);
    while (q.next() && kode == 0) {
        if (ValueForms::canonicalPhone(q.value(1).toString()) == wanted) {
            kode = q.value(0).toLongLong();
            parts = q.value(2).toString();
            reports = q.value(3).toString();
        }
    }
    q.finish();
    if (kode == 0)
        return reportOfUnconfirmed(connectionName, now, modem, wanted, delivered);
    if (parts.isEmpty()) {
        SqlStatement::run(
            connectionName, u"update tsmskeluar set status = :status, waktulaporan = :waktu where kode = :kode"_s,
            {{u"status"_s, delivered ? Delivered : NotDelivered}, {u"waktu"_s, moment(now)}, {u"kode"_s, kode}})
            .finish();
        return kode;
    }
    // a long SMS: each part's word is kept ("12:1,13:0"); the row's state once every part has one
    QMap<QString, QString> heard;
    for (const QString &entry : reports.split(u',', Qt::SkipEmptyParts))
        heard.insert(entry.section(u':', 0, 0), entry.section(u':', 1, 1));
    heard.insert(QString::number(reference), delivered ? u"1"_s : u"0"_s);
    const QStringList all = parts.split(u',', Qt::SkipEmptyParts);
    QStringList kept;
    bool complete = true;
    bool allDelivered = true;
    for (const QString &part : all) {
        if (!heard.contains(part)) {
            complete = false;
            continue;
        }
        kept << part + u':' + heard.value(part);
        allDelivered = allDelivered && heard.value(part) == u"1"_s;
    }
    SqlStatement::run(connectionName,
                      u"update tsmskeluar set laporanbagian = :reports, status = coalesce(:status, status), "
                      "waktulaporan = coalesce(:waktu, waktulaporan) where kode = :kode"_s,
                      {{u"reports"_s, kept.join(u',')},
                       {u"status"_s, complete ? QVariant(allDelivered ? Delivered : NotDelivered) : NoText},
                       {u"waktu"_s, complete ? QVariant(moment(now)) : NoText},
                       {u"kode"_s, kode}})
        .finish();
    return kode;
}

QList<Pending> settleByReports(const QString &connectionName, const Clock &clock, const QString &modem, int waitSeconds)
{
    const QDateTime now = clock.now();
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"update tsmskeluar set status = :waiting, hasil = null, jadwal = null, keterangan = :why where status = "
        ":unconfirmed and modem = :modem and tgl >= :since and mulai is not null and exists (select 1 from tsmskeluar "
        "r where r.modem = :modem and r.mulai > tsmskeluar.mulai and r.waktulaporan is not null and r.waktulaporan "
        "<= :before) returning "_s +
            PendingColumns,
        {{u"waiting"_s, Waiting},
         {u"why"_s, NoReportText},
         {u"unconfirmed"_s, UnconfirmedState},
         {u"modem"_s, modem},
         {u"since"_s, now.date().addDays(-1).toString(Qt::ISODate)},
         {u"before"_s, moment(now.addSecs(-waitSeconds))}});
    QList<Pending> again;
    while (q.next())
        again.append(pendingAt(q));
    return again;
}

bool anyUnconfirmed(const QString &connectionName, const Clock &clock, const QString &modem)
{
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select 1 from tsmskeluar where status = :unconfirmed and modem = :modem and tgl "
                                    ">= :since limit 1"_s,
                                    {{u"unconfirmed"_s, UnconfirmedState},
                                     {u"modem"_s, modem},
                                     {u"since"_s, clock.now().date().addDays(-1).toString(Qt::ISODate)}});
    return q.next();
}

int awaitingReports(const QString &connectionName, const Clock &clock, const QString &jenis)
{
    return SqlStatement::scalar(
               connectionName,
               u"select count(*) from tsmskeluar u where u.status = :unconfirmed and u.jenis = :jenis and u.tgl >= "
               ":since and u.mulai is not null and exists (select 1 from tsmskeluar r where r.modem = u.modem and "
               "r.mulai > u.mulai and r.waktukirim is not null)"_s,
               {{u"unconfirmed"_s, UnconfirmedState},
                {u"jenis"_s, jenis},
                {u"since"_s, clock.now().date().addDays(-1).toString(Qt::ISODate)}})
        .toInt();
}

QList<Uncertain> unconfirmedOfDay(const QString &connectionName, const Clock &clock, const QString &jenis)
{
    const QDate today = clock.now().date();
    const QDate since = jenis == Kind::Monthly ? QDate(today.year(), today.month(), 1) : today;
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select kode, noinduk, nohp, modem from tsmskeluar u where status = :unconfirmed "
                                    "and jenis = :jenis and tgl >= :since and tgl <= :today and not exists (select 1 "
                                    "from tsmskeluar t where t.jenis = u.jenis and t.noinduk = u.noinduk and t.tgl >= "
                                    ":since and t.hasil >= 1) order by kode"_s,
                                    {{u"unconfirmed"_s, UnconfirmedState},
                                     {u"jenis"_s, jenis},
                                     {u"since"_s, since.toString(Qt::ISODate)},
                                     {u"today"_s, today.toString(Qt::ISODate)}});
    QList<Uncertain> found;
    while (q.next())
        found.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return found;
}

QList<qint64> cancel(const QString &connectionName, const QList<qint64> &kodes)
{
    QList<qint64> cancelled;
    for (const qint64 kode : kodes) {
        QSqlQuery q = SqlStatement::run(
            connectionName,
            u"update tsmskeluar set status = :expiredstate, hasil = :expired where kode "
            "= :kode and status = :waiting returning kode"_s,
            {{u"expiredstate"_s, ExpiredState}, {u"expired"_s, Expired}, {u"kode"_s, kode}, {u"waiting"_s, Waiting}});
        if (q.next())
            cancelled.append(kode);
    }
    return cancelled;
}

namespace {
// The days a notice of the kind belongs to: today, or this month so far.
QVariantMap period(const Clock &clock, const QString &jenis)
{
    const QDate today = clock.now().date();
    const QDate from = jenis == Kind::Monthly ? QDate(today.year(), today.month(), 1) : today;
    return {{u"dari"_s, from.toString(Qt::ISODate)}, {u"sampai"_s, today.toString(Qt::ISODate)}, {u"jenis"_s, jenis}};
}

const QString OldCondition =
    u"status = :waiting and ((jenis <> 'rekap' and tgl < :today) or (jenis = 'rekap' and tgl < :monthstart))"_s;
QVariantMap oldBindings(const Clock &clock)
{
    const QDate today = clock.now().date();
    return {{u"waiting"_s, Waiting},
            {u"today"_s, today.toString(Qt::ISODate)},
            {u"monthstart"_s, QDate(today.year(), today.month(), 1).toString(Qt::ISODate)}};
}
} // namespace

QList<Settled> settled(const QString &connectionName, const QList<qint64> &kodes)
{
    QList<Settled> done;
    QStringList marks;
    QVariantMap values{{u"waiting"_s, Waiting}, {u"sending"_s, Sending}};
    for (qsizetype i = 0; i < kodes.size(); ++i) {
        marks << u":k%1"_s.arg(i);
        values.insert(u"k%1"_s.arg(i), kodes.at(i));
    }
    if (marks.isEmpty())
        return done;
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"select "_s + PendingColumns + u", status, hasil, modem, keterangan from tsmskeluar where kode in ("_s +
            marks.join(u", "_s) + u") and status not in (:waiting, :sending) order by kode"_s,
        values);
    while (q.next()) {
        Settled one;
        one.row = pendingAt(q);
        one.accepted = isAccepted(q.value(6).toInt()) && !q.value(6).isNull();
        one.row.modem = q.value(7).toString();
        if (q.value(5).toString() == ExpiredState && !q.value(8).isNull() && one.row.modem.isEmpty())
            one.row.toldAlready = true;
        else if (q.value(5).toString() == Failed && one.row.modem.isEmpty())
            one.row.undialable = q.value(8).toString();
        // the other program's modem had it and did not answer: may have gone, not failed
        one.row.mayHaveGone = q.value(5).toString() == UnconfirmedState;
        done.append(one);
    }
    return done;
}

QList<Pending> pending(const QString &connectionName)
{
    QSqlQuery q = SqlStatement::run(
        connectionName, u"select "_s + PendingColumns + u" from tsmskeluar where status = :waiting order by kode"_s,
        {{u"waiting"_s, Waiting}});
    return readPending(q);
}

bool anyOld(const QString &connectionName, const Clock &clock)
{
    QSqlQuery q = SqlStatement::run(connectionName, u"select 1 from tsmskeluar where "_s + OldCondition + u" limit 1"_s,
                                    oldBindings(clock));
    return q.next();
}

QList<Pending> expireOld(const QString &connectionName, const Clock &clock)
{
    // one statement: what it expires is what it gives
    QVariantMap bindings = oldBindings(clock);
    bindings.insert(u"expired"_s, Expired);
    bindings.insert(u"expiredstate"_s, ExpiredState);
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"update tsmskeluar set hasil = :expired, status = :expiredstate where "_s +
                                        OldCondition + u" returning "_s + PendingColumns,
                                    bindings);
    QList<Pending> old = readPending(q);
    std::sort(old.begin(), old.end(), [](const Pending &a, const Pending &b) { return a.kode < b.kode; });
    return old;
}

QList<Pending> toSend(const QString &connectionName, const Clock &clock, int resendMinutes, QList<Pending> *unconfirmed)
{
    // claimed for a modem that never had its whole text: it never went, and waits again, once. The
    // program stopped while it made this very SMS ready before: it is set aside with the reason, so
    // no single row (one that crashes the program as it is made ready) stops every other SMS
    QSqlQuery setAside = SqlStatement::run(
        connectionName,
        u"update tsmskeluar set status = :failed, hasil = :refused, jadwal = null, keterangan = :why where status = "
        ":sending and mulai is null and keterangan = :stoppedOnce returning kode, nohp, jenis"_s,
        {{u"failed"_s, Failed},
         {u"refused"_s, Refused},
         {u"why"_s, SetAsideText},
         {u"sending"_s, Sending},
         {u"stoppedOnce"_s, StoppedOnceText}});
    while (setAside.next())
        qWarning().noquote() << u"sms: the program stopped twice while the %1 SMS %2 to %3 was made ready; it is set "
                                "aside"_s.arg(setAside.value(2).toString(), setAside.value(0).toString(),
                                              setAside.value(1).toString());
    setAside.finish();
    SqlStatement::run(
        connectionName,
        u"update tsmskeluar set status = :waiting, jadwal = null, modem = null, percobaan = "
        "coalesce(percobaan, 1) - 1, keterangan = :stoppedOnce where status = :sending and mulai is null"_s,
        {{u"waiting"_s, Waiting}, {u"sending"_s, Sending}, {u"stoppedOnce"_s, StoppedOnceText}})
        .finish();
    // the modem had its whole text, no result: maybe gone
    const QDateTime now = clock.now();
    QList<Pending> maybeGone;
    QList<qint64> again;
    {
        QSqlQuery q = SqlStatement::run(connectionName,
                                        u"select "_s + PendingColumns +
                                            u", tgl, jam from tsmskeluar where status = :sending order by kode"_s,
                                        {{u"sending"_s, Sending}});
        while (q.next()) {
            // the time as either language writes it: 07.15.32 or 07:15:32
            const QDateTime recorded(QDate::fromString(q.value(5).toString().left(10), Qt::ISODate),
                                     QTime::fromString(q.value(6).toString().replace(u'.', u':'), u"HH:mm:ss"_s));
            const bool recent = recorded.isValid() && recorded <= now && recorded.secsTo(now) <= resendMinutes * 60;
            const bool tryLeft = q.value(4).toInt() < MaxReplyAttempts;
            // a reply, or a live arrival notice, of the last few minutes: sent again, as the parent
            // waits for it now (it may reach him twice); any other is left as may have gone
            const QString jenis = q.value(3).toString();
            if (Kind::isForOneEvent(jenis) && recent && tryLeft)
                again.append(q.value(0).toLongLong());
            else
                maybeGone.append(pendingAt(q));
        }
    }
    for (const Pending &sms : std::as_const(maybeGone))
        recordResult(connectionName, sms.kode, Unconfirmed);
    for (const qint64 kode : std::as_const(again))
        SqlStatement::run(connectionName,
                          u"update tsmskeluar set status = :waiting, jadwal = null where kode = :kode"_s,
                          {{u"waiting"_s, Waiting}, {u"kode"_s, kode}})
            .finish();
    if (unconfirmed)
        *unconfirmed = maybeGone;
    return pending(connectionName);
}

namespace {
// A student marked on a day whose parent no SMS told of it yet (an arrival notice, or a daily
// notice that told the arrival and went or may have gone).
struct Marked
{
    QString noinduk, hp;
    QVariant nama, jam;
};

// The students marked on day and not yet told, in the order they came; through the day rows'
// index (month and day).
QList<Marked> markedNotTold(const QString &connectionName, const QDate &day)
{
    const DatabaseLanguage language = DatabaseLanguage::read(connectionName);
    QSqlQuery marked = SqlStatement::run(
        connectionName,
        u"select noinduk, nama, hpsms, jam_masuk from qrabsenharian where bulanthn = :b and tgl = :t and "
        "jam_masuk is not null and jam_masuk <> '' and hpsms is not null and hpsms <> '' "
        "and not exists (select 1 from tsmskeluar k where k.tgl = :day and k.noinduk = qrabsenharian.noinduk and "_s +
            arrivalNoticeQueued(u"k"_s) + u") order by jam_masuk"_s,
        {{u"masuk"_s, DayNotice::Arrived},
         {u"b"_s, language.monthKey(day)},
         {u"t"_s, ValueForms::dayNumber(day)},
         {u"day"_s, day.toString(Qt::ISODate)}});
    QList<Marked> students;
    while (marked.next())
        students.append({marked.value(0).toString(), marked.value(2).toString(), marked.value(1), marked.value(3)});
    return students;
}
} // namespace

QList<Pending> queueLiveNotices(const QString &connectionName, const Clock &clock,
                                const std::function<QString(const QVariant &, const QVariant &)> &text)
{
    QList<Pending> queued;
    for (const Marked &m : markedNotTold(connectionName, clock.now().date())) {
        const QString notice = text(m.nama, m.jam);
        const qint64 kode =
            record(connectionName, clock, m.hp, notice, Kind::LiveNotice, 0, m.noinduk, DayNotice::Arrived);
        Pending row;
        row.kode = kode;
        row.number = m.hp;
        row.text = notice;
        row.jenis = Kind::LiveNotice;
        queued.append(row);
    }
    return queued;
}

QStringList untoldArrivals(const QString &connectionName, const QDate &day)
{
    QStringList untold;
    for (const Marked &m : markedNotTold(connectionName, day))
        untold << u"%1 at %2"_s.arg(m.noinduk, m.jam.toString());
    return untold;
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
    // what waits is replaced by a broadcast (supersede); what a modem has, took, or may have sent
    // before a stop counts as had; so does an arrival notice for the day's notice
    QSqlQuery q = SqlStatement::run(connectionName,
                                    u"select distinct k.noinduk from tsmskeluar k where "_s + hadBroadcast(u"k"_s) +
                                        u" and k.tgl >= :dari and k.tgl <= :sampai and k.noinduk is not null"_s,
                                    [&] {
                                        QVariantMap values = period(clock, jenis);
                                        values.insert(u"jenis2"_s, jenis);
                                        values.insert(u"waiting"_s, Waiting);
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
    values.insert(u"expiredstate"_s, ExpiredState);
    values.insert(u"waiting"_s, Waiting);
    QSqlQuery q =
        SqlStatement::run(connectionName,
                          u"update tsmskeluar set hasil = :expired, status = :expiredstate where jenis = :jenis "
                          "and status = :waiting and tgl >= :dari and tgl <= :sampai"_s,
                          values);
    return q.numRowsAffected();
}

QList<Listed> listRange(const QString &connectionName, const QDate &from, const QDate &to, const QString &jenis,
                        int limit, const QString &status)
{
    QVariantMap values{
        {u"dari"_s, from.toString(Qt::ISODate)}, {u"sampai"_s, to.toString(Qt::ISODate)}, {u"n"_s, limit}};
    if (!jenis.isEmpty())
        values.insert(u"jenis"_s, jenis);
    if (!status.isEmpty())
        values.insert(u"status"_s, status);
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"select kode, tgl, jam, nohp, pesan, jenis, hasil, coalesce(percobaan, 0), status, "
        "modem, waktukirim, waktulaporan, keterangan from "
        "tsmskeluar where tgl >= :dari and tgl <= :sampai "_s +
            (jenis.isEmpty() ? QString() : u"and jenis = :jenis "_s) +
            (status.isEmpty() ? QString() : u"and status = :status "_s) + u"order by kode desc limit :n"_s,
        values);
    QList<Listed> list;
    while (q.next())
        list.append({q.value(0).toLongLong(), QDate::fromString(q.value(1).toString().left(10), Qt::ISODate),
                     q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                     q.value(6), q.value(7).toInt(), q.value(8).toString(), q.value(9).toString(),
                     q.value(10).toString(), q.value(11).toString(), q.value(12).toString()});
    return list;
}

QString resultText(const QVariant &hasil)
{
    if (hasil.isNull() || !hasil.isValid())
        return u"belum terkirim"_s;
    const int code = hasil.toInt();
    if (isAccepted(code))
        return u"terkirim"_s;
    if (code == Expired)
        return u"kedaluwarsa"_s;
    return code == Unconfirmed ? u"tidak pasti"_s : u"gagal"_s;
}

} // namespace SentLog
