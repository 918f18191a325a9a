/*
 * Takes each number from the number box, stamps it with the clock's moment and moves it into the
 * on-disk ScanQueue. Scans the queue refuses stay in m_held, and save is tried again every second
 * until they are all in. At start, scans that an earlier run kept through HeldScans are read back
 * ahead of any new one. Their files are removed only once every held scan is in the queue or in a
 * newly kept file. keepHeld makes one last save when the program ends and writes whatever is left
 * to a HeldScans file. changed is emitted after each save.
 */
#include "station/scanintake.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseproblem.h"
#include "common/valueforms.h"
#include "station/heldscans.h"

#include <QDebug>
#include <QFile>

#include <utility>

using namespace Qt::StringLiterals;

ScanIntake::ScanIntake(const QString &home, const Clock &clock, QObject *parent)
    : QObject(parent), m_home(home), m_clock(clock)
{
    // A failure here leaves m_queue empty, and save tries to open it again.
    openQueue(nullptr);
    // scans an earlier run could not put in the queue come first, with their own times
    const HeldScans::Found found = HeldScans::find(m_home);
    // take appends, so scans from earlier runs are queued before any new one.
    m_held = found.scans;
    m_heldFiles = found.files;
    if (!m_heldFiles.isEmpty())
        qWarning().noquote() << u"station: %1 scan(s) kept by an earlier run read back from"_s.arg(found.scans.size())
                             << m_heldFiles.join(u", "_s);
    m_retry.setInterval(1000);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ScanIntake::save);
}

ScanIntake::~ScanIntake() = default;

QString ScanIntake::take(const QString &boxText)
{
    const QString noinduk = ValueForms::trimBlanks(boxText);
    if (noinduk.isEmpty())
        return {};
    // The moment is taken now, not when the queue accepts the scan, so a scan held for minutes
    // keeps its real time.
    m_held.append({0, noinduk, m_clock.now()});
    save();
    return noinduk;
}

void ScanIntake::save()
{
    // Old files with no scans left still go through save, so that they are forgotten.
    if (m_held.isEmpty() && m_heldFiles.isEmpty())
        return;
    QString problem;
    if (openQueue(&problem)) {
        try {
            while (!m_held.isEmpty()) {
                // A scan is removed from m_held only after add succeeds, so a throw leaves it
                // first in line and the order holds.
                m_queue->add(m_held.first().noinduk, m_held.first().at);
                m_held.removeFirst();
            }
        } catch (const AppError &e) {
            qWarning().noquote() << u"station: %1 scan(s) held until the queue takes them:"_s.arg(m_held.size())
                                 << e.message();
            problem = DatabaseProblem::writeProblem(e.message());
            m_queue.reset(); // opened afresh at the next try
        }
    }
    if (m_held.isEmpty()) {
        m_retry.stop();
        forgetHeldFiles();
    } else {
        m_retry.start();
    }
    // The reason is empty when the queue took everything.
    m_heldReason = problem;
    emit changed();
}

QString ScanIntake::keepHeld()
{
    save();
    if (m_held.isEmpty())
        return {};
    QString error;
    const QString file = HeldScans::keep(m_held, m_home, &error);
    // When no folder takes the file, m_held and the old files stay as they are, so the scans are
    // not dropped here.
    if (file.isEmpty())
        return u"%1 scan(s) held could not be kept anywhere, they are lost: %2"_s.arg(m_held.size()).arg(error);
    const int count = int(m_held.size());
    m_held.clear();
    m_retry.stop();
    forgetHeldFiles(); // their scans are in the new file too
    emit changed();
    return u"%1 scan(s) the queue had not taken kept in %2; the station reads them back at its next start"_s.arg(count)
        .arg(file);
}

bool ScanIntake::lastHeldIs(const QString &noinduk) const
{
    // This is true only while the newest scan taken is still held.
    return !m_held.isEmpty() && m_held.constLast().noinduk == noinduk;
}

bool ScanIntake::openQueue(QString *problem)
{
    if (m_queue)
        return true;
    try {
        m_queue = std::make_unique<ScanQueue>(ScanQueue::pathIn(m_home));
    } catch (const AppError &e) {
        qWarning().noquote() << e.message();
        if (problem)
            *problem = DatabaseProblem::writeProblem(e.message());
        return false;
    }
    return true;
}

// The files an earlier run kept held scans in, once their scans are in the queue (or a new file).
void ScanIntake::forgetHeldFiles()
{
    // std::exchange empties the list before the files are removed; a removal that fails is
    // ignored.
    for (const QString &file : std::exchange(m_heldFiles, {}))
        QFile::remove(file);
}
