#pragma once

#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class CentreDatabase;

// Answers every SMS the modems receive: the centre's database logs it and queues its reply, and the
// modem it came from is told it may delete the SMS.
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
    explicit SmsResponder(CentreDatabase &database, QObject *parent = nullptr);

    // The first pause before an SMS is tried again, and the longest.
    void setRetryDelays(int firstMs, int maxMs);

    // The processing of one SMS from a modem, queued behind those that wait; that modem is told
    // when it may delete it. The modem's delivering again of one that waits here is ignored.
    void handle(const IncomingSms &sms, SmsModem *from);
    // The database changed: what waits is tried now.
    void tryAgainNow();
    // Received SMS not logged yet (waiting for the database or being logged now).
    int waiting() const { return int(m_queue.size()); }

signals:
    // Logged, and its reply queued when outcome.sentKode is set; the modem was told.
    void logged(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    // The first failure of an episode, for the window's one error dialog (in the operator's words).
    void failed(const QString &message);
    // How many SMS wait for the database and why; 0 and empty when none waits any more.
    void waitingChanged(int count, const QString &reason);
    // The queue is empty again.
    void drained();

private:
    void processNext();
    void processed(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    void notProcessed(const IncomingSms &sms, const QString &reason, const QString &detail);

    CentreDatabase &m_database;
    struct Received
    {
        IncomingSms sms;
        QPointer<SmsModem> from; // the modem it came from
    };
    QList<Received> m_queue; // the first is with the database or waits for the retry
    bool m_processing = false;
    QString m_waitReason; // non-empty during a failure episode
    QTimer m_retry;
    int m_firstDelayMs = 2000;
    int m_maxDelayMs = 30000;
    int m_delayMs = 2000;
};
