#pragma once

#include "admin/rosterfile.h"

#include <QList>
#include <QString>

#include <optional>

// School years ("2026/2027") and their rosters, as hadirama-admin keeps them.
namespace SchoolYears {

// "2026/2027": four digits, a slash, the next year.
bool isValidName(const QString &name);

// The key of a year, if the database has it.
std::optional<int> find(const QString &connectionName, const QString &name);
// The key of a year, made when missing (*created says whether it was).
int findOrCreate(const QString &connectionName, const QString &name, bool *created = nullptr);

// The current year (the row kode = 1 of tsthnpelajaran), if one is set.
std::optional<int> current(const QString &connectionName);
QString name(const QString &connectionName, int kode);
// Makes a year the current one, creating it when missing (*created says whether it was); returns
// the name of the year that was current before (empty when none was). One transaction.
QString makeCurrent(const QString &connectionName, const QString &name, bool *created = nullptr);

struct Year
{
    QString name;
    bool current = false;
    int students = 0;
};
QList<Year> list(const QString &connectionName);

// The students enrolled in a year, by class, name and number (line is 0).
QList<RosterEntry> roster(const QString &connectionName, int yearKode);

} // namespace SchoolYears
