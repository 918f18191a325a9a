/*
 * Paints pictures with QPainter into QImages: a green background with light discs and a row of
 * building shapes, a barcode banner, small line glyphs, an SMS icon, the ribbon's icons,
 * placeholder portraits and an information picture. Shapes are placed in fractions or units of the
 * target size, so each picture scales to the size asked for. Glyphs sit on a square of the box's
 * shorter side, and the ribbon and SMS icons on a grid of 16 units of size/16 pixels.
 * infoPicture() draws on background() and smsIcon(), which in turn uses drawGlyph().
 */
#include "widgets/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

namespace Artwork {

QImage background(const QSize &size)
{
    // RGB32 has no alpha, and the gradient fill below covers every pixel before anything else is
    // drawn.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally, from the top-left corner to the bottom-right.
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x1b, 0x5e, 0x20));
    sky.setColorAt(0.55, QColor(0x38, 0x8e, 0x3c));
    sky.setColorAt(1.0, QColor(0xc5, 0xe1, 0xa5));
    p.fillRect(image.rect(), sky);
    // soft light discs
    const struct
    {
        double x, y, r;
        int alpha;
    } discs[] = {{0.15, 0.2, 0.35, 50}, {0.85, 0.15, 0.25, 40}, {0.7, 0.8, 0.45, 45}, {0.2, 0.9, 0.2, 35}};
    for (const auto &d : discs) {
        // Disc centres are fractions of width and height, radii fractions of the longer side. On
        // 800×600 the first disc is centred at (120, 120) with radius 280.
        const QPointF c(d.x * size.width(), d.y * size.height());
        const double r = d.r * qMax(size.width(), size.height());
        QRadialGradient g(c, r);
        // Each disc fades from its alpha at the centre to transparent at its edge.
        g.setColorAt(0, QColor(255, 255, 255, d.alpha));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
    // a row of school-building silhouettes at the bottom
    p.setBrush(QColor(0x10, 0x40, 0x14, 110));
    const double h = size.height();
    const double w = size.width();
    QPainterPath town;
    // The outline starts at the bottom-left, heights as fractions of h. A low wall stands at 86%,
    // a roof peaks at 72% between 18% and 42% of the width, and a thin post at 74% rises to 68%.
    town.moveTo(0, h);
    town.lineTo(0, h * 0.86);
    town.lineTo(w * 0.18, h * 0.86);
    town.lineTo(w * 0.18, h * 0.8);
    town.lineTo(w * 0.3, h * 0.72);
    town.lineTo(w * 0.42, h * 0.8);
    town.lineTo(w * 0.42, h * 0.84);
    town.lineTo(w * 0.7, h * 0.84);
    town.lineTo(w * 0.7, h * 0.78);
    town.lineTo(w * 0.74, h * 0.78);
    town.lineTo(w * 0.74, h * 0.68);
    town.lineTo(w * 0.745, h * 0.68);
    town.lineTo(w * 0.745, h * 0.78);
    town.lineTo(w, h * 0.78);
    town.lineTo(w, h);
    town.closeSubpath();
    p.drawPath(town);
    return image;
}

QImage scannerBanner(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // a barcode: the number box takes a scanner as well as a keyboard
    int x = 4;
    // Widths of alternating bars and gaps, restarted from the first when the banner is wider than
    // one pass.
    const int bars[] = {2, 1, 1, 3, 1, 2, 1, 1, 2, 3, 1, 1, 2, 1, 3, 1, 1, 2, 1, 2, 1, 1, 3, 2, 1, 1, 2, 1, 1, 3};
    int i = 0;
    while (x < size.width() - 4) {
        const int bw = bars[i % int(std::size(bars))];
        // Even indexes are dark bars and odd ones gaps; each step also leaves one pixel white, so
        // a width-2 bar advances x by 3.
        if (i % 2 == 0)
            p.fillRect(QRect(x, 3, bw, size.height() - 6), QColor(0x21, 0x21, 0x21));
        x += bw + 1;
        ++i;
    }
    p.setPen(QPen(QColor(0xe5, 0x39, 0x35), 1));
    // A red line across the middle, drawn over the bars at half height.
    p.drawLine(2, size.height() / 2, size.width() - 2, size.height() / 2);
    return image;
}

void drawGlyph(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color)
{
    // save() and restore() around the drawing leave the caller's pen, brush, hints and transform
    // as they were.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Glyphs are drawn in a square of the shorter side, centred in the box: a 40×20 box gives a
    // 20×20 square at its middle.
    const double s = qMin(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // The pen is a tenth of the side but never under 2 pixels: 2 up to a side of 20, 3 at 30.
    QPen pen(color, qMax(2.0, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Maps fractions of the square to points, so every glyph below is written for a unit square.
    auto at = [&](double fx, double fy) { return QPointF(r.left() + fx * s, r.top() + fy * s); };
    switch (glyph) {
    case Glyph::Folder: {
        QPainterPath path;
        path.moveTo(at(0.1, 0.25));
        path.lineTo(at(0.4, 0.25));
        path.lineTo(at(0.48, 0.35));
        path.lineTo(at(0.9, 0.35));
        path.lineTo(at(0.9, 0.8));
        path.lineTo(at(0.1, 0.8));
        path.closeSubpath();
        // The folder is filled with its own colour at alpha 60, under the full-strength outline.
        p.setBrush(QColor(color.red(), color.green(), color.blue(), 60));
        p.drawPath(path);
        break;
    }
    case Glyph::Plug:
        p.drawLine(at(0.38, 0.12), at(0.38, 0.32));
        p.drawLine(at(0.62, 0.12), at(0.62, 0.32));
        p.drawRoundedRect(QRectF(at(0.25, 0.32), at(0.75, 0.6)), s * 0.08, s * 0.08);
        p.drawLine(at(0.5, 0.6), at(0.5, 0.75));
        // Arc angles are in sixteenths of a degree: starting at 180° and spanning 180° draws the
        // lower half of the ellipse.
        p.drawArc(QRectF(at(0.5, 0.62), at(0.85, 0.92)), 180 * 16, 180 * 16);
        break;
    case Glyph::ListPeople:
        for (int k = 0; k < 3; ++k) {
            // Three rows at 25%, 50% and 75% of the height, each a small circle followed by a
            // line.
            const double y = 0.25 + k * 0.25;
            p.drawEllipse(QRectF(at(0.1, y - 0.07), at(0.24, y + 0.07)));
            p.drawLine(at(0.35, y), at(0.9, y));
        }
        break;
    case Glyph::Check:
        p.drawRoundedRect(QRectF(at(0.12, 0.12), at(0.88, 0.88)), s * 0.1, s * 0.1);
        p.drawPolyline(QList<QPointF>{at(0.28, 0.52), at(0.44, 0.68), at(0.74, 0.34)});
        break;
    case Glyph::Sun:
        p.drawEllipse(QRectF(at(0.32, 0.32), at(0.68, 0.68)));
        for (int k = 0; k < 8; ++k) {
            p.save();
            // Each ray is drawn straight up from the centre in a frame rotated by 45° more, from
            // 28% to 42% of the side out; save and restore undo each rotation.
            p.translate(r.center());
            p.rotate(45.0 * k);
            p.drawLine(QPointF(0, -s * 0.28), QPointF(0, -s * 0.42));
            p.restore();
        }
        break;
    case Glyph::Cross:
        p.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
        p.drawLine(at(0.35, 0.35), at(0.65, 0.65));
        p.drawLine(at(0.65, 0.35), at(0.35, 0.65));
        break;
    case Glyph::Search:
        p.drawEllipse(QRectF(at(0.15, 0.15), at(0.62, 0.62)));
        p.drawLine(at(0.56, 0.56), at(0.85, 0.85));
        break;
    }
    p.restore();
}

QImage smsIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A grid of 16 units: a 32-pixel icon has u = 2.
    const qreal u = size / 16.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    // A rounded box over the upper 10 units, a triangular tail down to unit 15 at the left, and a
    // white check inside the box.
    p.drawRoundedRect(QRectF(u, u, 14 * u, 10 * u), 3 * u, 3 * u);
    p.drawPolygon(QPolygonF({QPointF(4 * u, 10 * u), QPointF(4 * u, 15 * u), QPointF(8 * u, 10 * u)}));
    drawGlyph(p, Glyph::Check, QRectF(4 * u, 2 * u, 8 * u, 8 * u), Qt::white);
    return image;
}

namespace {

// The ribbon's icons are drawn on a grid of 16 units of u pixels, with a white outline pen.
QPen outline(qreal u)
{
    return QPen(Qt::white, 1.2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A calendar page with its two rings; the band at the top in color.
void drawCalendar(QPainter &p, qreal u, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2 * u, 3 * u, 12 * u, 11 * u), 1.5 * u, 1.5 * u);
    p.setBrush(color);
    // The band is a rounded rect whose lower corners are squared off by the plain rect from 5 to
    // 6.5 units, so only the page's top corners are rounded.
    p.drawRoundedRect(QRectF(2 * u, 3 * u, 12 * u, 3.5 * u), 1.5 * u, 1.5 * u);
    p.drawRect(QRectF(2 * u, 5 * u, 12 * u, 1.5 * u));
    p.setBrush(QColor(0x42, 0x42, 0x42));
    // The two rings stand above the page, from 1.5 to 4.5 units, over its top edge at 3.
    p.drawRoundedRect(QRectF(4.5 * u, 1.5 * u, 1.2 * u, 3 * u), 0.5 * u, 0.5 * u);
    p.drawRoundedRect(QRectF(10.3 * u, 1.5 * u, 1.2 * u, 3 * u), 0.5 * u, 0.5 * u);
}

// An envelope with an arrow above it, coming in or going out.
void drawEnvelope(QPainter &p, qreal u, const QColor &paper, const QColor &fold, bool in)
{
    QPen pen = outline(u);
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(1.5 * u, 6 * u, 13 * u, 8.5 * u), 1 * u, 1 * u);
    pen.setColor(fold);
    p.setPen(pen);
    // The fold runs from the top corners down to the middle at 11 units.
    p.drawPolyline(QPolygonF({QPointF(1.8 * u, 6.5 * u), QPointF(8 * u, 11 * u), QPointF(14.2 * u, 6.5 * u)}));
    pen.setColor(Qt::white);
    pen.setWidthF(1.6 * u);
    p.setPen(pen);
    p.drawLine(QPointF(8 * u, 0.8 * u), QPointF(8 * u, 5.5 * u));
    // Coming in, the head is at 5.6, just above the envelope, pointing down; going out it is at
    // 0.8, pointing up.
    const double tip = in ? 5.6 : 0.8;   // where the arrow points
    const double wings = in ? 3.6 : 2.8; // and where its head opens
    p.drawPolyline(QPolygonF({QPointF(6 * u, wings * u), QPointF(8 * u, tip * u), QPointF(10 * u, wings * u)}));
}

// A USB modem with its signal.
void drawModem(QPainter &p, qreal u)
{
    QPen pen = outline(u);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x90, 0xca, 0xf9));
    p.drawRoundedRect(QRectF(3 * u, 7 * u, 10 * u, 7 * u), 1.5 * u, 1.5 * u);
    p.setBrush(QColor(0xb0, 0xbe, 0xc5));
    p.drawRect(QRectF(13 * u, 9 * u, 2 * u, 3 * u));
    p.setBrush(QColor(0x1e, 0x88, 0xe5));
    p.drawEllipse(QRectF(5 * u, 9.5 * u, 2 * u, 2 * u));
    pen.setColor(QColor(0xa5, 0xd6, 0xa7));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i)
        p.drawArc(QRectF((8 - 1.6 * i) * u, (5.5 - 1.6 * i) * u, 3.2 * i * u, 3.2 * i * u), 45 * 16, 90 * 16);
}

// A window going down to the bar.
void drawMinimize(QPainter &p, qreal u)
{
    p.setPen(outline(u));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2 * u, 2 * u, 12 * u, 9 * u), 1 * u, 1 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A solid strip over the top of the window's outline.
    p.drawRect(QRectF(2 * u, 2 * u, 12 * u, 2 * u));
    p.setBrush(QColor(0xff, 0xcc, 0x80));
    // A downward arrow inside the window, above the bar at 12.5 units.
    p.drawPolygon(QPolygonF({QPointF(5 * u, 6 * u), QPointF(11 * u, 6 * u), QPointF(8 * u, 10 * u)}));
    p.drawRoundedRect(QRectF(3 * u, 12.5 * u, 10 * u, 1.8 * u), 0.9 * u, 0.9 * u);
}

// The month's grid of days.
void drawMonth(QPainter &p, qreal u)
{
    drawCalendar(p, u, QColor(0x26, 0xa6, 0x9a));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            // A 3×4 grid of day cells with one of them, second row third column, in red.
            p.setBrush(row == 1 && col == 2 ? QColor(0xef, 0x53, 0x50) : QColor(0x80, 0xcb, 0xc4));
            p.drawRect(QRectF((3.2 + 2.5 * col) * u, (7.4 + 2.1 * row) * u, 1.8 * u, 1.5 * u));
        }
    }
}

void drawInfo(QPainter &p, qreal u)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x90, 0xca, 0xf9));
    p.drawEllipse(QRectF(1.5 * u, 1.5 * u, 13 * u, 13 * u));
    p.setBrush(QColor(0x0d, 0x47, 0xa1));
    // A dot and a stem, both 2 units wide and centred at x = 8.
    p.drawEllipse(QRectF(7 * u, 3.6 * u, 2 * u, 2 * u));
    p.drawRoundedRect(QRectF(7 * u, 6.7 * u, 2 * u, 6 * u), 0.6 * u, 0.6 * u);
}

// A day's page with a red cross: sick or excused.
void drawExcuse(QPainter &p, qreal u)
{
    drawCalendar(p, u, QColor(0xef, 0x53, 0x50));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc6, 0x28, 0x28));
    // A vertical and a horizontal bar, both centred on (8, 10).
    p.drawRect(QRectF(7 * u, 7.3 * u, 2 * u, 5.4 * u));
    p.drawRect(QRectF(5.3 * u, 9 * u, 5.4 * u, 2 * u));
}

} // namespace

QImage ribbonIcon(RibbonIcon icon, int size)
{
    // A transparent image, so the icon shows on any ribbon colour; a size not divisible by 16
    // gives fractional units, smoothed by antialiasing.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    switch (icon) {
    case RibbonIcon::Modem:
        drawModem(p, u);
        break;
    case RibbonIcon::Minimize:
        drawMinimize(p, u);
        break;
    case RibbonIcon::Inbox:
        drawEnvelope(p, u, QColor(0xff, 0xcc, 0x80), QColor(0x8d, 0x6e, 0x63), true);
        break;
    case RibbonIcon::Outbox:
        drawEnvelope(p, u, QColor(0xa5, 0xd6, 0xa7), QColor(0x38, 0x8e, 0x3c), false);
        break;
    case RibbonIcon::Daily:
        // today's page with a check
        drawCalendar(p, u, QColor(0x66, 0xbb, 0x6a));
        drawGlyph(p, Glyph::Check, QRectF(4.5 * u, 7 * u, 7 * u, 6.5 * u), QColor(0x2e, 0x7d, 0x32));
        break;
    case RibbonIcon::Monthly:
        drawMonth(p, u);
        break;
    case RibbonIcon::Info:
        drawInfo(p, u);
        break;
    case RibbonIcon::Excuse:
        drawExcuse(p, u);
        break;
    }
    return image;
}

QImage portrait(const QString &name, int index)
{
    QImage image(120, 150, QImage::Format_RGB32);
    // The hue steps by 47° an index and wraps at 360: index 8 gives 376 mod 360 = 16. Saturation
    // and value stay fixed, so every card has the same lightness.
    const QColor background = QColor::fromHsv((index * 47) % 360, 90, 230);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shoulders and head in a darker tone of the card.
    const QColor figure = background.darker(160);
    p.setPen(Qt::NoPen);
    p.setBrush(figure);
    // The 90-wide circle starts at y = 100 in a 150-high image, so only its top shows.
    p.drawEllipse(QRectF(15, 100, 90, 90));
    // The face darkens by 0, 12, 24 or 36 percent by index mod 4; darker(100) leaves the colour as
    // it is.
    p.setBrush(QColor(0xf1, 0xd3, 0xb5).darker(100 + (index % 4) * 12));
    p.drawEllipse(QRectF(35, 28, 50, 60));
    // Initials on a band at the bottom.
    const QString letters = initials(name);
    p.setBrush(QColor(255, 255, 255, 200));
    // A translucent white band over the bottom 28 pixels, with the initials centred in it.
    p.drawRect(QRectF(0, 122, 120, 28));
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(figure.darker(130));
    p.drawText(QRectF(0, 122, 120, 28), Qt::AlignCenter, letters);
    p.end();
    return image;
}

QString initials(const QString &name)
{
    // the first letter of each word: an apostrophe or a bracket before it is no initial
    // ('Abdullah 'Azzam -> AA)
    QString letters;
    // Words are split on spaces only, with empty ones skipped; in each word the first letter or
    // digit counts, so a word of punctuation alone adds nothing.
    for (const QString &part : name.split(u' ', Qt::SkipEmptyParts)) {
        const auto first = std::find_if(part.cbegin(), part.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        if (first != part.cend())
            letters += first->toUpper();
    }
    // At most three letters are kept: "a b c d" gives ABCD, kept as ABC.
    return letters.left(3);
}

QImage infoPicture(const QSize &size, const QString &product, const QString &version, const QString &contact)
{
    // The picture is drawn over background() at the requested size.
    QImage image = background(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage icon = smsIcon(96);
    // The 96-pixel icon is centred horizontally, 12% down. The product name sits 110 pixels below
    // that, and the version 38 below the name.
    p.drawImage(QPointF((size.width() - icon.width()) / 2.0, size.height() * 0.12), icon);
    QFont font(u"DejaVu Sans"_s);
    font.setBold(true);
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(QColor(0x0d, 0x27, 0x6b));
    const QRectF title(0, size.height() * 0.12 + 110, size.width(), 40);
    p.drawText(title, Qt::AlignCenter, product);
    font.setBold(false);
    font.setPixelSize(14);
    p.setFont(font);
    p.drawText(title.translated(0, 38), Qt::AlignCenter, version);
    p.setPen(QColor(0x33, 0x33, 0x33));
    // The contact text wraps inside 16-pixel margins, in a box starting 62% down and 30% of the
    // height tall.
    p.drawText(QRectF(16, size.height() * 0.62, size.width() - 32, size.height() * 0.3),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, contact);
    return image;
}

} // namespace Artwork
