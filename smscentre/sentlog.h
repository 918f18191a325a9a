#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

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
// How often a reply the modem refused or let run out of time is tried in all.
inline constexpr int MaxReplyAttempts = 3;

struct Pending
{
    qint64 kode = 0;
    QString number;
    QString text;
    QString jenis;
    int attempts = 0; // tries so far
};

// The result as words, for the operator and the log: "terkirim", "gagal", "kedaluwarsa", or
// "belum terkirim" for none yet.
QString resultText(const QVariant &hasil);

// Records an SMS about to be sent; jenis is "balasan", "harian" or "rekap"; noinduk the student a
// notice is about. Returns its kode. Throws AppError.
qint64 record(const QString &connectionName, const Clock &clock, const QString &number, const QString &text,
              const QString &jenis, qint64 answers = 0, const QString &noinduk = {});
// Keeps the modem's result of a recorded SMS and, when given, how often it has been tried. Throws
// AppError.
void recordResult(const QString &connectionName, qint64 kode, int result, int attempts = 0);
// The recorded SMS without a result, oldest first. Throws AppError.
QList<Pending> pending(const QString &connectionName);
// Marks as Expired the recorded SMS without a result whose day is over (a monthly summary: whose
// month is over), and gives them. Throws AppError.
QList<Pending> expireOld(const QString &connectionName, const Clock &clock);
// What is to be sent after a start: the recorded SMS without a result, and today's replies the modem
// refused fewer than MaxReplyAttempts times. Oldest first. Throws AppError.
QList<Pending> toSend(const QString &connectionName, const Clock &clock);
// The students who had a notice of this kind ("harian": today, "rekap": this month) that the modem
// accepted. Throws AppError.
QSet<QString> alreadySent(const QString &connectionName, const Clock &clock, const QString &jenis);
// Marks as Expired this day's (this month's) notices of the kind still without a result: a
// broadcast run again replaces them. Returns how many. Throws AppError.
int supersede(const QString &connectionName, const Clock &clock, const QString &jenis);

} // namespace SentLog
