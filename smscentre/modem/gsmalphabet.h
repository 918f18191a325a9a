#pragma once

#include <QString>
#include <QStringView>

// The GSM 7-bit default alphabet: whether a text can go out without UCS-2, and how many SMS it
// takes.
namespace GsmAlphabet {
// True when every character of text is in the default alphabet or its extension table.
bool fits(QStringView text);

// The most SMS parts any text of the centre goes out in: a parent's reply or notice is never a
// wall of SMS, and the modem's encoder is never handed more than it can hold.
constexpr int MaxParts = 10;
// How many SMS text takes: one up to 160 septets (70 UCS-2 characters), else parts of 153 (67).
int parts(QStringView text);
// text when it goes in maxParts SMS; else cut at a word, ended by "...", to go in them.
QString fitParts(const QString &text, int maxParts = MaxParts);
} // namespace GsmAlphabet
