#include "smscentre/smsresponder.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
// The same message at the same place of the modem: a delivering again of one that waits.
bool sameSms(const IncomingSms &a, const IncomingSms &b)
{
    return a.Folder == b.Folder && a.Location == b.Location && a.Number == b.Number && a.Time == b.Time &&
           a.Text == b.Text;
}
} // namespace

SmsResponder::SmsResponder(const Clock &clock, ReplyWorker::SignOffFor signOffFor, QObject *parent)
    : QObject(parent), m_worker(new ReplyWorker(clock, std::move(signOffFor)))
{
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ReplyWorker::processed, this, &SmsResponder::processed);
    connect(m_worker, &ReplyWorker::notProcessed, this, &SmsResponder::notProcessed);
    connect(m_worker, &ReplyWorker::pendingLoaded, this, &SmsResponder::pendingLoaded);
    connect(m_worker, &ReplyWorker::sendingMarked, this, &SmsResponder::sendingMarked);
    connect(m_worker, &ReplyWorker::liveNoticesQueued, this, [this](const QList<SentLog::Pending> &notices) {
        m_lookingForMarked = false;
        for (const SentLog::Pending &notice : notices)
            sendRecorded(notice.kode, notice.number, notice.text, notice.attempts);
        if (!notices.isEmpty())
            emit liveNoticesQueued(notices);
    });
    connect(&m_liveTimer, &QTimer::timeout, this, [this] {
        // one look at a time, and only with a modem to send with; replies waiting for the
        // database go first
        if (!m_modem || m_lookingForMarked || m_processing || !m_queue.isEmpty())
            return;
        m_lookingForMarked = true;
        QMetaObject::invokeMethod(m_worker, &ReplyWorker::queueLiveNotices, Qt::QueuedConnection);
    });
    connect(m_worker, &ReplyWorker::failed, this, &SmsResponder::workerFailed);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_pendingWanted)
            sendPending();
        if (!m_queue.isEmpty())
            processNext();
        else
            QMetaObject::invokeMethod(m_worker, &ReplyWorker::flush, Qt::QueuedConnection);
    });
    m_thread.setObjectName(u"replies"_s);
    m_thread.start();
}

SmsResponder::~SmsResponder()
{
    // what was handed to the worker is written before its thread ends: a result kept now is not
    // sent again at the next start
    QMetaObject::invokeMethod(m_worker, &ReplyWorker::flush, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void SmsResponder::setDatabase(const QString &location)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, location] { worker->setDatabase(location); }, Qt::QueuedConnection);
    if (!location.isEmpty() && !m_queue.isEmpty() && !m_processing) {
        m_delayMs = m_firstDelayMs;
        processNext();
    }
}

void SmsResponder::setLiveNotices(bool on, int intervalMs)
{
    m_liveTimer.setInterval(intervalMs);
    if (on)
        m_liveTimer.start();
    else
        m_liveTimer.stop();
}

void SmsResponder::setRetryDelays(int firstMs, int maxMs)
{
    m_firstDelayMs = firstMs;
    m_maxDelayMs = maxMs;
    m_delayMs = firstMs;
}

void SmsResponder::setBusyTimeout(int ms)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, ms] { worker->setBusyTimeout(ms); }, Qt::QueuedConnection);
}

void SmsResponder::handle(const IncomingSms &sms)
{
    for (const IncomingSms &queued : std::as_const(m_queue)) {
        if (sameSms(queued, sms))
            return; // it waits here already
    }
    m_queue.append(sms);
    if (!m_waitReason.isEmpty())
        emit waitingChanged(waiting(), m_waitReason);
    processNext(); // a new SMS is a new try, also for those waiting before it
}

void SmsResponder::processNext()
{
    if (m_processing || m_queue.isEmpty())
        return;
    m_retry.stop();
    m_processing = true;
    const IncomingSms sms = m_queue.first();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, sms] { worker->process(sms); }, Qt::QueuedConnection);
}

void SmsResponder::processed(const IncomingSms &sms, const AutoReply::Outcome &outcome)
{
    m_processing = false;
    if (!m_queue.isEmpty())
        m_queue.removeFirst();
    m_delayMs = m_firstDelayMs;
    if (m_modem)
        m_modem->SMSHandled(sms, true);
    if (!outcome.duplicate) {
        emit logged(sms, outcome);
        if (outcome.sentKode > 0)
            sendRecorded(outcome.sentKode, outcome.number, outcome.text);
    }
    if (!m_waitReason.isEmpty() && m_queue.isEmpty()) {
        m_waitReason.clear(); // the episode is over
        emit waitingChanged(0, QString());
    } else if (!m_waitReason.isEmpty()) {
        emit waitingChanged(waiting(), m_waitReason);
    }
    processNext();
    checkIdle();
}

void SmsResponder::notProcessed(const IncomingSms &, const QString &reason, const QString &detail)
{
    m_processing = false;
    qWarning().noquote() << u"SMS centre: %1 SMS waiting for the database:"_s.arg(waiting()) << reason
                         << (detail.isEmpty() ? QString() : u"("_s + detail + u')');
    const bool newEpisode = m_waitReason.isEmpty();
    m_waitReason = reason;
    emit waitingChanged(waiting(), reason);
    // the SMS stays on the modem and here; the next try comes after a pause, not at each read
    m_retry.start(m_delayMs);
    m_delayMs = std::min(m_delayMs * 2, m_maxDelayMs);
    if (newEpisode)
        emit failed(u"SMS belum dapat dicatat: %1. SMS tetap di modem dan dicatat begitu database siap."_s.arg(reason));
}

// A reply goes in two steps: its row is marked as handed to the modem (so that a restart can tell
// "may have gone" from "never went"), then the modem sends it; its result is kept as soon as the
// modem gives it.
void SmsResponder::sendRecorded(qint64 sentKode, const QString &number, const QString &text, int attempts)
{
    if (!m_modem) {
        // stays recorded without a result; it goes after the next connect
        emit status(u"SMS ke %1 belum terkirim: modem belum tersambung"_s.arg(number));
        return;
    }
    m_inFlight.insert(sentKode);
    m_marking.insert(sentKode, {number, text, attempts + 1});
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, sentKode, attempt = attempts + 1] { worker->markSending(sentKode, attempt); },
        Qt::QueuedConnection);
}

void SmsResponder::sendingMarked(qint64 sentKode, bool marked)
{
    const auto it = m_marking.constFind(sentKode);
    if (it == m_marking.cend())
        return;
    const Outgoing sms = it.value();
    m_marking.erase(it);
    if (!marked || !m_modem) {
        // never handed over: it stays recorded and goes once the database (or the modem) is back
        m_inFlight.remove(sentKode);
        m_pendingWanted = true;
        if (!m_retry.isActive())
            m_retry.start(m_delayMs);
        checkIdle();
        return;
    }
    const int attempt = sms.attempt;
    const QString number = sms.number;
    const QString text = sms.text;
    m_modem->SendSMS(number, text, [this, sentKode, number, text, attempt, modem = m_modem](int result) {
        m_inFlight.remove(sentKode);
        QMetaObject::invokeMethod(
            m_worker,
            [worker = m_worker, sentKode, result, attempt] { worker->recordResult(sentKode, result, attempt); },
            Qt::QueuedConnection);
        if (result <= 0 && modem)
            modem->HandleError(1);
        emit replySent(sentKode, result);
        if (result <= 0 && attempt < SentLog::MaxReplyAttempts) {
            // refused or swallowed: the modem is opened afresh before the next send; this one goes
            // again after a pause, while the SMS behind it go on
            m_resending.insert(sentKode);
            emit willResend(sentKode, number, attempt);
            QTimer::singleShot(m_resendPauseMs * attempt, this, [this, sentKode, number, text, attempt] {
                if (!m_resending.remove(sentKode))
                    return;
                sendRecorded(sentKode, number, text, attempt);
            });
        }
        checkIdle();
    });
}

void SmsResponder::sendPending()
{
    m_loadingPending = true;
    m_pendingWanted = true;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, minutes = m_resendMinutes] { worker->loadPending(minutes); },
        Qt::QueuedConnection);
}

void SmsResponder::pendingLoaded(const QList<SentLog::Pending> &pending, const QList<SentLog::Pending> &expiredReplies,
                                 const QList<SentLog::Pending> &maybeGone)
{
    m_loadingPending = false;
    m_pendingWanted = false;
    if (!expiredReplies.isEmpty())
        emit expired(expiredReplies);
    if (!maybeGone.isEmpty())
        emit unconfirmed(maybeGone);
    QList<SentLog::Pending> sending;
    for (const SentLog::Pending &sms : pending) {
        if (!m_inFlight.contains(sms.kode) && !m_resending.contains(sms.kode)) {
            sending.append(sms);
            sendRecorded(sms.kode, sms.number, sms.text, sms.attempts);
        }
    }
    if (!sending.isEmpty())
        emit resent(sending);
    checkIdle();
}

void SmsResponder::workerFailed(const QString &reason, const QString &detail)
{
    m_loadingPending = false;
    m_lookingForMarked = false;
    qWarning().noquote() << u"SMS centre: the sent log could not be written:"_s << reason
                         << (detail.isEmpty() ? QString() : u"("_s + detail + u')');
    emit status(u"Catatan SMS keluar belum tersimpan: %1"_s.arg(reason));
    if (!m_retry.isActive()) {
        m_retry.start(m_delayMs);
        m_delayMs = std::min(m_delayMs * 2, m_maxDelayMs);
    }
    checkIdle();
}

void SmsResponder::checkIdle()
{
    if (isIdle())
        emit idle();
}
