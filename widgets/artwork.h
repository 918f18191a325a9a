#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The programs' pictures, drawn at run time: nothing is shipped as an image file.
namespace Artwork {

enum class Glyph { Folder, Plug, ListPeople, Check, Sun, Cross, Search };

QImage background(const QSize &size);    // the window backgrounds
QImage scannerBanner(const QSize &size); // the picture above the number box
void drawGlyph(class QPainter &painter, Glyph glyph, const QRectF &box, const class QColor &color);
QImage smsIcon(int size); // the SMS centre's icon: a speech bubble over a check mark
// The pictures of the SMS centre's ribbon buttons, one each, light on the ribbon's dark ground.
enum class RibbonIcon { Modem, Minimize, Inbox, Outbox, Daily, Monthly, Info, Excuse };
QImage ribbonIcon(RibbonIcon icon, int size);
// A student's picture where no photo is: a coloured card (its tone from index) with a figure and
// the name's initials, 120 x 150. The demo school's photos are these too.
QImage portrait(const QString &name, int index);
// The initials a portrait without a photo shows: up to three, the first letter of each word.
QString initials(const QString &name);
// The information window's picture: the product's name, its version and the project's contact line.
QImage infoPicture(const QSize &size, const QString &product, const QString &version, const QString &contact);

} // namespace Artwork
