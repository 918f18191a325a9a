/*
 * Sets up the monthly summary window: it passes BroadcastWindow the Monthly kind, the object name,
 * title, fixed size and nine columns of per-student totals. Each column gives a header, a field
 * and a width, and none has a custom text formatter.
 */
#include "smscentre/windows/tfsmsabsensirekap.h"

using namespace Qt::StringLiterals;

namespace SmsCentre {

// The body is empty; the Masuk column reads totalabsen, and the other totals each read a field of
// their own name.
Tfsmsabsensirekap::Tfsmsabsensirekap(Tfmodul &fmodul, SmsModem *sms, const Clock &clock, Prompter &prompter,
                                     QWidget *parent, Outbox *outbox)
    : BroadcastWindow(Broadcast::Kind::Monthly, u"fsmsabsensirekap"_s, u"SMS Absensi Rekap"_s, QSize(746, 475),
                      {{u"No."_s, u"lkno"_s, 48},
                       {u"No. Induk"_s, u"noinduk"_s, 78},
                       {u"Nama"_s, u"nama"_s, 164},
                       {u"Kelas"_s, u"skelas"_s, 56},
                       {u"Masuk"_s, u"totalabsen"_s, 62},
                       {u"Sakit"_s, u"sakit"_s, 54},
                       {u"Izin"_s, u"izin"_s, 54},
                       {u"Alpha"_s, u"alpha"_s, 53},
                       {u"HP SMS"_s, u"hpsms"_s, 108}},
                      fmodul, sms, clock, prompter, parent, outbox)
{
}

} // namespace SmsCentre
