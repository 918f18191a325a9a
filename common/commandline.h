#pragma once

#include <QString>

// What a program's command line asks before any window exists.
namespace CommandLine {

// True when the arguments ask only for the help or the version (-h, --help, --help-all, -v,
// --version): the program answers them without a display, from a QCoreApplication.
bool asksOnlyToPrint(int argc, char *argv[]);

// True when the arguments give the flag (--headless), read by Qt's parser before any application
// exists; the program's other options are its own.
bool hasFlag(int argc, char *argv[], const QString &flag);

} // namespace CommandLine
