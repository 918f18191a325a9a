#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class Clock;

// The record of every SMS the centre sends (tsmskeluar): written before the SMS goes to the modem,
// completed with the modem's result after (hasil: 1 and above accepted, 0 and below refused). A
// row without a result is an SMS the modem never answered for, because the program stopped in
// between; it is sent at the next connect on its own day (a monthly summary within its month) and
// expires after: a Friday's arrival notice never reaches a parent on Monday.
namespace SentLog {

// The result of an SMS that was never sent because its day (or month) was over, or that a broadcast
// run again replaced.
inline constexpr int Expired = -9;
// The result of an SMS that may have reached the phone: the program stopped while the modem was
// sending it, and it was not sent again after the restart (see toSend).
inline constexpr int Unconfirmed = -8;
// How often a reply the modem refused or let run out of time is tried in all.
inline constexpr int MaxReplyAttempts = 3;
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
    int attempts = 0; // tries so far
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
};

// The sent SMS of the days from..to (both included), of one kind or of all (empty jenis), newest
// first, at most limit of them. Throws AppError.
QList<Listed> listRange(const QString &connectionName, const QDate &from, const QDate &to, const QString &jenis,
                        int limit);

// The result as words, for the operator and the log: "terkirim", "gagal", "kedaluwarsa", "tidak
// pasti", or "belum terkirim" for none yet.
QString resultText(const QVariant &hasil);

// Records an SMS about to be sent; jenis is "balasan", "harian" or "rekap"; noinduk the student a
// notice is about; handedOver when it goes to the modem right after (as markSending for its first
// try). Returns its kode. Throws AppError.
qint64 record(const QString &connectionName, const Clock &clock, const QString &number, const QString &text,
              const QString &jenis, qint64 answers = 0, const QString &noinduk = {}, bool handedOver = false);
// Marks a recorded SMS as handed to the modem for its attempt-th try, just before it goes: until
// its result is kept it may or may not have gone, which a restart tells apart from an SMS never
// handed over. Throws AppError.
void markSending(const QString &connectionName, qint64 kode, int attempt);
// Keeps the modem's result of a recorded SMS and, when given, how often it has been tried. Throws
// AppError.
void recordResult(const QString &connectionName, qint64 kode, int result, int attempts = 0);
// The recorded SMS without a result, oldest first. Throws AppError.
QList<Pending> pending(const QString &connectionName);
// Marks as Expired the recorded SMS without a result whose day is over (a monthly summary: whose
// month is over), and gives them. Throws AppError.
QList<Pending> expireOld(const QString &connectionName, const Clock &clock);
// What is to be sent after a start, oldest first: the recorded SMS never handed to the modem, the
// replies it may have been sending when the program stopped that were recorded at most
// resendMinutes ago, and today's replies the modem refused fewer than MaxReplyAttempts times. The
// other SMS that may have gone are marked Unconfirmed, not sent again, and given in *unconfirmed.
// Call it when none of this program's SMS is with the modem. Throws AppError.
QList<Pending> toSend(const QString &connectionName, const Clock &clock, int resendMinutes = DefaultResendMinutes,
                      QList<Pending> *unconfirmed = nullptr);
// Live arrival notices: for every student marked today who has had no notice of the day yet (none
// in the sent log of kind "langsung", and no daily notice the modem took), the arrival notice is
// recorded as a row of kind "langsung", in one statement per student, and given, oldest marking
// first. text composes a notice from the name and the arrival time. Run inside a write
// transaction, so two SMS centres never record one twice. Throws AppError.
QList<Pending> queueLiveNotices(const QString &connectionName, const Clock &clock,
                                const std::function<QString(const QVariant &nama, const QVariant &jamMasuk)> &text);
// The modem took a notice (live or daily): the student's day row of its day gets issms 1.
void noticeAccepted(const QString &connectionName, qint64 kode);

// The students who had a notice of this kind ("harian": today, "rekap": this month) that the modem
// accepted. Throws AppError.
QSet<QString> alreadySent(const QString &connectionName, const Clock &clock, const QString &jenis);
// Marks as Expired this day's (this month's) notices of the kind still without a result: a
// broadcast run again replaces them. Returns how many. Throws AppError.
int supersede(const QString &connectionName, const Clock &clock, const QString &jenis);

} // namespace SentLog
