/*
 * Builds, with libxlsxwriter, a test workbook shaped like a downloaded student roster. It has four
 * title rows and a two-row header: each own column is merged down both header rows, and each of
 * the three parent groups is merged across six columns with its sub-titles in the row below. One
 * data row per Student follows from zero-based row 6. Student carries some values both as a number
 * and as text, because the export holds them either way; write picks the number cell when it is
 * positive. The three column lists fix the header order, and write finds most data columns by
 * looking their titles up in ownColumns, so renaming or reordering a title there moves where the
 * data lands.
 */
#pragma once

// A "Daftar Peserta Didik" workbook shaped as the national school data application exports it:
// four title rows, a header of two rows with merged cells (rows 5 and 6: the student's own columns
// merged down, the father's, mother's and guardian's data merged across over their own columns),
// the students from row 7, the phones in the forms schools have them.

#include <QFile>
#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

namespace NationalExport {

using namespace Qt::StringLiterals;

// One data row. Where a value may arrive as a number cell or as text, both fields exist and the
// number wins when it is above zero.
struct Student
{
    QString name;
    double nipdNumber = 0; // the NIPD as a number cell when set, else nipdText
    QString nipdText;
    QString jk;
    // Same rule as nipdNumber: positive gives a number cell, otherwise nisnText is written as
    // text, even when empty.
    double nisnNumber = 0;
    QString nisnText;
    // Written only when not empty, so an empty telepon leaves the cell blank, unlike a literal
    // "-".
    QString telepon;
    QString hp;
    // HP goes out as this number when positive; otherwise hp as text if not empty; otherwise the
    // cell stays blank.
    double hpNumber = 0;
    QString father;
    QString rombel;
};

// Six rows that vary the cell forms: identifiers as numbers or as text with a leading zero, "-"
// placeholders, blank phones, phones with area codes, a country prefix, separators or two numbers
// in one cell, a name starting with an apostrophe, and one class written in several styles.
inline QList<Student> students()
{
    return {
        {u"ADI PRATAMA"_s,
         2526001,
         {},
         u"L"_s,
         12345678,
         {},
         u"(0274) 517023"_s,
         u"081234567890"_s,
         0,
         u"BUDI SANTOSO"_s,
         u"Kelas 7A"_s},
        {u"SITI NURHALIZA"_s,
         0,
         u"2526002"_s,
         u"P"_s,
         0,
         u"0098765432"_s,
         u"-"_s,
         {},
         81311112222.0,
         u"AHMAD"_s,
         u"7A"_s},
        {u"CANDRA WIJAYA"_s, 2526003, {}, u"L"_s, 0, u"-"_s, {}, u"+62 812-3333-4444"_s, 0, u"-"_s, u"VII A"_s},
        {u"DEWI LESTARI"_s, 2526004, {}, u"P"_s, 0, u"0087654321"_s, u"-"_s, u"-"_s, 0, u"SUPARMAN"_s, u"XII TAB 1"_s},
        {u"EKO PRASETYO"_s,
         2526005,
         {},
         u"L"_s,
         0,
         u"0076543210"_s,
         {},
         u"0812 5555 6666 / 0813 7777 8888"_s,
         0,
         u"SLAMET"_s,
         u"Kelas 7A"_s},
        {u"'ABDULLAH 'AZZAM"_s,
         2526006,
         {},
         u"L"_s,
         0,
         u"0065432109"_s,
         {},
         u"(0274) 517023"_s,
         0,
         u"HASAN"_s,
         u"VII A"_s},
    };
}

// The columns of the student himself, before the parents' groups, and those after them.
inline QStringList ownColumns()
{
    // 24 titles, so the own columns fill zero-based columns 0 to 23 and the first parent group
    // starts at 24.
    return {u"No"_s,
            u"Nama"_s,
            u"NIPD"_s,
            u"JK"_s,
            u"NISN"_s,
            u"Tempat Lahir"_s,
            u"Tanggal Lahir"_s,
            u"NIK"_s,
            u"Agama"_s,
            u"Alamat"_s,
            u"RT"_s,
            u"RW"_s,
            u"Dusun"_s,
            u"Kelurahan"_s,
            u"Kecamatan"_s,
            u"Kode Pos"_s,
            u"Jenis Tinggal"_s,
            u"Alat Transportasi"_s,
            u"Telepon"_s,
            u"HP"_s,
            u"E-Mail"_s,
            u"SKHUN"_s,
            u"Penerima KPS"_s,
            u"No. KPS"_s};
}
inline QStringList groupColumns()
{
    // Six sub-titles per group; the three groups take columns 24 to 41, which puts the first later
    // column at 42.
    return {u"Nama"_s, u"Tahun Lahir"_s, u"Jenjang Pendidikan"_s, u"Pekerjaan"_s, u"Penghasilan"_s, u"NIK"_s};
}
inline QStringList laterColumns()
{
    return {u"Rombel Saat Ini"_s, u"No Peserta Ujian Nasional"_s, u"No Seri Ijazah"_s, u"Penerima KIP"_s};
}

inline QByteArray utf8(const QString &text)
{
    // libxlsxwriter takes UTF-8 C strings. Each call site keeps the returned temporary alive until
    // its statement ends, so constData() stays valid for that call.
    return text.toUtf8();
}

// Writes the workbook; false when libxlsxwriter cannot.
inline bool write(const QString &path, const QList<Student> &rows = students())
{
    // encodeName gives the path in the local file-system encoding; a null book means the file
    // could not be started.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Daftar Peserta Didik");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    format_set_align(bold, LXW_ALIGN_CENTER);
    worksheet_write_string(sheet, 0, 0, "Daftar Peserta Didik", bold);
    worksheet_write_string(sheet, 1, 0, "SMP NEGERI 1 CONTOH", nullptr);
    worksheet_write_string(sheet, 2, 0, "Kecamatan Depok, Kabupaten Sleman, Provinsi D.I. Yogyakarta", nullptr);
    worksheet_write_string(sheet, 3, 0, "Tanggal Unduh: 2026-07-14 08:12:45", nullptr);
    // Running column index shared by the header lambdas and loops below; it advances one column
    // per title.
    lxw_col_t c = 0;
    const auto single = [&](const QString &title) {
        // Merges zero-based rows 4 and 5 of a single column, so the title spans both header rows.
        worksheet_merge_range(sheet, 4, c, 5, c, utf8(title).constData(), bold);
        ++c;
    };
    for (const QString &title : ownColumns())
        single(title);
    // 0 serves as "not set yet". It cannot be a real start here, because the own columns already
    // occupy column 0.
    lxw_col_t fatherName = 0;
    for (const char *group : {"Data Ayah", "Data Ibu", "Data Wali"}) {
        if (fatherName == 0)
            fatherName = c;
        // Row 4 only, from c over six columns; for the first group that is columns 24 to 29. Row 5
        // below gets one sub-title per column.
        worksheet_merge_range(sheet, 4, c, 4, lxw_col_t(c + groupColumns().size() - 1), group, bold);
        for (const QString &title : groupColumns())
            worksheet_write_string(sheet, 5, c++, utf8(title).constData(), bold);
    }
    // Recorded before the later titles are written, so it is the first later column, 42.
    const lxw_col_t rombel = c;
    for (const QString &title : laterColumns())
        single(title);
    const QStringList own = ownColumns();
    // Looks titles up in the own columns only, so "Nama" and "NIK" resolve to the student's
    // columns, not the parents' ones with the same titles.
    const auto at = [&](const QString &title) { return lxw_col_t(own.indexOf(title)); };
    // Zero-based 6 is the seventh sheet row, right under the two header rows.
    lxw_row_t r = 6;
    for (const Student &s : rows) {
        // The running number starts at 1: on the first data row r is 6, so r - 5 gives 1.
        worksheet_write_number(sheet, r, 0, double(r - 5), nullptr);
        worksheet_write_string(sheet, r, at(u"Nama"_s), utf8(s.name).constData(), nullptr);
        if (s.nipdNumber > 0)
            worksheet_write_number(sheet, r, at(u"NIPD"_s), s.nipdNumber, nullptr);
        else
            worksheet_write_string(sheet, r, at(u"NIPD"_s), utf8(s.nipdText).constData(), nullptr);
        worksheet_write_string(sheet, r, at(u"JK"_s), utf8(s.jk).constData(), nullptr);
        if (s.nisnNumber > 0)
            worksheet_write_number(sheet, r, at(u"NISN"_s), s.nisnNumber, nullptr);
        else
            worksheet_write_string(sheet, r, at(u"NISN"_s), utf8(s.nisnText).constData(), nullptr);
        // Fixed values, the same for every student, so that these columns are never blank.
        worksheet_write_string(sheet, r, at(u"Tempat Lahir"_s), "Sleman", nullptr);
        worksheet_write_string(sheet, r, at(u"Tanggal Lahir"_s), "2013-05-17", nullptr);
        worksheet_write_string(sheet, r, at(u"NIK"_s), "3404011705130001", nullptr);
        worksheet_write_string(sheet, r, at(u"Agama"_s), "Islam", nullptr);
        worksheet_write_string(sheet, r, at(u"Alamat"_s), "Jl. Kaliurang Km 5", nullptr);
        if (!s.telepon.isEmpty())
            worksheet_write_string(sheet, r, at(u"Telepon"_s), utf8(s.telepon).constData(), nullptr);
        if (s.hpNumber > 0)
            worksheet_write_number(sheet, r, at(u"HP"_s), s.hpNumber, nullptr);
        else if (!s.hp.isEmpty())
            worksheet_write_string(sheet, r, at(u"HP"_s), utf8(s.hp).constData(), nullptr);
        // The father's name goes in the first column of the first group and a birth year in the
        // one after it; the mother's and guardian's groups stay empty.
        worksheet_write_string(sheet, r, fatherName, utf8(s.father).constData(), nullptr);
        worksheet_write_number(sheet, r, lxw_col_t(fatherName + 1), 1980, nullptr);
        // The current class goes in the first later column.
        worksheet_write_string(sheet, r, rombel, utf8(s.rombel).constData(), nullptr);
        ++r;
    }
    // The file is only complete after workbook_close, which writes it out and reports any failure;
    // success is LXW_NO_ERROR.
    return workbook_close(book) == LXW_NO_ERROR;
}

} // namespace NationalExport
