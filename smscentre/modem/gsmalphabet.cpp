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

int GsmAlphabet::parts(QStringView text)
{
    if (text.isEmpty())
        return 1;
    if (!fits(text)) {
        const qsizetype units = text.size(); // UTF-16 units, as UCS-2 counts them
        return units <= 70 ? 1 : int((units + 66) / 67);
    }
    qsizetype septets = 0;
    for (const QChar ch : text)
        septets += extension.contains(ch) ? 2 : 1;
    return septets <= 160 ? 1 : int((septets + 152) / 153);
}

QString GsmAlphabet::fitParts(const QString &text, int maxParts)
{
    if (parts(text) <= maxParts)
        return text;
    // the room of maxParts parts less the "...", then back to the last blank
    const bool gsm = fits(text);
    const qsizetype room = (maxParts == 1 ? (gsm ? 160 : 70) : maxParts * (gsm ? 153 : 67)) - 3;
    QString cut = text.left(room);
    while (parts(cut + u"..."_s) > maxParts)
        cut.chop(1);
    if (cut.size() > 1 && cut.at(cut.size() - 1).isHighSurrogate())
        cut.chop(1); // never half of an emoji
    const qsizetype blank = cut.lastIndexOf(u' ');
    if (blank > cut.size() / 2)
        cut.truncate(blank);
    return cut.trimmed() + u"..."_s;
}
