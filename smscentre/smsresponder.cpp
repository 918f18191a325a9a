#include "smscentre/smsresponder.h"

#include "common/apperror.h"
#include "smscentre/sentlog.h"

using namespace Qt::StringLiterals;

SmsResponder::SmsResponder(QString connectionName, AutoReply &autoReply, QObject *parent)
    : QObject(parent), m_connectionName(std::move(connectionName)), m_autoReply(autoReply)
{
}

bool SmsResponder::handle(const IncomingSms &sms)
{
    AutoReply::Outcome outcome;
    try {
        outcome = m_autoReply.process(sms);
    } catch (const AppError &e) {
        // nothing was written: the SMS stays on the modem and comes again at the next read
        if (m_modem)
            m_modem->SMSHandled(sms, false);
        emit failed(e.message());
        return false;
    }
    if (m_modem)
        m_modem->SMSHandled(sms, true);
    if (outcome.duplicate)
        return true; // logged and answered when it came the first time
    emit logged(sms, outcome);
    sendRecorded(outcome.sentKode, outcome.number, outcome.text);
    return true;
}

void SmsResponder::sendRecorded(qint64 sentKode, const QString &number, const QString &text)
{
    if (!m_modem) {
        // stays recorded without a result; it goes after the next connect
        emit status(u"SMS ke %1 belum terkirim: modem belum tersambung"_s.arg(number));
        return;
    }
    m_inFlight.insert(sentKode);
    m_modem->SendSMS(number, text, [this, sentKode, modem = m_modem](int result) {
        m_inFlight.remove(sentKode);
        try {
            SentLog::recordResult(m_connectionName, sentKode, result);
        } catch (const AppError &e) {
            emit failed(e.message());
        }
        if (result <= 0 && modem)
            modem->HandleError(1);
        emit replySent(sentKode, result);
    });
}

void SmsResponder::sendPending()
{
    QList<SentLog::Pending> pending;
    try {
        pending = SentLog::pending(m_connectionName);
    } catch (const AppError &e) {
        emit failed(e.message());
        return;
    }
    for (const SentLog::Pending &sms : std::as_const(pending)) {
        if (!m_inFlight.contains(sms.kode))
            sendRecorded(sms.kode, sms.number, sms.text);
    }
}
