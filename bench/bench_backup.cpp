// Backup benchmark: how long hadirama-admin backup takes on a school of 2,000 students with
// photos, a year of sheets and 100,000 logged SMS (and their replies), and how long a marking
// running beside it waits.
// Usage: bench_backup [--students N] [--sms N] [--runs N]

#include "admin/databasebackup.h"
#include "bench/benchstats.h"
#include "bench/demohome.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);
// The day markings take place. The school is made and the sheet created at 05:00 on it, and
// backups are stamped at 20:00.
const QDate MarkingDay(2027, 1, 4);

// A year of school: 12 months of 20 school days for every student, the month's recap rows, and
// sms logged SMS with a reply each; every student with a photo of a camera's size.
void fillYear(const QString &connection, int sms)
{
    // Every student gets a 25,000-byte random photo, so photos make up much of the file the backup
    // copies.
    SqlStatement::run(connection, u"update tsiswa set photo_masuk = randomblob(25000)"_s).finish();
    const QString months =
        u"values ('Januari-2026'),('Februari-2026'),('Maret-2026'),('April-2026'),('Mei-2026'),('Juni-2026'),"
        "('Juli-2026'),('Agustus-2026'),('September-2026'),('Oktober-2026'),('November-2026'),('Desember-2026')"_s;
    // Cross-joins every row of tperiode with 20 days and 12 months, giving 240 daily rows per
    // period. insert or ignore leaves any rows that already exist.
    SqlStatement::run(connection, u"insert or ignore into tabsenharian (kodeperiode, tgl, bulanthn, jam_masuk, masuk, "
                                  "izin, sakit, alpha, ket) with recursive d(n) as (select 1 union all select n + 1 "
                                  "from d where n < 20), m(k) as ("_s +
                                      months +
                                      u") select p.kodeperiode, d.n, m.k, '06.4' || (d.n % 10) || '.00', 1, 0, 0, 0, "
                                      "'' from tperiode p, d, m"_s)
        .finish();
    // One recap row for each period and month.
    SqlStatement::run(connection,
                      u"insert or ignore into tabsenrekap (kodeperiode, bulanthn, t1, t2, t3) with m(k) as ("_s +
                          months + u") select p.kodeperiode, m.k, 1, 1, 1 from tperiode p, m"_s)
        .finish();
    // A recursive count makes sms rows. Each row takes one of 2000 numbers and a distinct waktusms
    // and lokasimodem.
    SqlStatement::run(connection,
                      u"insert into tisipesan (tgl, jam, nohp, pesan, waktusms, lokasimodem) with recursive s(n) as "
                      "(select 1 union all select n + 1 from s where n < :n) select '2026-11-02', '07.00.00', "
                      "'0812' || (100000 + n % 2000), 1001 + n % 2000, '2026-11-02T07:00:00 #' || n, '1:' || n "
                      "from s"_s,
                      {{u"n"_s, sms}})
        .finish();
    // Copies one reply row per logged row, so tsmskeluar grows with sms as well.
    SqlStatement::run(connection,
                      u"insert into tsmskeluar (tgl, jam, nohp, pesan, jenis, hasil, percobaan) select tgl, jam, nohp, "
                      "' Putra-Putri Anda Nama Siswa Masuk Pukul 06.45.10', 'balasan', 1, 1 from tisipesan"_s)
        .finish();
}

// Marks random students one after the other on a connection of its own, timing each marking, until
// told to stop; the longest marking while a backup ran, and all of them, are kept.
class Station : public QThread
{
public:
    Station(QString path, int students) : m_path(std::move(path)), m_students(students) {}
    // Written by main while the thread reads them, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<bool> backingUp{false};
    // Filled only by the thread, and read by main only after wait() has returned.
    QList<qint64> during, outside; // microseconds
    QString error;

protected:
    void run() override
    {
        const QString connection = u"bench-station"_s;
        QString why;
        // The thread opens its own connection by name, since a Qt database connection is used on
        // the thread that made it.
        if (!DatabaseConnection::open(connection, m_path, {}, &why)) {
            error = why;
            return;
        }
        try {
            StationQueries queries(connection);
            // A fixed seed makes every run mark the same sequence of students.
            QRandomGenerator random(7);
            for (int i = 0; !stop; ++i) {
                // The clock moves one second per marking from 06:00 and wraps after 20000
                // markings.
                const FixedClock at(QDateTime(MarkingDay, QTime(6, 0).addSecs(i % 20000)));
                const QString number = QString::number(1001 + int(random.bounded(m_students)));
                const bool duringBackup = backingUp;
                QElapsedTimer took;
                took.start();
                Marking(queries, at).mark(number);
                (duringBackup || backingUp ? during : outside).append(took.nsecsElapsed() / 1000);
                QThread::msleep(5); // a scan now and then, not a flood
            }
        } catch (const AppError &e) {
            error = e.message();
        }
        // Removed on the thread that opened it, including after an error.
        DatabaseConnection::remove(connection);
    }

private:
    QString m_path;
    int m_students;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QGuiApplication app(argc, argv);
    int students = 2000;
    int sms = 100000;
    int runs = 5;
    const QStringList args = app.arguments();
    // Options are read in pairs. An unknown option or a lone last word is ignored, and a value
    // that is not a number becomes 0.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--students"_s)
            students = args.at(i + 1).toInt();
        else if (args.at(i) == u"--sms"_s)
            sms = args.at(i + 1).toInt();
        else if (args.at(i) == u"--runs"_s)
            runs = args.at(i + 1).toInt();
    }
    const FixedClock made(QDateTime(MarkingDay, QTime(5, 0)));
    QElapsedTimer building;
    building.start();
    // The year is filled while the demo home is being made.
    const auto home = makeDemoHome(students, 0, made, [&](const QString &connection) { fillYear(connection, sms); });
    const QString path = Home::localDatabaseFile(home->path());
    {
        const QString connection = u"bench-sheets"_s;
        QString why;
        if (!DatabaseConnection::open(connection, path, {}, &why)) {
            out << "cannot open the school: " << why << Qt::endl;
            return 1;
        }
        StationQueries queries(connection);
        // Creates the marking day's sheet before the station starts.
        SheetCreator(queries, made).create(SheetKind::AbsentByDefault);
        DatabaseConnection::remove(connection);
    }
    out << "school: " << students << " students with 25 KB photos, a year of sheets, " << sms
        << " logged SMS and their replies; " << QFileInfo(path).size() / (1024 * 1024) << " MB (made in "
        << building.elapsed() / 1000 << " s)" << Qt::endl;

    Station station(path, students);
    station.start();
    // Lets the station run alone for a second, so outside holds samples before the first backup.
    QThread::msleep(1000);
    QList<qint64> times;
    const QString folder = home->filePath(u"cadangan"_s);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer took;
        // The flag is raised before the timer starts and lowered after it stops, so every marking
        // that overlaps a backup is counted in during.
        station.backingUp = true;
        took.start();
        DatabaseBackup::backup(path, folder, 0, QDateTime(MarkingDay, QTime(20, 0, run)));
        times.append(took.elapsed());
        station.backingUp = false;
        // The pause between backups lets markings run with no backup beside them.
        QThread::msleep(500);
    }
    // Stops the thread and waits for it before the lists and the error are read.
    station.stop = true;
    station.wait();
    if (!station.error.isEmpty()) {
        out << "the station failed: " << station.error << Qt::endl;
        return 1;
    }
    // After sorting, the median is the element at size/2, which is the upper middle one when the
    // count is even.
    std::sort(times.begin(), times.end());
    out << "backup, " << runs << " runs: median " << times.at(times.size() / 2) << " ms, longest " << times.last()
        << " ms" << Qt::endl;
    // Marking times are kept in microseconds and shown in milliseconds by dividing by 1000.
    out << "markings beside it: " << station.during.size() << " while a backup ran: median "
        << percentile(station.during, 0.5) / 1000.0 << " ms, p99 " << percentile(station.during, 0.99) / 1000.0
        << " ms, longest " << percentile(station.during, 1.0) / 1000.0 << " ms; " << station.outside.size()
        << " without: median " << percentile(station.outside, 0.5) / 1000.0 << " ms, longest "
        << percentile(station.outside, 1.0) / 1000.0 << " ms" << Qt::endl;
    return 0;
}
