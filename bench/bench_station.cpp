// Station benchmark: sheet creation, marking latency and student search on generated schools.
// Usage: bench_station [--students N] (default 10000)

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/keygen.h"
#include "common/sqlstatement.h"
#include "common/studentsearch.h"
#include "common/valueforms.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"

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

struct School
{
    ~School()
    {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    QTemporaryDir dir;
    QString connection;
    int students = 0;
};

// A school of n students, every one with the same realistic photo.
std::unique_ptr<School> makeSchool(int n, const Clock &clock)
{
    auto school = std::make_unique<School>();
    school->students = n;
    school->connection = u"bench-%1"_s.arg(n);
    QSqlDatabase::addDatabase(u"QSQLITE"_s, school->connection);
    DemoOptions options;
    options.students = n;
    options.photos = false;
    DatabaseFile::create(school->dir.filePath(u"Hadirama.mdb"_s), school->connection, [&](const QString &name) {
        DemoSchool(name, clock).fill(options);
        SqlStatement::run(name, u"update tsiswa set photo_masuk = :photo"_s,
                          {{u"photo"_s, DemoSchool::drawPhoto(u"Siti Rahmawati"_s, 7)}});
    });
    return school;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

struct Stats
{
    double median = 0, p99 = 0;
};

Stats stats(QList<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    Stats s;
    s.median = ms(samples.at(samples.size() / 2));
    s.p99 = ms(samples.at(std::min<qsizetype>(samples.size() - 1, (samples.size() * 99) / 100)));
    return s;
}

// The sheets made one row at a time, each with its own key query and its own commit, as the
// original creation loop did. Measures at most maxRows rows of each level and extrapolates.
double perRowCreation(School &school, const Clock &clock, int maxRows, int *measuredRows)
{
    StationQueries q(school.connection);
    const QString month = DatabaseLanguage::read(school.connection).monthKey(clock.now().date());
    const int day = ValueForms::dayNumber(clock.now().date());
    RunQuery(q.sheetStudents, u"select kodeperiode from qrdaftarsiswa"_s);
    const int rows = std::min(maxRows, q.sheetStudents.recordCount());
    QElapsedTimer timer;
    timer.start();
    for (const QString &table : {u"tabsenrekap"_s, u"tabsenharian"_s}) {
        SqlStatement insert(school.connection,
                            table == u"tabsenrekap"_s
                                ? u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (:kode, :p, :bulan)"_s
                                : u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, sakit, izin, alpha, "
                                  "masuk, ket) values (:kode, :p, :tgl, :bulan, 0, 0, 1, 0, '')"_s);
        for (int i = 0; i < rows; ++i) {
            QVariantMap values{{u"kode"_s, NextKode(q.largestKey, table)},
                               {u"p"_s, q.sheetStudents.valueAt(i, 0)},
                               {u"bulan"_s, month}};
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
        const QString name = q.student.value(u"nama"_s).toString();
        QImage photo;
        photo.loadFromData(q.student.value(u"photo_masuk"_s).toByteArray(), "JPEG");
        samples << timer.nsecsElapsed();
        if (outcome.kind != Marking::Outcome::Marked || outcome.rowsCreated || name.isEmpty() || photo.isNull())
            throw AppError(u"marking %1 did not mark"_s.arg(number));
    }
    return stats(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // photos are drawn with fonts
    int students = 10000;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(u"--students"_s); i > 0 && i + 1 < args.size())
        students = args.at(i + 1).toInt();
    if (students < 100) {
        QTextStream(stderr) << "bench_station: --students takes a number of at least 100\n";
        return 2;
    }

    try {
        const FixedClock clock(QDateTime(QDate::currentDate(), QTime(6, 45)));
        out << "Hadirama station benchmark, SQLite (WAL, synchronous=FULL), " << students << " students\n\n";

        // Sheet creation: the month's recap rows and today's day rows for every student, made by
        // one statement per level, five times on the same school (the sheets deleted in between).
        // Then the same rows made one at a time, as the station once made them.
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

        // Marking latency at a small and a large school.
        auto small = makeSchool(100, clock);
        const Stats a = markingLatency(*small, clock, 300);
        auto large = makeSchool(students, clock);
        const Stats b = markingLatency(*large, clock, 300);
        out << "marking latency (Enter to rows written and student ready to show, 300 markings):\n";
        out << QString::asprintf("  100 students:    median %6.2f ms, p99 %6.2f ms\n", a.median, a.p99);
        out << QString::asprintf("  %d students: median %6.2f ms, p99 %6.2f ms\n", students, b.median, b.p99);
        out << QString::asprintf("  ratio %d/100: median %.2f, p99 %.2f\n\n", students, b.median / a.median,
                                 b.p99 / a.p99);

        // Search for a name fragment.
        {
            QueryObject list(u"ADOQuery1"_s, large->connection);
            list.declareField(u"kodeperiode"_s, FieldType::Integer);
            list.declareField(u"noinduk"_s, FieldType::Text);
            list.declareField(u"nama"_s, FieldType::Text);
            list.declareField(u"kelas"_s, FieldType::Text);
            QList<qint64> times;
            QElapsedTimer timer;
            int found = 0;
            for (int i = 0; i < 30; ++i) {
                timer.start();
                SearchStudents(list, u"wati"_s);
                times << timer.nsecsElapsed();
                found = list.recordCount();
            }
            const Stats s = stats(times);
            out << "search for \"wati\" at " << students << " students (" << found << " found, 30 runs):\n";
            out << QString::asprintf("  median %.2f ms, p99 %.2f ms\n", s.median, s.p99);
        }
    } catch (const AppError &e) {
        QTextStream(stderr) << "bench_station: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
