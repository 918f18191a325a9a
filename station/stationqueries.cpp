#include "station/stationqueries.h"

using namespace Qt::StringLiterals;

StationQueries::StationQueries(const QString &connectionName, QObject *parent)
    : QObject(parent), adosiswa(u"adosiswa"_s, connectionName, this), adorekap(u"adorekap"_s, connectionName, this),
      adoharian(u"adoharian"_s, connectionName, this), adomax(u"adomax"_s, connectionName, this),
      adosiswainsert(u"adosiswainsert"_s, connectionName, this), adocek(u"adocek"_s, connectionName, this),
      ADOQuery1(u"ADOQuery1"_s, connectionName, this)
{
    adosiswa.declareField(u"kodeperiode"_s, FieldType::Integer);
    adosiswa.declareField(u"noinduk"_s, FieldType::Text, 50);
    adosiswa.declareField(u"nama"_s, FieldType::Text, 150);
    adosiswa.declareField(u"photo_masuk"_s, FieldType::Blob);

    adorekap.declareField(u"kodeperiode"_s, FieldType::Integer);
    adorekap.declareField(u"bulanthn"_s, FieldType::Text, 255);

    adoharian.declareField(u"kode"_s, FieldType::Integer);
    adoharian.declareField(u"kodeperiode"_s, FieldType::Integer);
    adoharian.declareField(u"tgl"_s, FieldType::Integer);
    adoharian.declareField(u"bulanthn"_s, FieldType::Text, 255);
    adoharian.declareField(u"jam_masuk"_s, FieldType::Text, 50);
    adoharian.declareField(u"masuk"_s, FieldType::Integer);
    adoharian.declareField(u"alpha"_s, FieldType::Integer);

    adomax.declareField(u"genkode"_s, FieldType::Integer);

    adosiswainsert.declareField(u"kodeperiode"_s, FieldType::Integer);

    adocek.declareField(u"kurang"_s, FieldType::Integer);
}
