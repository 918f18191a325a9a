#pragma once

#include "common/rowset.h"
#include "smscentre/autoreply.h"
#include "smscentre/broadcast.h"
#include "smscentre/centreheartbeat.h"
#include "smscentre/modemsettings.h"
#include "smscentre/smscentrequeries.h"
#include "smscentre/smscentresession.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTextStream>
#include <QTimer>

class Clock;
class GuardedClock;
class SmsModem;
class Tfmodul;

// The SMS centre without windows, for a box with no one at it: the database and the modems the
// settings name (CModem.ini, CModem2.ini, …), every received SMS logged and answered, each step
// written to the log. It keeps
// going when a send fails, connects the modem again when it cannot be reached, and stops cleanly:
// the SMS in hand is finished and the replies with the modem get their results first.
class HeadlessService : public QObject
{
    Q_OBJECT

public:
    HeadlessService(Tfmodul &fmodul, const Clock &clock, QTextStream &log, QObject *parent = nullptr);

    // Opens the database and starts connecting the modem. False, with the reason in the log, when
    // there is no database or no modem settings.
    bool start();
    // Answers SMS until stop(), then emits finished(0).
    void stop();
    // Called before start(): instead of answering SMS, sends today's notices (daily) or this month's
    // summaries (monthly) once to those who have not had theirs (all again with sendAgain), writes
    // "N sent, k failed" (and what was skipped or left out by a stop) and each failed number to the
    // log and emits finished: 0 when every send went, 1 when one failed or the broadcast was stopped
    // before its end, 2 when the list could not be loaded or the modem not connected, NoDaySheets
    // for a daily broadcast on a day without day sheets.
    // With only: the parents of those students alone (by noinduk), again; a noinduk not on the list
    // ends it with 2 before anything is sent. Whatever may have gone (tidak pasti) is left to the
    // modems' delivery reports for a while at the end, where they come: one reported went, one
    // without a report while the modem's later SMS got theirs goes again; the rest is named in the
    // log with how to send to them alone.
    void broadcast(Broadcast::Kind kind, bool sendAgain = false, const QStringList &only = {});

    // How a broadcast ends (the program's exit status), and a service stopped.
    static constexpr int Done = 0;       // every send went (or nothing to send: a holiday); the service stopped
    static constexpr int NotAllSent = 1; // a send failed, or the broadcast was stopped before its end
    // nothing sent: the list could not be loaded, the modem not connected, a bad --only, or the
    // program could not start (its options, the modem's settings file)
    static constexpr int NothingSent = 2;
    static constexpr int NoDaySheets = 3; // a daily broadcast on a day without day sheets

    void setReconnectInterval(int ms) { m_reconnectMs = ms; }
    // The journal says when the computer's clock leaves the time clock keeps (and comes back).
    void watchClock(const GuardedClock &clock);
    // The first modem of the pool.
    SmsModem *modem() const { return m_session.modems().value(0); }

signals:
    void finished(int exitCode);

private:
    void watchSession();
    void journalReplies();
    void journalResponder();
    void connected(const QString &name, bool up);
    bool centreRunning();
    bool followCentre();
    bool openModems();
    void startBroadcast();
    QString which(const QString &name, const QString &form) const;
    static QString kindText(const QString &jenis);
    void settleUncertain();
    int reportWaitSeconds();
    void finishWhenIdle();
    void stopNow(); // the stop's time is up
    void finish(int exitCode);

    Tfmodul &m_fmodul;
    const Clock &m_clock;
    QTextStream &m_log;
    SmsCentreSession m_session;
    QSet<QString> m_failedConnects; // modems whose last connect failed
    int m_reconnectMs = 30000;
    QTimer m_stopDeadline; // a stop ends within it whatever the modem does
    QTimer m_centreWatch;  // a broadcast through the running centre: whether it still runs
    QTimer m_clockWatch;
    qint64 m_clockJump = 0; // the last one the journal told
    CentreHeartbeat::Watch m_centre;
    // A broadcast whose modem another centre holds: how long it waits for that centre to send.
    static constexpr int HeldWaitMs = 10 * 60 * 1000;
    QDeadlineTimer m_heldWait{QDeadlineTimer::Forever}; // forever: not waiting for a centre that holds the modem
    bool m_sendAgain = false;
    QStringList m_only; // --only: these students' parents alone
    // the end of a broadcast waits this long for delivery reports (forever: not waiting)
    QDeadlineTimer m_settleDeadline{QDeadlineTimer::Forever};
    bool m_settled = false;
    QSet<qint64> m_sentAgain; // rows no report settled, waiting again
    bool m_finished = false;
    bool m_stopping = false;
    int m_exitCode = Done; // a broadcast's, once it has ended
    // a broadcast waits for the connect
    std::optional<Broadcast::Kind> m_broadcastKind;
    Broadcast *m_broadcast = nullptr;
};
