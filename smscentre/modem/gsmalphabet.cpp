#include "gsmalphabet.h"

#include <algorithm>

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

namespace {
bool isCombining(char16_t unit)
{
    return (unit >= 0x300 && unit <= 0x36f) || (unit >= 0x1ab0 && unit <= 0x1aff) ||
           (unit >= 0x1dc0 && unit <= 0x1dff) || (unit >= 0x20d0 && unit <= 0x20ff) ||
           (unit >= 0xfe20 && unit <= 0xfe2f);
}

bool isRegionalIndicatorLow(char16_t unit)
{
    return unit >= 0xdde6 && unit <= 0xddff; // U+1F1E6..U+1F1FF after the lead 0xd83c
}

// How many UTF-16 units of text from start go in one UCS-2 part of a long SMS: 67, less what the
// encoder keeps for the next part so that no character is cut in two (a surrogate pair, a letter
// and the mark combined with it, the two halves of a flag).
qsizetype ucs2PartUnits(QStringView text, qsizetype start)
{
    const qsizetype left = text.size() - start;
    qsizetype copy = std::min<qsizetype>(67, left);
    const auto at = [&](qsizetype i) { return text[start + i].unicode(); };
    bool surrogate = false;
    if (copy > 1 && QChar::isHighSurrogate(at(copy - 1))) {
        --copy;
        surrogate = true;
    }
    if (!surrogate && copy > 1 && copy < left && isCombining(at(copy)))
        --copy;
    if (copy > 2 && copy + 2 < left && at(copy - 2) == 0xd83c && at(copy) == 0xd83c &&
        isRegionalIndicatorLow(at(copy - 1)) && isRegionalIndicatorLow(at(copy + 1)))
        copy -= 2;
    return copy;
}
} // namespace

int GsmAlphabet::parts(QStringView text)
{
    if (text.isEmpty())
        return 1;
    if (!fits(text)) {
        if (text.size() <= 70) // UTF-16 units, as UCS-2 counts them
            return 1;
        int count = 0;
        for (qsizetype at = 0; at < text.size(); ++count)
            at += ucs2PartUnits(text, at);
        return count;
    }
    // septets, an extension character two; the encoder never cuts one between two parts
    qsizetype whole = 0;
    for (const QChar ch : text)
        whole += extension.contains(ch) ? 2 : 1;
    if (whole <= 160)
        return 1;
    int count = 1;
    qsizetype used = 0;
    for (const QChar ch : text) {
        const qsizetype need = extension.contains(ch) ? 2 : 1;
        if (used + need > 153) {
            ++count;
            used = 0;
        }
        used += need;
    }
    return count;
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
