#pragma once

#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"

#include <QObject>
#include <QPointer>
#include <QSet>

// Answers every SMS the modem reports: the auto-reply logs it and records its reply, the modem is
// told it may delete the SMS (or, when that failed, that it must keep it), and the reply goes to
// the modem with its result kept in the sent log. Used by the window and by the unattended service.
class SmsResponder : public QObject
{
    Q_OBJECT

public:
    SmsResponder(QString connectionName, AutoReply &autoReply, QObject *parent = nullptr);

    void setModem(SmsModem *modem) { m_modem = modem; }
    SmsModem *modem() const { return m_modem; }

    // The processing of one SMS. Returns false when it could not be logged (failed() says why);
    // the SMS then stays on the modem and comes again at the next read.
    bool handle(const IncomingSms &sms);
    // Hands a recorded SMS to the modem and keeps its result.
    void sendRecorded(qint64 sentKode, const QString &number, const QString &text);
    // Sends the recorded SMS that never reached the modem (the program stopped in between); those
    // with the modem now are not sent twice.
    void sendPending();
    // SMS handed to the modem whose result has not come back yet.
    int inFlight() const { return int(m_inFlight.size()); }

signals:
    void logged(const IncomingSms &sms, const AutoReply::Outcome &outcome);
    void replySent(qint64 sentKode, int result);
    // A database failure: the window's error dialog.
    void failed(const QString &message);
    // Something the operator should know that needs no dialog (the status bar, the log).
    void status(const QString &text);

private:
    QString m_connectionName;
    AutoReply &m_autoReply;
    QPointer<SmsModem> m_modem;
    QSet<qint64> m_inFlight; // sent log rows with the modem
};
