#include "smscentre/smscentrequeries.h"

using namespace Qt::StringLiterals;

SmsCentreQueries::SmsCentreQueries(const QString &connectionName, QObject *parent)
    : QObject(parent), currentYear(u"currentYear"_s, connectionName, this), sender(u"sender"_s, connectionName, this),
      dayRow(u"dayRow"_s, connectionName, this), recapRow(u"recapRow"_s, connectionName, this)
{
    currentYear.declareField(u"kode"_s, FieldType::Integer);
    currentYear.declareField(u"kodethnpelajaran"_s, FieldType::Integer);

    sender.declareField(u"kodethnpelajaran"_s, FieldType::Integer);
    sender.declareField(u"hpsms"_s, FieldType::Text, 50);

    dayRow.declareField(u"pesan"_s, FieldType::Text, 255);
    dayRow.declareField(u"nama"_s, FieldType::Text, 150);
    dayRow.declareField(u"jam_masuk"_s, FieldType::Text, 50);
    dayRow.declareField(u"hpsms"_s, FieldType::Text, 50);
    dayRow.declareField(u"sakit"_s, FieldType::Integer);
    dayRow.declareField(u"izin"_s, FieldType::Integer);

    recapRow.declareField(u"pesan"_s, FieldType::Text, 255);
    recapRow.declareField(u"bulanthn"_s, FieldType::Text, 255);
    recapRow.declareField(u"nama"_s, FieldType::Text, 150);
    recapRow.declareField(u"hpsms"_s, FieldType::Text, 50);
    recapRow.declareField(u"totalabsen"_s, FieldType::Integer);
    recapRow.declareField(u"sakit"_s, FieldType::Float);
    recapRow.declareField(u"izin"_s, FieldType::Float);
    recapRow.declareField(u"alpha"_s, FieldType::Float);
}
