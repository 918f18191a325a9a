#pragma once

#include <QByteArray>

// Turns the few texts the programs keep in scrambled form into plain text. Each character of the
// scrambled alphabet stands for the character at the same position of the plain alphabet; any other
// character stands for itself, so the result is exactly as long as the input.
class TVKey
{
public:
    static const char PlainAlphabet[];
    static const char ScrambledAlphabet[];

    QByteArray Unscramble(const QByteArray &scrambled) const;
};

// The scrambled literals: window captions, the status-bar text and the two lines that end every SMS.
namespace ScrambledLiterals {
inline constexpr char StationCaption[] = "tImFxI9Ib-bexuVuYVFb FVyI";
inline constexpr char SmsCentreCaption[] = "euVIYIxIb-beoVIDb k b|xIYPbhoI";
inline constexpr char SmsCentreStatus[] = "euVIYIxIbnbcILIYIYb k blu8ImFxIYb FVyI";
inline constexpr char SignOffFirst[] = "huxF9Ib]IVF8bIDIVbfux8IDFIYbBIfI]/QMoq";
inline constexpr char SignOffSecond[] = "[,I9Ib u]aNI8w";
} // namespace ScrambledLiterals
