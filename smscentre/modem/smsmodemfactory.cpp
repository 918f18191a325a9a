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
