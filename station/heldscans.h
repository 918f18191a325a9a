#pragma once

#include "station/scanqueue.h"

#include <QList>
#include <QString>
#include <QStringList>

// Scans the station took but its queue could not take (the home's disk full) when the station must
// end: kept in a small text file, in the first of the folders that takes it, and read back at the
// next start. One line a scan: the number, a tab, the moment of the key.
namespace HeldScans {

// Where they may be kept, first choice first: the queue's folder, then a folder that outlives a
// restart on another disk (HADIRAMA_HELD_FOLDER, else /var/tmp).
QStringList folders(const QString &home);

// Writes scans to a new file, durable when it returns; the file's path, or an empty text with
// why no folder took it in *error.
QString keep(const QList<ScanQueue::Scan> &scans, const QString &home, QString *error);

struct Found
{
    QList<ScanQueue::Scan> scans; // oldest first
    QStringList files;
};
// What earlier runs of the station on this home kept.
Found find(const QString &home);

} // namespace HeldScans
