/*
 * Builds the office's reports from the day sheets in tabsenharian. These are the absentees of one
 * day as text or PDF, each student's late arrivals in a month as text or CSV, and a school year's
 * sick, excused and absent totals for a semester as an XLSX workbook. DayRemoval takes a day's
 * sheets out again. Each reader joins sheets to enrolment, student and class, keeps a student only
 * while the tmutasi dates put them on the roll, and groups rows as its query sorts them. Each
 * writer draws into the partial path that writeOutputFile hands it.
 */
#include "admin/officereports.h"

#include "admin/monthlyform.h"
#include "admin/outputfile.h"
#include "admin/printfont.h"
#include "admin/schoolroll.h"
#include "admin/schoolyears.h"
#include "admin/xlsxbook.h"
#include "common/apperror.h"
#include "common/databaselanguage.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"

#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace {

// Day rows are addressed by the month key in the database's language (:b) and the day of the month
// (:t), not by the full date.
QVariantMap dayOf(const QString &c, const QDate &date)
{
    return {{u"b"_s, DatabaseLanguage::read(c).monthKey(date)}, {u"t"_s, ValueForms::dayNumber(date)}};
}

QString longDate(const QDate &date)
{
    // For example, 2026-12-25 gives "Jumat, 25 Desember 2026".
    return QLocale(QLocale::Indonesian).toString(date, u"dddd, d MMMM yyyy"_s);
}

void checkClass(const QString &c, const QString &className)
{
    // An empty class means every class and passes; a name tkelas doesn't hold throws with the
    // message noSuchClass builds.
    if (!className.isEmpty() &&
        !SqlStatement::scalar(c, u"SELECT 1 FROM tkelas WHERE namakelas = :k"_s, {{u"k"_s, className}}).isValid())
        throw AppError(noSuchClass(c, className));
}

} // namespace

// ---- the day's absentees

QString AbsenteeList::text() const
{
    QStringList lines;
    lines << u"Ketidakhadiran %1"_s.arg(longDate(date));
    // A holiday outranks everything else, then missing sheets, worded differently for today and
    // for a past day; only after both are classes listed.
    if (!holiday.isEmpty())
        return lines.constFirst() + u"\nLibur: %1\n"_s.arg(holiday);
    if (!hasSheets)
        return lines.constFirst() + (isToday ? u"\nLembar absensi hari ini belum dibuat.\n"_s
                                             : u"\nTidak ada lembar absensi pada hari itu.\n"_s);
    // Each group prints its count and its students as "number name", or "number name (detail)"
    // when there is a detail, or "-" when it is empty, e.g. "  Sakit (1): 123 name (note)".
    const auto group = [&](const QString &label, const QList<AbsentStudent> &students) {
        QStringList names;
        for (const AbsentStudent &s : students)
            names << (s.detail.isEmpty() ? u"%1 %2"_s.arg(s.number, s.name)
                                         : u"%1 %2 (%3)"_s.arg(s.number, s.name, s.detail));
        lines << u"  %1 (%2): %3"_s.arg(label).arg(students.size()).arg(names.isEmpty() ? u"-"_s : names.join(u"; "_s));
    };
    for (const AbsentClass &k : classes) {
        lines << QString();
        lines << (k.teacher.isEmpty() ? k.name : u"%1 (wali kelas %2)"_s.arg(k.name, k.teacher));
        group(u"Alpha"_s, k.alpha);
        group(u"Sakit"_s, k.sick);
        group(u"Izin"_s, k.excused);
        group(u"Terlambat"_s, k.late);
    }
    return lines.join(u'\n') + u'\n';
}

namespace Absentees {

AbsenteeList read(const QString &c, const QDate &date, const QString &className, const QDate &today)
{
    // Holiday, school name and office settings are read even when the day has sheets. The query
    // then walks that day's rows of students on the roll that date, sorted by class and name.
    checkClass(c, className);
    AbsenteeList list;
    list.date = date;
    list.isToday = date == today;
    list.schoolName = SchoolIdentity::read(c).name;
    list.holiday = SchoolCalendar::dayOff(c, date);
    const SchoolOffice office = SchoolOffice::read(c);
    QVariantMap bindings = dayOf(c, date);
    bindings.insert(u"d"_s, date.toString(Qt::ISODate));
    if (!className.isEmpty())
        bindings.insert(u"k"_s, className);
    // the students on the roll that day, with their class's homeroom teacher of that year
    QSqlQuery q = SqlStatement::run(
        c,
        u"SELECT k.namakelas, coalesce(w.walikelas, ''), s.noinduk, s.nama, coalesce(h.masuk, 0), coalesce(h.sakit, "
        "0), coalesce(h.izin, 0), coalesce(h.alpha, 0), coalesce(h.jam_masuk, ''), coalesce(h.ket, '') FROM "
        "tabsenharian h JOIN tperiode p ON p.kodeperiode = h.kodeperiode JOIN tsiswa s ON s.kodesiswa = p.kodesiswa "
        "JOIN tkelas k ON k.kodekelas = p.kodekelas LEFT JOIN twalikelas w ON w.kodekelas = p.kodekelas AND "
        "w.kodethnpelajaran = p.kodethnpelajaran LEFT JOIN tmutasi m ON m.kodeperiode = p.kodeperiode WHERE h.bulanthn "
        "= :b AND h.tgl = :t AND "
        "(m.keluar IS NULL OR m.keluar > :d) AND (m.masuk IS NULL OR m.masuk <= :d)"_s +
            (className.isEmpty() ? QString() : u" AND k.namakelas = :k"_s) + u" ORDER BY k.namakelas, s.nama"_s,
        bindings);
    while (q.next()) {
        // Any row at all marks the day as having sheets; a new class starts where the class name
        // changes.
        list.hasSheets = true;
        const QString kelas = q.value(0).toString();
        if (list.classes.isEmpty() || list.classes.constLast().name != kelas)
            list.classes.append({kelas, q.value(1).toString(), 0, {}, {}, {}, {}});
        AbsentClass &k = list.classes.last();
        // Every row counts toward the class's students, even a row that lands in none of the
        // groups below.
        ++k.students;
        const QString arrival = q.value(8).toString().trimmed();
        AbsentStudent s{q.value(2).toString(), q.value(3).toString(), q.value(9).toString().trimmed()};
        // Arrival wins over the absence flags: a present mark or any arrival time counts as
        // present, and such a student is listed only when isLate finds the time late, with the
        // time as detail. Otherwise sakit, izin and alpha are checked in that order, the first two
        // keeping the sheet's note and alpha none. A row with no flag and no arrival is listed
        // nowhere.
        if (q.value(4).toInt() == 1 || !arrival.isEmpty()) {
            if (office.isLate(arrival))
                k.late.append({s.number, s.name, arrival});
        } else if (q.value(5).toInt() == 1) {
            k.sick.append(s);
        } else if (q.value(6).toInt() == 1) {
            k.excused.append(s);
        } else if (q.value(7).toInt() == 1) {
            k.alpha.append({s.number, s.name, {}});
        }
    }
    return list;
}

void writePdf(const AbsenteeList &list, const QString &path)
{
    writeOutputFile(path, [&](const QString &partial) {
        QPdfWriter pdf(partial);
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
        pdf.setTitle(u"Ketidakhadiran %1"_s.arg(list.date.toString(Qt::ISODate)));
        pdf.setCreator(u"hadirama-admin"_s);
        QPainter p;
        if (!p.begin(&pdf))
            throw AppError(u"cannot write %1"_s.arg(path));
        // At 300 dots per inch, mm is 300 / 25.4, about 11.8 pixels, and every position below is
        // millimetres times mm inside the 15 mm margins.
        const double mm = 300 / 25.4;
        const QRect area = pdf.pageLayout().paintRectPixels(300);
        // The heading is a 7 mm bold title and a 6 mm line of date and subtitle; it returns 17 mm,
        // where the first section begins, leaving a 4 mm gap.
        const auto heading = [&](const QString &subtitle) {
            p.setFont(printFont(12, true));
            p.drawText(QRectF(0, 0, area.width(), 7 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                       u"Ketidakhadiran Siswa"_s +
                           (list.schoolName.isEmpty() ? QString() : u" – "_s + list.schoolName));
            p.setFont(printFont(9));
            p.drawText(QRectF(0, 7 * mm, area.width(), 6 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                       longDate(list.date) + subtitle);
            return 17 * mm;
        };
        // A day without classes still gets one page, whose heading names the holiday or says the
        // sheets are not made.
        if (list.classes.isEmpty()) {
            heading(!list.holiday.isEmpty() ? u"   ·   Libur: "_s + list.holiday
                                            : u"   ·   lembar absensi hari ini belum dibuat"_s);
        }
        bool first = true;
        for (const AbsentClass &k : list.classes) {
            // Each class after the first starts a new page.
            if (!first)
                pdf.newPage();
            first = false;
            double y = heading(u"   ·   %1%2   ·   %3 siswa"_s.arg(
                ValueForms::classLabel(k.name), k.teacher.isEmpty() ? QString() : u" (wali kelas "_s + k.teacher + u')',
                QString::number(k.students)));
            // A section is a 7 mm label with its count, then one 5.5 mm line per student with
            // number, name and detail at 6, 36 and 118 mm, then a 3 mm gap.
            const auto section = [&](const QString &label, const QList<AbsentStudent> &students) {
                p.setFont(printFont(10, true));
                p.drawText(QRectF(0, y, area.width(), 7 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                           u"%1: %2"_s.arg(label).arg(students.size()));
                y += 7 * mm;
                p.setFont(printFont(9));
                for (const AbsentStudent &s : students) {
                    p.drawText(QRectF(6 * mm, y, 30 * mm, 5.5 * mm), Qt::AlignLeft | Qt::AlignVCenter, s.number);
                    p.drawText(QRectF(36 * mm, y, 80 * mm, 5.5 * mm), Qt::AlignLeft | Qt::AlignVCenter, s.name);
                    p.drawText(QRectF(118 * mm, y, area.width() - 118 * mm, 5.5 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                               s.detail);
                    y += 5.5 * mm;
                }
                y += 3 * mm;
            };
            section(u"Alpha (tanpa keterangan)"_s, k.alpha);
            section(u"Sakit"_s, k.sick);
            section(u"Izin"_s, k.excused);
            section(u"Terlambat"_s, k.late);
        }
        // Ending the painter finishes the PDF, and a failure there is reported as an unwritable
        // path.
        if (!p.end())
            throw AppError(u"cannot write %1"_s.arg(path));
    });
}

} // namespace Absentees

// ---- lateness

namespace Lateness {

QList<LateStudent> read(const QString &c, const QDate &month, const QString &className)
{
    // The school's start time is needed because office.isLate judges each arrival against it and
    // the grace.
    const SchoolOffice office = SchoolOffice::read(c);
    if (office.start.isEmpty())
        throw AppError(u"the school's start time is not set: hadirama-admin school PATH --start 07:00 --grace 5"_s);
    checkClass(c, className);
    QVariantMap bindings{{u"b"_s, DatabaseLanguage::read(c).monthKey(month)}};
    if (!className.isEmpty())
        bindings.insert(u"k"_s, className);
    // The month's school days run from its first to its last day, e.g. 2026-12-01 to 2026-12-31.
    const QDate first(month.year(), month.month(), 1);
    const SchoolCalendar::SchoolDays schoolDays =
        SchoolCalendar::SchoolDays::read(c, first, first.addMonths(1).addDays(-1));
    // Only rows with an arrival time are read, sorted so that one student's days in one class come
    // together in day order.
    QSqlQuery q = SqlStatement::run(
        c,
        u"SELECT k.namakelas, s.noinduk, s.nama, h.tgl, h.jam_masuk, m.masuk, m.keluar FROM tabsenharian h JOIN "
        "tperiode p ON p.kodeperiode = h.kodeperiode LEFT JOIN tmutasi m ON m.kodeperiode = p.kodeperiode JOIN tsiswa "
        "s ON s.kodesiswa = p.kodesiswa JOIN tkelas k ON "
        "k.kodekelas = p.kodekelas WHERE h.bulanthn = :b AND h.jam_masuk IS NOT NULL AND h.jam_masuk <> ''"_s +
            (className.isEmpty() ? QString() : u" AND k.namakelas = :k"_s) +
            u" ORDER BY k.namakelas, s.nama, s.noinduk, h.tgl"_s,
        bindings);
    QList<LateStudent> late;
    while (q.next()) {
        const QString arrival = q.value(4).toString().trimmed();
        // tgl is the day of the month, so tgl 7 in December 2026 gives 2026-12-07.
        const QDate date = first.addDays(q.value(3).toInt() - 1);
        // A row counts only when the arrival is late, the date is a school day and the student was
        // on the roll that day.
        if (!office.isLate(arrival) || !schoolDays.isSchoolDay(date) ||
            !SchoolRoll::onRoll(SchoolRoll::dateOf(q.value(5)), SchoolRoll::dateOf(q.value(6)), date))
            continue;
        // A new entry starts when the number or class differs from the previous kept row; each
        // arrival adds "day time", e.g. "7 07:12".
        if (late.isEmpty() || late.constLast().number != q.value(1).toString() ||
            late.constLast().className != q.value(0).toString())
            late.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), {}});
        late.last().arrivals << u"%1 %2"_s.arg(q.value(3).toInt()).arg(arrival);
    }
    return late;
}

QString text(const QList<LateStudent> &late, const SchoolOffice &office)
{
    // The first line is a comment starting with #; each student follows as tab-separated fields
    // ending in the number of late days and the days with times.
    QString out =
        u"# late: after %1 with %2 minutes' grace; class, number, name, days late, day and time\n"_s.arg(office.start)
            .arg(office.graceMinutes);
    for (const LateStudent &s : late)
        out += u"%1\t%2\t%3\t%4\t%5\n"_s.arg(s.className, s.number, s.name)
                   .arg(s.arrivals.size())
                   .arg(s.arrivals.join(u", "_s));
    return out;
}

void writeCsv(const QList<LateStudent> &late, const QString &path)
{
    writeOutputFile(path, [&](const QString &partial) {
        // The file starts with a byte-order mark and a header line, uses ; between fields and ends
        // lines with CRLF.
        QString out = u"\uFEFFKelas;No. Induk;Nama;Jumlah Terlambat;Tanggal dan Jam\r\n"_s;
        // A field starting with =, +, - or @ gets a leading apostrophe, so a spreadsheet takes it
        // as text rather than a formula. Every field is quoted with inner quotes doubled, e.g. a"b
        // becomes "a""b".
        const auto field = [](QString v) {
            if (!v.isEmpty() && QStringView(u"=+-@").contains(v.front()))
                v.prepend(u'\'');
            return u'"' + v.replace(u"\""_s, u"\"\""_s) + u'"';
        };
        for (const LateStudent &s : late)
            out += field(s.className) + u';' + field(s.number) + u';' + field(s.name) + u';' +
                   QString::number(s.arrivals.size()) + u';' + field(s.arrivals.join(u", "_s)) + u"\r\n"_s;
        QFile file(partial);
        const QByteArray bytes = out.toUtf8();
        // A short write or a failed flush counts as failure too, not just a failed open.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            throw AppError(u"cannot write %1: %2"_s.arg(path, file.errorString()));
    });
}

} // namespace Lateness

// ---- semester totals

namespace SemesterTotals {

std::pair<QDate, QDate> range(const QString &yearName, int semester)
{
    // The year comes from the name's first four characters. Semester 1 is July to December of that
    // year, and any other semester is January to June of the next, e.g. "2026/2027" with semester
    // 2 gives 2027-01-01 to 2027-06-30.
    const int first = yearName.left(4).toInt();
    return semester == 1 ? std::pair(QDate(first, 7, 1), QDate(first, 12, 31))
                         : std::pair(QDate(first + 1, 1, 1), QDate(first + 1, 6, 30));
}

QList<SemesterRow> read(const QString &c, const QString &yearName, int semester)
{
    // Two passes: the year's enrolments on the roll at any time in the semester fix the rows and
    // their order, then each day sheet of the range is added to its student's row.
    const std::optional<int> year = SchoolYears::find(c, yearName);
    if (!year)
        throw AppError(u"the database has no school year %1"_s.arg(yearName));
    const auto [from, to] = range(yearName, semester);
    QList<SemesterRow> rows;
    QHash<int, qsizetype> at;
    QSqlQuery students = SqlStatement::run(
        c,
        u"SELECT p.kodeperiode, s.noinduk, coalesce(s.nisn, ''), s.nama, k.namakelas FROM tperiode p JOIN tsiswa s "
        "ON s.kodesiswa = p.kodesiswa JOIN tkelas k ON k.kodekelas = p.kodekelas LEFT JOIN tmutasi m ON m.kodeperiode "
        "= p.kodeperiode WHERE "
        "p.kodethnpelajaran = :y AND (m.keluar IS NULL OR m.keluar > :from) AND (m.masuk IS NULL OR m.masuk <= :to) "
        "ORDER BY k.namakelas, "
        "s.nama, s.noinduk"_s,
        {{u"y"_s, *year}, {u"from"_s, from.toString(Qt::ISODate)}, {u"to"_s, to.toString(Qt::ISODate)}});
    while (students.next()) {
        // at maps each enrolment's kodeperiode to its row index, so the second pass finds a row
        // without searching.
        at.insert(students.value(0).toInt(), rows.size());
        rows.append({students.value(1).toString(), students.value(2).toString(), students.value(3).toString(),
                     students.value(4).toString()});
    }
    // The enrolment query is finished before the day-sheet query runs on the same connection.
    students.finish();
    const SchoolCalendar::SchoolDays schoolDays = SchoolCalendar::SchoolDays::read(c, from, to);
    QSqlQuery days = SqlStatement::run(
        c,
        u"SELECT h.kodeperiode, h.tanggal, coalesce(h.sakit, 0), coalesce(h.izin, 0), "
        "coalesce(h.alpha, 0), coalesce(h.jam_masuk, ''), m.masuk, m.keluar FROM tabsenharian h JOIN "
        "tperiode p ON p.kodeperiode = h.kodeperiode LEFT JOIN tmutasi m ON m.kodeperiode = p.kodeperiode WHERE "
        "p.kodethnpelajaran = :y AND "
        "h.tanggal >= :from AND h.tanggal <= :to"_s,
        {{u"y"_s, *year}, {u"from"_s, from.toString(Qt::ISODate)}, {u"to"_s, to.toString(Qt::ISODate)}});
    while (days.next()) {
        const auto it = at.constFind(days.value(0).toInt());
        // tanggal is read as text, and its first ten characters are taken as the ISO date.
        const QDate date = QDate::fromString(days.value(1).toString().left(10), Qt::ISODate);
        // A sheet is skipped when its enrolment is not among the rows, when it has an arrival
        // time, when its date is not a school day, or when the student was off the roll that day.
        if (it == at.cend() || !days.value(5).toString().trimmed().isEmpty() || !schoolDays.isSchoolDay(date) ||
            !SchoolRoll::onRoll(SchoolRoll::dateOf(days.value(6)), SchoolRoll::dateOf(days.value(7)), date))
            continue;
        SemesterRow &row = rows[*it];
        // Each flag adds on its own, so a sheet with two flags counts in both totals.
        row.sick += days.value(2).toInt() == 1 ? 1 : 0;
        row.excused += days.value(3).toInt() == 1 ? 1 : 0;
        row.absent += days.value(4).toInt() == 1 ? 1 : 0;
    }
    return rows;
}

void writeXlsx(const QList<SemesterRow> &rows, const QString &title, const QString &path)
{
    writeOutputFile(path, [&](const QString &partial) {
        XlsxBook::Workbook book(partial);
        // Formats belong to the workbook: a bold bordered header, text-formatted cells so numbers
        // such as a NISN keep any leading zeros, and plain bordered numbers.
        lxw_format *header = workbook_add_format(book.get());
        format_set_bold(header);
        format_set_border(header, LXW_BORDER_THIN);
        format_set_bg_color(header, 0xE4E9F0);
        lxw_format *cell = workbook_add_format(book.get());
        format_set_border(cell, LXW_BORDER_THIN);
        format_set_num_format(cell, "@");
        lxw_format *number = workbook_add_format(book.get());
        format_set_border(number, LXW_BORDER_THIN);
        lxw_worksheet *ws = workbook_add_worksheet(book.get(), "Kehadiran");
        // The title goes in the first row, the headers in the third (index 2), and the students
        // from index 3 on.
        worksheet_write_string(ws, 0, 0, title.toUtf8().constData(), nullptr);
        const char *heads[] = {"No. Induk", "NISN", "Nama", "Kelas", "Sakit", "Izin", "Tanpa Keterangan"};
        for (lxw_col_t c = 0; c < 7; ++c)
            worksheet_write_string(ws, 2, c, heads[c], header);
        lxw_row_t r = 3;
        for (const SemesterRow &row : rows) {
            worksheet_write_string(ws, r, 0, row.number.toUtf8().constData(), cell);
            worksheet_write_string(ws, r, 1, row.nisn.toUtf8().constData(), cell);
            worksheet_write_string(ws, r, 2, row.name.toUtf8().constData(), cell);
            worksheet_write_string(ws, r, 3, row.className.toUtf8().constData(), cell);
            worksheet_write_number(ws, r, 4, row.sick, number);
            worksheet_write_number(ws, r, 5, row.excused, number);
            worksheet_write_number(ws, r, 6, row.absent, number);
            ++r;
        }
        worksheet_set_column(ws, 0, 1, 13, nullptr);
        worksheet_set_column(ws, 2, 2, 32, nullptr);
        worksheet_set_column(ws, 3, 3, 12, nullptr);
        worksheet_set_column(ws, 4, 6, 10, nullptr);
        // Freezing above row index 3 keeps title and headers in view while scrolling.
        worksheet_freeze_panes(ws, 3, 0);
        // The filter spans the headers through the last student row; with no students r stays 3,
        // and it covers the header row alone.
        worksheet_autofilter(ws, 2, 0, r > 3 ? r - 1 : 2, 6);
        // The book is closed inside the callback, so the file is complete before the callback
        // returns.
        book.close();
    });
}

} // namespace SemesterTotals

// ---- a day made by mistake

namespace DayRemoval {

// Removes the sheets of one day in four steps and returns the number of day rows deleted.
int remove(const QString &c, const QDate &date)
{
    const QVariantMap day = dayOf(c, date);
    const int day_ = ValueForms::dayNumber(date);
    // Day rows are deleted by month key and day number, e.g. 2026-12-25 as the December key and
    // day 25.
    QSqlQuery gone = SqlStatement::run(c, u"DELETE FROM tabsenharian WHERE bulanthn = :b AND tgl = :t"_s, day);
    const int rows = gone.numRowsAffected();
    gone.finish();
    // The day's column, e.g. t25 for the 25th, is emptied in every recap row of the month.
    SqlStatement::run(c, u"UPDATE tabsenrekap SET t%1 = NULL WHERE bulanthn = :b"_s.arg(day_),
                      {{u"b"_s, day.value(u"b"_s)}})
        .finish();
    // This runs after the day rows are gone, so an enrolment whose only sheet of the month was
    // this day loses its recap row too.
    SqlStatement::run(c,
                      u"DELETE FROM tabsenrekap WHERE bulanthn = :b AND NOT EXISTS (SELECT 1 FROM tabsenharian h "
                      "WHERE h.kodeperiode = tabsenrekap.kodeperiode AND h.bulanthn = tabsenrekap.bulanthn)"_s,
                      {{u"b"_s, day.value(u"b"_s)}})
        .finish();
    // That date's excuses are kept but set back to not applied, with sebelum emptied.
    SqlStatement::run(c, u"UPDATE tizin SET diterapkan = 0, sebelum = NULL WHERE tanggal = :d"_s,
                      {{u"d"_s, date.toString(Qt::ISODate)}})
        .finish();
    return rows;
}

} // namespace DayRemoval
