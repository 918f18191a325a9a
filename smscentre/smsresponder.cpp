#include "smscentre/smsresponder.h"

#include "smscentre/centreheartbeat.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
// The same message at the same place of the modem: a delivering again of one that waits.
bool sameSms(const IncomingSms &a, const IncomingSms &b)
{
    return a.folder == b.folder && a.location == b.location && a.number == b.number && a.time == b.time &&
           a.text == b.text;
}
} // namespace

SmsResponder::SmsResponder(const Clock &clock, ReplyWorker::SignOffFor signOffFor, QObject *parent)
    : QObject(parent), m_worker(new ReplyWorker(clock, std::move(signOffFor))), m_outbox(clock, m_worker)
{
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ReplyWorker::processed, this, &SmsResponder::processed);
    connect(m_worker, &ReplyWorker::notProcessed, this, &SmsResponder::notProcessed);
    connect(m_worker, &ReplyWorker::pendingLoaded, this, &SmsResponder::pendingLoaded);
    connect(m_worker, &ReplyWorker::liveNoticesQueued, this, [this](const QList<SentLog::Pending> &notices) {
        m_lookingForMarked = false;
        if (!notices.isEmpty()) {
            emit liveNoticesQueued(notices);
            m_outbox.wake();
        }
    });
    connect(&m_outbox, &Outbox::sendFinished, this, [this](const SentLog::Pending &row, bool accepted, bool willRetry) {
        emit smsSent(row, accepted, willRetry);
        if (row.jenis == SentLog::Kind::Reply) {
            emit replySent(row.kode, accepted);
            if (willRetry)
                emit willResend(row.kode, row.number, row.attempts);
        }
        checkIdle();
    });
    connect(&m_outbox, &Outbox::expired, this, &SmsResponder::expired);
    connect(&m_outbox, &Outbox::unreported, this, &SmsResponder::unreported);
    connect(&m_outbox, &Outbox::idle, this, &SmsResponder::checkIdle);
    connect(&m_liveTimer, &QTimer::timeout, this, [this] {
        // one look at a time, and only with a modem to send with; replies waiting for the
        // database go first
        if (m_outbox.modems().isEmpty() || m_lookingForMarked || m_processing || !m_queue.isEmpty())
            return;
        m_lookingForMarked = true;
        QMetaObject::invokeMethod(m_worker, &ReplyWorker::queueLiveNotices, Qt::QueuedConnection);
    });
    connect(m_worker, &ReplyWorker::failed, this, &SmsResponder::workerFailed);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_queue.isEmpty())
            processNext();
        else
            QMetaObject::invokeMethod(m_worker, &ReplyWorker::flush, Qt::QueuedConnection);
    });
    m_heartbeat.setInterval(CentreHeartbeat::IntervalMs);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        if (m_outbox.canSend())
            QMetaObject::invokeMethod(
                m_worker, [worker = m_worker] { worker->heartbeat(true); }, Qt::QueuedConnection);
    });
    connect(&m_outbox, &Outbox::modemsChanged, this, &SmsResponder::firstBeat);
    m_thread.setObjectName(u"replies"_s);
    m_thread.start();
}

SmsResponder::~SmsResponder()
{
    m_outbox.workerGone(); // a modem about to send stops waiting for the database thread
    if (m_announced)       // no more SMS go through this centre
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { worker->heartbeat(false); }, Qt::BlockingQueuedConnection);
    // what was handed to the worker is written before its thread ends: a result kept now is not
    // sent again at the next start
    QMetaObject::invokeMethod(m_worker, &ReplyWorker::flush, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void SmsResponder::setShownNames(const QHash<QString, QString> &names)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, names] { worker->setShownNames(names); }, Qt::QueuedConnection);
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

void SmsResponder::setAnnounced(bool on)
{
    if (on == m_announced)
        return;
    m_announced = on;
    m_beatSent = false;
    if (on) {
        m_heartbeat.start();
        firstBeat();
        return;
    }
    m_heartbeat.stop();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->heartbeat(false); }, Qt::QueuedConnection);
}

// The first word once a modem is up, not only after the interval.
void SmsResponder::firstBeat()
{
    if (!m_announced || m_beatSent || !m_outbox.canSend())
        return;
    m_beatSent = true;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->heartbeat(true); }, Qt::QueuedConnection);
}

void SmsResponder::setLiveNotices(bool on, int intervalMs)
{
    m_liveTimer.setInterval(intervalMs);
    if (on)
        m_liveTimer.start();
    else
        m_liveTimer.stop();
}

void SmsResponder::setModem(SmsModem *modem)
{
    for (const Outbox::Modem &m : m_outbox.modems()) {
        if (m.modem && m.modem != modem)
            m_outbox.removeModem(m.modem);
    }
    m_modem = modem;
    if (modem && m_outbox.modems().isEmpty())
        addModem(u"Modem 1"_s, modem);
}

void SmsResponder::addModem(const QString &name, SmsModem *modem, int pauseMs)
{
    if (!m_modem)
        m_modem = modem;
    m_outbox.addModem(name, modem, pauseMs);
}

void SmsResponder::removeModem(SmsModem *modem)
{
    m_outbox.removeModem(modem);
    if (m_modem == modem) {
        const QList<Outbox::Modem> &left = m_outbox.modems();
        m_modem = left.isEmpty() ? nullptr : left.first().modem.data();
    }
}

void SmsResponder::modemConnected(SmsModem *modem, bool up)
{
    m_outbox.setModemUp(modem, up);
}

void SmsResponder::setResendMinutes(int minutes)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, minutes] { worker->setResendMinutes(minutes); }, Qt::QueuedConnection);
}

void SmsResponder::setReportWait(const QString &modem, int seconds)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, modem, seconds] { worker->setReportWait(modem, seconds); }, Qt::QueuedConnection);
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

void SmsResponder::handle(const IncomingSms &sms, SmsModem *from)
{
    SmsModem *modem = from ? from : m_modem.data();
    for (const Received &queued : std::as_const(m_queue)) {
        if (sameSms(queued.sms, sms))
            return; // it waits here already
    }
    m_queue.append({sms, modem});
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
    const IncomingSms sms = m_queue.first().sms;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, sms] { worker->process(sms); }, Qt::QueuedConnection);
}

void SmsResponder::processed(const IncomingSms &sms, const AutoReply::Outcome &outcome)
{
    m_processing = false;
    QPointer<SmsModem> from = m_modem;
    if (!m_queue.isEmpty())
        from = m_queue.takeFirst().from;
    m_delayMs = m_firstDelayMs;
    if (from)
        from->reportHandled(sms, true);
    if (!outcome.duplicate) {
        emit logged(sms, outcome);
        if (outcome.sentKode > 0)
            m_outbox.wake(); // a reply goes before anything else waiting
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

void SmsResponder::pendingLoaded(const QList<SentLog::Pending> &pending, const QList<SentLog::Pending> &expiredReplies,
                                 const QList<SentLog::Pending> &maybeGone)
{
    if (!expiredReplies.isEmpty())
        emit expired(expiredReplies);
    if (!maybeGone.isEmpty())
        emit unconfirmed(maybeGone);
    if (!pending.isEmpty())
        emit resent(pending); // the claim under way sends them
}

void SmsResponder::workerFailed(const QString &reason, const QString &detail)
{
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
