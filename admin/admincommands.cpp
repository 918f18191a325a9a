// The commands of hadirama-admin, one row each in one table: making, copying and upgrading
// databases, importing a roster, the office's reports and forms, holidays, excuses, backups.

#include "admin/admincommands.h"

#include "admin/databasebackup.h"
#include "admin/databasecopy.h"
#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "admin/monthlyrecap.h"
#include "admin/officereports.h"
#include "admin/outputfile.h"
#include "admin/promotion.h"
#include "admin/recapreport.h"
#include "admin/rosterexport.h"
#include "admin/rosterfile.h"
#include "admin/rosterimport.h"
#include "admin/schoollogo.h"
#include "admin/schoolroll.h"
#include "admin/schoolyears.h"
#include "admin/studentcards.h"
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

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QTextStream>

#include <functional>

using namespace Qt::StringLiterals;

namespace AdminCommands {

namespace {

const char Trailer[] = "\n"
                       "  --language  the language of the database's month names and times: id (Indonesian,\n"
                       "              the default) or en (English); every program on the database uses it\n"
                       "\n"
                       "exit status: 0 done, 1 failed (nothing changed), 2 wrong arguments\n";

QString indented(const char *text, int by)
{
    QString out;
    for (const QString &line : QString::fromUtf8(text).split(u'\n'))
        out += QString(by, u' ') + line + u'\n';
    return out;
}

QCommandLineOption valued(const QStringList &names, const QString &valueName)
{
    return QCommandLineOption(names, QString(), valueName);
}

// Options whose value is a whole number.
const QStringList CountOptions{u"students"_s, u"history"_s, u"keep"_s};
// Options an empty value removes.
const QStringList MayBeEmpty{u"government"_s,    u"office"_s, u"npsn"_s,  u"address"_s, u"place"_s, u"principal"_s,
                             u"principal-nip"_s, u"start"_s,  u"grace"_s, u"nip"_s,     u"logo"_s};

QString dashed(const QString &name)
{
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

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

int fail(const Context &c, const QString &message)
{
    c.out.flush();
    c.err << "hadirama-admin: " << message << '\n';
    c.err.flush();
    return 1;
}

// A wrong argument: one line, and where the help is (the command's own when it is known).
int usage(QTextStream &err, const QString &command, const QString &message)
{
    err << "hadirama-admin: " << message << '\n'
        << "see 'hadirama-admin " << (command.isEmpty() ? u"--help"_s : command + u" --help"_s) << "'\n";
    err.flush();
    return 2;
}

int usage(const Context &c, const QString &message)
{
    c.out.flush();
    return usage(c.err, c.call.command, message);
}

// The count option's value: a whole number from 0 to 1000000, fallback when it is not given.
bool countOf(const Invocation &call, const QString &name, int fallback, int *value, QString *error)
{
    *value = fallback;
    if (!call.isSet(name))
        return true;
    bool ok = false;
    const QString text = call.value(name);
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || n > 1000000) {
        *error = u"%1 takes a whole number from 0 to 1000000, not '%2'"_s.arg(dashed(name), text);
        return false;
    }
    *value = n;
    return true;
}

struct Arguments
{
    QString roster;
    QString year;
    QString photos;
    bool dryRun = false;
    QString current;
    QString month;
    QString className;
    QString format;
    QString output;
    QString schoolName;
    QString signOff;
    QStringList numbers;
    bool qr = false;
    QString excuseKind;  // "sakit", "izin" or "clear"
    int excuseKinds = 0; // how many of them were given: one at most
    QString date;
    QString note;
    QString from; // a date, or for promote a school year
    QString to;
    bool create = false;
    QStringList map; // CLASS=NEXT
    QStringList leave;
    QString teacher;
    QString nip;
    bool teacherSet = false;
    QString signedOn;
    bool final = false;
    QString semester;
    QString remove;
    QString backup;
    QString schoolWeek; // school --days
    QString reason;     // leave --reason
    bool undo = false;
    bool reopen = false;
    QString missingLeft;            // import --missing-left
    QHash<QString, QString> office; // the school's options given, by name
};

Arguments argumentsOf(const Invocation &call)
{
    Arguments a;
    a.roster = call.positional.value(1);
    a.year = call.value(u"year"_s);
    a.photos = call.value(u"photos"_s);
    a.dryRun = call.isSet(u"dry-run"_s);
    a.current = call.value(u"current"_s);
    a.month = call.value(u"month"_s);
    a.className = call.value(u"class"_s);
    a.format = call.value(u"format"_s);
    a.output = call.value(u"o"_s);
    a.schoolName = call.value(u"name"_s);
    a.signOff = call.value(u"sign-off"_s);
    a.numbers = call.values(u"number"_s);
    a.qr = call.isSet(u"qr"_s);
    for (const QString &kind : {u"sakit"_s, u"izin"_s, u"clear"_s}) {
        if (call.isSet(kind)) {
            a.excuseKind = kind;
            ++a.excuseKinds;
        }
    }
    a.date = call.value(u"date"_s);
    a.note = call.value(u"note"_s);
    a.from = call.value(u"from"_s);
    a.to = call.value(u"to"_s);
    a.create = call.isSet(u"create"_s);
    a.map = call.values(u"map"_s);
    a.leave = call.values(u"leave"_s);
    a.teacher = call.value(u"teacher"_s);
    a.teacherSet = call.isSet(u"teacher"_s) || call.isSet(u"nip"_s);
    a.nip = call.value(u"nip"_s);
    a.signedOn = call.value(u"signed"_s);
    a.final = call.isSet(u"final"_s);
    a.semester = call.value(u"semester"_s);
    a.remove = call.value(u"remove"_s);
    a.backup = call.value(u"backup"_s);
    a.schoolWeek = call.value(u"days"_s);
    a.reason = call.value(u"reason"_s);
    a.undo = call.isSet(u"undo"_s);
    a.reopen = call.isSet(u"reopen"_s);
    a.missingLeft = call.value(u"missing-left"_s);
    for (const QString &name : MayBeEmpty) {
        if (call.command == u"school"_s && call.isSet(name))
            a.office.insert(name, call.value(name));
    }
    if (call.command == u"holiday"_s || call.command == u"class"_s)
        a.roster.clear(); // their positional argument is a date or a class, read where they run
    return a;
}

bool isDate(const QString &text)
{
    return ValueForms::isoDate(text).isValid();
}

QString notADate(const QString &text)
{
    return u"'%1' is not a date: write it as 2026-12-14"_s.arg(text);
}

// The month a command needs (--month), as every command reads it; an error for the usage, or
// nothing when it is a month.
QString checkMonth(const QString &command, const QString &month)
{
    if (month.isEmpty())
        return u"%1 needs --month, e.g. --month Desember-2026"_s.arg(command);
    if (!MonthlyRecapReader::parseMonth(month))
        return u"'%1' is not a month: write it as Desember-2026, December-2026 or 2026-12"_s.arg(month);
    return {};
}

// A school year given (--year, --current), or nothing.
QString checkYear(const QString &year)
{
    if (!year.isEmpty() && !SchoolYears::isValidName(year))
        return u"%1 is not a school year: write it as 2026/2027"_s.arg(year);
    return {};
}

// What the options of each command say together: an error for the usage, or nothing.

QString checkImport(const Arguments &a)
{
    if (!a.missingLeft.isEmpty() && !isDate(a.missingLeft))
        return notADate(a.missingLeft);
    if (a.roster.isEmpty())
        return u"import needs a roster file (ROSTER.csv or ROSTER.xlsx)"_s;
    if (a.year.isEmpty())
        return u"import needs --year, the school year the roster is for (e.g. 2026/2027)"_s;
    return checkYear(a.year);
}

QString checkYearCommand(const Arguments &a)
{
    if (a.create && a.current.isEmpty())
        return u"--create goes with --current YEAR"_s;
    return checkYear(a.current);
}

QString checkPromote(const Arguments &a)
{
    if (a.from.isEmpty() || a.to.isEmpty())
        return u"promote needs --from and --to, e.g. --from 2026/2027 --to 2027/2028"_s;
    for (const QString &y : {a.from, a.to}) {
        if (!SchoolYears::isValidName(y))
            return u"%1 is not a school year: write it as 2026/2027"_s.arg(y);
    }
    if (a.from == a.to)
        return u"promote needs two different years"_s;
    for (const QString &m : a.map) {
        if (!m.contains(u'=') || m.section(u'=', 0, 0).trimmed().isEmpty() || m.section(u'=', 1).trimmed().isEmpty())
            return u"--map takes CLASS=NEXT, e.g. --map \"7A=8A\", not '%1'"_s.arg(m);
    }
    return {};
}

QString checkStudents(const Arguments &a)
{
    if (const QString error = checkYear(a.year); !error.isEmpty())
        return error;
    if (!a.output.isEmpty() && !RosterExport::canWrite(a.output))
        return u"-o takes a file ending in .csv or .xlsx"_s;
    return {};
}

QString checkClass(const Arguments &a)
{
    return checkYear(a.year);
}

QString checkLeave(const Arguments &a)
{
    if (a.numbers.size() != 1)
        return u"leave needs one --number"_s;
    if (a.undo && !a.date.isEmpty())
        return u"leave takes --date or --undo"_s;
    if (!a.undo && a.date.isEmpty())
        return u"leave needs --date, the first day the student is no longer at the school"_s;
    if (!a.date.isEmpty() && !isDate(a.date))
        return notADate(a.date);
    return {};
}

QString checkReport(const Arguments &a)
{
    if (const QString error = checkMonth(u"report"_s, a.month); !error.isEmpty())
        return error;
    if (a.output.isEmpty())
        return u"report needs -o FILE"_s;
    if (!a.format.isEmpty() && !RecapReport::formatNamed(a.format))
        return u"--format takes csv, xlsx or pdf, not '%1'"_s.arg(a.format);
    if (a.format.isEmpty() && !RecapReport::formatOf(a.output))
        return u"give --format csv, xlsx or pdf, or a FILE ending in one of them"_s;
    return {};
}

QString checkForm(const Arguments &a)
{
    if (const QString error = checkMonth(u"form"_s, a.month); !error.isEmpty())
        return error;
    if (a.reopen && (a.final || !a.output.isEmpty()))
        return u"--reopen goes alone with --month: it writes no form"_s;
    if (a.reopen)
        return {};
    if (!a.output.endsWith(u".pdf"_s, Qt::CaseInsensitive) && !a.output.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return u"form needs -o FILE.pdf or -o FILE.xlsx"_s;
    if (!a.signedOn.isEmpty() && !isDate(a.signedOn))
        return notADate(a.signedOn);
    return {};
}

QString checkLate(const Arguments &a)
{
    if (const QString error = checkMonth(u"late"_s, a.month); !error.isEmpty())
        return error;
    if (!a.output.isEmpty() && !a.output.endsWith(u".csv"_s, Qt::CaseInsensitive))
        return u"late writes -o FILE.csv (without -o it prints the list)"_s;
    return {};
}

QString checkAbsent(const Arguments &a)
{
    if (!a.date.isEmpty() && !isDate(a.date))
        return notADate(a.date);
    if (!a.output.isEmpty() && !a.output.endsWith(u".pdf"_s, Qt::CaseInsensitive) &&
        !a.output.endsWith(u".txt"_s, Qt::CaseInsensitive))
        return u"absent writes -o FILE.pdf or FILE.txt (without -o it prints the list)"_s;
    return {};
}

QString checkSemester(const Arguments &a)
{
    if (a.year.isEmpty())
        return u"semester needs --year, e.g. --year 2026/2027"_s;
    if (a.semester != u"1"_s && a.semester != u"2"_s)
        return u"semester needs --semester 1 (July to December) or 2 (January to June)"_s;
    if (!a.output.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return u"semester needs -o FILE.xlsx"_s;
    return checkYear(a.year);
}

QString checkSchool(const Arguments &a)
{
    if (!a.schoolWeek.isEmpty() && a.schoolWeek != u"5"_s && a.schoolWeek != u"6"_s)
        return u"--days takes 5 (Monday to Friday) or 6 (Monday to Saturday), not '%1'"_s.arg(a.schoolWeek);
    if (a.office.contains(u"start"_s) && !a.office.value(u"start"_s).isEmpty() &&
        SchoolOffice::timeOfDay(a.office.value(u"start"_s)).isEmpty())
        return u"--start takes a time of day, e.g. 07:00, not '%1'"_s.arg(a.office.value(u"start"_s));
    if (a.office.contains(u"grace"_s) && !a.office.value(u"grace"_s).isEmpty()) {
        bool ok = false;
        const int grace = a.office.value(u"grace"_s).toInt(&ok);
        if (!ok || grace < 0 || grace > 180)
            return u"--grace takes minutes from 0 to 180, not '%1'"_s.arg(a.office.value(u"grace"_s));
    }
    return {};
}

QString checkRemoveDay(const Arguments &a)
{
    if (a.date.isEmpty() || !isDate(a.date))
        return a.date.isEmpty() ? u"remove-day needs --date"_s : notADate(a.date);
    if (a.backup.isEmpty())
        return u"remove-day needs --backup FOLDER: a backup is taken first"_s;
    return {};
}

QString checkCards(const Arguments &a)
{
    if (const QString error = checkYear(a.year); !error.isEmpty())
        return error;
    if (!a.output.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        return u"cards needs -o FILE.pdf"_s;
    return {};
}

QString checkExcuse(const Arguments &a)
{
    if (a.from.isEmpty() != a.to.isEmpty())
        return u"excuse takes --from and --to together"_s;
    if (!a.from.isEmpty() && !a.date.isEmpty())
        return u"excuse takes --date or --from and --to"_s;
    for (const QString &d : {a.from, a.to}) {
        if (!d.isEmpty() && !isDate(d))
            return notADate(d);
    }
    if (!a.from.isEmpty() && ValueForms::isoDate(a.to) < ValueForms::isoDate(a.from))
        return u"--to comes before --from"_s;
    if (!a.from.isEmpty() && ValueForms::isoDate(a.from).daysTo(ValueForms::isoDate(a.to)) > 62)
        return u"an excuse covers at most two months (62 days)"_s;
    if (a.excuseKinds > 1)
        return u"excuse takes one of --sakit, --izin and --clear"_s;
    if (a.numbers.size() != 1)
        return u"excuse needs one --number"_s;
    if (a.excuseKind.isEmpty())
        return u"excuse needs --sakit, --izin or --clear"_s;
    if (!a.date.isEmpty() && !ValueForms::isoDate(a.date).isValid())
        return u"'%1' is not a date: write it as 2026-12-14"_s.arg(a.date);
    if (a.note.size() > Excuses::NoteLength)
        return u"--note has %1 characters; an excuse's note holds at most %2"_s.arg(a.note.size())
            .arg(Excuses::NoteLength);
    return {};
}

int importRoster(const Context &c, const Arguments &a)
{
    const QString &path = c.path;
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    QTextStream &out = c.out;
    QTextStream &err = c.err;
    const RosterFile file = Roster::read(a.roster);
    DatabaseFile::open(path, connection);
    ImportOptions options;
    options.year = a.year;
    options.photoFolder = a.photos;
    options.dryRun = a.dryRun;
    options.today = clock.now().date();
    options.missingLeft = ValueForms::isoDate(a.missingLeft);
    const ImportResult result = RosterImport(connection).run(file, options);
    const QString name = QFileInfo(a.roster).fileName();
    if (!result.problems.isEmpty()) {
        for (const RosterProblem &p : result.problems) {
            err << name;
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
    for (const RosterProblem &w : file.warnings)
        err << name << ' ' << file.where(w.sheet, w.line) << ": " << w.text << '\n';
    if (!file.unplaced.isEmpty()) {
        // new pupils the school has not put in a class yet: named, and left out until they have one
        err << name << ": " << file.unplaced.size()
            << (file.unplaced.size() == 1 ? " student has no class yet" : " students have no class yet") << " and "
            << (a.dryRun ? "would be" : "were") << " left out of every class (import them again once "
            << (file.unplaced.size() == 1 ? "he has one" : "they have one") << "):\n";
        for (const RosterEntry &e : file.unplaced)
            err << "  " << file.where(e.sheet, e.line) << ": " << e.number << ' ' << e.name << '\n';
    }
    for (const QString &warning : result.warnings)
        err << name << ' ' << warning << '\n';
    const QString would = a.dryRun ? u"would be "_s : QString();
    if (result.newYear)
        out << "the school year " << a.year << ' ' << would << "made\n";
    if (!result.newClasses.isEmpty())
        out << "new classes " << would << "made: " << result.newClasses.join(u", "_s) << '\n';
    if (result.madeCurrent)
        out << a.year << ' ' << (a.dryRun ? "would become" : "is now") << " the current school year\n";
    if (!a.photos.isEmpty())
        out << "photos " << (a.dryRun ? "to store" : "stored") << ": " << result.photos << '\n';
    if (a.dryRun)
        out << "dry run, nothing was written: " << name << " gives " << a.year << ": " << result.summary() << '\n';
    else
        out << "imported " << name << " into " << a.year << ": " << result.summary() << '\n';
    return 0;
}

int schoolYear(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    QTextStream &out = c.out;
    if (!a.current.isEmpty()) {
        if (!a.create && !SchoolYears::find(connection, a.current)) {
            QStringList names;
            for (const SchoolYears::Year &y : SchoolYears::list(connection))
                names << y.name;
            throw AppError(u"the database has no school year %1%2; give --create to make it"_s.arg(
                a.current, names.isEmpty() ? QString() : u" (it has "_s + names.join(u", "_s) + u')'));
        }
        bool created = false;
        const QString before = SchoolYears::makeCurrent(connection, a.current, &created);
        out << a.current << (created ? " was made and" : "") << " is now the current school year";
        if (!before.isEmpty() && before != a.current)
            out << " (it was " << before << ')';
        out << '\n';
        return 0;
    }
    const QList<SchoolYears::Year> years = SchoolYears::list(connection);
    if (years.isEmpty())
        out << "no school years yet; import a roster with --year, or set one with --current\n";
    for (const SchoolYears::Year &y : years)
        out << y.name << '\t' << y.students << " students" << (y.current ? "\tcurrent" : "") << '\n';
    return 0;
}

int listStudents(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    QTextStream &out = c.out;
    std::optional<int> year;
    QString yearName = a.year;
    if (a.year.isEmpty()) {
        year = SchoolYears::current(connection);
        if (!year)
            throw AppError(u"the database has no current school year; name one with --year"_s);
        yearName = SchoolYears::name(connection, *year);
    } else {
        year = SchoolYears::find(connection, a.year);
        if (!year)
            throw AppError(u"the database has no school year %1"_s.arg(a.year));
    }
    const QList<RosterEntry> entries = SchoolYears::roster(connection, *year);
    if (!a.output.isEmpty()) {
        RosterExport::write(entries, a.output);
        out << "wrote the " << entries.size() << " students of " << yearName << " to " << a.output << '\n';
        return 0;
    }
    // a spreadsheet opening the list takes a cell beginning with = + - @ for a formula: such a text
    // gets the apostrophe the import takes away again (a phone's + stays: it is a number)
    const auto cell = [](const QString &text) {
        return !text.isEmpty() && QStringView(u"=+-@").contains(text.front()) ? u'\'' + text : text;
    };
    for (const RosterEntry &e : entries) {
        const bool phoneIsNumber = std::all_of(e.phone.cbegin(), e.phone.cend(),
                                               [](QChar c) { return c.isDigit() || c == u'+' || c == u' '; });
        out << cell(e.number) << '\t' << cell(e.name) << '\t' << cell(e.className) << '\t'
            << (phoneIsNumber ? e.phone : cell(e.phone)) << '\n';
    }
    return 0;
}

// The school's options as the office's settings: the name of each, and its field.
const QList<std::pair<QString, QString SchoolOffice::*>> &officeOptions()
{
    static const QList<std::pair<QString, QString SchoolOffice::*>> options{
        {u"government"_s, &SchoolOffice::government},
        {u"office"_s, &SchoolOffice::office},
        {u"npsn"_s, &SchoolOffice::npsn},
        {u"address"_s, &SchoolOffice::address},
        {u"place"_s, &SchoolOffice::place},
        {u"principal"_s, &SchoolOffice::principal},
        {u"principal-nip"_s, &SchoolOffice::principalNip},
    };
    return options;
}

int school(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    QTextStream &out = c.out;
    SchoolIdentity identity = SchoolIdentity::read(connection);
    if (!a.schoolName.isEmpty() || !a.signOff.isEmpty()) {
        if (!a.schoolName.isEmpty())
            identity.name = a.schoolName;
        if (!a.signOff.isEmpty())
            identity.signOff = a.signOff;
        if (!identity.isSet())
            throw AppError(u"a sign-off needs the school's name: give --name too"_s);
        identity.write(connection);
    }
    SchoolOffice office = SchoolOffice::read(connection);
    if (!a.office.isEmpty()) {
        for (const auto &[name, field] : officeOptions()) {
            if (a.office.contains(name))
                office.*field = a.office.value(name).trimmed();
        }
        if (a.office.contains(u"start"_s))
            office.start = SchoolOffice::timeOfDay(a.office.value(u"start"_s));
        if (a.office.contains(u"grace"_s))
            office.graceMinutes = a.office.value(u"grace"_s).toInt();
        office.write(connection);
    }
    if (!a.schoolWeek.isEmpty()) {
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            SchoolCalendar::setWeekDays(connection, a.schoolWeek.toInt());
            transaction.commit();
            return 0;
        });
    }
    if (a.office.contains(u"logo"_s)) {
        const QString file = a.office.value(u"logo"_s);
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            if (file.isEmpty())
                SchoolLogo::remove(connection);
            else
                SchoolLogo::store(connection, file);
            transaction.commit();
            return 0;
        });
    }
    if (!identity.isSet())
        out << "no name set: SMS to parents end without the school's name (set it with --name)\n";
    else
        out << "name\t" << identity.name << '\n' << "sign-off\t" << identity.signOffLine() << '\n';
    for (const auto &[name, field] : officeOptions()) {
        if (!(office.*field).isEmpty())
            out << name << '\t' << office.*field << '\n';
    }
    if (!office.start.isEmpty())
        out << "start\t" << office.start << " (late after " << office.graceMinutes << " minutes' grace)\n";
    out << "days\t" << (SchoolCalendar::weekDays(connection) == 5 ? "5 (Monday to Friday)" : "6 (Monday to Saturday)")
        << '\n';
    if (SchoolLogo::exists(connection))
        out << "logo\tset\n";
    return 0;
}

// class PATH [CLASS --teacher NAME [--nip NIP] [--year YEAR]]
int classes(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const QString className = c.call.positional.value(1);
    QTextStream &out = c.out;
    const std::optional<int> year =
        a.year.isEmpty() ? SchoolYears::current(connection) : SchoolYears::find(connection, a.year);
    if (!a.year.isEmpty() && !year)
        throw AppError(u"the database has no school year %1"_s.arg(a.year));
    if (!className.isEmpty()) {
        if (!a.teacherSet)
            throw AppError(u"give --teacher (and --nip) to set the homeroom teacher of %1"_s.arg(className));
        if (!year)
            throw AppError(u"the database has no current school year; name one with --year"_s);
        const QVariant kode = SqlStatement::scalar(connection, u"SELECT kodekelas FROM tkelas WHERE namakelas = :k"_s,
                                                   {{u"k"_s, className}});
        if (!kode.isValid())
            throw AppError(noSuchClass(connection, className));
        // a teacher signs the months of his year: next year's teacher leaves this year's forms
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            SqlStatement::run(connection, u"DELETE FROM twalikelas WHERE kodekelas = :k AND kodethnpelajaran = :y"_s,
                              {{u"k"_s, kode}, {u"y"_s, *year}})
                .finish();
            if (!a.teacher.trimmed().isEmpty() || !a.nip.trimmed().isEmpty())
                SqlStatement::run(connection,
                                  u"INSERT INTO twalikelas (kodekelas, kodethnpelajaran, walikelas, nipwali) VALUES "
                                  "(:k, :y, :w, :nip)"_s,
                                  {{u"k"_s, kode},
                                   {u"y"_s, *year},
                                   {u"w"_s, a.teacher.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                          : QVariant(a.teacher.trimmed())},
                                   {u"nip"_s, a.nip.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                        : QVariant(a.nip.trimmed())}})
                    .finish();
            transaction.commit();
            return 0;
        });
    }
    QSqlQuery q =
        SqlStatement::run(connection,
                          u"SELECT k.namakelas, coalesce(w.walikelas, ''), coalesce(w.nipwali, ''), (SELECT "
                          "count(*) FROM tperiode p WHERE p.kodekelas = k.kodekelas AND "
                          "p.kodethnpelajaran = :y AND NOT EXISTS (SELECT 1 FROM tmutasi m WHERE m.kodeperiode = "
                          "p.kodeperiode AND m.keluar IS NOT NULL)) FROM tkelas k LEFT JOIN twalikelas "
                          "w ON w.kodekelas = k.kodekelas AND w.kodethnpelajaran = :y ORDER BY k.namakelas"_s,
                          {{u"y"_s, year.value_or(-1)}});
    while (q.next()) {
        if (!className.isEmpty() && q.value(0).toString().compare(className, Qt::CaseInsensitive) != 0)
            continue;
        out << q.value(0).toString() << '\t' << q.value(3).toInt() << " students\t"
            << (q.value(1).toString().isEmpty() ? u"no homeroom teacher"_s : q.value(1).toString())
            << (q.value(2).toString().isEmpty() ? QString() : u"\tNIP "_s + q.value(2).toString()) << '\n';
    }
    return 0;
}

int form(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const QDate month = *MonthlyRecapReader::parseMonth(a.month);
    const QDate lastDay = month.addDays(month.daysInMonth() - 1);
    const QDate today = clock.now().date();
    const QDate signedOn =
        !a.signedOn.isEmpty() ? ValueForms::isoDate(a.signedOn) : (today < lastDay ? today : lastDay);
    if (a.reopen) {
        const bool was = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            const bool reopened = SchoolCalendar::reopen(connection, month);
            transaction.commit();
            return reopened;
        });
        if (!was)
            throw AppError(u"%1 is not final; nothing to reopen"_s.arg(SchoolCalendar::monthName(month)));
        c.out << SchoolCalendar::monthName(month)
              << " is open again: its days may be changed; make it final again with --final\n";
        return 0;
    }
    if (a.final) {
        if (today <= lastDay)
            throw AppError(u"%1 is not over yet: a month is made final once its last day has passed"_s.arg(
                QLocale(QLocale::Indonesian).standaloneMonthName(month.month()).toUpper() + u' ' +
                QString::number(month.year())));
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            SchoolCalendar::makeFinal(connection, month, clock.now());
            transaction.commit();
            return 0;
        });
    }
    const MonthlyForm read = MonthlyFormReader::read(connection, month, a.className, today);
    FormReport::write(
        read, a.output.endsWith(u".pdf"_s, Qt::CaseInsensitive) ? FormReport::Format::Pdf : FormReport::Format::Xlsx,
        signedOn, a.output);
    qsizetype students = 0;
    for (const FormClass &k : read.classes)
        students += k.students.size();
    c.out << "wrote the form of " << read.monthTitle() << " (" << read.classes.size()
          << (read.classes.size() == 1 ? " class, " : " classes, ") << students << " students, "
          << read.effectiveDays.size() << " effective days" << (read.final ? ", final" : "") << ") to " << a.output
          << '\n';
    return 0;
}

int late(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const QList<LateStudent> list = Lateness::read(connection, *MonthlyRecapReader::parseMonth(a.month), a.className);
    if (a.output.isEmpty()) {
        c.out << Lateness::text(list, SchoolOffice::read(connection));
        return 0;
    }
    Lateness::writeCsv(list, a.output);
    c.out << "wrote " << list.size() << " students who came late to " << a.output << '\n';
    return 0;
}

int absent(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const QDate date = a.date.isEmpty() ? clock.now().date() : ValueForms::isoDate(a.date);
    const AbsenteeList list = Absentees::read(connection, date, a.className, clock.now().date());
    if (a.output.isEmpty()) {
        c.out << list.text();
        return 0;
    }
    if (a.output.endsWith(u".pdf"_s, Qt::CaseInsensitive)) {
        Absentees::writePdf(list, a.output);
    } else {
        writeOutputFile(a.output, [&](const QString &partial) {
            QFile file(partial);
            const QByteArray bytes = list.text().toUtf8();
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
                throw AppError(u"cannot write %1: %2"_s.arg(a.output, file.errorString()));
        });
    }
    c.out << "wrote the absentees of " << date.toString(Qt::ISODate) << " to " << a.output << '\n';
    return 0;
}

int semester(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const int number = a.semester.toInt();
    const QList<SemesterRow> rows = SemesterTotals::read(connection, a.year, number);
    const auto [from, to] = SemesterTotals::range(a.year, number);
    SemesterTotals::writeXlsx(rows,
                              u"Rekap kehadiran semester %1 (%2) tahun pelajaran %3, %4 s.d. %5"_s.arg(
                                  a.semester, number == 1 ? u"ganjil"_s : u"genap"_s, a.year,
                                  from.toString(Qt::ISODate), to.toString(Qt::ISODate)),
                              a.output);
    c.out << "wrote the totals of semester " << number << " of " << a.year << " (" << rows.size() << " students) to "
          << a.output << '\n';
    return 0;
}

int promote(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    QHash<QString, QString> chosen;
    for (const QString &m : a.map)
        chosen.insert(m.section(u'=', 0, 0).trimmed(), m.section(u'=', 1).trimmed());
    for (const QString &c : a.leave)
        chosen.insert(c.trimmed(), QString());
    const Promotion::Plan plan = Promotion::plan(connection, a.from, a.to, chosen);
    QTextStream &out = c.out;
    out << plan.text();
    if (!plan.problems.isEmpty())
        throw AppError(u"nothing was written: "_s + plan.problems.join(u"; "_s));
    if (a.dryRun) {
        out << "dry run, nothing was written\n";
        return 0;
    }
    const int enrolled = Promotion::apply(connection, plan);
    out << "enrolled " << enrolled << " students in " << a.to << "; " << a.from
        << " keeps its classes and attendance. Make the new year current with: hadirama-admin year PATH --current "
        << a.to << '\n';
    return 0;
}

int holiday(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const QString day = c.call.positional.value(1);
    QTextStream &out = c.out;
    if (!a.remove.isEmpty()) {
        if (!isDate(a.remove))
            throw AppError(notADate(a.remove));
        const QDate day = ValueForms::isoDate(a.remove);
        for (const SchoolCalendar::Holiday &h : SchoolCalendar::holidays(connection, day, day))
            SchoolCalendar::refuseFinal(connection, h.from, h.to, u"removing a holiday"_s);
        const int removed = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            const int n = SchoolCalendar::removeHoliday(connection, day);
            transaction.commit();
            return n;
        });
        if (removed == 0)
            throw AppError(u"%1 is no holiday"_s.arg(a.remove));
        out << "removed the holiday of " << a.remove << '\n';
        return 0;
    }
    const bool adding = !day.isEmpty() || !a.from.isEmpty() || !a.schoolName.isEmpty();
    if (adding) {
        const QDate from = ValueForms::isoDate(day.isEmpty() ? a.from : day);
        const QDate to = ValueForms::isoDate(day.isEmpty() ? a.to : day);
        if (!from.isValid() || !to.isValid())
            throw AppError(u"give the holiday's DATE, or --from DATE --to DATE (as 2026-12-25)"_s);
        if (to < from)
            throw AppError(u"--to comes before --from"_s);
        if (a.schoolName.trimmed().isEmpty())
            throw AppError(u"give the holiday a --name, e.g. --name \"Hari Raya Natal\""_s);
        if (from.daysTo(to) > 366)
            throw AppError(u"a holiday is at most a year long"_s);
        SchoolCalendar::refuseFinal(connection, from, to, u"a new holiday"_s);
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            SchoolCalendar::addHoliday(connection, from, to, a.schoolName.trimmed());
            transaction.commit();
            return 0;
        });
        const qint64 rows =
            SqlStatement::scalar(connection,
                                 u"SELECT count(*) FROM tabsenharian WHERE tanggal >= :f AND tanggal <= :t"_s,
                                 {{u"f"_s, from.toString(Qt::ISODate)}, {u"t"_s, to.toString(Qt::ISODate)}})
                .toLongLong();
        out << "recorded " << a.schoolName.trimmed() << ": " << from.toString(Qt::ISODate)
            << (from == to ? QString() : u" to "_s + to.toString(Qt::ISODate)) << '\n';
        if (rows > 0)
            out << "these days already have " << rows
                << " day rows; the forms count them out, remove-day removes them\n";
        return 0;
    }
    const QList<SchoolCalendar::Holiday> list =
        SchoolCalendar::holidays(connection, QDate(1900, 1, 1), QDate(9999, 12, 31));
    if (list.isEmpty())
        out << "no holidays recorded\n";
    for (const SchoolCalendar::Holiday &h : list)
        out << h.from.toString(Qt::ISODate) << '\t' << h.to.toString(Qt::ISODate) << '\t' << h.name << '\n';
    return 0;
}

int removeDay(const Context &c, const Arguments &a)
{
    const QString &path = c.path;
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const QDate date = ValueForms::isoDate(a.date);
    QTextStream &out = c.out;
    {
        DatabaseFile::open(path, connection);
        SchoolCalendar::refuseFinal(connection, date, date, u"removing a day"_s);
        const qint64 rows = SqlStatement::scalar(connection, u"SELECT count(*) FROM tabsenharian WHERE tanggal = :d"_s,
                                                 {{u"d"_s, date.toString(Qt::ISODate)}})
                                .toLongLong();
        if (rows == 0)
            throw AppError(u"%1 has no day sheets; nothing to remove"_s.arg(a.date));
        const qint64 arrived = SqlStatement::scalar(connection,
                                                    u"SELECT count(*) FROM tabsenharian WHERE tanggal = :d AND "
                                                    "jam_masuk IS NOT NULL AND jam_masuk <> ''"_s,
                                                    {{u"d"_s, date.toString(Qt::ISODate)}})
                                   .toLongLong();
        out << a.date << " has " << rows << " day rows, " << arrived << " with an arrival\n";
        DatabaseConnection::remove(connection);
    }
    const DatabaseBackup::Made made = DatabaseBackup::backup(path, a.backup, 0, clock.now());
    out << "backed up " << DatabaseConnection::shown(path) << " to " << made.file << '\n';
    DatabaseFile::open(path, connection);
    const int removed = WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        const int n = DayRemoval::remove(connection, date);
        transaction.commit();
        return n;
    });
    out << "removed the " << removed << " day rows of " << a.date << '\n';
    return 0;
}

int cards(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const std::optional<int> year =
        a.year.isEmpty() ? SchoolYears::current(connection) : SchoolYears::find(connection, a.year);
    if (!year)
        throw AppError(a.year.isEmpty() ? u"the database has no current school year; name one with --year"_s
                                        : u"the database has no school year %1"_s.arg(a.year));
    const QList<StudentCards::Card> chosen = StudentCards::select(connection, *year, a.className, a.numbers);
    StudentCards::writePdf(chosen, StudentCards::sheetFor(connection, *year, a.qr), a.output);
    const qsizetype pages = (chosen.size() + StudentCards::CardsPerPage - 1) / StudentCards::CardsPerPage;
    c.out << "wrote " << chosen.size() << (chosen.size() == 1 ? " card" : " cards") << " on " << pages
          << (pages == 1 ? " page" : " pages") << " to " << a.output << '\n';
    return 0;
}

// The days an excuse is for: DATE (default today), or each school day from --from to --to.
QList<QDate> excuseDays(const QString &connection, const Arguments &a, const QDate &today)
{
    if (a.from.isEmpty()) {
        const QDate day = a.date.isEmpty() ? today : ValueForms::isoDate(a.date);
        return Excuses::staffDays(connection, day, day, today);
    }
    return Excuses::staffDays(connection, ValueForms::isoDate(a.from), ValueForms::isoDate(a.to), today);
}

int excuse(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const QList<QDate> days = excuseDays(connection, a, clock.now().date());
    const QString number = a.numbers.constFirst();
    const QVariant kodeperiode = SqlStatement::scalar(
        connection, u"select kodeperiode from qrdaftarsiswa where noinduk = :n"_s, {{u"n"_s, number}});
    if (!kodeperiode.isValid())
        throw AppError(u"no student %1 in the current school year"_s.arg(number));
    QTextStream &out = c.out;
    if (a.excuseKind == u"clear"_s) {
        const QList<bool> had = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            QList<bool> cleared;
            for (const QDate &d : days)
                cleared << Excuses::clear(connection, kodeperiode.toInt(), d);
            transaction.commit();
            return cleared;
        });
        for (qsizetype i = 0; i < days.size(); ++i)
            out << (had.at(i) ? u"took away the excuse of %1 on %2: the day is as it was before"_s
                              : u"%1 had no excuse on %2; nothing changed"_s)
                       .arg(number, days.at(i).toString(Qt::ISODate))
                << '\n';
        return 0;
    }
    const Excuses::Kind kind = a.excuseKind == u"sakit"_s ? Excuses::Kind::Sakit : Excuses::Kind::Izin;
    const QList<Excuses::Outcome> outcomes = WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        QList<Excuses::Outcome> recorded;
        for (const QDate &d : days)
            recorded << Excuses::record(connection, kodeperiode.toInt(), d, kind, a.note, Excuses::Source::Staff,
                                        clock);
        transaction.commit();
        return recorded;
    });
    for (qsizetype i = 0; i < days.size(); ++i) {
        const Excuses::Outcome &outcome = outcomes.at(i);
        const QString day = days.at(i).toString(Qt::ISODate);
        if (outcome.result == Excuses::Outcome::DayOff)
            throw AppError(u"%1 is no school day (%2): nothing was recorded"_s.arg(day, outcome.dayOff));
        if (outcome.result == Excuses::Outcome::AlreadyPresent) {
            if (days.size() == 1)
                throw AppError(u"%1 arrived on %2 at %3; nothing was recorded"_s.arg(number, day, outcome.arrival));
            out << number << " arrived on " << day << " at " << outcome.arrival << "; that day stays present\n";
            continue;
        }
        out << number << " is " << Excuses::name(kind) << " on " << day
            << (outcome.result == Excuses::Outcome::Waiting ? ": kept until that day's sheets are made" : "") << '\n';
    }
    return 0;
}

// leave PATH --number N --date DATE [--reason TEXT] | --number N --undo
int leave(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const QDate today = clock.now().date();
    const SchoolRoll::Student student = SchoolRoll::find(connection, a.numbers.constFirst());
    WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        if (a.undo)
            SchoolRoll::undo(connection, student, today);
        else
            SchoolRoll::leave(connection, student, ValueForms::isoDate(a.date), a.reason, today);
        transaction.commit();
        return 0;
    });
    QTextStream &out = c.out;
    if (a.undo)
        out << student.number << ' ' << student.name << " (" << student.className << ") is on the roll again\n";
    else
        out << student.number << ' ' << student.name << " (" << student.className << ") left the school on " << a.date
            << (a.reason.trimmed().isEmpty() ? QString() : u" ("_s + a.reason.trimmed() + u')')
            << ": from that day he is off the forms, the lists and the station\n";
    return 0;
}

int report(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const RecapReport::Format format =
        a.format.isEmpty() ? *RecapReport::formatOf(a.output) : *RecapReport::formatNamed(a.format);
    const MonthlyRecap recap =
        MonthlyRecapReader::read(connection, *MonthlyRecapReader::parseMonth(a.month), a.className);
    RecapReport::write(recap, format, a.output);
    qsizetype students = 0;
    for (const RecapClass &c : recap.classes)
        students += c.students.size();
    if (recap.blank)
        c.out << "no attendance is recorded for " << recap.monthKey << " yet: a blank form\n";
    c.out << "wrote the recap of " << recap.monthKey << " (" << recap.classes.size()
          << (recap.classes.size() == 1 ? " class, " : " classes, ") << students
          << (students == 1 ? " student) to " : " students) to ") << a.output << '\n';
    return 0;
}

// backup PATH FOLDER [--keep N], restore BACKUP PATH [--force]
int backupOrRestore(const Context &c, const Arguments &)
{
    const Invocation &call = c.call;
    int keep = 14;
    QString error;
    if (!countOf(call, u"keep"_s, keep, &keep, &error))
        return usage(c, error);
    const QString &first = call.positional.at(0);
    const QString &second = call.positional.at(1);
    QTextStream &out = c.out;
    try {
        const QDateTime now = QDateTime::currentDateTime();
        if (call.command == u"backup"_s) {
            const DatabaseBackup::Made made = DatabaseBackup::backup(first, second, keep, now);
            out << "backed up " << DatabaseConnection::shown(first) << " to " << made.file << '\n';
            for (const DatabaseCopy::TableCount &count : made.counts)
                out << "  " << count.table << ": " << count.rows << " rows\n";
            for (const QString &old : made.removed)
                out << "removed the older backup " << old << '\n';
            return 0;
        }
        const QString kept = DatabaseBackup::restore(first, second, call.isSet(u"force"_s), now);
        out << "restored " << first << " as " << DatabaseConnection::shown(second) << '\n';
        if (!kept.isEmpty())
            out << "the database it replaced is kept as " << kept << '\n';
        return 0;
    } catch (const AppError &e) {
        return fail(c, e.message());
    }
}

int upgrade(const Context &c, const Arguments &)
{
    const QString &path = c.path;
    const QString &connection = c.connection;
    QString error;
    DatabaseConnection::Options options;
    options.requireOurs = true; // a database that is not ours stays as it is
    if (!DatabaseConnection::open(connection, path, options, &error))
        throw AppError(u"cannot open %1: %2"_s.arg(DatabaseConnection::shown(path), error));
    const int before = Schema::upgrade(connection);
    QTextStream &out = c.out;
    if (before == Schema::CurrentVersion)
        out << DatabaseConnection::shown(path) << " is up to date (layout version " << before << ")\n";
    else
        out << "upgraded " << DatabaseConnection::shown(path) << " from layout version " << before << " to "
            << Schema::CurrentVersion << '\n';
    return 0;
}

int copy(const Context &c, const Arguments &)
{
    const QString &path = c.path;
    const QString &connection = c.connection;
    const QString &destination = c.call.positional.at(1);
    const QString source = u"admin-source"_s;
    QList<DatabaseCopy::TableCount> counts;
    try {
        DatabaseFile::open(path, source);
        DatabaseFile::create(destination, connection,
                             [&](const QString &name) { counts = DatabaseCopy::copy(source, name); });
    } catch (...) {
        DatabaseConnection::remove(source);
        throw;
    }
    DatabaseConnection::remove(source);
    QTextStream &out = c.out;
    out << "copied " << DatabaseConnection::shown(path) << " to " << DatabaseConnection::shown(destination) << ":\n";
    for (const DatabaseCopy::TableCount &count : std::as_const(counts))
        out << "  " << count.table << ": " << count.rows << " rows\n";
    return 0;
}

// init and demo: a new database in the language chosen, empty or with a demo school.
int create(const Context &c, const Arguments &)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const Invocation &call = c.call;
    const QString &path = call.positional.at(0);
    DatabaseLanguage language;
    if (call.isSet(u"language"_s)) {
        const auto chosen = DatabaseLanguage::fromName(call.value(u"language"_s));
        if (!chosen)
            return usage(c, u"--language takes id or en"_s);
        language = *chosen;
    }
    QTextStream &out = c.out;
    if (call.command == u"init"_s) {
        DatabaseFile::create(path, connection, [&](const QString &name) { language.write(name); });
        out << "created an empty attendance database at " << DatabaseConnection::shown(path) << '\n';
        return 0;
    }
    DemoOptions options;
    QString error;
    if (!countOf(call, u"students"_s, options.students, &options.students, &error) ||
        !countOf(call, u"history"_s, options.historyDays, &options.historyDays, &error))
        return usage(c, error);
    DatabaseFile::create(path, connection, [&](const QString &name) {
        language.write(name);
        DemoSchool(name, clock).fill(options);
    });
    out << "created a demo school at " << DatabaseConnection::shown(path) << ": " << options.students << " students"
        << (options.historyDays > 0 ? u", sheets of up to %1 past school days"_s.arg(options.historyDays) : QString())
        << '\n';
    return 0;
}

// Whether PATH is opened before a command runs, or the command opens what it needs itself (a new
// database, a backup, a roster read before the database is touched).
enum class Opens { Database, Itself };

// One command: a row of the table below.
struct Command
{
    QString name;
    const char *forms; // one line a form, each after "hadirama-admin "
    const char *help;
    QStringList needs; // "a PATH", "a SOURCE and a DESTINATION"
    QString mayTake;   // a further positional argument, or empty
    QList<QCommandLineOption> options;
    QString (*check)(const Arguments &); // what the options say together; nullptr: nothing to check
    int (*run)(const Context &, const Arguments &);
    Opens opens;
};

const Command *commandNamed(const QString &name);

// Every command, one row each, in the order the help lists them: its name, its forms and what it
// does (the help), the positional arguments it needs and one it may take, its options, the check
// of what they say together, its run, and whether PATH is opened for it first.
const QList<Command> &commands()
{
    const QCommandLineOption language = valued({u"language"_s}, u"id|en"_s);
    const QCommandLineOption year = valued({u"year"_s}, u"YEAR"_s);
    const QCommandLineOption output = valued({u"o"_s, u"output"_s}, u"FILE"_s);
    const QCommandLineOption className = valued({u"class"_s}, u"CLASS"_s);
    const QCommandLineOption number = valued({u"number"_s}, u"N"_s);
    const QStringList path{u"a PATH"_s};
    const QCommandLineOption month = valued({u"month"_s}, u"MONTH"_s);
    const QCommandLineOption date = valued({u"date"_s}, u"DATE"_s);
    const QCommandLineOption from = valued({u"from"_s}, u"DATE"_s);
    const QCommandLineOption to = valued({u"to"_s}, u"DATE"_s);
    const QCommandLineOption name = valued({u"name"_s}, u"NAME"_s);
    const QCommandLineOption dryRun(QStringList{u"dry-run"_s});
    QList<QCommandLineOption> schoolOptions{name, valued({u"sign-off"_s}, u"LINE"_s)};
    for (const char *option : {"government", "office", "npsn", "address", "place", "principal", "principal-nip",
                               "start", "grace", "days", "logo"})
        schoolOptions << QCommandLineOption(QStringList{QString::fromLatin1(option)}, QString(), u"VALUE"_s, QString());
    static const QList<Command> all{
        {u"init"_s,
         "init PATH [--language id|en]",
         "create an empty attendance database at PATH",
         path,
         {},
         {language},
         nullptr,
         create,
         Opens::Itself},
        {u"demo"_s,
         "demo PATH [--students N] [--history DAYS] [--language id|en]",
         "create a demo school at PATH: N students (default 40) with photos, and with\n"
         "--history the sheets and marks of the last DAYS school days of this month",
         path,
         {},
         {valued({u"students"_s}, u"N"_s), valued({u"history"_s}, u"DAYS"_s), language},
         nullptr,
         create,
         Opens::Itself},
        {u"upgrade"_s,
         "upgrade PATH",
         "bring the database at PATH to this version's layout (the programs also do\nthis when they open it)",
         path,
         {},
         {},
         nullptr,
         upgrade,
         Opens::Itself},
        {u"copy"_s,
         "copy SOURCE DESTINATION",
         "copy the whole database SOURCE (every row and photo) to DESTINATION, a new\n"
         "file or an empty database on a server; in one transaction, refused when\n"
         "DESTINATION holds data, the rows of every table counted on both sides",
         {u"a SOURCE"_s, u"a DESTINATION"_s},
         {},
         {},
         nullptr,
         copy,
         Opens::Itself},
        {u"import"_s,
         "import PATH ROSTER.csv|ROSTER.xlsx --year YEAR [--photos DIR] [--missing-left DATE] [--dry-run]",
         "enrol the students of a roster file in the school year YEAR (e.g. 2026/2027),\n"
         "making the year and the classes it names. Columns by their header, in any order:\n"
         "No. Induk (NIS, NIPD, number), Nama (name), Kelas (Rombel Saat Ini, class),\n"
         "HP (No. HP, phone), NISN and JK when there. The national roster export is read as\n"
         "downloaded (title rows, a header of two merged rows; Telepon is the landline).\n"
         "A workbook is read sheet by sheet; a sheet without a class column takes its name.\n"
         "A number the database knows updates that student's name, phone and class;\n"
         "students of the year missing from the file are listed, never removed. A student\n"
         "without a class yet is named in a warning and left out. A student new to a year\n"
         "that has attendance joins on the day of the import. The file is checked first:\n"
         "with any problem nothing is written (exit status 1)\n"
         "  --missing-left DATE  the students of the year missing from the file left the\n"
         "                school on DATE (as 'leave'), once the office has checked the list\n"
         "  --photos DIR  photos DIR/<number>.jpg, .jpeg or .png, stored at most 480 pixels high\n"
         "  --dry-run     only say what would change",
         path,
         u"ROSTER"_s,
         {year, valued({u"photos"_s}, u"DIR"_s), valued({u"missing-left"_s}, u"DATE"_s), dryRun},
         checkImport,
         importRoster,
         Opens::Itself},
        {u"year"_s,
         "year PATH [--current YEAR [--create]]",
         "list the school years, or with --current make YEAR the current one; a year the\n"
         "database does not have is made only with --create. The station and the SMS\n"
         "centre work on the current year",
         path,
         {},
         {valued({u"current"_s}, u"YEAR"_s), QCommandLineOption(QStringList{u"create"_s})},
         checkYearCommand,
         schoolYear,
         Opens::Database},
        {u"promote"_s,
         "promote PATH --from YEAR --to YEAR [--map CLASS=NEXT]... [--leave CLASS]... [--dry-run]",
         "the new school year: enrol every class of --from in its next class of --to\n"
         "(7A -> 8A, VII A -> VIII A, Kelas 7A -> Kelas 8A); the last grade (6, 9, 12)\n"
         "leaves. --map and --leave name a class's next class or make it leave. The plan\n"
         "is printed first; with --dry-run nothing is written. The year left keeps its\n"
         "attendance; make the new one current with year --current",
         path,
         {},
         {valued({u"from"_s}, u"YEAR"_s), valued({u"to"_s}, u"YEAR"_s), valued({u"map"_s}, u"CLASS=NEXT"_s),
          valued({u"leave"_s}, u"CLASS"_s), dryRun},
         checkPromote,
         promote,
         Opens::Database},
        {u"students"_s,
         "students PATH [--year YEAR] [-o FILE.csv|FILE.xlsx]",
         "list the students of YEAR (default: the current year), tab-separated: number,\n"
         "name, class, phone; with -o write them as a roster file the import reads",
         path,
         {},
         {year, output},
         checkStudents,
         listStudents,
         Opens::Database},
        {u"class"_s,
         "class PATH [CLASS --teacher NAME [--nip NIP] [--year YEAR]]",
         "list the classes with their homeroom teachers (wali kelas) of the current\n"
         "school year, or set CLASS's teacher and NIP of the current year (or of YEAR),\n"
         "who sign the class's monthly forms of that year",
         path,
         u"CLASS"_s,
         {valued({u"teacher"_s}, u"NAME"_s), valued({u"nip"_s}, u"NIP"_s), year},
         checkClass,
         classes,
         Opens::Database},
        {u"leave"_s,
         "leave PATH --number N --date DATE [--reason TEXT] | --number N --undo",
         "record that the student N left the school (mutasi keluar) on DATE: from that\n"
         "day he is off the forms, the absentee and lateness lists, the semester totals,\n"
         "the promotion, the daily SMS and the station (a scan says he is no longer\n"
         "registered); his attendance before it stays. --undo puts him back on the roll",
         path,
         {},
         {number, date, valued({u"reason"_s}, u"TEXT"_s), QCommandLineOption(QStringList{u"undo"_s})},
         checkLeave,
         leave,
         Opens::Database},
        {u"report"_s,
         "report PATH --month MONTH [--class CLASS] [--format csv|xlsx|pdf] -o FILE",
         "the monthly recap of MONTH (Desember-2026, December-2026 or 2026-12): per\n"
         "class a row per student with the days (H hadir, S sakit, I izin, A alpha,\n"
         "- no mark, blank: no sheet) and the totals Masuk, Sakit, Izin, Alpha. CSV is\n"
         "';'-separated UTF-8; XLSX has a sheet per class; PDF is landscape A4. The\n"
         "format defaults to FILE's suffix",
         path,
         {},
         {valued({u"month"_s}, u"MONTH"_s), className, valued({u"format"_s}, u"FORMAT"_s), output},
         checkReport,
         report,
         Opens::Database},
        {u"form"_s,
         "form PATH --month MONTH [--class CLASS] [--signed DATE] [--final] -o FILE.pdf|FILE.xlsx\n"
         "       form PATH --month MONTH --reopen",
         "the monthly attendance form to sign: the letterhead, per class a page with the\n"
         "days, Masuk/Sakit/Izin/Alpha, days late, % attendance, the excuse notes, the\n"
         "per-day totals, L/P counts and the signatures of the principal and the\n"
         "homeroom teacher (dated --signed, default the month's last day or today);\n"
         "then the school's summary by class. Only the school's days count (its week,\n"
         "holidays out). --final makes the month final: its days, holidays, classes and\n"
         "teachers are kept as signed, and changes to them are refused; --reopen opens\n"
         "it again",
         path,
         {},
         {month, className, valued({u"signed"_s}, u"DATE"_s), QCommandLineOption(QStringList{u"final"_s}),
          QCommandLineOption(QStringList{u"reopen"_s}), output},
         checkForm,
         form,
         Opens::Database},
        {u"late"_s,
         "late PATH --month MONTH [--class CLASS] [-o FILE.csv]",
         "the month's late arrivals (after the school's --start and --grace): a line a\n"
         "student with the days and times",
         path,
         {},
         {month, className, output},
         checkLate,
         late,
         Opens::Database},
        {u"absent"_s,
         "absent PATH [--date DATE] [--class CLASS] [-o FILE.pdf|FILE.txt]",
         "the day's absentees per class for the homeroom teachers: Alpha, Sakit, Izin\n"
         "and late, as plain text (for a script to send on) or a PDF; default today",
         path,
         {},
         {date, className, output},
         checkAbsent,
         absent,
         Opens::Database},
        {u"semester"_s,
         "semester PATH --year YEAR --semester 1|2 -o FILE.xlsx",
         "a semester's Sakit, Izin and Tanpa Keterangan per student for the report\n"
         "cards (one row a student: No. Induk, NISN, Nama, Kelas, ...); semester 1 is\n"
         "July to December, 2 January to June; holidays count out",
         path,
         {},
         {year, valued({u"semester"_s}, u"1|2"_s), output},
         checkSemester,
         semester,
         Opens::Database},
        {u"school"_s,
         "school PATH [--name NAME] [--sign-off LINE] [--government TEXT] [--office TEXT]\n"
         "       [--npsn N] [--address TEXT] [--place TOWN] [--principal NAME] [--principal-nip NIP]\n"
         "       [--start HH:MM] [--grace MINUTES] [--days 5|6] [--logo FILE]",
         "show the school, or set: --name ends every SMS to parents and heads the\n"
         "reports; --sign-off gives the SMS a shorter last line of its own. While no name\n"
         "is set, SMS end without one (a machine's Config/Config.ini [SMS] Penutup2 still\n"
         "overrides it). The letterhead of the forms: --government, --office, --npsn,\n"
         "--address, --logo (a PNG or JPEG); the signatures: --place, --principal,\n"
         "--principal-nip. --start and --grace: an arrival after start + grace is late.\n"
         "--days: the school week,\n"
         "5 (Monday to Friday) or 6 (Monday to Saturday, the default); a Sunday, a\n"
         "Saturday of a five-day school and a holiday are no school days: no sheets, no\n"
         "daily SMS, no excuses, and the forms count them out. An empty value removes one",
         path,
         {},
         schoolOptions,
         checkSchool,
         school,
         Opens::Database},
        {u"holiday"_s,
         "holiday PATH [DATE | --from DATE --to DATE] --name NAME | --remove DATE",
         "list the holidays, record a day or a range without school (the station offers\n"
         "no day sheets and says why, no daily broadcast runs, the forms count it out),\n"
         "or remove one",
         path,
         u"DATE"_s,
         {from, to, name, valued({u"remove"_s}, u"DATE"_s)},
         nullptr,
         holiday,
         Opens::Database},
        {u"remove-day"_s,
         "remove-day PATH --date DATE --backup FOLDER",
         "remove a day's sheets made by mistake (its marks, excuses wait again), after a\n"
         "backup into FOLDER",
         path,
         {},
         {date, valued({u"backup"_s}, u"FOLDER"_s)},
         checkRemoveDay,
         removeDay,
         Opens::Itself},
        {u"cards"_s,
         "cards PATH [--year YEAR] [--class CLASS] [--number N]... [--qr] -o FILE.pdf",
         "student cards to print and scan: ID-1 cards (85.6 x 54 mm), ten to an A4 page\n"
         "with cutting marks, with the school's name, photo, name, class, school year and\n"
         "No. Induk, and the number as a Code 128 barcode the station's scanner reads\n"
         "(--qr: a QR code too); the students of YEAR (default: the current year), of\n"
         "CLASS, or the numbers given (--number, once per number)",
         path,
         {},
         {year, className, number, QCommandLineOption(QStringList{u"qr"_s}), output},
         checkCards,
         cards,
         Opens::Database},
        {u"excuse"_s,
         "excuse PATH --number N (--sakit | --izin | --clear) [--date DATE | --from DATE --to DATE] [--note TEXT]",
         "record the student N sick (--sakit) or excused (--izin) on DATE (YYYY-MM-DD,\n"
         "default today) or each school day from --from to --to: a day of this month or,\n"
         "until its form is final, of last month goes into the day row (made when\n"
         "missing); one of the next 7 days waits for its sheets. --clear takes the excuse\n"
         "away and puts the day row back as it was. A student who arrives that day is\n"
         "present all the same",
         path,
         {},
         {number, QCommandLineOption(QStringList{u"sakit"_s}), QCommandLineOption(QStringList{u"izin"_s}),
          QCommandLineOption(QStringList{u"clear"_s}), date, from, to, valued({u"note"_s}, u"TEXT"_s)},
         checkExcuse,
         excuse,
         Opens::Database},
        {u"backup"_s,
         "backup PATH FOLDER [--keep N]",
         "copy the database at PATH, also while stations and the SMS centre write to it,\n"
         "into FOLDER as Hadirama-DATE-TIME.mdb, checked (quick_check and the rows of every\n"
         "table) before it takes its name; only the newest N backups of FOLDER stay\n"
         "(default 14, 0 keeps all). A server database is dumped by pg_dump (.dump)",
         {u"a PATH"_s, u"a FOLDER"_s},
         {},
         {valued({u"keep"_s}, u"N"_s)},
         nullptr,
         backupOrRestore,
         Opens::Itself},
        {u"restore"_s,
         "restore BACKUP PATH [--force]",
         "put BACKUP back as the database at PATH; refused while a program has PATH\n"
         "open unless --force (the programs then open the restored file). The file it\n"
         "replaces is kept as PATH.replaced-DATE-TIME",
         {u"a BACKUP"_s, u"a PATH"_s},
         {},
         {QCommandLineOption(QStringList{u"force"_s})},
         nullptr,
         backupOrRestore,
         Opens::Itself},
    };
    return all;
}

const Command *commandNamed(const QString &name)
{
    for (const Command &c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QString parseInvocation(const QStringList &args, Invocation *call)
{
    call->command = args.value(1);
    const Command *spec = commandNamed(call->command);
    if (!spec)
        return u"unknown command '%1'"_s.arg(call->command);
    QCommandLineParser &parser = call->parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions(spec->options);
    for (const QCommandLineOption &option : spec->options) {
        for (const QString &name : option.names())
            call->known.insert(name);
    }
    QStringList rest = args.mid(2);
    if (rest.contains(u"--help"_s) || rest.contains(u"-h"_s)) {
        call->help = true;
        return {};
    }
    rest.prepend(args.constFirst());
    if (!parser.parse(rest)) {
        if (!parser.unknownOptionNames().isEmpty())
            return u"unknown argument '%1'"_s.arg(dashed(parser.unknownOptionNames().constFirst()));
        static const QRegularExpression missing(u"'-*([^']+)'"_s);
        const QString option = missing.match(parser.errorText()).captured(1);
        return option.isEmpty()
                   ? parser.errorText()
                   : dashed(option) + (CountOptions.contains(option) ? u" needs a number"_s : u" needs a value"_s);
    }
    for (const QString &name : parser.optionNames()) {
        const auto option = std::find_if(spec->options.cbegin(), spec->options.cend(),
                                         [&](const QCommandLineOption &o) { return o.names().contains(name); });
        if (option != spec->options.cend() && !option->valueName().isEmpty() && parser.value(name).isEmpty() &&
            !MayBeEmpty.contains(name))
            return dashed(name) + (CountOptions.contains(name) ? u" needs a number"_s : u" needs a value"_s);
    }
    call->positional = parser.positionalArguments();
    const qsizetype allowed = spec->needs.size() + (spec->mayTake.isEmpty() ? 0 : 1);
    if (call->positional.size() > allowed)
        return u"unknown argument '%1'"_s.arg(call->positional.at(allowed));
    if (call->positional.size() < spec->needs.size())
        return spec->needs.size() == 1 ? u"a command and a PATH are needed"_s
                                       : u"%1 takes %2"_s.arg(call->command, spec->needs.join(u" and "_s));
    return {};
}

} // namespace

QString helpText(const QString &command)
{
    QString out;
    bool first = true;
    for (const Command &c : commands()) {
        if (!command.isEmpty() && command != c.name)
            continue;
        out += (first ? u"usage: hadirama-admin "_s : u"       hadirama-admin "_s) + QString::fromUtf8(c.forms) + u'\n';
        first = false;
    }
    if (command.isEmpty())
        out += u"       hadirama-admin --help | --version | COMMAND --help\n"_s;
    out += u'\n';
    for (const Command &c : commands()) {
        if (!command.isEmpty() && command != c.name)
            continue;
        out += u"  %1\n"_s.arg(c.name) + indented(c.help, 4);
    }
    if (command.isEmpty() || command == u"init"_s || command == u"demo"_s)
        out += QString::fromUtf8(Trailer);
    return out;
}

int run(const QStringList &args, const Clock &clock, QTextStream &out, QTextStream &err)
{
    if (args.size() >= 2 && (args.at(1) == u"--help"_s || args.at(1) == u"-h"_s)) {
        out << helpText();
        out.flush();
        return 0;
    }
    if (args.size() >= 2 && (args.at(1) == u"--version"_s || args.at(1) == u"-v"_s)) {
        out << "hadirama-admin " << HADIRAMA_VERSION << '\n';
        out.flush();
        return 0;
    }
    if (args.size() < 2)
        return usage(err, QString(), u"a command and a PATH are needed"_s);
    Invocation call;
    const QString error = parseInvocation(args, &call);
    const Command *command = commandNamed(call.command);
    if (!error.isEmpty())
        return usage(err, command ? call.command : QString(), error);
    if (call.help) {
        out << helpText(call.command);
        out.flush();
        return 0;
    }
    const Context c{call, call.positional.value(0), u"admin"_s, clock, out, err};
    const Arguments arguments = argumentsOf(call);
    if (command->check) {
        if (const QString problem = command->check(arguments); !problem.isEmpty())
            return usage(c, problem);
    }
    int status = 0;
    try {
        if (command->opens == Opens::Database)
            DatabaseFile::open(c.path, c.connection);
        status = command->run(c, arguments);
    } catch (const AppError &e) {
        status = fail(c, e.message());
    }
    DatabaseConnection::remove(c.connection);
    out.flush();
    err.flush();
    return status;
}

} // namespace AdminCommands
