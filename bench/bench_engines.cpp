// The two engines side by side, each figure beside its floor measured in the same run: what the
// same work costs in hand-written SQL and nothing else.
//  * Marking: Enter to rows committed, by 1, 10 and 50 station processes at once
//    (hadirama-loadclient station), each marking random students of the school; the floor is
//    hadirama-loadclient floor (on a server one statement that finds the student and sets both
//    rows, on an SQLite file one transaction). p50 and p99 over all markings of a run, and
//    markings per second from the first marking's start to the last one's end.
//  * Sheets: both levels for every student, on empty attendance tables and with a month of
//    history (the day rows of every school day of the month before the last one, as at the end
//    of any month); the floor is a hand-typed INSERT ... SELECT of every enrolment per level
//    that lacks its rows (no order, no check for rows already there).
// Every student carries a 2.3 KB photo, as a school's do. Each figure is the minimum, median and
// maximum of --runs runs.
// Usage: bench_engines [--sizes 10000,100000] [--markings N] [--runs N] [--clients 1,10,50]
// The server is named by HADIRAMA_BENCH_POSTGRES, the URI of its maintenance database (scripts/bench
// starts a local one with durable commits); without it only SQLite is measured.

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "bench/benchoptions.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// The last school day of a month: the month's other school days are its history.
const QDate Today(2026, 12, 31);

// Minimum, median and maximum of the runs.
struct Spread
{
    QList<double> values;
    void add(double v) { values << v; }
    double median() const
    {
        QList<double> v = values;
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0 : v.at(v.size() / 2);
    }
    QString text(int decimals) const
    {
        if (values.isEmpty())
            return u"-"_s;
        const auto [lo, hi] = std::minmax_element(values.cbegin(), values.cend());
        return u"%1 / %2 / %3"_s.arg(*lo, 0, 'f', decimals).arg(median(), 0, 'f', decimals).arg(*hi, 0, 'f', decimals);
    }
};

QString loadAverage()
{
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : u"?"_s;
}

QString newServerDatabase(const QString &maintenance, const QString &name)
{
    const QString c = u"bench-maintenance"_s;
    QString error;
    if (!DatabaseConnection::open(c, maintenance, {}, &error))
        throw AppError(u"the benchmark's server does not answer: "_s + error);
    SqlStatement::run(c, u"SET client_min_messages TO warning"_s).finish(); // no notice of a database not there
    SqlStatement::run(c, u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(name)).finish();
    SqlStatement::run(c, u"CREATE DATABASE "_s + name).finish();
    DatabaseConnection::remove(c);
    QUrl url(maintenance);
    url.setPath(u"/"_s + name);
    return url.toString();
}

void dropServerDatabase(const QString &maintenance, const QString &name)
{
    const QString c = u"bench-maintenance"_s;
    if (DatabaseConnection::open(c, maintenance, {}))
        SqlStatement::run(c, u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(name)).finish();
    DatabaseConnection::remove(c);
}

bool onServer(const QString &c)
{
    return QSqlDatabase::database(c, false).driverName() == u"QPSQL"_s;
}

void run(const QString &c, const QString &sql, const QVariantMap &values = {})
{
    SqlStatement::run(c, sql, values).finish();
}

// The planner's figures brought up to date (on a server also the visibility map, which lets an
// index answer alone).
void settle(const QString &c)
{
    run(c, onServer(c) ? u"VACUUM ANALYZE"_s : u"ANALYZE"_s);
}

const QString CurrentYear = u"p.kodethnpelajaran = (select kodethnpelajaran from tsthnpelajaran where kode = 1)"_s;

// A demo school of `students`, each with a photo of 2,300 random bytes (a JPEG does not
// compress), and with history the rows of the month's school days before Today.
void makeSchool(const QString &location, const QString &c, int students, bool history)
{
    const FixedClock clock(QDateTime(Today, QTime(6, 30)));
    DemoOptions options;
    options.students = students;
    options.photos = false;
    DatabaseFile::create(location, c, [&](const QString &name) { DemoSchool(name, clock).fill(options); });
    run(c, onServer(c) ? u"update tsiswa set photo_masuk = (select decode(string_agg(md5(random()::text || g), ''), "
                         "'hex') from generate_series(1, 144) g where g > 0 * kodesiswa)"_s
                       : u"update tsiswa set photo_masuk = randomblob(2300)"_s);
    if (history) {
        const QString month = DatabaseLanguage::read(c).monthKey(Today);
        WriteTransaction transaction(c);
        run(c,
            u"insert into tabsenrekap (kodeperiode, bulanthn) select p.kodeperiode, :b from tperiode p where "_s +
                CurrentYear,
            {{u"b"_s, month}});
        for (QDate d(Today.year(), Today.month(), 1); d < Today; d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            run(c,
                u"insert into tabsenharian (kodeperiode, tgl, bulanthn, tanggal, jam_masuk, sakit, izin, alpha, "
                "masuk, ket) select p.kodeperiode, :t, :b, :d, '06.50.00', 0, 0, 0, 1, '' from tperiode p where "_s +
                    CurrentYear,
                {{u"t"_s, d.day()}, {u"b"_s, month}, {u"d"_s, d.toString(Qt::ISODate)}});
        }
        transaction.commit();
    }
    settle(c);
}

double programSheets(const QString &c, int students)
{
    StationQueries q(c);
    const FixedClock clock(QDateTime(Today, QTime(6, 30)));
    QElapsedTimer timer;
    timer.start();
    const SheetCreator::Created created = SheetCreator(q, clock).create(SheetKind::AbsentByDefault);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (created.dayRows != students)
        throw AppError(u"sheet creation made %1 day rows for %2 students"_s.arg(created.dayRows).arg(students));
    return ms;
}

// The floor of the sheets: the rows the day lacks in hand-typed INSERT ... SELECTs of every
// enrolment of the year, in one transaction (the day level always; the recap level when the month
// has none yet). No order, no keys of the program's, no check for rows already there.
double floorSheets(const QString &c, int students, bool history)
{
    const QString month = DatabaseLanguage::read(c).monthKey(Today);
    QElapsedTimer timer;
    timer.start();
    WriteTransaction transaction(c, WriteTransaction::Isolation::Statements);
    if (!history)
        run(c,
            u"insert into tabsenrekap (kodeperiode, bulanthn) select p.kodeperiode, :b from tperiode p where "_s +
                CurrentYear,
            {{u"b"_s, month}});
    QSqlQuery day = SqlStatement::run(
        c,
        u"insert into tabsenharian (kodeperiode, tgl, bulanthn, tanggal, sakit, izin, alpha, masuk, ket) select "
        "p.kodeperiode, :t, :b, :d, 0, 0, 1, 0, '' from tperiode p where "_s +
            CurrentYear,
        {{u"t"_s, Today.day()}, {u"b"_s, month}, {u"d"_s, Today.toString(Qt::ISODate)}});
    const int made = day.numRowsAffected();
    day.finish();
    transaction.commit();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (made != students)
        throw AppError(u"the floor made %1 day rows for %2 students"_s.arg(made).arg(students));
    return ms;
}

// Takes Today's sheets away again, so the next run meets the tables as the first did.
void undoSheets(const QString &c, bool history)
{
    run(c, u"delete from tabsenharian where tanggal = :d"_s, {{u"d"_s, Today.toString(Qt::ISODate)}});
    if (!history)
        run(c, u"delete from tabsenrekap"_s);
    settle(c);
}

struct Markings
{
    double p50 = 0, p99 = 0, perSecond = 0;
};

// Markings by `clients` processes of the role at once.
Markings markings(const QString &location, const QString &role, int students, int clients, int each, int seed)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(HADIRAMA_LOADCLIENT_PROGRAM));
        p->setArguments({role, location, u"--students"_s, QString::number(students), u"--count"_s,
                         QString::number(each), u"--seed"_s, QString::number(seed + i), u"--day-every"_s, u"1000000"_s,
                         u"--date"_s, Today.toString(Qt::ISODate)});
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processes.push_back(std::move(p));
    }
    for (auto &p : processes)
        p->start();
    QList<double> times;
    qint64 first = std::numeric_limits<qint64>::max(), last = 0;
    for (auto &p : processes) {
        p->waitForFinished(-1);
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.startsWith(u"ERROR"_s))
                throw AppError(u"a client failed: "_s + line);
            if (line.startsWith(u"MARK "_s))
                times << line.section(u' ', 3, 3).toDouble() / 1000.0;
            if (line.startsWith(u"SPAN "_s)) {
                first = std::min(first, line.section(u' ', 1, 1).toLongLong());
                last = std::max(last, line.section(u' ', 2, 2).toLongLong());
            }
        }
        if (p->exitCode() != 0)
            throw AppError(u"a client failed"_s);
    }
    std::sort(times.begin(), times.end());
    Markings m;
    m.p50 = times.at(times.size() / 2);
    m.p99 = times.at(std::min<qsizetype>(times.size() - 1, times.size() * 99 / 100));
    m.perSecond = last > first ? double(times.size()) * 1000.0 / double(last - first) : 0;
    return m;
}

struct Where
{
    QString engine;
    QString location;
    QString serverName; // the database's name on the server, empty for a file
};

Where newDatabase(const QString &engine, const QString &server, const QTemporaryDir &dir, const QString &tag)
{
    if (engine == u"SQLite"_s)
        return {engine, dir.filePath(tag + u".mdb"_s), {}};
    const QString name = u"hadirama_bench_"_s + tag;
    return {engine, newServerDatabase(server, name), name};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QList<int> sizes{10000, 100000};
    QList<int> clientCounts{1, 10, 50};
    const auto listOption = [&](const QString &name, QList<int> &list) {
        if (const qsizetype i = args.indexOf(name); i > 0 && i + 1 < args.size()) {
            list.clear();
            for (const QString &n : args.at(i + 1).split(u','))
                list << n.toInt();
        }
    };
    listOption(u"--sizes"_s, sizes);
    listOption(u"--clients"_s, clientCounts);
    const int markingsPerRun = intOption(args, u"--markings"_s, 1000);
    const int runs = std::max(1, intOption(args, u"--runs"_s, 3));
    const QString server = qEnvironmentVariable("HADIRAMA_BENCH_POSTGRES");
    QStringList engines{u"SQLite"_s};
    if (!server.isEmpty())
        engines << u"PostgreSQL"_s;

    out << "SQLite: a file in write-ahead-log mode, synchronous=FULL. PostgreSQL: a local server over its Unix "
           "socket, durable commits. Each figure: min / median / max of "
        << runs << " runs. Load average at the start: " << loadAverage() << "\n\n";
    QTemporaryDir dir;
    try {
        out << "Marking, " << sizes.first() << " students, sheets made (ms; markings per second)\n\n";
        out << "| engine     | clients | p50 program        | p50 floor          | p99 program        | "
               "p99 floor          | per second program    | per second floor      |\n";
        out << "|------------|--------:|--------------------|--------------------|--------------------|"
               "--------------------|-----------------------|-----------------------|\n";
        out.flush();
        for (const QString &engine : std::as_const(engines)) {
            const Where w = newDatabase(engine, server, dir, u"marking"_s);
            const QString c = u"bench"_s;
            makeSchool(w.location, c, sizes.first(), false);
            programSheets(c, sizes.first());
            settle(c);
            DatabaseConnection::remove(c);
            for (const int clients : std::as_const(clientCounts)) {
                Spread p50[2], p99[2], rate[2];
                const int each = std::max(20, markingsPerRun / clients);
                for (int r = 0; r < runs; ++r) {
                    // the two alternate which goes first
                    for (int k = 0; k < 2; ++k) {
                        const int which = (r + k) % 2;
                        const Markings m = markings(w.location, which == 0 ? u"station"_s : u"floor"_s, sizes.first(),
                                                    clients, each, 100 + r * 1000);
                        p50[which].add(m.p50);
                        p99[which].add(m.p99);
                        rate[which].add(m.perSecond);
                    }
                }
                out << QString::asprintf(
                    "| %-10s | %7d | %-18s | %-18s | %-18s | %-18s | %-21s | %-21s |\n", qPrintable(engine), clients,
                    qPrintable(p50[0].text(2)), qPrintable(p50[1].text(2)), qPrintable(p99[0].text(2)),
                    qPrintable(p99[1].text(2)), qPrintable(rate[0].text(0)), qPrintable(rate[1].text(0)));
                out.flush();
            }
            if (!w.serverName.isEmpty())
                dropServerDatabase(server, w.serverName);
        }

        out << "\nSheets, both levels for every student (ms)\n\n";
        out << "| engine     | students | history        | program                  | floor                    | "
               "program / floor |\n";
        out << "|------------|---------:|----------------|--------------------------|--------------------------|"
               "----------------:|\n";
        out.flush();
        for (const int students : std::as_const(sizes)) {
            for (const QString &engine : std::as_const(engines)) {
                for (const bool history : {false, true}) {
                    const Where w =
                        newDatabase(engine, server, dir, u"sheets_%1_%2"_s.arg(students).arg(history ? 1 : 0));
                    const QString c = u"bench"_s;
                    makeSchool(w.location, c, students, history);
                    Spread program, floor;
                    for (int r = 0; r < runs; ++r) {
                        for (int k = 0; k < 2; ++k) {
                            const bool floorNow = (r + k) % 2 == 1;
                            if (floorNow)
                                floor.add(floorSheets(c, students, history));
                            else
                                program.add(programSheets(c, students));
                            undoSheets(c, history);
                        }
                    }
                    DatabaseConnection::remove(c);
                    if (!w.serverName.isEmpty())
                        dropServerDatabase(server, w.serverName);
                    else
                        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
                            QFile::remove(w.location + suffix);
                    out << QString::asprintf("| %-10s | %8d | %-14s | %-24s | %-24s | %15.2f |\n", qPrintable(engine),
                                             students, history ? "a month's rows" : "empty tables",
                                             qPrintable(program.text(1)), qPrintable(floor.text(1)),
                                             program.median() / floor.median());
                    out.flush();
                }
            }
        }
    } catch (const AppError &e) {
        QTextStream(stderr) << "bench_engines: " << e.message() << '\n';
        return 1;
    }
    out << "\nLoad average at the end: " << loadAverage() << '\n';
    if (server.isEmpty())
        out << "(no HADIRAMA_BENCH_POSTGRES: PostgreSQL not measured; scripts/bench starts a server)\n";
    return 0;
}
