#pragma once

#include "smscentre/modem/smsmodem.h"

#include <QList>
#include <QPair>
#include <QTimer>

// A modem for tests: answers every operation after a delay with the results it is given (success
// when none is left), remembers what it sent and what the handlers reported.
class FakeModem final : public SmsModem
{
public:
    using SmsModem::SmsModem;

    void open(Result done) override
    {
        ++connects;
        answer(std::move(done), connectResult);
    }
    QString manufacturer() const override { return QStringLiteral("Fake"); }
    QString model() const override { return QStringLiteral("Test"); }
    QString imei() const override { return QStringLiteral("123"); }
    void send(const QString &number, const QString &text, Result done) override
    {
        if (const Starting starting = takeStarting(); starting && !starting()) {
            answer(std::move(done), false);
            return;
        }
        sent.append({number, text});
        const bool result = sendResults.isEmpty() || sendResults.takeFirst();
        lastSendMayHaveGone = !result && failuresMayHaveGone;
        if (const Handed handed = takeHanded(); handed && (result || lastSendMayHaveGone))
            handed();
        answer(std::move(done), result);
    }
    void reportError() override
    {
        ++errorReports;
        emit errorReported(lastError());
    }
    QString lastError() const override { return QStringLiteral("fake modem error"); }
    void reportHandled(const IncomingSms &sms, bool ok) override { handled.append({sms.text, ok}); }

    bool connectResult = true;
    int connects = 0;
    QList<bool> sendResults;          // results of the next sends, in order
    bool failuresMayHaveGone = false; // a failed send had the whole text (no answer came)
    int delayMs = 0;                  // how long the modem takes to answer
    QList<QPair<QString, QString>> sent;
    int errorReports = 0;
    QList<QPair<QString, bool>> handled;

private:
    void answer(Result done, bool result)
    {
        QTimer::singleShot(delayMs, this, [done = std::move(done), result] { done(result); });
    }
};
