#pragma once

#include <QWidget>

// The dark band at the top of the SMS centre's windows: the program's icon, the window's title in
// large bold letters and a subtitle beneath it.
class HeaderBand : public QWidget
{
    Q_OBJECT

public:
    HeaderBand(const QString &title, const QString &subtitle, QWidget *parent);
};
