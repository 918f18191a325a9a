/*
 * Draws the monthly attendance form with a QPainter, either as a whole PDF or as one page rendered
 * to an image. pagesOf first splits each class's students over pages, at most MostRows a page and
 * no more than rowsPerPage allows at MinRow, and picks for each page the tallest row height that
 * still fits. drawPage then draws page number n as a class page, or as the school summary once n
 * reaches the number of class pages, and adds its footer. FormPainter's drawing steps each take
 * the y where they start and return the y where the next begins, so classPage must call heading,
 * table header, rows, day totals, grid and signatures in that order. rowsPerPage and
 * letterheadHeight repeat the heights those steps use, so all of them must be changed together.
 */
#include "admin/formreport.h"

#include "admin/outputfile.h"
#include "admin/printfont.h"
#include "common/apperror.h"
#include "common/valueforms.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace {

constexpr double MinRow = 2.4; // mm: the smallest row a 5.5-point name is read in
// The tallest row height pagesOf tries first; it then shrinks by 0.1 steps toward MinRow until the
// page's rows fit.
constexpr double MaxRow = 4.6;
// pagesOf uses the smaller of this and what rowsPerPage allows at MinRow, so a short page area
// lowers the cap further.
constexpr int MostRows = 45; // students of a class on one page; a larger class signs every page

// Draws text into box whole, never cut: at the largest size from points down to 4 points that
// fits on one line, else wrapped over the lines the box holds at 4 points.
void fitText(QPainter &p, const QRectF &box, Qt::Alignment align, const QString &text, double points, bool bold = false)
{
    // Tries sizes downward in quarter-point steps, measured against the painter's device so widths
    // match what is drawn. At 6 points that is at most 9 tries (6, 5.75 … 4.0); the first size
    // whose one-line advance fits the box wins.
    for (double size = points; size >= 4.0; size -= 0.25) {
        const QFont font = printFont(size, bold);
        if (QFontMetricsF(font, p.device()).horizontalAdvance(text) <= box.width()) {
            p.setFont(font);
            p.drawText(box, int(align), text);
            return;
        }
    }
    // Fallback when even 4 points is too wide: the caller's vertical alignment is dropped and
    // replaced by vertical centring plus word wrap, keeping only the horizontal part.
    p.setFont(printFont(4.0, bold));
    p.drawText(box, int((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextWordWrap), text);
}

// Columns of a table: widths in mm, drawn from a left edge.
class Columns
{
public:
    // The widths are in millimetres and are passed through mm() when summed, so x() and cell()
    // return painter coordinates.
    Columns(double left, QList<double> widths) : m_left(left), m_widths(std::move(widths)) {}
    double x(qsizetype column) const
    {
        // Sums the widths of every column before this one, so x(size()) is the right edge of the
        // table. Each call walks from the first column.
        double x = m_left;
        for (qsizetype c = 0; c < column; ++c)
            x += mm(m_widths.at(c));
        return x;
    }
    QRectF cell(qsizetype column, double top, double height, qsizetype span = 1) const
    {
        // A cell spanning several columns runs from the left edge of the first to the left edge of
        // the column after the last. The table header uses this to put "Tanggal" over all the day
        // columns.
        return QRectF(x(column), top, x(column + span) - x(column), height);
    }
    qsizetype size() const { return m_widths.size(); }

private:
    double m_left;
    QList<double> m_widths;
};

// Used both for the signature boxes and in rowsPerPage, so a change here changes how many rows a
// page takes.
constexpr double SignatureHeight = 24; // mm: two lines, room to sign, the name and the NIP

// Holds references to the painter and the form, not copies, so both must outlive it. Every method
// is const but draws through m_p, and all coordinates are relative to m_area, whose top-left
// corner is the origin both callers pass.
class FormPainter
{
public:
    FormPainter(QPainter &p, const MonthlyForm &form, const QDate &signedOn, const QRectF &area)
        : m_p(p), m_form(form), m_signedOn(signedOn), m_area(area)
    {
    }

    // The letterhead: the government's and the office's lines, the school, NPSN and address, and
    // the double rule under them. Returns where the page goes on.
    double letterhead() const
    {
        const SchoolOffice &o = m_form.office;
        double y = m_area.top();
        // Lines whose text is blank are skipped and take no height. letterheadHeight adds up the
        // same heights (4, 4, 5.2 and 3.4, with the logo at least 12) and must match these.
        const auto line = [&](const QString &text, double points, bool bold, double height) {
            if (text.trimmed().isEmpty())
                return;
            m_p.setFont(printFont(points, bold));
            m_p.drawText(QRectF(m_area.left(), y, m_area.width(), mm(height)), Qt::AlignCenter, text);
            y += mm(height);
        };
        line(o.government.toUpper(), 9, true, 4);
        line(o.office.toUpper(), 9, true, 4);
        line(m_form.schoolName.toUpper(), 12, true, 5.2);
        QStringList detail;
        if (!o.npsn.isEmpty())
            detail << u"NPSN: "_s + o.npsn;
        if (!o.address.isEmpty())
            detail << o.address;
        // With both NPSN and address empty the joined text is empty, so the line is skipped.
        line(detail.join(u"   ·   "_s), 7, false, 3.4);
        if (!m_form.logo.isNull()) {
            // the logo left of the lines, as high as they are
            const double height = qMax(y - m_area.top(), mm(12));
            // Fitted inside a box 1.4 times as wide as it is high, keeping the logo's proportions.
            // A square logo beside 12-unit-high lines is drawn 12 by 12.
            const QSizeF size = QSizeF(m_form.logo.size()).scaled(QSizeF(height * 1.4, height), Qt::KeepAspectRatio);
            m_p.drawImage(QRectF(QPointF(m_area.left() + mm(4), m_area.top()), size), m_form.logo);
            // A logo taller than the text lines pushes the rule below it.
            y = qMax(y, m_area.top() + height);
        }
        // A thick rule with a thin one 0.9 below it. The returned y leaves 2.2 under the first
        // rule, the 0.8 + 2.2 that letterheadHeight adds.
        y += mm(0.8);
        m_p.setPen(QPen(Qt::black, mm(0.6)));
        m_p.drawLine(QPointF(m_area.left(), y), QPointF(m_area.right(), y));
        m_p.setPen(QPen(Qt::black, mm(0.2)));
        m_p.drawLine(QPointF(m_area.left(), y + mm(0.9)), QPointF(m_area.right(), y + mm(0.9)));
        return y + mm(2.2);
    }

    double title(double y, const QString &title) const
    {
        m_p.setPen(Qt::black);
        m_p.setFont(printFont(10.5, true));
        m_p.drawText(QRectF(m_area.left(), y, m_area.width(), mm(4.6)), Qt::AlignCenter, title);
        m_p.setFont(printFont(8));
        m_p.drawText(QRectF(m_area.left(), y + mm(4.6), m_area.width(), mm(3.6)), Qt::AlignCenter,
                     u"BULAN %1   ·   %2   ·   TAHUN PELAJARAN %3"_s.arg(m_form.monthTitle(), m_form.semesterTitle(),
                                                                         m_form.schoolYear));
        return y + mm(9);
    }

    // A person who signs: the role above, the name (underlined) and the NIP below.
    void signature(const QRectF &box, const QStringList &above, const QString &name, const QString &nip) const
    {
        m_p.setFont(printFont(8));
        double y = box.top();
        // The lines above stack down from the box's top, while the name and NIP are anchored to
        // its bottom (bottom − 8 and bottom − 4). The gap left for signing therefore shrinks as
        // lines are added above.
        for (const QString &line : above) {
            m_p.drawText(QRectF(box.left(), y, box.width(), mm(3.6)), Qt::AlignCenter, line);
            y += mm(3.6);
        }
        QFont bold = printFont(8, true);
        // A missing name prints a dotted placeholder and is not underlined.
        bold.setUnderline(!name.isEmpty());
        m_p.setFont(bold);
        m_p.drawText(QRectF(box.left(), box.bottom() - mm(8), box.width(), mm(4)), Qt::AlignCenter,
                     name.isEmpty() ? u"(.................................................)"_s : name);
        m_p.setFont(printFont(8));
        m_p.drawText(QRectF(box.left(), box.bottom() - mm(4), box.width(), mm(4)), Qt::AlignCenter,
                     u"NIP. "_s + (nip.isEmpty() ? u"....................................."_s : nip));
    }

    // classPage, classPages: the page of its class a page is, and how many the class has (0: the
    // summary), for "Kelas 7A halaman 1 dari 2" on a class signed on every page.
    void footer(int page, int pages, const QString &kelas = {}, int classPage = 0, int classPages = 0) const
    {
        m_p.setFont(printFont(6.5));
        // The footer is a 3.2-high band at the bottom of the area. The same rectangle gets three
        // texts with different horizontal alignments: the status on the left, the class page
        // counter in the centre (only when the class has more than one page) and the overall page
        // number on the right.
        const QRectF foot(m_area.left(), m_area.bottom() - mm(3.2), m_area.width(), mm(3.2));
        m_p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter,
                     m_form.final ? u"Final"_s : u"Sementara: data masih dapat berubah"_s);
        if (classPages > 1)
            m_p.drawText(foot, Qt::AlignCenter,
                         u"Kelas %1 halaman %2 dari %3"_s.arg(kelas).arg(classPage).arg(classPages));
        m_p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, u"Halaman %1 dari %2"_s.arg(page).arg(pages));
    }

    // The columns of a class's table: No, No. Induk, NISN, the name, L/P, a column a day of the
    // month, the four totals, late, % and the notes; the name and the notes share what is left.
    struct ClassTable
    {
        Columns cols;
        int days;
        qsizetype firstDay;
        qsizetype firstTotal;
        double headerRow; // the height of each of the header's two rows
    };
    ClassTable classTable() const
    {
        const int days = m_form.days();
        const double dayWidth = 4.0;
        // The zero widths of the name (index 3) and the notes (the last) are placeholders, so the
        // sum below counts only the fixed columns.
        QList<double> widths{6, 14, 14, 0, 5};
        for (int d = 0; d < days; ++d)
            widths << dayWidth;
        // The four totals H, S, I, A take 6 each, then late 8.5, % 9, and the notes.
        widths << 6 << 6 << 6 << 6 << 8.5 << 9 << 0;
        double fixed = 0;
        for (const double w : std::as_const(widths))
            fixed += w;
        // Free space in millimetres: the area's width divided by DotsPerMm, the same unit as the
        // widths. For a 31-day month the fixed columns sum to 39 + 124 + 41.5 = 204.5. If the area
        // is 281 mm wide (A4 landscape less the 8 mm margins), 76.5 remain, giving the name about
        // 42.1 and the notes about 34.4.
        const double free = m_area.width() / DotsPerMm - fixed;
        widths[3] = free * 0.55;
        widths.last() = free * 0.45;
        const qsizetype firstDay = 5;
        // firstDay is 5 because the day columns follow No, No. Induk, NISN, name and L/P. The
        // totals start right after the last day, at 36 for 31 days.
        return {Columns(m_area.left(), widths), days, firstDay, firstDay + days, mm(3.2)};
    }

    // One page of a class: its students first..first+count, the day totals and signatures on its
    // last page.
    void classPage(const FormClass &kelas, qsizetype first, qsizetype count, bool last, double rowHeight) const
    {
        // A page that does not start at the class's first student is marked "(lanjutan)".
        double y = classHeading(kelas, first > 0);
        const ClassTable table = classTable();
        const double tableTop = y;
        y = tableHeader(table, y);
        y = studentRows(table, kelas, first, count, y, rowHeight);
        // Day totals only on the class's last page, although rowsPerPage reserves their four rows
        // on every page.
        if (last)
            y = dayTotals(table, kelas, y, rowHeight);
        // The grid is drawn after the cell fills and text, so its lines lie on top of the shading.
        grid(table, tableTop, y, rowHeight);
        legendAndSignatures(kelas, y);
    }

    // The title, the class and its teacher, its students and its movement; where the table starts.
    double classHeading(const FormClass &kelas, bool continued) const
    {
        // The letterhead, the title and the two class lines add 7.2 to the height, as rowsPerPage
        // counts them.
        double y = title(letterhead(), u"DAFTAR HADIR SISWA"_s);
        m_p.setFont(printFont(7.5));
        const QString teacher = kelas.teacher.isEmpty() ? u"-"_s : kelas.teacher;
        m_p.drawText(QRectF(m_area.left(), y, m_area.width(), mm(3.6)), Qt::AlignLeft | Qt::AlignVCenter,
                     u"Kelas: %1      Wali Kelas: %2%3"_s.arg(kelas.name, teacher,
                                                              continued ? u"      (lanjutan)"_s : QString()));
        // Drawn into the same rectangle as the class line but right-aligned, so both share one
        // row. The counts are the end-of-month figures (atEnd).
        m_p.drawText(QRectF(m_area.left(), y, m_area.width(), mm(3.6)), Qt::AlignRight | Qt::AlignVCenter,
                     u"Laki-laki: %1   Perempuan: %2   Jumlah: %3   Hari efektif: %4"_s.arg(kelas.atEnd.male)
                         .arg(kelas.atEnd.female)
                         .arg(kelas.atEnd.total())
                         .arg(m_form.effectiveDays.size()));
        y += mm(3.6);
        m_p.setFont(printFont(6.5));
        m_p.drawText(QRectF(m_area.left(), y, m_area.width(), mm(3)), Qt::AlignRight | Qt::AlignVCenter,
                     u"Mutasi: "_s + movementText(kelas.atStart, kelas.joined, kelas.left, kelas.atEnd));
        return y + mm(3.6);
    }

    // The header: two rows, "Tanggal" and "Jumlah" over their columns; where the rows start.
    double tableHeader(const ClassTable &t, double y) const
    {
        const Columns &cols = t.cols;
        const int days = t.days;
        const qsizetype firstDay = t.firstDay;
        const qsizetype firstTotal = t.firstTotal;
        const double h = t.headerRow;
        // One fill for both header rows. The day numbers of days off are then overpainted red in
        // the second row only.
        m_p.fillRect(QRectF(m_area.left(), y, m_area.width(), 2 * h), QColor(0xe4, 0xe9, 0xf0));
        for (int d = 0; d < days; ++d) {
            if (m_form.isDayOff(d + 1))
                m_p.fillRect(cols.cell(firstDay + d, y + h, h), QColor(0xf2, 0xc4, 0xc4));
        }
        m_p.setFont(printFont(6, true));
        const QStringList whole{u"No"_s, u"No. Induk"_s, u"NISN"_s, u"Nama Siswa"_s, u"L/P"_s};
        for (qsizetype c = 0; c < whole.size(); ++c)
            m_p.drawText(cols.cell(c, y, 2 * h), Qt::AlignCenter, whole.at(c));
        // The group labels take only the first header row; the day numbers and H, S, I, A take the
        // second.
        m_p.drawText(cols.cell(firstDay, y, h, days), Qt::AlignCenter, u"Tanggal"_s);
        m_p.drawText(cols.cell(firstTotal, y, h, 4), Qt::AlignCenter, u"Jumlah"_s);
        // Late, % and notes span both header rows like the first five columns.
        m_p.drawText(cols.cell(firstTotal + 4, y, 2 * h), Qt::AlignCenter, u"Terlam-\nbat"_s);
        m_p.drawText(cols.cell(firstTotal + 5, y, 2 * h), Qt::AlignCenter, u"%\nHadir"_s);
        m_p.drawText(cols.cell(firstTotal + 6, y, 2 * h), Qt::AlignCenter, u"Keterangan"_s);
        m_p.setFont(printFont(5.5, true));
        for (int d = 0; d < days; ++d)
            m_p.drawText(cols.cell(firstDay + d, y + h, h), Qt::AlignCenter, QString::number(d + 1));
        const QStringList totals{u"H"_s, u"S"_s, u"I"_s, u"A"_s};
        for (qsizetype i = 0; i < totals.size(); ++i)
            m_p.drawText(cols.cell(firstTotal + i, y + h, h), Qt::AlignCenter, totals.at(i));
        return y + 2 * h;
    }

    // The students first..first+count, a row each: a name or a note is never cut, it gets smaller
    // or wraps. Where the rows end.
    double studentRows(const ClassTable &t, const FormClass &kelas, qsizetype first, qsizetype count, double y,
                       double rowHeight) const
    {
        const Columns &cols = t.cols;
        const int days = t.days;
        const qsizetype firstDay = t.firstDay;
        const qsizetype firstTotal = t.firstTotal;
        // Rows shorter than 2.7 get 5.5-point text, so a page at MinRow (2.4) uses 5.5.
        const double points = rowHeight < mm(2.7) ? 5.5 : 6;
        const QFont cell = printFont(points);
        for (qsizetype i = 0; i < count; ++i) {
            // Indexes the class's full student list, so first + count must not pass its size. Each
            // student's marks must hold at least one entry per day of the month.
            const FormStudent &s = kelas.students.at(first + i);
            for (int d = 0; d < days; ++d) {
                if (m_form.isDayOff(d + 1))
                    m_p.fillRect(cols.cell(firstDay + d, y, rowHeight), QColor(0xf7, 0xdd, 0xdd));
            }
            m_p.setFont(cell);
            // The row number counts from the class's first student, so numbering continues across
            // a class's pages.
            m_p.drawText(cols.cell(0, y, rowHeight), Qt::AlignCenter, QString::number(first + i + 1));
            // fitText sets its own font, which is why the plain cell font is set again before the
            // gender column.
            fitText(m_p, cols.cell(1, y, rowHeight).adjusted(mm(0.6), 0, -mm(0.3), 0), Qt::AlignLeft | Qt::AlignVCenter,
                    s.number, points);
            fitText(m_p, cols.cell(2, y, rowHeight).adjusted(mm(0.6), 0, -mm(0.3), 0), Qt::AlignLeft | Qt::AlignVCenter,
                    s.nisn, points);
            fitText(m_p, cols.cell(3, y, rowHeight).adjusted(mm(0.8), 0, -mm(0.5), 0), Qt::AlignLeft | Qt::AlignVCenter,
                    s.name, points);
            m_p.setFont(cell);
            m_p.drawText(cols.cell(4, y, rowHeight), Qt::AlignCenter, s.gender);
            for (int d = 0; d < days; ++d) {
                const QString &mark = s.marks.at(d);
                if (mark == u"L"_s)
                    continue; // the shading says it
                // Absences are drawn in dark red. The pen stays set until it is reset after the
                // day loop.
                m_p.setPen(mark == u"A"_s ? QColor(0xb0, 0x10, 0x10) : QColor(Qt::black));
                m_p.drawText(cols.cell(firstDay + d, y, rowHeight), Qt::AlignCenter, mark);
            }
            m_p.setPen(Qt::black);
            m_p.setFont(printFont(points, true));
            // Present, sick, excused, absent and late, in the column order the header gives them.
            const int figures[] = {s.present, s.sick, s.excused, s.absent, s.late};
            for (int t = 0; t < 5; ++t)
                m_p.drawText(cols.cell(firstTotal + t, y, rowHeight), Qt::AlignCenter, QString::number(figures[t]));
            m_p.drawText(cols.cell(firstTotal + 5, y, rowHeight), Qt::AlignCenter,
                         FormReport::percentText(s.percent()));
            // Notes start at 5 points and shrink or wrap from there.
            fitText(m_p, cols.cell(firstTotal + 6, y, rowHeight).adjusted(mm(0.6), 0, -mm(0.4), 0),
                    Qt::AlignLeft | Qt::AlignVCenter, s.notes.join(u"; "_s), 5);
            y += rowHeight;
        }
        return y;
    }

    // The day totals under the rows, on the class's last page; where they end.
    double dayTotals(const ClassTable &t, const FormClass &kelas, double y, double rowHeight) const
    {
        const Columns &cols = t.cols;
        const int days = t.days;
        const qsizetype firstDay = t.firstDay;
        const qsizetype firstTotal = t.firstTotal;
        const QStringList labels{u"Jumlah hadir"_s, u"Jumlah sakit"_s, u"Jumlah izin"_s, u"Jumlah alpha"_s};
        // The class's totals feed the four sum cells; the per-day numbers come from kelas.days,
        // which needs an entry for each day of the month.
        const FormDayTotals all = kelas.totals();
        const int sums[] = {all.present, all.sick, all.excused, all.absent};
        // One light-grey band behind all four total rows.
        m_p.fillRect(QRectF(m_area.left(), y, m_area.width(), 4 * rowHeight), QColor(0xf2, 0xf2, 0xf2));
        for (int r = 0; r < 4; ++r) {
            m_p.setFont(printFont(6, true));
            m_p.drawText(cols.cell(3, y, rowHeight).adjusted(mm(0.8), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         labels.at(r));
            m_p.setFont(printFont(5.5));
            for (int d = 0; d < days; ++d) {
                // Only effective days get numbers; every other day column stays blank.
                if (!m_form.effectiveDays.contains(d + 1))
                    continue;
                const FormDayTotals &t = kelas.days.at(d);
                const int n[] = {t.present, t.sick, t.excused, t.absent};
                m_p.drawText(cols.cell(firstDay + d, y, rowHeight), Qt::AlignCenter, QString::number(n[r]));
            }
            m_p.setFont(printFont(6, true));
            m_p.drawText(cols.cell(firstTotal + r, y, rowHeight), Qt::AlignCenter, QString::number(sums[r]));
            // Late and the class percentage are printed once, on the first (present) row.
            if (r == 0) {
                m_p.drawText(cols.cell(firstTotal + 4, y, rowHeight), Qt::AlignCenter, QString::number(all.late));
                m_p.drawText(cols.cell(firstTotal + 5, y, rowHeight), Qt::AlignCenter,
                             FormReport::percentText(kelas.percent()));
            }
            y += rowHeight;
        }
        return y;
    }

    // The table's lines, from its top to y.
    void grid(const ClassTable &t, double tableTop, double y, double rowHeight) const
    {
        const Columns &cols = t.cols;
        const qsizetype firstDay = t.firstDay;
        const qsizetype firstTotal = t.firstTotal;
        const double h = t.headerRow;
        m_p.setPen(QPen(Qt::black, mm(0.12)));
        // Horizontal rules run every rowHeight from under the header down to y. The +1 tolerance
        // keeps the last rule at y from being lost to rounding in the repeated additions.
        for (double line = tableTop + 2 * h; line <= y + 1; line += rowHeight)
            m_p.drawLine(QPointF(m_area.left(), line), QPointF(m_area.right(), line));
        m_p.drawLine(QPointF(m_area.left(), tableTop), QPointF(m_area.right(), tableTop));
        // The rule between the two header rows runs only under "Tanggal" and "Jumlah".
        m_p.drawLine(QPointF(cols.x(firstDay), tableTop + h), QPointF(cols.x(firstTotal + 4), tableTop + h));
        for (qsizetype c = 0; c <= cols.size(); ++c) {
            // Column boundaries inside the "Tanggal" and "Jumlah" spans start at the second header
            // row, so the group labels are not crossed. With firstDay 5, boundary 5 (left of day
            // 1) is full height, 6 is not, and firstTotal (between the last day and H) is full
            // height again.
            const bool spanned = (c > firstDay && c < firstTotal) || (c > firstTotal && c < firstTotal + 4);
            m_p.drawLine(QPointF(cols.x(c), spanned ? tableTop + h : tableTop), QPointF(cols.x(c), y));
        }
        m_p.setPen(QPen(Qt::black, mm(0.3)));
        // A thicker outline around the whole table.
        m_p.drawRect(QRectF(m_area.left(), tableTop, m_area.width(), y - tableTop));
    }

    // The marks' legend under the table, and the signatures: every page of a class is signed, a
    // page torn off is still a signed page.
    void legendAndSignatures(const FormClass &kelas, double y) const
    {
        m_p.setPen(Qt::black);
        m_p.setFont(printFont(6));
        m_p.drawText(QRectF(m_area.left(), y + mm(0.5), m_area.width(), mm(2.8)), Qt::AlignLeft | Qt::AlignVCenter,
                     FormReport::legend());
        // The signatures start 4 below the table, under the one-line legend. rowsPerPage counts
        // this 4 plus SignatureHeight.
        const double top = y + mm(4);
        const double width = mm(70);
        // The principal signs on the left, 10 in from the edge; the homeroom teacher signs on the
        // right.
        signature(QRectF(m_area.left() + mm(10), top, width, mm(SignatureHeight)),
                  {u"Mengetahui,"_s, u"Kepala Sekolah"_s}, m_form.office.principal, m_form.office.principalNip);
        signature(QRectF(m_area.right() - mm(10) - width, top, width, mm(SignatureHeight)),
                  {m_form.signatureLine(m_signedOn), u"Wali "_s + ValueForms::classLabel(kelas.name)}, kelas.teacher,
                  kelas.teacherNip);
    }

    // The school's summary: a row a class, the school's totals, the principal's signature.
    void summaryPage() const
    {
        double y = title(letterhead(), u"REKAPITULASI KEHADIRAN SISWA"_s);
        y += mm(2);
        const QStringList heads{
            u"No"_s,    u"Kelas"_s, u"Wali Kelas"_s, u"L"_s,         u"P"_s,       u"Jumlah\nSiswa"_s, u"Hadir"_s,
            u"Sakit"_s, u"Izin"_s,  u"Alpha"_s,      u"Terlambat"_s, u"% Hadir"_s, u"% Tidak\nHadir"_s};
        // Widths for the first twelve of the thirteen heads; the last column, "% Tidak Hadir",
        // gets whatever width remains.
        QList<double> widths{9, 30, 64, 11, 11, 15, 18, 16, 16, 16, 18, 17};
        double fixed = 0;
        for (const double w : std::as_const(widths))
            fixed += w;
        widths << m_area.width() / DotsPerMm - fixed;
        const Columns table(m_area.left(), widths);
        const double rows = double(m_form.classes.size() + 1);
        // Rows share the height below the header after 50 is kept for the lines and signature
        // under the table, split over the classes plus three. The result is held between MinRow
        // and 6.
        const double rowHeight = qBound(mm(MinRow), (m_area.bottom() - y - mm(50)) / (rows + 2), mm(6));
        const double h = mm(7);
        m_p.fillRect(QRectF(m_area.left(), y, m_area.width(), h), QColor(0xe4, 0xe9, 0xf0));
        m_p.setFont(printFont(7, true));
        for (qsizetype c = 0; c < heads.size(); ++c)
            m_p.drawText(table.cell(c, y, h), Qt::AlignCenter, heads.at(c));
        const double top = y;
        y += h;
        const QList<QStringList> summary = m_form.summary();
        for (qsizetype i = 0; i < summary.size(); ++i) {
            const QStringList &cells = summary.at(i);
            // Total rows are shaded and set bold.
            const bool total = cells.constFirst().isEmpty(); // a grade's subtotal, or the school's
            if (total)
                m_p.fillRect(QRectF(m_area.left(), y, m_area.width(), rowHeight), QColor(0xf2, 0xf2, 0xf2));
            m_p.setFont(printFont(7, total));
            for (qsizetype c = 0; c < cells.size(); ++c)
                m_p.drawText(table.cell(c, y, rowHeight).adjusted(mm(1), 0, -mm(1), 0),
                             (c == 1 || c == 2) ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter, cells.at(c));
            y += rowHeight;
        }
        m_p.setPen(QPen(Qt::black, mm(0.12)));
        // The same rules as the class grid, but with no spanned headers, so every column line runs
        // full height.
        for (double line = top + h; line <= y + 1; line += rowHeight)
            m_p.drawLine(QPointF(m_area.left(), line), QPointF(m_area.right(), line));
        for (qsizetype c = 0; c <= table.size(); ++c)
            m_p.drawLine(QPointF(table.x(c), top), QPointF(table.x(c), y));
        m_p.setPen(QPen(Qt::black, mm(0.3)));
        m_p.drawRect(QRectF(m_area.left(), top, m_area.width(), y - top));
        m_p.setPen(Qt::black);
        m_p.setFont(printFont(7.5));
        // The holiday list is appended only when the month has holidays.
        m_p.drawText(QRectF(m_area.left(), y + mm(1.5), m_area.width(), mm(4)), Qt::AlignLeft | Qt::AlignVCenter,
                     u"Hari efektif: %1   (%2 hari sekolah sepekan)%3"_s.arg(m_form.effectiveDays.size())
                         .arg(m_form.weekDays)
                         .arg(m_form.holidays.isEmpty() ? QString() : u"      Libur: "_s + holidayText()));
        m_p.drawText(QRectF(m_area.left(), y + mm(5.5), m_area.width(), mm(4)), Qt::AlignLeft | Qt::AlignVCenter,
                     u"Mutasi siswa: "_s + movementText(m_form.sum(&FormClass::atStart), m_form.sum(&FormClass::joined),
                                                        m_form.sum(&FormClass::left), m_form.sum(&FormClass::atEnd)));
        // The principal signs on the right, 11 below the table. The empty middle line pushes
        // "Kepala Sekolah" down one line.
        signature(QRectF(m_area.right() - mm(80), y + mm(11), mm(70), mm(SignatureHeight)),
                  {m_form.signatureLine(m_signedOn), u""_s, u"Kepala Sekolah"_s}, m_form.office.principal,
                  m_form.office.principalNip);
    }

    // The rows a page holds with its letterhead, title, class lines, header, day totals, legend,
    // signatures and footer.
    int rowsPerPage(double rowHeight) const
    {
        // Reserves the letterhead, the title (9), the class lines (7.2), the two header rows
        // (6.4), the 4 above the signatures, the signatures, and 3.4 for the footer.
        const double fixed = letterheadHeight() + mm(9 + 7.2 + 6.4 + 4 + SignatureHeight + 3.4);
        // The 4 subtracted rows are the day totals, reserved on every page. If 160 remained at a
        // row height of 2.4, that gives int(66.7) − 4 = 62 student rows.
        return int((m_area.height() - fixed) / rowHeight) - 4;
    }

    double letterheadHeight() const
    {
        const SchoolOffice &o = m_form.office;
        double height = (o.government.trimmed().isEmpty() ? 0 : 4) + (o.office.trimmed().isEmpty() ? 0 : 4) +
                        (m_form.schoolName.trimmed().isEmpty() ? 0 : 5.2) +
                        (o.npsn.isEmpty() && o.address.isEmpty() ? 0 : 3.4);
        if (!m_form.logo.isNull())
            height = qMax(height, 12.0);
        // The 0.8 and 2.2 match the spacing letterhead() adds around its double rule.
        return mm(height + 0.8 + 2.2);
    }

private:
    QString holidayText() const
    {
        QStringList parts;
        QString previous;
        // Consecutive entries with the same value collapse into the first one, so a holiday over
        // several days is listed once, under the first key.
        for (auto it = m_form.holidays.cbegin(); it != m_form.holidays.cend(); ++it) {
            if (it.value() == previous && !parts.isEmpty())
                continue;
            parts << u"%1 (%2)"_s.arg(it.key()).arg(it.value());
            previous = it.value();
        }
        return parts.join(u", "_s);
    }

    // A reference to the caller's painter; its font and pen are changed freely by every drawing
    // method.
    QPainter &m_p;
    const MonthlyForm &m_form;
    QDate m_signedOn;
    QRectF m_area;
};

} // namespace

namespace FormReport {

QString legend()
{
    return u"H hadir   T hadir, terlambat   S sakit   I izin   A alpha (tanpa keterangan)   - tanpa tanda   kolom "
           "merah: bukan hari sekolah (Minggu, Sabtu sekolah lima hari, libur)   % Hadir: hadir dari hari efektif"_s;
}

QString percentText(double percent)
{
    // One decimal with a comma as separator, so 96.43 becomes "96,4". summarySheet turns such text
    // back into a number by swapping the comma for a dot.
    return QString::number(percent, 'f', 1).replace(u'.', u',');
}

} // namespace FormReport

namespace {

// The pages of the form: each class on as few pages as its rows allow, rows as high as they fit;
// the school's summary after them.
struct Page
{
    // The index into form.classes. first and count pick the students on this page.
    qsizetype kelas;
    qsizetype first;
    qsizetype count;
    double rowHeight;
};

QList<Page> pagesOf(const MonthlyForm &form, const FormPainter &drawer)
{
    QList<Page> pages;
    const int most = qMin(MostRows, drawer.rowsPerPage(mm(MinRow)));
    for (qsizetype k = 0; k < form.classes.size(); ++k) {
        const qsizetype students = form.classes.at(k).students.size();
        // The number of pages the class needs, at least 1. Each page then gets an even share
        // rounded up, so 50 students with a cap of 45 become two pages of 25, not 45 and 5.
        const qsizetype parts = qMax<qsizetype>(1, (students + most - 1) / most);
        const qsizetype each = qMax<qsizetype>(1, (students + parts - 1) / parts);
        // A class with no students gets no page.
        for (qsizetype first = 0; first < students; first += each) {
            const qsizetype count = qMin(each, students - first);
            double rowHeight = mm(MaxRow);
            // Shrinks the row height in 0.1 steps until rowsPerPage fits this page's rows,
            // stopping at MinRow.
            while (rowHeight > mm(MinRow) && drawer.rowsPerPage(rowHeight) < count)
                rowHeight -= mm(0.1);
            pages.append({k, first, count, rowHeight});
        }
    }
    return pages;
}

// Draws page number (from 0; the last is the summary) of pages.
void drawPage(const MonthlyForm &form, const FormPainter &drawer, const QList<Page> &pages, qsizetype number)
{
    if (number < pages.size()) {
        const Page &page = pages.at(number);
        const FormClass &kelas = form.classes.at(page.kelas);
        // A page is its class's last when it reaches the end of the student list, which is when
        // classPage adds the day totals.
        drawer.classPage(kelas, page.first, page.count, page.first + page.count >= kelas.students.size(),
                         page.rowHeight);
        int ofClass = 0;
        int before = 0;
        // Counts the class's pages and how many come before this one. pagesOf appends a class's
        // pages together, so these give the "halaman x dari y" in the footer.
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (pages.at(i).kelas != page.kelas)
                continue;
            ++ofClass;
            before += i < number ? 1 : 0;
        }
        // The overall page count includes the summary page.
        drawer.footer(int(number + 1), int(pages.size() + 1), kelas.name, before + 1, ofClass);
    } else {
        drawer.summaryPage();
        drawer.footer(int(number + 1), int(pages.size() + 1));
    }
}

// A4 landscape with 8 mm margins, shared by the PDF and the page images.
const QPageLayout FormPage(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(8, 8, 8, 8),
                           QPageLayout::Millimeter);

} // namespace

namespace FormReport {

void writePdf(const MonthlyForm &form, const QDate &signedOn, const QString &path)
{
    QPdfWriter pdf(path);
    // Both the writer and the paint rectangle use PrintResolution, so the layout matches
    // pageImage's.
    pdf.setResolution(PrintResolution);
    pdf.setPageLayout(FormPage);
    pdf.setTitle(u"Daftar Hadir Siswa %1"_s.arg(form.monthTitle()));
    pdf.setCreator(u"hadirama-admin"_s);
    QPainter painter;
    if (!painter.begin(&pdf))
        throw AppError(u"cannot write %1"_s.arg(path));
    const QRect paint = pdf.pageLayout().paintRectPixels(PrintResolution);
    // The area starts at 0,0 because a QPdfWriter painter's origin is already the top-left of the
    // margins; pageImage translates to get the same origin.
    const FormPainter drawer(painter, form, signedOn, QRectF(0, 0, paint.width(), paint.height()));
    const QList<Page> pages = pagesOf(form, drawer);
    // Runs one past the class pages: the last number draws the summary.
    for (qsizetype number = 0; number <= pages.size(); ++number) {
        // Every page but the first opens a new page.
        if (number > 0)
            pdf.newPage();
        drawPage(form, drawer, pages, number);
    }
    // A failure to finish the PDF is reported like a failure to start one.
    if (!painter.end())
        throw AppError(u"cannot write %1"_s.arg(path));
}

QImage pageImage(const MonthlyForm &form, const QDate &signedOn, int number, int dotsPerInch)
{
    const QRect full = FormPage.fullRectPixels(PrintResolution);
    const QRect paint = FormPage.paintRectPixels(PrintResolution);
    // A white page at PrintResolution covering the full sheet, margins included.
    QImage image(full.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(PrintResolution / 0.0254));
    image.setDotsPerMeterY(int(PrintResolution / 0.0254));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Shifts the origin to the margin's corner, so FormPainter draws exactly as it does into the
    // PDF.
    painter.translate(paint.topLeft());
    const FormPainter drawer(painter, form, signedOn, QRectF(0, 0, paint.width(), paint.height()));
    const QList<Page> pages = pagesOf(form, drawer);
    // Negative or too-large numbers clamp to pages.size(), which drawPage treats as the summary.
    drawPage(form, drawer, pages, number < 0 ? pages.size() : qMin<qsizetype>(number, pages.size()));
    painter.end();
    // Scales from PrintResolution to the requested dotsPerInch; at dotsPerInch equal to
    // PrintResolution the width stays the same. The arithmetic is integer.
    return image.scaledToWidth(full.width() * dotsPerInch / PrintResolution, Qt::SmoothTransformation);
}

void write(const MonthlyForm &form, Format format, const QDate &signedOn, const QString &path)
{
    // writeOutputFile hands the writer its own path to write into, and both formats write there.
    writeOutputFile(path, [&](const QString &partial) {
        if (format == Format::Pdf)
            writePdf(form, signedOn, partial);
        else
            writeXlsx(form, signedOn, partial);
    });
}

} // namespace FormReport
