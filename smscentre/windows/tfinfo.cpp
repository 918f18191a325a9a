/*
 * Shows a fixed-size information dialog: a header band, a generated picture with the name, the
 * running application version and the licence text, and a grey footer with an Ok button. With only
 * the title hint customized, the title bar has no system buttons, so Ok, the default button that
 * Enter presses, is the way to close it through accept.
 */
#include "smscentre/windows/tfinfo.h"

#include "widgets/artwork.h"
#include "widgets/headerband.h"
#include "widgets/named.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace SmsCentre {

Tfinfo::Tfinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"finfo"_s);
    setWindowTitle(u"Info"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(335, 602);

    new HeaderBand(u"Info"_s, u"Info Software"_s, this);

    Image1 = named(new QLabel(this), "Image1");
    Image1->setPixmap(QPixmap::fromImage(Artwork::infoPicture(
        QSize(321, 457), u"Hadirama"_s, u"Pusat SMS, versi %1"_s.arg(QCoreApplication::applicationVersion()),
        u"Proyek Hadirama\nPerangkat lunak bebas, GPL-2.0-or-later\nKehadiran siswa dan SMS ke orang tua"_s)));

    auto *footer = new QWidget(this);
    footer->setStyleSheet(u"background: #e8e8e8;"_s);
    RzBitBtn2 = named(new QPushButton(u"Ok"_s, footer), "RzBitBtn2");
    // The button's rectangle is relative to footer, its parent; the footer's 537 plus 65 fills the
    // 602-pixel height exactly.
    place({{Image1, {7, 72, 321, 457}}, {footer, {0, 537, 335, 65}}, {RzBitBtn2, {240, 15, 80, 34}}});
    RzBitBtn2->setDefault(true);
    connect(RzBitBtn2, &QPushButton::clicked, this, &Tfinfo::RzBitBtn2Click);
}

void Tfinfo::RzBitBtn2Click()
{
    accept();
}

} // namespace SmsCentre
