// SMS round trip: from an SMS stored by a modem (announced with +CMTI) to its reply accepted by the
// modem, through the SMS centre's window, libgammu's AT driver and a modem simulated on a
// pseudo-terminal. Usage: bench_smslatency [--sms N] (default 50)

#include "bench/benchoptions.h"
#include "bench/demohome.h"
#include "common/clock.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "common/tfmodul.h"
#include "smscentre/windows/tfmain.h"
#include "tools/modemsim/simulatedmodem.h"
#include "widgets/printingprompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

using SmsCentre::Tfmain;

int main(int argc, char *argv[])
{
    // Offscreen, so the window can be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // A missing or non-numeric --sms falls back to 50.
    const int count = intOption(app.arguments(), u"--sms"_s, 50);

    SystemClock clock;
    QString parent;
    // The callback reads the hpsms stored for student 1005, and every delivered SMS is sent from
    // that number.
    const auto home = makeDemoHome(400, 5, clock, [&](const QString &connection) {
        parent =
            SqlStatement::scalar(connection, u"select hpsms from qrdaftarsiswa where noinduk = '1005'"_s).toString();
    });

    // The simulated modem writes its log next to the demo database.
    SimulatedModem modem(QDir(home->path()).filePath(u"modem.log"_s));
    if (!modem.start()) {
        QTextStream(stderr) << "the simulated modem did not start\n";
        return 1;
    }
    QFile ini(Home::configFile(home->path(), u"CModem.ini"_s));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    // Points the SMS centre's modem settings at the simulated modem's device, as both the port and
    // its 115200 parameter.
    ini.write(
        u"[Config]\r\nMode=1\r\nProtocol=1\r\nCOMIndex=-1\r\nCom=%1\r\nParameter=%1, 115200\r\n"_s.arg(modem.device())
            .toUtf8());
    ini.close();

    Tfmodul fmodul(home->path());
    PrintingPrompter prompter;
    Tfmain fmain(fmodul, clock, prompter);
    fmain.show(); // the reconnect
    QElapsedTimer wait;
    wait.start();
    // The modem counts as connected once the window holds a modem object whose IMEI is known;
    // after 60 s without it, the run ends with exit code 1.
    while (!fmain.sms || fmain.sms->imei().isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (wait.elapsed() > 60000) {
            QTextStream(stderr) << "the modem did not connect\n";
            return 1;
        }
    }

    QList<qint64> samples;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        // Counting sent events before each delivery lets the wait below look for exactly one more,
        // the reply to this SMS.
        const qsizetype before = modem.events(u"sent"_s).size();
        t.start();
        // each SMS with a time of its own, as the network stamps them
        modem.command(QJsonObject{
            {u"cmd"_s, u"deliver"_s},
            {u"sender"_s, parent},
            {u"text"_s, i % 2 ? u"REKAP 1005"_s : u"1005"_s},
            {u"coding"_s, u"gsm7"_s},
            {u"notify"_s, true},
            {u"time"_s, QDateTime(QDate(2026, 12, 12), QTime(7, 0)).addSecs(i).toString(Qt::ISODate) + u"+07:00"_s}});
        // Each reply gets 30 s; on a timeout the counts of every event kind show how far the SMS
        // got.
        if (!modem.waitFor(u"sent"_s, before + 1, 30000)) {
            QTextStream(stderr) << "no reply to SMS " << i << '\n';
            for (const QString &kind : {u"stored"_s, u"sent"_s, u"rejected"_s, u"deleted"_s})
                QTextStream(stderr) << kind << ": " << modem.events(kind).size() << '\n';
            return 1;
        }
        samples << t.elapsed();
    }
    // Sorted, the indices give the figures directly: with 50 samples the median is index 25, p90
    // index 45 and the worst is the last.
    std::sort(samples.begin(), samples.end());
    out << "SMS stored by the modem (+CMTI) to its reply accepted by the modem, " << count
        << " SMS, libgammu AT driver on a simulated modem:\n";
    out << u"  median %1 ms, p90 %2 ms, worst %3 ms\n"_s.arg(samples.at(samples.size() / 2))
               .arg(samples.at(samples.size() * 9 / 10))
               .arg(samples.constLast());
    return 0;
}
