// hadirama-admin: creates attendance databases and demo schools, imports a school's roster, writes
// the office's reports and forms, and backs up; the commands are in admin/admincommands.

#include "admin/admincommands.h"
#include "common/clock.h"
#include "common/home.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Photos and reports are drawn with fonts, which need a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    SystemClock clock;
    return AdminCommands::run(args, clock, out, err);
}
