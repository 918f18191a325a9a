#pragma once

#include "gammusettings.h"
#include "smsmodem.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <gammu.h>

class QTimer;
class RunningDeadline;

// Owns one libgammu state machine and makes every call to it, on the thread it lives in; keeps
// the received messages that wait for their handler and the ones handled but still on the modem.
class GammuSession : public QObject
{
    Q_OBJECT

public:
    explicit GammuSession(QObject *parent = nullptr);
    ~GammuSession() override;

    // Everything below runs on the session's thread, except cancel and shutDown.

    // Closes any open connection, opens the modem, reads its identity and the SMS centre number,
    // asks for new-SMS notifications and reads the folders once.
    void open(quint64 job, const GammuSettings &settings);
    // Sends text to number, in as many parts as it needs; reopens the modem first when the last
    // operation left it in doubt.
    void send(quint64 job, const QString &number, const QString &text, int limitMs, bool report = false,
              const SmsModem::Starting &starting = {}, const SmsModem::Handed &handed = {});
    // The handler's word on a message delivered by received: ok releases it (deleted from the
    // modem when deleteIt), not ok makes the next read deliver it again.
    void handled(int folder, int location, bool ok, bool deleteIt);
    // Reads the folders every interval besides the notifications.
    void setPollInterval(int ms);
    // Drops the connection; the session can be deleted afterwards from any thread.
    void close();

    // Thread-safe: the caller no longer waits for job. A job not started yet is skipped; a
    // running one is aborted and the connection reopened before the next operation.
    void cancel(quint64 job);
    // Thread-safe: abort whatever runs and skip every job still queued.
    void shutDown();
    // The parts gammu makes of text for sending (GSM 7-bit where it fits, else UCS-2), at most
    // GsmAlphabet::MaxParts of them; false, with the operator's reason, for a longer text or one
    // gammu cannot encode. Any thread.
    static bool encodeText(const QString &text, GSM_MultiSMSMessage *parts, QString *error);
    // The text of parts put together again, as a phone shows it. Any thread.
    static QString decodedText(GSM_MultiSMSMessage *parts);
    // Thread-safe: a job was queued for this session. While one waits, the port is not read for
    // notifications (a read waits up to 50 ms for bytes): the job goes first.
    void jobQueued() { ++m_queuedJobs; }

    // The failure text of an operation that ran out of time.
    static QString timeoutText();

signals:
    // A job begins now (its time limit runs from here, not from when it was queued).
    void started(quint64 job);
    void opened(quint64 job, bool ok, const QString &error, const QString &manufacturer, const QString &model,
                const QString &imei);
    // references: the modem's message reference of each part, in order; empty when none
    // mayHaveGone: not ok, but the modem was given the whole text (or a part of it) before it
    // failed to answer: the SMS may have reached the phone.
    void sent(quint64 job, bool ok, const QString &error, const QList<int> &references, bool mayHaveGone);
    // A delivery report the modem holds (see SmsModem::statusReport); deleted from it afterwards.
    void statusReport(int reference, const QString &number, bool delivered, const QString &time);
    void received(const IncomingSms &sms);
    // A failure of the background work (reading the folders, deleting, reconnecting).
    void failed(const QString &error);
    // The port of a modem that worked went away (a pulled USB cable, a modem that stopped
    // answering): up false, once, with the reason for the operator; up true once it is open again.
    void linkChanged(bool up, const QString &reason);

private:
    struct StateDeleter
    {
        void operator()(GSM_StateMachine *s) const;
    };
    using State = std::unique_ptr<GSM_StateMachine, StateDeleter>;

    // A message given to the handler: where its parts are and what it was.
    struct Delivered
    {
        QList<std::pair<int, int>> parts; // folder, location
        QString fingerprint;
    };

    bool beginJob(quint64 job);
    bool endJob();
    bool connectState(const GammuSettings &settings, QString *error);
    void dropState();
    bool ensureOpen(QString *error);
    bool sendText(const QString &number, const QString &text, RunningDeadline &deadline, QString *error);
    bool sendPart(GSM_SMSMessage *part, RunningDeadline &deadline, QString *error);
    bool m_mayHaveGone = false; // the send under way gave the modem a whole part
    SmsModem::Handed m_handed;  // ... and says so once, at its first part
    void tick();
    void poll();
    void readFolders();
    // The messages GSM_LinkSMS makes are freed as gammu allocates them.
    struct FreeDeleter
    {
        void operator()(GSM_MultiSMSMessage *p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<GSM_MultiSMSMessage>> listFolders(bool *complete);
    void deliverLinked(const std::vector<std::unique_ptr<GSM_MultiSMSMessage, FreeDeleter>> &messages, bool complete);
    void deleteHandled();
    void statusReportRead(const GSM_SMSMessage &report);
    // Marks the session for reopening after a failure that leaves the port in doubt, says once that
    // the modem went away when the port itself failed, and gives the operator's text of it.
    QString noteFailure(GSM_Error error);
    QString failureText(GSM_Error error) const;
    // A failure of the background work: the session is reopened at the next poll, and a port that
    // went away is said once.
    void backgroundFailure(GSM_Error error);
    void lostLink(const QString &reason);
    GSM_Debug_Info *debugInfo() const;

    static void incomingSms(GSM_StateMachine *s, GSM_SMSMessage *sms, void *user);
    static void sendStatus(GSM_StateMachine *s, int status, int reference, void *user);

    State m_state;
    GammuSettings m_settings;
    bool m_haveSettings = false;
    bool m_connected = false;
    bool m_broken = false;         // the last operation timed out or was aborted: reopen before the next
    bool m_lost = false;           // the port went away while the background work used it; said once
    mutable int m_lastLogged = -1; // the gammu error last written to the log while the port is lost
    GSM_SMSC m_smsc{};
    bool m_readRequested = false;
    int m_sendStatus = 0; // while a part waits: -2 pending, else the modem's status (0: sent)
    bool m_requestReport = false;
    QList<int> m_references;      // of the parts the modem accepted so far
    QSet<QString> m_reportsGiven; // "folder:location" of delivery reports given, until deleted

    QHash<QString, Delivered> m_delivered; // "folder:location" of the first part -> message
    QSet<QString> m_kept;                  // fingerprints handled ok but still on the modem
    QSet<QString> m_emptied;               // "folder:location" of messages this session deleted
    QList<Delivered> m_toDelete;
    QHash<QString, QDeadlineTimer> m_incomplete; // first seen of a multipart SMS with parts missing

    QTimer *m_tickTimer = nullptr;
    QTimer *m_pollTimer = nullptr;

    // Shared with the owner's thread.
    std::mutex m_jobMutex;
    quint64 m_runningJob = 0;
    QSet<quint64> m_cancelled;
    GSM_StateMachine *m_abortTarget = nullptr;
    std::atomic<bool> m_abortRequested{false};
    std::atomic<bool> m_shuttingDown{false};
    std::atomic<int> m_queuedJobs{0};
};
