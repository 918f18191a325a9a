#include "smscentre/replyworker.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaseproblem.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "smscentre/centreheartbeat.h"
#include "smscentre/daynotice.h"
#include "smscentre/smscentrequeries.h"

#include <QDebug>

using namespace Qt::StringLiterals;

ReplyWorker::ReplyWorker(const Clock &clock, SignOffFor signOffFor, QObject *parent)
    : DatabaseWorker(u"replies"_s, parent), m_clock(clock), m_signOffFor(std::move(signOffFor))
{
    setBusyTimeoutMs(5000);
    qRegisterMetaType<IncomingSms>();
    qRegisterMetaType<AutoReply::Outcome>();
    qRegisterMetaType<QList<SentLog::Pending>>();
    qRegisterMetaType<SentLog::SendResult>();
    qRegisterMetaType<QList<SentLog::Settled>>();
}

ReplyWorker::~ReplyWorker()
{
    close();
}

void ReplyWorker::setShownNames(const QHash<QString, QString> &names)
{
    m_shownNames = names;
    if (m_queries)
        m_queries->setShownNames(names);
}

void ReplyWorker::setDatabase(const QString &location)
{
    close();
    if (location != this->location()) {
        m_recovered = false; // another database: what its last run left is read at the first claim
        m_lastKodeBefore = -1;
    }
    setLocation(location);
    // opened now, so the rows this run queues are told from those the last run left
    QString reason, detail;
    if (!location.isEmpty() && !ensureOpen(&reason, &detail))
        qWarning().noquote() << "SMS centre: the database is not open yet:" << reason << detail;
}

bool ReplyWorker::ensureOpen(QString *reason, QString *detail)
{
    if (m_autoReply)
        return true;
    if (location().isEmpty()) {
        *reason = u"Database belum tersambung"_s;
        detail->clear();
        return false;
    }
    DatabaseConnection::Failure failure = DatabaseConnection::Failure::None;
    if (!openConnection(detail, &failure)) {
        *reason = DatabaseProblem::reason(failure);
        return false;
    }
    m_queries = std::make_unique<SmsCentreQueries>(connectionName());
    m_queries->setShownNames(m_shownNames);
    if (!m_recovered && m_lastKodeBefore < 0) {
        // the rows that were there when this run first opened the database: an earlier run's
        try {
            m_lastKodeBefore =
                SqlStatement::scalar(connectionName(), u"select coalesce(max(kode), 0) from tsmskeluar"_s).toLongLong();
        } catch (const AppError &e) {
            *detail = e.message();
            *reason = DatabaseProblem::writeProblem(e.message());
            close();
            return false;
        }
    }
    m_autoReply = std::make_unique<AutoReply>(*m_queries, m_clock, m_signOffFor(connectionName()));
    return true;
}

void ReplyWorker::close()
{
    m_autoReply.reset();
    m_queries.reset();
    closeConnection();
}

// Writes what is kept, oldest first, each in a transaction of its own; a failure keeps the rest for
// the next try.
template <typename Kept, typename Write>
bool ReplyWorker::writeKept(QList<Kept> &kept, Write write, QString *reason, QString *detail)
{
    if (kept.isEmpty())
        return true;
    if (!ensureOpen(reason, detail))
        return false;
    try {
        while (!kept.isEmpty()) {
            write(kept.first());
            kept.removeFirst();
        }
    } catch (const AppError &e) {
        *detail = e.message();
        *reason = DatabaseProblem::writeProblem(e.message());
        close(); // a database that went away is opened afresh at the next try
        return false;
    }
    return true;
}

bool ReplyWorker::writeResults(QString *reason, QString *detail)
{
    // a row's result after the mark that its modem had it
    const bool handed = writeKept(
        m_handedRows,
        [this](const QPair<qint64, QDateTime> &row) {
            WriteTransaction::retrying([&] {
                WriteTransaction transaction(connectionName());
                SentLog::markHanded(connectionName(), row.second, row.first);
                transaction.commit();
            });
        },
        reason, detail);
    return handed && writeKept(
                         m_results,
                         [this](const SentLog::SendResult &r) {
                             WriteTransaction::retrying([&] {
                                 WriteTransaction transaction(connectionName());
                                 SentLog::keep(connectionName(), m_clock, r);
                                 if (r.accepted)
                                     SentLog::noticeAccepted(connectionName(), r.kode); // a notice's day row: issms
                                 transaction.commit();
                             });
                         },
                         reason, detail);
}

bool ReplyWorker::writeReports(QString *reason, QString *detail)
{
    return writeKept(
        m_reports,
        [this](const Report &r) {
            const qint64 kode = WriteTransaction::retrying([&] {
                return SentLog::recordReport(connectionName(), m_clock, r.modem, r.reference, r.number, r.delivered);
            });
            emit reported(kode, r.modem, r.reference, r.number, r.delivered);
        },
        reason, detail);
}

// Before a piece of work: what is kept is written and the database is open.
bool ReplyWorker::ready(QString *reason, QString *detail)
{
    return writeResults(reason, detail) && ensureOpen(reason, detail);
}

void ReplyWorker::process(const IncomingSms &sms)
{
    QString reason, detail;
    if (!ready(&reason, &detail)) {
        emit notProcessed(sms, reason, detail);
        return;
    }
    try {
        const AutoReply::Outcome outcome = WriteTransaction::retrying([&] { return m_autoReply->process(sms); });
        emit processed(sms, outcome);
    } catch (const AppError &e) {
        close();
        emit notProcessed(sms, DatabaseProblem::writeProblem(e.message()), e.message());
    }
}

void ReplyWorker::keep(const SentLog::SendResult &result)
{
    m_results.append(result);
    flush();
}

void ReplyWorker::claim(const QStringList &modems)
{
    QString reason, detail;
    if (!ready(&reason, &detail)) {
        emit claimFailed(reason, detail);
        emit claimed({});
        return;
    }
    // what an earlier run left is settled before any modem may claim a row: a row this run hands
    // to a modem is never taken for one the last run left with a modem
    if (!m_recovered && !recover(&reason, &detail)) {
        emit claimFailed(reason, detail);
        emit claimed({});
        return;
    }
    try {
        const QDateTime now = m_clock.now();
        // a read first: nothing due, no write (and no wait for another program's write lock)
        const bool expiryDue = !m_lastExpiry.isValid() || m_lastExpiry.secsTo(now) >= 60 || now < m_lastExpiry;
        if (expiryDue && SentLog::anyOld(connectionName(), m_clock)) {
            const QList<SentLog::Pending> old =
                WriteTransaction::retrying([&] { return SentLog::expireOld(connectionName(), m_clock); });
            if (!old.isEmpty())
                emit expiredRows(old);
        }
        if (expiryDue)
            m_lastExpiry = now;
        settleByReports(now);
        if (!SentLog::anyDue(connectionName(), m_clock)) {
            emit claimed({});
            return;
        }
        const std::function<SignOff()> signOff = m_signOffFor(connectionName());
        const QList<SentLog::Pending> rows = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connectionName());
            QList<SentLog::Pending> taken = SentLog::claim(connectionName(), m_clock, modems, signOff);
            transaction.commit();
            return taken;
        });
        emit claimed(rows);
    } catch (const AppError &e) {
        close();
        emit claimFailed(DatabaseProblem::writeProblem(e.message()), e.message());
        emit claimed({});
    }
}

// Every ten seconds, for each modem whose reports settle what may have gone: a read first.
void ReplyWorker::settleByReports(const QDateTime &now)
{
    if (m_lastSettle.isValid() && m_lastSettle.secsTo(now) < 10 && now >= m_lastSettle)
        return;
    m_lastSettle = now;
    QList<SentLog::Pending> again;
    for (auto it = m_reportWait.cbegin(); it != m_reportWait.cend(); ++it) {
        if (it.value() <= 0 || !SentLog::anyUnconfirmed(connectionName(), m_clock, it.key()))
            continue;
        again += WriteTransaction::retrying([&] {
            WriteTransaction transaction(connectionName());
            QList<SentLog::Pending> rows = SentLog::settleByReports(connectionName(), m_clock, it.key(), it.value());
            transaction.commit();
            return rows;
        });
    }
    if (!again.isEmpty())
        emit unreportedRows(again);
}

void ReplyWorker::report(const QString &modem, int reference, const QString &number, bool delivered)
{
    m_reports.append({modem, reference, number, delivered});
    flush();
}

void ReplyWorker::queueLiveNotices()
{
    QString reason, detail;
    if (!ready(&reason, &detail)) {
        emit failed(reason, detail);
        return;
    }
    try {
        const std::function<SignOff()> signOff = m_signOffFor(connectionName());
        const QList<SentLog::Pending> queued = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connectionName());
            const SignOff lines = signOff();
            // composed as the day's notice is, of a student marked today: his arrival
            const QDate today = m_clock.now().date();
            QList<SentLog::Pending> notices =
                SentLog::queueLiveNotices(connectionName(), m_clock, [&](const QVariant &nama, const QVariant &jam) {
                    return DayNotice::compose(nama, jam, 0, 0, today, lines).text;
                });
            transaction.commit();
            return notices;
        });
        // the day before, once a day: arrivals marked while no centre ran are over with their day,
        // and the journal says whose
        const QDate yesterday = m_clock.now().date().addDays(-1);
        if (m_untoldLookedOn != yesterday) {
            m_untoldLookedOn = yesterday;
            const QStringList untold = SentLog::untoldArrivals(connectionName(), yesterday);
            // a journal line stays readable: the first ones named, the rest counted
            constexpr qsizetype Named = 20;
            const QString more = untold.size() > Named ? u" and %1 more"_s.arg(untold.size() - Named) : QString();
            if (!untold.isEmpty())
                qWarning().noquote() << u"live notices: %1 arrival(s) of %2 were never told (marked while no SMS "
                                        "centre ran; a notice is for its own day): %3%4"_s.arg(untold.size())
                                            .arg(yesterday.toString(Qt::ISODate), untold.mid(0, Named).join(u", "_s),
                                                 more);
        }
        emit liveNoticesQueued(queued); // also when none: the look is over
    } catch (const AppError &e) {
        close();
        emit failed(DatabaseProblem::writeProblem(e.message()), e.message());
    }
}

// Reads what the last run left (see SentLog::toSend) once per database; false, with the reason,
// when it could not.
bool ReplyWorker::recover(QString *reason, QString *detail)
{
    if (!ready(reason, detail))
        return false;
    try {
        const QList<SentLog::Pending> expired =
            WriteTransaction::retrying([&] { return SentLog::expireOld(connectionName(), m_clock); });
        QList<SentLog::Pending> unconfirmed;
        QList<SentLog::Pending> pending = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connectionName());
            QList<SentLog::Pending> sending = SentLog::toSend(connectionName(), m_clock, m_resendMinutes, &unconfirmed);
            transaction.commit();
            return sending;
        });
        // "sent after a restart" are the rows an earlier run left, not those this one queued
        pending.removeIf([this](const SentLog::Pending &row) { return row.kode > m_lastKodeBefore; });
        m_recovered = true;
        emit pendingLoaded(pending, expired, unconfirmed);
        return true;
    } catch (const AppError &e) {
        close();
        *reason = DatabaseProblem::writeProblem(e.message());
        *detail = e.message();
        return false;
    }
}

void ReplyWorker::flush()
{
    QString reason, detail;
    if (!writeResults(&reason, &detail) || !writeReports(&reason, &detail))
        emit failed(reason, detail);
}

bool ReplyWorker::stillClaimed(qint64 kode)
{
    QString reason, detail;
    if (!ensureOpen(&reason, &detail)) {
        qWarning().noquote() << "SMS centre: SMS" << kode << "not begun:" << reason << detail;
        return false;
    }
    try {
        return SentLog::stillClaimed(connectionName(), kode);
    } catch (const AppError &e) {
        qWarning().noquote() << "SMS centre: SMS" << kode << "not begun:" << e.message();
        close();
        return false;
    }
}

void ReplyWorker::markHanded(qint64 kode)
{
    m_handedRows.append({kode, m_clock.now()});
    flush();
}

void ReplyWorker::heartbeat(bool alive)
{
    QString reason, detail;
    if (!ensureOpen(&reason, &detail))
        return; // said again at the next beat
    try {
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connectionName());
            if (alive)
                CentreHeartbeat::beat(connectionName(), m_clock);
            else
                CentreHeartbeat::clear(connectionName());
            transaction.commit();
        });
    } catch (const AppError &e) {
        qWarning().noquote() << "SMS centre: its heartbeat could not be written:" << e.message();
        close();
    }
}

void ReplyWorker::follow(const QList<qint64> &kodes)
{
    QString reason, detail;
    if (!ensureOpen(&reason, &detail)) {
        emit settledRows({});
        return;
    }
    try {
        emit settledRows(SentLog::settled(connectionName(), kodes));
    } catch (const AppError &e) {
        qWarning().noquote() << "SMS centre: the rows sent by the running centre could not be read:" << e.message();
        close();
        emit settledRows({});
    }
}
