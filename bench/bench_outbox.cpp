// The outbox against simulated modems that take half a second per SMS (libgammu's AT driver over
// pseudo-terminals), time-compressed:
//   gate peak   students marked at 35 a minute per modem (a modem sends some 50 a minute), live
//               notices on: from the day row's write to the modem's acceptance,
//               p50/p95/max, with 1 modem and with 2 at twice the load;
//   broadcast   monthly summaries with 1, 2 and 4 modems: SMS per minute, and the program's own CPU
//               time per SMS;
//   reply       a parent's SMS arriving during a broadcast: from its storing in the modem to its
//               reply's acceptance.
// Usage: bench_outbox [--markings N] (per modem, default 60; 0 leaves the gate out) [--broadcast N] (default 240)

#include "bench/benchoptions.h"
#include "bench/benchstats.h"
#include "bench/demohome.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "smscentre/broadcast.h"
#include "smscentre/smscentresession.h"
#include "tools/modemsim/simulatedmodem.h"
#include "widgets/queryobject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr double SendSeconds = 0.5;
const SignOff Lines{u"Terima kasih"_s, u"Sekolah Contoh"_s};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QTimer tick; // wakes the wait now and then; the wait itself sleeps until an event comes
    tick.start(50);
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QString percentiles(QList<qint64> samples)
{
    if (samples.isEmpty())
        return u"no samples"_s;
    return u"p50 %1 s, p95 %2 s, max %3 s (%4 notices)"_s.arg(percentile(samples, 0.5) / 1000.0, 0, 'f', 2)
        .arg(percentile(samples, 0.95) / 1000.0, 0, 'f', 2)
        .arg(percentile(samples, 1.0) / 1000.0, 0, 'f', 2)
        .arg(samples.size());
}

std::unique_ptr<QTemporaryDir> school(int students, const Clock &clock);

// From a simulated modem's transcript (each line "SECONDS << bytes written" or ">> bytes read"):
// how long after the modem's answer to a send ("+CMGS: n") the next send's AT+CMGS came (whatever
// the program did between, a read of the modem's folders too).
QList<qint64> sendGapsMs(const QString &transcript)
{
    QFile file(transcript);
    QList<qint64> gaps;
    if (!file.open(QIODevice::ReadOnly))
        return gaps;
    double answeredAt = -1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const double at = line.left(9).trimmed().toDouble();
        const QByteArray rest = line.mid(9);
        if (rest.startsWith("<< ") && rest.contains("+CMGS: ")) {
            answeredAt = at;
        } else if (rest.startsWith(">> AT+CMGS=") && answeredAt >= 0) {
            gaps.append(qint64((at - answeredAt) * 1000.0 + 0.5));
            answeredAt = -1;
        }
    }
    return gaps;
}

// A school and the SMS centre's session on it over n simulated modems; side: a connection of its
// own on the database, for the station or the window beside the centre.
struct Centre
{
    std::unique_ptr<QTemporaryDir> folder;
    QString database;
    QString side;
    std::vector<std::unique_ptr<SimulatedModem>> sims;
    std::unique_ptr<SmsCentreSession> session;

    ~Centre()
    {
        session.reset();
        DatabaseConnection::remove(side);
    }

    bool open(QTextStream &out, int students, const Clock &clock, int n, const QString &sideConnection)
    {
        folder = school(students, clock);
        database = Home::localDatabaseFile(folder->path());
        side = sideConnection;
        QString error;
        if (!DatabaseConnection::open(side, database, {}, &error) || !openModems(folder->path(), clock, n)) {
            out << "  the database or the modems did not open " << error << '\n';
            return false;
        }
        return true;
    }

    bool openModems(const QString &home, const Clock &clock, int n)
    {
        session = std::make_unique<SmsCentreSession>(
            clock, [](const QString &) { return [] { return Lines; }; }, home);
        session->setDatabase(database);
        int up = 0;
        for (int i = 0; i < n; ++i) {
            auto sim = std::make_unique<SimulatedModem>(QDir(home).filePath(u"modem%1.log"_s.arg(i)));
            sim->setSendSeconds(SendSeconds);
            if (!sim->start())
                return false;
            ModemSettings settings;
            settings.parameter = sim->device() + u", 115200"_s;
            session->connectModem(session->addModem(u"Modem %1"_s.arg(i + 1), settings), [&up](bool ok) {
                if (ok)
                    ++up;
            });
            sims.push_back(std::move(sim));
        }
        waitUntil([&] { return up == n; }, 60000);
        return up == n;
    }
};

// A school whose students each have a phone of their own; today's sheets made, nobody marked.
std::unique_ptr<QTemporaryDir> school(int students, const Clock &clock)
{
    return makeDemoHome(students, 1, clock, [&](const QString &c) {
        SqlStatement::run(c, u"update tsiswa set hpsms = '0813' || substr('00000000' || kodesiswa, -8)"_s).finish();
        const QDate today = clock.now().date();
        SqlStatement::run(c,
                          u"insert into tabsenharian (kodeperiode, tgl, bulanthn, tanggal, masuk, alpha, issms) select "
                          "kodeperiode, :tgl, :bulan, :tanggal, 0, 1, 0 from tperiode where kodethnpelajaran = 2"_s,
                          {{u"tgl"_s, today.day()},
                           {u"bulan"_s, DatabaseLanguage::read(c).monthKey(today)},
                           {u"tanggal"_s, today.toString(Qt::ISODate)}})
            .finish();
    });
}

void gatePeak(QTextStream &out, int modems, int markings, const Clock &clock)
{
    // the station's side: its own connection, one marking at a time
    Centre centre;
    if (!centre.open(out, markings, clock, modems, u"station"_s))
        return;
    QList<QPair<QString, qint64>> rows; // day row -> phone
    {
        QSqlQuery q = SqlStatement::run(u"station"_s,
                                        u"select h.kode, s.hpsms from tabsenharian h join tperiode p on p.kodeperiode "
                                        "= h.kodeperiode join tsiswa s on s.kodesiswa = p.kodesiswa where h.tanggal = "
                                        ":t order by h.kode"_s,
                                        {{u"t"_s, clock.now().date().toString(Qt::ISODate)}});
        while (q.next())
            rows.append({q.value(1).toString(), q.value(0).toLongLong()});
    }
    QElapsedTimer clockwork;
    clockwork.start();
    QHash<QString, qint64> markedAt;
    QList<qint64> latencies;
    QObject::connect(&centre.session->outbox(), &Outbox::sendFinished,
                     [&](const SentLog::Pending &row, bool accepted, bool) {
                         if (accepted && markedAt.contains(row.number))
                             latencies.append(clockwork.elapsed() - markedAt.value(row.number));
                     });
    centre.session->setLiveNotices(true, 1000);
    // 35 markings a minute per modem, a busy gate for a modem that sends some 50 a minute
    const int intervalMs = 60000 / (35 * modems);
    int next = 0;
    QTimer gate;
    QObject::connect(&gate, &QTimer::timeout, [&] {
        if (next >= rows.size() || next >= markings) {
            gate.stop();
            return;
        }
        const auto &[phone, kode] = rows.at(next++);
        SqlStatement::run(u"station"_s,
                          u"update tabsenharian set jam_masuk = :j, masuk = 1, alpha = 0 where kode = :k"_s,
                          {{u"j"_s, clock.now().time().toString(u"HH.mm.ss"_s)}, {u"k"_s, kode}})
            .finish();
        markedAt.insert(phone, clockwork.elapsed());
    });
    gate.start(intervalMs);
    waitUntil([&] { return latencies.size() >= std::min<qsizetype>(markings, rows.size()); },
              int(markings * intervalMs + 120000));
    out << u"  %1 modem(s), a marking every %2 ms: "_s.arg(modems).arg(intervalMs) << percentiles(latencies) << '\n';
    if (latencies.isEmpty())
        out << "  (marked " << next << " of " << rows.size() << " day rows, "
            << SqlStatement::scalar(u"station"_s, u"select count(*) from tsmskeluar"_s).toInt() << " notices queued)\n";
    out.flush();
}

void broadcast(QTextStream &out, int modems, int count, const Clock &clock, bool replyDuring)
{
    Centre centre;
    if (!centre.open(out, count, clock, modems, u"window"_s))
        return;
    Broadcast run(Broadcast::Kind::Monthly, u"window"_s, clock, [] { return Lines; });
    run.setList(Broadcast::load(Broadcast::Kind::Monthly, u"window"_s, clock));
    run.setOutbox(&centre.session->outbox());
    bool finished = false;
    QObject::connect(&run, &Broadcast::finished, [&] { finished = true; });
    QElapsedTimer took;
    qint64 replyStored = -1;
    qint64 replyTook = -1;
    QObject::connect(&centre.session->outbox(), &Outbox::sendFinished,
                     [&](const SentLog::Pending &row, bool accepted, bool) {
                         if (row.jenis == SentLog::Kind::Reply && accepted && replyStored >= 0)
                             replyTook = took.elapsed() - replyStored;
                     });
    const double cpuBefore = cpuSeconds();
    took.start();
    run.start();
    if (replyDuring) {
        QTimer::singleShot(10000, [&] {
            replyStored = took.elapsed();
            centre.sims.front()->deliver(u"+6281355500001"_s, u"REKAP 1001"_s, u"gsm7"_s, true);
        });
    }
    // a send takes the modem's half second and gammu's own round trips: some 1.2 s in all
    waitUntil([&] { return finished; }, int(count * 2500 / modems + 120000));
    const double seconds = took.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpuBefore;
    const int sent = run.sent();
    if (sent == 0 || seconds <= 0)
        return;
    out << u"  %1 modem(s): %2 SMS in %3 s, %4 SMS per minute (%5 per modem), program CPU %6 ms per SMS\n"_s.arg(modems)
               .arg(sent)
               .arg(seconds, 0, 'f', 1)
               .arg(sent * 60.0 / seconds, 0, 'f', 1)
               .arg(sent * 60.0 / seconds / modems, 0, 'f', 1)
               .arg(cpu * 1000.0 / std::max(1, sent), 0, 'f', 2);
    if (modems == 1) {
        // the pause between two sends: from the modem's answer to the next AT+CMGS
        QList<qint64> gaps = sendGapsMs(QDir(centre.folder->path()).filePath(u"modem0.log"_s));
        if (!gaps.isEmpty())
            out << u"  1 modem: next send %1 ms after the modem's answer (p50), p95 %2 ms, max %3 ms (%4 gaps)\n"_s
                       .arg(percentile(gaps, 0.5))
                       .arg(percentile(gaps, 0.95))
                       .arg(percentile(gaps, 1.0))
                       .arg(gaps.size());
    }
    if (replyDuring && replyTook >= 0)
        out << u"  a parent's SMS during the broadcast: its reply accepted %1 s after it was stored\n"_s.arg(
            replyTook / 1000.0, 0, 'f', 2);
    else if (replyDuring)
        out << "  a parent's SMS during the broadcast: not measured (the broadcast ended before it came)\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    Home::provideRuntimeFolder();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int markings = intOption(args, u"--markings"_s, 60);
    const int count = intOption(args, u"--broadcast"_s, 240);
    // a Monday morning: today's sheets exist
    const FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(7, 0)));

    if (markings > 0) {
        out << "gate peak, live notices, " << SendSeconds << " s per send:\n";
        gatePeak(out, 1, markings, clock);
        gatePeak(out, 2, 2 * markings, clock);
    }
    out << "broadcast of " << count << " monthly summaries:\n";
    for (int modems : {1, 2, 4})
        broadcast(out, modems, count, clock, modems == 1);
    return 0;
}
