#pragma once

#include <QColor>
#include <QFont>

class QPushButton;
class QWidget;

// Fonts and colours shared by the windows of both programs.
namespace Style {

// Tahoma where the machine has it, else a close sans-serif; size in pixels.
QFont tahoma(int pixelSize, bool bold = false);
// A button of a dialog's footer: bold 12-pixel text, at least 100 by 36.
QPushButton *footerButton(const QString &text, QWidget *parent);
inline QColor green()
{
    return QColor(0x2e, 0x7d, 0x32);
}
inline QColor darkBlue()
{
    return QColor(0x0d, 0x27, 0x6b);
}
inline QColor headerGrey()
{
    return QColor(207, 207, 207);
} // 13619151
inline QColor lighterGrey()
{
    return QColor(240, 240, 240);
} // 15790320

} // namespace Style
