/*
 * Renders the monthly recap as a landscape A4 PDF with QPainter. writePdf counts every class's
 * pages first so each footer can show the total, then hands each class to PageDrawer in slices of
 * at most PdfRowsPerPage students, starting a new page before all but the first. PageDrawer fixes
 * its column widths once from the month's day count and the paint area, and each draw call paints
 * one whole page. The drawer holds references to the painter and the recap, which must outlive it.
 */
#include "admin/recapreport.h"

#include "admin/printfont.h"
#include "common/apperror.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace {

// One page: the header of the month, year and class, the table of some of the class's students,
// and the legend and page number at the foot.
class PageDrawer
{
public:
    // Columns run: 0 the running number, 1 the student number, 2 the name, then one per day, then
    // the four totals; 31 days give 3 + 31 + 4 = 38 widths, as many as the titles draw prints.
    PageDrawer(QPainter &painter, const MonthlyRecap &recap, const QRectF &area)
        : m_p(painter), m_recap(recap), m_area(area)
    {
        const int days = recap.days();
        m_columns = {mm(8), mm(20), 0};
        for (int d = 0; d < days; ++d)
            m_columns << mm(5.2);
        m_columns << mm(10) << mm(10) << mm(10) << mm(10);
        double fixed = 0;
        for (const double w : std::as_const(m_columns))
            fixed += w;
        m_columns[2] = area.width() - fixed; // the name takes what is left
    }

    void draw(const RecapClass &kelas, qsizetype first, qsizetype count, int page, int pages)
    {
        const QRectF a = m_area;
        m_p.setPen(Qt::black);
        m_p.setFont(printFont(14, true));
        m_p.drawText(QRectF(a.left(), a.top(), a.width(), mm(8)), Qt::AlignLeft | Qt::AlignVCenter,
                     u"Rekap Absensi %1"_s.arg(m_recap.monthKey));
        m_p.setFont(printFont(10));
        // A slice that does not start at the class's first student marks the subtitle as
        // continued.
        const QString continued = first > 0 ? u" (lanjutan)"_s : QString();
        m_p.drawText(QRectF(a.left(), a.top() + mm(8), a.width(), mm(7)), Qt::AlignLeft | Qt::AlignVCenter,
                     m_recap.subtitle(kelas.name) + continued);

        const double headerTop = a.top() + mm(18);
        const double headerHeight = mm(7);
        const double footerHeight = mm(8);
        // The height between the header row and the footer is always split into PdfRowsPerPage
        // rows, even on a page with fewer students, so rows keep one height across pages and a
        // short page's table just ends higher.
        const double rowHeight =
            (a.height() - (headerTop - a.top()) - headerHeight - footerHeight) / RecapReport::PdfRowsPerPage;

        // Sundays are shaded down the whole table.
        const double tableBottom = headerTop + headerHeight + rowHeight * double(count);
        for (int d = 0; d < m_recap.days(); ++d) {
            if (m_recap.firstDay.addDays(d).dayOfWeek() == Qt::Sunday)
                m_p.fillRect(QRectF(x(3 + d), headerTop, m_columns.at(3 + d), tableBottom - headerTop),
                             QColor(0xf4, 0xcc, 0xcc));
        }
        // Painted after the Sunday shading, this band covers it in the header row, so the shading
        // shows only in the student rows.
        m_p.fillRect(QRectF(a.left(), headerTop, a.width(), headerHeight), QColor(0xdd, 0xe4, 0xee));

        // With "No" in front, the titles line up one to one with m_columns, so every index passed
        // to cell is in range.
        const QStringList titles = QStringList{u"No"_s} + RecapReport::columnTitles(m_recap);
        m_p.setFont(printFont(7, true));
        for (int c = 0; c < titles.size(); ++c)
            m_p.drawText(cell(c, headerTop, headerHeight), Qt::AlignCenter, titles.at(c));

        const QFont cellFont = printFont(7);
        const QFont totalFont = printFont(7, true);
        // Measured on the painter's device, so its widths match nameCell and elidedText shortens a
        // long name with an ellipsis instead of letting it run into the day columns.
        const QFontMetricsF metrics(cellFont, m_p.device());
        for (qsizetype i = 0; i < count; ++i) {
            const RecapStudent &s = kelas.students.at(first + i);
            const double top = headerTop + headerHeight + rowHeight * double(i);
            m_p.setFont(cellFont);
            m_p.drawText(cell(0, top, rowHeight), Qt::AlignCenter, QString::number(first + i + 1));
            m_p.drawText(cell(1, top, rowHeight).adjusted(mm(1), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, s.number);
            const QRectF nameCell = cell(2, top, rowHeight).adjusted(mm(1), 0, -mm(1), 0);
            m_p.drawText(nameCell, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(s.name, Qt::ElideRight, nameCell.width()));
            for (int d = 0; d < m_recap.days(); ++d)
                m_p.drawText(cell(3 + d, top, rowHeight), Qt::AlignCenter, s.marks.at(d));
            m_p.setFont(totalFont);
            const int totals[] = {s.present, s.sick, s.excused, s.absent};
            for (int t = 0; t < 4; ++t)
                m_p.drawText(cell(3 + m_recap.days() + t, top, rowHeight), Qt::AlignCenter, QString::number(totals[t]));
        }

        // The grid.
        m_p.setPen(QPen(Qt::black, mm(0.15)));
        // count + 2 lines: the header's top, its bottom, and one under each row, so 36 rows give
        // 38.
        for (qsizetype i = 0; i <= count + 1; ++i) {
            const double y = i == 0 ? headerTop : headerTop + headerHeight + rowHeight * double(i - 1);
            m_p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
        }
        // One more vertical line than columns; x(m_columns.size()) is the table's right edge.
        for (int c = 0; c <= m_columns.size(); ++c)
            m_p.drawLine(QPointF(x(c), headerTop), QPointF(x(c), tableBottom));

        m_p.setFont(printFont(7));
        const QRectF foot(a.left(), a.bottom() - mm(5), a.width(), mm(5));
        m_p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, RecapReport::legend());
        m_p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, u"Halaman %1 dari %2"_s.arg(page).arg(pages));
    }

private:
    double x(int column) const
    {
        double left = m_area.left();
        for (int c = 0; c < column; ++c)
            left += m_columns.at(c);
        return left;
    }
    QRectF cell(int column, double top, double height) const
    {
        return QRectF(x(column), top, m_columns.at(column), height);
    }

    QPainter &m_p;
    const MonthlyRecap &m_recap;
    QRectF m_area;
    QList<double> m_columns;
};

} // namespace

namespace RecapReport {

void writePdf(const MonthlyRecap &recap, const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(PrintResolution);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                  QPageLayout::Millimeter));
    pdf.setTitle(u"Rekap Absensi %1"_s.arg(recap.monthKey));
    pdf.setCreator(u"hadirama-admin"_s);

    // Rounded up per class, and at least one page even for a class with no students: 37 students
    // give (37 + 35) / 36 = 2.
    int pages = 0;
    for (const RecapClass &kelas : recap.classes)
        pages += int(qMax<qsizetype>(1, (kelas.students.size() + PdfRowsPerPage - 1) / PdfRowsPerPage));

    QPainter painter;
    if (!painter.begin(&pdf))
        throw AppError(u"cannot write %1"_s.arg(path));
    const QRect paint = pdf.pageLayout().paintRectPixels(PrintResolution);
    PageDrawer drawer(painter, recap, QRectF(0, 0, paint.width(), paint.height()));
    int page = 0;
    for (const RecapClass &kelas : recap.classes) {
        qsizetype first = 0;
        // A do-while, so an empty class still draws one page with count 0, as the page count above
        // assumes.
        do {
            // The writer already holds the first page.
            if (page > 0)
                pdf.newPage();
            const qsizetype count = qMin<qsizetype>(PdfRowsPerPage, kelas.students.size() - first);
            drawer.draw(kelas, first, count, ++page, pages);
            first += count;
        } while (first < kelas.students.size());
    }
    if (!painter.end())
        throw AppError(u"cannot write %1"_s.arg(path));
}

} // namespace RecapReport
