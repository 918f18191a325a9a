#pragma once

#include <QString>

class Clock;

// An SMS centre that sends for a database says so in it every few seconds, so a program that
// wants to send a broadcast knows it can queue the SMS for that centre's modems (the modem's port
// has room for one program) instead of opening a modem itself. Kept in hadirama_setting.
namespace CentreHeartbeat {

// How often a running centre says it is alive, and how old its word may be.
inline constexpr int IntervalMs = 5000;
inline constexpr int FreshSeconds = 20;

// This centre is alive now. Throws AppError.
void beat(const QString &connectionName, const Clock &clock);
// This centre stops: no more SMS go through it. Throws AppError.
void clear(const QString &connectionName);
// Whether a centre said it is alive within FreshSeconds. Throws AppError.
bool alive(const QString &connectionName, const Clock &clock);

} // namespace CentreHeartbeat
