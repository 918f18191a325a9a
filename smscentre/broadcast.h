#pragma once

#include "common/rowset.h"
#include "smscentre/outbox.h"
#include "smscentre/smstexts.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class Clock;

// Sends every parent of a list the day's arrival notice or the month's summary, from the list's
// current row (a start index) to its end (the list is not rewound: a second run over a list past
// its end sends nothing). The list is plain rows; a window showing it follows currentRowChanged and
// rowValuesChanged. Each row is queued in the outbox (the sent log) and the outbox's modems send it behind
// any reply or live notice; a few rows per modem are queued ahead, so the modems never wait and a
// stop leaves little to cancel, and the broadcast follows their results without blocking. A daily
// notice a modem accepted marks its day row (issms). A student who has not arrived gets the
// not-yet-arrived text, never "Masuk Pukul" with an empty time. Notices of the kind still waiting
// from an earlier, interrupted run are replaced by this one's.
class Broadcast : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Daily, Monthly };

    Broadcast(Kind kind, QString connectionName, const Clock &clock, std::function<SignOff()> signOff,
              QObject *parent = nullptr);

    // The columns a list of the kind must have.
    static QList<FieldDef> fields(Kind kind);
    // Today's rows (daily) or this month's (monthly); errors begin with name. Throws AppError.
    static RowSet load(Kind kind, const QString &connectionName, const Clock &clock,
                       const QString &name = QStringLiteral("ADOQuery1"));
    // The list to send to, and the row to begin at.
    void setList(RowSet rows, int currentRow = 0);
    const RowSet &list() const { return m_list; }
    // The row the next run begins at (the operator's choice in a window); not while running.
    void setCurrentRow(int row);
    int currentRow() const { return int(m_current); }
    // Why today is no school day (a holiday's name, "hari Minggu") when a daily broadcast must not
    // run, else empty. Throws AppError.
    static QString holidayToday(Kind kind, const QString &connectionName, const Clock &clock);

    // The sender; without one, or while none of its modems is connected, every row is recorded as
    // failed (as a modem that cannot be reached answers).
    void setOutbox(Outbox *outbox);
    // Skip the students who had this notice already (today's notice, this month's summary) as the
    // sent log and the day rows tell: a broadcast run again after an interruption reaches only
    // those still without it. Off by default: the windows send from the current row to the end.
    void setSkipAlreadySent(bool skip) { m_skipAlreadySent = skip; }
    // Each notice goes also where the last one may have gone (SentLog::record's resend).
    void setResendUncertain(bool on) { m_resendUncertain = on; }
    void start();
    // Ends the broadcast: the rows still waiting are cancelled, those with a modem finish;
    // finished() follows.
    void stop();
    bool isRunning() const { return m_running; }
    int total() const { return m_total; }
    int sent() const { return m_sent; }
    int failedCount() const { return m_failed; }
    int uncertainCount() const { return m_uncertain; }
    // Rows neither sent nor skipped: what a stop left out.
    int notSent() const { return m_total - m_sent - m_skipped; }
    // Rows left out because the parent had the notice already.
    int skipped() const { return m_skipped; }
    // Rows queued and not finished yet.
    int outstanding() const { return int(m_outstanding.size()); }
    // "3 sent, 0 failed", with what was skipped and what a stop left out.
    QString summary() const;

signals:
    // done: the rows finished so far (sent, or failed after their last try), failed of them failed.
    void progress(int done, int total, int failed);
    // One SMS the modem answered for: where it went and whether the modem took it.
    void sentOne(const QString &number, bool accepted);
    // The list is past its end. lastAccepted: the modem took the last send, or nothing was sent.
    void finished(bool lastAccepted);
    // The network's delivery reports of this run's SMS so far.
    void reportsChanged(int delivered, int notDelivered);
    // A database failure ended the broadcast at the current row.
    void stopped(const QString &message);
    // The row to be queued next (the list's size once past its end).
    void currentRowChanged(int row);
    // Values of a row changed by what the notice told (issms, jam_masuk, sakit, izin).
    void rowValuesChanged(int row, const QVariantMap &values);

private:
    void queueMore();
    bool queueCurrent();
    bool hadItAlready() const;
    QString jenis() const;
    void rowFinished(const SentLog::Pending &row, bool accepted, bool willRetry);
    void finishIfDone();
    void refreshRow(int listRow, bool accepted);
    // A modem is connected to send with; without one each row is recorded as failed at once.
    bool canSend() const;
    int window() const;

    Kind m_kind;
    QString m_connectionName;
    RowSet m_list;
    qsizetype m_current = 0; // the row to be queued next
    const Clock &m_clock;
    std::function<SignOff()> m_signOff;
    QPointer<Outbox> m_outbox;
    QHash<qint64, int> m_outstanding; // queued rows -> their list row
    QSet<qint64> m_queued;            // every row this run queued, for its delivery report
    int m_delivered = 0;
    int m_notDelivered = 0;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_resendUncertain = false;
    bool m_skipAlreadySent = false;
    QSet<QString> m_alreadySent; // students (case-folded numbers) who had it
    int m_skipped = 0;
    int m_total = 0;
    int m_sent = 0;
    int m_failed = 0;
    int m_uncertain = 0; // of m_sent: the modem had the text and did not answer
    bool m_lastAccepted = true;
};
