#pragma once

// What hadirama-admin's commands share: their arguments as parsed, what they run with, how they
// say a wrong argument or a failure, the checks of dates, months and years, and each command's
// check and run (in databasecommands, rollcommands, officecommands, reportcommands and
// usercommands), which the table in admincommands names.

#include <QCommandLineParser>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

class Clock;

namespace AdminCommands {

// A command's arguments as the parser read them, or the error for the usage.
struct Invocation
{
    QString command;
    QStringList positional; // the needed ones first, then the one it may take
    QCommandLineParser parser;
    QSet<QString> known; // the names of the command's options
    bool help = false;   // COMMAND --help
    // An option of another command reads as not given.
    QString value(const QString &name) const { return known.contains(name) ? parser.value(name) : QString(); }
    QStringList values(const QString &name) const { return known.contains(name) ? parser.values(name) : QStringList(); }
    bool isSet(const QString &name) const { return known.contains(name) && parser.isSet(name); }
};

// What a command runs with: its arguments as parsed, the database (PATH, the first positional
// argument) on the connection named, the clock, and where its output and its errors go.
struct Context
{
    const Invocation &call;
    QString path;
    QString connection;
    const Clock &clock;
    QTextStream &out;
    QTextStream &err;
};

// A command's options as the parser read them, by name (an option of another command reads as
// not given), and the few that are read together.
class Arguments
{
public:
    explicit Arguments(const Invocation &call) : m_call(call) {}
    QString value(const QString &name) const { return m_call.value(name); }
    QStringList values(const QString &name) const { return m_call.values(name); }
    bool isSet(const QString &name) const { return m_call.isSet(name); }
    // The positional argument after PATH (import's roster), or empty.
    QString second() const { return m_call.positional.value(1); }
    // The one after it (user's account NAME), or empty.
    QString third() const { return m_call.positional.value(2); }
    // excuse: "sakit", "izin" or "clear", the last of them given; and how many were given (one at most).
    QString excuseKind() const;
    int excuseKinds() const;
    // class: a homeroom teacher is being set (--teacher or --nip).
    bool teacherGiven() const { return isSet(QStringLiteral("teacher")) || isSet(QStringLiteral("nip")); }
    // school: the school's options given, by name; an empty value clears one.
    QHash<QString, QString> office() const;

private:
    const Invocation &m_call;
};

// Options whose value is a whole number, and those an empty value removes.
extern const QStringList CountOptions;
extern const QStringList MayBeEmpty;

QCommandLineOption valued(const QStringList &names, const QString &valueName);
// The option as it is typed: -o, --month.
QString dashed(const QString &name);
int fail(const Context &c, const QString &message);
int usage(QTextStream &err, const QString &command, const QString &message);
int usage(const Context &c, const QString &message);
bool countOf(const Invocation &call, const QString &name, int fallback, int *value, QString *error);
bool isDate(const QString &text);
QString notADate(const QString &text);
QString checkMonth(const QString &command, const QString &month);
QString checkYear(const QString &year);

// What the options of each command say together: an error for the usage, or nothing.
QString checkImport(const Arguments &a);
QString checkYearCommand(const Arguments &a);
QString checkPromote(const Arguments &a);
QString checkStudents(const Arguments &a);
QString checkClass(const Arguments &a);
QString checkLeave(const Arguments &a);
QString checkReport(const Arguments &a);
QString checkForm(const Arguments &a);
QString checkLate(const Arguments &a);
QString checkAbsent(const Arguments &a);
QString checkSemester(const Arguments &a);
QString checkSchool(const Arguments &a);
QString checkRemoveDay(const Arguments &a);
QString checkCards(const Arguments &a);
QString checkExcuse(const Arguments &a);
QString checkUser(const Arguments &a);

// Each command's run, on the database PATH opened for it (or opening what it needs itself).
int backupOrRestore(const Context &c, const Arguments &);
int upgrade(const Context &c, const Arguments &);
int copy(const Context &c, const Arguments &);
int create(const Context &c, const Arguments &);
int importRoster(const Context &c, const Arguments &a);
int schoolYear(const Context &c, const Arguments &a);
int listStudents(const Context &c, const Arguments &a);
int classes(const Context &c, const Arguments &a);
int promote(const Context &c, const Arguments &a);
int leave(const Context &c, const Arguments &a);
int school(const Context &c, const Arguments &a);
int form(const Context &c, const Arguments &a);
int late(const Context &c, const Arguments &a);
int absent(const Context &c, const Arguments &a);
int semester(const Context &c, const Arguments &a);
int holiday(const Context &c, const Arguments &a);
int removeDay(const Context &c, const Arguments &a);
int cards(const Context &c, const Arguments &a);
int excuse(const Context &c, const Arguments &a);
int report(const Context &c, const Arguments &a);
int user(const Context &c, const Arguments &a);

} // namespace AdminCommands
