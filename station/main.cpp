// hadirama: the attendance station.

#include "clock.h"
#include "home.h"
#include "prompter.h"
#include "screenshots.h"
#include "tfmain.h"
#include "tfmodul.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Screenshots are rendered offscreen, on a machine with or without a screen.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--screenshot") == 0 || qstrncmp(argv[i], "--screenshot=", 13) == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Hadirama"_s);
    QApplication::setApplicationDisplayName(u"Hadirama"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Hadirama attendance station"_s);
    parser.addHelpOption();
    parser.addOption({u"home"_s, u"The program folder with DBFile/ and Config/."_s, u"DIR"_s});
    parser.addOption({u"screenshot"_s, u"Render every panel to PNG files in DIR and quit."_s, u"DIR"_s});
    parser.process(app);

    const QString home = Home::resolve(app.arguments());
    Home::ensureConfigFolder(home);
    if (parser.isSet(u"screenshot"_s))
        return RenderScreenshots(home, parser.value(u"screenshot"_s));

    Tfmodul fmodul(home); // the data module exists before the main window, which uses it
    SystemClock clock;
    DialogPrompter prompter;
    TFMain FMain(fmodul, clock, prompter);
    if (const QScreen *screen = FMain.screen())
        FMain.move(screen->availableGeometry().center() - FMain.rect().center());
    FMain.show();
    return app.exec();
}
