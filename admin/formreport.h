#pragma once

#include "admin/monthlyform.h"

#include <QDate>
#include <QImage>
#include <QString>

// The monthly form as the school signs it: PDF (landscape A4, a class a page, more pages for a
// large class, then the school's summary by class) or XLSX (a sheet a class and the summary,
// printed landscape on A4, one page wide). Each class's page carries the letterhead, the month,
// semester and school year, the homeroom teacher, the L/P counts, the table with the per-day
// totals, the legend and the signatures (the principal and the homeroom teacher, with the place
// and the date signedOn). The file appears only when complete. Throws AppError.
namespace FormReport {

enum class Format { Pdf, Xlsx };

void write(const MonthlyForm &form, Format format, const QDate &signedOn, const QString &path);
void writePdf(const MonthlyForm &form, const QDate &signedOn, const QString &path);
void writeXlsx(const MonthlyForm &form, const QDate &signedOn, const QString &path);

// A page of the PDF as a picture (number from 0; -1 or past the end: the summary) at dotsPerInch.
QImage pageImage(const MonthlyForm &form, const QDate &signedOn, int number, int dotsPerInch);

// What the marks mean, for the legend.
QString legend();
// "96,4": a share in percent as the form prints it, one decimal with a comma.
QString percentText(double percent);

} // namespace FormReport
