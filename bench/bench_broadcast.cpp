// Broadcast benchmark: the program's own cost per SMS of a broadcast (compose, queue in the outbox,
// claim, hand to the modem, keep the result; the modem answers at once) at 100 and at N rows, and how long the
// broadcast window goes without an event-loop turn while a modem takes 3 s per SMS.
// Usage: bench_broadcast [--rows N] (default 10000) [--slow-sms N] (default 5)

#include "bench/benchoptions.h"
#include "bench/demohome.h"
#include "common/clock.h"
#include "common/home.h"
#include "common/tfmodul.h"
#include "smscentre/broadcast.h"
#include "smscentre/smscentresession.h"
#include "smscentre/windows/tfsmsabsensirekap.h"
#include "tools/modemsim/fakemodem.h"
#include "widgets/printingprompter.h"
#include "widgets/queryobject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

using SmsCentre::Tfsmsabsensirekap;

namespace {

double perSms(const QString &homePath, const Clock &clock, int *count)
{
    Tfmodul fmodul(homePath);
    if (!fmodul.ConnectDatabase(Home::localDatabaseFile(homePath)))
        qFatal("no database");
    FakeModem modem;
    SmsCentreSession sender(
        clock, [](const QString &) { return [] {
                                         return SignOff{u"Terima kasih"_s, u"Sekolah"_s};
                                     }; }, homePath);
    sender.setDatabase(Home::localDatabaseFile(homePath));
    sender.addOpenModem(u"Modem 1"_s, &modem);
    Broadcast broadcast(Broadcast::Kind::Monthly, fmodul.ADOConnection1(), clock, [] {
        return SignOff{u"Terima kasih"_s, u"Sekolah"_s};
    });
    broadcast.setList(Broadcast::load(Broadcast::Kind::Monthly, fmodul.ADOConnection1(), clock));
    broadcast.setOutbox(&sender.outbox());
    bool finished = false;
    QObject::connect(&broadcast, &Broadcast::finished, [&] { finished = true; });
    QElapsedTimer t;
    t.start();
    broadcast.start();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    *count = int(modem.sent.size());
    return double(t.nsecsElapsed()) / 1e6 / std::max<qsizetype>(1, modem.sent.size());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int rows = intOption(args, u"--rows"_s, 10000);
    const int slow = intOption(args, u"--slow-sms"_s, 5);
    const FixedClock clock(QDateTime(QDate::currentDate(), QTime(9, 0)));

    out << "program overhead per broadcast SMS (monthly summary composed, recorded, handed to a modem that "
           "answers at once, result kept):\n";
    for (int n : {100, rows}) {
        const auto home = makeDemoHome(n, 5, clock);
        int count = 0;
        const double ms = perSms(home->path(), clock, &count);
        out << u"  %1 rows: %2 ms per SMS (%3 SMS)\n"_s.arg(n, 6).arg(ms, 0, 'f', 3).arg(count);
        out.flush();
    }

    // The window while a modem takes 3 s per SMS: the longest time without an event-loop turn.
    const auto home = makeDemoHome(slow, 5, clock);
    Tfmodul fmodul(home->path());
    if (!fmodul.ConnectDatabase(Home::localDatabaseFile(home->path())))
        return 1;
    FakeModem modem;
    modem.delayMs = 3000;
    PrintingPrompter prompter;
    Tfsmsabsensirekap window(fmodul, &modem, clock, prompter);
    window.show();
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTurn.restart()); });
    window.RzBitBtn1Click();
    sinceTurn.start();
    ticker.start(1);
    QElapsedTimer total;
    total.start();
    while (prompter.informations == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    out << u"broadcast window, modem taking 3 s per SMS, %1 SMS in %2 s: longest gap between two event-loop "
           "turns %3 ms\n"_s.arg(modem.sent.size())
               .arg(double(total.elapsed()) / 1000, 0, 'f', 1)
               .arg(longest);
    return 0;
}
