#pragma once

#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"
#include "smscentre/smstexts.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class Clock;
class ReplyWorker;

// The SMS centre's database: its own thread with its own connection, so a database that is locked,
// full, gone or slow never holds up the window or a modem. Each verb hands one piece of work to that
// thread and returns at once; what comes of it comes back as a signal on the caller's thread. A
// failure is reported and nothing of it is kept; a modem's result that could not be written is kept
// on that thread and written with the next piece of work, or after a pause that grows (2 s, 4 s, …
// up to half a minute) when no work comes. At the end, what was handed over is written before the
// thread ends, and a centre that said it was alive says it is no more.
class CentreDatabase : public QObject
{
    Q_OBJECT

public:
    // The sign-off lines for the connection the thread writes on.
    using SignOffFor = std::function<std::function<SignOff()>(const QString &connectionName)>;

    CentreDatabase(const Clock &clock, SignOffFor signOffFor, QObject *parent = nullptr);
    ~CentreDatabase() override;

    // The database to write to (a file path or a server URI); empty closes it.
    void setDatabase(const QString &location);
    // The window's names of the auto-reply's reads, which the errors in the log begin with.
    void setShownNames(const QHash<QString, QString> &names);
    // How long one try waits for another program's write lock.
    void setBusyTimeout(int ms);
    // After a restart, a reply or a live arrival notice that may have gone is sent again when it was
    // recorded at most this many minutes before (0: never); the SMS centre's "KirimUlangMenit".
    void setResendMinutes(int minutes);
    // How long the delivery reports of the modem named may take before an SMS that may have gone
    // from it goes again (0: never); the modem's "LaporanTungguDetik" where it asks for reports.
    void setReportWait(const QString &modem, int seconds);
    // The first pause before what could not be written is tried again, and the longest.
    void setRetryDelays(int firstMs, int maxMs);

    // Logs a received SMS and queues its reply: logged or notLogged.
    void log(const IncomingSms &sms);
    // Claims the rows due now for the modems named (SentLog::claim): claimed, also with none.
    void claim(const QStringList &modems);
    // Keeps a modem's word on a claimed row; then, when given, runs on context's thread once it is
    // kept (or kept back for later).
    void keep(const SentLog::SendResult &result, QObject *context = nullptr, std::function<void()> then = {});
    // A delivery report from the modem named: reported.
    void report(const QString &modem, int reference, const QString &number, bool delivered);
    // Rows another centre's modems send: settled gives those whose try is over.
    void follow(const QList<qint64> &kodes);
    // Records the arrival notices of the students marked since the last look: liveNoticesQueued.
    void queueLiveNotices();
    // This centre is alive (CentreHeartbeat), or stops.
    void heartbeat(bool alive);

    // For a modem's own thread, just before a claimed row goes out: whether the row kode is still
    // this centre's to send. False when the database cannot say in time or its thread has ended.
    std::function<bool()> stillClaimedCheck(qint64 kode) const;
    // For a modem's own thread, once it has the whole text of the row kode: from then on the row
    // may have gone (written at once, or before anything else once the database is back).
    std::function<void()> handedMark(qint64 kode) const;

signals:
    void logged(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    // reason for the operator, detail (the engine's text) for the log
    void notLogged(const IncomingSms &sms, const QString &reason, const QString &detail);
    // The first claim on a database read the rows an earlier run left: those that go again, those
    // whose day was over, those that may have gone and are not sent again.
    void leftoversRead(const QList<SentLog::Pending> &pending, const QList<SentLog::Pending> &expired,
                       const QList<SentLog::Pending> &unconfirmed);
    void claimed(const QList<SentLog::Pending> &rows);
    // A claim could not be made; the rows stay queued.
    void claimFailed(const QString &reason, const QString &detail);
    void reported(qint64 sentKode, const QString &modem, int reference, const QString &number, bool delivered);
    void expired(const QList<SentLog::Pending> &rows);
    // SMS that may have gone, which no delivery report said went: waiting again.
    void unreported(const QList<SentLog::Pending> &rows);
    void settled(const QList<SentLog::Settled> &rows);
    void liveNoticesQueued(const QList<SentLog::Pending> &notices);
    // Something handed over could not be written; it is tried again after a pause.
    void writeFailed(const QString &reason, const QString &detail);

private:
    template <typename Work> void post(Work work);

    QThread m_thread;
    ReplyWorker *m_worker; // lives on m_thread
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    QTimer m_retry;
    int m_firstDelayMs = 2000;
    int m_maxDelayMs = 30000;
    int m_delayMs = 2000;
    bool m_beating = false; // the last word on the heartbeat was alive
};
