#include "smscentre/smscentrequeries.h"

using namespace Qt::StringLiterals;

SmsCentreQueries::SmsCentreQueries(const QString &connectionName, QObject *parent)
    : QObject(parent), adosthnpelajaran(u"adosthnpelajaran"_s, connectionName, this),
      adosiswa(u"adosiswa"_s, connectionName, this), adoabsen(u"adoabsen"_s, connectionName, this),
      adorekap(u"adorekap"_s, connectionName, this)
{
    adosthnpelajaran.declareField(u"kode"_s, FieldType::Integer);
    adosthnpelajaran.declareField(u"kodethnpelajaran"_s, FieldType::Integer);

    adosiswa.declareField(u"kodethnpelajaran"_s, FieldType::Integer);
    adosiswa.declareField(u"hpsms"_s, FieldType::Text, 50);

    adoabsen.declareField(u"pesan"_s, FieldType::Text, 255);
    adoabsen.declareField(u"nama"_s, FieldType::Text, 150);
    adoabsen.declareField(u"jam_masuk"_s, FieldType::Text, 50);
    adoabsen.declareField(u"hpsms"_s, FieldType::Text, 50);

    adorekap.declareField(u"pesan"_s, FieldType::Text, 255);
    adorekap.declareField(u"bulanthn"_s, FieldType::Text, 255);
    adorekap.declareField(u"nama"_s, FieldType::Text, 150);
    adorekap.declareField(u"hpsms"_s, FieldType::Text, 50);
    adorekap.declareField(u"totalabsen"_s, FieldType::Integer);
    adorekap.declareField(u"sakit"_s, FieldType::Float);
    adorekap.declareField(u"izin"_s, FieldType::Float);
    adorekap.declareField(u"alpha"_s, FieldType::Float);
}
