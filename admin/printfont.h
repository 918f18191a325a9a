#pragma once

#include <QFont>
#include <QString>

// The type of what hadirama-admin prints (reports, cards): DejaVu Sans, which Debian installs with
// the programs, so a page looks the same on every machine.
inline QFont printFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The page coordinates of the printed reports: dots per inch, and millimetres in those dots.
inline constexpr int PrintResolution = 300;
inline constexpr double DotsPerMm = PrintResolution / 25.4;
inline double mm(double millimetres)
{
    return millimetres * DotsPerMm;
}
