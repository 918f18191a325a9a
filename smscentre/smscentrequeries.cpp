/*
 * Declares the columns each query role reads and reads the current school year, keeping it for
 * later callers. The declarations table is built once and handed to RoleReader when the object is
 * constructed. readCurrentYear always queries and stores the result; currentYear queries only when
 * nothing has been stored yet.
 */
#include "smscentre/smscentrequeries.h"

using namespace Qt::StringLiterals;

namespace {

// The columns each role relies on.
const RoleReader::Declarations &declared()
{
    static const RoleReader::Declarations columns{
        {u"currentYear"_s, {{u"kode"_s, FieldType::Integer}, {u"kodethnpelajaran"_s, FieldType::Integer}}},
        {u"sender"_s, {{u"kodethnpelajaran"_s, FieldType::Integer}, {u"hpsms"_s, FieldType::Text, 50}}},
        {u"dayRow"_s,
         {{u"pesan"_s, FieldType::Text, 255},
          {u"nama"_s, FieldType::Text, 150},
          {u"jam_masuk"_s, FieldType::Text, 50},
          {u"hpsms"_s, FieldType::Text, 50},
          {u"sakit"_s, FieldType::Integer},
          {u"izin"_s, FieldType::Integer}}},
        {u"recapRow"_s,
         {{u"pesan"_s, FieldType::Text, 255},
          {u"bulanthn"_s, FieldType::Text, 255},
          {u"nama"_s, FieldType::Text, 150},
          {u"hpsms"_s, FieldType::Text, 50},
          {u"totalabsen"_s, FieldType::Integer},
          {u"sakit"_s, FieldType::Float},
          {u"izin"_s, FieldType::Float},
          {u"alpha"_s, FieldType::Float}}},
    };
    return columns;
}

} // namespace

SmsCentreQueries::SmsCentreQueries(const QString &connectionName, QObject *parent)
    : RoleReader(connectionName, declared(), parent)
{
}

int SmsCentreQueries::readCurrentYear()
{
    // value(0, …) takes the kodethnpelajaran column of the first row. The result is stored before
    // it is returned, so a later currentYear call makes no query.
    m_currentYear =
        read(u"currentYear"_s, u"select * from tsthnpelajaran where kode=1"_s).value(0, u"kodethnpelajaran"_s).toInt();
    return *m_currentYear;
}

int SmsCentreQueries::currentYear()
{
    // An empty optional means no read has happened yet. A stored 0 still counts as read, so it is
    // returned without querying again.
    return m_currentYear ? *m_currentYear : readCurrentYear();
}
