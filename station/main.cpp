// hadirama: the attendance station.

#include "common/clock.h"
#include "common/commandline.h"
#include "common/home.h"
#include "common/stopsignals.h"
#include "common/tfmodul.h"
#include "station/windows/kiosk.h"
#include "station/windows/tfmain.h"
#include "widgets/prompter.h"
#include "widgets/translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QLockFile>
#include <QScreen>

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
        if (!parser.isSet(u"kiosk"_s)) { // a kiosk's dialog would wait behind the one in front
            DialogPrompter prompter;
            prompter.showError(nullptr, u"Stasiun absensi sudah berjalan untuk folder %1."_s.arg(home));
        }
        return 3;
    }
    if (!locked) // a home whose disk is full cannot hold the lock: the station runs, its scans held
        qWarning().noquote() << u"hadirama: cannot lock %1 (%2); going on without"_s.arg(onePerHome.fileName())
                                    .arg(int(onePerHome.error()));

    Tfmodul fmodul(home); // the data module exists before the main window, which uses it
    SystemClock clock;
    DialogPrompter prompter;
    TFMain FMain(fmodul, clock, prompter);
    // Ended by the system (a shutdown, the session closing): scans not yet on disk are put where
    // they outlive the program, and it ends between two events.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, &app, [&](int signalNumber) {
        const QString kept = FMain.keepHeldScans();
        qWarning().noquote() << u"hadirama: ended by signal %1"_s.arg(signalNumber) << kept;
        QApplication::exit(0); // not quit(): that asks the windows, and a kiosk refuses to close
    });
    if (parser.isSet(u"kiosk"_s)) {
        const auto kiosk = Kiosk::show(&FMain); // destroyed before FMain, which it hands back
        return app.exec();
    }
    if (const QScreen *screen = FMain.screen())
        FMain.move(screen->availableGeometry().center() - FMain.rect().center());
    FMain.show();
    return app.exec();
}
