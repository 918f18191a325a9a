#pragma once

#include "smscentre/centredatabase.h"
#include "smscentre/modemsettings.h"
#include "smscentre/outbox.h"
#include "smscentre/smsresponder.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class Clock;
class SmsModem;

// The SMS centre at work, as the window, the unattended service and a broadcast of its own share
// it. It holds the centre's database (its thread), the responder that answers received SMS, the
// outbox that sends every SMS, and the one list of modems: each made from its settings (or given
// already open), connected (and, when asked, connected again after a failure), sending as soon as
// it is up. Each SMS a modem receives goes straight to the responder unless the owner says not now
// (setAccepting). While announced and a modem is up, it tells the database this centre is alive
// (CentreHeartbeat); with live notices on, it looks every few seconds for the students marked at
// any station and queues their arrival notices.
class SmsCentreSession : public QObject
{
    Q_OBJECT

public:
    SmsCentreSession(const Clock &clock, CentreDatabase::SignOffFor signOffFor, const QString &home,
                     QObject *parent = nullptr);
    ~SmsCentreSession() override;

    CentreDatabase &database() { return m_database; }
    SmsResponder &responder() { return m_responder; }
    Outbox &outbox() { return m_outbox; }
    // The database the replies and the outbox are kept in (a file path or a server URI); empty:
    // none yet, received SMS wait for one.
    void setDatabase(const QString &location);
    // The first pause before what could not be written is tried again, and the longest.
    void setRetryDelays(int firstMs, int maxMs);

    // A modem made for the settings and added to the pool as name; not connected yet.
    SmsModem *addModem(const QString &name, const ModemSettings &settings);
    // A modem opened, owned and read elsewhere, added to the pool as name to send, at once.
    void addOpenModem(const QString &name, SmsModem *modem, int pauseMs = 0);
    // Takes a modem out of the pool and deletes it later (one it made).
    void removeModem(SmsModem *modem);
    // Adds the modems of the settings files beside firstSettingsFile (see ModemSettings::readPool)
    // not in the pool yet, the first of them too unless skipFirst; returns those added.
    QList<SmsModem *> addPool(const QString &firstSettingsFile, bool skipFirst);
    // Connects a modem. Once up it sends: the rows an earlier run left are looked at and the outbox
    // is woken. A failure is tried again after the reconnect interval when one is set. done gets
    // whether it is up, in either case.
    void connectModem(SmsModem *modem, std::function<void(bool up)> done = {});
    // How long after a failed connect a modem is tried again; 0 (the default): not by itself.
    void setReconnectInterval(int ms) { m_reconnectMs = ms; }
    int reconnectInterval() const { return m_reconnectMs; }
    // Stops the reconnects and the live notices; what is with a modem finishes.
    void stop();

    QList<SmsModem *> modems() const;
    QString nameOf(const SmsModem *modem) const;
    SmsModem *modemNamed(const QString &name) const;

    // Whether a received SMS is answered now; when not (a service on its way out), it stays on the
    // modem for the next run. Asked at each SMS; answered by default.
    void setAccepting(std::function<bool()> accepting) { m_accepting = std::move(accepting); }
    // Announced: while a modem of this centre is connected, the database says a centre sends for
    // it, so a broadcast started elsewhere queues its SMS for these modems; off (and at the end) it
    // says no more.
    void setAnnounced(bool on);
    // Live arrival notices: while on and a modem is there, the students marked at any station are
    // looked for every intervalMs and each gets his arrival notice once.
    void setLiveNotices(bool on, int intervalMs = 2000);

    // Nothing waits for the database and nothing is with a modem.
    bool isIdle() const { return m_responder.waiting() == 0 && m_outbox.isIdle(); }

signals:
    void modemError(const QString &name, const QString &text);
    // A modem's connect ended: up when SMS can be sent and received.
    void modemConnected(const QString &name, bool up);
    // A modem that worked went away (up false) or came back (up true, after downSeconds).
    void linkChanged(const QString &name, bool up, const QString &reason, qint64 downSeconds);
    // Something the operator should know that needs no dialog (the status bar, the log).
    void status(const QString &text);
    // Arrival notices recorded for students just marked, now going to the modem.
    void liveNoticesQueued(const QList<SentLog::Pending> &notices);
    // Nothing waits for the database and nothing is with a modem.
    void idle();

private:
    struct PoolModem
    {
        QString name;
        QPointer<SmsModem> modem;
        QTimer *reconnect = nullptr; // none for a modem opened elsewhere
        QDateTime lostAt;
    };
    PoolModem *find(const SmsModem *modem);
    const PoolModem *find(const SmsModem *modem) const;
    void adopt(const QString &name, SmsModem *modem, int pauseMs);
    void answer(const QString &name, SmsModem *modem);
    void lookForMarked();
    void firstBeat();
    void checkIdle();

    CentreDatabase m_database;
    Outbox m_outbox;
    SmsResponder m_responder;
    std::function<bool()> m_accepting;
    QString m_home;
    QList<PoolModem> m_modems;
    int m_reconnectMs = 0;
    bool m_stopped = false;
    QTimer m_liveTimer;
    bool m_lookingForMarked = false; // a look for new markings is with the database
    QTimer m_heartbeat;
    bool m_announced = false;
    bool m_beatSent = false;
};
