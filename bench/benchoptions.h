#pragma once

#include <QString>
#include <QStringList>

// A whole-number option of a benchmark's command line ("--rows 500"); fallback when it is not given.
inline int intOption(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i > 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}
