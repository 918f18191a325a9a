#pragma once

#include "smscentre/modem/smsmodem.h"
#include "smscentre/smstexts.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class Clock;
class QueryObject;

// Sends every parent of a list the day's arrival notice or the month's summary, one SMS at a time,
// from the list's current row to its end (the list is not rewound: a second run over a list past
// its end sends nothing). Each send goes to the modem and the next row waits for its result without
// blocking, so a window stays alive and incoming SMS are answered between two sends. Every SMS is
// recorded in the sent log before it goes and gets the modem's result after; a daily notice the
// modem accepted marks its day row (issms). A student who has not arrived gets the not-yet-arrived
// text, never "Masuk Pukul" with an empty time. Notices of the kind left without a result by an
// earlier, interrupted run are replaced by this one's.
class Broadcast : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Daily, Monthly };

    Broadcast(Kind kind, QueryObject &list, const Clock &clock, std::function<SignOff()> signOff,
              QObject *parent = nullptr);

    // The columns a list of the kind must have, declared on its data set.
    static void declareFields(Kind kind, QueryObject &list);
    // Loads today's rows (daily) or this month's (monthly). Throws AppError.
    static void load(Kind kind, QueryObject &list, const Clock &clock);

    void setModem(SmsModem *modem) { m_modem = modem; }
    // Skip the students who had this notice already (today's notice, this month's summary) as the
    // sent log and the day rows tell: a broadcast run again after an interruption reaches only
    // those still without it. Off by default: the windows send from the current row to the end.
    void setSkipAlreadySent(bool skip) { m_skipAlreadySent = skip; }
    void start();
    // Ends the broadcast after the SMS with the modem now; finished() follows.
    void stop() { m_stopRequested = true; }
    bool isRunning() const { return m_running; }
    int total() const { return m_total; }
    int sent() const { return m_sent; }
    int failedCount() const { return m_failed; }
    // Rows neither sent nor skipped: what a stop left out.
    int notSent() const { return m_total - m_sent - m_skipped; }
    // "3 sent, 0 failed", with what was skipped and what a stop left out.
    QString summary() const;

signals:
    // done: the rows handed to the modem so far, failed of them refused.
    void progress(int done, int total, int failed);
    // One SMS the modem answered for: where it went and the result.
    void sentOne(const QString &number, int result);
    // The list is past its end. lastResult is the result of the last send; 1 when nothing was sent.
    void finished(int lastResult);
    // A database failure ended the broadcast at the current row.
    void stopped(const QString &message);

private:
    void sendCurrent();
    bool hadItAlready() const;
    QString jenis() const;
    void sent(qint64 sentKode, QVariant dayRow, int listRow, int result);

    Kind m_kind;
    QueryObject &m_list;
    const Clock &m_clock;
    std::function<SignOff()> m_signOff;
    QPointer<SmsModem> m_modem;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_skipAlreadySent = false;
    QSet<QString> m_alreadySent; // students (case-folded numbers) who had it
    int m_skipped = 0;
    int m_total = 0;
    int m_sent = 0;
    int m_failed = 0;
    int m_lastResult = 1;
};
