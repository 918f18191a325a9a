#pragma once

#include "smscentre/modemsettings.h"
#include "smscentre/smsresponder.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Clock;
class QTimer;
class SmsModem;

// The SMS centre at work, as the window and the unattended service share it: the responder that
// logs and answers received SMS (with its database worker), the outbox that sends every SMS, and
// the modems of the pool, each made from its settings, connected (and, when asked, connected again
// after a failure), sending as soon as it is up. Each SMS a modem receives goes straight to the
// responder, which logs and answers it, unless the owner says not now (setAccepting).
class SmsCentreSession : public QObject
{
    Q_OBJECT

public:
    SmsCentreSession(const Clock &clock, ReplyWorker::SignOffFor signOffFor, const QString &home,
                     QObject *parent = nullptr);

    SmsResponder &responder() { return m_responder; }
    Outbox &outbox() { return m_responder.outbox(); }
    // The database the replies and the outbox are kept in (a file path or a server URI).
    void setDatabase(const QString &location) { m_responder.setDatabase(location); }

    // A modem made for the settings and added to the pool as name; not connected yet.
    SmsModem *addModem(const QString &name, const ModemSettings &settings);
    // Takes a modem out of the pool and deletes it later.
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

signals:
    void modemError(const QString &name, const QString &text);
    // A modem's connect ended: up when SMS can be sent and received.
    void modemConnected(const QString &name, bool up);
    // A modem that worked went away (up false) or came back (up true, after downSeconds).
    void linkChanged(const QString &name, bool up, const QString &reason, qint64 downSeconds);

private:
    struct PoolModem
    {
        QString name;
        QPointer<SmsModem> modem;
        QTimer *reconnect = nullptr;
        QDateTime lostAt;
    };
    PoolModem *find(const SmsModem *modem);
    const PoolModem *find(const SmsModem *modem) const;

    SmsResponder m_responder;
    std::function<bool()> m_accepting;
    QString m_home;
    QList<PoolModem> m_modems;
    int m_reconnectMs = 0;
    bool m_stopped = false;
};
