#pragma once

#include "admin/textrows.h"

#include <QList>
#include <QString>

#include <optional>

// A school's roster as a file gives it: one entry per student row, and the problems found in it.
struct RosterEntry
{
    int line = 0;
    QString number; // noinduk
    QString name;
    QString className;
    QString phone; // empty when the cell is
};

struct RosterProblem
{
    int line = 0; // 0: the file as a whole
    QString text;
};

struct RosterFile
{
    QList<RosterEntry> entries;
    QList<RosterProblem> problems;
    bool hasPhoneColumn = false;               // without one, the students' phones stay as they are
    QString lineWord = QStringLiteral("line"); // "row" for a workbook
};

// Reading a roster from CSV or XLSX rows.
//
// The header is the first row (of the first ten) that names the number, name and class columns;
// title rows above it are skipped. Column names are compared without regard to case, blanks and
// punctuation, in Indonesian or English: "No. Induk", "NIS", "noinduk", "number"; "Nama", "name";
// "Kelas", "class"; "HP", "No. HP", "hpsms", "phone" (the phone column may be left out). Other
// columns are ignored.
//
// Cell values: blanks around a value are dropped; in names and classes runs of blanks become one.
// Excel's number-as-text forms ="0812..." and '0812... become 0812.... A student number or phone
// written in scientific notation is taken only when every digit is written (8.1234567890E10);
// a rounded one (8.12346E+10) is a problem, since its digits are lost.
//
// Phones keep digits and a leading '+'; blanks, '-', '.', '(' and ')' between the digits are
// dropped. A phone that lost its leading zero in a spreadsheet (9 to 12 digits starting with 8,
// as 81234567890) gets it back (081234567890); one that lost its plus (11 to 14 digits starting
// with 628) gets that back (+6281234567890). "+62..." and "08..." are kept as written.
//
// Problems, each with its line: no header, an empty number, name or class, a number with blanks
// inside, a phone with letters or other signs, a number that occurs twice in the file.
namespace Roster {

RosterFile interpret(const TextRows &rows, const QString &lineWord = QStringLiteral("line"));

// Reads ROSTER.csv (also .txt) or ROSTER.xlsx (its first worksheet). Throws AppError when the
// file cannot be read at all; problems with its content are in the result.
RosterFile read(const QString &path);

// The cleaning rules, one value at a time. A problem is put into *problem (empty when none).
QString cleanNumber(const QString &cell, QString *problem);
QString cleanPhone(const QString &cell, QString *problem);
QString cleanName(const QString &cell);

} // namespace Roster
