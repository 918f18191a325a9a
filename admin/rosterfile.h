#pragma once

#include "admin/textrows.h"

#include <QList>
#include <QString>

#include <optional>

// A school's roster as a file gives it: one entry per student row, and the problems found in it.
struct RosterEntry
{
    int line = 0;
    QString sheet;  // the worksheet's name in a workbook of several sheets, else empty
    QString number; // noinduk
    QString name;
    QString className;
    QString phone;         // empty when the cell is
    QString nisn;          // the national student number, empty when the file has none
    QString gender;        // "L" or "P", empty when the file does not say
    bool unplaced = false; // no class yet (a new pupil not placed): left out of the import
};

struct RosterProblem
{
    int line = 0; // 0: the file (or the sheet) as a whole
    QString text;
    QString sheet; // as in RosterEntry
};

struct RosterFile
{
    QList<RosterEntry> entries;
    QList<RosterProblem> problems;
    QList<RosterProblem> warnings;             // read, but worth a look: a second phone dropped, a sheet not read
    QList<RosterEntry> unplaced;               // students with a number and name but no class yet: left out
    bool hasPhoneColumn = false;               // without one, the students' phones stay as they are
    bool hasNisnColumn = false;                // without one, the NISN stay as they are
    bool hasGenderColumn = false;              // the same for JK
    QString lineWord = QStringLiteral("line"); // "row" for a workbook

    // Where a row is, as the person who made the file finds it: "row 12", "sheet '7A' row 12".
    QString where(const QString &sheet, int line) const;
};

// Reading a roster from CSV or XLSX rows.
//
// The header is the first row (of the first ten) that names the number, name and class columns;
// title rows above it are skipped. Column names are compared without regard to case, blanks and
// punctuation, in Indonesian or English: "No. Induk", "NIS", "NIPD", "noinduk", "number"; "Nama",
// "name"; "Kelas", "Rombel", "Rombel Saat Ini", "class"; "HP", "No. HP", "hpsms", "phone" (the
// phone column may be left out); "NISN"; "JK", "Jenis Kelamin" (L or P). A "Telepon" column is the
// phone only in a file without an HP column (in the national roster export it is the landline).
// Other columns are ignored.
//
// A header of two rows, as the national roster export has (merged cells: "Data Ayah" over "Nama",
// "Pekerjaan", ...), is read as one: a column under a group is named by both ("Data Ayah Nama"),
// so the father's name is never taken for the student's.
//
// A workbook is read sheet by sheet. A sheet without a class column takes its class from its name
// (a homeroom teacher's workbook, one sheet a class), unless the name is a spreadsheet's default
// ("Sheet1"); a sheet without a header is named in the warnings and left out.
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
// "-" (or any run of dashes) is no phone. Two numbers in one cell ("0812... / 0813...", also with
// ",", ";" or "atau") give the first, with a warning naming the row.
//
// Problems, each with its line: no header, an empty number or name, a class a spreadsheet turned
// into a date serial ("46204" for 7-A), a number with blanks inside, a phone with letters or other
// signs, a number that occurs twice in the file. A row with a number and a name but an empty class
// in a file with a class column is a student not placed yet: kept aside (unplaced), not a problem.
namespace Roster {

RosterFile interpret(const TextRows &rows, const QString &lineWord = QStringLiteral("line"));

// A workbook's sheets, each with its name, read as one roster.
struct Sheet
{
    QString name;
    TextRows rows;
    bool hidden = false; // hidden in the workbook: not read, and named in the warnings
};
RosterFile interpretSheets(const QList<Sheet> &sheets);

// Reads ROSTER.csv (also .txt) or ROSTER.xlsx (its first worksheet). Throws AppError when the
// file cannot be read at all; problems with its content are in the result.
RosterFile read(const QString &path);

// The cleaning rules, one value at a time. A problem is put into *problem (empty when none).
QString cleanNumber(const QString &cell, QString *problem);
QString cleanPhone(const QString &cell, QString *problem);
QString cleanName(const QString &cell);
// "L" or "P" from L, P, Laki-laki, Perempuan (any case); empty for an empty cell; else *problem.
QString cleanGender(const QString &cell, QString *problem);
// The phones of a cell: one, or more written side by side ("0812... / 0813...").
QStringList splitPhones(const QString &cell);

} // namespace Roster
