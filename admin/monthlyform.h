#pragma once

#include "common/schoolidentity.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The monthly attendance form the office hands the principal and the education office: per class
// a row per student with the day marks, Masuk, Sakit, Izin, Alpha, the days late, the share of
// effective days present and the excuse notes; per day the totals; the class's homeroom teacher;
// and the school's letterhead and signatures. Its figures are counted from the day rows
// (tabsenharian) of the effective days only: the days with sheets that are not holidays (a month
// without sheets yet: Monday to Saturday, holidays out).
//
// Day marks: "H" present, "T" present but late, "S" sakit, "I" izin, "A" alpha, "-" a sheet without
// a mark; blank on a day without his row; "L" on a holiday.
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
    QStringList notes; // "3 S demam": the day, the mark, the note

    // The share of the effective days he was present, in percent; 0 without rows.
    double percent() const { return days > 0 ? 100.0 * present / days : 0.0; }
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

    int count(const QString &gender) const;
    FormDayTotals totals() const; // over the students
    double percent() const;       // present of all rows
};

struct MonthlyForm
{
    QDate firstDay;
    QString schoolYear; // "2026/2027"
    QString schoolName;
    SchoolOffice office;
    QMap<int, QString> holidays; // day of month -> the holiday's name
    QList<int> effectiveDays;    // days of month
    bool final = false;          // made final: the staff no longer change its days
    QList<FormClass> classes;

    int days() const { return firstDay.daysInMonth(); }
    // The school's summary: a row a class (No, Kelas, Wali Kelas, L, P, Jumlah Siswa, Hadir, Sakit,
    // Izin, Alpha, Terlambat, % Kehadiran) and the school's total row last ("", "Jumlah", "", ...).
    QList<QStringList> summary() const;
    QString monthTitle() const;    // "DESEMBER 2026"
    QString semesterTitle() const; // "Semester Ganjil (1)"
    // "Sleman, 31 Desember 2026": the place and the day the form is signed.
    QString signatureLine(const QDate &signedOn) const;
};

namespace MonthlyFormReader {

// The school year a month belongs to: July to June ("2026/2027" for December 2026 and June 2027).
QString schoolYearOf(const QDate &month);

// The form of a month, of one class (any case) or every class of the month's school year (else of
// the current year). Throws AppError for a class that is not there (naming the classes there are).
MonthlyForm read(const QString &connectionName, const QDate &month, const QString &className = {});

} // namespace MonthlyFormReader

// The classes a database has, for an error that names a class that is not there:
// "there is no class '7Z'; the classes are 7A, 7B".
QString noSuchClass(const QString &connectionName, const QString &className);
