#include "gsmalphabet.h"

using namespace Qt::StringLiterals;

namespace {
// The 128 characters of the default alphabet in code order; 0x1B, the escape to the extension
// table, is left out.
constexpr QStringView basic = u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
                              u"¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
// Characters reached through the escape; each costs two septets.
constexpr QStringView extension = u"\f^{}\\[~]|€";
} // namespace

bool GsmAlphabet::fits(QStringView text)
{
    for (const QChar ch : text) {
        if (!basic.contains(ch) && !extension.contains(ch))
            return false;
    }
    return true;
}
