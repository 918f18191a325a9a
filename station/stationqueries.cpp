#include "station/stationqueries.h"

using namespace Qt::StringLiterals;

StationQueries::StationQueries(const QString &connectionName, QObject *parent)
    : QObject(parent), student(u"student"_s, connectionName, this), recapRows(u"recapRows"_s, connectionName, this),
      dayRows(u"dayRows"_s, connectionName, this), largestKey(u"largestKey"_s, connectionName, this),
      sheetStudents(u"sheetStudents"_s, connectionName, this), missingSheets(u"missingSheets"_s, connectionName, this),
      statements(u"statements"_s, connectionName, this)
{
    student.declareField(u"kodeperiode"_s, FieldType::Integer);
    student.declareField(u"noinduk"_s, FieldType::Text, 50);
    student.declareField(u"nama"_s, FieldType::Text, 150);
    student.declareField(u"photo_masuk"_s, FieldType::Blob);

    recapRows.declareField(u"kodeperiode"_s, FieldType::Integer);
    recapRows.declareField(u"bulanthn"_s, FieldType::Text, 255);

    dayRows.declareField(u"kode"_s, FieldType::Integer);
    dayRows.declareField(u"kodeperiode"_s, FieldType::Integer);
    dayRows.declareField(u"tgl"_s, FieldType::Integer);
    dayRows.declareField(u"bulanthn"_s, FieldType::Text, 255);
    dayRows.declareField(u"jam_masuk"_s, FieldType::Text, 50);
    dayRows.declareField(u"masuk"_s, FieldType::Integer);
    dayRows.declareField(u"alpha"_s, FieldType::Integer);

    largestKey.declareField(u"genkode"_s, FieldType::Integer);

    sheetStudents.declareField(u"kodeperiode"_s, FieldType::Integer);

    missingSheets.declareField(u"kurang"_s, FieldType::Integer);
}
