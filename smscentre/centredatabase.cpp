/*
 * Fronts a ReplyWorker that lives on a thread of its own: each call packs its arguments into a
 * lambda queued to the worker, and the worker's signals come back on the owner's thread as this
 * object's signals. A failed write starts a single-shot retry timer whose pause doubles from
 * m_firstDelayMs up to m_maxDelayMs, and a written piece of work resets it to the first.
 * stillClaimedCheck and handedMark hand out closures for modems' own threads that share m_alive
 * with this object, so they stop calling the worker once the destructor has begun. The destructor
 * blocks until the worker has had its last heartbeat and flush, then ends the thread.
 */
#include "smscentre/centredatabase.h"

#include "smscentre/replyworker.h"

#include <QSemaphore>

using namespace Qt::StringLiterals;

namespace {
// How long a modem about to send waits for its row's mark before it gives the row back.
constexpr int StillClaimedWaitMs = 5000;
} // namespace

CentreDatabase::CentreDatabase(const Clock &clock, SignOffFor signOffFor, QObject *parent)
    : QObject(parent), m_worker(new ReplyWorker(clock, std::move(signOffFor)))
{
    // Moved before the thread starts; the worker is deleted on its own thread when the thread
    // finishes, so this object never deletes it directly.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ReplyWorker::processed, this, [this](const IncomingSms &sms, const AutoReply::Outcome &outcome) {
        // A logged SMS, like a claim below, resets the retry pause to the first delay.
        m_delayMs = m_firstDelayMs;
        emit logged(sms, outcome);
    });
    connect(m_worker, &ReplyWorker::notProcessed, this, &CentreDatabase::notLogged);
    connect(m_worker, &ReplyWorker::pendingLoaded, this, &CentreDatabase::leftoversRead);
    connect(m_worker, &ReplyWorker::claimed, this, [this](const QList<SentLog::Pending> &rows) {
        m_delayMs = m_firstDelayMs;
        emit claimed(rows);
    });
    connect(m_worker, &ReplyWorker::claimFailed, this, &CentreDatabase::claimFailed);
    connect(m_worker, &ReplyWorker::reported, this, &CentreDatabase::reported);
    connect(m_worker, &ReplyWorker::expiredRows, this, &CentreDatabase::expired);
    connect(m_worker, &ReplyWorker::unreportedRows, this, &CentreDatabase::unreported);
    connect(m_worker, &ReplyWorker::settledRows, this, &CentreDatabase::settled);
    connect(m_worker, &ReplyWorker::liveNoticesQueued, this, &CentreDatabase::liveNoticesQueued);
    connect(m_worker, &ReplyWorker::failed, this, [this](const QString &reason, const QString &detail) {
        // what is kept there is written with the next piece of work, or after this pause
        if (!m_retry.isActive()) {
            // Only one retry waits at a time: a failure during the pause neither restarts it nor
            // doubles it again. Example with the defaults: 2 s, then 4, 8, 16, then 30 s each
            // time, as the doubling is capped.
            m_retry.start(m_delayMs);
            m_delayMs = std::min(m_delayMs * 2, m_maxDelayMs);
        }
        emit writeFailed(reason, detail);
    });
    m_retry.setSingleShot(true);
    // The retry posts a flush like any other piece of work, so it runs on the worker's thread in
    // order with the rest.
    connect(&m_retry, &QTimer::timeout, this, [this] { post([](ReplyWorker *worker) { worker->flush(); }); });
    m_thread.setObjectName(u"replies"_s);
    m_thread.start();
}

CentreDatabase::~CentreDatabase()
{
    *m_alive = false; // a modem about to send stops waiting for this thread
    if (m_beating)    // no more SMS go through this centre
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { worker->heartbeat(false); }, Qt::BlockingQueuedConnection);
    // what was handed over is written before the thread ends: a result kept now is not sent again
    // at the next start
    QMetaObject::invokeMethod(m_worker, &ReplyWorker::flush, Qt::BlockingQueuedConnection);
    // quit comes only after the blocking flush returned, so every piece of work posted before it
    // has run; wait keeps the thread from outliving this object.
    m_thread.quit();
    m_thread.wait();
}

template <typename Work> void CentreDatabase::post(Work work)
{
    // Queued, never direct: the caller returns at once and the work runs on the worker's thread in
    // the order posted, with its arguments captured by value.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, work = std::move(work)] { work(worker); }, Qt::QueuedConnection);
}

void CentreDatabase::setDatabase(const QString &location)
{
    post([location](ReplyWorker *worker) { worker->setDatabase(location); });
}

void CentreDatabase::setShownNames(const QHash<QString, QString> &names)
{
    post([names](ReplyWorker *worker) { worker->setShownNames(names); });
}

void CentreDatabase::setBusyTimeout(int ms)
{
    post([ms](ReplyWorker *worker) { worker->setBusyTimeout(ms); });
}

void CentreDatabase::setResendMinutes(int minutes)
{
    post([minutes](ReplyWorker *worker) { worker->setResendMinutes(minutes); });
}

void CentreDatabase::setReportWait(const QString &modem, int seconds)
{
    post([modem, seconds](ReplyWorker *worker) { worker->setReportWait(modem, seconds); });
}

void CentreDatabase::setRetryDelays(int firstMs, int maxMs)
{
    // These are kept on this side only; the current pause also starts over at firstMs.
    m_firstDelayMs = firstMs;
    m_maxDelayMs = maxMs;
    m_delayMs = firstMs;
}

void CentreDatabase::log(const IncomingSms &sms)
{
    post([sms](ReplyWorker *worker) { worker->process(sms); });
}

void CentreDatabase::claim(const QStringList &modems)
{
    post([modems](ReplyWorker *worker) { worker->claim(modems); });
}

void CentreDatabase::keep(const SentLog::SendResult &result, QObject *context, std::function<void()> then)
{
    // then is queued back to context's thread after keep has run on the worker's thread; without a
    // context or a then, nothing comes back.
    post([result, context, then = std::move(then)](ReplyWorker *worker) {
        worker->keep(result);
        if (context && then)
            QMetaObject::invokeMethod(context, then, Qt::QueuedConnection);
    });
}

void CentreDatabase::report(const QString &modem, int reference, const QString &number, bool delivered)
{
    post([=](ReplyWorker *worker) { worker->report(modem, reference, number, delivered); });
}

void CentreDatabase::follow(const QList<qint64> &kodes)
{
    post([kodes](ReplyWorker *worker) { worker->follow(kodes); });
}

void CentreDatabase::queueLiveNotices()
{
    post([](ReplyWorker *worker) { worker->queueLiveNotices(); });
}

void CentreDatabase::heartbeat(bool alive)
{
    // Remembered here so the destructor knows to say the centre stops.
    m_beating = alive;
    post([alive](ReplyWorker *worker) { worker->heartbeat(alive); });
}

namespace {
// A modem's question whether its row is still claimed, and the database thread's answer.
struct StillClaimed
{
    QSemaphore answered;
    std::atomic<bool> yes{false};
};
} // namespace

std::function<bool()> CentreDatabase::stillClaimedCheck(qint64 kode) const
{
    // The closure blocks the modem's thread: the question is queued to the worker and the answer
    // awaited in 50 ms steps, up to StillClaimedWaitMs. Both lambdas hold the question by
    // shared_ptr, so an answer that comes after the closure gave up still writes into memory that
    // is held.
    return [worker = m_worker, alive = m_alive, kode]() {
        // Once the destructor has begun, the answer is no without asking.
        if (!*alive)
            return false;
        const auto question = std::make_shared<StillClaimed>();
        QMetaObject::invokeMethod(
            worker,
            [worker, kode, question] {
                question->yes = worker->stillClaimed(kode);
                question->answered.release();
            },
            Qt::QueuedConnection);
        // a database thread that ends (the program stops) answers no more
        for (int waited = 0; waited < StillClaimedWaitMs; waited += 50) {
            if (question->answered.tryAcquire(1, 50))
                return question->yes.load();
            // Checked between steps, so a program that stops does not keep a modem waiting the
            // full five seconds.
            if (!*alive)
                return false;
        }
        // No answer in time counts as no longer claimed.
        return false;
    };
}

std::function<void()> CentreDatabase::handedMark(qint64 kode) const
{
    // The mark is queued and not waited for; once the destructor has begun, it is dropped.
    return [worker = m_worker, alive = m_alive, kode]() {
        if (*alive)
            QMetaObject::invokeMethod(
                worker, [worker, kode] { worker->markHanded(kode); }, Qt::QueuedConnection);
    };
}
