#pragma once

#include "common/databaseworker.h"
#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"
#include "smscentre/smstexts.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class Clock;
class SmsCentreQueries;

// The SMS centre's database work, on a thread of its own with a connection of its own, so a
// database that is locked, full, gone or slow never holds up the window: each SMS is logged and its
// reply queued, the outbox's rows claimed for the modems and their results and delivery reports
// kept, the rows left over from an earlier run read (those whose day is over expire first). A
// failure is reported and nothing of it is kept; the caller decides when to try again. A result
// that could not be written is kept here and written with the next piece of work.
class ReplyWorker : public DatabaseWorker
{
    Q_OBJECT

public:
    // The sign-off lines for the connection the worker writes on.
    using SignOffFor = std::function<std::function<SignOff()>(const QString &connectionName)>;

    ReplyWorker(const Clock &clock, SignOffFor signOffFor, QObject *parent = nullptr);
    ~ReplyWorker() override;

    void setBusyTimeout(int ms)
    {
        setBusyTimeoutMs(ms);
        close(); // opened again with it
    }

public slots:
    // The window's names of the auto-reply's reads, which the errors in the log begin with.
    void setShownNames(const QHash<QString, QString> &names);
    // The database to write to (a file path or a server URI); empty closes it.
    void setDatabase(const QString &location);
    void process(const IncomingSms &sms);
    // Keeps a modem's word on a claimed row; with a result the modem accepted for a notice, its day
    // row gets issms.
    void keep(const SentLog::SendResult &result);
    // Claims the rows due now for the modems named (SentLog::claim); claimed gives them, also none.
    // Rows whose day is over expire first, at most once a minute.
    void claim(const QStringList &modems);
    // A delivery report from the modem named: reported gives the row it matched, 0 for none.
    void report(const QString &modem, int reference, const QString &number, bool delivered);
    // After a restart, a reply or a live arrival notice that may have gone is sent again when it was
    // recorded at most this many minutes before (see SentLog::toSend, which the first claim runs,
    // once per database).
    void setResendMinutes(int minutes) { m_resendMinutes = minutes; }
    // How long the modem named waits for a delivery report before an SMS that may have gone from it
    // goes again (see SentLog::settleByReports); 0 (the default): never.
    void setReportWait(const QString &modem, int seconds) { m_reportWait.insert(modem, seconds); }
    // Records the arrival notices of the students marked since the last look (SentLog::
    // queueLiveNotices); liveNoticesQueued gives them, also none.
    void queueLiveNotices();
    // Writes what is kept; the caller waits for it before the thread ends.
    void flush();
    // Whether the claimed row kode is still to go with its modem (SentLog::stillClaimed); false
    // also when the database cannot say.
    bool stillClaimed(qint64 kode);
    // The modem had the whole text of the claimed row kode now (SentLog::markHanded): written at
    // once, or before anything else once the database is back.
    void markHanded(qint64 kode);
    // This centre is alive (CentreHeartbeat), or stops.
    void heartbeat(bool alive);
    // Rows another program's modems send: settledRows gives those whose try is over.
    void follow(const QList<qint64> &kodes);

signals:
    void processed(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    // reason for the operator, detail (the engine's text) for the log
    void notProcessed(const IncomingSms &sms, const QString &reason, const QString &detail);
    void pendingLoaded(const QList<SentLog::Pending> &pending, const QList<SentLog::Pending> &expired,
                       const QList<SentLog::Pending> &unconfirmed);
    void claimed(const QList<SentLog::Pending> &rows);
    // A claim could not be made; the outbox tries again at its next look.
    void claimFailed(const QString &reason, const QString &detail);
    void reported(qint64 sentKode, const QString &modem, int reference, const QString &number, bool delivered);
    void expiredRows(const QList<SentLog::Pending> &rows);
    // SMS that may have gone, which no delivery report said went: waiting again.
    void unreportedRows(const QList<SentLog::Pending> &rows);
    void liveNoticesQueued(const QList<SentLog::Pending> &notices);
    void settledRows(const QList<SentLog::Settled> &rows);
    void failed(const QString &reason, const QString &detail);

private:
    bool ensureOpen(QString *reason, QString *detail);
    void close();
    bool ready(QString *reason, QString *detail);
    template <typename Kept, typename Write>
    bool writeKept(QList<Kept> &kept, Write write, QString *reason, QString *detail);
    bool writeResults(QString *reason, QString *detail);
    bool recover(QString *reason, QString *detail);
    void settleByReports(const QDateTime &now);

    const Clock &m_clock;
    SignOffFor m_signOffFor;
    std::unique_ptr<SmsCentreQueries> m_queries;
    QHash<QString, QString> m_shownNames;
    std::unique_ptr<AutoReply> m_autoReply;
    QList<SentLog::SendResult> m_results;         // modem results not written yet
    QList<QPair<qint64, QDateTime>> m_handedRows; // rows the modem had, not written yet
    QDateTime m_lastExpiry;
    QDateTime m_lastSettle;
    QHash<QString, int> m_reportWait;
    QDate m_untoldLookedOn;       // the day whose arrivals never told were last looked for
    bool m_recovered = false;     // what the last run left is settled
    qint64 m_lastKodeBefore = -1; // the newest sent-log row when this run first opened the database
    int m_resendMinutes = SentLog::DefaultResendMinutes;
    struct Report
    {
        QString modem;
        int reference;
        QString number;
        bool delivered;
    };
    QList<Report> m_reports; // delivery reports not written yet
    bool writeReports(QString *reason, QString *detail);
};
