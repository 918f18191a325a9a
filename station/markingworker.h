#pragma once

#include "common/databaseconnection.h"
#include "common/databaseworker.h"
#include "station/sheetcreator.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ScanQueue;
class StationQueries;

// Writes the queued scans to the attendance database on a thread of its own, with a connection of
// its own, oldest first and each with its own arrival time. A scan that cannot be written now (the
// database locked past the busy timeout, full, gone) stays queued and is tried again a little
// later; the scans behind it wait, so the order holds.
class MarkingWorker : public DatabaseWorker
{
    Q_OBJECT

public:
    MarkingWorker(QString queuePath, QObject *parent = nullptr);
    ~MarkingWorker() override;

    void setRetryInterval(int ms) { m_retry.setInterval(ms); }
    void setBusyTimeout(int ms) { setBusyTimeoutMs(ms); }
    // The window's names of the reads' roles, which the errors in the log then begin with; before
    // the worker moves to its thread.
    void setShownNames(const QHash<QString, QString> &names) { m_shownNames = names; }

public slots:
    // The database to write to; an empty path holds the queue until one is set.
    void setDatabase(const QString &path);
    // Writes what is queued.
    void process();
    // Makes the day's sheets of the given kind for the day of at (the moment "Absensi" or
    // "Presensi" was pressed). While another program holds the write lock it waits, says so
    // (sheetsWaiting) and tries again; the scans keep being queued meanwhile, each with its own
    // moment. Ends with sheetsMade: an empty text when done, else why not, in the operator's words.
    void createSheets(SheetKind kind, const QDateTime &at);

signals:
    void sheetsWaiting(const QString &reason);
    void sheetsMade(const QString &failure);
    void marked(const QString &noinduk, const QString &nama, const QByteArray &photo);
    void notFound(const QString &noinduk);
    // The number is of a student who left the school on leftOn.
    void noLongerEnrolled(const QString &noinduk, const QString &name, const QDate &leftOn);
    // How many scans wait, and why (empty when none waits).
    void waiting(int count, const QString &reason);

private:
    bool openDatabase(QString *error, DatabaseConnection::Failure *failure);
    void closeDatabase();

    QString m_queuePath;
    QHash<QString, QString> m_shownNames;
    std::unique_ptr<ScanQueue> m_queue;
    std::unique_ptr<StationQueries> m_queries;
    QTimer m_retry;
    QTimer m_sheetsRetry;
    SheetKind m_sheetKind = SheetKind::AbsentByDefault;
    QDateTime m_sheetsAt; // the moment the sheets were asked for, kept for a try again
};
