#pragma once

#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"
#include "smscentre/smstexts.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class Clock;
class SmsCentreQueries;

// The database work of the keyword auto-reply, on a thread of its own with a connection of its
// own, so a database that is locked, full, gone or slow never holds up the window: each SMS is
// logged and its reply recorded, each modem result kept, the replies left over from an earlier run
// read (those whose day is over expire first). A failure is reported and nothing of it is kept;
// the caller decides when to try again. A result that could not be written is kept here and
// written with the next piece of work.
class ReplyWorker : public QObject
{
    Q_OBJECT

public:
    // The sign-off lines for the connection the worker writes on.
    using SignOffFor = std::function<std::function<SignOff()>(const QString &connectionName)>;

    ReplyWorker(const Clock &clock, SignOffFor signOffFor, QObject *parent = nullptr);
    ~ReplyWorker() override;

    void setBusyTimeout(int ms)
    {
        m_busyTimeoutMs = ms;
        close(); // opened again with it
    }

public slots:
    // The database to write to (a file path or a server URI); empty closes it.
    void setDatabase(const QString &location);
    void process(const IncomingSms &sms);
    void recordResult(qint64 sentKode, int result, int attempts);
    // Marks a recorded SMS as handed to the modem for its attempt-th try; sendingMarked says whether
    // it could be, and only then does it go.
    void markSending(qint64 sentKode, int attempt);
    // Reads what is to be sent after a start (see SentLog::toSend); a reply that may have gone is
    // sent again when it was recorded at most resendMinutes before.
    void loadPending(int resendMinutes = SentLog::DefaultResendMinutes);
    // Records the arrival notices of the students marked since the last look (SentLog::
    // queueLiveNotices); liveNoticesQueued gives them, also none.
    void queueLiveNotices();
    // Writes what is kept; the caller waits for it before the thread ends.
    void flush();

signals:
    void processed(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    // reason for the operator, detail (the engine's text) for the log
    void notProcessed(const IncomingSms &sms, const QString &reason, const QString &detail);
    void pendingLoaded(const QList<SentLog::Pending> &pending, const QList<SentLog::Pending> &expired,
                       const QList<SentLog::Pending> &unconfirmed);
    void sendingMarked(qint64 sentKode, bool marked);
    void liveNoticesQueued(const QList<SentLog::Pending> &notices);
    void failed(const QString &reason, const QString &detail);

private:
    bool ensureOpen(QString *reason, QString *detail);
    void close();
    bool writeResults(QString *reason, QString *detail);

    const Clock &m_clock;
    SignOffFor m_signOffFor;
    QString m_location;
    QString m_connectionName;
    int m_busyTimeoutMs = 5000;
    std::unique_ptr<SmsCentreQueries> m_queries;
    std::unique_ptr<AutoReply> m_autoReply;
    struct Result
    {
        qint64 kode;
        int result;
        int attempts;
    };
    QList<Result> m_results; // modem results not written yet
};

Q_DECLARE_METATYPE(AutoReply::Outcome)
Q_DECLARE_METATYPE(QList<SentLog::Pending>)
