#pragma once

#include <QStringView>

// The GSM 7-bit default alphabet: whether a text can go out without UCS-2.
namespace GsmAlphabet {
// True when every character of text is in the default alphabet or its extension table.
bool fits(QStringView text);
} // namespace GsmAlphabet
