#pragma once

#include "admin/monthlyrecap.h"

#include <QString>
#include <QStringList>

#include <optional>

// The monthly recap as a file. Labels are Indonesian, as the school prints them.
//
// CSV: one table, a row per student with the class first; ';'-separated (Excel and LibreOffice
// with Indonesian settings take the comma as the decimal sign and open such files as columns),
// UTF-8 with a byte order mark (so Excel shows names with accents as they are), CRLF.
// XLSX: one worksheet per class with a title, the table, and a legend; printed landscape, one
// page wide. PDF: landscape A4, each class on a page or more (RowsPerPage students a page), the
// month, school year and class in each page's header, a legend and page numbers in its footer.
namespace RecapReport {

enum class Format { Csv, Xlsx, Pdf };

inline constexpr int PdfRowsPerPage = 36;

// "csv", "xlsx", "pdf" (any case).
std::optional<Format> formatNamed(const QString &name);
// By a file name's suffix.
std::optional<Format> formatOf(const QString &path);

// The table's column titles: No. Induk, Nama, the days, Masuk, Sakit, Izin, Alpha.
QStringList columnTitles(const MonthlyRecap &recap);

// Writes the report; the file appears only when complete (it is built beside path and moved in
// place). Throws AppError.
void write(const MonthlyRecap &recap, Format format, const QString &path);

void writeCsv(const MonthlyRecap &recap, const QString &path);
void writeXlsx(const MonthlyRecap &recap, const QString &path);
void writePdf(const MonthlyRecap &recap, const QString &path);

// What the marks mean, for the legend.
QString legend();

} // namespace RecapReport
