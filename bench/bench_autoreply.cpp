// Auto-reply benchmark: the program's cost of handling one received SMS (logged, sender and keyword
// looked up, reply composed and recorded, the log grid appended), without the modem's time, on short
// and long SMS logs and small and large schools. Usage: bench_autoreply [--log N] [--students N]
// (defaults 500000 and 10000; the small sizes are 1000 and 100)

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "bench/benchoptions.h"
#include "bench/benchstats.h"
#include "bench/demohome.h"
#include "common/clock.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/smscentrequeries.h"
#include "widgets/lazytablemodel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// All results go to standard output through this one stream, which is flushed after each size.
QTextStream out(stdout);

using School = DemoSchoolDatabase;

// Builds a demo school of the given size and fills tisipesan with logRows rows while it is being
// created. The name carries both sizes, so each of the four combinations gets a database of its
// own.
std::unique_ptr<School> makeSchool(int students, int logRows, const Clock &clock)
{
    DemoOptions options;
    options.students = students;
    options.historyDays = 5;
    options.photos = false;
    return makeDemoSchoolDatabase(u"bench-%1-%2"_s.arg(students).arg(logRows), options, clock, [&](const QString &c) {
        // inside the transaction the new database is filled in
        SqlStatement insert(c, u"insert into tisipesan (tgl, jam, nohp, pesan, waktusms) values (:tgl, "
                               "'07.00.00', :nohp, :pesan, :waktu)"_s);
        // Rows spread over days at 300 per day and over 5000 numbers. Their text cycles through
        // student numbers from 1001, and the #i suffix makes every waktusms different.
        for (int i = 0; i < logRows; ++i)
            insert.exec({{u"tgl"_s, QDate(2020, 1, 1).addDays(i / 300).toString(Qt::ISODate)},
                         {u"nohp"_s, u"0812%1"_s.arg(i % 5000)},
                         {u"pesan"_s, QString::number(1001 + i % students)},
                         {u"waktu"_s, u"2020-01-01T00:00:00+07:00 #%1"_s.arg(i)}});
    });
}

// Times 300 received SMS, each from arrival through the grid update, and returns their statistics.
// No modem time is included.
Stats measure(const School &school, int students, const Clock &clock)
{
    SmsCentreQueries queries(school.connection);
    AutoReply autoReply(queries, clock, [] { return SignOff{u"Terima kasih"_s, u"Sekolah"_s}; });
    // The grid is loaded before timing starts, so each sample covers only appending the new row.
    LazyTableModel grid(school.connection, u"tisipesan"_s, u"kode"_s,
                        {{u"No."_s, u"lkno"_s}, {u"Tanggal"_s, u"tgl"_s, true}, {u"Isi Pesan"_s, u"pesan"_s}});
    grid.reload();
    // Every SMS comes from the first listed hpsms, so looking up the sender finds a student.
    const QString parent =
        SqlStatement::scalar(school.connection, u"select hpsms from qrdaftarsiswa limit 1"_s).toString();
    QList<qint64> samples;
    QElapsedTimer t;
    for (int i = 0; i < 300; ++i) {
        IncomingSms sms;
        sms.number = parent;
        // today's arrival, the month's totals and an unknown keyword in turn
        const int n = 1001 + (i * 37) % students;
        sms.text = i % 3 == 0 ? QString::number(n) : i % 3 == 1 ? u"REKAP %1"_s.arg(n) : u"HALO"_s;
        sms.time = u"2026-12-12T07:%1:00+07:00"_s.arg(i, 3, 10, QLatin1Char('0'));
        t.start();
        const AutoReply::Outcome outcome = autoReply.process(sms);
        grid.appendNew();
        // Reading every cell of the last row makes the grid fetch that row, as a visible grid
        // would.
        for (int c = 0; c < grid.columnCount(); ++c)
            (void)grid.index(grid.rowCount() - 1, c).data();
        samples << t.nsecsElapsed();
        // An empty reply aborts the run, because the sample would then not include composing a
        // reply.
        if (outcome.text.isEmpty())
            qFatal("no reply");
    }
    return stats(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs on the offscreen platform unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int bigLog = intOption(args, u"--log"_s, 500000);
    const int bigSchool = intOption(args, u"--students"_s, 10000);
    const FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(7, 30)));

    out << "handling one received SMS (log, lookups, reply composed and recorded, grid appended), 300 SMS:\n";
    double base = 0;
    for (const auto &[students, log] :
         {std::pair{100, 1000}, std::pair{100, bigLog}, std::pair{bigSchool, 1000}, std::pair{bigSchool, bigLog}}) {
        const auto school = makeSchool(students, log, clock);
        const Stats s = measure(*school, students, clock);
        // The first combination, 100 students and 1000 logged SMS, sets the base. Every ratio is a
        // median divided by that one.
        if (base == 0)
            base = s.median;
        out << u"  %1 students, %2 logged SMS: median %3 ms, p99 %4 ms, ratio to the smallest %5\n"_s.arg(students, 6)
                   .arg(log, 7)
                   .arg(s.median, 0, 'f', 2)
                   .arg(s.p99, 0, 'f', 2)
                   .arg(s.median / base, 0, 'f', 2);
        out.flush();
    }
    return 0;
}
