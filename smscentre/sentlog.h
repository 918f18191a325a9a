#pragma once

#include <QList>
#include <QString>

class Clock;

// The record of every SMS the centre sends (tsmskeluar): written before the SMS goes to the modem,
// completed with the modem's result after. A row without a result is an SMS the modem never
// answered for, because the program stopped in between.
namespace SentLog {

struct Pending
{
    qint64 kode = 0;
    QString number;
    QString text;
};

// Records an SMS about to be sent; jenis is "balasan", "harian" or "rekap". Returns its kode.
// Throws AppError.
qint64 record(const QString &connectionName, const Clock &clock, const QString &number, const QString &text,
              const QString &jenis, qint64 answers = 0);
// Keeps the modem's result of a recorded SMS. Throws AppError.
void recordResult(const QString &connectionName, qint64 kode, int result);
// The recorded SMS without a result, oldest first. Throws AppError.
QList<Pending> pending(const QString &connectionName);

} // namespace SentLog
