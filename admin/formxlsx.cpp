/*
 * Writes the monthly form as an XLSX workbook through the lxw_* calls of libxlsxwriter: one sheet
 * per class in form order, then a summary sheet. One Formats set is created per workbook and
 * shared by every sheet. A class sheet is built top to bottom: classHeading returns the header
 * row, tableHeader fills it and the row below, the student rows start two rows further down, and
 * the day totals, legend and signatures follow, each step returning the next free row. Column
 * widths and print setup come last, repeating the two header rows.
 */
#include "admin/formreport.h"

#include "admin/xlsxbook.h"
#include "common/valueforms.h"

#include <QBuffer>

using namespace Qt::StringLiterals;

namespace {

QByteArray utf8(const QString &text)
{
    // Each caller uses utf8(...).constData() inside a single library call, so the bytes only need
    // to live for that call.
    return text.toUtf8();
}

// The formats of a form's workbook.
struct Formats
{
    explicit Formats(lxw_workbook *wb)
    {
        // Every format is vertically centred. A background of 0 means no fill.
        const auto made = [wb](bool bold, bool centred, bool border, lxw_color_t background = 0) {
            lxw_format *f = workbook_add_format(wb);
            if (bold)
                format_set_bold(f);
            if (centred)
                format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            if (border)
                format_set_border(f, LXW_BORDER_THIN);
            if (background)
                format_set_bg_color(f, background);
            return f;
        };
        // The formats belong to the workbook that made them; the pointers are only used while it
        // is open.
        heading = made(true, true, false);
        format_set_font_size(heading, 12);
        line = made(false, true, false);
        header = made(true, true, true, 0xE4E9F0);
        format_set_text_wrap(header);
        holidayHeader = made(true, true, true, 0xF2C4C4);
        text = made(false, false, true);
        mark = made(false, true, true);
        holiday = made(false, true, true, 0xF7DDDD);
        total = made(true, true, true);
        totalRow = made(true, true, true, 0xF2F2F2);
        totalLabel = made(true, false, true, 0xF2F2F2);
        plain = made(false, false, false);
        centred = made(false, true, false);
        name = made(true, true, false);
        format_set_underline(name, LXW_UNDERLINE_SINGLE);
        // shares are numbers a spreadsheet can sum and sort, shown with one decimal
        percent = made(true, true, true);
        format_set_num_format(percent, "0.0");
        percentRow = made(true, true, true, 0xF2F2F2);
        format_set_num_format(percentRow, "0.0");
        wrapped = made(false, false, true);
        format_set_text_wrap(wrapped);
        format_set_font_size(wrapped, 9);
    }
    lxw_format *heading, *line, *header, *holidayHeader, *text, *mark, *holiday, *total, *totalRow, *totalLabel, *plain,
        *centred, *name, *percent, *percentRow, *wrapped;
};

// The letterhead and the title over the columns 0..lastColumn; returns the next free row.
lxw_row_t letterhead(lxw_worksheet *ws, const MonthlyForm &form, const Formats &f, lxw_col_t lastColumn,
                     const QString &title)
{
    lxw_row_t row = 0;
    // Each non-blank line is merged across columns 0 to lastColumn; blank lines are skipped and
    // take no row.
    const auto line = [&](const QString &text, lxw_format *format) {
        if (text.trimmed().isEmpty())
            return;
        worksheet_merge_range(ws, row, 0, row, lastColumn, utf8(text).constData(), format);
        ++row;
    };
    if (!form.logo.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Scaled to 64 pixels high and encoded as PNG. It is anchored at cell A1 with a small
        // offset, so it sits over the left end of the merged letterhead rows.
        form.logo.scaledToHeight(64, Qt::SmoothTransformation).save(&buffer, "PNG");
        lxw_image_options options{};
        options.x_offset = 8;
        options.y_offset = 2;
        // the library copies the picture's bytes
        worksheet_insert_image_buffer_opt(ws, 0, 0, reinterpret_cast<const unsigned char *>(png.constData()),
                                          size_t(png.size()), &options);
    }
    line(form.office.government.toUpper(), f.heading);
    line(form.office.office.toUpper(), f.heading);
    line(form.schoolName.toUpper(), f.heading);
    QStringList detail;
    if (!form.office.npsn.isEmpty())
        detail << u"NPSN: "_s + form.office.npsn;
    if (!form.office.address.isEmpty())
        detail << form.office.address;
    line(detail.join(u"   ·   "_s), f.line);
    // One empty row between the letterhead and the title.
    ++row;
    line(title, f.heading);
    line(u"BULAN %1   ·   %2   ·   TAHUN PELAJARAN %3"_s.arg(form.monthTitle(), form.semesterTitle(), form.schoolYear),
         f.line);
    // Leaves one empty row after the month line.
    return row + 1;
}

void signature(lxw_worksheet *ws, lxw_row_t row, lxw_col_t first, lxw_col_t last, const QStringList &above,
               const QString &person, const QString &nip, const Formats &f)
{
    for (const QString &text : above) {
        worksheet_merge_range(ws, row, first, row, last, utf8(text).constData(), f.centred);
        ++row;
    }
    // Three empty rows give room to sign.
    row += 3;
    // Unlike the PDF, the dotted placeholder for a missing name also takes the underlined name
    // format.
    worksheet_merge_range(ws, row, first, row, last,
                          utf8(person.isEmpty() ? u"(.................................)"_s : person).constData(),
                          f.name);
    ++row;
    worksheet_merge_range(ws, row, first, row, last,
                          utf8(u"NIP. "_s + (nip.isEmpty() ? u"..................."_s : nip)).constData(), f.centred);
}

void page(lxw_worksheet *ws, lxw_row_t repeat)
{
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, 9); // A4
    // Margins are in inches, as libxlsxwriter takes them.
    worksheet_set_margins(ws, 0.3, 0.3, 0.4, 0.4);
    // Scales the sheet to one page wide and one page tall.
    worksheet_fit_to_pages(ws, 1, 1);
    // Repeats the two table header rows that start at repeat on every printed page.
    worksheet_repeat_rows(ws, repeat, repeat + 1);
}

// The columns of a class's sheet: No, No. Induk, NISN, the name, L/P, a column a day, the four
// totals, late, % and the notes.
struct SheetColumns
{
    int days;
    lxw_col_t firstDay;
    lxw_col_t firstTotal;
    lxw_col_t notes;
};

SheetColumns sheetColumns(const MonthlyForm &form)
{
    const int days = form.days();
    const lxw_col_t firstDay = 5;
    const lxw_col_t firstTotal = lxw_col_t(firstDay + days);
    // The notes column comes six after the first total (H, S, I, A, late, %). For 30 days:
    // firstDay 5, firstTotal 35, notes 41.
    return {days, firstDay, firstTotal, lxw_col_t(firstTotal + 6)};
}

// The letterhead, the class and its teacher, its students and its movement; the row after them.
lxw_row_t classHeading(lxw_worksheet *ws, const MonthlyForm &form, const FormClass &kelas, const SheetColumns &c,
                       const Formats &f)
{
    // The letterhead spans every column up to the notes.
    lxw_row_t row = letterhead(ws, form, f, c.notes, u"DAFTAR HADIR SISWA"_s);
    worksheet_write_string(
        ws, row, 0,
        utf8(u"Kelas: %1      Wali Kelas: %2"_s.arg(kelas.name, kelas.teacher.isEmpty() ? u"-"_s : kelas.teacher))
            .constData(),
        f.plain);
    // The counts go at a fixed column, 16 past the first day, rather than being aligned to the
    // right edge.
    worksheet_write_string(ws, row, c.firstDay + 16,
                           utf8(u"Laki-laki: %1   Perempuan: %2   Jumlah: %3   Hari efektif: %4"_s.arg(kelas.atEnd.male)
                                    .arg(kelas.atEnd.female)
                                    .arg(kelas.atEnd.total())
                                    .arg(form.effectiveDays.size()))
                               .constData(),
                           f.plain);
    ++row;
    worksheet_write_string(
        ws, row, c.firstDay + 16,
        utf8(u"Mutasi: "_s + movementText(kelas.atStart, kelas.joined, kelas.left, kelas.atEnd)).constData(), f.plain);
    // Skips one empty row and returns the first header row.
    row += 2;
    return row;
}

// The table's two header rows at head, "Tanggal" and "Jumlah" over their columns.
void tableHeader(lxw_worksheet *ws, const MonthlyForm &form, lxw_row_t head, const SheetColumns &c, const Formats &f)
{
    const QStringList whole{u"No"_s, u"No. Induk"_s, u"NISN"_s, u"Nama Siswa"_s, u"L/P"_s};
    // Inside this loop c is the column counter and shadows the SheetColumns c.
    for (lxw_col_t c = 0; c < whole.size(); ++c)
        worksheet_merge_range(ws, head, c, head + 1, c, utf8(whole.at(c)).constData(), f.header);
    // "Tanggal" covers every day column in the first header row, and the day numbers go under it
    // in the second.
    worksheet_merge_range(ws, head, c.firstDay, head, c.firstTotal - 1, "Tanggal", f.header);
    worksheet_merge_range(ws, head, c.firstTotal, head, c.firstTotal + 3, "Jumlah", f.header);
    worksheet_merge_range(ws, head, c.firstTotal + 4, head + 1, c.firstTotal + 4, "Terlambat", f.header);
    worksheet_merge_range(ws, head, c.firstTotal + 5, head + 1, c.firstTotal + 5, "% Hadir", f.header);
    worksheet_merge_range(ws, head, c.notes, head + 1, c.notes, "Keterangan", f.header);
    const auto isOff = [&](int d) { return form.isDayOff(d + 1); };
    for (int d = 0; d < c.days; ++d)
        worksheet_write_number(ws, head + 1, lxw_col_t(c.firstDay + d), d + 1, isOff(d) ? f.holidayHeader : f.header);
    const char *letters[] = {"H", "S", "I", "A"};
    for (int t = 0; t < 4; ++t)
        worksheet_write_string(ws, head + 1, lxw_col_t(c.firstTotal + t), letters[t], f.header);
}

// A row a student from row on; the row after them.
lxw_row_t studentRows(lxw_worksheet *ws, const MonthlyForm &form, const FormClass &kelas, lxw_row_t row,
                      const SheetColumns &c, const Formats &f)
{
    const auto isOff = [&](int d) { return form.isDayOff(d + 1); };
    int n = 0;
    for (const FormStudent &s : kelas.students) {
        // Numbered from 1 within the class.
        worksheet_write_number(ws, row, 0, ++n, f.mark);
        worksheet_write_string(ws, row, 1, utf8(s.number).constData(), f.text);
        worksheet_write_string(ws, row, 2, utf8(s.nisn).constData(), f.text);
        worksheet_write_string(ws, row, 3, utf8(s.name).constData(), f.text);
        worksheet_write_string(ws, row, 4, utf8(s.gender).constData(), f.mark);
        for (int d = 0; d < c.days; ++d)
            worksheet_write_string(ws, row, lxw_col_t(c.firstDay + d),
                                   s.marks.at(d) == u"L"_s ? "" : utf8(s.marks.at(d)).constData(),
                                   isOff(d) ? f.holiday : f.mark);
        const int figures[] = {s.present, s.sick, s.excused, s.absent, s.late};
        for (int t = 0; t < 5; ++t)
            worksheet_write_number(ws, row, lxw_col_t(c.firstTotal + t), figures[t], f.total);
        // The share is written as a number with one decimal shown, so it can be summed and sorted.
        worksheet_write_number(ws, row, c.firstTotal + 5, s.percent(), f.percent);
        worksheet_write_string(ws, row, c.notes, utf8(s.notes.join(u"; "_s)).constData(), f.wrapped);
        ++row;
    }
    return row;
}

// The day totals from row on; the row after them.
lxw_row_t dayTotals(lxw_worksheet *ws, const MonthlyForm &form, const FormClass &kelas, lxw_row_t row,
                    const SheetColumns &c, const Formats &f)
{
    const char *labels[] = {"Jumlah hadir", "Jumlah sakit", "Jumlah izin", "Jumlah alpha"};
    const FormDayTotals all = kelas.totals();
    const int sums[] = {all.present, all.sick, all.excused, all.absent};
    for (int r = 0; r < 4; ++r) {
        // The label is merged over the five identity columns.
        worksheet_merge_range(ws, row, 0, row, 4, labels[r], f.totalLabel);
        for (int d = 0; d < c.days; ++d) {
            const FormDayTotals &t = kelas.days.at(d);
            const int figures[] = {t.present, t.sick, t.excused, t.absent};
            // Only effective days get a number; the others are blank cells that keep the row's
            // shading.
            if (form.effectiveDays.contains(d + 1))
                worksheet_write_number(ws, row, lxw_col_t(c.firstDay + d), figures[r], f.totalRow);
            else
                worksheet_write_blank(ws, row, lxw_col_t(c.firstDay + d), f.totalRow);
        }
        worksheet_write_number(ws, row, lxw_col_t(c.firstTotal + r), sums[r], f.totalRow);
        // Blanks first shade the whole row through the notes. On the first row the late count and
        // the class percentage then replace two of those blanks.
        for (lxw_col_t col = c.firstTotal + 4; col <= c.notes; ++col)
            worksheet_write_blank(ws, row, col, f.totalRow);
        if (r == 0) {
            worksheet_write_number(ws, row, c.firstTotal + 4, all.late, f.totalRow);
            worksheet_write_number(ws, row, c.firstTotal + 5, kelas.percent(), f.percentRow);
        }
        ++row;
    }
    return row;
}

// The marks' legend and the two signatures from row on.
void legendAndSignatures(lxw_worksheet *ws, const MonthlyForm &form, const FormClass &kelas, lxw_row_t row,
                         const QDate &signedOn, const SheetColumns &c, const Formats &f)
{
    // The legend is one long string in column 0, shown across the cells to its right.
    worksheet_write_string(ws, row, 0, utf8(FormReport::legend()).constData(), f.plain);
    row += 2;
    // The principal signs over columns 0 to 2; the teacher signs from two columns before the
    // totals through the notes.
    signature(ws, row, 0, 2, {u"Mengetahui,"_s, u"Kepala Sekolah"_s}, form.office.principal, form.office.principalNip,
              f);
    signature(ws, row, c.firstTotal - 2, c.notes,
              {form.signatureLine(signedOn), u"Wali "_s + ValueForms::classLabel(kelas.name)}, kelas.teacher,
              kelas.teacherNip, f);
}

void classSheet(lxw_worksheet *ws, const MonthlyForm &form, const FormClass &kelas, const QDate &signedOn,
                const Formats &f)
{
    const SheetColumns c = sheetColumns(form);
    const lxw_row_t head = classHeading(ws, form, kelas, c, f);
    tableHeader(ws, form, head, c, f);
    // The student rows start two rows below head, after the two header rows.
    lxw_row_t row = studentRows(ws, form, kelas, head + 2, c, f);
    row = dayTotals(ws, form, kelas, row, c, f);
    legendAndSignatures(ws, form, kelas, row, signedOn, c, f);
    // Widths are in character units. The day columns are kept narrow at 3.2.
    worksheet_set_column(ws, 0, 0, 4, nullptr);
    worksheet_set_column(ws, 1, 1, 11, nullptr);
    worksheet_set_column(ws, 2, 2, 11, nullptr);
    worksheet_set_column(ws, 3, 3, 28, nullptr);
    worksheet_set_column(ws, 4, 4, 4, nullptr);
    worksheet_set_column(ws, c.firstDay, c.firstTotal - 1, 3.2, nullptr);
    worksheet_set_column(ws, c.firstTotal, c.firstTotal + 5, 6, nullptr);
    worksheet_set_column(ws, c.notes, c.notes, 30, nullptr);
    page(ws, head);
}

void summarySheet(lxw_worksheet *ws, const MonthlyForm &form, const QDate &signedOn, const Formats &f)
{
    const QStringList heads{u"No"_s,           u"Kelas"_s,   u"Wali Kelas"_s,   u"L"_s,    u"P"_s,
                            u"Jumlah Siswa"_s, u"Hadir"_s,   u"Sakit"_s,        u"Izin"_s, u"Alpha"_s,
                            u"Terlambat"_s,    u"% Hadir"_s, u"% Tidak Hadir"_s};
    // last is 12, the thirteenth column.
    const lxw_col_t last = lxw_col_t(heads.size() - 1);
    lxw_row_t row = letterhead(ws, form, f, last, u"REKAPITULASI KEHADIRAN SISWA"_s);
    const lxw_row_t head = row;
    for (lxw_col_t c = 0; c <= last; ++c)
        worksheet_write_string(ws, row, c, utf8(heads.at(c)).constData(), f.header);
    ++row;
    const QList<QStringList> summary = form.summary();
    for (qsizetype i = 0; i < summary.size(); ++i) {
        const QStringList &cells = summary.at(i);
        const bool total = cells.constFirst().isEmpty(); // a grade's subtotal, or the school's
        if (total) {
            // A total row has an empty first cell. Its label, taken from the second cell, is
            // merged over the first three columns, so the third cell is not written.
            worksheet_merge_range(ws, row, 0, row, 2, utf8(cells.at(1)).constData(), f.totalLabel);
        } else {
            // Turns the row number's text back into a number.
            worksheet_write_number(ws, row, 0, cells.at(0).toInt(), f.mark);
            for (lxw_col_t c = 1; c < 3; ++c)
                worksheet_write_string(ws, row, c, utf8(cells.at(c)).constData(), f.text);
        }
        // Columns 3 to 10 hold counts and are written as integers.
        for (lxw_col_t c = 3; c < 11; ++c)
            worksheet_write_number(ws, row, c, cells.at(c).toInt(), total ? f.totalRow : f.mark);
        for (lxw_col_t c = 11; c < 13; ++c)
            worksheet_write_number(ws, row, c, QString(cells.at(c)).replace(u',', u'.').toDouble(),
                                   total ? f.percentRow : f.percent);
        ++row;
    }
    // Two empty rows between the table and the notes under it.
    row += 2;
    worksheet_write_string(
        ws, row, 0,
        utf8(u"Hari efektif: %1   (%2 hari sekolah sepekan)"_s.arg(form.effectiveDays.size()).arg(form.weekDays))
            .constData(),
        f.plain);
    ++row;
    worksheet_write_string(
        ws, row, 0,
        utf8(u"Mutasi siswa: "_s + movementText(form.sum(&FormClass::atStart), form.sum(&FormClass::joined),
                                                form.sum(&FormClass::left), form.sum(&FormClass::atEnd)))
            .constData(),
        f.plain);
    // The principal's signature starts on the row after the movement line, over columns 8 to 12.
    signature(ws, row + 1, 8, last, {form.signatureLine(signedOn), u"Kepala Sekolah"_s}, form.office.principal,
              form.office.principalNip, f);
    worksheet_set_column(ws, 0, 0, 5, nullptr);
    worksheet_set_column(ws, 1, 1, 14, nullptr);
    worksheet_set_column(ws, 2, 2, 32, nullptr);
    worksheet_set_column(ws, 3, last, 10, nullptr);
    page(ws, head);
}

} // namespace

namespace FormReport {

void writeXlsx(const MonthlyForm &form, const QDate &signedOn, const QString &path)
{
    XlsxBook::Workbook book(path);
    const Formats formats(book.get());
    // The same set goes to every sheetName call, the summary sheet's included.
    QSet<QString> taken;
    for (const FormClass &kelas : form.classes) {
        lxw_worksheet *ws =
            workbook_add_worksheet(book.get(), utf8(XlsxBook::sheetName(kelas.name, &taken)).constData());
        // A class sheet that cannot be added stops the whole workbook with an error naming the
        // class.
        if (!ws)
            throw AppError(u"cannot write %1: no worksheet for the class %2"_s.arg(path, kelas.name));
        classSheet(ws, form, kelas, signedOn, formats);
    }
    lxw_worksheet *summary =
        workbook_add_worksheet(book.get(), utf8(XlsxBook::sheetName(u"Rekap Sekolah"_s, &taken)).constData());
    summarySheet(summary, form, signedOn, formats);
    // Closes the workbook after the summary sheet has been filled.
    book.close();
}

} // namespace FormReport
