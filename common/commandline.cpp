/*
 * Two checks of the raw argv that need no application object. asksOnlyToPrint looks for the help
 * and version switches by exact text. hasFlag lets Qt's parser decide whether one named flag is
 * given.
 */
#include "common/commandline.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstring>

bool CommandLine::asksOnlyToPrint(int argc, char *argv[])
{
    // Starts at 1 so the program's own name is not taken for a switch.
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0 || std::strcmp(a, "--help-all") == 0 ||
            std::strcmp(a, "-v") == 0 || std::strcmp(a, "--version") == 0)
            return true;
    }
    return false;
}

bool CommandLine::hasFlag(int argc, char *argv[], const QString &flag)
{
    QStringList arguments;
    // Starts at 0 because QCommandLineParser treats the first argument as the program name.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(flag));
    // parse() rather than process(), so unknown options or help switches do not print or exit.
    parser.parse(arguments);
    return parser.isSet(flag);
}
