#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseLanguage;

// A month's attendance as the recap report shows it: per class, one row per student with a mark
// for each day of the month and the month's totals, which are read from the saved query
// QRHitungRekap (so they are the numbers the SMS summary gives).
//
// Day marks: "H" (hadir) on a day the recap row marks present, else the day sheet's "S" (sakit),
// "I" (izin) or "A" (alpha); "-" on a day whose sheet has no mark; blank on a day without a sheet.
struct RecapStudent
{
    QString number;
    QString name;
    QStringList marks; // one per day of the month
    int present = 0;   // Masuk
    int sick = 0;      // Sakit
    int excused = 0;   // Izin
    int absent = 0;    // Alpha
};

struct RecapClass
{
    QString name;
    QList<RecapStudent> students;
};

struct MonthlyRecap
{
    QString monthKey;   // as the database writes it: "Desember-2026"
    QDate firstDay;     // the month's first day
    QString schoolYear; // of the students' enrolments, e.g. "2026/2027"
    QString schoolName; // the school's own name, empty while none is set
    bool blank = false; // no sheets that month: the current year's students with empty days
    QList<RecapClass> classes;

    int days() const { return firstDay.daysInMonth(); }
    // The line under the title: the school, the school year and the class.
    QString subtitle(const QString &className) const;
};

namespace MonthlyRecapReader {

// The first day of the month a text names: "Desember-2026" or "December-2026" (either language,
// any case) or "2026-12".
std::optional<QDate> parseMonth(const QString &text);

// The recap of a month, of one class (any case) or, with an empty className, of all. Throws
// AppError when the month or the class has no recap rows.
MonthlyRecap read(const QString &connectionName, const QDate &month, const QString &className = {});

} // namespace MonthlyRecapReader
