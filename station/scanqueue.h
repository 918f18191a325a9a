#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The scans the station has taken and not yet written to the attendance database, kept in a small
// SQLite file of the station's own (<home>/Antrian/antrian.sqlite) with every entry on disk before
// the number box clears. A scan leaves the queue once its rows are written, so a scan is never lost
// to a locked or full database, nor to a restart of the station. One object per thread: each opens
// its own connection on the file.
class ScanQueue
{
public:
    struct Scan
    {
        qint64 id = 0;
        QString noinduk;
        QDateTime at; // the arrival: the moment Enter was pressed
    };

    explicit ScanQueue(const QString &path); // throws AppError
    ~ScanQueue();
    ScanQueue(const ScanQueue &) = delete;
    ScanQueue &operator=(const ScanQueue &) = delete;

    static QString pathIn(const QString &home);

    qint64 add(const QString &noinduk, const QDateTime &at); // durable when it returns; throws AppError
    QList<Scan> waiting(int limit = 100) const;              // oldest first; throws AppError
    void remove(qint64 id);                                  // throws AppError
    int count() const;                                       // throws AppError

private:
    QString m_connectionName;
};
