/*
 * Drains the scan queue into the attendance database one scan at a time through Marking, and makes
 * the day's sheets through SheetCreator. The queue and the StationQueries are created only when
 * needed. Any AppError drops both, so they are opened afresh when m_retry fires process again.
 * createSheets stores its kind and moment so that m_sheetsRetry can repeat it while another
 * program holds the write lock, and it calls process once it is done. Each scan's outcome, and the
 * count still waiting, reach the window through signals.
 */
#include "station/markingworker.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaseproblem.h"
#include "station/marking.h"
#include "station/scanqueue.h"
#include "station/stationqueries.h"

#include <QDebug>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

MarkingWorker::MarkingWorker(QString queuePath, QObject *parent)
    : DatabaseWorker(u"marking"_s, parent), m_queuePath(std::move(queuePath)), m_retry(this), m_sheetsRetry(this)
{
    // Two seconds by default, changeable through setRetryInterval; the sheets retry reuses this
    // same interval.
    m_retry.setInterval(2000);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &MarkingWorker::process);
    m_sheetsRetry.setSingleShot(true);
    // A retry replays the stored kind and moment, so the sheets are still made for the day that
    // was asked for.
    connect(&m_sheetsRetry, &QTimer::timeout, this, [this] { createSheets(m_sheetKind, m_sheetsAt); });
}

MarkingWorker::~MarkingWorker()
{
    closeDatabase();
}

void MarkingWorker::setDatabase(const QString &path)
{
    // The old connection is closed first; openDatabase opens the new location when process runs
    // just below.
    closeDatabase();
    setLocation(path);
    process();
}

bool MarkingWorker::openDatabase(QString *error, DatabaseConnection::Failure *failure)
{
    // It returns at once when already open, so every process and createSheets call can make this
    // call.
    if (m_queries)
        return true;
    if (!openConnection(error, failure))
        return false;
    m_queries = std::make_unique<StationQueries>(connectionName());
    // StationQueries is rebuilt after each failure, so the shown names are handed to each new one.
    m_queries->setShownNames(m_shownNames);
    return true;
}

void MarkingWorker::closeDatabase()
{
    // The queries, which are built on the connection's name, are dropped before the connection is
    // closed.
    m_queries.reset();
    closeConnection();
}

void MarkingWorker::createSheets(SheetKind kind, const QDateTime &at)
{
    // A new request cancels a pending retry; the latest kind and moment win.
    m_sheetsRetry.stop();
    m_sheetKind = kind; // for a try again
    m_sheetsAt = at;
    DatabaseConnection::Failure openFailure = DatabaseConnection::Failure::None;
    QString problem;
    try {
        QString error;
        if (location().isEmpty())
            throw AppError(u"no database connected"_s);
        if (!openDatabase(&error, &openFailure))
            throw AppError(error);
        // FixedClock pins the sheets to the moment the button was pressed, even if a retry runs
        // after midnight.
        const FixedClock clock(at);
        SheetCreator(*m_queries, clock).create(kind);
    } catch (const AppError &e) {
        qWarning().noquote() << u"station: the day's sheets are not made yet:"_s << e.message();
        problem = openFailure != DatabaseConnection::Failure::None ? DatabaseProblem::reason(openFailure)
                                                                   : DatabaseProblem::writeProblem(e.message());
        // A lock, whether met while opening or while writing, is waited out without calling
        // process. Any other failure closes the connection, reports sheetsMade with the reason and
        // still writes the scans.
        if (openFailure == DatabaseConnection::Failure::Locked ||
            SqliteConnection::classify(e.message()) == DatabaseConnection::Failure::Locked) {
            // another program's write: made as soon as it is over
            emit sheetsWaiting(problem);
            m_sheetsRetry.start(m_retry.interval());
            return;
        }
        closeDatabase(); // opened afresh at the next try
    }
    emit sheetsMade(problem);
    process(); // the scans taken meanwhile
}

void MarkingWorker::process()
{
    // This stops a pending retry so that a direct call does not run again right after.
    m_retry.stop();
    DatabaseConnection::Failure openFailure = DatabaseConnection::Failure::None;
    try {
        // The queue is made inside the try, so a queue that cannot be opened is handled like a
        // database failure.
        if (!m_queue)
            m_queue = std::make_unique<ScanQueue>(m_queuePath);
        if (location().isEmpty()) {
            const int count = m_queue->count();
            // The reason is given only when scans are actually waiting.
            emit waiting(count, count > 0 ? u"database belum tersambung"_s : QString());
            return;
        }
        QString error;
        if (!openDatabase(&error, &openFailure))
            throw AppError(error);
        // waiting is read again until it is empty, so scans queued while a batch was being written
        // are written in the same call.
        for (;;) {
            const QList<ScanQueue::Scan> scans = m_queue->waiting();
            if (scans.isEmpty())
                break;
            for (const ScanQueue::Scan &scan : scans) {
                // the scan's own moment: the arrival it records, whenever it is written
                const FixedClock at(scan.at);
                // Each Marking gets the scan's own time; a scan taken at 07:05 and written at
                // 07:20 records 07:05.
                const Marking::Outcome outcome = Marking(*m_queries, at).mark(scan.noinduk);
                // If mark throws, remove is never reached and the scan stays first in line.
                m_queue->remove(scan.id); // a crash before this writes the same rows again, the same way
                // A Blank outcome emits nothing.
                if (outcome.kind == Marking::Outcome::Marked)
                    emit marked(scan.noinduk, outcome.name, outcome.photo);
                else if (outcome.kind == Marking::Outcome::NotFound && outcome.leftOn.isValid())
                    emit noLongerEnrolled(scan.noinduk, outcome.name, outcome.leftOn);
                else if (outcome.kind == Marking::Outcome::NotFound)
                    emit notFound(scan.noinduk);
            }
        }
        emit waiting(0, QString());
    } catch (const AppError &e) {
        // left queued, in order; tried again shortly
        int count = 0;
        try {
            // Counting can itself fail; -1 then tells the window that the count is unknown.
            count = m_queue ? m_queue->count() : 0;
        } catch (const AppError &) {
            count = -1;
        }
        qWarning().noquote() << u"station: %1 scan(s) waiting for the database:"_s.arg(count) << e.message();
        closeDatabase(); // a database that went away (or a file put in its place) is opened afresh at the next try
        m_queue.reset(); // so is the queue
        // the operator reads why in words; the engine's own are in the log
        emit waiting(count, openFailure != DatabaseConnection::Failure::None
                                ? DatabaseProblem::reason(openFailure)
                                : DatabaseProblem::writeProblem(e.message()));
        // The single-shot timer calls process again, which starts over from the oldest scan.
        m_retry.start();
    }
}
