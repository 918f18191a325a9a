/*
 * Converts values into the text forms the programs store, compare, dial and log. The phone
 * functions all ignore the same separators through isPhoneSeparator and differ only in which
 * prefix they strip, check or restore; storableText and forLog share isControlCharacter, so
 * storing and logging treat the same characters as controls.
 */
#include "common/valueforms.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ValueForms {

// The year is padded with zeros to four digits, so the year 987 gives "…-0987".
QString monthKey(const QDate &date, const QLocale &locale)
{
    // The nominative month name, as a calendar heading would print it.
    return locale.standaloneMonthName(date.month(), QLocale::LongFormat) + u'-' +
           u"%1"_s.arg(date.year(), 4, 10, QLatin1Char('0'));
}

int dayNumber(const QDate &date)
{
    return date.day();
}

QString timeText(const QTime &time, QChar separator)
{
    const auto twoDigits = [](int n) { return u"%1"_s.arg(n, 2, 10, QLatin1Char('0')); };
    return twoDigits(time.hour()) + separator + twoDigits(time.minute()) + separator + twoDigits(time.second());
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

namespace {
// What a phone number may be written with besides its digits; the database's canonical form drops
// the same characters (qrdaftarsiswa.hpkanonik).
bool isPhoneSeparator(QChar c)
{
    return c == u' ' || c == u'-' || c == u'.' || c == u'(' || c == u')';
}
} // namespace

QString canonicalPhone(const QString &number)
{
    QString digits = number;
    digits.removeIf(isPhoneSeparator);
    qsizetype start = 0;
    // Any run of these four characters is dropped, not one fixed prefix: "+62 812-3000-0000"
    // becomes "+6281230000000" without separators, then "81230000000".
    while (start < digits.size() &&
           (digits[start] == u'+' || digits[start] == u'0' || digits[start] == u'6' || digits[start] == u'2'))
        ++start;
    digits.remove(0, start);
    // Any remaining non-digit, such as a letter or a + further in, makes the result empty.
    for (const QChar c : std::as_const(digits)) {
        if (c < u'0' || c > u'9')
            return {};
    }
    return digits;
}

bool looksLikeMobile(const QString &number)
{
    const QString canonical = canonicalPhone(number);
    return canonical.size() >= 9 && canonical.size() <= 13;
}

QString notMobileBecause(const QString &number)
{
    QString digits = number;
    digits.removeIf(isPhoneSeparator);
    QString national;
    // A + before another country code returns empty at once, so foreign numbers pass; a bare 62
    // counts as the country code only when the whole has at least 11 characters, otherwise the
    // number falls through to the missing-prefix reason.
    if (digits.startsWith(u"+62"_s))
        national = digits.mid(3);
    else if (digits.startsWith(u'+'))
        return {};
    else if (digits.startsWith(u"62"_s) && digits.size() >= 11)
        national = digits.mid(2);
    else if (digits.startsWith(u'0'))
        national = digits.mid(1);
    else
        return u"has no 0 or +62 in front"_s;
    if (national.startsWith(u'0'))
        return u"has a 0 too many in front"_s;
    if (!national.startsWith(u'8'))
        return u"is a landline (mobile numbers begin with 08 or +628)"_s;
    if (national.size() < 9 || national.size() > 12)
        return u"has %1 digits after the 0; a mobile number has 9 to 12"_s.arg(national.size());
    return {};
}

QString classLabel(const QString &className)
{
    const QString name = className.trimmed();
    if (name.startsWith(u"kelas "_s, Qt::CaseInsensitive) || name.compare(u"kelas"_s, Qt::CaseInsensitive) == 0)
        return name;
    return u"Kelas "_s + name;
}

QString dialablePhone(const QString &number, QString *why)
{
    QString digits = number;
    digits.removeIf(isPhoneSeparator);
    const bool plus = digits.startsWith(u'+');
    if (plus)
        digits.remove(0, 1);
    const bool allDigits = !digits.isEmpty() &&
                           std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // E.164 allows 15 digits after the country code's +
    if (!allDigits || digits.size() > 15) {
        if (why)
            *why = trimBlanks(number).isEmpty()
                       ? u"Nomor HP kosong"_s
                       : u"Nomor HP \"%1\" tidak dapat dihubungi"_s.arg(forLog(trimBlanks(number)));
        return {};
    }
    if (plus)
        return u'+' + digits;
    // "6281230000000" gets its + back; with fewer than 10 digits a leading 62 stays as written,
    // and "81230000000" becomes "081230000000" below.
    if (digits.startsWith(u"62"_s) && digits.size() >= 10)
        return u'+' + digits; // 62812…: the + a spreadsheet dropped
    if (digits.startsWith(u'8') && digits.size() >= 9 && digits.size() <= 13)
        return u'0' + digits; // 812…: the 0 a spreadsheet dropped
    return digits;
}

bool isPhoneNumber(const QString &sender)
{
    int digits = 0;
    for (const QChar c : sender) {
        // Only ASCII digits count; a + is accepted only before the first digit, so "+62…" passes
        // and "62+…" does not.
        if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (!(c == u'+' && digits == 0) && !isPhoneSeparator(c))
            return false;
    }
    return digits >= 1 && digits <= 15;
}

bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

QString storableText(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        // Each replaced control becomes one U+FFFD, so the text keeps its length.
        if (isControlCharacter(c) && c != u'\n' && c != u'\r' && c != u'\t')
            c = QChar(0xFFFD);
    }
    return result;
}

QString forLog(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // The CR of a CR LF pair is skipped so the pair gives one " | ", while a lone CR or LF
        // each gives its own.
        if (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // CR LF is one break
        // Other controls are written as two hex digits, ESC as \x1b.
        if (u == u'\n' || u == u'\r')
            result += QStringLiteral(" | ");
        else if (isControlCharacter(QChar(u)))
            result += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            result += QChar(u);
    }
    return result;
}

QDate isoDate(const QString &text)
{
    // The length check rejects trailing text before parsing; fromString itself gives an invalid
    // date for an impossible day such as 2026-02-30.
    return text.size() == 10 ? QDate::fromString(text, u"yyyy-MM-dd"_s) : QDate();
}

} // namespace ValueForms
