#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The school's roll over a year: a student who leaves (mutasi keluar) is off it from the day he
// left (tperiode.keluar): the forms, the absentee and lateness lists, the semester totals, the
// promotion, the station and the SMS centre leave him out from that day; his attendance before it
// stays. Every function runs inside the caller's write transaction and throws AppError.
namespace SchoolRoll {

struct Student
{
    int kodeperiode = 0;
    QString number;
    QString name;
    QString className;
    QDate joined; // invalid: from the year's start
    QDate left;   // invalid: on the roll
    QString reason;
};

// A day of tmutasi (masuk, keluar) as stored; invalid for NULL.
QDate dateOf(const QVariant &value);
// Whether a student who joined on joined and left on left (either invalid: not at all) was on the
// roll on date: from the day he joined to the day before he left.
inline bool onRoll(const QDate &joined, const QDate &left, const QDate &date)
{
    return (!joined.isValid() || joined <= date) && (!left.isValid() || date < left);
}

// The student of the current school year with the number, on the roll or not; throws when none.
Student find(const QString &connectionName, const QString &number);

// Records that the enrolment left on date (from that day he is off the roll). The day rows the
// sheets made for him from that day on without an arrival or an excuse go. Refused for a date in
// or before a final month, before he joined, or when he left already.
void leave(const QString &connectionName, const Student &student, const QDate &date, const QString &reason,
           const QDate &today);

// Puts a student who left back on the roll. Refused when his leaving lies in a final month.
void undo(const QString &connectionName, const Student &student, const QDate &today);

} // namespace SchoolRoll
