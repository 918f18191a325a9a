#include "smscentre/windows/tfinfo.h"

#include "widgets/artwork.h"
#include "widgets/style.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

using namespace Qt::StringLiterals;

Tfinfo::Tfinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"finfo"_s);
    setWindowTitle(u"Info"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(335, 602);

    auto *header = new QWidget(this);
    header->setGeometry(0, 0, 335, 65);
    header->setStyleSheet(u"background: #2b2b2b;"_s);
    auto *icon = new QLabel(header);
    icon->setGeometry(10, 8, 48, 48);
    icon->setPixmap(QPixmap::fromImage(Artwork::smsIcon(48)));
    auto *title = new QLabel(u"Info"_s, header);
    title->setGeometry(70, 8, 250, 26);
    title->setFont(Style::tahoma(18, true));
    title->setStyleSheet(u"color: white;"_s);
    auto *subtitle = new QLabel(u"Info Software"_s, header);
    subtitle->setGeometry(70, 34, 250, 20);
    subtitle->setFont(Style::tahoma(12));
    subtitle->setStyleSheet(u"color: #d0d0d0;"_s);

    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->setGeometry(7, 72, 321, 457);
    Image1->setPixmap(QPixmap::fromImage(Artwork::infoPicture(
        QSize(321, 457), u"Hadirama"_s, u"Pusat SMS, versi %1"_s.arg(QCoreApplication::applicationVersion()),
        u"Proyek Hadirama\nPerangkat lunak bebas, GPL-2.0-or-later\nKehadiran siswa dan SMS ke orang tua"_s)));

    auto *footer = new QWidget(this);
    footer->setGeometry(0, 537, 335, 65);
    footer->setStyleSheet(u"background: #e8e8e8;"_s);
    RzBitBtn2 = new QPushButton(u"Ok"_s, footer);
    RzBitBtn2->setObjectName(u"RzBitBtn2"_s);
    RzBitBtn2->setGeometry(240, 15, 80, 34);
    RzBitBtn2->setDefault(true);
    connect(RzBitBtn2, &QPushButton::clicked, this, &Tfinfo::RzBitBtn2Click);
}

void Tfinfo::RzBitBtn2Click()
{
    accept();
}
