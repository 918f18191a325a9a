#pragma once

#include <QString>

class QObject;
class SmsModem;

// The modem for the port the operator chose: the demo modem for "demo" (in any case), kept under
// home; otherwise the GSM modem through gammu. The parent owns it.
SmsModem *createSmsModem(const QString &portText, const QString &home, QObject *parent);

// How long one send may take on the modem, where the modem keeps such a limit (the GSM modem does;
// the demo modem answers at once). 0 or less keeps the built-in limit.
void setSendTimeLimit(SmsModem *modem, int seconds);
