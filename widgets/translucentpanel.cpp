/*
 * Paints the rounded translucent panel and, when a caption is set, its green caption bar.
 */
#include "widgets/translucentpanel.h"

#include "widgets/style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

TranslucentPanel::TranslucentPanel(const QString &caption, QWidget *parent) : QWidget(parent), m_caption(caption) {}

void TranslucentPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel antialiased border lies on whole pixels instead of
    // being cut at the edge.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1));
    p.setBrush(QColor(255, 255, 255, 215));
    p.drawRoundedRect(area, 10, 10);
    if (m_caption.isEmpty())
        return;
    const QFont font = Style::tahoma(21, true);
    const QFontMetrics metrics(font);
    const double width = metrics.horizontalAdvance(m_caption) + 40;
    // The bar is the caption's width plus 20 pixels each side, centred, and the text height plus
    // 10 tall.
    const QRectF bar((area.width() - width) / 2, 0, width, metrics.height() + 10);
    QPainterPath path;
    // The shape starts 10 pixels above the bar and is clipped to it, so only the bottom corners
    // are rounded.
    path.addRoundedRect(bar.adjusted(0, -10, 0, 0), 10, 10);
    p.setClipRect(bar);
    p.setPen(Qt::NoPen);
    p.setBrush(Style::green());
    p.drawPath(path);
    p.setClipping(false);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(bar, Qt::AlignCenter, m_caption);
}
