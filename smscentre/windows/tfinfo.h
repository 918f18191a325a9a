#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace SmsCentre {

// The information window: the product's name, its version and the project's contact details.
class Tfinfo : public QDialog
{
    Q_OBJECT

public:
    explicit Tfinfo(QWidget *parent = nullptr);

    QLabel *Image1;
    QPushButton *RzBitBtn2;

public slots:
    void RzBitBtn2Click();
};

} // namespace SmsCentre
