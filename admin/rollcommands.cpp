// The commands of the school's roll: import, year, students, class, promote, leave.

#include "admin/commandsupport.h"

#include "admin/databasebackup.h"
#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "admin/monthlyrecap.h"
#include "admin/officereports.h"
#include "admin/promotion.h"
#include "admin/recapreport.h"
#include "admin/rosterexport.h"
#include "admin/rosterfile.h"
#include "admin/rosterimport.h"
#include "admin/schoollogo.h"
#include "admin/schoolroll.h"
#include "admin/schoolyears.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/schema.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"

#include <QFileInfo>
#include <QHash>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace AdminCommands {

// a.second() is the roster file; --missing-left, when given, must be a date, and --year is
// required and must pass checkYear.
QString checkImport(const Arguments &a)
{
    if (!a.value(u"missing-left"_s).isEmpty() && !isDate(a.value(u"missing-left"_s)))
        return notADate(a.value(u"missing-left"_s));
    if (a.second().isEmpty())
        return u"import needs a roster file (ROSTER.csv or ROSTER.xlsx)"_s;
    if (a.value(u"year"_s).isEmpty())
        return u"import needs --year, the school year the roster is for (e.g. 2026/2027)"_s;
    return checkYear(a.value(u"year"_s));
}

QString checkYearCommand(const Arguments &a)
{
    // --create needs a year to make; without --current, checkYear sees an empty value.
    if (a.isSet(u"create"_s) && a.value(u"current"_s).isEmpty())
        return u"--create goes with --current YEAR"_s;
    return checkYear(a.value(u"current"_s));
}

QString checkPromote(const Arguments &a)
{
    if (a.value(u"from"_s).isEmpty() || a.value(u"to"_s).isEmpty())
        return u"promote needs --from and --to, e.g. --from 2026/2027 --to 2027/2028"_s;
    // Both names must be valid school years before they are compared, so an invalid pair reports
    // the bad name, not the sameness.
    for (const QString &y : {a.value(u"from"_s), a.value(u"to"_s)}) {
        if (!SchoolYears::isValidName(y))
            return u"%1 is not a school year: write it as 2026/2027"_s.arg(y);
    }
    if (a.value(u"from"_s) == a.value(u"to"_s))
        return u"promote needs two different years"_s;
    for (const QString &m : a.values(u"map"_s)) {
        // Each --map needs a non-blank class on both sides of the first '='; section(u'=', 1)
        // keeps everything after it, so "7A=8=A" maps 7A to "8=A", while "7A=" and "=8A" fail.
        if (!m.contains(u'=') || m.section(u'=', 0, 0).trimmed().isEmpty() || m.section(u'=', 1).trimmed().isEmpty())
            return u"--map takes CLASS=NEXT, e.g. --map \"7A=8A\", not '%1'"_s.arg(m);
    }
    return {};
}

QString checkStudents(const Arguments &a)
{
    if (const QString error = checkYear(a.value(u"year"_s)); !error.isEmpty())
        return error;
    if (!a.value(u"o"_s).isEmpty() && !RosterExport::canWrite(a.value(u"o"_s)))
        return u"-o takes a file ending in .csv or .xlsx"_s;
    return {};
}

QString checkClass(const Arguments &a)
{
    return checkYear(a.value(u"year"_s));
}

QString checkLeave(const Arguments &a)
{
    // Exactly one --number, and exactly one of --date and --undo.
    if (a.values(u"number"_s).size() != 1)
        return u"leave needs one --number"_s;
    if (a.isSet(u"undo"_s) && !a.value(u"date"_s).isEmpty())
        return u"leave takes --date or --undo"_s;
    if (!a.isSet(u"undo"_s) && a.value(u"date"_s).isEmpty())
        return u"leave needs --date, the first day the student is no longer at the school"_s;
    if (!a.value(u"date"_s).isEmpty() && !isDate(a.value(u"date"_s)))
        return notADate(a.value(u"date"_s));
    return {};
}

// Reads the roster, opens the database at the context's path, and runs RosterImport with the
// options below.
int importRoster(const Context &c, const Arguments &a)
{
    const QString &path = c.path;
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    QTextStream &out = c.out;
    QTextStream &err = c.err;
    // The roster is read before the database is opened, so a file that cannot be read stops the
    // command first.
    const RosterFile file = Roster::read(a.second());
    DatabaseFile::open(path, connection);
    ImportOptions options;
    options.year = a.value(u"year"_s);
    options.photoFolder = a.value(u"photos"_s);
    options.dryRun = a.isSet(u"dry-run"_s);
    options.today = clock.now().date();
    options.missingLeft = ValueForms::isoDate(a.value(u"missing-left"_s));
    // With dryRun set the same run reports what it would do; the messages below switch their
    // wording on --dry-run.
    const ImportResult result = RosterImport(connection).run(file, options);
    const QString name = QFileInfo(a.second()).fileName();
    // Any problem stops the command with exit code 1: every problem is listed on err and none of
    // the notes, warnings or summary below are printed.
    if (!result.problems.isEmpty()) {
        for (const RosterProblem &p : result.problems) {
            err << name;
            // A location is added only when the problem has a line above 0 or a sheet name.
            if (p.line > 0 || !p.sheet.isEmpty())
                err << ' ' << file.where(p.sheet, p.line);
            err << ": " << p.text << '\n';
        }
        err << "hadirama-admin: nothing was imported: " << result.problems.size()
            << (result.problems.size() == 1 ? " problem" : " problems") << " in " << name << '\n';
        return 1;
    }
    for (const QString &note : result.notes)
        out << note << '\n';
    // The file's own warnings are printed only once the import had no problems.
    for (const RosterProblem &w : file.warnings)
        err << name << ' ' << file.where(w.sheet, w.line) << ": " << w.text << '\n';
    if (!file.unplaced.isEmpty()) {
        // new pupils the school has not put in a class yet: named, and left out until they have one
        err << name << ": " << file.unplaced.size()
            << (file.unplaced.size() == 1 ? " student has no class yet" : " students have no class yet") << " and "
            << (a.isSet(u"dry-run"_s) ? "would be" : "were") << " left out of every class (import them again once "
            << (file.unplaced.size() == 1 ? "he has one" : "they have one") << "):\n";
        for (const RosterEntry &e : file.unplaced)
            err << "  " << file.where(e.sheet, e.line) << ": " << e.number << ' ' << e.name << '\n';
    }
    for (const QString &warning : result.warnings)
        err << name << ' ' << warning << '\n';
    // Prefix that turns the reports below into what a dry run would do.
    const QString would = a.isSet(u"dry-run"_s) ? u"would be "_s : QString();
    if (result.newYear)
        out << "the school year " << a.value(u"year"_s) << ' ' << would << "made\n";
    if (!result.newClasses.isEmpty())
        out << "new classes " << would << "made: " << result.newClasses.join(u", "_s) << '\n';
    if (result.madeCurrent)
        out << a.value(u"year"_s) << ' ' << (a.isSet(u"dry-run"_s) ? "would become" : "is now")
            << " the current school year\n";
    if (!a.value(u"photos"_s).isEmpty())
        out << "photos " << (a.isSet(u"dry-run"_s) ? "to store" : "stored") << ": " << result.photos << '\n';
    if (a.isSet(u"dry-run"_s))
        out << "dry run, nothing was written: " << name << " gives " << a.value(u"year"_s) << ": " << result.summary()
            << '\n';
    else
        out << "imported " << name << " into " << a.value(u"year"_s) << ": " << result.summary() << '\n';
    return 0;
}

int schoolYear(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    QTextStream &out = c.out;
    // With --current the command sets the current year and prints nothing else; without it, it
    // lists the years.
    if (!a.value(u"current"_s).isEmpty()) {
        // Without --create an unknown year is refused, and the message names the years the
        // database has, if any.
        if (!a.isSet(u"create"_s) && !SchoolYears::find(connection, a.value(u"current"_s))) {
            QStringList names;
            for (const SchoolYears::Year &y : SchoolYears::list(connection))
                names << y.name;
            throw AppError(u"the database has no school year %1%2; give --create to make it"_s.arg(
                a.value(u"current"_s), names.isEmpty() ? QString() : u" (it has "_s + names.join(u", "_s) + u')'));
        }
        bool created = false;
        // makeCurrent returns the year that was current before and sets created when it had to
        // make the year.
        const QString before = SchoolYears::makeCurrent(connection, a.value(u"current"_s), &created);
        out << a.value(u"current"_s) << (created ? " was made and" : "") << " is now the current school year";
        // The previous year is named only when there was one and it differs.
        if (!before.isEmpty() && before != a.value(u"current"_s))
            out << " (it was " << before << ')';
        out << '\n';
        return 0;
    }
    const QList<SchoolYears::Year> years = SchoolYears::list(connection);
    if (years.isEmpty())
        out << "no school years yet; import a roster with --year, or set one with --current\n";
    // One tab-separated line per year, with "current" appended to the current one.
    for (const SchoolYears::Year &y : years)
        out << y.name << '\t' << y.students << " students" << (y.current ? "\tcurrent" : "") << '\n';
    return 0;
}

int listStudents(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    QTextStream &out = c.out;
    std::optional<int> year;
    QString yearName = a.value(u"year"_s);
    // yearName is looked up for the current year so the summary names it; a given --year is echoed
    // as typed.
    if (a.value(u"year"_s).isEmpty()) {
        year = SchoolYears::current(connection);
        if (!year)
            throw AppError(u"the database has no current school year; name one with --year"_s);
        yearName = SchoolYears::name(connection, *year);
    } else {
        year = SchoolYears::find(connection, a.value(u"year"_s));
        if (!year)
            throw AppError(u"the database has no school year %1"_s.arg(a.value(u"year"_s)));
    }
    const QList<RosterEntry> entries = SchoolYears::roster(connection, *year);
    // With -o the roster goes to a file through RosterExport and nothing is printed per student.
    if (!a.value(u"o"_s).isEmpty()) {
        RosterExport::write(entries, a.value(u"o"_s));
        out << "wrote the " << entries.size() << " students of " << yearName << " to " << a.value(u"o"_s) << '\n';
        return 0;
    }
    // a spreadsheet opening the list takes a cell beginning with = + - @ for a formula: such a text
    // gets the apostrophe the import takes away again (a phone's + stays: it is a number)
    const auto cell = [](const QString &text) {
        return !text.isEmpty() && QStringView(u"=+-@").contains(text.front()) ? u'\'' + text : text;
    };
    for (const RosterEntry &e : entries) {
        // A phone of only digits, '+' and spaces is printed as it is; any other phone goes through
        // cell, so "-123" gets an apostrophe.
        const bool phoneIsNumber = std::all_of(e.phone.cbegin(), e.phone.cend(),
                                               [](QChar c) { return c.isDigit() || c == u'+' || c == u' '; });
        out << cell(e.number) << '\t' << cell(e.name) << '\t' << cell(e.className) << '\t'
            << (phoneIsNumber ? e.phone : cell(e.phone)) << '\n';
    }
    return 0;
}

int classes(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    // The class name is positional argument 1; without it the command only lists classes.
    const QString className = c.call.positional.value(1);
    QTextStream &out = c.out;
    // Without --year the current year is used; only an explicitly named year that is missing fails
    // here, a missing current year only when a teacher is to be set.
    const std::optional<int> year = a.value(u"year"_s).isEmpty() ? SchoolYears::current(connection)
                                                                 : SchoolYears::find(connection, a.value(u"year"_s));
    if (!a.value(u"year"_s).isEmpty() && !year)
        throw AppError(u"the database has no school year %1"_s.arg(a.value(u"year"_s)));
    if (!className.isEmpty()) {
        // A class name without the teacher options is refused rather than listed alone.
        if (!a.teacherGiven())
            throw AppError(u"give --teacher (and --nip) to set the homeroom teacher of %1"_s.arg(className));
        if (!year)
            throw AppError(u"the database has no current school year; name one with --year"_s);
        // The class is matched by namakelas exactly as given; an unknown name ends the command.
        const QVariant kode = SqlStatement::scalar(connection, u"SELECT kodekelas FROM tkelas WHERE namakelas = :k"_s,
                                                   {{u"k"_s, className}});
        if (!kode.isValid())
            throw AppError(noSuchClass(connection, className));
        // a teacher signs the months of his year: next year's teacher leaves this year's forms
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            // The year's row for the class is always deleted first, so at most one row remains
            // afterwards and giving both options blank clears the teacher.
            SqlStatement::run(connection, u"DELETE FROM twalikelas WHERE kodekelas = :k AND kodethnpelajaran = :y"_s,
                              {{u"k"_s, kode}, {u"y"_s, *year}})
                .finish();
            // A blank option is stored as a null string, so the teacher can be set without a NIP
            // or the other way round.
            if (!a.value(u"teacher"_s).trimmed().isEmpty() || !a.value(u"nip"_s).trimmed().isEmpty())
                SqlStatement::run(
                    connection,
                    u"INSERT INTO twalikelas (kodekelas, kodethnpelajaran, walikelas, nipwali) VALUES "
                    "(:k, :y, :w, :nip)"_s,
                    {{u"k"_s, kode},
                     {u"y"_s, *year},
                     {u"w"_s, a.value(u"teacher"_s).trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                        : QVariant(a.value(u"teacher"_s).trimmed())},
                     {u"nip"_s, a.value(u"nip"_s).trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                      : QVariant(a.value(u"nip"_s).trimmed())}})
                    .finish();
            transaction.commit();
            return 0;
        });
    }
    // Lists every class with its teacher and NIP for the year, empty when none, and counts its
    // tperiode rows of that year that have no tmutasi row with keluar set.
    QSqlQuery q =
        SqlStatement::run(connection,
                          u"SELECT k.namakelas, coalesce(w.walikelas, ''), coalesce(w.nipwali, ''), (SELECT "
                          "count(*) FROM tperiode p WHERE p.kodekelas = k.kodekelas AND "
                          "p.kodethnpelajaran = :y AND NOT EXISTS (SELECT 1 FROM tmutasi m WHERE m.kodeperiode = "
                          "p.kodeperiode AND m.keluar IS NOT NULL)) FROM tkelas k LEFT JOIN twalikelas "
                          "w ON w.kodekelas = k.kodekelas AND w.kodethnpelajaran = :y ORDER BY k.namakelas"_s,
                          {{u"y"_s, year.value_or(-1)}});
    while (q.next()) {
        // With a class name given, only that class is printed, matched case-insensitively, after
        // any change above.
        if (!className.isEmpty() && q.value(0).toString().compare(className, Qt::CaseInsensitive) != 0)
            continue;
        out << q.value(0).toString() << '\t' << q.value(3).toInt() << " students\t"
            << (q.value(1).toString().isEmpty() ? u"no homeroom teacher"_s : q.value(1).toString())
            << (q.value(2).toString().isEmpty() ? QString() : u"\tNIP "_s + q.value(2).toString()) << '\n';
    }
    return 0;
}

int promote(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    QHash<QString, QString> chosen;
    // A later entry replaces an earlier one for the same class, and --leave is inserted after
    // every --map, so "--map 7A=8A --leave 7A" leaves 7A mapped to an empty name.
    for (const QString &m : a.values(u"map"_s))
        chosen.insert(m.section(u'=', 0, 0).trimmed(), m.section(u'=', 1).trimmed());
    for (const QString &c : a.values(u"leave"_s))
        chosen.insert(c.trimmed(), QString());
    const Promotion::Plan plan = Promotion::plan(connection, a.value(u"from"_s), a.value(u"to"_s), chosen);
    QTextStream &out = c.out;
    // The plan is printed before its problems are checked, so it appears even when nothing is
    // written.
    out << plan.text();
    if (!plan.problems.isEmpty())
        throw AppError(u"nothing was written: "_s + plan.problems.join(u"; "_s));
    // The dry run stops only after the problem check, so a dry run with problems still fails.
    if (a.isSet(u"dry-run"_s)) {
        out << "dry run, nothing was written\n";
        return 0;
    }
    // apply returns the number of students enrolled in the new year.
    const int enrolled = Promotion::apply(connection, plan);
    out << "enrolled " << enrolled << " students in " << a.value(u"to"_s) << "; " << a.value(u"from"_s)
        << " keeps its classes and attendance. Make the new year current with: hadirama-admin year PATH --current "
        << a.value(u"to"_s) << '\n';
    return 0;
}

int leave(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const QDate today = clock.now().date();
    // The student is looked up once, outside the retried transaction, and reused in the message
    // below.
    const SchoolRoll::Student student = SchoolRoll::find(connection, a.values(u"number"_s).constFirst());
    // Either undo or leave runs in the retried transaction; undo is given today, leave the --date,
    // the reason and today.
    WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        if (a.isSet(u"undo"_s))
            SchoolRoll::undo(connection, student, today);
        else
            SchoolRoll::leave(connection, student, ValueForms::isoDate(a.value(u"date"_s)), a.value(u"reason"_s),
                              today);
        transaction.commit();
        return 0;
    });
    QTextStream &out = c.out;
    // The reason is shown trimmed, and only when it is not blank.
    if (a.isSet(u"undo"_s))
        out << student.number << ' ' << student.name << " (" << student.className << ") is on the roll again\n";
    else
        out << student.number << ' ' << student.name << " (" << student.className << ") left the school on "
            << a.value(u"date"_s)
            << (a.value(u"reason"_s).trimmed().isEmpty() ? QString() : u" ("_s + a.value(u"reason"_s).trimmed() + u')')
            << ": from that day he is off the forms, the lists and the station\n";
    return 0;
}

} // namespace AdminCommands
