#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// A whole-number option of a benchmark's command line ("--rows 500" or "--rows=500"), read by Qt's
// parser; fallback when it is not given or not a number. The benchmark's other options are left to it.
inline int intOption(const QStringList &args, const QString &name, int fallback)
{
    QCommandLineParser parser;
    const QString bare = QString(name).remove(0, name.startsWith(QLatin1String("--")) ? 2 : 0);
    parser.addOption(QCommandLineOption(bare, QString(), QStringLiteral("N")));
    parser.parse(args); // options of the benchmark's own are no error here
    bool ok = false;
    const int value = parser.value(bare).toInt(&ok);
    return parser.isSet(bare) && ok ? value : fallback;
}
