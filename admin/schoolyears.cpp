/*
 * Maps school year names to their keys in tthnpelajaran and keeps the current year as the row kode
 * 1 of tsthnpelajaran. findOrCreate looks a name up before inserting it, and makeCurrent builds on
 * it inside its own WriteTransaction, reading the previous current year's name before pointing row
 * 1 at the new one. list and roster read through tperiode, joined to tsiswa, tkelas and tmutasi;
 * roster leaves out every enrolment with a leaving recorded.
 */
#include "admin/schoolyears.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace SchoolYears {

bool isValidName(const QString &name)
{
    static const QRegularExpression form(u"^([0-9]{4})/([0-9]{4})$"_s);
    const QRegularExpressionMatch m = form.match(name);
    // "2026/2027" passes; "2026/2028" fails on the difference of the years and "2026-2027" on the
    // pattern.
    return m.hasMatch() && m.captured(2).toInt() == m.captured(1).toInt() + 1;
}

std::optional<int> find(const QString &connectionName, const QString &name)
{
    const QVariant kode = SqlStatement::scalar(
        connectionName, u"SELECT kodethnpelajaran FROM tthnpelajaran WHERE namathnpelajaran = :nama"_s,
        {{u"nama"_s, name}});
    // An invalid value means the lookup found no row, taken as the year being unknown.
    if (!kode.isValid())
        return std::nullopt;
    return kode.toInt();
}

int findOrCreate(const QString &connectionName, const QString &name, bool *created)
{
    if (created)
        *created = false;
    if (const auto kode = find(connectionName, name))
        return *kode;
    // RETURNING hands back the new key in the same statement, so no second lookup is needed.
    const QVariant kode = SqlStatement::scalar(
        connectionName, u"INSERT INTO tthnpelajaran (namathnpelajaran) VALUES (:nama) RETURNING kodethnpelajaran"_s,
        {{u"nama"_s, name}});
    if (created)
        *created = true;
    return kode.toInt();
}

std::optional<int> current(const QString &connectionName)
{
    const QVariant kode =
        SqlStatement::scalar(connectionName, u"SELECT kodethnpelajaran FROM tsthnpelajaran WHERE kode = 1"_s);
    if (!kode.isValid())
        return std::nullopt;
    return kode.toInt();
}

QString name(const QString &connectionName, int kode)
{
    return SqlStatement::scalar(connectionName,
                                u"SELECT namathnpelajaran FROM tthnpelajaran WHERE kodethnpelajaran = :kode"_s,
                                {{u"kode"_s, kode}})
        .toString();
}

QString makeCurrent(const QString &connectionName, const QString &yearName, bool *created)
{
    WriteTransaction transaction(connectionName);
    // The old name has to be read before the upsert: afterwards row 1 already points at the new
    // year.
    const auto before = current(connectionName);
    const QString beforeName = before ? name(connectionName, *before) : QString();
    const int kode = findOrCreate(connectionName, yearName, created);
    // Row kode 1 is made on the first call and overwritten on later ones, so current() reads
    // whichever year was chosen last.
    SqlStatement::run(connectionName,
                      u"INSERT INTO tsthnpelajaran (kode, kodethnpelajaran) VALUES (1, :kode) "
                      "ON CONFLICT (kode) DO UPDATE SET kodethnpelajaran = excluded.kodethnpelajaran"_s,
                      {{u"kode"_s, kode}});
    transaction.commit();
    return beforeName;
}

QList<Year> list(const QString &connectionName)
{
    // The second column compares each year's key with the current one, so it gives 1 just for the
    // current year; the count includes enrolments that have left, unlike roster.
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"SELECT y.namathnpelajaran, y.kodethnpelajaran = (SELECT c.kodethnpelajaran FROM tsthnpelajaran c "
        "WHERE c.kode = 1), (SELECT count(*) FROM tperiode p WHERE p.kodethnpelajaran = y.kodethnpelajaran) "
        "FROM tthnpelajaran y ORDER BY y.namathnpelajaran"_s);
    QList<Year> years;
    while (q.next())
        years.append({q.value(0).toString(), q.value(1).toInt() == 1, q.value(2).toInt()});
    return years;
}

QList<RosterEntry> roster(const QString &connectionName, int yearKode)
{
    // m.keluar IS NULL also keeps students with no tmutasi row at all, since the LEFT JOIN gives
    // NULL for them; line stays 0 on every entry.
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"SELECT s.noinduk, s.nama, k.namakelas, s.hpsms, s.nisn, s.jk FROM tperiode p "
        "JOIN tsiswa s ON s.kodesiswa = p.kodesiswa "
        "JOIN tkelas k ON k.kodekelas = p.kodekelas LEFT JOIN tmutasi m ON m.kodeperiode = p.kodeperiode "
        "WHERE p.kodethnpelajaran = :tahun AND m.keluar IS NULL "
        "ORDER BY k.namakelas, s.nama, s.noinduk"_s,
        {{u"tahun"_s, yearKode}});
    QList<RosterEntry> entries;
    while (q.next()) {
        RosterEntry e;
        e.number = q.value(0).toString();
        e.name = q.value(1).toString();
        e.className = q.value(2).toString();
        e.phone = q.value(3).toString();
        e.nisn = q.value(4).toString();
        e.gender = q.value(5).toString();
        entries.append(e);
    }
    return entries;
}

} // namespace SchoolYears
