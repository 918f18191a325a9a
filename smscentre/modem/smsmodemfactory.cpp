/*
 * Builds the SMS modem that a port text selects, and passes a send time limit on to the modems
 * that keep one.
 */
#include "smsmodemfactory.h"

#include "demomodem.h"
#include "gammumodem.h"

using namespace Qt::StringLiterals;

SmsModem *createSmsModem(const QString &portText, const QString &home, QObject *parent)
{
    if (portText.trimmed().compare(u"demo"_s, Qt::CaseInsensitive) == 0)
        return new DemoModem(home, parent);
    auto *modem = new GammuModem(parent);
    const QString log = qEnvironmentVariable("HADIRAMA_MODEM_LOG");
    if (!log.isEmpty())
        modem->setLogFile(log);
    return modem;
}

void setSendTimeLimit(SmsModem *modem, int seconds)
{
    // Only a GammuModem keeps a limit, and it takes milliseconds, so 30 seconds becomes 30000.
    if (auto *gsm = qobject_cast<GammuModem *>(modem); gsm && seconds > 0)
        gsm->setSendTimeLimit(seconds * 1000);
}
