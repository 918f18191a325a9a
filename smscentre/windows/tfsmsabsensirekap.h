#pragma once

#include "smscentre/windows/broadcastwindow.h"

namespace SmsCentre {

// The monthly summary window: this month's totals per student; "Kirim SMS" sends every parent the
// month's summary.
class Tfsmsabsensirekap : public BroadcastWindow
{
    Q_OBJECT

public:
    Tfsmsabsensirekap(Tfmodul &fmodul, SmsModem *sms, const Clock &clock, Prompter &prompter, QWidget *parent = nullptr,
                      Outbox *outbox = nullptr);
};

} // namespace SmsCentre
