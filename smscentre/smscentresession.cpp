/*
 * Joins the centre database, the outbox and the responder, and keeps the pool of modems. The
 * constructor wires their signals: a sent reply wakes the outbox, responder and outbox progress
 * and write failures lead to checkIdle, and live notices found by the database go to the outbox.
 * Modems come in through addModem, which makes them with a reconnect timer, or addOpenModem, which
 * takes them without one. removeModem deletes only modems that have a timer. The heartbeat goes to
 * the database only while announced and while the outbox can send.
 */
#include "smscentre/smscentresession.h"

#include "smscentre/centreheartbeat.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/modem/smsmodemfactory.h"

#include <QDebug>

using namespace Qt::StringLiterals;

// m_database is declared before m_outbox and m_responder, so it is already built when it is handed
// to both of them.
SmsCentreSession::SmsCentreSession(const Clock &clock, CentreDatabase::SignOffFor signOffFor, const QString &home,
                                   QObject *parent)
    : QObject(parent), m_database(clock, std::move(signOffFor)), m_outbox(clock, m_database), m_responder(m_database),
      m_home(home)
{
    connect(&m_responder, &SmsResponder::logged, this, [this](const IncomingSms &, const AutoReply::Outcome &outcome) {
        if (outcome.sentKode > 0)
            m_outbox.wake(); // a reply goes before anything else waiting
    });
    connect(&m_responder, &SmsResponder::drained, this, &SmsCentreSession::checkIdle);
    // after everyone else has heard of the send
    connect(&m_outbox, &Outbox::sendFinished, this, &SmsCentreSession::checkIdle, Qt::QueuedConnection);
    connect(&m_outbox, &Outbox::idle, this, &SmsCentreSession::checkIdle);
    connect(&m_database, &CentreDatabase::writeFailed, this, [this](const QString &reason, const QString &detail) {
        // Clearing the flag lets the next timer tick look for markings again. The flag is
        // otherwise cleared only by liveNoticesQueued, so after a failed write lookForMarked would
        // return early on every later tick.
        m_lookingForMarked = false;
        qWarning().noquote() << u"SMS centre: the sent log could not be written:"_s << reason
                             << (detail.isEmpty() ? QString() : u"("_s + detail + u')');
        emit status(u"Catatan SMS keluar belum tersimpan: %1"_s.arg(reason));
        checkIdle();
    });
    connect(&m_database, &CentreDatabase::liveNoticesQueued, this, [this](const QList<SentLog::Pending> &notices) {
        // The flag is cleared even when the list is empty, because the look itself has finished.
        m_lookingForMarked = false;
        if (!notices.isEmpty()) {
            emit liveNoticesQueued(notices);
            m_outbox.wake();
        }
    });
    connect(&m_liveTimer, &QTimer::timeout, this, &SmsCentreSession::lookForMarked);
    m_heartbeat.setInterval(CentreHeartbeat::IntervalMs);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        // The periodic beat is skipped while no modem can send, so the database never hears of a
        // centre that has no modem up.
        if (m_outbox.canSend())
            m_database.heartbeat(true);
    });
    // When the pool changes, a beat can go out as soon as a modem comes up, without waiting a full
    // interval.
    connect(&m_outbox, &Outbox::modemsChanged, this, &SmsCentreSession::firstBeat);
}

SmsCentreSession::~SmsCentreSession()
{
    if (m_announced) // no more SMS go through this centre
        m_database.heartbeat(false);
}

void SmsCentreSession::setDatabase(const QString &location)
{
    m_database.setDatabase(location);
    // With an empty location the received SMS stay queued. A real location retries them at once.
    if (!location.isEmpty())
        m_responder.tryAgainNow();
}

void SmsCentreSession::setRetryDelays(int firstMs, int maxMs)
{
    m_responder.setRetryDelays(firstMs, maxMs);
    m_database.setRetryDelays(firstMs, maxMs);
}

void SmsCentreSession::setAnnounced(bool on)
{
    if (on == m_announced)
        return;
    m_announced = on;
    // Resetting this lets firstBeat send again after announcing is turned back on.
    m_beatSent = false;
    if (on) {
        m_heartbeat.start();
        firstBeat();
        return;
    }
    m_heartbeat.stop();
    m_database.heartbeat(false);
}

// The first word once a modem is up, not only after the interval.
void SmsCentreSession::firstBeat()
{
    // Sends at most one beat per announcement. After that beat, the timer keeps the centre marked
    // as alive.
    if (!m_announced || m_beatSent || !m_outbox.canSend())
        return;
    m_beatSent = true;
    m_database.heartbeat(true);
}

void SmsCentreSession::setLiveNotices(bool on, int intervalMs)
{
    // The interval is set even when stopping, so a later start uses it.
    m_liveTimer.setInterval(intervalMs);
    if (on)
        m_liveTimer.start();
    else
        m_liveTimer.stop();
}

void SmsCentreSession::lookForMarked()
{
    // one look at a time, and only with a modem to send with; replies waiting for the database go
    // first
    if (m_outbox.modems().isEmpty() || m_lookingForMarked || m_responder.waiting() > 0)
        return;
    // Stays set until the database answers, through liveNoticesQueued or writeFailed.
    m_lookingForMarked = true;
    m_database.queueLiveNotices();
}

void SmsCentreSession::checkIdle()
{
    if (isIdle())
        emit idle();
}

SmsModem *SmsCentreSession::addModem(const QString &name, const ModemSettings &settings)
{
    SmsModem *modem = createSmsModem(ModemSettings::portOf(settings.parameter), m_home, this);
    modem->setObjectName(name);
    settings.applyTo(*modem);
    adopt(name, modem, settings.pauseMs);
    answer(name, modem);
    // The timer is a child of the modem, so it goes away with the modem. Its presence also marks
    // the modem as one made here, which removeModem checks.
    auto *reconnect = new QTimer(modem);
    reconnect->setSingleShot(true);
    connect(reconnect, &QTimer::timeout, this, [this, modem] { connectModem(modem); });
    // last() is the entry that adopt just appended.
    m_modems.last().reconnect = reconnect;
    // With reports off, the wait is 0.
    m_database.setReportWait(name, settings.reports ? settings.reportWaitSeconds : 0);
    return modem;
}

void SmsCentreSession::addOpenModem(const QString &name, SmsModem *modem, int pauseMs)
{
    adopt(name, modem, pauseMs);
    // The modem is already open, so it counts as up at once. answer is not called, so its received
    // SMS and link changes do not reach this session.
    m_outbox.setModemUp(modem, true);
}

void SmsCentreSession::adopt(const QString &name, SmsModem *modem, int pauseMs)
{
    m_modems.append({name, modem, nullptr, {}});
    m_outbox.addModem(name, modem, pauseMs);
}

// What a modem of the pool receives and says of itself.
void SmsCentreSession::answer(const QString &name, SmsModem *modem)
{
    // each SMS a modem receives goes straight to the responder, which logs and answers it
    connect(modem, &SmsModem::received, this, [this, modem](const IncomingSms &sms) {
        // With no accepting function set, every SMS is handled.
        if (!m_accepting || m_accepting())
            m_responder.handle(sms, modem);
    });
    connect(modem, &SmsModem::errorReported, this, [this, name](const QString &text) { emit modemError(name, text); });
    connect(modem, &SmsModem::linkChanged, this, [this, modem, name](bool up, const QString &reason) {
        PoolModem *m = find(modem);
        const QDateTime now = QDateTime::currentDateTime();
        qint64 down = 0;
        // For example, lost at 10:00:00 and back at 10:02:30 gives downSeconds 150. An up with no
        // earlier loss reports 0.
        if (m && !up)
            m->lostAt = now;
        else if (m && m->lostAt.isValid())
            down = m->lostAt.secsTo(now);
        emit linkChanged(name, up, reason, down);
    });
}

void SmsCentreSession::removeModem(SmsModem *modem)
{
    const PoolModem *m = find(modem);
    if (!m)
        return;
    // Read before removeIf, because m points into m_modems.
    const bool made = m->reconnect;
    m_modems.removeIf([modem](const PoolModem &m) { return m.modem == modem; });
    m_outbox.removeModem(modem);
    // Cuts the connections made in answer, so a modem that outlives this call no longer reaches
    // the session.
    disconnect(modem, nullptr, this, nullptr);
    if (made)
        modem->deleteLater();
}

QList<SmsModem *> SmsCentreSession::addPool(const QString &firstSettingsFile, bool skipFirst)
{
    QList<SmsModem *> added;
    const QList<ModemSettings::Named> pool = ModemSettings::readPool(firstSettingsFile);
    for (const ModemSettings::Named &named : pool) {
        // Skips names already in the pool, and the first file when skipFirst is set.
        if ((skipFirst && named.path == firstSettingsFile) || modemNamed(named.name))
            continue;
        added.append(addModem(named.name, named.settings));
    }
    return added;
}

void SmsCentreSession::connectModem(SmsModem *modem, std::function<void(bool)> done)
{
    if (!modem || m_stopped)
        return;
    // The QPointer lets the callback see whether the modem was deleted while opening. In that case
    // it returns without calling done.
    modem->open([this, modem = QPointer<SmsModem>(modem), done = std::move(done)](bool up) {
        if (!modem)
            return;
        PoolModem *m = find(modem);
        if (up) {
            m_outbox.setModemUp(modem, true);
        } else if (m && m->reconnect && m_reconnectMs > 0 && !m_stopped) {
            m->reconnect->start(m_reconnectMs);
        }
        // Only a modem still in the pool is reported.
        if (m)
            emit modemConnected(m->name, up);
        if (done)
            done(up);
    });
}

void SmsCentreSession::stop()
{
    // Also makes connectModem return at once from now on. Callbacks already pending no longer
    // schedule retries.
    m_stopped = true;
    for (const PoolModem &m : std::as_const(m_modems)) {
        if (m.reconnect)
            m.reconnect->stop();
    }
    setLiveNotices(false); // students marked from now on are told at the next start
    setAnnounced(false);   // a broadcast started from now on opens the modem itself
    m_outbox.setStopped(true);
}

QList<SmsModem *> SmsCentreSession::modems() const
{
    QList<SmsModem *> list;
    for (const PoolModem &m : m_modems) {
        // The QPointer becomes null once the modem is deleted elsewhere, and such entries are
        // skipped.
        if (m.modem)
            list.append(m.modem);
    }
    return list;
}

QString SmsCentreSession::nameOf(const SmsModem *modem) const
{
    const PoolModem *m = find(modem);
    return m ? m->name : QString();
}

SmsModem *SmsCentreSession::modemNamed(const QString &name) const
{
    for (const PoolModem &m : m_modems) {
        if (m.name == name)
            return m.modem;
    }
    return nullptr;
}

SmsCentreSession::PoolModem *SmsCentreSession::find(const SmsModem *modem)
{
    // Reuses the const lookup. The cast is sound because *this is not const here.
    return const_cast<PoolModem *>(std::as_const(*this).find(modem));
}

const SmsCentreSession::PoolModem *SmsCentreSession::find(const SmsModem *modem) const
{
    for (const PoolModem &m : m_modems) {
        if (m.modem == modem)
            return &m;
    }
    return nullptr;
}
