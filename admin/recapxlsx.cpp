/*
 * Builds the recap workbook with libxlsxwriter: the cell formats are made once on the workbook and
 * shared by every sheet, then each class gets a worksheet with the title, subtitle, header row,
 * one row per student and the legend, followed by its column widths and print setup. Each sheet
 * name comes from XlsxBook::sheetName, which is given the same taken set for every class. close
 * writes the book once all sheets are filled.
 */
#include "admin/recapreport.h"

#include "admin/xlsxbook.h"
#include "common/apperror.h"

using namespace Qt::StringLiterals;

namespace RecapReport {

void writeXlsx(const MonthlyRecap &recap, const QString &path)
{
    XlsxBook::Workbook book(path);
    lxw_workbook *wb = book.get();

    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 14);
    lxw_format *header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_border(header, LXW_BORDER_THIN);
    format_set_bg_color(header, 0xDDE4EE);
    lxw_format *sundayHeader = workbook_add_format(wb);
    format_set_bold(sundayHeader);
    format_set_align(sundayHeader, LXW_ALIGN_CENTER);
    format_set_border(sundayHeader, LXW_BORDER_THIN);
    format_set_bg_color(sundayHeader, 0xF4CCCC);
    lxw_format *text = workbook_add_format(wb);
    format_set_border(text, LXW_BORDER_THIN);
    lxw_format *mark = workbook_add_format(wb);
    format_set_align(mark, LXW_ALIGN_CENTER);
    format_set_border(mark, LXW_BORDER_THIN);
    lxw_format *total = workbook_add_format(wb);
    format_set_bold(total);
    format_set_align(total, LXW_ALIGN_CENTER);
    format_set_border(total, LXW_BORDER_THIN);
    lxw_format *note = workbook_add_format(wb);
    format_set_italic(note);

    // Kept as locals so their constData pointers stay valid for every sheet.
    const QByteArray titleText = u"Rekap Absensi %1"_s.arg(recap.monthKey).toUtf8();
    const QByteArray legendText = legend().toUtf8();
    const QStringList titles = columnTitles(recap);
    const int days = recap.days();
    // Rows are 0-based: the title is in row 0, the subtitle in row 1, and row 2 is left empty.
    constexpr lxw_row_t HeaderRow = 3;
    QSet<QString> taken;
    for (const RecapClass &kelas : recap.classes) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, XlsxBook::sheetName(kelas.name, &taken).toUtf8().constData());
        if (!ws)
            throw AppError(u"cannot write %1: no worksheet for the class %2"_s.arg(path, kelas.name));
        worksheet_write_string(ws, 0, 0, titleText.constData(), title);
        worksheet_write_string(ws, 1, 0, recap.subtitle(kelas.name).toUtf8().constData(), nullptr);

        worksheet_write_string(ws, HeaderRow, 0, "No", header);
        for (int i = 0; i < titles.size(); ++i) {
            // titles has no "No", so title i lands in column i + 1 and the day titles are i = 2 up
            // to 1 + days; i = 2 is firstDay itself.
            const bool sunday = i >= 2 && i < 2 + days && recap.firstDay.addDays(i - 2).dayOfWeek() == Qt::Sunday;
            worksheet_write_string(ws, HeaderRow, lxw_col_t(i + 1), titles.at(i).toUtf8().constData(),
                                   sunday ? sundayHeader : header);
        }
        lxw_row_t row = HeaderRow + 1;
        int n = 0;
        for (const RecapStudent &s : kelas.students) {
            worksheet_write_number(ws, row, 0, ++n, mark);
            worksheet_write_string(ws, row, 1, s.number.toUtf8().constData(), text);
            worksheet_write_string(ws, row, 2, s.name.toUtf8().constData(), text);
            for (int d = 0; d < days; ++d)
                worksheet_write_string(ws, row, lxw_col_t(3 + d), s.marks.at(d).toUtf8().constData(), mark);
            const int totals[] = {s.present, s.sick, s.excused, s.absent};
            for (int t = 0; t < 4; ++t)
                worksheet_write_number(ws, row, lxw_col_t(3 + days + t), totals[t], total);
            ++row;
        }
        // row is already one past the last student, so one empty row separates the legend from the
        // table; with no students it lands in row 5.
        worksheet_write_string(ws, row + 1, 0, legendText.constData(), note);

        worksheet_set_column(ws, 0, 0, 4, nullptr);
        worksheet_set_column(ws, 1, 1, 11, nullptr);
        worksheet_set_column(ws, 2, 2, 28, nullptr);
        // Day columns 3 to 2 + days, then the four totals in 3 + days to 6 + days.
        worksheet_set_column(ws, 3, lxw_col_t(2 + days), 3.3, nullptr);
        worksheet_set_column(ws, lxw_col_t(3 + days), lxw_col_t(6 + days), 7, nullptr);
        // Rows above HeaderRow + 1 and columns 0 to 2 stay in view while scrolling.
        worksheet_freeze_panes(ws, HeaderRow + 1, 3);
        worksheet_set_landscape(ws);
        worksheet_set_paper(ws, 9); // A4
        // One page wide, any number of pages tall.
        worksheet_fit_to_pages(ws, 1, 0);
        XlsxBook::check(worksheet_repeat_rows(ws, HeaderRow, HeaderRow), path);
    }
    book.close();
}

} // namespace RecapReport
