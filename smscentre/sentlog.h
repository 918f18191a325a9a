#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Clock;
struct SignOff;

// The outbox and record of every SMS the centre sends (tsmskeluar): a row is written before the SMS
// goes (status "menunggu"), a sender claims it for one modem ("mengirim") and keeps the modem's
// result (hasil, see Accepted; status "terkirim", or "menunggu" again
// with a later jadwal while tries are left, else "gagal") and, when the network reports it, its
// delivery ("diterima", "tidak diterima"). A row still waiting after its day (a monthly summary:
// its month) expires: a Friday's arrival notice never reaches a parent on Monday.
namespace SentLog {

// The states of a row, as stored and as shown.
inline const QString Waiting = QStringLiteral("menunggu");
inline const QString Sending = QStringLiteral("mengirim");
inline const QString Sent = QStringLiteral("terkirim");
inline const QString Delivered = QStringLiteral("diterima");
inline const QString NotDelivered = QStringLiteral("tidak diterima");
inline const QString Failed = QStringLiteral("gagal");
inline const QString ExpiredState = QStringLiteral("kedaluwarsa");
inline const QString UnconfirmedState = QStringLiteral("tidak pasti");

// The kinds of SMS a parent is sent (jenis), as stored and as the sent SMS window names them.
namespace Kind {
inline const QString Reply = QStringLiteral("balasan");       // the answer to a parent's SMS
inline const QString LiveNotice = QStringLiteral("langsung"); // an arrival told as it happens
inline const QString Daily = QStringLiteral("harian");        // the day's notice (broadcast)
inline const QString Monthly = QStringLiteral("rekap");       // the month's summary (broadcast)
// A reply or a live notice: sent for one event, by the running centre, never by a broadcast run.
inline bool isForOneEvent(const QString &jenis)
{
    return jenis == Reply || jenis == LiveNotice;
}
} // namespace Kind

// Which waiting row goes first: a parent's answer, then a live arrival notice, then a broadcast.
enum class Priority { Reply = 1, LiveNotice = 2, Broadcast = 3 };
Priority priorityOf(const QString &jenis);
// How often an SMS of the kind is tried: a reply or a live notice up to MaxReplyAttempts times; a
// broadcast's notice once, as the broadcast windows count each send (run the broadcast again for
// those it missed).
int maxAttempts(const QString &jenis);

// The stored result (hasil) of an SMS: Accepted (and any value above) when the modem took it,
// Refused (and any value below but the two that follow) when it did not.
inline constexpr int Accepted = 1;
inline constexpr int Refused = 0;
inline bool isAccepted(int hasil)
{
    return hasil >= Accepted;
}
// The stored result of an SMS that was never sent because its day (or month) was over, or that a
// broadcast run again replaced.
inline constexpr int Expired = -9;
// The stored result of an SMS that may have reached the phone: the program stopped while the modem was
// sending it, and it was not sent again after the restart (see toSend).
inline constexpr int Unconfirmed = -8;
// How often an SMS the modem refused or let run out of time is tried in all.
inline constexpr int MaxReplyAttempts = 3;
// The pause before the second try of a failed SMS; each later try waits as many times longer as it
// has been tried.
inline constexpr int DefaultRetryPauseMs = 5000;
// After a restart, a reply the modem may have been sending when the program stopped is sent again
// when it was recorded at most this many minutes before (a parent waiting for it would rather have
// it twice); an older one is not.
inline constexpr int DefaultResendMinutes = 5;

struct Pending
{
    qint64 kode = 0;
    QString number;
    QString text;
    QString jenis;
    int attempts = 0; // tries so far (a claimed row: this try)
    QString modem;    // a claimed row: the modem it goes with
    // A claimed row the claim settled without a modem (its state is final already): a daily
    // notice of an arrival another notice told (toldAlready), or a number no network can deliver
    // to (undialable: why, in the operator's words).
    bool toldAlready = false;
    QString undialable;
    bool settled() const { return toldAlready || !undialable.isEmpty(); }
    // A try that ended with the modem silent after it had the whole text: "tidak pasti".
    bool mayHaveGone = false;
};

// A modem's word on a claimed row.
struct SendResult
{
    qint64 kode = 0;
    bool accepted = false;
    int attempt = 1;
    int reference = -1;        // the modem's message reference, for its delivery report
    QDateTime retryAt;         // a failure with tries left: waiting again from then on; invalid: no more tries
    QList<int> partReferences; // a long SMS: every part's, each part has a report of its own
    // not accepted, but the modem had the whole text (or some parts) without answering: "tidak
    // pasti", never sent again by itself
    bool mayHaveGone = false;
};

// A row another program's modem finished with: the row as a sender would report it (its modem,
// or why it took none) and whether the modem took it.
struct Settled
{
    Pending row;
    bool accepted = false;
};

// One sent SMS as the viewer of sent SMS lists it.
struct Listed
{
    qint64 kode = 0;
    QDate tgl;
    QString jam;
    QString number;
    QString text;
    QString jenis;
    QVariant hasil; // null while no result
    int attempts = 0;
    QString status;
    QString modem;
    QString sentAt;     // yyyy-MM-ddTHH:mm:ss the modem took it
    QString reportedAt; // ... the delivery report came
    QString note;       // why it was not sent (keterangan), when the log says
};

// The sent SMS of the days from..to (both included), of one kind or of all (empty jenis), in one
// state or all (empty status), newest first, at most limit of them. Throws AppError.
QList<Listed> listRange(const QString &connectionName, const QDate &from, const QDate &to, const QString &jenis,
                        int limit, const QString &status = {});

// The result as words, for the operator and the log: "terkirim", "gagal", "kedaluwarsa", "tidak
// pasti", or "belum terkirim" for none yet.
QString resultText(const QVariant &hasil);

// The students marked on day whose parents no SMS told of it (live notices are for today only: a
// student marked late on a day while no centre ran is not told the next morning), as
// "noinduk at jam", for the journal. Throws AppError.
QStringList untoldArrivals(const QString &connectionName, const QDate &day);

// Queues an SMS (status "menunggu"); jenis is "balasan", "langsung", "harian" or "rekap"; noinduk
// the student a notice is about, told what the notice says of him (see DayNotice). Returns its
// kode. Throws AppError.
qint64 record(const QString &connectionName, const Clock &clock, const QString &number, const QString &text,
              const QString &jenis, qint64 answers = 0, const QString &noinduk = {}, const QString &told = {},
              bool resend = false);
// Claims the waiting rows due now for the modems named, one row each, by priority and then in the
// order they were queued: each becomes "mengirim" with its modem and its try counted, before it is
// handed over, so a restart can tell "may have gone" from "never went". Each goes to its number as
// a modem dials it (ValueForms::dialablePhone); one that cannot be dialled fails here, with its
// reason, and takes no modem. A daily notice is composed again from the student's day row as it
// is now (DayNotice), with signOff's lines: what it tells is what is true when the modem is given
// it; one that would tell an arrival another notice told already is set aside (kedaluwarsa) and
// takes no modem. Run inside a write transaction. Throws AppError.
QList<Pending> claim(const QString &connectionName, const Clock &clock, const QStringList &modems,
                     const std::function<SignOff()> &signOff = {});
// Whether a claimed row is still with its modem, asked just before the modem is given it (another
// program's restart may have taken it back). Reads only. Throws AppError.
bool stillClaimed(const QString &connectionName, qint64 kode);
// The modem had the whole text of a claimed row at when: from then on it may have gone (see
// toSend); before, a stop leaves it as never sent. Throws AppError.
void markHanded(const QString &connectionName, const QDateTime &when, qint64 kode);
// Whether a waiting row is due now / one has its day over; reads only. Throws AppError.
bool anyDue(const QString &connectionName, const Clock &clock);
bool anyOld(const QString &connectionName, const Clock &clock);
// Keeps a modem's word on a claimed row (see SendResult). Throws AppError.
void keep(const QString &connectionName, const Clock &clock, const SendResult &result);
// Keeps the final result of a recorded SMS (a stored result: Accepted, Refused, Expired or
// Unconfirmed) and, when given, how often it has been tried. Throws AppError.
void recordResult(const QString &connectionName, qint64 kode, int hasil, int attempts = 0);
// A delivery report from the modem named: the row it sent with that reference to that number (the
// newest such, of the last two days; for a long SMS, the reference of any of its parts) becomes
// "diterima" or "tidak diterima", a long SMS once every part has its report ("diterima" when each
// part was delivered). One that no row's reference matches may be the report of an SMS that may
// have gone (its reference never came): the newest such from that modem to that number went, and
// takes the report. Returns its kode, 0 when no row matches. Throws AppError.
qint64 recordReport(const QString &connectionName, const Clock &clock, const QString &modem, int reference,
                    const QString &number, bool delivered);
// The SMS of the last two days that may have gone from the modem named (the program stopped, or
// the modem fell silent, once it had the whole text) where the network settled it: its later SMS
// got their delivery reports at least waitSeconds ago and these none (a report that came settles
// one as gone, see recordReport). They did not go, and wait again; returns them. Throws AppError.
QList<Pending> settleByReports(const QString &connectionName, const Clock &clock, const QString &modem,
                               int waitSeconds);
// Whether that modem has any such SMS still unsettled; reads only. Throws AppError.
bool anyUnconfirmed(const QString &connectionName, const Clock &clock, const QString &modem);
// How many notices of the kind that may have gone (of the last two days) a modem could still settle
// by its reports: it sent another SMS after them. Reads only. Throws AppError.
int awaitingReports(const QString &connectionName, const Clock &clock, const QString &jenis);
// An SMS that may have gone, for the broadcast's summary.
struct Uncertain
{
    qint64 kode = 0;
    QString noinduk;
    QString number;
    QString modem;
};
// Today's notices of the kind ("harian"; "rekap": this month's) that may have gone and are not
// settled, to students no later notice of the kind told, oldest first. Throws AppError.
QList<Uncertain> unconfirmedOfDay(const QString &connectionName, const Clock &clock, const QString &jenis);
// Rows still waiting that will not go after all (a broadcast stopped): "kedaluwarsa". Returns
// those it cancelled (not those a modem has now). Throws AppError.
QList<qint64> cancel(const QString &connectionName, const QList<qint64> &kodes);
// Of the rows kodes, those whose try is over (neither waiting nor with a modem), oldest first.
// Throws AppError.
QList<Settled> settled(const QString &connectionName, const QList<qint64> &kodes);
// The queued SMS waiting for a modem, oldest first. Throws AppError.
QList<Pending> pending(const QString &connectionName);
// Marks as Expired the waiting SMS whose day is over (a monthly summary: whose month is over), and
// gives them. Throws AppError.
QList<Pending> expireOld(const QString &connectionName, const Clock &clock);
// What is to be sent after a start, oldest first: what waits (never handed to a modem, or refused
// with tries left; a row claimed for a modem that never had its whole text waits again, its try not
// counted), and the replies and live arrival notices a modem may have been sending when the
// program stopped that were recorded at most resendMinutes ago, which wait again (such an SMS may
// reach its parent twice; one never told is worse). The other SMS that may have gone are
// marked Unconfirmed, not sent again, and given in *unconfirmed. Call it when none of this
// program's SMS is with a modem. Throws AppError.
QList<Pending> toSend(const QString &connectionName, const Clock &clock, int resendMinutes = DefaultResendMinutes,
                      QList<Pending> *unconfirmed = nullptr);
// Live arrival notices: for every student marked today whose arrival no SMS has told yet (none in
// the sent log of kind "langsung", and no daily notice that told his arrival and went or is
// going; a notice that said he had not arrived, or that he is excused, does not count), the
// arrival notice is
// recorded as a row of kind "langsung", in one statement per student, and given, oldest marking
// first. text composes a notice from the name and the arrival time. Run inside a write
// transaction, so two SMS centres never record one twice. Throws AppError.
QList<Pending> queueLiveNotices(const QString &connectionName, const Clock &clock,
                                const std::function<QString(const QVariant &nama, const QVariant &jamMasuk)> &text);
// The modem took a notice (live or daily): the student's day row of its day gets issms 1.
void noticeAccepted(const QString &connectionName, qint64 kode);

// The students who had a notice of this kind ("harian": today, "rekap": this month), or may have:
// the modem took it, a modem has it now, or the program stopped while a modem was sending it
// ("tidak pasti"). For "harian" an arrival notice told counts too. Throws AppError.
QSet<QString> alreadySent(const QString &connectionName, const Clock &clock, const QString &jenis);
// Marks as Expired this day's (this month's) notices of the kind still waiting: a broadcast run
// again replaces them. Returns how many. Throws AppError.
int supersede(const QString &connectionName, const Clock &clock, const QString &jenis);

} // namespace SentLog

Q_DECLARE_METATYPE(QList<SentLog::Pending>)
Q_DECLARE_METATYPE(SentLog::SendResult)
Q_DECLARE_METATYPE(QList<SentLog::Settled>)
