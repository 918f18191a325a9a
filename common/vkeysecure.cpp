/*
 * Turns scrambled text back into plain text by finding each byte in one alphabet and taking the
 * character at the same position of the other.
 */
#include "common/vkeysecure.h"

const char TVKey::PlainAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 |,.[]";
const char TVKey::ScrambledAlphabet[] = "IMKmuSP8FO]N9YafixVDo7ysLgGBJU6rvtQ0lck,|eA5 h1d4RZ23HXjz.WCTEbnpq[w";

// Each table holds sixty-eight characters plus the NUL, and Unscramble reads positions 0 to 67 of
// both.
static_assert(sizeof(TVKey::PlainAlphabet) == 69 && sizeof(TVKey::ScrambledAlphabet) == 69);

QByteArray TVKey::Unscramble(const QByteArray &scrambled) const
{
    QByteArray result;
    result.reserve(scrambled.size());
    for (const char c : scrambled) {
        bool found = false;
        for (int j = 0; j < 68; ++j) {
            if (ScrambledAlphabet[j] == c) {
                result.append(PlainAlphabet[j]);
                found = true;
            }
        }
        if (!found)
            result.append(c);
    }
    return result;
}
