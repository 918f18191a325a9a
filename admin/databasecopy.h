#pragma once

#include <QList>
#include <QString>

// Copies a whole attendance database to a new one of the same layout, which may be of the other
// engine (a school moving from its SQLite file to a database server, or back).
namespace DatabaseCopy {

struct TableCount
{
    QString table;
    qint64 rows = 0;
};

// The tables copied, parents before the rows that name them.
const QList<QString> &tables();

// Copies every row of every table (photos included) from the open source connection to the open
// destination connection, whose database was just made with the current layout and holds no rows
// but its own settings. The caller runs it inside the destination's write transaction. At the end
// each table's rows are counted on both sides; a difference throws AppError. Returns the counts.
// Throws AppError on any failure.
QList<TableCount> copy(const QString &sourceConnection, const QString &destinationConnection);

} // namespace DatabaseCopy
