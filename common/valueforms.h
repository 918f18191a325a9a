#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// The textual forms that both programs store and compare: month key, day number, time of day.
// Which language they are written in is the database's (DatabaseLanguage).
namespace ValueForms {

// "mmmm-yyyy": the month's full name in the given locale, a hyphen and the four-digit year ("Juni-2024").
QString monthKey(const QDate &date, const QLocale &locale);

// The day of the month, 1 to 31; it also names the recap day column (t1 .. t31).
int dayNumber(const QDate &date);

// "hh:mm:ss" on the 24-hour clock, the three parts joined by separator.
QString timeText(const QTime &time, QChar separator);

// Removes leading and trailing blanks and control characters (every character up to U+0020).
QString trimBlanks(const QString &text);

// A phone number as the sender lookup compares it: blanks and ( ) . - dropped, then every leading
// +, 0, 6 and 2, so "+62 812-3000-0000", "6281230000000", "081230000000" and "81230000000" all read
// "81230000000" (a mobile number's national digits after the 0). The database computes the same
// form of every stored number (qrdaftarsiswa.hpkanonik). Empty when the rest is not all digits: a
// sender's name such as "TU-SEKOLAH" is no phone number and matches no parent.
QString canonicalPhone(const QString &number);

// True when a number can be an Indonesian mobile number: 9 to 13 digits after the 0.
bool looksLikeMobile(const QString &number);
// Why a phone as the school wrote it cannot be an Indonesian mobile number ("is a landline (mobile
// numbers begin with 08 or +628)", "has 7 digits after the 0; a mobile number has 9 to 12"), empty
// when it can be one.
// A number abroad (+ and another country code) is taken as it is.
QString notMobileBecause(const QString &number);
// A class as a heading names it: "Kelas 7A", and a class named "Kelas 7A" as it is (never
// "Kelas Kelas 7A").
QString classLabel(const QString &className);

// A phone number as a modem dials it, the form the sender lookup matches written back out:
// separators dropped, a mobile number that lost its 0 (812…) or its + (62812…) given it again
// (0812…, +62812…); an international or national number as written, digits only. Empty, with the
// operator's reason in *why, when no network could deliver to it (letters, a + inside, too many
// digits, nothing at all). The stored number is never rewritten: this is only what is dialled.
QString dialablePhone(const QString &number, QString *why = nullptr);

// True when a sender can be answered: a phone number of at most 15 digits (blanks and ( ) . -
// ignored, a leading + allowed). A sender's name ("TU-SEKOLAH") or a longer string of digits is not.
bool isPhoneNumber(const QString &sender);

// C0 control characters, DEL and the C1 controls.
bool isControlCharacter(QChar c);

// A received text as both engines can store it: NUL and the other control characters that are not
// line breaks or tabs (C0, DEL, C1) become U+FFFD, a visible mark; everything else stays.
QString storableText(const QString &text);

// A text for a one-line log: line breaks as " | ", other control characters as \xNN, so an SMS
// cannot clear a terminal or forge a log line.
QString forLog(const QString &text);

// A date written as 2026-12-14 and nothing else; an invalid date for any other text (Qt's own
// reading takes "2026-12-15abc" as its first ten characters).
QDate isoDate(const QString &text);

} // namespace ValueForms
