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

SqlStatement &StationQueries::serverMarking(int day)
{
    if (day < 1 || day > 31)
        throw AppError(u"no day %1 in a month"_s.arg(day));
    if (m_serverMarking && m_serverMarkingDay == day)
        return *m_serverMarking;
    // The student as the list shows him (the first of the list when a number is given twice); his
    // recap row made or its column of the day set; a waiting excuse of the day taken up, its note
    // for his day row; his day row made or made present (an excuse of the day gives way, its note
    // stays). Both rows are written only through their unique keys, so two stations, the sheets
    // being made and a parent's excuse meet on the rows themselves. dibuat: a row had to be made;
    // dimaafkan: the excuse the day row held before ('izin', 'sakit' or NULL). The recap column is
    // named in the statement, so the server sets that one column and nothing else; the statement
    // is made again when the day changes.
    const QString sql =
        u"with v as (select cast(:bulanthn as citext) as b, %1 as t, cast(:tanggal as date) as d, "
        "cast(:jam as text) as j), "
        "s as (select q.kodeperiode, q.noinduk, q.nama, q.photo_masuk from qrdaftarsiswa q "
        "where q.noinduk = cast(:noinduk as citext) limit 1), "
        "r as (insert into tabsenrekap as r (kodeperiode, bulanthn, t%1) select s.kodeperiode, v.b, 1 from s, v "
        "on conflict (kodeperiode, bulanthn) do update set t%1 = 1 returning (r.xmax = 0) as made), "
        "old as (select h.izin, h.sakit from tabsenharian h, s, v where h.kodeperiode = s.kodeperiode and "
        "h.bulanthn = v.b and h.tgl = v.t), "
        "note as (update tizin z set diterapkan = 1 from s, v where z.kodeperiode = s.kodeperiode and "
        "z.tanggal = v.d and z.diterapkan = 0 returning coalesce(z.ket, '') as ket), "
        "d as (insert into tabsenharian as h (kodeperiode, tgl, bulanthn, tanggal, jam_masuk, sakit, izin, alpha, "
        "masuk, ket) select s.kodeperiode, v.t, v.b, v.d, v.j, 0, 0, 0, 1, coalesce((select ket from note), '') "
        "from s, v on conflict (kodeperiode, bulanthn, tgl) do update set jam_masuk = excluded.jam_masuk, "
        "alpha = 0, masuk = 1, sakit = 0, izin = 0, ket = coalesce((select ket from note), h.ket) "
        "returning (h.xmax = 0) as made) "
        "select s.kodeperiode, s.noinduk, s.nama, s.photo_masuk, "
        "(select case when old.izin >= 1 then 'izin' when old.sakit >= 1 then 'sakit' end from old) as dimaafkan, "
        "coalesce((select made from r), false) or coalesce((select made from d), false) as dibuat from s"_s.arg(day);
    m_serverMarking.reset();
    m_serverMarking = std::make_unique<SqlStatement>(connectionName(), sql, shownName(u"student"_s));
    m_serverMarkingDay = day;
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
