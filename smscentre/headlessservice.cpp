#include "smscentre/headlessservice.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/guardedclock.h"
#include "common/tfmodul.h"
#include "common/valueforms.h"
#include "smscentre/centreheartbeat.h"
#include "smscentre/modemsettings.h"
#include "smscentre/schoolnotice.h"
#include "smscentre/sentlog.h"
#include "smscentre/smscentrefiles.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

// SMS texts and numbers come from anyone: control characters reach the journal escaped
QString oneLine(const QString &text)
{
    return ValueForms::forLog(text);
}
} // namespace

HeadlessService::HeadlessService(Tfmodul &fmodul, const Clock &clock, QTextStream &log, QObject *parent)
    : QObject(parent), m_fmodul(fmodul), m_clock(clock), m_log(log),
      m_session(
          clock, [&fmodul](const QString &connection) { return SignOff::reader(fmodul, connection); }, fmodul.home())
{
    m_stopDeadline.setInterval(7000);
    m_stopDeadline.setSingleShot(true);
    connect(&m_stopDeadline, &QTimer::timeout, this, &HeadlessService::stopNow);
    journalReplies();
    journalResponder();
}

// What happens to received SMS and every SMS sent goes to the journal.
void HeadlessService::journalReplies()
{
    connect(&m_session.responder(), &SmsResponder::logged, this,
            [this](const IncomingSms &sms, const AutoReply::Outcome &o) {
                m_log << "received from " << oneLine(sms.number) << ": " << oneLine(sms.text);
                if (o.sentKode > 0)
                    m_log << "; reply to " << oneLine(o.number) << " recorded (" << o.sentKode << ")\n";
                else
                    m_log << "; not answered: the sender is no phone number\n";
                m_log.flush();
            });
    connect(&m_session.outbox(), &Outbox::sendFinished, this, [this](const SentLog::Pending &row, bool accepted, bool) {
        if (m_broadcast && m_broadcast->isStarted() && !SentLog::Kind::isForOneEvent(row.jenis))
            return; // the broadcast says its own
        if (row.settled()) {
            m_log << kindText(row.jenis) << ' ' << row.kode
                  << " not sent: " << (row.toldAlready ? u"the arrival was told already"_s : oneLine(row.undialable))
                  << '\n';
            m_log.flush();
            return;
        }
        m_log << kindText(row.jenis) << ' ' << row.kode << (accepted ? " sent" : " failed");
        m_log << which(row.modem, u" (%1)"_s);
        m_log << '\n';
        if (!accepted) {
            if (SmsModem *modem = m_session.modemNamed(row.modem))
                m_log << "  modem: " << oneLine(modem->lastError()) << '\n';
        }
        m_log.flush();
        if (m_stopping)
            finishWhenIdle();
    });
    connect(&m_session.outbox(), &Outbox::reported, this,
            [this](qint64 kode, const QString &modem, int reference, const QString &number, bool delivered) {
                if (kode > 0)
                    m_log << "delivery report: " << kode << (delivered ? " delivered" : " not delivered") << '\n';
                else
                    m_log << "delivery report matching no SMS: " << modem << " reference " << reference << " to "
                          << oneLine(number) << (delivered ? " delivered" : " not delivered") << '\n';
                m_log.flush();
            });
    connect(&m_session.outbox(), &Outbox::modemTakenOut, this,
            [this](const QString &name, int seconds, const QString &reason) {
                m_log << name << " taken out for " << seconds << " s after a failed send: " << oneLine(reason) << '\n';
                m_log.flush();
            });
}

// What the responder says besides: its failures, what waits, what a restart finds.
void HeadlessService::journalResponder()
{
    connect(&m_session, &SmsCentreSession::status, this, [this](const QString &text) {
        m_log << oneLine(text) << '\n';
        m_log.flush();
    });
    connect(&m_session.responder(), &SmsResponder::failed, this, [this](const QString &message) {
        m_log << "error: " << oneLine(message) << '\n';
        m_log.flush();
    });
    connect(&m_session.responder(), &SmsResponder::waitingChanged, this, [this](int count, const QString &reason) {
        if (count > 0)
            m_log << count << " SMS waiting for the database: " << oneLine(reason) << '\n';
        else
            m_log << "the database takes SMS again\n";
        m_log.flush();
    });
    connect(&m_session.outbox(), &Outbox::expired, this, [this](const QList<SentLog::Pending> &replies) {
        for (const SentLog::Pending &sms : replies)
            m_log << "not sent, its day is over: " << sms.jenis << ' ' << sms.kode << " to " << sms.number << '\n';
        m_log.flush();
    });
    connect(&m_session.outbox(), &Outbox::resent, this, [this](const QList<SentLog::Pending> &replies) {
        for (const SentLog::Pending &sms : replies)
            m_log << "sending after a restart: " << sms.jenis << ' ' << sms.kode << " to " << sms.number << '\n';
        m_log.flush();
    });
    connect(&m_session, &SmsCentreSession::liveNoticesQueued, this, [this](const QList<SentLog::Pending> &notices) {
        for (const SentLog::Pending &notice : notices)
            m_log << "arrival notice " << notice.kode << " to " << notice.number << '\n';
        m_log.flush();
    });
    connect(&m_session.outbox(), &Outbox::unreported, this, [this](const QList<SentLog::Pending> &sms) {
        for (const SentLog::Pending &one : sms)
            m_log << "no delivery report for an SMS that may have gone, sending it again: " << one.jenis << ' '
                  << one.kode << " to " << oneLine(one.number) << '\n';
        m_log.flush();
    });
    connect(&m_session.outbox(), &Outbox::unconfirmed, this, [this](const QList<SentLog::Pending> &sms) {
        for (const SentLog::Pending &one : sms)
            m_log << "may have gone before the stop, not sent again: " << one.jenis << ' ' << one.kode << " to "
                  << one.number << '\n';
        m_log.flush();
    });
    connect(&m_session.outbox(), &Outbox::sendFinished, this,
            [this](const SentLog::Pending &row, bool, bool willRetry) {
                if (row.jenis != SentLog::Kind::Reply || !willRetry)
                    return;
                m_log << "reply " << row.kode << " to " << row.number << " failed (try " << row.attempts
                      << "); trying again\n";
                m_log.flush();
            });
    connect(&m_session, &SmsCentreSession::idle, this, [this] {
        if (m_stopping)
            finishWhenIdle();
    });
}

bool HeadlessService::start()
{
    const QString path = m_fmodul.StartupDatabasePath(SmsCentreFiles::Settings, false);
    if (!m_fmodul.ConnectDatabase(path)) {
        m_log << "cannot open the database "
              << (path.isEmpty() ? u"(no path in Config/Config.ini)"_s : DatabaseConnection::shown(path))
              << (m_fmodul.lastConnectError().isEmpty() ? QString() : u": "_s + m_fmodul.lastConnectError())
              << (m_fmodul.lastConnectDetail().isEmpty() ? QString() : u" ("_s + m_fmodul.lastConnectDetail() + u')')
              << '\n';
        m_log.flush();
        return false;
    }
    m_session.setDatabase(path);
    try {
        if (const QString notice = SchoolNotice::standing(SignOff::reader(m_fmodul)()); !notice.isEmpty())
            m_log << notice << '\n';
    } catch (const AppError &e) {
        m_log << "error: " << oneLine(e.message()) << '\n';
    }
    if (m_broadcast && centreRunning())
        return followCentre();
    return openModems();
}

// The modems of the settings, connected; false, said in the log, without settings.
bool HeadlessService::openModems()
{
    const QList<ModemSettings::Named> pool =
        ModemSettings::readPool(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings));
    if (pool.isEmpty()) {
        m_log << "no modem settings in " << m_fmodul.settingsFile(SmsCentreFiles::ModemSettings)
              << " (give the modem's port once with --port DEVICE, e.g. pesanara --headless --port /dev/ttyUSB0, "
                 "connect it once in the window, or write Mode, Protocol and Parameter)\n";
        m_log.flush();
        return false;
    }
    m_session.database().setResendMinutes(pool.first().settings.resendMinutes);
    const bool live = !m_broadcast && SmsCentreFiles::liveNoticesOn(m_fmodul.settingsFile(SmsCentreFiles::Settings));
    m_session.setLiveNotices(live);
    // a broadcast started while this service runs queues its SMS for these modems
    m_session.setAnnounced(!m_broadcast);
    if (live)
        m_log << "live arrival notices: on\n";
    // a broadcast gives up when no modem connects; the service keeps trying
    m_session.setReconnectInterval(m_broadcast ? 0 : m_reconnectMs);
    watchSession();
    const QList<SmsModem *> modems = m_session.addPool(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings), false);
    m_log << "database " << DatabaseConnection::shown(m_fmodul.databasePath());
    for (const ModemSettings::Named &named : pool)
        m_log << ", " << (pool.size() > 1 ? named.name + u' ' : QString()) << "modem " << named.settings.parameter;
    m_log << '\n';
    m_log.flush();
    // a broadcast first looks at who had the notice, then the modems may take rows: what the last
    // run left with a modem counts as had, not as waiting
    if (m_broadcast && !m_broadcast->isStarted())
        m_session.outbox().setStopped(true);
    for (SmsModem *modem : modems)
        m_session.connectModem(modem);
    return true;
}

// What the modems do goes to the journal; their SMS to the responder.
void HeadlessService::watchSession()
{
    // SMS that come while the service stops stay on the modem for its next run; a broadcast's run
    // answers too: a parent is not kept waiting for its end
    m_session.setAccepting([this] { return !m_stopping; });
    connect(&m_session, &SmsCentreSession::modemError, this, [this](const QString &name, const QString &text) {
        m_log << "modem" << which(name, u" (%1)"_s) << ": " << oneLine(text) << '\n';
        m_log.flush();
    });
    connect(&m_session, &SmsCentreSession::linkChanged, this,
            [this](const QString &name, bool up, const QString &reason, qint64 downSeconds) {
                const QString now = QDateTime::currentDateTime().toString(u"HH:mm:ss"_s);
                if (!up) {
                    m_log << now << " modem lost" << which(name, u" (%1)"_s) << ": " << oneLine(reason)
                          << " (it is opened again as soon as it is back)\n";
                } else {
                    m_log << now << " modem back" << which(name, u" (%1)"_s);
                    if (downSeconds > 0)
                        m_log << " after " << downSeconds << " s";
                    m_log << '\n';
                }
                m_log.flush();
            });
    connect(&m_session, &SmsCentreSession::modemConnected, this, &HeadlessService::connected);
}

// A modem's name where the pool has more than one, in the form given.
QString HeadlessService::which(const QString &name, const QString &form) const
{
    return m_session.modems().size() > 1 ? form.arg(name) : QString();
}

QString HeadlessService::kindText(const QString &jenis)
{
    if (jenis == SentLog::Kind::Reply)
        return u"reply"_s;
    if (jenis == SentLog::Kind::LiveNotice)
        return u"arrival notice"_s;
    return jenis == SentLog::Kind::Monthly ? u"monthly summary"_s : u"daily notice"_s;
}

void HeadlessService::connected(const QString &name, bool up)
{
    SmsModem *modem = m_session.modemNamed(name);
    if (!modem)
        return;
    const QString named = which(name, u"%1 "_s);
    if (!up) {
        modem->reportError();
        m_failedConnects.insert(name);
        if (m_broadcast && m_broadcast->isStarted() && m_failedConnects.size() == m_session.modems().size()) {
            m_log << "0 modems connected: what is left of the broadcast is not sent\n";
            m_log.flush();
            m_broadcast->stopSending();
            return;
        }
        if (m_broadcast && !m_broadcast->isStarted()) {
            if (m_failedConnects.size() < m_session.modems().size())
                return;
            // every modem held by another program, which said in the database that it sends (a
            // centre that does not beat now: frozen, or starting): its notices are queued for it
            // and the broadcast waits for it, for a while, instead of sending nothing
            const QList<SmsModem *> modems = m_session.modems();
            const bool held = std::all_of(modems.cbegin(), modems.cend(),
                                          [](const SmsModem *m) { return m && m->lastError() == modemHeldText(); });
            bool centreSaidSo = false;
            try {
                centreSaidSo = held && CentreHeartbeat::Watch::hasWord(m_fmodul.ADOConnection1());
            } catch (const AppError &e) {
                m_log << "error: " << oneLine(e.message()) << '\n';
            }
            if (centreSaidSo) {
                m_log << "the modem is held by another program, an SMS centre that does not answer now: the "
                         "broadcast queues its SMS for it and waits for it, at most "
                      << HeldWaitMs / 60000 << " minutes\n";
                m_log.flush();
                m_heldWait.setRemainingTime(HeldWaitMs);
                followCentre();
                return;
            }
            m_log << "0 sent, 0 failed: the modem could not be connected\n";
            m_log.flush();
            finish(BroadcastRun::NothingSent);
            return;
        }
        m_log << named << "modem not connected; trying again in " << m_reconnectMs / 1000 << " s\n";
        m_log.flush();
        return;
    }
    m_failedConnects.remove(name);
    m_log << named << "modem connected: " << modem->manufacturer() << ' ' << modem->model() << '\n';
    m_log.flush();
    if (!m_broadcast || m_broadcast->isStarted())
        return; // a broadcast under way goes on, with one more modem
    startBroadcast();
}

// Whether an SMS centre runs on the database now (its modems are the ones to send with).
bool HeadlessService::centreRunning()
{
    try {
        return m_centre.alive(m_fmodul.ADOConnection1());
    } catch (const AppError &e) {
        m_log << "error: " << oneLine(e.message()) << '\n';
        return false;
    }
}

// The broadcast goes through the SMS centre running on the database: its SMS are queued for that
// centre's modems and followed to their end; the modem is not opened here. Should that centre
// stop meanwhile (or have been killed just before, its word still fresh), the broadcast opens the
// modem itself and sends what is left.
bool HeadlessService::followCentre()
{
    m_log << "database " << DatabaseConnection::shown(m_fmodul.databasePath())
          << ", an SMS centre is running on it: the broadcast goes through its modems\n";
    m_log.flush();
    m_session.outbox().setFollowing(true);
    connect(&m_centreWatch, &QTimer::timeout, this, [this] {
        if (!m_broadcast->isRunning() || centreRunning())
            return;
        if (!m_heldWait.hasExpired())
            return; // the centre holding the modem may run again: its SMS wait for it
        if (!m_heldWait.isForever()) {
            m_log << "the SMS centre holding the modem did not send within " << HeldWaitMs / 60000
                  << " minutes: what is left of the broadcast is not sent\n";
            m_log.flush();
            m_centreWatch.stop();
            m_broadcast->stopSending();
            return;
        }
        m_log << "the SMS centre running on the database stopped; the broadcast opens the modem itself\n";
        m_log.flush();
        m_centreWatch.stop();
        m_session.outbox().setFollowing(false);
        if (!openModems())
            m_broadcast->stopSending(); // nothing to send with: what is left is not sent
    });
    m_centreWatch.start(CentreHeartbeat::IntervalMs);
    QTimer::singleShot(0, this, &HeadlessService::startBroadcast);
    return true;
}

// The broadcast of --broadcast, once a modem is connected (or through the centre running).
void HeadlessService::startBroadcast()
{
    if (!m_broadcast || m_broadcast->isStarted() || m_finished)
        return;
    m_broadcast->start();
    m_session.outbox().setStopped(m_stopping);
}

// Every SMS of the broadcast had its try: the replies to SMS that came meanwhile get their results
// first.
void HeadlessService::broadcastEnded()
{
    if (!m_stopping) {
        m_stopping = true; // SMS that come from now on stay on the modem for the service
        m_stopDeadline.start();
    }
    finishWhenIdle();
}

// A broadcast's status once it has ended; a service stopped is done.
int HeadlessService::exitCode() const
{
    return m_broadcast ? m_broadcast->status() : BroadcastRun::Done;
}

void HeadlessService::watchClock(const GuardedClock &clock)
{
    m_clockWatch.setInterval(5000);
    connect(&m_clockWatch, &QTimer::timeout, this, [this, &clock] {
        const qint64 jump = clock.jumpSeconds();
        if (jump == m_clockJump)
            return;
        m_clockJump = jump;
        if (jump == 0)
            m_log << "the computer's clock agrees with the centre's time again\n";
        else
            m_log << "the computer's clock jumped " << (jump > 0 ? "ahead " : "back ") << std::abs(jump)
                  << " s (it reads " << clock.wallNow().toString(Qt::ISODate) << "): arrivals and notices keep to "
                  << "the centre's own time, " << clock.now().toString(Qt::ISODate)
                  << ", and tell no arrival of another day; check the computer's clock\n";
        m_log.flush();
    });
    m_clockWatch.start();
}

void HeadlessService::broadcast(Broadcast::Kind kind, bool sendAgain, const QStringList &only)
{
    m_broadcast =
        new BroadcastRun(kind, m_fmodul.ADOConnection1(), m_clock, SignOff::reader(m_fmodul), m_session, m_log, this);
    m_broadcast->setSendAgain(sendAgain);
    m_broadcast->setOnly(only);
    m_broadcast->setReportWait([this] { return reportWaitSeconds(); });
    connect(m_broadcast, &BroadcastRun::finished, this, &HeadlessService::broadcastEnded);
    connect(m_broadcast, &BroadcastRun::gaveUp, this, &HeadlessService::finish);
}

// The longest any of this run's own modems waits for a delivery report (0: none asks for reports,
// or the running centre's modems send).
int HeadlessService::reportWaitSeconds()
{
    if (m_session.outbox().isFollowing())
        return 0;
    int longest = 0;
    for (const ModemSettings::Named &m : ModemSettings::readPool(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings)))
        if (m.settings.reports && m_session.modemNamed(m.name))
            longest = std::max(longest, m.settings.reportWaitSeconds);
    return longest;
}

void HeadlessService::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_session.stop(); // no more reconnects, nor live notices: students marked from now on are told at the next start
    m_log << "stopping\n";
    m_log.flush();
    // A send the modem does not answer does not hold the stop: what is unsent stays recorded and
    // goes at the next start, on its own day.
    m_stopDeadline.start();
    if (m_broadcast && m_broadcast->isRunning()) {
        m_broadcast->stop(); // its summary and exit status follow the SMS with the modem
        return;
    }
    if (m_broadcast && !m_broadcast->isStarted()) {
        finish(BroadcastRun::NothingSent); // nothing was sent yet
        return;
    }
    if (m_broadcast)
        m_broadcast->stop(); // what may have gone waits for reports no longer
    finishWhenIdle();
}

void HeadlessService::finishWhenIdle()
{
    if (!m_session.isIdle() || (m_broadcast && m_broadcast->isRunning()))
        return; // a reply with the modem gets its result first
    finish(exitCode());
}

void HeadlessService::stopNow()
{
    if (m_broadcast && m_broadcast->isRunning()) {
        m_log << "the modem did not answer in time; " << m_broadcast->summary() << '\n';
        m_log.flush();
        finish(BroadcastRun::NotAllSent);
        return;
    }
    m_log << m_session.outbox().inFlight() << " SMS with the modem left for the next start\n";
    m_log.flush();
    finish(exitCode());
}

// The run ends once: a stop whose time ran out is not followed by a second end when the modem
// answers after all.
void HeadlessService::finish(int exitCode)
{
    if (m_finished)
        return;
    m_finished = true;
    m_stopDeadline.stop();
    emit finished(exitCode);
}
