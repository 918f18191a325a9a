#include "smscentre/headlessservice.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/tfmodul.h"
#include "common/valueforms.h"
#include "smscentre/modem/smsmodemfactory.h"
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
      m_responder(clock, [&fmodul](const QString &connection) { return SignOff::reader(fmodul, connection); }),
      m_list(u"ADOQuery1"_s, fmodul.ADOConnection1(), this)
{
    m_stopDeadline.setInterval(7000);
    m_stopDeadline.setSingleShot(true);
    connect(&m_stopDeadline, &QTimer::timeout, this, &HeadlessService::stopNow);
    connect(&m_responder, &SmsResponder::logged, this, [this](const IncomingSms &sms, const AutoReply::Outcome &o) {
        m_log << "received from " << oneLine(sms.Number) << ": " << oneLine(sms.Text);
        if (o.sentKode > 0)
            m_log << "; reply to " << oneLine(o.number) << " recorded (" << o.sentKode << ")\n";
        else
            m_log << "; not answered: the sender is no phone number\n";
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::smsSent, this, [this](const SentLog::Pending &row, int result, bool) {
        if (m_broadcast && row.jenis != u"balasan"_s && row.jenis != u"langsung"_s)
            return; // the broadcast says its own
        m_log << kindText(row.jenis) << ' ' << row.kode << (result >= 1 ? " sent" : " failed");
        if (m_modems.size() > 1)
            m_log << " (" << row.modem << ')';
        m_log << '\n';
        if (result <= 0) {
            if (SmsModem *modem = modemNamed(row.modem))
                m_log << "  modem: " << oneLine(modem->lastError()) << '\n';
        }
        m_log.flush();
        if (m_stopping)
            finishWhenIdle();
    });
    connect(&m_responder.outbox(), &Outbox::reported, this,
            [this](qint64 kode, const QString &modem, int reference, const QString &number, bool delivered) {
                if (kode > 0)
                    m_log << "delivery report: " << kode << (delivered ? " delivered" : " not delivered") << '\n';
                else
                    m_log << "delivery report matching no SMS: " << modem << " reference " << reference << " to "
                          << oneLine(number) << (delivered ? " delivered" : " not delivered") << '\n';
                m_log.flush();
            });
    connect(&m_responder.outbox(), &Outbox::modemTakenOut, this,
            [this](const QString &name, int seconds, const QString &reason) {
                m_log << name << " taken out for " << seconds << " s after failing twice: " << oneLine(reason) << '\n';
                m_log.flush();
            });
    connect(&m_responder, &SmsResponder::status, this, [this](const QString &text) {
        m_log << oneLine(text) << '\n';
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::failed, this, [this](const QString &message) {
        m_log << "error: " << oneLine(message) << '\n';
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::waitingChanged, this, [this](int count, const QString &reason) {
        if (count > 0)
            m_log << count << " SMS waiting for the database: " << oneLine(reason) << '\n';
        else
            m_log << "the database takes SMS again\n";
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::expired, this, [this](const QList<SentLog::Pending> &replies) {
        for (const SentLog::Pending &sms : replies)
            m_log << "not sent, its day is over: " << sms.jenis << ' ' << sms.kode << " to " << sms.number << '\n';
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::resent, this, [this](const QList<SentLog::Pending> &replies) {
        for (const SentLog::Pending &sms : replies)
            m_log << "sending after a restart: " << sms.jenis << ' ' << sms.kode << " to " << sms.number << '\n';
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::liveNoticesQueued, this, [this](const QList<SentLog::Pending> &notices) {
        for (const SentLog::Pending &notice : notices)
            m_log << "arrival notice " << notice.kode << " to " << notice.number << '\n';
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::unconfirmed, this, [this](const QList<SentLog::Pending> &sms) {
        for (const SentLog::Pending &one : sms)
            m_log << "may have gone before the stop, not sent again: " << one.jenis << ' ' << one.kode << " to "
                  << one.number << '\n';
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::willResend, this, [this](qint64 kode, const QString &number, int attempt) {
        m_log << "reply " << kode << " to " << number << " failed (try " << attempt << "); trying again\n";
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::idle, this, [this] {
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
    m_responder.setDatabase(path);
    try {
        if (const QString notice = SchoolNotice::standing(m_fmodul); !notice.isEmpty())
            m_log << notice << '\n';
    } catch (const AppError &e) {
        m_log << "error: " << oneLine(e.message()) << '\n';
    }
    const QList<ModemSettings::Named> pool =
        ModemSettings::readPool(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings));
    if (pool.isEmpty()) {
        m_log << "no modem settings in " << m_fmodul.settingsFile(SmsCentreFiles::ModemSettings)
              << " (connect the modem once in the window, or write Mode, Protocol and Parameter)\n";
        m_log.flush();
        return false;
    }
    m_responder.setResendMinutes(pool.first().settings.resendMinutes);
    const bool live =
        !m_broadcastKind && SmsCentreFiles::liveNoticesOn(m_fmodul.settingsFile(SmsCentreFiles::Settings));
    m_responder.setLiveNotices(live);
    if (live)
        m_log << "live arrival notices: on\n";
    for (const ModemSettings::Named &named : pool)
        addModem(named.name, named.settings);
    m_log << "database " << DatabaseConnection::shown(path);
    for (const ModemSettings::Named &named : pool)
        m_log << ", " << (pool.size() > 1 ? named.name + u' ' : QString()) << "modem " << named.settings.parameter;
    m_log << '\n';
    m_log.flush();
    for (const PoolModem &m : std::as_const(m_modems))
        connectModem(m.modem);
    return true;
}

void HeadlessService::addModem(const QString &name, const ModemSettings &settings)
{
    SmsModem *modem = createSmsModem(ModemSettings::portOf(settings.parameter), m_fmodul.home(), this);
    modem->ConnectionMode = settings.mode;
    modem->ConnectionProtocol = settings.protocol;
    modem->ConnectionParameter = settings.parameter;
    modem->AutoDeleteNewSMS = 1;
    modem->RequestStatusReport = settings.reports;
    setSendTimeLimit(modem, settings.sendLimitSeconds);
    if (!m_modem)
        m_modem = modem;
    auto *reconnect = new QTimer(this);
    reconnect->setSingleShot(true);
    reconnect->setInterval(m_reconnectMs);
    connect(reconnect, &QTimer::timeout, this, [this, modem] { connectModem(modem); });
    m_modems.append({name, modem, reconnect});
    m_responder.addModem(name, modem, settings.pauseMs);
    connect(modem, &SmsModem::OnNewSMSReceived, this, [this, modem](const IncomingSms &sms) {
        if (m_stopping || m_broadcastKind)
            return; // left on the modem for the next run of the service
        m_responder.handle(sms, modem);
    });
    connect(modem, &SmsModem::errorReported, this, [this, name](const QString &text) {
        m_log << "modem" << (m_modems.size() > 1 ? u" ("_s + name + u')' : QString()) << ": " << oneLine(text) << '\n';
        m_log.flush();
    });
    connect(modem, &SmsModem::linkChanged, this, [this, name](bool up, const QString &reason) {
        const QDateTime now = QDateTime::currentDateTime();
        const QString which = m_modems.size() > 1 ? u" ("_s + name + u')' : QString();
        PoolModem *m = poolModem(name);
        if (!up) {
            if (m)
                m->lostAt = now;
            m_log << now.toString(u"HH:mm:ss"_s) << " modem lost" << which << ": " << oneLine(reason)
                  << " (it is opened again as soon as it is back)\n";
        } else {
            m_log << now.toString(u"HH:mm:ss"_s) << " modem back" << which;
            if (m && m->lostAt.isValid())
                m_log << " after " << m->lostAt.secsTo(now) << " s";
            m_log << '\n';
        }
        m_log.flush();
    });
}

HeadlessService::PoolModem *HeadlessService::poolModem(const QString &name)
{
    for (PoolModem &m : m_modems) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

SmsModem *HeadlessService::modemNamed(const QString &name)
{
    const PoolModem *m = poolModem(name);
    return m ? m->modem.data() : nullptr;
}

QString HeadlessService::kindText(const QString &jenis)
{
    if (jenis == u"balasan"_s)
        return u"reply"_s;
    if (jenis == u"langsung"_s)
        return u"arrival notice"_s;
    return jenis == u"rekap"_s ? u"monthly summary"_s : u"daily notice"_s;
}

void HeadlessService::connectModem(SmsModem *modem)
{
    if (!modem || m_stopping)
        return;
    modem->Connect([this, modem = QPointer<SmsModem>(modem)](int result) {
        if (modem)
            connected(modem, result);
    });
}

void HeadlessService::connected(SmsModem *modem, int result)
{
    PoolModem *m = nullptr;
    for (PoolModem &candidate : m_modems) {
        if (candidate.modem == modem)
            m = &candidate;
    }
    if (!m)
        return;
    const QString which = m_modems.size() > 1 ? m->name + u' ' : QString();
    if (result <= 0) {
        modem->HandleError(1);
        m->failedConnect = true;
        if (m_broadcastKind && !m_broadcast) {
            const bool allFailed =
                std::all_of(m_modems.cbegin(), m_modems.cend(), [](const PoolModem &p) { return p.failedConnect; });
            if (allFailed) {
                m_log << "0 sent, 0 failed: the modem could not be connected\n";
                m_log.flush();
                finish(2);
            }
            return;
        }
        m_log << which << "modem not connected; trying again in " << m_reconnectMs / 1000 << " s\n";
        m_log.flush();
        m->reconnect->start();
        return;
    }
    m_connected = true;
    m->failedConnect = false;
    m_responder.modemConnected(modem, true);
    m_log << which << "modem connected: " << modem->GetManufacturer() << ' ' << modem->GetModel() << '\n';
    m_log.flush();
    if (!m_broadcastKind) {
        m_responder.sendPending();
        return;
    }
    if (m_broadcast)
        return; // it goes on, with one more modem
    // the broadcast of --broadcast
    try {
        Broadcast::declareFields(*m_broadcastKind, m_list);
        Broadcast::load(*m_broadcastKind, m_list, m_clock);
    } catch (const AppError &e) {
        m_log << "cannot load the list: " << oneLine(e.message()) << '\n';
        m_log.flush();
        finish(2);
        return;
    }
    if (*m_broadcastKind == Broadcast::Kind::Daily && m_list.isEmpty()) {
        // a school day on which the station never made the sheets must not pass as "nothing to do"
        m_log << "no day sheets for today: nothing was sent\n";
        m_log.flush();
        finish(NoDaySheets);
        return;
    }
    m_broadcast = new Broadcast(*m_broadcastKind, m_list, m_clock, SignOff::reader(m_fmodul), this);
    m_broadcast->setOutbox(&m_responder.outbox());
    m_broadcast->setSkipAlreadySent(!m_sendAgain);
    connect(&m_responder, &SmsResponder::smsSent, this, [this](const SentLog::Pending &row, int result, bool again) {
        if (result <= 0 && !again && row.jenis != u"balasan"_s && row.jenis != u"langsung"_s) {
            const SmsModem *modem = modemNamed(row.modem);
            m_log << "failed: " << row.number << " (" << oneLine(modem ? modem->lastError() : QString()) << ")\n";
            m_log.flush();
        }
    });
    connect(m_broadcast, &Broadcast::finished, this, [this](int) {
        m_log << m_broadcast->summary() << '\n';
        m_log.flush();
        // a broadcast that did not reach its end, or in which a send failed, is not a success
        finish(m_broadcast->failedCount() > 0 || m_broadcast->notSent() > 0 ? 1 : 0);
    });
    connect(m_broadcast, &Broadcast::stopped, this, [this](const QString &message) {
        m_log << "error: " << oneLine(message) << '\n' << m_broadcast->summary() << '\n';
        m_log.flush();
        finish(2);
    });
    m_broadcast->start();
}

void HeadlessService::broadcast(Broadcast::Kind kind, bool sendAgain)
{
    m_broadcastKind = kind;
    m_sendAgain = sendAgain;
}

void HeadlessService::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    for (const PoolModem &m : std::as_const(m_modems))
        m.reconnect->stop();
    m_responder.setLiveNotices(false); // students marked from now on are told at the next start
    m_log << "stopping\n";
    m_log.flush();
    // A send the modem does not answer does not hold the stop: what is unsent stays recorded and
    // goes at the next start, on its own day.
    m_stopDeadline.start();
    if (m_broadcast && m_broadcast->isRunning()) {
        m_broadcast->stop(); // its summary and exit status follow the SMS with the modem
        return;
    }
    if (m_broadcastKind && !m_broadcast) {
        finish(2); // nothing was sent yet
        return;
    }
    finishWhenIdle();
}

void HeadlessService::finishWhenIdle()
{
    if (!m_responder.isIdle() || (m_broadcast && m_broadcast->isRunning()))
        return; // a reply with the modem gets its result first
    finish(0);
}

void HeadlessService::stopNow()
{
    if (m_broadcast && m_broadcast->isRunning()) {
        m_log << "the modem did not answer in time; " << m_broadcast->summary() << '\n';
        m_log.flush();
        finish(1);
        return;
    }
    m_log << m_responder.inFlight() << " SMS with the modem left for the next start\n";
    m_log.flush();
    finish(0);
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
