#include "station/stationqueries.h"

#include "common/apperror.h"

#include <QSqlDatabase>

using namespace Qt::StringLiterals;

namespace {

// The columns each role relies on.
const RoleReader::Declarations &declared()
{
    static const RoleReader::Declarations columns{
        {u"student"_s,
         {{u"kodeperiode"_s, FieldType::Integer},
          {u"noinduk"_s, FieldType::Text, 50},
          {u"nama"_s, FieldType::Text, 150},
          {u"photo_masuk"_s, FieldType::Blob}}},
        {u"recapRows"_s, {{u"kodeperiode"_s, FieldType::Integer}, {u"bulanthn"_s, FieldType::Text, 255}}},
        {u"dayRows"_s,
         {{u"kode"_s, FieldType::Integer},
          {u"kodeperiode"_s, FieldType::Integer},
          {u"tgl"_s, FieldType::Integer},
          {u"bulanthn"_s, FieldType::Text, 255},
          {u"jam_masuk"_s, FieldType::Text, 50},
          {u"masuk"_s, FieldType::Integer},
          {u"alpha"_s, FieldType::Integer}}},
        {u"largestKey"_s, {{u"genkode"_s, FieldType::Integer}}},
        {u"missingSheets"_s, {{u"kurang"_s, FieldType::Integer}}},
    };
    return columns;
}

} // namespace

StationQueries::StationQueries(const QString &connectionName, QObject *parent)
    : RoleReader(connectionName, declared(), parent)
{
}

StationQueries::~StationQueries() = default;

bool StationQueries::onServer() const
{
    return QSqlDatabase::database(connectionName(), false).driverName() == u"QPSQL"_s;
}

const DatabaseLanguage &StationQueries::language()
{
    if (!m_language)
        m_language = DatabaseLanguage::read(connectionName());
    return *m_language;
}

SqlStatement &StationQueries::serverMarking()
{
    if (!m_serverMarking)
        m_serverMarking = std::make_unique<SqlStatement>(
            connectionName(),
            u"select kodeperiode, noinduk, nama, kelas, hpsms, photo_masuk, dibuat, dimaafkan "
            "from hadirama_mark(:noinduk, :bulanthn, :tgl, :tanggal, :jam)"_s,
            shownName(u"student"_s));
    return *m_serverMarking;
}

int StationQueries::nextKey(const QString &table) const
{
    // A table name cannot be a bound value; only the attendance tables get keys this way.
    if (table.compare(u"tabsenrekap"_s, Qt::CaseInsensitive) != 0 &&
        table.compare(u"tabsenharian"_s, Qt::CaseInsensitive) != 0)
        throw AppError(u"no key generation for table '%1'"_s.arg(table));
    // an empty table gives no value, read as 0
    return read(u"largestKey"_s, u"select max(kode) as genkode from "_s + table.toLower())
               .value(0, u"genkode"_s)
               .toInt() +
           1;
}
