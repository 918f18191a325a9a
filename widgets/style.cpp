#include "widgets/style.h"

using namespace Qt::StringLiterals;

namespace Style {

QFont tahoma(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({u"Tahoma"_s, u"DejaVu Sans"_s, u"Liberation Sans"_s});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace Style
