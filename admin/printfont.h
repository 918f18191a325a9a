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
