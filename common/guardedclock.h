#pragma once

#include "common/clock.h"

#include <QMutex>

#include <functional>

// The machine's wall clock checked against the time since boot, which never jumps and counts a
// suspend. A wall clock set back or forward while the program runs (by hand, a time server that
// steps it) would put a scan on another day or move an arrival: once it leaves the line it was on
// by more than the tolerance, the program keeps to that line (the time before the jump plus what
// has passed since) and says so, and follows the wall clock again once it comes back near it. A
// small step (a time server correcting a drift) is followed at once. A program started afresh
// takes the wall clock as it finds it.
class GuardedClock final : public Clock
{
public:
    using Milliseconds = std::function<qint64()>;
    explicit GuardedClock(const Clock &wall, Milliseconds sinceBoot = bootMilliseconds,
                          qint64 toleranceMs = 2 * 60 * 1000);

    QDateTime now() const override;

    // How far the wall clock is from the time kept, in seconds (the wall clock minus the time
    // kept; negative: set back); 0 while they agree.
    qint64 jumpSeconds() const;
    // The wall clock as it reads now (what the teacher sees on the computer's own clock).
    QDateTime wallNow() const { return m_wall.now(); }

    // CLOCK_BOOTTIME in milliseconds.
    static qint64 bootMilliseconds();

private:
    const Clock &m_wall;
    Milliseconds m_sinceBoot;
    qint64 m_tolerance;
    mutable QMutex m_mutex;
    mutable QDateTime m_base;    // the line: this moment ...
    mutable qint64 m_baseMs = 0; // ... at this time since boot
    mutable qint64 m_jump = 0;
};
