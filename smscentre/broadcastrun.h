#pragma once

#include "smscentre/broadcast.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

class Clock;
class SmsCentreSession;
struct SignOff;

// One broadcast of the unattended SMS centre (pesanara --headless --broadcast): today's notices or
// this month's summaries sent once through the session's outbox to those who have not had theirs
// (all again with sendAgain, the parents of some students alone with only), each failure and the
// summary written to the journal. Once every SMS has had its try, whatever may have gone waits a
// while for the modems' delivery reports where they ask for them; what is still uncertain then is
// named with the way to send to those parents alone. It ends once, with its status.
class BroadcastRun : public QObject
{
    Q_OBJECT

public:
    // How a broadcast ends: the program's exit status (a service stopped ends with Done).
    enum Status {
        Done = 0,        // every send went, or nothing to send (a holiday)
        NotAllSent = 1,  // a send failed, or the broadcast was stopped before its end
        NothingSent = 2, // the list could not be loaded, no modem connected, a bad --only, or the
                         // program could not start (its options, the modem's settings file)
        NoDaySheets = 3, // a daily broadcast on a school day without day sheets
    };

    BroadcastRun(Broadcast::Kind kind, const QString &connectionName, const Clock &clock,
                 std::function<SignOff()> signOff, SmsCentreSession &session, QTextStream &log,
                 QObject *parent = nullptr);

    void setSendAgain(bool again) { m_sendAgain = again; }
    // These students' parents alone (by noinduk), again: one not on the list ends the run with
    // NothingSent before anything is sent.
    void setOnly(const QStringList &noinduk);
    // The longest a modem of this run waits for a delivery report (0: none asks for reports).
    void setReportWait(std::function<int()> seconds) { m_reportWait = std::move(seconds); }

    // Loads the list and starts sending; ends at once (gaveUp, or finished on a holiday) when there
    // is nothing to send.
    void start();
    bool isStarted() const { return m_broadcast; }
    bool isRunning() const { return m_broadcast && m_broadcast->isRunning(); }
    QString summary() const { return m_broadcast ? m_broadcast->summary() : QString(); }
    // Done until every SMS had its try.
    int status() const { return m_status; }
    Broadcast::Kind kind() const { return m_kind; }
    // What is left is not sent (no modem left to send with); the uncertain still wait for reports.
    void stopSending();
    // The program stops: what is left is not sent and nothing waits for reports.
    void stop();

signals:
    // Every SMS had its try and what may have gone is settled: the replies with a modem may be
    // waited for before the program ends with status.
    void finished(int status);
    // It could not be sent at all: the program ends with status now.
    void gaveUp(int status);

private:
    bool keepOnly(RowSet &list);
    void settleUncertain();
    void nameUncertain(const QString &jenis);

    Broadcast::Kind m_kind;
    QString m_connection;
    const Clock &m_clock;
    std::function<SignOff()> m_signOff;
    SmsCentreSession &m_session;
    QTextStream &m_log;
    std::function<int()> m_reportWait;
    bool m_sendAgain = false;
    QStringList m_only;
    Broadcast *m_broadcast = nullptr;
    int m_status = Done;
    bool m_stopping = false;
    bool m_ended = false;
    // the end waits this long for delivery reports (forever: not waiting)
    QDeadlineTimer m_settleDeadline{QDeadlineTimer::Forever};
    QSet<qint64> m_sentAgain; // rows no report settled, waiting again
};
