#pragma once

#include "common/rowset.h"
#include "smscentre/autoreply.h"
#include "smscentre/broadcastrun.h"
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
    // summaries (monthly) once (see BroadcastRun) and emits finished with its status.
    void broadcast(Broadcast::Kind kind, bool sendAgain = false, const QStringList &only = {});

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
    void broadcastEnded();
    int exitCode() const;
    QString which(const QString &name, const QString &form) const;
    static QString kindText(const QString &jenis);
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
    bool m_finished = false;
    bool m_stopping = false;
    // the broadcast this run sends instead of answering SMS (none: the service); it starts once a
    // modem is connected
    BroadcastRun *m_broadcast = nullptr;
};
