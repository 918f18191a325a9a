#pragma once

#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/outbox.h"
#include "smscentre/replyworker.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

class Clock;

// Answers every SMS the modems report: the auto-reply logs it and queues its reply (on the reply
// worker's thread, so the window never waits for the database), the modem is told it may delete
// the SMS, and the outbox sends the reply ahead of any notice or broadcast. With live notices on,
// the students marked at any station are queued for their arrival notice. Used by the window and
// by the unattended service.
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
    // The window's names of the auto-reply's reads, which the errors in the log begin with.
    void setShownNames(const QHash<QString, QString> &names);
    // The one modem (any before it leaves the outbox); it sends once modemConnected says so.
    void setModem(SmsModem *modem);
    SmsModem *modem() const { return m_modem; }
    // One more modem of a pool: it sends its share (its received SMS go to handle with it).
    void addModem(const QString &name, SmsModem *modem, int pauseMs = 0);
    // Takes a modem out; the first of the others becomes the one modem.
    void removeModem(SmsModem *modem);
    // A modem's connect went through (or it was lost): it sends from now on (or no more).
    void modemConnected(SmsModem *modem, bool up);
    Outbox &outbox() { return m_outbox; }
    // The first pause before an SMS is tried again, and the longest.
    void setRetryDelays(int firstMs, int maxMs);
    // How long one try waits for another program's write lock.
    void setBusyTimeout(int ms);
    // After a restart, a reply the modem may have been sending when the program stopped goes again
    // when it is at most this many minutes old (0: never); the SMS centre's "KirimUlangMenit".
    void setResendMinutes(int minutes);
    // How long the delivery reports of the modem named may take before an SMS that may have gone
    // from it goes again (0: never); the modem's "LaporanTungguDetik" where it asks for reports.
    void setReportWait(const QString &modem, int seconds);
    // Announced: while a modem of this centre is connected, the database says a centre sends for
    // it (CentreHeartbeat), so a broadcast started elsewhere queues its SMS for these modems; off
    // (and at the end) it says no more.
    void setAnnounced(bool on);
    // Live arrival notices: while on and a modem is there, the students marked at any station are
    // looked for every intervalMs and each gets his arrival notice once.
    void setLiveNotices(bool on, int intervalMs = 2000);

    // The processing of one SMS from a modem (none: the one modem), queued behind those that wait;
    // that modem is told when it may delete it. The modem's delivering again of one that waits
    // here is ignored.
    void handle(const IncomingSms &sms, SmsModem *from = nullptr);
    // After a connect: the outbox sends what waits. Its first claim on a database reads the rows an
    // earlier run left, before it claims any (those whose day is over expire, those that may have
    // gone are not sent again, see SentLog::toSend; expired, unconfirmed and resent say what it found).
    void sendPending() { m_outbox.wake(); }
    // SMS handed to a modem whose result has not come back yet.
    int inFlight() const { return m_outbox.inFlight(); }
    // Received SMS not logged yet (waiting for the database or being logged now).
    int waiting() const { return int(m_queue.size()); }
    bool isIdle() const { return m_queue.isEmpty() && m_outbox.isIdle(); }

signals:
    void logged(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    void replySent(qint64 sentKode, bool accepted);
    // Any SMS's try is over (a reply, a notice, a summary); willRetry when it goes again later.
    void smsSent(const SentLog::Pending &row, bool accepted, bool willRetry);
    // The first failure of an episode, for the window's one error dialog (in the operator's words).
    void failed(const QString &message);
    // How many SMS wait for the database and why; 0 and empty when none waits any more.
    void waitingChanged(int count, const QString &reason);
    // Something the operator should know that needs no dialog (the status bar, the log).
    void status(const QString &text);
    // Replies left over from an earlier run whose day was over: never sent.
    void expired(const QList<SentLog::Pending> &replies);
    // SMS that may have gone and that no delivery report said went: sent again.
    void unreported(const QList<SentLog::Pending> &rows);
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
    void workerFailed(const QString &reason, const QString &detail);
    void checkIdle();
    void firstBeat();

    QThread m_thread;
    ReplyWorker *m_worker; // lives on m_thread
    QPointer<SmsModem> m_modem;
    struct Received
    {
        IncomingSms sms;
        QPointer<SmsModem> from; // the modem it came from
    };
    QList<Received> m_queue; // the first is with the worker or waits for the retry
    bool m_processing = false;
    QString m_waitReason; // non-empty during a failure episode
    QTimer m_retry;
    int m_firstDelayMs = 2000;
    int m_maxDelayMs = 30000;
    int m_delayMs = 2000;
    Outbox m_outbox;
    QTimer m_liveTimer;
    QTimer m_heartbeat;
    bool m_announced = false;
    bool m_beatSent = false;
    bool m_lookingForMarked = false; // a look for new markings is with the worker
};
