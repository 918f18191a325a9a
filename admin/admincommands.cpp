// The commands of hadirama-admin, one row each in one table: its name, help, arguments, options,
// check and run. The commands themselves are in databasecommands, rollcommands, officecommands
// and reportcommands.

#include "admin/admincommands.h"
#include "admin/commandsupport.h"

#include "admin/databasebackup.h"
#include "admin/databasecopy.h"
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

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace AdminCommands {

namespace {

// Printed after the help only when every command is listed or the help is for init or demo, the
// two commands that take --language; it also gives the exit statuses.
const char Trailer[] = "\n"
                       "  --language  the language of the database's month names and times: id (Indonesian,\n"
                       "              the default) or en (English); every program on the database uses it\n"
                       "\n"
                       "exit status: 0 done, 1 failed (nothing changed), 2 wrong arguments\n";

// Prefixes every line of the text with by spaces and ends each with '\n'. For example, "a\nb" with
// 4 gives "    a\n    b\n"; a text ending in '\n' would give a last line of spaces alone.
QString indented(const char *text, int by)
{
    QString out;
    for (const QString &line : QString::fromUtf8(text).split(u'\n'))
        out += QString(by, u' ') + line + u'\n';
    return out;
}

// Whether PATH is opened before a command runs, or the command opens what it needs itself (a new
// database, a backup, a roster read before the database is touched).
enum class Opens { Database, Itself };

// One command: a row of the table below.
struct Command
{
    // The word after hadirama-admin that selects the row, compared exactly, case included.
    QString name;
    const char *forms; // one line a form, each after "hadirama-admin "
    // Printed under the name by helpText(), each line indented by four spaces.
    const char *help;
    // The size of this list is the count of required positional arguments; its words make up the
    // error when too few are given.
    QStringList needs; // "a PATH", "a SOURCE and a DESTINATION"
    // When set, one more positional argument is allowed after the needed ones; its text is not
    // checked here.
    QString mayTake;   // a further positional argument, or empty
    QList<QCommandLineOption> options;
    // Returns an error text, empty when the options fit; a non-empty text goes to usage() and the
    // command does not run.
    QString (*check)(const Arguments &); // what the options say together; nullptr: nothing to check
    // Returns the exit status; an AppError it throws becomes the status from fail() in run().
    int (*run)(const Context &, const Arguments &);
    // Decides whether run() opens PATH under the context's connection before calling run.
    Opens opens;
};

const Command *commandNamed(const QString &name);

// Every command, one row each, in the order the help lists them: its name, its forms and what it
// does (the help), the positional arguments it needs and one it may take, its options, the check
// of what they say together, its run, and whether PATH is opened for it first.
const QList<Command> &commands()
{
    // The options are built anew on each call and copied into the rows that share them; only the
    // first call's copies end up in the static table.
    const QCommandLineOption language = valued({u"language"_s}, u"id|en"_s);
    const QCommandLineOption year = valued({u"year"_s}, u"YEAR"_s);
    const QCommandLineOption output = valued({u"o"_s, u"output"_s}, u"FILE"_s);
    const QCommandLineOption className = valued({u"class"_s}, u"CLASS"_s);
    const QCommandLineOption number = valued({u"number"_s}, u"N"_s);
    // What most commands need: PATH alone.
    const QStringList path{u"a PATH"_s};
    const QCommandLineOption month = valued({u"month"_s}, u"MONTH"_s);
    const QCommandLineOption date = valued({u"date"_s}, u"DATE"_s);
    const QCommandLineOption from = valued({u"from"_s}, u"DATE"_s);
    const QCommandLineOption to = valued({u"to"_s}, u"DATE"_s);
    const QCommandLineOption name = valued({u"name"_s}, u"NAME"_s);
    // A flag without a value name, so the empty-value check in parseInvocation passes it by.
    const QCommandLineOption dryRun(QStringList{u"dry-run"_s});
    QList<QCommandLineOption> schoolOptions{name, valued({u"sign-off"_s}, u"LINE"_s)};
    // Each school setting takes a value named VALUE with no description; the value name makes the
    // parser expect a value and puts it under the empty-value check.
    for (const char *option : {"government", "office", "npsn", "address", "place", "principal", "principal-nip",
                               "start", "grace", "days", "logo"})
        schoolOptions << QCommandLineOption(QStringList{QString::fromLatin1(option)}, QString(), u"VALUE"_s, QString());
    // Static, so the rows keep their addresses: commandNamed() hands out pointers into the table,
    // and run() holds one for the whole call. A row with a nullptr check goes straight to its run.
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
        {u"user"_s,
         "user PATH add NAME --role wali|kepala|staf [--class CLASS]... [--password-file FILE]\n"
         "       user PATH list | password NAME [--password-file FILE] | remove NAME",
         "the accounts of the teachers' web page (hadirama-web): add one (a wali with her\n"
         "class, --class once a class; kepala and staf see every class), list them, give\n"
         "one a new password, or remove one. The password is the first line of FILE, or\n"
         "typed twice at the terminal; it is kept only as its Argon2id hash",
         {u"a PATH"_s, u"an ACTION (add, list, password, remove)"_s},
         u"NAME"_s,
         {valued({u"role"_s}, u"ROLE"_s), className, valued({u"password-file"_s}, u"FILE"_s)},
         checkUser,
         user,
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

// A linear search by exact name; nullptr for an unknown or empty name, which parseInvocation
// reports.
const Command *commandNamed(const QString &name)
{
    for (const Command &c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

// Fills call and returns an error text, empty on success. The command is args[1], and only that
// command's options are registered, so an option of another command is unknown here; options may
// also follow positional arguments.
QString parseInvocation(const QStringList &args, Invocation *call)
{
    call->command = args.value(1);
    const Command *spec = commandNamed(call->command);
    if (!spec)
        return u"unknown command '%1'"_s.arg(call->command);
    QCommandLineParser &parser = call->parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions(spec->options);
    // Every name of every option is recorded, so both o and output land in call->known.
    for (const QCommandLineOption &option : spec->options) {
        for (const QString &name : option.names())
            call->known.insert(name);
    }
    // --help or -h anywhere after the command is found before parsing, so 'import --help' works
    // without the arguments import needs, even next to an unknown option.
    QStringList rest = args.mid(2);
    if (rest.contains(u"--help"_s) || rest.contains(u"-h"_s)) {
        call->help = true;
        return {};
    }
    // The parser takes the first element as the program name, so args[0] is put back in front of
    // what follows the command.
    rest.prepend(args.constFirst());
    if (!parser.parse(rest)) {
        // An unknown option is reported by the first unknown name, passed through dashed().
        if (!parser.unknownOptionNames().isEmpty())
            return u"unknown argument '%1'"_s.arg(dashed(parser.unknownOptionNames().constFirst()));
        // For other parse errors, the first quoted name in the parser's text is taken with its
        // leading dashes stripped. A text such as "Missing value after '--year'." becomes
        // dashed("year") followed by " needs a value", or " needs a number" for a name in
        // CountOptions; without a quoted name the parser's own text is returned.
        static const QRegularExpression missing(u"'-*([^']+)'"_s);
        const QString option = missing.match(parser.errorText()).captured(1);
        return option.isEmpty()
                   ? parser.errorText()
                   : dashed(option) + (CountOptions.contains(option) ? u" needs a number"_s : u" needs a value"_s);
    }
    // Parsing accepts an empty value such as --year="", so a value option given empty is refused
    // here unless MayBeEmpty names it. optionNames() gives each name as typed, so find_if matches
    // the option by any of its names.
    for (const QString &name : parser.optionNames()) {
        const auto option = std::find_if(spec->options.cbegin(), spec->options.cend(),
                                         [&](const QCommandLineOption &o) { return o.names().contains(name); });
        if (option != spec->options.cend() && !option->valueName().isEmpty() && parser.value(name).isEmpty() &&
            !MayBeEmpty.contains(name))
            return dashed(name) + (CountOptions.contains(name) ? u" needs a number"_s : u" needs a value"_s);
    }
    // PATH is among the positional arguments; the command name was cut off by args.mid(2).
    call->positional = parser.positionalArguments();
    // For example, class needs one and may take CLASS, so two are allowed: 'class db.mdb 7A'
    // passes and 'class db.mdb 7A 7B' reports '7B' as unknown.
    const qsizetype allowed = spec->needs.size() + (spec->mayTake.isEmpty() ? 0 : 1);
    if (call->positional.size() > allowed)
        return u"unknown argument '%1'"_s.arg(call->positional.at(allowed));
    // With one needed argument the message names the command and PATH; otherwise it lists the
    // needs, as in 'copy takes a SOURCE and a DESTINATION'.
    if (call->positional.size() < spec->needs.size())
        return spec->needs.size() == 1 ? u"a command and a PATH are needed"_s
                                       : u"%1 takes %2"_s.arg(call->command, spec->needs.join(u" and "_s));
    return {};
}

} // namespace
// With an empty command it lists every command, otherwise only the one named: first all the form
// lines, then a blank line, then each name with its indented help. A name that is in no row gives
// just "\n".
QString helpText(const QString &command)
{
    QString out;
    bool first = true;
    for (const Command &c : commands()) {
        if (!command.isEmpty() && command != c.name)
            continue;
        // Only the first form line gets a prefix; the later "usage:" prefix is replaced by spaces
        // so the program names line up.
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
    // The trailer's --language text concerns only init and demo, so other single-command helps
    // leave it out.
    if (command.isEmpty() || command == u"init"_s || command == u"demo"_s)
        out += QString::fromUtf8(Trailer);
    return out;
}

// The steps run in order: top-level help and version, parsing, per-command help, the command's
// check, opening PATH when the row says so, the run, then removing the connection and flushing
// both streams.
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
    // Only the program name was given, so usage gets no command name.
    if (args.size() < 2)
        return usage(err, QString(), u"a command and a PATH are needed"_s);
    Invocation call;
    const QString error = parseInvocation(args, &call);
    // Looked up again because parseInvocation does not return the row; null for an unknown
    // command, in which case usage gets no command name.
    const Command *command = commandNamed(call.command);
    if (!error.isEmpty())
        return usage(err, command ? call.command : QString(), error);
    // Help for one command is printed even when its required arguments are missing, since
    // parseInvocation returns before counting them.
    if (call.help) {
        out << helpText(call.command);
        out.flush();
        return 0;
    }
    // The first positional argument becomes the context's path, so for copy it is SOURCE and for
    // restore BACKUP; every run uses the connection name 'admin'.
    const Context c{call, call.positional.value(0), u"admin"_s, clock, out, err};
    const Arguments arguments(call);
    // A problem found by the check goes to usage before any database is opened.
    if (command->check) {
        if (const QString problem = command->check(arguments); !problem.isEmpty())
            return usage(c, problem);
    }
    int status = 0;
    // The database is opened inside the try, so a failure to open is reported through fail() the
    // same way as a failure of the command; only AppError is caught.
    try {
        if (command->opens == Opens::Database)
            DatabaseFile::open(c.path, c.connection);
        status = command->run(c, arguments);
    } catch (const AppError &e) {
        status = fail(c, e.message());
    }
    // Reached after success and after an AppError, and removes the 'admin' connection whether or
    // not this run opened it.
    DatabaseConnection::remove(c.connection);
    out.flush();
    err.flush();
    return status;
}

} // namespace AdminCommands
