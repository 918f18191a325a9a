#pragma once

#include <QElapsedTimer>
#include <QString>

class Clock;

// An SMS centre that sends for a database says so in it every few seconds, so a program that
// wants to send a broadcast knows it can queue the SMS for that centre's modems (the modem's port
// has room for one program) instead of opening a modem itself. Kept in hadirama_setting.
namespace CentreHeartbeat {

// How often a running centre says it is alive, and how old its word may be.
inline constexpr int IntervalMs = 5000;
inline constexpr int FreshSeconds = 20;

// This centre is alive now: its word changes at every beat (the time, for a person reading it,
// and a count that always moves on). Throws AppError.
void beat(const QString &connectionName, const Clock &clock);
// This centre stops: no more SMS go through it. Throws AppError.
void clear(const QString &connectionName);

// Whether a centre beats, judged by its word moving on as this program's own monotonic clock
// counts, never by comparing the two machines' clocks (one 30 s behind or 3 minutes ahead of the
// other is still alive; a frozen or killed one is not, whatever its last word says).
class Watch
{
public:
    // The first look waits for the word to move (up to two beats and a second); later looks say
    // whether it moved within FreshSeconds. No word at all: no centre. Throws AppError.
    bool alive(const QString &connectionName);
    // Whether a centre's word is in the database at all (one that runs, or one frozen or killed
    // before it could take it away). Throws AppError.
    static bool hasWord(const QString &connectionName);

private:
    QString m_word;
    QElapsedTimer m_moved; // since the word last moved; invalid until it did
    bool m_looked = false;
};

} // namespace CentreHeartbeat
