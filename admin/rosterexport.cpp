/*
 * Writes a list of roster entries to a file whose suffix chooses the format: .xlsx (matched
 * case-insensitively) gives a workbook, and any other suffix gives CSV. write hands the work to
 * writeOutputFile, and the chosen writer fills whatever path that callback receives. The CSV
 * writer builds the whole file in memory as ';'-separated UTF-8 with CRLF line ends. The workbook
 * writer puts the titles in a bold first row and every value as a string. Any failure throws
 * AppError.
 */
#include "admin/rosterexport.h"

#include "admin/csvfile.h"
#include "admin/outputfile.h"
#include "common/apperror.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList Titles = {u"No. Induk"_s, u"Nama"_s, u"Kelas"_s, u"HP"_s};

// A number as Excel's text formula ="0812..." when it is digits (and a plus) only; anything else
// as an ordinary field.
QByteArray numberField(const QString &value)
{
    // The empty check matters because all_of is true on an empty range. For example, "0812"
    // becomes ="0812" and "+62812" becomes ="+62812", while "12A" or "" stays an ordinary field.
    // Only ASCII digits count, since isDigit also accepts other scripts' digits.
    const bool digits = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        return (c.isDigit() && c.unicode() < 128) || c == u'+';
    });
    return digits ? "=\"" + value.toLatin1() + '"' : CsvFile::field(value, ';');
}

void writeCsv(const QList<RosterEntry> &entries, const QString &path)
{
    QByteArray out = "\xEF\xBB\xBF";
    out += CsvFile::line(Titles, ';');
    for (const RosterEntry &e : entries)
        out += numberField(e.number) + ';' + CsvFile::field(e.name, ';') + ';' + CsvFile::field(e.className, ';') +
               ';' + numberField(e.phone) + "\r\n";
    QFile file(path);
    // A short write or a failed flush counts as a failure too, so a half-written file is never
    // reported as written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size() || !file.flush())
        throw AppError(u"cannot write %1: %2"_s.arg(path, file.errorString()));
}

void writeXlsx(const QList<RosterEntry> &entries, const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        throw AppError(u"cannot write %1"_s.arg(path));
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Siswa");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    for (int c = 0; c < Titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), Titles.at(c).toUtf8().constData(), bold);
    lxw_row_t row = 1;
    for (const RosterEntry &e : entries) {
        const QStringList cells = {e.number, e.name, e.className, e.phone};
        for (int c = 0; c < cells.size(); ++c) {
            // Empty values are skipped, so the cell stays blank instead of holding an empty
            // string.
            if (!cells.at(c).isEmpty())
                worksheet_write_string(sheet, row, lxw_col_t(c), cells.at(c).toUtf8().constData(), nullptr);
        }
        ++row;
    }
    worksheet_set_column(sheet, 0, 0, 12, nullptr);
    worksheet_set_column(sheet, 1, 1, 32, nullptr);
    worksheet_set_column(sheet, 2, 2, 10, nullptr);
    worksheet_set_column(sheet, 3, 3, 16, nullptr);
    // Freezes everything above row 1, keeping the title row in view while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);
    // workbook_close is where the file is actually written and book is freed, so most write errors
    // surface only here.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        throw AppError(u"cannot write %1: %2"_s.arg(path, QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

namespace RosterExport {

// The suffix is lower-cased, so "R.XLSX" and "r.Csv" are accepted.
bool canWrite(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"csv"_s || suffix == u"xlsx"_s;
}

void write(const QList<RosterEntry> &entries, const QString &path)
{
    const bool xlsx = QFileInfo(path).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) == 0;
    writeOutputFile(path, [&](const QString &partial) {
        if (xlsx)
            writeXlsx(entries, partial);
        else
            writeCsv(entries, partial);
    });
}

} // namespace RosterExport
