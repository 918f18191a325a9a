// pesanara: the SMS centre.

#include "common/clock.h"
#include "common/home.h"
#include "common/tfmodul.h"
#include "smscentre/windows/tfmain.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Pesanara"_s);
    QApplication::setApplicationDisplayName(u"Hadirama SMS"_s);
    QApplication::setApplicationVersion(QStringLiteral(HADIRAMA_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Hadirama SMS centre"_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({u"home"_s, u"The program folder with DBFile/ and Config/."_s, u"DIR"_s});
    parser.process(app);

    const QString home = Home::resolve(app.arguments());
    Home::ensureConfigFolder(home);

    Tfmodul fmodul(home); // the data module exists before the main window, which uses it
    SystemClock clock;
    DialogPrompter prompter;
    Tfmain fmain(fmodul, clock, prompter);
    if (const QScreen *screen = fmain.screen())
        fmain.move(screen->availableGeometry().center() - fmain.rect().center());
    fmain.show();
    return app.exec();
}
