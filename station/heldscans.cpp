/*
 * Keeps scans the queue could not take in small text files and reads them back at the next start.
 * keep builds one file name from a prefix tied to the home and the current time, then tries each
 * folder from folders in order, writing through QSaveFile with fsync so the file is whole on disk
 * before it returns. find lists every file with that home's prefix in both folders, parses each
 * line and returns the scans sorted by time together with the files read. The caller can then
 * remove those files once their scans are stored elsewhere.
 */
#include "station/heldscans.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace HeldScans {

namespace {

// The files of one home, also in a folder several homes share.
QString prefix(const QString &home)
{
    // The absolute home path is hashed so that two homes sharing the spare folder get different
    // prefixes; only the first 12 hex digits go into the name.
    const QByteArray which =
        QCryptographicHash::hash(QFile::encodeName(QDir(home).absolutePath()), QCryptographicHash::Sha1).toHex();
    return u"absen-tertahan-"_s + QString::fromLatin1(which.left(12)) + u'-';
}

bool write(const QString &file, const QList<ScanQueue::Scan> &scans, QString *error)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write never
    // leaves a partial file under the final name.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    for (const ScanQueue::Scan &scan : scans)
        out.write((scan.noinduk + u'\t' + scan.at.toString(Qt::ISODateWithMs) + u'\n').toUtf8());
    // fsync runs before commit so the data is on disk before the file takes its final name.
    if (!out.flush() || ::fsync(out.handle()) != 0 || !out.commit()) {
        *error = out.errorString();
        out.cancelWriting();
        return false;
    }
    return true;
}

} // namespace

QStringList folders(const QString &home)
{
    const QString spare = qEnvironmentVariable("HADIRAMA_HELD_FOLDER", u"/var/tmp"_s);
    return {QFileInfo(ScanQueue::pathIn(home)).absolutePath(), spare};
}

QString keep(const QList<ScanQueue::Scan> &scans, const QString &home, QString *error)
{
    // Milliseconds in the time keep names apart between calls, and sorting by name then follows
    // the order they were written.
    const QString name = prefix(home) + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s) + u".txt"_s;
    QStringList why;
    for (const QString &folder : folders(home)) {
        // The result of mkpath is not checked; a folder that cannot be made shows up as the
        // write's error.
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(name);
        QString problem;
        if (write(file, scans, &problem))
            return file;
        why << u"%1: %2"_s.arg(folder, problem);
    }
    if (error)
        *error = why.join(u"; "_s);
    return {};
}

Found find(const QString &home)
{
    Found found;
    for (const QString &folder : folders(home)) {
        const QDir dir(folder);
        // The name filter holds the prefix, so files of other homes in a shared folder are
        // skipped.
        for (const QString &name : dir.entryList({prefix(home) + u"*.txt"_s}, QDir::Files, QDir::Name)) {
            QFile in(dir.filePath(name));
            if (!in.open(QIODevice::ReadOnly))
                continue;
            // The file is listed even when none of its lines is usable, so the caller can still
            // remove it.
            found.files << in.fileName();
            while (!in.atEnd()) {
                const QStringList fields = QString::fromUtf8(in.readLine()).trimmed().split(u'\t');
                const QDateTime at =
                    fields.size() == 2 ? QDateTime::fromString(fields.at(1), Qt::ISODateWithMs) : QDateTime();
                // A line without exactly two fields, or with a time that does not parse, is
                // dropped.
                if (!fields.at(0).isEmpty() && at.isValid())
                    found.scans.append({0, fields.at(0), at});
            }
        }
    }
    // Files from both folders are merged by time; stable_sort keeps the read order among scans
    // with equal times.
    std::stable_sort(found.scans.begin(), found.scans.end(),
                     [](const ScanQueue::Scan &a, const ScanQueue::Scan &b) { return a.at < b.at; });
    return found;
}

} // namespace HeldScans
