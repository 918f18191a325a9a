#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Clock;

// The record of every SMS the centre sends (tsmskeluar): written before the SMS goes to the modem,
// completed with the modem's result after (hasil: 1 and above accepted, 0 and below refused). A
// row without a result is an SMS the modem never answered for, because the program stopped in
// between; it is sent at the next connect on its own day (a monthly summary within its month) and
// expires after: a Friday's arrival notice never reaches a parent on Monday.
namespace SentLog {

// The result of an SMS that was never sent because its day (or month) was over.
inline constexpr int Expired = -9;

struct Pending
{
    qint64 kode = 0;
    QString number;
    QString text;
    QString jenis;
};

// The result as words, for the operator and the log: "terkirim", "gagal", "kedaluwarsa", or
// "belum terkirim" for none yet.
QString resultText(const QVariant &hasil);

// Records an SMS about to be sent; jenis is "balasan", "harian" or "rekap". Returns its kode.
// Throws AppError.
qint64 record(const QString &connectionName, const Clock &clock, const QString &number, const QString &text,
              const QString &jenis, qint64 answers = 0);
// Keeps the modem's result of a recorded SMS. Throws AppError.
void recordResult(const QString &connectionName, qint64 kode, int result);
// The recorded SMS without a result, oldest first. Throws AppError.
QList<Pending> pending(const QString &connectionName);
// Marks as Expired the recorded SMS without a result whose day is over (a monthly summary: whose
// month is over), and gives them. Throws AppError.
QList<Pending> expireOld(const QString &connectionName, const Clock &clock);

} // namespace SentLog
