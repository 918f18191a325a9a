// hadirama-admin: creates attendance databases and demo schools, imports a school's roster and
// writes the monthly recap report.

#include "admin/databasebackup.h"
#include "admin/databasecopy.h"
#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "admin/monthlyrecap.h"
#include "admin/recapreport.h"
#include "admin/rosterexport.h"
#include "admin/rosterfile.h"
#include "admin/rosterimport.h"
#include "admin/schoolyears.h"
#include "admin/studentcards.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/home.h"
#include "common/schema.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QTextStream>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const char Usage[] =
    "usage: hadirama-admin init PATH [--language id|en]\n"
    "       hadirama-admin demo PATH [--students N] [--history DAYS] [--language id|en]\n"
    "       hadirama-admin upgrade PATH\n"
    "       hadirama-admin copy SOURCE DESTINATION\n"
    "       hadirama-admin import PATH ROSTER.csv|ROSTER.xlsx --year YEAR [--photos DIR] [--dry-run]\n"
    "       hadirama-admin year PATH [--current YEAR]\n"
    "       hadirama-admin students PATH [--year YEAR] [-o FILE.csv|FILE.xlsx]\n"
    "       hadirama-admin report PATH --month MONTH [--class CLASS] [--format csv|xlsx|pdf] -o FILE\n"
    "       hadirama-admin school PATH [--name NAME] [--sign-off LINE]\n"
    "       hadirama-admin cards PATH [--year YEAR] [--class CLASS] [--number N]... [--qr] -o FILE.pdf\n"
    "       hadirama-admin excuse PATH --number N (--sakit | --izin | --clear) [--date DATE] [--note TEXT]\n"
    "       hadirama-admin backup PATH FOLDER [--keep N]\n"
    "       hadirama-admin restore BACKUP PATH [--force]\n"
    "       hadirama-admin --help | --version\n"
    "\n"
    "  init      create an empty attendance database at PATH\n"
    "  demo      create a demo school at PATH: N students (default 40) with photos, and with\n"
    "            --history the sheets and marks of the last DAYS school days of this month\n"
    "  upgrade   bring the database at PATH to this version's layout (the programs also do\n"
    "            this when they open it)\n"
    "  copy      copy the whole database SOURCE (every row and photo) to DESTINATION, a new\n"
    "            file or an empty database on a server; in one transaction, refused when\n"
    "            DESTINATION holds data, the rows of every table counted on both sides\n"
    "  import    enrol the students of a roster file in the school year YEAR (e.g. 2026/2027),\n"
    "            making the year and the classes it names. Columns by their header, in any order:\n"
    "            No. Induk (or NIS, number), Nama (name), Kelas (class), HP (No. HP, phone).\n"
    "            A number the database knows updates that student's name, phone and class;\n"
    "            students of the year missing from the file are listed, never removed. The file\n"
    "            is checked first: with any problem nothing is written (exit status 1)\n"
    "    --photos DIR  photos DIR/<number>.jpg, .jpeg or .png, stored at most 480 pixels high\n"
    "    --dry-run     only say what would change\n"
    "  year      list the school years, or with --current make YEAR the current one (made\n"
    "            when missing); the station and the SMS centre work on the current year\n"
    "  students  list the students of YEAR (default: the current year), tab-separated: number,\n"
    "            name, class, phone; with -o write them as a roster file the import reads\n"
    "  report    the monthly recap of MONTH (Desember-2026, December-2026 or 2026-12): per\n"
    "            class a row per student with the days (H hadir, S sakit, I izin, A alpha,\n"
    "            - no mark, blank: no sheet) and the totals Masuk, Sakit, Izin, Alpha. CSV is\n"
    "            ';'-separated UTF-8; XLSX has a sheet per class; PDF is landscape A4. The\n"
    "            format defaults to FILE's suffix\n"
    "  school    show the school's name, or set it with --name: it ends every SMS to parents\n"
    "            and heads the reports; --sign-off gives the SMS a shorter last line of its own.\n"
    "            While no name is set, SMS end without one. A machine's Config/Config.ini\n"
    "            [SMS] Penutup2 still overrides the SMS line there\n"
    "  cards     student cards to print and scan: ID-1 cards (85.6 x 54 mm), ten to an A4 page\n"
    "            with cutting marks, with the school's name, photo, name, class, school year and\n"
    "            No. Induk, and the number as a Code 128 barcode the station's scanner reads\n"
    "            (--qr: a QR code too); the students of YEAR (default: the current year), of\n"
    "            CLASS, or the numbers given (--number, once per number)\n"
    "  excuse    record the student N sick (--sakit) or excused (--izin) on DATE (YYYY-MM-DD,\n"
    "            default today): today or a past day of this month goes into the day row (made\n"
    "            when missing), one of the next 7 days waits for its sheets; --clear takes the\n"
    "            excuse of that day away (absent again). A student who arrives that day is\n"
    "            present all the same\n"
    "  backup    copy the database at PATH, also while stations and the SMS centre write to it,\n"
    "            into FOLDER as Hadirama-DATE-TIME.mdb, checked (quick_check and the rows of every\n"
    "            table) before it takes its name; only the newest N backups of FOLDER stay\n"
    "            (default 14, 0 keeps all). A server database is dumped by pg_dump (.dump)\n"
    "  restore   put BACKUP back as the database at PATH; refused while a program has PATH\n"
    "            open unless --force (the programs then open the restored file). The file it\n"
    "            replaces is kept as PATH.replaced-DATE-TIME\n"
    "\n"
    "  --language  the language of the database's month names and times: id (Indonesian,\n"
    "              the default) or en (English); every program on the database uses it\n"
    "\n"
    "exit status: 0 done, 1 failed (nothing changed), 2 wrong arguments\n";

int fail(const QString &message)
{
    QTextStream(stderr) << "hadirama-admin: " << message << '\n';
    return 1;
}

int usage(const QString &message)
{
    QTextStream err(stderr);
    err << "hadirama-admin: " << message << "\n\n" << Usage;
    return 2;
}

// One command of the tool: the positional arguments it needs (and one it may take), its options.
struct CommandSpec
{
    QStringList needs; // "a PATH", "a SOURCE and a DESTINATION"
    QString mayTake;   // a further positional argument, or empty
    QList<QCommandLineOption> options;
};

QCommandLineOption valued(const QStringList &names, const QString &valueName)
{
    return QCommandLineOption(names, QString(), valueName);
}

// Options whose value is a whole number.
const QStringList CountOptions{u"students"_s, u"history"_s, u"keep"_s};

const QHash<QString, CommandSpec> &commandSpecs()
{
    const QCommandLineOption language = valued({u"language"_s}, u"id|en"_s);
    const QCommandLineOption year = valued({u"year"_s}, u"YEAR"_s);
    const QCommandLineOption output = valued({u"o"_s, u"output"_s}, u"FILE"_s);
    const QCommandLineOption className = valued({u"class"_s}, u"CLASS"_s);
    const QCommandLineOption number = valued({u"number"_s}, u"N"_s);
    const QStringList path{u"a PATH"_s};
    static const QHash<QString, CommandSpec> specs{
        {u"init"_s, {path, {}, {language}}},
        {u"demo"_s, {path, {}, {valued({u"students"_s}, u"N"_s), valued({u"history"_s}, u"DAYS"_s), language}}},
        {u"upgrade"_s, {path, {}, {}}},
        {u"copy"_s, {{u"a SOURCE"_s, u"a DESTINATION"_s}, {}, {}}},
        {u"import"_s,
         {path, u"ROSTER"_s, {year, valued({u"photos"_s}, u"DIR"_s), QCommandLineOption(QStringList{u"dry-run"_s})}}},
        {u"year"_s, {path, {}, {valued({u"current"_s}, u"YEAR"_s)}}},
        {u"students"_s, {path, {}, {year, output}}},
        {u"report"_s,
         {path, {}, {valued({u"month"_s}, u"MONTH"_s), className, valued({u"format"_s}, u"FORMAT"_s), output}}},
        {u"school"_s, {path, {}, {valued({u"name"_s}, u"NAME"_s), valued({u"sign-off"_s}, u"LINE"_s)}}},
        {u"cards"_s, {path, {}, {year, className, number, QCommandLineOption(QStringList{u"qr"_s}), output}}},
        {u"excuse"_s,
         {path,
          {},
          {number, QCommandLineOption(QStringList{u"sakit"_s}), QCommandLineOption(QStringList{u"izin"_s}),
           QCommandLineOption(QStringList{u"clear"_s}), valued({u"date"_s}, u"DATE"_s),
           valued({u"note"_s}, u"TEXT"_s)}}},
        {u"backup"_s, {{u"a PATH"_s, u"a FOLDER"_s}, {}, {valued({u"keep"_s}, u"N"_s)}}},
        {u"restore"_s, {{u"a BACKUP"_s, u"a PATH"_s}, {}, {QCommandLineOption(QStringList{u"force"_s})}}},
    };
    return specs;
}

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
    // An option of another command reads as not given.
    QString value(const QString &name) const { return known.contains(name) ? parser.value(name) : QString(); }
    QStringList values(const QString &name) const { return known.contains(name) ? parser.values(name) : QStringList(); }
    bool isSet(const QString &name) const { return known.contains(name) && parser.isSet(name); }
};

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

QString parseInvocation(const QStringList &args, Invocation *call)
{
    call->command = args.value(1);
    const auto spec = commandSpecs().constFind(call->command);
    if (spec == commandSpecs().cend())
        return u"unknown command '%1'"_s.arg(call->command);
    QCommandLineParser &parser = call->parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions(spec->options);
    for (const QCommandLineOption &option : spec->options) {
        for (const QString &name : option.names())
            call->known.insert(name);
    }
    QStringList rest = args.mid(2);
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
        if (option != spec->options.cend() && !option->valueName().isEmpty() && parser.value(name).isEmpty())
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
    return a;
}

// What the options of a command on an existing database say together. Returns an error for the
// usage.
QString checkDatabaseCommand(const QString &command, const Arguments *a)
{
    const QString badYear = u"%1 is not a school year: write it as 2026/2027"_s;
    if (command == u"excuse"_s && a->excuseKinds > 1)
        return u"excuse takes one of --sakit, --izin and --clear"_s;
    if (command == u"import"_s) {
        if (a->roster.isEmpty())
            return u"import needs a roster file (ROSTER.csv or ROSTER.xlsx)"_s;
        if (a->year.isEmpty())
            return u"import needs --year, the school year the roster is for (e.g. 2026/2027)"_s;
    }
    if (!a->year.isEmpty() && !SchoolYears::isValidName(a->year))
        return badYear.arg(a->year);
    if (!a->current.isEmpty() && !SchoolYears::isValidName(a->current))
        return badYear.arg(a->current);
    if (command == u"students"_s && !a->output.isEmpty() && !RosterExport::canWrite(a->output))
        return u"-o takes a file ending in .csv or .xlsx"_s;
    if (command == u"excuse"_s) {
        if (a->numbers.size() != 1)
            return u"excuse needs one --number"_s;
        if (a->excuseKind.isEmpty())
            return u"excuse needs --sakit, --izin or --clear"_s;
        if (!a->date.isEmpty() && !QDate::fromString(a->date, Qt::ISODate).isValid())
            return u"'%1' is not a date: write it as 2026-12-14"_s.arg(a->date);
    }
    if (command == u"cards"_s && !a->output.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        return u"cards needs -o FILE.pdf"_s;
    if (command == u"report"_s) {
        if (a->month.isEmpty())
            return u"report needs --month, e.g. --month Desember-2026"_s;
        if (!MonthlyRecapReader::parseMonth(a->month))
            return u"'%1' is not a month: write it as Desember-2026, December-2026 or 2026-12"_s.arg(a->month);
        if (a->output.isEmpty())
            return u"report needs -o FILE"_s;
        if (!a->format.isEmpty() && !RecapReport::formatNamed(a->format))
            return u"--format takes csv, xlsx or pdf, not '%1'"_s.arg(a->format);
        if (a->format.isEmpty() && !RecapReport::formatOf(a->output))
            return u"give --format csv, xlsx or pdf, or a FILE ending in one of them"_s;
    }
    return {};
}

int importRoster(const QString &path, const QString &connection, const Arguments &a)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const RosterFile file = Roster::read(a.roster);
    DatabaseFile::open(path, connection);
    ImportOptions options;
    options.year = a.year;
    options.photoFolder = a.photos;
    options.dryRun = a.dryRun;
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

int schoolYear(const QString &path, const QString &connection, const Arguments &a)
{
    QTextStream out(stdout);
    DatabaseFile::open(path, connection);
    if (!a.current.isEmpty()) {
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

int listStudents(const QString &path, const QString &connection, const Arguments &a)
{
    QTextStream out(stdout);
    DatabaseFile::open(path, connection);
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
    for (const RosterEntry &e : entries)
        out << e.number << '\t' << e.name << '\t' << e.className << '\t' << e.phone << '\n';
    return 0;
}

int school(const QString &path, const QString &connection, const Arguments &a)
{
    QTextStream out(stdout);
    DatabaseFile::open(path, connection);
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
    if (!identity.isSet()) {
        out << "no name set: SMS to parents end without the school's name (set it with --name)\n";
        return 0;
    }
    out << "name\t" << identity.name << '\n' << "sign-off\t" << identity.signOffLine() << '\n';
    return 0;
}

int cards(const QString &path, const QString &connection, const Arguments &a)
{
    DatabaseFile::open(path, connection);
    const std::optional<int> year =
        a.year.isEmpty() ? SchoolYears::current(connection) : SchoolYears::find(connection, a.year);
    if (!year)
        throw AppError(a.year.isEmpty() ? u"the database has no current school year; name one with --year"_s
                                        : u"the database has no school year %1"_s.arg(a.year));
    const QList<StudentCards::Card> chosen = StudentCards::select(connection, *year, a.className, a.numbers);
    StudentCards::writePdf(chosen, StudentCards::sheetFor(connection, *year, a.qr), a.output);
    const qsizetype pages = (chosen.size() + StudentCards::CardsPerPage - 1) / StudentCards::CardsPerPage;
    QTextStream(stdout) << "wrote " << chosen.size() << (chosen.size() == 1 ? " card" : " cards") << " on " << pages
                        << (pages == 1 ? " page" : " pages") << " to " << a.output << '\n';
    return 0;
}

int excuse(const QString &path, const QString &connection, const Arguments &a, const Clock &clock)
{
    DatabaseFile::open(path, connection);
    const QDate today = clock.now().date();
    const QDate date = a.date.isEmpty() ? today : QDate::fromString(a.date, Qt::ISODate);
    if (date < Excuses::staffFirstDay(today) || date > Excuses::staffLastDay(today))
        throw AppError(u"%1 is outside this month's past days and the next %2 days"_s.arg(date.toString(Qt::ISODate))
                           .arg(Excuses::MaxDaysAhead));
    const QString number = a.numbers.constFirst();
    const QVariant kodeperiode = SqlStatement::scalar(
        connection, u"select kodeperiode from qrdaftarsiswa where noinduk = :n"_s, {{u"n"_s, number}});
    if (!kodeperiode.isValid())
        throw AppError(u"no student %1 in the current school year"_s.arg(number));
    QTextStream out(stdout);
    const QString day = date.toString(Qt::ISODate);
    if (a.excuseKind == u"clear"_s) {
        const bool had = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            const bool cleared = Excuses::clear(connection, kodeperiode.toInt(), date);
            transaction.commit();
            return cleared;
        });
        out << (had ? u"took away the excuse of %1 on %2"_s : u"%1 had no excuse on %2; nothing changed"_s)
                   .arg(number, day)
            << '\n';
        return 0;
    }
    const Excuses::Kind kind = a.excuseKind == u"sakit"_s ? Excuses::Kind::Sakit : Excuses::Kind::Izin;
    const Excuses::Outcome outcome = WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        const Excuses::Outcome recorded =
            Excuses::record(connection, kodeperiode.toInt(), date, kind, a.note, Excuses::Source::Staff, clock);
        transaction.commit();
        return recorded;
    });
    if (outcome.result == Excuses::Outcome::AlreadyPresent)
        throw AppError(u"%1 arrived on %2 at %3; nothing was recorded"_s.arg(number, day, outcome.arrival));
    out << number << " is " << Excuses::name(kind) << " on " << day
        << (outcome.result == Excuses::Outcome::Waiting ? ": kept until that day's sheets are made" : "") << '\n';
    return 0;
}

int report(const QString &path, const QString &connection, const Arguments &a)
{
    const RecapReport::Format format =
        a.format.isEmpty() ? *RecapReport::formatOf(a.output) : *RecapReport::formatNamed(a.format);
    DatabaseFile::open(path, connection);
    const MonthlyRecap recap =
        MonthlyRecapReader::read(connection, *MonthlyRecapReader::parseMonth(a.month), a.className);
    RecapReport::write(recap, format, a.output);
    qsizetype students = 0;
    for (const RecapClass &c : recap.classes)
        students += c.students.size();
    if (recap.blank)
        QTextStream(stdout) << "no attendance is recorded for " << recap.monthKey << " yet: a blank form\n";
    QTextStream(stdout) << "wrote the recap of " << recap.monthKey << " (" << recap.classes.size()
                        << (recap.classes.size() == 1 ? " class, " : " classes, ") << students
                        << (students == 1 ? " student) to " : " students) to ") << a.output << '\n';
    return 0;
}

// backup PATH FOLDER [--keep N], restore BACKUP PATH [--force]
int backupOrRestore(const Invocation &call)
{
    int keep = 14;
    QString error;
    if (!countOf(call, u"keep"_s, keep, &keep, &error))
        return usage(error);
    const QString &first = call.positional.at(0);
    const QString &second = call.positional.at(1);
    QTextStream out(stdout);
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
        return fail(e.message());
    }
}

void upgrade(const QString &path, const QString &connection)
{
    QString error;
    DatabaseConnection::Options options;
    options.requireOurs = true; // a database that is not ours stays as it is
    if (!DatabaseConnection::open(connection, path, options, &error))
        throw AppError(u"cannot open %1: %2"_s.arg(DatabaseConnection::shown(path), error));
    const int before = Schema::upgrade(connection);
    QTextStream out(stdout);
    if (before == Schema::CurrentVersion)
        out << DatabaseConnection::shown(path) << " is up to date (layout version " << before << ")\n";
    else
        out << "upgraded " << DatabaseConnection::shown(path) << " from layout version " << before << " to "
            << Schema::CurrentVersion << '\n';
}

void copy(const QString &path, const QString &destination, const QString &connection)
{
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
    QTextStream out(stdout);
    out << "copied " << DatabaseConnection::shown(path) << " to " << DatabaseConnection::shown(destination) << ":\n";
    for (const DatabaseCopy::TableCount &count : std::as_const(counts))
        out << "  " << count.table << ": " << count.rows << " rows\n";
}

// init and demo: a new database in the language chosen, empty or with a demo school.
int create(const Invocation &call, const QString &connection, const Clock &clock)
{
    const QString &path = call.positional.at(0);
    DatabaseLanguage language;
    if (call.isSet(u"language"_s)) {
        const auto chosen = DatabaseLanguage::fromName(call.value(u"language"_s));
        if (!chosen)
            return usage(u"--language takes id or en"_s);
        language = *chosen;
    }
    QTextStream out(stdout);
    if (call.command == u"init"_s) {
        DatabaseFile::create(path, connection, [&](const QString &name) { language.write(name); });
        out << "created an empty attendance database at " << DatabaseConnection::shown(path) << '\n';
        return 0;
    }
    DemoOptions options;
    QString error;
    if (!countOf(call, u"students"_s, options.students, &options.students, &error) ||
        !countOf(call, u"history"_s, options.historyDays, &options.historyDays, &error))
        return usage(error);
    DatabaseFile::create(path, connection, [&](const QString &name) {
        language.write(name);
        DemoSchool(name, clock).fill(options);
    });
    out << "created a demo school at " << DatabaseConnection::shown(path) << ": " << options.students << " students"
        << (options.historyDays > 0 ? u", sheets of up to %1 past school days"_s.arg(options.historyDays) : QString())
        << '\n';
    return 0;
}

// The commands that work on an existing database, each with its checked arguments.
int onDatabase(const Invocation &call, const QString &connection, const Clock &clock)
{
    const Arguments arguments = argumentsOf(call);
    if (const QString error = checkDatabaseCommand(call.command, &arguments); !error.isEmpty())
        return usage(error);
    const QString &path = call.positional.at(0);
    using Command = std::function<int(const QString &, const QString &, const Arguments &)>;
    const QHash<QString, Command> commands{
        {u"import"_s, importRoster},
        {u"year"_s, schoolYear},
        {u"students"_s, listStudents},
        {u"report"_s, report},
        {u"school"_s, school},
        {u"cards"_s, cards},
        {u"excuse"_s,
         [&clock](const QString &p, const QString &c, const Arguments &a) { return excuse(p, c, a, clock); }},
    };
    return commands.value(call.command)(path, connection, arguments);
}

int run(const Invocation &call)
{
    if (call.command == u"backup"_s || call.command == u"restore"_s)
        return backupOrRestore(call);
    const QString connection = u"admin"_s;
    int status = 0;
    try {
        SystemClock clock;
        if (call.command == u"init"_s || call.command == u"demo"_s)
            status = create(call, connection, clock);
        else if (call.command == u"upgrade"_s)
            upgrade(call.positional.at(0), connection);
        else if (call.command == u"copy"_s)
            copy(call.positional.at(0), call.positional.at(1), connection);
        else
            status = onDatabase(call, connection, clock);
    } catch (const AppError &e) {
        status = fail(e.message());
    }
    DatabaseConnection::remove(connection);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Photos and reports are drawn with fonts, which need a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() >= 2 && (args.at(1) == u"--help"_s || args.at(1) == u"-h"_s)) {
        QTextStream(stdout) << Usage;
        return 0;
    }
    if (args.size() >= 2 && (args.at(1) == u"--version"_s || args.at(1) == u"-v"_s)) {
        QTextStream(stdout) << "hadirama-admin " << HADIRAMA_VERSION << '\n';
        return 0;
    }
    if (args.size() < 2)
        return usage(u"a command and a PATH are needed"_s);
    Invocation call;
    if (const QString error = parseInvocation(args, &call); !error.isEmpty())
        return usage(error);
    return run(call);
}
