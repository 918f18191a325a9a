// hadirama: the attendance station.

#include "common/clock.h"
#include "common/commandline.h"
#include "common/guardedclock.h"
#include "common/home.h"
#include "common/stopsignals.h"
#include "common/tfmodul.h"
#include "station/scanintake.h"
#include "station/windows/kiosk.h"
#include "station/windows/tfmain.h"
#include "widgets/prompter.h"
#include "widgets/translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLockFile>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

using namespace Qt::StringLiterals;

using Station::TFMain;
namespace Kiosk = Station::Kiosk;

namespace {

void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(u"Hadirama attendance station"_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({u"home"_s, u"The program folder with DBFile/ and Config/."_s, u"DIR"_s});
    parser.addOption({u"kiosk"_s, u"Kiosk mode: the window in front of a full-screen backdrop, the window manager's "
                                  "close refused; \"Batal\" ends the program."_s});
    parser.addOption({u"screen"_s,
                      u"Kiosk mode: the monitor facing the gate, by its name (xrandr --listmonitors) or number "
                      "from 1; the primary one by default. Every other monitor is covered."_s,
                      u"MONITOR"_s});
}

// The scans held when the program ends without an event: Qt ends a program whose X server went
// away (the display crashed, the session was cut) with exit(), not a signal.
ScanIntake *g_intake = nullptr;

void keepHeldScansAtExit()
{
    if (!g_intake)
        return;
    g_intake->blockSignals(true); // no window is told: the program's statics are going
    const QString kept = g_intake->keepHeld();
    if (!kept.isEmpty())
        qWarning().noquote() << u"hadirama: ended without its window"_s << kept;
}

// A second station refused: said where it shows, on top, for a few seconds, taking no keyboard
// from the station already at the gate (a dialog would wait behind a kiosk, unseen, for ever).
int refuseSecondStation(QApplication &app, const QString &home)
{
    QLabel notice(u"Stasiun absensi sudah berjalan untuk folder %1."_s.arg(home));
    notice.setWindowFlags(Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    notice.setAttribute(Qt::WA_ShowWithoutActivating);
    notice.setMargin(16);
    notice.setStyleSheet(
        u"QLabel { background: #fff4c2; color: #5a4300; border: 2px solid #c9a227; font-size: 14pt; }"_s);
    notice.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        notice.move(screen->geometry().center() - notice.rect().center());
    notice.show();
    QTimer::singleShot(6000, &app, &QCoreApplication::quit);
    app.exec();
    return 3;
}

} // namespace

int main(int argc, char *argv[])
{
    if (CommandLine::asksOnlyToPrint(argc, argv)) {
        // the help and the version need no display
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(u"hadirama"_s);
        QCoreApplication::setApplicationVersion(QStringLiteral(HADIRAMA_VERSION));
        QCommandLineParser parser;
        addOptions(parser);
        parser.process(app);
        return 0;
    }
    Home::provideRuntimeFolder();
    QApplication app(argc, argv);
    Translations::install(app);
    QApplication::setApplicationName(u"Hadirama"_s);
    QApplication::setApplicationVersion(QStringLiteral(HADIRAMA_VERSION));
    // The installed desktop entry and icon (packaging/), for task bars and window lists.
    QGuiApplication::setDesktopFileName(u"hadirama"_s);
    QApplication::setWindowIcon(QIcon::fromTheme(u"hadirama"_s));

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    const QString home = Home::fromOption(parser.value(u"home"_s));
    Home::ensureConfigFolder(home);

    // One station per home: two would share one scan queue (each showing the other's students),
    // and a second kiosk would open behind the first and take the keyboard. The lock goes with
    // the process, also when it is killed.
    QDir().mkpath(QDir(home).filePath(u"Antrian"_s));
    QLockFile onePerHome(QDir(home).filePath(u"Antrian/hadirama.lock"_s));
    onePerHome.setStaleLockTime(0);
    const bool locked = onePerHome.tryLock(0);
    if (!locked && onePerHome.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, other;
        onePerHome.getLockInfo(&pid, &host, &other);
        qWarning().noquote() << u"hadirama: a station already runs on %1 (process %2); this one ends"_s.arg(home).arg(
            pid);
        if (!parser.isSet(u"kiosk"_s)) // the operator who started it is told; a kiosk's start is not watched
            return refuseSecondStation(app, home);
        return 3;
    }
    if (!locked) // a home whose disk is full cannot hold the lock: the station runs, its scans held
        qWarning().noquote() << u"hadirama: cannot lock %1 (%2); going on without"_s.arg(onePerHome.fileName())
                                    .arg(int(onePerHome.error()));

    Tfmodul fmodul(home); // the data module exists before the main window, which uses it
    SystemClock systemClock;
    const GuardedClock clock(systemClock); // a clock set back or forward never moves a scan
    DialogPrompter prompter;
    ScanIntake intake(home, clock); // the scans taken, until the queue on disk has them
    TFMain FMain(fmodul, clock, prompter, nullptr,
                 parser.isSet(u"kiosk"_s) ? TFMain::Place::Gate : TFMain::Place::Office, &intake);
    FMain.watchClock(&clock);
    // registered once the window made Qt's own statics, so that it runs before they go
    g_intake = &intake;
    std::atexit(keepHeldScansAtExit);
    // Ended by the system (a shutdown, the session closing): scans not yet on disk are put where
    // they outlive the program, and it ends between two events.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, &app, [&](int signalNumber) {
        const QString kept = intake.keepHeld();
        qWarning().noquote() << u"hadirama: ended by signal %1"_s.arg(signalNumber) << kept;
        QApplication::exit(0); // not quit(): that asks the windows, and a kiosk refuses to close
    });
    if (parser.isSet(u"kiosk"_s)) {
        QString known;
        QScreen *gate = Kiosk::screenNamed(parser.value(u"screen"_s), &known);
        if (!gate) // a monitor unplugged since the kiosk was set up: the gate is still served
            qWarning().noquote() << u"hadirama: no monitor '%1' (there are: %2); the kiosk uses the primary one"_s.arg(
                parser.value(u"screen"_s), known);
        const auto kiosk = Kiosk::show(&FMain, gate); // destroyed before FMain, which it hands back
        const int status = app.exec();
        g_intake = nullptr;
        return status;
    }
    if (const QScreen *screen = FMain.screen())
        FMain.move(screen->availableGeometry().center() - FMain.rect().center());
    FMain.show();
    const int status = app.exec();
    g_intake = nullptr;
    return status;
}
