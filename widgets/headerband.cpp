/*
 * Builds the dark title band across the top of its parent: a 48-pixel icon on the left, with the
 * title and subtitle stacked to its right and 80 pixels narrower than the band.
 */
#include "widgets/headerband.h"

#include "widgets/artwork.h"
#include "widgets/style.h"

#include <QLabel>
#include <QPixmap>

using namespace Qt::StringLiterals;

HeaderBand::HeaderBand(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    // The band takes the parent's width once, at construction, so the parent must not be null and
    // a later resize does not widen the band.
    setGeometry(0, 0, parent->width(), 65);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"background: #2b2b2b;"_s);
    auto *icon = new QLabel(this);
    icon->setGeometry(10, 8, 48, 48);
    icon->setPixmap(QPixmap::fromImage(Artwork::smsIcon(48)));
    auto *heading = new QLabel(title, this);
    heading->setGeometry(70, 6, width() - 80, 30);
    heading->setFont(Style::tahoma(20, true));
    heading->setStyleSheet(u"color: white;"_s);
    auto *below = new QLabel(subtitle, this);
    below->setGeometry(70, 36, width() - 80, 20);
    below->setFont(Style::tahoma(12));
    below->setStyleSheet(u"color: #d0d0d0;"_s);
}
