#include "smscentre/smsresponder.h"

#include "smscentre/centredatabase.h"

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

SmsResponder::SmsResponder(CentreDatabase &database, QObject *parent) : QObject(parent), m_database(database)
{
    connect(&m_database, &CentreDatabase::logged, this, &SmsResponder::processed);
    connect(&m_database, &CentreDatabase::notLogged, this, &SmsResponder::notProcessed);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SmsResponder::processNext);
}

void SmsResponder::setRetryDelays(int firstMs, int maxMs)
{
    m_firstDelayMs = firstMs;
    m_maxDelayMs = maxMs;
    m_delayMs = firstMs;
}

void SmsResponder::tryAgainNow()
{
    if (m_queue.isEmpty() || m_processing)
        return;
    m_delayMs = m_firstDelayMs;
    processNext();
}

void SmsResponder::handle(const IncomingSms &sms, SmsModem *from)
{
    for (const Received &queued : std::as_const(m_queue)) {
        if (sameSms(queued.sms, sms))
            return; // it waits here already
    }
    m_queue.append({sms, from});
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
    m_database.log(m_queue.first().sms);
}

void SmsResponder::processed(const IncomingSms &sms, const AutoReply::Outcome &outcome)
{
    m_processing = false;
    QPointer<SmsModem> from;
    if (!m_queue.isEmpty())
        from = m_queue.takeFirst().from;
    m_delayMs = m_firstDelayMs;
    if (from)
        from->reportHandled(sms, true);
    if (!outcome.duplicate)
        emit logged(sms, outcome);
    if (!m_waitReason.isEmpty() && m_queue.isEmpty()) {
        m_waitReason.clear(); // the episode is over
        emit waitingChanged(0, QString());
    } else if (!m_waitReason.isEmpty()) {
        emit waitingChanged(waiting(), m_waitReason);
    }
    processNext();
    if (m_queue.isEmpty())
        emit drained();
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
