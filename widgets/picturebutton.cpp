/*
 * Paints a button entirely by hand in paintEvent: a rounded gradient face, an Artwork glyph in the
 * upper part, and a pill badge with the text at the bottom. Enter and leave events keep m_hover
 * and repaint. The face's colours follow the pressed, hover, focus and enabled states.
 */
#include "widgets/picturebutton.h"

#include "widgets/style.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

PictureButton::PictureButton(const QString &text, Artwork::Glyph glyph, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab or a click focus the button, which paintEvent shows as a 2-pixel green
    // border.
    setFocusPolicy(Qt::StrongFocus);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5-pixel inset keeps the 2-pixel focus pen inside the widget's rectangle.
    const QRectF face = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    const bool down = isDown();
    // A pressed face turns green-tinted; hovering makes the face fully opaque instead of slightly
    // translucent.
    g.setColorAt(0, down ? QColor(0xdc, 0xe8, 0xdc) : QColor(255, 255, 255, m_hover ? 255 : 235));
    g.setColorAt(1, down ? QColor(0xc0, 0xd8, 0xc0) : QColor(0xe3, 0xee, 0xe3, m_hover ? 255 : 225));
    p.setPen(QPen(hasFocus() ? Style::green() : QColor(0xa5, 0xc0, 0xa5), hasFocus() ? 2 : 1));
    p.setBrush(g);
    p.drawRoundedRect(face, 8, 8);

    const QFont font = Style::tahoma(10, true);
    const QFontMetrics metrics(font);
    const double badgeHeight = metrics.height() + 4;
    // The badge is the text's width plus 12 pixels, capped at the face width less 6; text that
    // still does not fit is elided.
    const double badgeWidth = qMin(face.width() - 6, double(metrics.horizontalAdvance(text()) + 12));
    const QRectF badge(face.center().x() - badgeWidth / 2, face.bottom() - badgeHeight - 4, badgeWidth, badgeHeight);
    // The glyph takes the space above the badge, less the margins, so a short button gets a small
    // glyph.
    const QRectF glyphBox(face.left() + 6, face.top() + 5, face.width() - 12, badge.top() - face.top() - 8);
    Artwork::drawGlyph(p, m_glyph, glyphBox, isEnabled() ? Style::green() : Qt::gray);

    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? Style::green() : QColor(Qt::gray));
    p.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, metrics.elidedText(text(), Qt::ElideRight, int(badge.width()) - 4));
}
