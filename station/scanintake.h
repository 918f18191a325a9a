#pragma once

#include "station/scanqueue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class Clock;

// The scans taken at the gate on their way into the queue on disk, from which the marking thread
// writes them to the database. A scan is taken with the moment of its key; one the queue cannot
// take now (the home's disk full) is held in memory, in order, and put in the queue as soon as it
// takes it, tried again every second. When the station must end, what is held goes to a file of
// its own (HeldScans), which the next start reads back before any new scan.
class ScanIntake : public QObject
{
    Q_OBJECT

public:
    ScanIntake(const QString &home, const Clock &clock, QObject *parent = nullptr);
    ~ScanIntake() override;

    // Takes what was typed or scanned into the number box with the moment now, blanks trimmed;
    // the number taken, or an empty text for a box with nothing in it.
    QString take(const QString &boxText);
    // Puts what is held in the queue, oldest first, as far as it takes them; changed() follows.
    void save();
    // Puts what is held somewhere it outlives the program (the program ends: SIGTERM, the session
    // closing, the operator closing on a full disk); what was done, for the log, or an empty text
    // when nothing was held. Whatever could not be kept stays held.
    QString keepHeld();

    // Scans taken and not on disk yet, and why the queue did not take them.
    int heldCount() const { return int(m_held.size()); }
    const QString &heldReason() const { return m_heldReason; }
    // Whether the last scan taken is number and is still held.
    bool lastHeldIs(const QString &noinduk) const;

signals:
    // After each try: what is held and why may have changed, and the queue may have new scans.
    void changed();

private:
    bool openQueue(QString *problem);
    void forgetHeldFiles();

    QString m_home;
    const Clock &m_clock;
    std::unique_ptr<ScanQueue> m_queue;
    QList<ScanQueue::Scan> m_held; // taken, not yet in the queue on disk; oldest first
    QString m_heldReason;
    QStringList m_heldFiles; // files an earlier run kept its held scans in, until the queue has them
    QTimer m_retry;
};
