/*
 * Compares each wall clock reading with a line carried forward by the boot counter, and returns
 * the line while the two are more than the tolerance apart. The mutex guards the line and the jump
 * seen, and only now() moves them.
 */
#include "common/guardedclock.h"

#include <QDebug>

#include <ctime>

using namespace Qt::StringLiterals;

GuardedClock::GuardedClock(const Clock &wall, Milliseconds sinceBoot, qint64 toleranceMs)
    : m_wall(wall), m_sinceBoot(std::move(sinceBoot)), m_tolerance(toleranceMs), m_base(wall.now()),
      m_baseMs(m_sinceBoot())
{
}

qint64 GuardedClock::bootMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QDateTime GuardedClock::now() const
{
    const QDateTime wall = m_wall.now();
    const qint64 since = m_sinceBoot();
    const QMutexLocker lock(&m_mutex);
    const QDateTime kept = m_base.addMSecs(since - m_baseMs);
    // Positive when the wall clock is ahead of the line: a wall clock set one hour forward gives
    // 3600000.
    const qint64 off = kept.msecsTo(wall);
    if (qAbs(off) <= m_tolerance) {
        if (m_jump != 0)
            qWarning().noquote() << u"clock: the computer's clock is back at %1; it is followed again"_s.arg(
                wall.toString(u"yyyy-MM-dd HH:mm:ss"_s));
        m_jump = 0;
        m_base = wall;
        m_baseMs = since;
        return wall;
    }
    // Whole seconds, rounded: the two clocks tick apart by a few milliseconds, and a day set ahead
    // reads as 86400 s, not 86399 one minute and 86400 the next.
    const qint64 jump = (off + (off < 0 ? -500 : 500)) / 1000;
    // Warns only for a new jump, or one that has moved by more than the tolerance since the last
    // warning, so a steady offset is reported once.
    if (m_jump == 0 || qAbs(jump - m_jump) * 1000 > m_tolerance) {
        qWarning().noquote() << u"clock: the computer's clock jumped %1 s (it says %2, the time kept is %3); the "
                                "time kept is used until it comes back or the program is started again"_s.arg(jump)
                                    .arg(wall.toString(u"yyyy-MM-dd HH:mm:ss"_s),
                                         kept.toString(u"yyyy-MM-dd HH:mm:ss"_s));
        // A jump that rounds to 0 s is stored as -1 or 1, so m_jump stays non-zero while the
        // clocks disagree.
        m_jump = jump == 0 ? (off < 0 ? -1 : 1) : jump;
    }
    return kept;
}

qint64 GuardedClock::jumpSeconds() const
{
    // Calls now() first, so the jump reflects the wall clock as it reads at this moment.
    now();
    const QMutexLocker lock(&m_mutex);
    return m_jump;
}
