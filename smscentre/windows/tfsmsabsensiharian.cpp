#include "smscentre/windows/tfsmsabsensiharian.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/tfmodul.h"
#include "common/valueforms.h"

using namespace Qt::StringLiterals;

Tfsmsabsensiharian::Tfsmsabsensiharian(Tfmodul &fmodul, SmsModem *sms, const Clock &clock, Prompter &prompter,
                                       QWidget *parent)
    : BroadcastWindow(Broadcast::Kind::Daily, u"fsmsabsensiharian"_s, u"SMS Absensi Harian"_s, QSize(745, 469),
                      {{u"No."_s, u"lkno"_s, 47},
                       {u"No. Induk"_s, u"noinduk"_s, 77},
                       {u"Nama"_s, u"nama"_s, 157},
                       {u"Kelas"_s, u"skelas"_s, 74},
                       {u"Jam Masuk"_s, u"jam_masuk"_s, 99},
                       {u"Jam Keluar"_s, u"jam_keluar"_s, 91},
                       {u"HP SMS"_s, u"hpsms"_s, 100},
                       {u"SMS"_s, u"issms"_s, 40}},
                      fmodul, sms, clock, prompter, parent)
{
    ADOQuery1.declareField(u"kode"_s, FieldType::Integer);
    ADOQuery1.declareField(u"noinduk"_s, FieldType::Text, 50);
    ADOQuery1.declareField(u"nama"_s, FieldType::Text, 150);
    ADOQuery1.declareField(u"skelas"_s, FieldType::Text, 255);
    ADOQuery1.declareField(u"tgl"_s, FieldType::Integer);
    ADOQuery1.declareField(u"bulanthn"_s, FieldType::Text, 255);
    ADOQuery1.declareField(u"hpsms"_s, FieldType::Text, 50);
    ADOQuery1.declareField(u"jam_masuk"_s, FieldType::Text, 50);
    ADOQuery1.declareField(u"jam_keluar"_s, FieldType::Text, 50);
    ADOQuery1.declareField(u"masuk"_s, FieldType::Integer);
    ADOQuery1.declareField(u"sakit"_s, FieldType::Integer);
    ADOQuery1.declareField(u"izin"_s, FieldType::Integer);
    ADOQuery1.declareField(u"alpha"_s, FieldType::Integer);
    ADOQuery1.declareField(u"issms"_s, FieldType::Boolean);
}

void Tfsmsabsensiharian::loadList()
{
    const QDate today = m_clock.now().date();
    RunQuery(ADOQuery1, u"select * from QRAbsenHarian where tgl=:tgl and bulanthn=:bulanthn"_s,
             {{u"tgl"_s, ValueForms::dayNumber(today)},
              {u"bulanthn"_s, DatabaseLanguage::read(m_fmodul.ADOConnection1()).monthKey(today)}});
}
