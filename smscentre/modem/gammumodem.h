#pragma once

#include "gammusettings.h"
#include "runningdeadline.h"
#include "smsmodem.h"

#include <QHash>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

class GammuSession;
class QTimer;

// The SMS modem through libgammu's AT driver. connectionParameter is "DEVICE, SPEED"
// ("/dev/ttyUSB0, 115200"; without a speed 115200); connectionMode and connectionProtocol are not
// used, the modem is always spoken to in AT commands. The modem is driven on a thread of its own;
// open() and send() answer within timeLimit() whatever the modem does, and a modem that let a
// call run out of time is opened again before the next one. Received SMS come from the modem's
// notifications and from a read of all folders at open() and every pollInterval().
class GammuModem : public SmsModem
{
    Q_OBJECT

public:
    explicit GammuModem(QObject *parent = nullptr);
    ~GammuModem() override;

    void open(Result done) override;
    QString manufacturer() const override { return m_manufacturer; }
    QString model() const override { return m_model; }
    QString imei() const override { return m_imei; }
    void send(const QString &number, const QString &text, Result done) override;
    // Emits errorReported(lastError()).
    void reportError() override;
    QString lastError() const override { return m_lastError; }
    void reportHandled(const IncomingSms &sms, bool ok) override;

    // How long open() and each send() may take; 60 s for open() and 25 s for each part of a send
    // unless set (a GSM send takes a few seconds, the simulator's slowest normal one under 2 s): a send that hangs
    // holds the SMS behind it no longer, and the modem is opened afresh before the next.
    void setTimeLimit(int ms)
    {
        m_timeLimitMs = ms;
        m_sendLimitMs = ms;
    }
    void setSendTimeLimit(int ms) { m_sendLimitMs = ms; }
    int timeLimit() const { return m_timeLimitMs; }
    // How often all folders are read besides the notifications; 5 s unless set.
    void setPollInterval(int ms);
    int pollInterval() const { return m_pollIntervalMs; }
    // A file for gammu's trace of the conversation with the modem, from the next open() on.
    void setLogFile(const QString &path) { m_logFile = path; }

    // connectionParameter as gammu's settings; false with a reason when it cannot be used.
    static bool parseParameter(const QString &parameter, GammuSettings *settings, QString *error);

private:
    quint64 startRequest(Result done, int limitMs);
    void finishRequest(quint64 job, bool ok, const QString &error);

    struct Request
    {
        Result done;
        QTimer *timer = nullptr; // looks at the limit ten times a second once the session begins
        int limitMs = 0;
        std::optional<RunningDeadline> limit; // from the session's start of the job
        // set by the session's thread the moment the modem has the whole text of a send: past the
        // limit from then on, the SMS may have gone
        std::shared_ptr<std::atomic_bool> handed;
    };

    QThread m_thread;
    GammuSession *m_session = nullptr;
    QHash<quint64, Request> m_requests;
    quint64 m_lastJob = 0;
    int m_timeLimitMs = 60000;
    int m_sendLimitMs = 25000;
    int m_pollIntervalMs = 5000;
    QString m_logFile;
    QString m_manufacturer;
    QString m_model;
    QString m_imei;
    QString m_lastError;
};
