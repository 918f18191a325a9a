// Station benchmark: sheet creation, marking latency and student search on generated schools.
// Usage: bench_station [--students N] (default 10000)

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "common/studentsearch.h"
#include "common/valueforms.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"

#include "bench/benchoptions.h"
#include "bench/benchstats.h"
#include "bench/demohome.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

using School = DemoSchoolDatabase;

// A school of n students, every one with the same realistic photo.
std::unique_ptr<School> makeSchool(int n, const Clock &clock)
{
    DemoOptions options;
    options.students = n;
    options.photos = false;
    return makeDemoSchoolDatabase(u"bench-%1"_s.arg(n), options, clock, [](const QString &name) {
        SqlStatement::run(name, u"update tsiswa set photo_masuk = :photo"_s,
                          {{u"photo"_s, DemoSchool::drawPhoto(u"Siti Rahmawati"_s, 7)}});
    });
}

// The sheets made one row at a time, each with its own key query and its own commit, as the
// original creation loop did. Measures at most maxRows rows of each level and extrapolates.
double perRowCreation(School &school, const Clock &clock, int maxRows, int *measuredRows)
{
    StationQueries q(school.connection);
    const QString month = DatabaseLanguage::read(school.connection).monthKey(clock.now().date());
    const int day = ValueForms::dayNumber(clock.now().date());
    const RowSet students = q.read(u"sheetStudents"_s, u"select kodeperiode from qrdaftarsiswa"_s);
    const int rows = std::min(maxRows, int(students.size()));
    QElapsedTimer timer;
    timer.start();
    for (const QString &table : {u"tabsenrekap"_s, u"tabsenharian"_s}) {
        SqlStatement insert(school.connection,
                            table == u"tabsenrekap"_s
                                ? u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (:kode, :p, :bulan)"_s
                                : u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, sakit, izin, alpha, "
                                  "masuk, ket) values (:kode, :p, :tgl, :bulan, 0, 0, 1, 0, '')"_s);
        for (int i = 0; i < rows; ++i) {
            QVariantMap values{
                {u"kode"_s, q.nextKey(table)}, {u"p"_s, students.value(i, u"kodeperiode"_s)}, {u"bulan"_s, month}};
            if (table == u"tabsenharian"_s)
                values.insert(u"tgl"_s, day);
            insert.exec(values);
        }
    }
    *measuredRows = rows;
    const double elapsed = ms(timer.nsecsElapsed());
    SqlStatement::run(school.connection, u"delete from tabsenrekap"_s);
    SqlStatement::run(school.connection, u"delete from tabsenharian"_s);
    return elapsed * double(school.students) / double(rows);
}

Stats markingLatency(School &school, const Clock &clock, int markings)
{
    StationQueries q(school.connection);
    SheetCreator(q, clock).create(SheetKind::AbsentByDefault);
    // Students arrive one after another, so every marking writes a new arrival time: a marking
    // that rewrites the same values costs the engine nothing and would flatter the small school.
    FixedClock arrivals(clock.now());
    Marking marking(q, arrivals);
    QRandomGenerator random(42);
    QList<qint64> samples;
    QElapsedTimer timer;
    for (int i = 0; i < markings; ++i) {
        const QString number = QString::number(1001 + int(random.bounded(school.students)));
        arrivals.set(clock.now().addSecs(i + 1));
        timer.start();
        const Marking::Outcome outcome = marking.mark(number);
        // the student display: name and decoded photo, ready to paint
        const QString name = outcome.name;
        QImage photo;
        photo.loadFromData(outcome.photo, "JPEG");
        samples << timer.nsecsElapsed();
        if (outcome.kind != Marking::Outcome::Marked || outcome.rowsCreated || name.isEmpty() || photo.isNull())
            throw AppError(u"marking %1 did not mark"_s.arg(number));
    }
    return stats(samples);
}

// Sheet creation: the month's recap rows and today's day rows for every student, made by one
// statement per level, five times on the same school (the sheets deleted in between). Then the
// same rows made one at a time, as the station once made them.
void benchSheetCreation(int students, const Clock &clock)
{
    constexpr int Runs = 5;
    auto school = makeSchool(students, clock);
    StationQueries q(school->connection);
    QList<qint64> both, recapLevel, dayLevel;
    for (int run = 0; run < Runs; ++run) {
        SheetCreator creator(q, clock);
        QElapsedTimer timer;
        timer.start();
        const int recapRows = creator.createRecapRows();
        const qint64 recapDone = timer.nsecsElapsed();
        const int dayRows = creator.createDayRows(SheetKind::AbsentByDefault);
        const qint64 done = timer.nsecsElapsed();
        if (recapRows != students || dayRows != students)
            throw AppError(u"sheet creation made %1 and %2 rows"_s.arg(recapRows).arg(dayRows));
        both << done;
        recapLevel << recapDone;
        dayLevel << done - recapDone;
        SqlStatement::run(school->connection, u"delete from tabsenrekap"_s);
        SqlStatement::run(school->connection, u"delete from tabsenharian"_s);
    }
    int measured = 0;
    const double perRow = perRowCreation(*school, clock, 2000, &measured);
    const Stats bulk = stats(both);
    out << "sheet creation (" << 2 * students << " rows, durable commits):\n";
    out << QString::asprintf("  one statement per level, %d runs: median %.1f ms (recap level %.1f ms, day "
                             "level %.1f ms), best %.1f ms, worst %.1f ms\n",
                             Runs, bulk.median, stats(recapLevel).median, stats(dayLevel).median,
                             ms(*std::min_element(both.cbegin(), both.cend())),
                             ms(*std::max_element(both.cbegin(), both.cend())));
    out << QString::asprintf("  row by row (key query + commit per row, measured on %d rows per level, "
                             "extrapolated): %.1f ms\n",
                             measured, perRow);
    out << QString::asprintf("  speed-up (median): %.0fx\n\n", perRow / bulk.median);
}

// Marking latency at a small and a large school; the large one is kept for the search.
std::unique_ptr<School> benchMarking(int students, const Clock &clock)
{
    auto small = makeSchool(100, clock);
    const Stats a = markingLatency(*small, clock, 300);
    auto large = makeSchool(students, clock);
    const Stats b = markingLatency(*large, clock, 300);
    out << "marking latency (Enter to rows written and student ready to show, 300 markings):\n";
    out << QString::asprintf("  100 students:    median %6.2f ms, p99 %6.2f ms\n", a.median, a.p99);
    out << QString::asprintf("  %d students: median %6.2f ms, p99 %6.2f ms\n", students, b.median, b.p99);
    out << QString::asprintf("  ratio %d/100: median %.2f, p99 %.2f\n\n", students, b.median / a.median, b.p99 / a.p99);
    return large;
}

// Search for a name fragment.
void benchSearch(const School &school)
{
    QList<qint64> times;
    QElapsedTimer timer;
    int found = 0;
    for (int i = 0; i < 30; ++i) {
        timer.start();
        const RowSet list = StudentSearch::find(school.connection, u"wati"_s);
        times << timer.nsecsElapsed();
        found = int(list.size());
    }
    const Stats s = stats(times);
    out << "search for \"wati\" at " << school.students << " students (" << found << " found, 30 runs):\n";
    out << QString::asprintf("  median %.2f ms, p99 %.2f ms\n", s.median, s.p99);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QGuiApplication app(argc, argv); // photos are drawn with fonts
    const int students = intOption(app.arguments(), u"--students"_s, 10000);
    if (students < 100) {
        QTextStream(stderr) << "bench_station: --students takes a number of at least 100\n";
        return 2;
    }
    try {
        const FixedClock clock(QDateTime(QDate::currentDate(), QTime(6, 45)));
        out << "Hadirama station benchmark, SQLite (WAL, synchronous=FULL), " << students << " students\n\n";
        benchSheetCreation(students, clock);
        const auto large = benchMarking(students, clock);
        benchSearch(*large);
    } catch (const AppError &e) {
        QTextStream(stderr) << "bench_station: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
