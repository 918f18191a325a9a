#include "smscentre/replyworker.h"

#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/tfmodul.h"
#include "common/transaction.h"
#include "smscentre/smscentrequeries.h"

#include <QAtomicInt>
#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
QAtomicInt replySerial;
}

ReplyWorker::ReplyWorker(const Clock &clock, SignOffFor signOffFor, QObject *parent)
    : QObject(parent), m_clock(clock), m_signOffFor(std::move(signOffFor)),
      m_connectionName(u"replies-%1"_s.arg(replySerial.fetchAndAddRelaxed(1)))
{
    qRegisterMetaType<IncomingSms>();
    qRegisterMetaType<AutoReply::Outcome>();
    qRegisterMetaType<QList<SentLog::Pending>>();
}

ReplyWorker::~ReplyWorker()
{
    close();
}

void ReplyWorker::setDatabase(const QString &location)
{
    close();
    m_location = location;
}

bool ReplyWorker::ensureOpen(QString *reason, QString *detail)
{
    if (m_autoReply)
        return true;
    if (m_location.isEmpty()) {
        *reason = u"Database belum tersambung"_s;
        detail->clear();
        return false;
    }
    DatabaseConnection::Options options;
    options.requireOurs = true;
    options.busyTimeoutMs = m_busyTimeoutMs;
    DatabaseConnection::Failure failure = DatabaseConnection::Failure::None;
    if (!DatabaseConnection::open(m_connectionName, m_location, options, detail, &failure)) {
        *reason = Tfmodul::reason(failure);
        return false;
    }
    m_queries = std::make_unique<SmsCentreQueries>(m_connectionName);
    m_autoReply = std::make_unique<AutoReply>(*m_queries, m_clock, m_signOffFor(m_connectionName));
    return true;
}

void ReplyWorker::close()
{
    m_autoReply.reset();
    m_queries.reset();
    DatabaseConnection::remove(m_connectionName);
}

bool ReplyWorker::writeResults(QString *reason, QString *detail)
{
    if (m_results.isEmpty())
        return true;
    if (!ensureOpen(reason, detail))
        return false;
    try {
        while (!m_results.isEmpty()) {
            const Result r = m_results.first();
            WriteTransaction::retrying([&] {
                WriteTransaction transaction(m_connectionName);
                SentLog::recordResult(m_connectionName, r.kode, r.result, r.attempts);
                if (r.result >= 1)
                    SentLog::noticeAccepted(m_connectionName, r.kode); // a notice's day row: issms
                transaction.commit();
            });
            m_results.removeFirst();
        }
    } catch (const AppError &e) {
        *detail = e.message();
        *reason = Tfmodul::writeProblem(e.message());
        close(); // a database that went away is opened afresh at the next try
        return false;
    }
    return true;
}

void ReplyWorker::process(const IncomingSms &sms)
{
    QString reason, detail;
    if (!writeResults(&reason, &detail) || !ensureOpen(&reason, &detail)) {
        emit notProcessed(sms, reason, detail);
        return;
    }
    try {
        const AutoReply::Outcome outcome = WriteTransaction::retrying([&] { return m_autoReply->process(sms); });
        emit processed(sms, outcome);
    } catch (const AppError &e) {
        close();
        emit notProcessed(sms, Tfmodul::writeProblem(e.message()), e.message());
    }
}

void ReplyWorker::recordResult(qint64 sentKode, int result, int attempts)
{
    m_results.append({sentKode, result, attempts});
    flush();
}

void ReplyWorker::markSending(qint64 sentKode, int attempt)
{
    QString reason, detail;
    if (!writeResults(&reason, &detail) || !ensureOpen(&reason, &detail)) {
        emit sendingMarked(sentKode, false);
        emit failed(reason, detail);
        return;
    }
    try {
        WriteTransaction::retrying([&] { SentLog::markSending(m_connectionName, sentKode, attempt); });
        emit sendingMarked(sentKode, true);
    } catch (const AppError &e) {
        close();
        emit sendingMarked(sentKode, false);
        emit failed(Tfmodul::writeProblem(e.message()), e.message());
    }
}

void ReplyWorker::queueLiveNotices()
{
    QString reason, detail;
    if (!writeResults(&reason, &detail) || !ensureOpen(&reason, &detail)) {
        emit failed(reason, detail);
        return;
    }
    try {
        const std::function<SignOff()> signOff = m_signOffFor(m_connectionName);
        const QList<SentLog::Pending> queued = WriteTransaction::retrying([&] {
            WriteTransaction transaction(m_connectionName);
            const SignOff lines = signOff();
            QList<SentLog::Pending> notices =
                SentLog::queueLiveNotices(m_connectionName, m_clock, [&](const QVariant &nama, const QVariant &jam) {
                    return SmsTexts::arrivalNotice(nama, jam, lines);
                });
            transaction.commit();
            return notices;
        });
        emit liveNoticesQueued(queued); // also when none: the look is over
    } catch (const AppError &e) {
        close();
        emit failed(Tfmodul::writeProblem(e.message()), e.message());
    }
}

void ReplyWorker::loadPending(int resendMinutes)
{
    QString reason, detail;
    if (!writeResults(&reason, &detail) || !ensureOpen(&reason, &detail)) {
        emit failed(reason, detail);
        return;
    }
    try {
        const QList<SentLog::Pending> expired =
            WriteTransaction::retrying([&] { return SentLog::expireOld(m_connectionName, m_clock); });
        QList<SentLog::Pending> unconfirmed;
        const QList<SentLog::Pending> pending = WriteTransaction::retrying([&] {
            WriteTransaction transaction(m_connectionName);
            QList<SentLog::Pending> sending = SentLog::toSend(m_connectionName, m_clock, resendMinutes, &unconfirmed);
            transaction.commit();
            return sending;
        });
        emit pendingLoaded(pending, expired, unconfirmed);
    } catch (const AppError &e) {
        close();
        emit failed(Tfmodul::writeProblem(e.message()), e.message());
    }
}

void ReplyWorker::flush()
{
    QString reason, detail;
    if (!writeResults(&reason, &detail))
        emit failed(reason, detail);
}
