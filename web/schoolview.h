#pragma once

#include "common/schoolidentity.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct MonthlyForm;

// What the web page reads of the school, as plain values: the classes of the current school year,
// a class's day (each student with his arrival, late or not, his excuse with its note and who
// recorded it, or not here yet), every class's day at a glance, and the students to watch over a
// month. The students are those on the current roll (one who has left is not). Throws AppError.
namespace SchoolView {

struct Pupil
{
    int kodeperiode = 0;
    QString number;
    QString name;
    QString arrival; // "07.12.30", empty when not here (yet)
    bool late = false;
    QString excuse; // "sakit" or "izin", empty for none
    QString note;   // the excuse's note
    QString source; // "sms" or "staf"
    QString by;     // the web page's account that recorded it, or empty

    bool present() const { return !arrival.isEmpty(); }
};

struct ClassDay
{
    QString name;
    QList<Pupil> pupils; // by name
    int present = 0, late = 0, sick = 0, excused = 0, notHere = 0;
    QString dayOff; // why date is no school day, or empty
};

// The classes of the current school year, by name.
QStringList classes(const QString &connectionName);
// The class named (matched without case) as it is written, or empty when there is none.
QString classNamed(const QString &connectionName, const QString &name);
ClassDay classDay(const QString &connectionName, const QString &className, const QDate &date,
                  const SchoolOffice &office);
// Every class's day, counts only (no pupils).
QList<ClassDay> schoolDay(const QString &connectionName, const QDate &date, const SchoolOffice &office);

// The early-warning thresholds the principal sets (hadirama_setting 'peringatan_*').
struct Thresholds
{
    int absentInRow = 3;   // school days absent without an excuse, one after another
    int percentBelow = 90; // the month's attendance under it
    int lateTimes = 3;     // late this often or more in the month
    // Each in its range: days and times 1 to 31, the percentage 1 to 100.
    bool valid() const;
    // A setting out of its range is read as the default.
    static Thresholds read(const QString &connectionName);
    void write(const QString &connectionName) const;
};

struct Warning
{
    QString className;
    QString number;
    QString name;
    int longestAbsentRun = 0; // school days alpha in a row
    double percent = 0;
    int late = 0;
    QStringList reasons; // in the page's words, one a threshold crossed
};

// The students of the month's form who cross a threshold, by class and name: counted on school days
// only (the form's effective days), never one who left in the month.
QList<Warning> warnings(const MonthlyForm &form, const Thresholds &t);

} // namespace SchoolView
