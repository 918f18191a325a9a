#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The new school year: every class of a year moves up a grade into the next year ("7A" -> "8A",
// "VII A" -> "VIII A", "Kelas 7A" -> "Kelas 8A", "X IPA 1" -> "XI IPA 1"); the last grade of a
// school (6, 9 or 12) leaves. The office reads the plan first and may name a class's next class
// itself or make it leave. The students are enrolled anew in the next year; the year they leave,
// with its attendance, stays as it is.
namespace Promotion {

struct Step
{
    QString from;
    QString to; // empty: the class leaves
    int students = 0;
    bool newClass = false; // the next class is made
};

struct Plan
{
    QString fromYear;
    QString toYear;
    bool newYear = false;
    QList<Step> steps;
    QStringList problems;    // classes without a next class: nothing is written while there are any
    int alreadyEnrolled = 0; // students enrolled in the next year already (left as they are)
    int promoted() const;    // students who move up
    int leaving() const;     // students of the last grade
    QString text() const;    // the plan as the office reads it
};

// The class a class's grade leads to: the next grade written the same way; empty when it is the
// last grade; nothing when the name carries no grade.
std::optional<QString> nextClass(const QString &className);
// The grade a class's name carries (7 for "7A", "VII A", "Kelas 7A"); 0 when it carries none.
int gradeOf(const QString &className);

// The plan, with the office's own next classes (from -> to; an empty to: leaves). Throws AppError.
Plan plan(const QString &connectionName, const QString &fromYear, const QString &toYear,
          const QHash<QString, QString> &chosen);

// Writes the plan in one transaction; how many students were enrolled. Throws AppError.
int apply(const QString &connectionName, const Plan &plan);

} // namespace Promotion
