/*
 * Writes a file under a ".partial" name beside path, then renames it onto path; the partial file
 * is removed whenever writing or renaming fails, and the error is passed on.
 */
#include "admin/outputfile.h"

#include "common/apperror.h"

#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

void writeOutputFile(const QString &path, const std::function<void(const QString &partialPath)> &write)
{
    const QString partial = path + u".partial"_s;
    // Removes a partial file left behind by an earlier run before write() starts.
    QFile::remove(partial);
    try {
        write(partial);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(partial);
        throw AppError(u"cannot write %1"_s.arg(path));
    }
}
