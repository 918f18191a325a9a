#include "smscentre/smscentresession.h"

#include "smscentre/modem/smsmodem.h"
#include "smscentre/modem/smsmodemfactory.h"

#include <QTimer>

using namespace Qt::StringLiterals;

SmsCentreSession::SmsCentreSession(const Clock &clock, ReplyWorker::SignOffFor signOffFor, const QString &home,
                                   QObject *parent)
    : QObject(parent), m_responder(clock, std::move(signOffFor)), m_home(home)
{
}

SmsModem *SmsCentreSession::addModem(const QString &name, const ModemSettings &settings)
{
    SmsModem *modem = createSmsModem(ModemSettings::portOf(settings.parameter), m_home, this);
    modem->setObjectName(name);
    settings.applyTo(*modem);
    auto *reconnect = new QTimer(modem);
    reconnect->setSingleShot(true);
    connect(reconnect, &QTimer::timeout, this, [this, modem] { connectModem(modem); });
    m_modems.append({name, modem, reconnect, {}});
    m_responder.addModem(name, modem, settings.pauseMs);
    m_responder.setReportWait(name, settings.reports ? settings.reportWaitSeconds : 0);
    // each SMS a modem receives goes straight to the responder, which logs and answers it
    connect(modem, &SmsModem::received, this, [this, modem](const IncomingSms &sms) {
        if (!m_accepting || m_accepting())
            m_responder.handle(sms, modem);
    });
    connect(modem, &SmsModem::errorReported, this, [this, name](const QString &text) { emit modemError(name, text); });
    connect(modem, &SmsModem::linkChanged, this, [this, modem, name](bool up, const QString &reason) {
        PoolModem *m = find(modem);
        const QDateTime now = QDateTime::currentDateTime();
        qint64 down = 0;
        if (m && !up)
            m->lostAt = now;
        else if (m && m->lostAt.isValid())
            down = m->lostAt.secsTo(now);
        emit linkChanged(name, up, reason, down);
    });
    return modem;
}

void SmsCentreSession::removeModem(SmsModem *modem)
{
    m_modems.removeIf([modem](const PoolModem &m) { return m.modem == modem; });
    m_responder.removeModem(modem);
    modem->deleteLater();
}

QList<SmsModem *> SmsCentreSession::addPool(const QString &firstSettingsFile, bool skipFirst)
{
    QList<SmsModem *> added;
    const QList<ModemSettings::Named> pool = ModemSettings::readPool(firstSettingsFile);
    for (const ModemSettings::Named &named : pool) {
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
    modem->open([this, modem = QPointer<SmsModem>(modem), done = std::move(done)](bool up) {
        if (!modem)
            return;
        PoolModem *m = find(modem);
        if (up) {
            m_responder.modemConnected(modem, true);
            m_responder.sendPending();
        } else if (m && m_reconnectMs > 0 && !m_stopped) {
            m->reconnect->start(m_reconnectMs);
        }
        if (m)
            emit modemConnected(m->name, up);
        if (done)
            done(up);
    });
}

void SmsCentreSession::stop()
{
    m_stopped = true;
    for (const PoolModem &m : std::as_const(m_modems))
        m.reconnect->stop();
    m_responder.setLiveNotices(false); // students marked from now on are told at the next start
    m_responder.setAnnounced(false);   // a broadcast started from now on opens the modem itself
    m_responder.outbox().setStopped(true);
}

QList<SmsModem *> SmsCentreSession::modems() const
{
    QList<SmsModem *> list;
    for (const PoolModem &m : m_modems) {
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
