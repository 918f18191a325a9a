#include "stationstyle.h"

using namespace Qt::StringLiterals;

namespace StationStyle {

// A font at the given pixel size: Tahoma, falling back to DejaVu Sans, then Liberation Sans.
QFont tahoma(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({u"Tahoma"_s, u"DejaVu Sans"_s, u"Liberation Sans"_s});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace StationStyle
