#pragma once

#include <QString>

class QObject;
class SmsModem;

// The modem for the port the operator chose: the demo modem for "demo" (in any case), kept under
// home; otherwise the GSM modem through gammu. The parent owns it.
SmsModem *createSmsModem(const QString &portText, const QString &home, QObject *parent);
