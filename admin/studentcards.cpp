/*
 * Lays out student ID cards on A4 pages and writes them as a PDF or renders one page as an image.
 * select reads the year's students still on the roll, filtered by class and numbers, and sheetFor
 * gives the school's and year's names; drawPage places up to ten cards in a centred two-by-five
 * grid and calls drawCard, which uses fitName for the name and libzint through barcode for the
 * bars. Everything is measured in millimetres times the device's dots per millimetre, so pageImage
 * and writePdf share one layout.
 */
#include "admin/studentcards.h"

#include "admin/monthlyform.h"
#include "admin/outputfile.h"
#include "admin/printfont.h"
#include "admin/schoolyears.h"
#include "common/apperror.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"
#include "widgets/artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QSet>
#include <QSqlQuery>

#include <zint.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace StudentCards {

namespace {

// Two columns of 85.6 mm and five rows of 54 mm take 171.2 by 270 mm, leaving margins of 19.4 mm
// left and right and 13.5 mm top and bottom on A4.
constexpr double CardWidth = 85.6; // ID-1, millimetres
constexpr double CardHeight = 54.0;
constexpr int Columns = 2;
constexpr int Rows = 5;
constexpr double MarkLength = 4.0; // the cutting marks outside the cards

struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

// The bars of text as rectangles, in a box of *size (modules of the symbol), drawn by libzint:
// Code 128, or a QR code with qr. Throws AppError for a text the symbology cannot hold.
QList<QRectF> barcode(const QString &text, bool qr, QSizeF *size)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw AppError(u"out of memory for a barcode"_s);
    symbol->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    const QByteArray data = text.toUtf8();
    // Encoding and vector rendering both report failure as a code at or above ZINT_ERROR, and
    // lower codes are warnings that go on; a missing vector is refused the same way, with
    // libzint's errtxt in the message.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) >=
            ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        throw AppError(u"%1 cannot be drawn as a barcode: %2"_s.arg(text, QString::fromUtf8(symbol->errtxt)));
    QList<QRectF> rectangles;
    // The rectangles are in symbol units from the symbol's top left corner; each caller scales
    // them by its own unit.
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        rectangles.append(QRectF(r->x, r->y, r->width, r->height));
    *size = QSizeF(symbol->vector->width, symbol->vector->height);
    return rectangles;
}

// One card, its top left corner at the origin of painter, in millimetres times k.
void drawCard(QPainter &p, double k, const Card &card, const Sheet &sheet)
{
    auto mm = [k](double v) { return v * k; };
    const QRectF whole(0, 0, mm(CardWidth), mm(CardHeight));
    p.save();
    // The clip keeps a long text or oversized drawing from spilling onto the neighbouring card or
    // the cutting marks.
    p.setClipRect(whole);
    p.fillRect(whole, Qt::white);
    // the school's band
    const QRectF band(0, 0, whole.width(), mm(9));
    p.fillRect(band, QColor(0x2e, 0x7d, 0x32));
    p.setPen(Qt::white);
    p.setFont(printFont(8.5, true));
    const QString school = sheet.school.isEmpty() ? u"KARTU PELAJAR"_s : sheet.school;
    p.drawText(band.adjusted(mm(3), 0, -mm(3), 0), Qt::AlignCenter,
               QFontMetricsF(p.font()).elidedText(school, Qt::ElideRight, band.width() - mm(6)));

    // photo, or the initials picture the station shows
    const QRectF photoBox(mm(3), mm(11.5), mm(20), mm(25));
    QImage photo;
    if (card.photo.isEmpty() || !photo.loadFromData(card.photo))
        photo = Artwork::portrait(card.name, int(qHash(card.name, 0) % 360));
    // A 480 by 640 photo in the 20 by 25 mm box scales to 18.75 by 25 mm and is centred, 0.625 mm
    // from each side.
    const QSizeF fitted = QSizeF(photo.size()).scaled(photoBox.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(photoBox.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), photo);
    p.setPen(QPen(QColor(0x9e, 0x9e, 0x9e), mm(0.2)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(photoBox);

    // the words
    const double textLeft = mm(26);
    // The text column runs from 26 mm to 3 mm before the right edge: 56.6 mm wide, or 32.6 mm with
    // the QR code.
    const double textWidth = whole.width() - textLeft - mm(3) - (sheet.qr ? mm(24) : 0); // the QR code's room
    p.setPen(Qt::black);
    // the name in two lines at most above the class: a long one in a smaller type, then shortened
    // at a word
    const QRectF line(textLeft, mm(11.5), textWidth, mm(10));
    const FittedName name = fitName(card.name, line, p.device());
    p.setFont(name.font);
    p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name.text);
    p.setFont(printFont(7.5));
    // "T.P." is how a school year is written where the whole words do not fit
    const QFontMetricsF metrics(p.font());
    const QString year = metrics.horizontalAdvance(u"Tahun Pelajaran %1"_s.arg(sheet.yearName)) <= textWidth
                             ? u"Tahun Pelajaran %1"_s.arg(sheet.yearName)
                             : u"T.P. %1"_s.arg(sheet.yearName);
    const QStringList details{ValueForms::classLabel(card.className), year, u"No. Induk %1"_s.arg(card.number)};
    // Three detail lines start at 22 mm, 4.2 mm apart and 4 mm high, so the last ends at 34.4 mm,
    // clear of the bars at 39 mm.
    double y = mm(22);
    for (const QString &detail : details) {
        p.drawText(QRectF(textLeft, y, textWidth, mm(4)), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(detail, Qt::ElideRight, textWidth));
        y += mm(4.2);
    }

    // the number as the scanner reads it: a Code 128 barcode with a quiet zone, and a QR code
    // beside it when asked
    QRectF barArea(mm(4), mm(39), whole.width() - mm(8), mm(12));
    if (sheet.qr) {
        QSizeF size;
        const QList<QRectF> modules = barcode(card.number, true, &size);
        const double side = mm(22);
        // The QR square is 22 mm a side, 3 mm from the right edge and 13.5 mm from the top, so it
        // ends at 35.5 mm, above the barcode area; its larger side in modules fills the square.
        const QRectF qrBox(whole.width() - mm(3) - side, mm(11.5) + mm(2), side, side);
        p.fillRect(qrBox, Qt::white);
        const double unit = side / std::max(size.width(), size.height());
        for (const QRectF &r : modules)
            p.fillRect(
                QRectF(qrBox.left() + r.x() * unit, qrBox.top() + r.y() * unit, r.width() * unit, r.height() * unit),
                Qt::black);
    }
    QSizeF size;
    const QList<QRectF> bars = barcode(card.number, false, &size);
    // at most half a millimetre a module, with a quiet zone of ten modules on each side
    const double unit = std::min(barArea.width() / (size.width() + 20), mm(0.5));
    const double left = barArea.center().x() - size.width() * unit / 2;
    // Only the x position and width come from libzint; every bar is drawn the area's full 12 mm
    // high.
    for (const QRectF &r : bars)
        p.fillRect(QRectF(left + r.x() * unit, barArea.top(), r.width() * unit, barArea.height()), Qt::black);

    p.setPen(QPen(QColor(0xbd, 0xbd, 0xbd), mm(0.15)));
    // The outline is inset 0.1 mm so the clip does not cut off half of its stroke.
    p.drawRoundedRect(whole.adjusted(mm(0.1), mm(0.1), -mm(0.1), -mm(0.1)), mm(3), mm(3));
    p.restore();
}

} // namespace

Sheet sheetFor(const QString &connectionName, int yearKode, bool qr)
{
    return {SchoolIdentity::read(connectionName).name, SchoolYears::name(connectionName, yearKode), qr};
}

QList<Card> select(const QString &connectionName, int yearKode, const QString &className, const QStringList &numbers)
{
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"SELECT s.noinduk, s.nama, k.namakelas, s.photo_masuk FROM tperiode p "
        "JOIN tsiswa s ON s.kodesiswa = p.kodesiswa "
        "JOIN tkelas k ON k.kodekelas = p.kodekelas LEFT JOIN tmutasi m ON m.kodeperiode = p.kodeperiode "
        "WHERE p.kodethnpelajaran = :tahun AND m.keluar IS NULL "
        "ORDER BY k.namakelas, s.nama, s.noinduk"_s,
        {{u"tahun"_s, yearKode}});
    // Numbers are compared case-folded, so "ab12" asks for the student numbered "AB12".
    QSet<QString> wanted;
    for (const QString &n : numbers)
        wanted.insert(n.toCaseFolded());
    QSet<QString> found;
    // With no class asked for this starts true; otherwise it turns true at the first row of that
    // class, even when none of the numbers asked for is in it.
    bool classSeen = className.isEmpty();
    QList<Card> cards;
    while (q.next()) {
        Card card{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toByteArray()};
        if (!className.isEmpty() && card.className.compare(className, Qt::CaseInsensitive) != 0)
            continue;
        classSeen = true;
        if (!wanted.isEmpty() && !wanted.contains(card.number.toCaseFolded()))
            continue;
        found.insert(card.number.toCaseFolded());
        cards.append(card);
    }
    // A class with no student on the roll of the year, including one whose students have all left,
    // throws noSuchClass's message rather than giving an empty list.
    if (!classSeen)
        throw AppError(noSuchClass(connectionName, className));
    // Every number asked for must have matched a row; the first that did not is named in the
    // error, with the class when one was given.
    for (const QString &n : numbers) {
        if (!found.contains(n.toCaseFolded()))
            throw AppError(u"no student %1 in the school year%2"_s.arg(
                n, className.isEmpty() ? QString() : u" and class "_s + className));
    }
    return cards;
}

void drawPage(QPainter &painter, double dotsPerMm, const QList<Card> &cards, int page, const Sheet &sheet)
{
    const double k = dotsPerMm;
    const double left = (210.0 - Columns * CardWidth) / 2 * k;
    const double top = (297.0 - Rows * CardHeight) / 2 * k;
    painter.setRenderHint(QPainter::Antialiasing, false); // bars with sharp edges
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = 0; i < CardsPerPage; ++i) {
        const qsizetype index = qsizetype(page) * CardsPerPage + i;
        if (index >= cards.size())
            break;
        painter.save();
        // Card 7 of a page lands in column 7 % 2 = 1 and row 7 / 2 = 3.
        painter.translate(left + (i % Columns) * CardWidth * k, top + (i / Columns) * CardHeight * k);
        drawCard(painter, k, cards.at(index), sheet);
        painter.restore();
    }
    // cutting marks: short lines in the margins, in line with every edge of the grid
    painter.setPen(QPen(Qt::black, 0.2 * k));
    const double right = left + Columns * CardWidth * k;
    const double bottom = top + Rows * CardHeight * k;
    // The marks start 1 mm outside the grid and run 4 mm outward, so they stay in the 13.5 mm and
    // 19.4 mm margins and off every card.
    const double gap = 1.0 * k;
    for (int c = 0; c <= Columns; ++c) {
        const double x = left + c * CardWidth * k;
        painter.drawLine(QPointF(x, top - gap - MarkLength * k), QPointF(x, top - gap));
        painter.drawLine(QPointF(x, bottom + gap), QPointF(x, bottom + gap + MarkLength * k));
    }
    for (int r = 0; r <= Rows; ++r) {
        const double y = top + r * CardHeight * k;
        painter.drawLine(QPointF(left - gap - MarkLength * k, y), QPointF(left - gap, y));
        painter.drawLine(QPointF(right + gap, y), QPointF(right + gap + MarkLength * k, y));
    }
}

FittedName fitName(const QString &name, const QRectF &box, QPaintDevice *device)
{
    const auto fits = [&](const QFont &font, const QString &text) {
        return QFontMetricsF(font, device)
                   .boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                   .height() <= box.height();
    };
    FittedName fitted{printFont(9, true), name};
    // Each step tests the previous size, so the type goes down by half a point from 9 until the
    // whole name fits; when even 7 does not, 6.5 is taken without a test.
    for (double points = 8.5; points >= 6.5 && !fits(fitted.font, name); points -= 0.5)
        fitted.font = printFont(points, true);
    QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    // Words are then dropped from the end, with an ellipsis after the rest, until it fits; at
    // least one word is always kept, so a single word that does not fit stays as it is.
    while (!fits(fitted.font, fitted.text) && words.size() > 1) {
        words.removeLast();
        fitted.text = words.join(u' ') + u"\u2026"_s;
    }
    return fitted;
}

QImage pageImage(const QList<Card> &cards, int page, const Sheet &sheet, double dotsPerMm)
{
    QImage image(int(210 * dotsPerMm), int(297 * dotsPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dotsPerMm * 1000)); // so that a point of type is a point on paper
    image.setDotsPerMeterY(int(dotsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawPage(painter, dotsPerMm, cards, page, sheet);
    return image;
}

void writePdf(const QList<Card> &cards, const Sheet &sheet, const QString &path)
{
    if (cards.isEmpty())
        throw AppError(u"no student to make a card for"_s);
    // The drawing goes to partial, so the file at path appears only when complete and a throw
    // inside leaves none.
    writeOutputFile(path, [&](const QString &partial) {
        constexpr int Resolution = 600;
        QPdfWriter pdf(partial);
        pdf.setResolution(Resolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
        pdf.setTitle(u"Kartu Pelajar %1"_s.arg(sheet.yearName));
        pdf.setCreator(u"hadirama-admin"_s);
        QPainter painter;
        if (!painter.begin(&pdf))
            throw AppError(u"cannot write %1"_s.arg(path));
        // Rounds up: 21 cards make three pages, the last with a single card.
        const int pages = int((cards.size() + CardsPerPage - 1) / CardsPerPage);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                pdf.newPage();
            // 600 dots per inch is 600 / 25.4, about 23.6 dots per millimetre, the unit drawPage
            // works in.
            drawPage(painter, Resolution / 25.4, cards, page, sheet);
        }
        if (!painter.end())
            throw AppError(u"cannot write %1"_s.arg(path));
    });
}

} // namespace StudentCards
