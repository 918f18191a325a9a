// Grid model benchmark: opening a grid over the SMS log and appending one logged SMS, on a short
// log and on a log of years, with the lazily fetching model; the whole-result data set as it was
// for comparison. Usage: bench_gridmodel [--rows N] (default 500000; the short log has 1000)

#include "admin/databasefile.h"
#include "bench/benchoptions.h"
#include "bench/benchstats.h"
#include "bench/demohome.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "smscentre/windows/smslogcolumns.h"
#include "widgets/lazytablemodel.h"
#include "widgets/queryobject.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

using Log = DemoSchoolDatabase; // an empty school with a log of SMS

std::unique_ptr<Log> makeLog(int rows)
{
    auto log = std::make_unique<Log>();
    log->connection = u"bench-log-%1"_s.arg(rows);
    QSqlDatabase::addDatabase(u"QSQLITE"_s, log->connection);
    // filled inside the transaction the new database is made in
    DatabaseFile::create(log->dir.filePath(u"Hadirama.mdb"_s), log->connection, [&](const QString &c) {
        SqlStatement insert(c, u"insert into tisipesan (tgl, jam, nohp, pesan) values (:tgl, :jam, :nohp, :pesan)"_s);
        for (int i = 0; i < rows; ++i)
            insert.exec({{u"tgl"_s, QDate(2020, 1, 1).addDays(i / 300).toString(Qt::ISODate)},
                         {u"jam"_s, u"07.%1.00"_s.arg(i % 60, 2, 10, QLatin1Char('0'))},
                         {u"nohp"_s, u"0812%1"_s.arg(30000000 + i % 5000)},
                         {u"pesan"_s, i % 2 ? u"REKAP %1"_s.arg(1001 + i % 900) : QString::number(1001 + i % 900)}});
    });
    return log;
}

// What a grid of 20 visible rows scrolled to the newest row reads.
void showNewest(const LazyTableModel &model)
{
    for (int r = std::max(0, model.rowCount() - 20); r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            (void)model.index(r, c).data();
}

struct Figures
{
    Stats open, append;
};

Figures measure(const Log &log, int runs)
{
    QList<qint64> open, append;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        LazyTableModel model(log.connection, u"tisipesan"_s, u"kode"_s, SmsCentre::smsLogColumns());
        model.reload();
        showNewest(model);
        open << t.nsecsElapsed();

        SqlStatement::run(
            log.connection,
            u"insert into tisipesan (tgl, jam, nohp, pesan) values ('2026-12-12', '07.00.00', '0812', 'x')"_s);
        t.start();
        model.appendNew();
        showNewest(model);
        append << t.nsecsElapsed();
    }
    return {stats(open), stats(append)};
}

} // namespace

int main(int argc, char *argv[])
{
    Home::provideRuntimeFolder();
    QCoreApplication app(argc, argv);
    const int rows = intOption(app.arguments(), u"--rows"_s, 500000);
    constexpr int Runs = 50;

    const auto small = makeLog(1000);
    const auto large = makeLog(rows);
    const Figures a = measure(*small, Runs);
    const Figures b = measure(*large, Runs);
    out << "SMS log grid, lazily fetching model (open = count, newest 20 rows shown; append = one logged SMS "
           "appended and shown), "
        << Runs << " runs:\n";
    out << u"  %1 rows: open median %2 ms, p99 %3 ms; append median %4 ms, p99 %5 ms\n"_s.arg(1000, 7)
               .arg(a.open.median, 0, 'f', 3)
               .arg(a.open.p99, 0, 'f', 3)
               .arg(a.append.median, 0, 'f', 3)
               .arg(a.append.p99, 0, 'f', 3);
    out << u"  %1 rows: open median %2 ms, p99 %3 ms; append median %4 ms, p99 %5 ms\n"_s.arg(rows, 7)
               .arg(b.open.median, 0, 'f', 3)
               .arg(b.open.p99, 0, 'f', 3)
               .arg(b.append.median, 0, 'f', 3)
               .arg(b.append.p99, 0, 'f', 3);
    out << u"  ratio %1/1000: open %2, append %3\n"_s.arg(rows)
               .arg(b.open.median / a.open.median, 0, 'f', 2)
               .arg(b.append.median / a.append.median, 0, 'f', 2);

    // The viewer over a range of dates: 300 SMS a day, so a range of 334 days holds ~100,000 of them.
    {
        QList<qint64> open;
        int shown = 0;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            LazyTableModel model(large->connection, u"tisipesan"_s, u"kode"_s, SmsCentre::smsLogColumns());
            model.setFilter(
                u"tgl >= :tgl1 and tgl <= :tgl2"_s,
                {{u"tgl1"_s, u"2020-03-01"_s}, {u"tgl2"_s, QDate(2020, 3, 1).addDays(333).toString(Qt::ISODate)}});
            model.reload();
            for (int r = 0; r < std::min(20, model.rowCount()); ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    (void)model.index(r, c).data();
            open << t.nsecsElapsed();
            shown = model.rowCount();
        }
        const Stats s = stats(open);
        out << u"  viewer, a range of %1 logged SMS: first 20 rows shown after median %2 ms, p99 %3 ms\n"_s.arg(shown)
                   .arg(s.median, 0, 'f', 1)
                   .arg(s.p99, 0, 'f', 1);
    }

    // The whole log read into a data set, as a grid reloaded after every SMS would.
    QueryObject whole(u"ADOQuery1"_s, large->connection);
    QElapsedTimer t;
    t.start();
    runQuery(whole, u"select * from tisipesan"_s);
    out << u"  for comparison, the whole log of %1 rows read into a data set: %2 ms\n"_s.arg(whole.recordCount())
               .arg(double(t.nsecsElapsed()) / 1e6, 0, 'f', 1);
    out.flush();
    return 0;
}
