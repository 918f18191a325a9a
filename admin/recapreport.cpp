/*
 * Chooses a report format by name or file suffix, supplies the column titles and legend that every
 * format shares, writes the CSV itself, and routes write to the chosen writer through
 * writeOutputFile, which passes the writer the path to build in.
 */
#include "admin/recapreport.h"

#include "admin/csvfile.h"
#include "admin/outputfile.h"
#include "common/apperror.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace RecapReport {

std::optional<Format> formatNamed(const QString &name)
{
    // Lower-cased first, so "PDF" and "Pdf" both match; any other name gives no format.
    const QString n = name.toLower();
    if (n == u"csv"_s)
        return Format::Csv;
    if (n == u"xlsx"_s)
        return Format::Xlsx;
    if (n == u"pdf"_s)
        return Format::Pdf;
    return std::nullopt;
}

std::optional<Format> formatOf(const QString &path)
{
    // suffix() is the text after the last dot, so "recap.2.PDF" gives Pdf and a name without a dot
    // gives no format.
    return formatNamed(QFileInfo(path).suffix());
}

QStringList columnTitles(const MonthlyRecap &recap)
{
    // 2 + days + 4 titles, 36 for a 30-day month; the PDF adds its own "No" in front.
    QStringList titles = {u"No. Induk"_s, u"Nama"_s};
    for (int d = 1; d <= recap.days(); ++d)
        titles << QString::number(d);
    titles << u"Masuk"_s << u"Sakit"_s << u"Izin"_s << u"Alpha"_s;
    return titles;
}

QString legend()
{
    return u"H hadir, S sakit, I izin, A alpha, - tanpa keterangan; kosong: tidak ada lembar absen"_s;
}

void writeCsv(const MonthlyRecap &recap, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(u"cannot write %1: %2"_s.arg(path, file.errorString()));
    // The whole file is built in memory and written with one call, so a short write is caught
    // below.
    QByteArray out = "\xEF\xBB\xBF";
    out += CsvFile::line(QStringList{u"Kelas"_s} + columnTitles(recap), ';');
    for (const RecapClass &kelas : recap.classes) {
        for (const RecapStudent &s : kelas.students) {
            out += CsvFile::line(QStringList{kelas.name, s.number, s.name} + s.marks +
                                     QStringList{QString::number(s.present), QString::number(s.sick),
                                                 QString::number(s.excused), QString::number(s.absent)},
                                 ';');
        }
    }
    if (file.write(out) != out.size() || !file.flush())
        throw AppError(u"cannot write %1: %2"_s.arg(path, file.errorString()));
}

void write(const MonthlyRecap &recap, Format format, const QString &path)
{
    writeOutputFile(path, [&](const QString &partial) {
        switch (format) {
        case Format::Csv:
            writeCsv(recap, partial);
            break;
        case Format::Xlsx:
            writeXlsx(recap, partial);
            break;
        case Format::Pdf:
            writePdf(recap, partial);
            break;
        }
    });
}

} // namespace RecapReport
