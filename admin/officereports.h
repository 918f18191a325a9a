#pragma once

#include "common/schoolidentity.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the school office reads and does beside the monthly form: the day's absentee list for the
// homeroom teachers, the month's lateness, the semester's totals for the report cards, and the
// removal of a day made by mistake. Every function throws AppError.

// The day's absentees of a class: who is alpha, sakit, izin, and who came late.
struct AbsentStudent
{
    QString number;
    QString name;
    QString detail; // the excuse's note, or the arrival time of one who came late
};

struct AbsentClass
{
    QString name;
    QString teacher;
    int students = 0;
    QList<AbsentStudent> alpha;
    QList<AbsentStudent> sick;
    QList<AbsentStudent> excused;
    QList<AbsentStudent> late;
};

struct AbsenteeList
{
    QDate date;
    QString schoolName;
    bool hasSheets = false; // false: the day's sheets are not made (nobody is listed)
    bool isToday = true;    // the list is of today (else a day whose sheets were never made)
    QString holiday;        // why the day is no school day (a holiday's name, "hari Minggu")
    QList<AbsentClass> classes;

    // A plain text, a block a class, for a script to send on (an SMS, a chat message).
    QString text() const;
};

namespace Absentees {
// today: the day the list is made, which tells a day without sheets yet from a past day without any.
AbsenteeList read(const QString &connectionName, const QDate &date, const QString &className = {},
                  const QDate &today = QDate::currentDate());
void writePdf(const AbsenteeList &list, const QString &path); // portrait A4, a class a page
} // namespace Absentees

// The month's late arrivals: a row a student who came late at least once.
struct LateStudent
{
    QString className;
    QString number;
    QString name;
    QStringList arrivals; // "3 07.12.05": the day and the time
};

namespace Lateness {
// Throws AppError when the school's start time is not set.
QList<LateStudent> read(const QString &connectionName, const QDate &month, const QString &className = {});
QString text(const QList<LateStudent> &late, const SchoolOffice &office); // tab-separated, a line a student
void writeCsv(const QList<LateStudent> &late, const QString &path);
} // namespace Lateness

// A semester's totals for the report cards (e-Rapor): a row a student of the year.
struct SemesterRow
{
    QString number;
    QString nisn;
    QString name;
    QString className;
    int sick = 0;
    int excused = 0;
    int absent = 0; // tanpa keterangan
};

namespace SemesterTotals {
// Semester 1: July to December of the year's first calendar year; 2: January to June of its second.
std::pair<QDate, QDate> range(const QString &yearName, int semester);
QList<SemesterRow> read(const QString &connectionName, const QString &yearName, int semester);
void writeXlsx(const QList<SemesterRow> &rows, const QString &title, const QString &path);
} // namespace SemesterTotals

// A day's sheets made by mistake (the Create button pressed on a holiday): its day rows go, the
// month's recap rows lose the day (and go when nothing else of the month is in them), its excuses
// wait again. Returns how many day rows went.
namespace DayRemoval {
int remove(const QString &connectionName, const QDate &date);
}
