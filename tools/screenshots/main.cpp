// hadirama-screenshots: renders the station's panels, its student search and the SMS centre's windows to
// PNG files.

#include "common/home.h"
#include "tools/screenshots/screenshots.h"
#include "widgets/translations.h"

#include <QApplication>
#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace {
// The offscreen platform says of every window shown that it cannot size it as a window manager
// would: true and of no use for pictures, so left out; everything else is said.
QtMessageHandler g_next = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(u"does not support propagateSizeHints"_s))
        return;
    g_next(type, context, message);
}
} // namespace

int main(int argc, char *argv[])
{
    // Rendered offscreen, on a machine with or without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    g_next = qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Hadirama"_s);
    QApplication::setApplicationDisplayName(u"Hadirama"_s);
    Translations::install(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Renders the attendance station's and the SMS centre's windows to PNG files, from a copy of the "
        "home's database."_s);
    parser.addHelpOption();
    parser.addOption({u"home"_s, u"The home with DBFile/Hadirama.mdb to show."_s, u"DIR"_s});
    parser.addPositionalArgument(u"DIR"_s, u"Where the PNG files go."_s);
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    return RenderScreenshots(Home::fromOption(parser.value(u"home"_s)), parser.positionalArguments().constFirst());
}
