/*
 * Copies every row of a fixed list of tables from a source connection into a newly made
 * destination, table by table in the order tables() gives. For each table it copies only the
 * columns both sides have. Before copying it clears the destination's settings and refuses any
 * table that already holds rows. After copying it counts each table again on both sides, and
 * checks the destination's trigger-kept SMS counter against its rows. Any mismatch throws
 * AppError.
 */
#include "admin/databasecopy.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"

#include <QSqlDatabase>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace DatabaseCopy {

namespace {

// Field names are lowered so the same column matches across engines whatever case each driver
// reports. A table the connection lacks gives an empty record and so an empty list, which copy()
// reports as a table missing from the source.
QStringList columns(const QString &connectionName, const QString &table)
{
    const QSqlRecord record = QSqlDatabase::database(connectionName, false).record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i).toLower();
    return names;
}

qint64 rowCount(const QString &connectionName, const QString &table)
{
    // The table name is joined into the SQL text, so only names from tables() are passed here. The
    // count comes back as a 64-bit value.
    return SqlStatement::scalar(connectionName, u"SELECT count(*) FROM "_s + table).toLongLong();
}

} // namespace

const QList<QString> &tables()
{
    // hadirama_schema and hadirama_rowcount are the new database's own: its layout version, and
    // the logs' row counts, which its triggers keep as the rows arrive.
    static const QList<QString> names{u"hadirama_setting"_s, u"tthnpelajaran"_s, u"tsthnpelajaran"_s,
                                      u"tkelas"_s,           u"tsiswa"_s,        u"tperiode"_s,
                                      u"tabsenrekap"_s,      u"tabsenharian"_s,  u"tisipesan"_s,
                                      u"tsmskeluar"_s,       u"tizin"_s,         u"tlibur"_s,
                                      u"tbulanfinal"_s,      u"tmutasi"_s,       u"twalikelas"_s,
                                      u"tbulanfinalkelas"_s, u"tlogo"_s};
    return names;
}

QList<TableCount> copy(const QString &source, const QString &destination)
{
    // The new database's settings give way to the source's (its language above all).
    SqlStatement::run(destination, u"DELETE FROM hadirama_setting"_s).finish();
    for (const QString &table : tables()) {
        if (rowCount(destination, table) != 0)
            throw AppError(u"the destination's table %1 holds rows already; nothing was copied"_s.arg(table));
    }

    QList<TableCount> counts;
    for (const QString &table : tables()) {
        const QStringList wanted = columns(destination, table);
        const QStringList present = columns(source, table);
        QStringList names;
        // The order follows the destination's columns. A source column the destination lacks is
        // dropped, and a destination column the source lacks is left out of the INSERT, so it
        // takes its default.
        for (const QString &name : wanted) {
            if (present.contains(name))
                names << name;
        }
        if (names.isEmpty())
            throw AppError(u"the source has no table %1"_s.arg(table));
        QStringList placeholders;
        for (const QString &name : std::as_const(names))
            placeholders << u':' + name;
        // The statement is prepared once per table and bound by name, so each row's values reach
        // placeholders such as :nama through the map keys.
        SqlStatement insert(destination, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, names.join(u", "_s),
                                                                                  placeholders.join(u", "_s)));
        // in key order, so the logs' counters end past the last key
        QSqlQuery rows = SqlStatement::run(source, u"SELECT %1 FROM %2 ORDER BY 1"_s.arg(names.join(u", "_s), table));
        qint64 copied = 0;
        // The map is reused across rows; every key is overwritten on each row because names is
        // fixed for the table.
        QVariantMap values;
        while (rows.next()) {
            for (int i = 0; i < names.size(); ++i)
                values.insert(names.at(i), rows.value(i));
            try {
                insert.exec(values);
            } catch (const AppError &e) {
                // The message names the table, the 1-based row, and the value of the first
                // selected column. For example, the fifth row of tsiswa whose first column holds 5
                // reads "tsiswa, row 5 (<first column> = 5): <driver message>".
                throw AppError(u"%1, row %2 (%3 = %4): %5"_s.arg(table)
                                   .arg(copied + 1)
                                   .arg(names.first(), rows.value(0).toString(), e.message()));
            }
            ++copied;
        }
        counts.append({table, copied});
    }

    for (const TableCount &count : std::as_const(counts)) {
        const qint64 inSource = rowCount(source, count.table);
        const qint64 inDestination = rowCount(destination, count.table);
        // Both checks must hold: the copy must have the rows the source has now, and the loop must
        // have inserted as many as the copy holds.
        if (inSource != inDestination || inDestination != count.rows)
            throw AppError(u"%1: %2 rows in the source, %3 in the copy; nothing was copied"_s.arg(count.table)
                               .arg(inSource)
                               .arg(inDestination));
    }
    // hadirama_rowcount is kept by the destination's triggers, so it must equal the rows actually
    // present in tisipesan after the copy.
    const qint64 logged =
        SqlStatement::scalar(destination, u"SELECT n FROM hadirama_rowcount WHERE tablename = 'tisipesan'"_s)
            .toLongLong();
    if (logged != rowCount(destination, u"tisipesan"_s))
        throw AppError(u"the copy's count of logged SMS does not match its rows; nothing was copied"_s);
    return counts;
}

} // namespace DatabaseCopy
