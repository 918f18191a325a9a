#pragma once

#include <QElapsedTimer>

// A time limit that counts the program's own running time. Time passes in beats: a gap between two
// looks longer than a beat (the process stopped by SIGSTOP, a paused virtual machine, a machine
// that slept) counts as one beat, so a modem's answer that came meanwhile is still read when the
// program runs again instead of the limit having run out through the stop. Looked at often (every
// few hundred milliseconds at least), it is an ordinary time limit.
class RunningDeadline
{
public:
    explicit RunningDeadline(qint64 limitMs, qint64 beatMs = 1000) : m_limit(limitMs), m_beat(beatMs)
    {
        m_since.start();
    }

    // Counts the time since the last look (a beat at most); true once the limit is used up.
    bool hasExpired()
    {
        m_used += qMin(m_since.restart(), m_beat);
        return m_used >= m_limit;
    }
    qint64 usedMs() const { return m_used; }

private:
    QElapsedTimer m_since;
    qint64 m_used = 0;
    qint64 m_limit;
    qint64 m_beat;
};
