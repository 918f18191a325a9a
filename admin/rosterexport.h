#pragma once

#include "admin/rosterfile.h"

#include <QList>
#include <QString>

// A year's roster as a file the import reads back: the columns No. Induk, Nama, Kelas and HP.
// FILE.xlsx keeps every value as text; FILE.csv is ';'-separated UTF-8 with a byte order mark and
// writes numbers and phones as ="0812..." so that a spreadsheet keeps their leading zeros.
namespace RosterExport {

bool canWrite(const QString &path); // by the suffix: .csv or .xlsx

void write(const QList<RosterEntry> &entries, const QString &path); // throws AppError

} // namespace RosterExport
