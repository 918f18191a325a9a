/*
 * Sets up the daily broadcast window: it passes BroadcastWindow the Daily kind, the object name,
 * title, fixed size and eight columns. Each column gives a header, a field and a width, and the
 * last one renders issms through BroadcastWindow::smsSentText.
 */
#include "smscentre/windows/tfsmsabsensiharian.h"

using namespace Qt::StringLiterals;

namespace SmsCentre {

// The body is empty because the window's behaviour comes from BroadcastWindow; the order of the
// column list is the order in which the columns are given.
Tfsmsabsensiharian::Tfsmsabsensiharian(Tfmodul &fmodul, SmsModem *sms, const Clock &clock, Prompter &prompter,
                                       QWidget *parent, Outbox *outbox)
    : BroadcastWindow(Broadcast::Kind::Daily, u"fsmsabsensiharian"_s, u"SMS Absensi Harian"_s, QSize(745, 469),
                      {{u"No."_s, u"lkno"_s, 47},
                       {u"No. Induk"_s, u"noinduk"_s, 77},
                       {u"Nama"_s, u"nama"_s, 157},
                       {u"Kelas"_s, u"skelas"_s, 74},
                       {u"Jam Masuk"_s, u"jam_masuk"_s, 99},
                       {u"Jam Keluar"_s, u"jam_keluar"_s, 91},
                       {u"HP SMS"_s, u"hpsms"_s, 100},
                       {u"SMS"_s, u"issms"_s, 58, &BroadcastWindow::smsSentText}},
                      fmodul, sms, clock, prompter, parent, outbox)
{
}

} // namespace SmsCentre
