/*
 * Hands every modem call to a GammuSession that lives on its own thread, using queued invocations,
 * and turns the session's signals back into callbacks on the caller's thread. open() and send()
 * each become a numbered job in m_requests with a check timer. The session's started signal starts
 * that job's deadline. Whichever comes first, the session's answer or the expired deadline, goes
 * through finishRequest, which removes the job so that the other is ignored.
 */
#include "gammumodem.h"

#include "gammusession.h"
#include "gsmalphabet.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

GammuModem::GammuModem(QObject *parent) : SmsModem(parent), m_session(new GammuSession)
{
    m_thread.setObjectName(u"gammu"_s);
    m_session->moveToThread(&m_thread);
    connect(m_session, &GammuSession::opened, this,
            [this](quint64 job, bool ok, const QString &error, const QString &manufacturer, const QString &model,
                   const QString &imei) {
                if (!m_requests.contains(job))
                    return; // answered already: it ran out of time
                if (ok) {
                    m_manufacturer = manufacturer;
                    m_model = model;
                    m_imei = imei;
                }
                finishRequest(job, ok, error);
            });
    connect(m_session, &GammuSession::sent, this,
            [this](quint64 job, bool ok, const QString &error, const QList<int> &references, bool mayHaveGone) {
                if (!m_requests.contains(job))
                    return;
                // This is the last part's reference, or -1 when the send produced none.
                messageReference = references.isEmpty() ? -1 : references.last();
                partReferences = references;
                lastSendMayHaveGone = mayHaveGone;
                finishRequest(job, ok, error);
            });
    connect(m_session, &GammuSession::statusReport, this, &SmsModem::statusReport);
    // The limit starts only here, when the session begins the job; a job still waiting behind
    // another is not timed.
    connect(m_session, &GammuSession::started, this, [this](quint64 job) {
        const auto it = m_requests.find(job);
        if (it != m_requests.end()) {
            it->limit.emplace(it->limitMs);
            it->timer->start();
        }
    });
    connect(m_session, &GammuSession::received, this, &SmsModem::received);
    // A failure outside a job is only stored; reportError emits it.
    connect(m_session, &GammuSession::failed, this, [this](const QString &error) { m_lastError = error; });
    connect(m_session, &GammuSession::linkChanged, this, &SmsModem::linkChanged);
    m_thread.start();
}

GammuModem::~GammuModem()
{
    // Called directly on this thread so that a gammu call in progress is aborted and the queued
    // close can run. The session then quits its thread, wait returns, and the session is deleted
    // here.
    m_session->shutDown();
    GammuSession *session = m_session;
    QMetaObject::invokeMethod(
        m_session,
        [session] {
            session->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
    delete m_session;
}

bool GammuModem::parseParameter(const QString &parameter, GammuSettings *settings, QString *error)
{
    const QStringList fields = parameter.split(u',');
    const QString device = fields.value(0).trimmed();
    const QString speedText = fields.value(1).trimmed();
    bool numeric = true;
    // "dev" and "dev," both get 115200; "dev, 9600" gives the connection "at9600"; "dev, 96k"
    // fails toInt, and three fields are rejected.
    const int speed = speedText.isEmpty() ? 115200 : speedText.toInt(&numeric);
    if (device.isEmpty() || fields.size() > 2 || !numeric || speed <= 0) {
        *error = u"Port modem \"%1\" tidak berbentuk \"PERANGKAT, KECEPATAN\" (/dev/ttyUSB0, 115200)."_s.arg(parameter);
        return false;
    }
    settings->device = device.toLocal8Bit();
    settings->connection = "at" + QByteArray::number(speed);
    return true;
}

void GammuModem::open(Result done)
{
    GammuSettings settings;
    QString error;
    // A bad parameter is answered with false on the next turn, and no job is created.
    if (!parseParameter(connectionParameter, &settings, &error)) {
        m_lastError = error;
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(false);
        });
        return;
    }
    settings.logFile = m_logFile;
    const quint64 job = startRequest(std::move(done), m_timeLimitMs);
    GammuSession *session = m_session;
    m_session->jobQueued();
    QMetaObject::invokeMethod(
        m_session, [session, job, settings] { session->open(job, settings); }, Qt::QueuedConnection);
}

void GammuModem::send(const QString &number, const QString &text, Result done)
{
    // the limit is for each part: a modem takes seconds over every part of a long SMS
    const int limitMs = m_sendLimitMs * std::clamp(GsmAlphabet::parts(text), 1, GsmAlphabet::MaxParts);
    const quint64 job = startRequest(std::move(done), limitMs);
    // The session thread sets this flag and the deadline check reads it here, hence an atomic
    // shared between them.
    auto handedFlag = std::make_shared<std::atomic_bool>(false);
    m_requests[job].handed = handedFlag;
    Handed handed = [handedFlag, caller = takeHanded()] {
        handedFlag->store(true);
        if (caller)
            caller();
    };
    GammuSession *session = m_session;
    // Taken now so that a later change of requestStatusReport cannot affect this send; the
    // references are reset so that a failed send never shows the previous ones.
    const bool report = requestStatusReport;
    messageReference = -1;
    partReferences.clear();
    m_session->jobQueued();
    QMetaObject::invokeMethod(
        m_session,
        [session, job, number, text, limitMs, report, starting = takeStarting(), handed] {
            session->send(job, number, text, limitMs, report, starting, handed);
        },
        Qt::QueuedConnection);
}

void GammuModem::reportError()
{
    emit errorReported(m_lastError);
}

void GammuModem::reportHandled(const IncomingSms &sms, bool ok)
{
    // The fields are copied by value so the lambda holds nothing of sms across threads;
    // deleteHandled is read at the time of the call.
    GammuSession *session = m_session;
    const bool deleteIt = deleteHandled;
    const int folder = sms.folder;
    const int location = sms.location;
    QMetaObject::invokeMethod(
        m_session, [session, folder, location, ok, deleteIt] { session->handled(folder, location, ok, deleteIt); },
        Qt::QueuedConnection);
}

void GammuModem::setPollInterval(int ms)
{
    m_pollIntervalMs = ms;
    GammuSession *session = m_session;
    QMetaObject::invokeMethod(
        m_session, [session, ms] { session->setPollInterval(ms); }, Qt::QueuedConnection);
}

quint64 GammuModem::startRequest(Result done, int limitMs)
{
    const quint64 job = ++m_lastJob;
    // the limit runs from the moment the session begins the job, not while it waits behind another,
    // and counts this program's running time: a stop (SIGSTOP, a paused machine) is not the modem's
    auto *timer = new QTimer(this);
    // The limit is checked every 100 ms, or as often as the limit itself when that is shorter: a
    // 50 ms limit is checked every 50 ms.
    timer->setInterval(std::min(limitMs, 100));
    connect(timer, &QTimer::timeout, this, [this, job] {
        const auto it = m_requests.find(job);
        if (it == m_requests.end() || !it->limit || !it->limit->hasExpired())
            return;
        // cancel is called directly rather than queued, because the session thread is busy with
        // this very job.
        m_session->cancel(job);
        // the session's own answer, if it comes, is not waited for: a text the modem already had
        // whole may have gone, one it never had did not
        lastSendMayHaveGone = it->handed && it->handed->load();
        finishRequest(job, false, GammuSession::timeoutText());
    });
    m_requests.insert(job, Request{std::move(done), timer, limitMs, {}, {}});
    return job;
}

void GammuModem::finishRequest(quint64 job, bool ok, const QString &error)
{
    const auto it = m_requests.constFind(job);
    if (it == m_requests.cend())
        return;
    // The request is copied and erased first, so the timer and a late answer from the session both
    // find no job afterwards.
    const Request request = it.value();
    m_requests.erase(it);
    // deleteLater is used because this may be running inside that timer's own timeout.
    request.timer->deleteLater();
    if (!ok)
        m_lastError = error;
    if (request.done)
        request.done(ok); // last: the callback may delete this object
}
