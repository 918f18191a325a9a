/*
 * Builds the shared font, with fallback families in order of preference, and the footer button.
 */
#include "widgets/style.h"

#include <QPushButton>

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

QPushButton *footerButton(const QString &text, QWidget *parent)
{
    // The button belongs to parent when one is given.
    auto *b = new QPushButton(text, parent);
    b->setFont(tahoma(12, true));
    b->setMinimumSize(100, 36);
    return b;
}

} // namespace Style
