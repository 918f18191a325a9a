#pragma once

#include "common/schoolidentity.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The monthly attendance form the office hands the principal and the education office: per class
// a row per student with the day marks, Masuk, Sakit, Izin, Alpha, the days late, the share of
// effective days present and the excuse notes; per day the totals; the class's homeroom teacher
// of that school year; the class's roll over the month (at the start, joined, left, at the end);
// and the school's letterhead and signatures. Its figures are counted from the day rows
// (tabsenharian) of the effective days only: the school's days (its week, holidays out) up to the
// month's end, or in a month not over yet up to the last day with sheets. A row on a day off (a
// Saturday's sheets made by mistake in a five-day school) counts for nothing. A student counts
// from the day he joined to the day before he left; one who left before the month is not on it.
// A final month is printed with the classes and teachers it had when it was made final.
//
// Day marks: "H" present, "T" present but late, "S" sakit, "I" izin, "A" alpha, "-" a sheet without
// a mark; blank on a day without his row or off his roll; "L" on a day off.
struct FormStudent
{
    QString number;
    QString nisn;
    QString name;
    QString gender; // "L", "P" or empty
    QStringList marks;
    int present = 0;
    int sick = 0;
    int excused = 0;
    int absent = 0;
    int late = 0;
    int days = 0;      // effective days he has a row on
    QStringList notes; // "3 S: demam", "19–23 S: surat dokter": the days, the mark, the note
    QDate joined;      // the day he joined in the month, else invalid
    QDate left;        // the day he left in the month (off the roll from it), else invalid

    // The share of the effective days he was present, in percent; 0 without rows.
    double percent() const { return days > 0 ? 100.0 * present / days : 0.0; }
};

// Students by sex, as the forms count the roll.
struct RollCount
{
    int male = 0;
    int female = 0;
    int other = 0; // no sex recorded
    int total() const { return male + female + other; }
    void add(const QString &gender);
    RollCount &operator+=(const RollCount &o);
};

struct FormDayTotals
{
    int present = 0;
    int sick = 0;
    int excused = 0;
    int absent = 0;
    int late = 0;
};

struct FormClass
{
    QString name;
    QString teacher; // wali kelas, empty while none is set
    QString teacherNip;
    QList<FormStudent> students;
    QList<FormDayTotals> days; // one per day of the month
    // the roll over the month: at its first day, joined after it, left in it, at its end
    RollCount atStart, joined, left, atEnd;

    int count(const QString &gender) const;
    FormDayTotals totals() const; // over the students
    double percent() const;       // present of all rows
    int rowDays() const;          // the effective days of all its students' rows
};

struct MonthlyForm
{
    QDate firstDay;
    QString schoolYear; // "2026/2027"
    QString schoolName;
    SchoolOffice office;
    QMap<int, QString> holidays; // day of month -> the holiday's name
    QList<int> effectiveDays;    // days of month
    QMap<int, QString> daysOff;  // day of month -> why it is no school day (holidays, weekends)
    int weekDays = 6;            // the school's week: 5 or 6 days
    QImage logo;                 // the school's logo for the letterhead, null when none
    bool final = false;          // made final: its days are no longer changed
    QList<FormClass> classes;

    int days() const { return firstDay.daysInMonth(); }
    // The school's summary: a row a class (No, Kelas, Wali Kelas, L, P, Jumlah Siswa, Hadir, Sakit,
    // Izin, Alpha, Terlambat, % Hadir, % Tidak Hadir), after each grade's classes its subtotal
    // ("", "Jumlah kelas 7", "", ...) when the school has classes of several grades, and the
    // school's total row last ("", "Jumlah", "", ...).
    QList<QStringList> summary() const;
    bool isDayOff(int day) const { return daysOff.contains(day); }
    QString monthTitle() const;    // "DESEMBER 2026"
    QString semesterTitle() const; // "Semester Ganjil (1)"
    // "Sleman, 31 Desember 2026": the place and the day the form is signed.
    QString signatureLine(const QDate &signedOn) const;
    // The school's roll over the month, all classes together: sum(&FormClass::atStart), ...
    RollCount sum(RollCount FormClass::*count) const;
};

// "awal bulan 40 (L 21, P 19), masuk 1, keluar 2, akhir bulan 39 (L 20, P 19)".
QString movementText(const RollCount &atStart, const RollCount &joined, const RollCount &left, const RollCount &atEnd);

namespace MonthlyFormReader {

// The school year a month belongs to: July to June ("2026/2027" for December 2026 and June 2027).
QString schoolYearOf(const QDate &month);

// The form of a month, of one class (any case) or every class of the month's school year (else of
// the current year). today decides whether the month is over (an invalid date: it is). Throws
// AppError for a class that is not there (naming the classes there are).
MonthlyForm read(const QString &connectionName, const QDate &month, const QString &className = {},
                 const QDate &today = {});

} // namespace MonthlyFormReader

// The classes a database has, for an error that names a class that is not there:
// "there is no class '7Z'; the classes are 7A, 7B".
QString noSuchClass(const QString &connectionName, const QString &className);
