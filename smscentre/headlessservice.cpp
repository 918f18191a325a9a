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
    m_reconnect.setInterval(30000);
    m_reconnect.setSingleShot(true);
    m_stopDeadline.setInterval(7000);
    m_stopDeadline.setSingleShot(true);
    connect(&m_stopDeadline, &QTimer::timeout, this, &HeadlessService::stopNow);
    connect(&m_reconnect, &QTimer::timeout, this, &HeadlessService::connectModem);
    connect(&m_responder, &SmsResponder::logged, this, [this](const IncomingSms &sms, const AutoReply::Outcome &o) {
        m_log << "received from " << oneLine(sms.Number) << ": " << oneLine(sms.Text);
        if (o.sentKode > 0)
            m_log << "; reply to " << oneLine(o.number) << " recorded (" << o.sentKode << ")\n";
        else
            m_log << "; not answered: the sender is no phone number\n";
        m_log.flush();
    });
    connect(&m_responder, &SmsResponder::replySent, this, [this](qint64 kode, int result) {
        m_log << "reply " << kode << (result >= 1 ? " sent" : " failed") << '\n';
        if (result <= 0 && m_modem)
            m_log << "  modem: " << oneLine(m_modem->lastError()) << '\n';
        m_log.flush();
        if (m_stopping)
            finishWhenIdle();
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
    const auto settings = ModemSettings::read(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings));
    if (!settings || ModemSettings::portOf(settings->parameter).isEmpty()) {
        m_log << "no modem settings in " << m_fmodul.settingsFile(SmsCentreFiles::ModemSettings)
              << " (connect the modem once in the window, or write Mode, Protocol and Parameter)\n";
        m_log.flush();
        return false;
    }
    m_modem = createSmsModem(ModemSettings::portOf(settings->parameter), m_fmodul.home(), this);
    m_modem->ConnectionMode = settings->mode;
    m_modem->ConnectionProtocol = settings->protocol;
    m_modem->ConnectionParameter = settings->parameter;
    m_modem->AutoDeleteNewSMS = 1;
    setSendTimeLimit(m_modem, settings->sendLimitSeconds);
    m_responder.setResendMinutes(settings->resendMinutes);
    m_responder.setModem(m_modem);
    const bool live =
        !m_broadcastKind && SmsCentreFiles::liveNoticesOn(m_fmodul.settingsFile(SmsCentreFiles::Settings));
    m_responder.setLiveNotices(live);
    if (live)
        m_log << "live arrival notices: on\n";
    connect(m_modem, &SmsModem::OnNewSMSReceived, this, [this](const IncomingSms &sms) {
        if (m_stopping || m_broadcastKind)
            return; // left on the modem for the next run of the service
        m_responder.handle(sms);
    });
    connect(m_modem, &SmsModem::errorReported, this, [this](const QString &text) {
        m_log << "modem: " << oneLine(text) << '\n';
        m_log.flush();
    });
    connect(m_modem, &SmsModem::linkChanged, this, [this](bool up, const QString &reason) {
        const QDateTime now = QDateTime::currentDateTime();
        if (!up) {
            m_lostAt = now;
            m_log << now.toString(u"HH:mm:ss"_s) << " modem lost: " << oneLine(reason)
                  << " (it is opened again as soon as it is back)\n";
        } else {
            m_log << now.toString(u"HH:mm:ss"_s) << " modem back";
            if (m_lostAt.isValid())
                m_log << " after " << m_lostAt.secsTo(now) << " s";
            m_log << '\n';
        }
        m_log.flush();
    });
    m_log << "database " << DatabaseConnection::shown(path) << ", modem " << settings->parameter << '\n';
    m_log.flush();
    connectModem();
    return true;
}

void HeadlessService::connectModem()
{
    if (!m_modem || m_stopping)
        return;
    m_modem->Connect([this](int result) { connected(result); });
}

void HeadlessService::connected(int result)
{
    if (result <= 0) {
        m_modem->HandleError(1);
        if (m_broadcastKind) {
            m_log << "0 sent, 0 failed: the modem could not be connected\n";
            m_log.flush();
            finish(2);
            return;
        }
        m_log << "modem not connected; trying again in " << m_reconnect.interval() / 1000 << " s\n";
        m_log.flush();
        m_reconnect.start();
        return;
    }
    m_connected = true;
    m_log << "modem connected: " << m_modem->GetManufacturer() << ' ' << m_modem->GetModel() << '\n';
    m_log.flush();
    if (!m_broadcastKind) {
        m_responder.sendPending();
        return;
    }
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
    m_broadcast->setModem(m_modem);
    m_broadcast->setSkipAlreadySent(!m_sendAgain);
    connect(m_broadcast, &Broadcast::sentOne, this, [this](const QString &number, int result) {
        if (result <= 0) {
            m_log << "failed: " << number << " (" << oneLine(m_modem->lastError()) << ")\n";
            m_log.flush();
        }
    });
    connect(m_broadcast, &Broadcast::finished, this, [this](int lastResult) {
        if (lastResult < 1)
            m_modem->HandleError(1);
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
    m_reconnect.stop();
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
