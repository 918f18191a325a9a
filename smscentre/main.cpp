// pesanara: the SMS centre.

#include "common/apperror.h"
#include "common/clock.h"
#include "common/commandline.h"
#include "common/guardedclock.h"
#include "common/home.h"
#include "common/stopsignals.h"
#include "common/tfmodul.h"
#include "smscentre/headlessservice.h"
#include "smscentre/modemsettings.h"
#include "smscentre/smscentrefiles.h"
#include "smscentre/windows/tfmain.h"
#include "widgets/prompter.h"
#include "widgets/translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

using namespace Qt::StringLiterals;

using SmsCentre::Tfmain;

namespace {

void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(u"Hadirama SMS centre: logs the SMS parents send and answers their keywords "
                                     "with their child's attendance."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({u"home"_s, u"The program folder with DBFile/ and Config/."_s, u"DIR"_s});
    parser.addOption({u"headless"_s, u"Run without windows: answer SMS until SIGTERM, logging to standard error."_s});
    // The option takes a value, and only daily or monthly are accepted; runHeadless rejects any
    // other value before anything is opened.
    parser.addOption({u"broadcast"_s,
                      u"With --headless: send today's arrival notices (daily) or this month's summaries (monthly) "
                      "once, to the parents who have not had theirs, and exit; the exit status is 1 when a send "
                      "failed or the broadcast was stopped, 3 when there are no day sheets for today."_s,
                      u"daily|monthly"_s});
    parser.addOption({u"port"_s,
                      u"With --headless: remember the modem's port (a device such as /dev/ttyUSB0, or demo) in "
                      "Config/CModem.ini, as the window's modem page does, and use it."_s,
                      u"DEVICE"_s});
    parser.addOption({u"again"_s, u"With --broadcast: send to every parent again, also those who had it."_s});
    parser.addOption({u"only"_s,
                      u"With --broadcast: send to the parents of these students alone (their numbers in the "
                      "school, comma-separated), also when they had it, as the summary names those whose SMS may "
                      "have gone."_s,
                      u"NOINDUK,..."_s});
}

// The unattended service: no display needed.
int runHeadless(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // as the command is typed: "pesanara 1.x" for --version, like the other programs
    QCoreApplication::setApplicationName(u"pesanara"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(HADIRAMA_VERSION));
    QCommandLineParser parser;
    addOptions(parser);
    // process prints help or the version and exits the program, and it also exits on an unknown
    // option, so nothing below runs in those cases.
    parser.process(app);
    QTextStream log(stderr);
    std::optional<Broadcast::Kind> kind;
    // A bad --broadcast value ends the run with NothingSent before the stop signals, the home
    // folder or the modem settings are touched.
    if (parser.isSet(u"broadcast"_s)) {
        const QString which = parser.value(u"broadcast"_s);
        if (which == u"daily"_s)
            kind = Broadcast::Kind::Daily;
        else if (which == u"monthly"_s)
            kind = Broadcast::Kind::Monthly;
        else {
            log << "pesanara: --broadcast takes daily or monthly, not '" << which << "'\n";
            return BroadcastRun::NothingSent;
        }
    }

    // SIGTERM and SIGINT end the service between two events, never in the middle of an SMS.
    StopSignals stopSignals;
    // Without working stop handlers, a SIGTERM could not end the service between events, so the
    // run is refused.
    if (!stopSignals.isReady())
        return BroadcastRun::NothingSent;

    const QString home = Home::fromOption(parser.value(u"home"_s));
    Home::ensureConfigFolder(home);
    Tfmodul fmodul(home);
    // The port is written before the service starts, so the pool that openModems reads already
    // names it; for example, --port /dev/ttyUSB0 stores that device and the parameter derived from
    // it.
    if (parser.isSet(u"port"_s)) {
        ModemSettings settings;
        settings.com = parser.value(u"port"_s).trimmed();
        settings.parameter = ModemSettings::parameterFor(settings.com);
        try {
            settings.write(fmodul.settingsFile(SmsCentreFiles::ModemSettings), -1);
        } catch (const AppError &e) {
            log << "pesanara: " << e.message() << '\n';
            // A settings file that cannot be written ends the run before any service exists.
            return BroadcastRun::NothingSent;
        }
        log << "modem port " << settings.com << " written to " << fmodul.settingsFile(SmsCentreFiles::ModemSettings)
            << '\n';
    }
    SystemClock wall;
    // a clock set a day ahead while the centre runs never dates a notice on another day
    const GuardedClock clock(wall);
    HeadlessService service(fmodul, clock, log);
    service.watchClock(clock);
    QObject::connect(&stopSignals, &StopSignals::received, &service, &HeadlessService::stop);
    // Stays Done unless the service emits finished with another status, which the lambda stores
    // before quitting the event loop.
    int exitCode = BroadcastRun::Done;
    QObject::connect(&service, &HeadlessService::finished, &app, [&](int code) {
        exitCode = code;
        app.quit();
    });
    QStringList only;
    // Empty parts and parts of blanks are dropped, so "12, ,34," becomes the two numbers 12 and
    // 34.
    for (const QString &noinduk : parser.value(u"only"_s).split(u',', Qt::SkipEmptyParts))
        if (!noinduk.trimmed().isEmpty())
            only << noinduk.trimmed();
    // --only is rejected when no broadcast is asked for or when no number survives the trimming;
    // this check comes before broadcast and start.
    if (parser.isSet(u"only"_s) && (!kind || only.isEmpty())) {
        log << "pesanara: --only needs --broadcast and at least one student's number\n";
        return BroadcastRun::NothingSent;
    }
    // The broadcast must be set before start, because start chooses between following a running
    // centre and opening the modems by whether a broadcast exists.
    if (kind)
        service.broadcast(*kind, parser.isSet(u"again"_s), only);
    // The reason is already in the log, written by start.
    if (!service.start())
        return BroadcastRun::NothingSent;
    app.exec();
    log << "pesanara: stopped\n";
    // The status is the one the finished signal carried, for example a broadcast's status or Done
    // for a stopped service.
    return exitCode;
}

} // namespace

// Headless runs and runs that only print help or the version go to runHeadless, which uses a
// QCoreApplication and needs no display.
int main(int argc, char *argv[])
{
    // the unattended service, and the help and the version, need no display
    if (CommandLine::hasFlag(argc, argv, u"headless"_s) || CommandLine::asksOnlyToPrint(argc, argv))
        return runHeadless(argc, argv);
    Home::provideRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Pesanara"_s);
    QApplication::setApplicationVersion(QStringLiteral(HADIRAMA_VERSION));
    Translations::install(app);

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    // The windowed centre cannot broadcast, so it exits with status 2 before any window is built.
    if (parser.isSet(u"broadcast"_s)) {
        QTextStream(stderr) << "pesanara: --broadcast needs --headless\n";
        return 2;
    }

    const QString home = Home::fromOption(parser.value(u"home"_s));
    Home::ensureConfigFolder(home);

    Tfmodul fmodul(home); // the data module exists before the main window, which uses it
    SystemClock wall;
    const GuardedClock clock(wall);
    DialogPrompter prompter;
    Tfmain fmain(fmodul, clock, prompter);
    // Centres the main window on the available area of its screen; when no screen is known, the
    // window stays where it is.
    if (const QScreen *screen = fmain.screen())
        fmain.move(screen->availableGeometry().center() - fmain.rect().center());
    fmain.show();
    return app.exec();
}
