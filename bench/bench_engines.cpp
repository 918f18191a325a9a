// The two engines side by side: sheet creation and marking latency on an SQLite file and on a
// PostgreSQL server, with one station and with ten stations marking at once (each a
// hadirama-loadclient process marking random students of the school).
// Usage: bench_engines [--sizes 10000,100000] [--markings N]
// The server is named by HADIRAMA_BENCH_POSTGRES, the URI of its maintenance database (scripts/bench
// starts a local one with durable commits); without it only SQLite is measured.

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "bench/benchoptions.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

struct Figures
{
    double sheetsMs = 0;
    double p50[2] = {0, 0}; // one client, ten clients
    double p99[2] = {0, 0};
    int markings[2] = {0, 0};
};

// A new empty database on the server; its URI.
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

// Markings by `clients` processes at once; every marking's time, in ms.
QList<double> markingTimes(const QString &location, int students, int clients, int markingsEach)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(HADIRAMA_LOADCLIENT_PROGRAM));
        // one school day: the sheets exist before the first marking, so every marking only marks
        p->setArguments({u"station"_s, location, u"--students"_s, QString::number(students), u"--count"_s,
                         QString::number(markingsEach), u"--seed"_s, QString::number(100 + i), u"--day-every"_s,
                         u"1000000"_s});
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processes.push_back(std::move(p));
    }
    // the sheets of the clients' day first, so no client pays for them
    {
        auto first = std::make_unique<QProcess>();
        first->start(QStringLiteral(HADIRAMA_LOADCLIENT_PROGRAM),
                     {u"station"_s, location, u"--students"_s, QString::number(students), u"--count"_s, u"1"_s});
        first->waitForFinished(-1);
    }
    for (auto &p : processes)
        p->start();
    QList<double> times;
    for (auto &p : processes) {
        p->waitForFinished(-1);
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.startsWith(u"ERROR"_s))
                throw AppError(u"a client failed: "_s + line);
            if (line.startsWith(u"MARK "_s))
                times << line.section(u' ', 3, 3).toDouble() / 1000.0;
        }
        if (p->exitCode() != 0)
            throw AppError(u"a client failed"_s);
    }
    std::sort(times.begin(), times.end());
    return times;
}

Figures measure(const QString &location, int students, int markings)
{
    Figures f;
    const FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(6, 30)));
    const QString c = u"bench"_s;
    DemoOptions options;
    options.students = students;
    options.photos = false;
    DatabaseFile::create(location, c, [&](const QString &name) { DemoSchool(name, clock).fill(options); });
    {
        StationQueries q(c);
        QElapsedTimer timer;
        timer.start();
        const SheetCreator::Created created = SheetCreator(q, clock).create(SheetKind::AbsentByDefault);
        f.sheetsMs = double(timer.nsecsElapsed()) / 1e6;
        if (created.recapRows != students || created.dayRows != students)
            throw AppError(u"sheet creation made %1 and %2 rows"_s.arg(created.recapRows).arg(created.dayRows));
    }
    DatabaseConnection::remove(c);
    const int clients[2] = {1, 10};
    for (int k = 0; k < 2; ++k) {
        const QList<double> t = markingTimes(location, students, clients[k], std::max(20, markings / clients[k]));
        f.markings[k] = int(t.size());
        f.p50[k] = t.at(t.size() / 2);
        f.p99[k] = t.at(std::min<qsizetype>(t.size() - 1, t.size() * 99 / 100));
    }
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QGuiApplication app(argc, argv);
    QList<int> sizes{10000, 100000};
    int markings = 400;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(u"--sizes"_s); i > 0 && i + 1 < args.size()) {
        sizes.clear();
        for (const QString &n : args.at(i + 1).split(u','))
            sizes << n.toInt();
    }
    markings = intOption(args, u"--markings"_s, markings);
    const QString server = qEnvironmentVariable("HADIRAMA_BENCH_POSTGRES");

    out << "Sheet creation (both levels, every student) and marking latency (Enter to rows committed, "
           "p50/p99 over all markings; 10 clients: ten station processes marking at once)\n";
    out << "SQLite: a file in write-ahead-log mode, synchronous=FULL. PostgreSQL: a local server over its Unix "
           "socket, durable commits.\n\n";
    out << "| engine     | students | sheets     | 1 client p50 / p99    | 10 clients p50 / p99  |\n";
    out << "|------------|---------:|-----------:|-----------------------|-----------------------|\n";
    try {
        for (const int students : std::as_const(sizes)) {
            for (const QString &engine : {u"SQLite"_s, u"PostgreSQL"_s}) {
                QTemporaryDir dir;
                QString location = dir.filePath(u"Hadirama.mdb"_s);
                const QString name = u"hadirama_bench_%1"_s.arg(students);
                if (engine == u"PostgreSQL"_s) {
                    if (server.isEmpty())
                        continue;
                    location = newServerDatabase(server, name);
                }
                const Figures f = measure(location, students, markings);
                out << QString::asprintf("| %-10s | %8d | %7.1f ms | %6.2f / %6.2f ms     | %6.2f / %6.2f ms     |\n",
                                         qPrintable(engine), students, f.sheetsMs, f.p50[0], f.p99[0], f.p50[1],
                                         f.p99[1]);
                out.flush();
                if (engine == u"PostgreSQL"_s)
                    dropServerDatabase(server, name);
            }
        }
    } catch (const AppError &e) {
        QTextStream(stderr) << "bench_engines: " << e.message() << '\n';
        return 1;
    }
    if (server.isEmpty())
        out << "\n(no HADIRAMA_BENCH_POSTGRES: PostgreSQL not measured; scripts/bench starts a server)\n";
    return 0;
}
