#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

// The AT modem simulator (atmodemsim.py) as a test fixture: starts it on a pseudo-terminal of its
// own, sends it commands and collects what it reports.
class SimulatedModem : public QObject
{
    Q_OBJECT

public:
    explicit SimulatedModem(const QString &transcript, QObject *parent = nullptr);
    ~SimulatedModem() override;

    // Before start: the port is also reachable as this symbolic link, which follows it when the
    // modem is unplugged ({"cmd": "unplug"}) and plugged in again ({"cmd": "plug"}).
    void setLink(const QString &path) { m_link = path; }
    // Before start: how long each accepted send takes (a network's pace).
    void setSendSeconds(double seconds) { m_sendSeconds = seconds; }
    // Starts the simulator and waits for its port; false when it did not come up.
    bool start();
    // Why start() failed, in words (no pseudo-terminals, no Python).
    QString error() const { return m_error; }
    // The port's device, for connectionParameter.
    QString device() const { return m_device; }

    // Sends a command and waits until it has taken effect.
    bool command(const QJsonObject &command);
    // Puts an SMS into the modem's storage; notify announces each part with +CMTI. Returns the
    // storage indexes, or an empty list when the simulator did not confirm.
    QList<int> deliver(const QString &sender, const QString &text, const QString &coding, bool notify, int parts = 0);

    // The reports of one kind ("sent", "deleted", ...) so far.
    QList<QJsonObject> events(const QString &kind) const;
    // Waits until there are at least count reports of kind.
    bool waitFor(const QString &kind, qsizetype count, int timeoutMs = 10000);

private:
    void readOutput();

    QString m_transcript;
    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_events;
    QString m_device;
    QString m_error;
    QString m_link;
    double m_sendSeconds = 0;
};
