#pragma once

#include <QImage>
#include <QSize>

// The station's pictures, drawn at run time: nothing is shipped as an image file.
namespace Artwork {

enum class Glyph { Folder, Plug, ListPeople, Check, Sun, Cross, Search };

QImage background(const QSize &size);    // the window backgrounds
QImage scannerBanner(const QSize &size); // the picture above the number box
void drawGlyph(class QPainter &painter, Glyph glyph, const QRectF &box, const class QColor &color);

} // namespace Artwork
