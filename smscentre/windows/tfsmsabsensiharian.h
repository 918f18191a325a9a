#pragma once

#include "smscentre/windows/broadcastwindow.h"

namespace SmsCentre {

// The daily notice window: today's attendance rows; "Kirim SMS" sends every parent the arrival
// notice. Its last column says whether the notice went out.
class Tfsmsabsensiharian : public BroadcastWindow
{
    Q_OBJECT

public:
    Tfsmsabsensiharian(Tfmodul &fmodul, SmsModem *sms, const Clock &clock, Prompter &prompter,
                       QWidget *parent = nullptr, Outbox *outbox = nullptr);
};

} // namespace SmsCentre
