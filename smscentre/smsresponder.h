#pragma once

#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/replyworker.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

class Clock;

// Answers every SMS the modem reports: the auto-reply logs it and records its reply (on the reply
// worker's thread, so the window never waits for the database), the modem is told it may delete
// the SMS, and the reply goes to the modem with its result kept in the sent log. Used by the
// window and by the unattended service.
//
// An SMS that cannot be logged now (the database locked, full, gone) stays on the modem and waits
// here, in the order it came; it is tried again after a pause that grows (2 s, 4 s, … up to half
// a minute) or when the next SMS comes, never at each read of the modem. One failure episode, from
// the first SMS that waits until the queue is empty again, raises failed() once; waiting() says
// how many wait and why until it clears.
class SmsResponder : public QObject
{
    Q_OBJECT

public:
    SmsResponder(const Clock &clock, ReplyWorker::SignOffFor signOffFor, QObject *parent = nullptr);
    ~SmsResponder() override;

    // The database the replies are written to (a file path or a server URI); empty: none yet,
    // received SMS wait for one.
    void setDatabase(const QString &location);
    void setModem(SmsModem *modem) { m_modem = modem; }
    SmsModem *modem() const { return m_modem; }
    // The first pause before an SMS is tried again, and the longest.
    void setRetryDelays(int firstMs, int maxMs);
    // How long one try waits for another program's write lock.
    void setBusyTimeout(int ms);
    // After a restart, a reply the modem may have been sending when the program stopped goes again
    // when it is at most this many minutes old (0: never); the SMS centre's "KirimUlangMenit".
    void setResendMinutes(int minutes) { m_resendMinutes = minutes; }
    // Live arrival notices: while on and a modem is there, the students marked at any station are
    // looked for every intervalMs and each gets his arrival notice once.
    void setLiveNotices(bool on, int intervalMs = 2000);

    // The processing of one SMS, queued behind those that wait. The modem's delivering again of
    // one that waits here is ignored.
    void handle(const IncomingSms &sms);
    // Hands a recorded SMS to the modem and keeps its result. One the modem refuses or lets run out
    // of time is tried again after a pause (5 s, then 10 s), up to SentLog::MaxReplyAttempts tries
    // in all; attempts: the tries made before.
    void sendRecorded(qint64 sentKode, const QString &number, const QString &text, int attempts = 0);
    // Sends the recorded SMS that never reached the modem (the program stopped in between) on their
    // own day; those whose day is over expire. Those with the modem now are not sent twice.
    void sendPending();
    // SMS handed to the modem whose result has not come back yet.
    int inFlight() const { return int(m_inFlight.size()); }
    // Received SMS not logged yet (waiting for the database or being logged now).
    int waiting() const { return int(m_queue.size()); }
    bool isIdle() const { return m_queue.isEmpty() && m_inFlight.isEmpty() && !m_loadingPending; }

signals:
    void logged(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    void replySent(qint64 sentKode, int result);
    // The first failure of an episode, for the window's one error dialog (in the operator's words).
    void failed(const QString &message);
    // How many SMS wait for the database and why; 0 and empty when none waits any more.
    void waitingChanged(int count, const QString &reason);
    // Something the operator should know that needs no dialog (the status bar, the log).
    void status(const QString &text);
    // Replies left over from an earlier run whose day was over: never sent.
    void expired(const QList<SentLog::Pending> &replies);
    // Leftover replies handed to the modem after a start.
    void resent(const QList<SentLog::Pending> &replies);
    // SMS the modem may have been sending when the program stopped, not sent again after it.
    void unconfirmed(const QList<SentLog::Pending> &sms);
    // Arrival notices recorded for students just marked, now going to the modem.
    void liveNoticesQueued(const QList<SentLog::Pending> &notices);
    // A send failed and is tried again after a pause (attempt: the try that failed).
    void willResend(qint64 sentKode, const QString &number, int attempt);
    // The queue is empty and nothing is with the modem.
    void idle();

private:
    void processNext();
    void processed(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    void notProcessed(const IncomingSms &sms, const QString &reason, const QString &detail);
    void pendingLoaded(const QList<SentLog::Pending> &pending, const QList<SentLog::Pending> &expiredReplies,
                       const QList<SentLog::Pending> &maybeGone);
    void sendingMarked(qint64 sentKode, bool marked);
    void workerFailed(const QString &reason, const QString &detail);
    void checkIdle();

    QThread m_thread;
    ReplyWorker *m_worker; // lives on m_thread
    QPointer<SmsModem> m_modem;
    QList<IncomingSms> m_queue; // the first is with the worker or waits for the retry
    bool m_processing = false;
    bool m_loadingPending = false;
    bool m_pendingWanted = false; // the leftover replies could not be read yet
    QString m_waitReason;         // non-empty during a failure episode
    QTimer m_retry;
    int m_firstDelayMs = 2000;
    int m_maxDelayMs = 30000;
    int m_delayMs = 2000;
    QSet<qint64> m_inFlight;  // sent log rows with the modem
    QSet<qint64> m_resending; // sent log rows waiting for their next try
    struct Outgoing
    {
        QString number;
        QString text;
        int attempt = 1;
    };
    QHash<qint64, Outgoing> m_marking; // sent log rows being marked as handed to the modem
    int m_resendMinutes = SentLog::DefaultResendMinutes;
    QTimer m_liveTimer;
    bool m_lookingForMarked = false; // a look for new markings is with the worker
    int m_resendPauseMs = 5000;      // before the second try of a failed send; the third waits twice as long
};
