#pragma once

#include <QString>
#include <QStringList>

class Clock;
class QTextStream;

// hadirama-admin's commands, callable in process: what the program does with its arguments.
namespace AdminCommands {

// Runs the command args names (args[0] is the program, args[1] the command or --help), writing
// what it tells to out and its errors to err; the exit status: 0 done, 1 failed (nothing
// changed), 2 wrong arguments.
int run(const QStringList &args, const Clock &clock, QTextStream &out, QTextStream &err);

// The whole help, or one command's.
QString helpText(const QString &command = {});

} // namespace AdminCommands
