/*
 * Keeps login sessions and failed-login counts in memory, each table behind its own mutex so the
 * server's threads can share it. open() makes two fresh tokens and stores the session, sweeping
 * out expired sessions as it does. find() checks expiry on every lookup and refreshes lastSeen,
 * and close() drops a session. LoginThrottle keeps failure times per trimmed, case-folded account
 * name and per address, pruning each list in place whenever it is counted.
 */
#include "web/websessions.h"

#include "common/clock.h"

#include <QMutexLocker>

#include <sodium.h>

WebSessions::Session WebSessions::open(const QString &account)
{
    Session s;
    s.token = randomToken();
    s.csrf = randomToken();
    s.account = account;
    s.loggedIn = s.lastSeen = m_clock.now();
    QMutexLocker lock(&m_mutex);
    // the expired go as new ones come, so the table never grows with phones that left
    const QDateTime now = s.loggedIn;
    m_sessions.removeIf([&](const QHash<QString, Session>::iterator it) { return expired(it.value(), now); });
    m_sessions.insert(s.token, s);
    return s;
}

std::optional<WebSessions::Session> WebSessions::find(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    const QDateTime now = m_clock.now();
    QMutexLocker lock(&m_mutex);
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    // An expired session is erased as soon as it is looked up, not left for the next open() to
    // sweep.
    if (expired(it.value(), now)) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastSeen = now;
    // The caller gets a copy carrying the refreshed lastSeen; changing it does not change the
    // table.
    return it.value();
}

void WebSessions::close(const QString &token)
{
    QMutexLocker lock(&m_mutex);
    m_sessions.remove(token);
}

// A session expires on any of three rules: idle over 30 minutes, logged in over 12 hours ago, or
// logged in more than a minute after now.
bool WebSessions::expired(const Session &s, const QDateTime &now) const
{
    // a clock set back keeps nothing alive longer than it should
    return s.lastSeen.secsTo(now) > IdleMinutes * 60 || s.loggedIn.secsTo(now) > MaxHours * 3600 ||
           s.loggedIn.secsTo(now) < -60;
}

QString WebSessions::randomToken()
{
    // The static's initialisation runs sodium_init once, on the first token, even when threads
    // reach it together.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two hex digits a byte plus the terminating nul: 65 characters.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return QString::fromLatin1(hex);
}

int LoginThrottle::recent(QList<QDateTime> &times, const QDateTime &now) const
{
    // Drops, from the list itself, times older than the window or more than a minute in the
    // future, and counts what is left.
    times.removeIf([&](const QDateTime &t) { return t.secsTo(now) > WindowMinutes * 60 || t.secsTo(now) < -60; });
    return int(times.size());
}

bool LoginThrottle::allowed(const QString &account, const QString &address)
{
    const QDateTime now = m_clock.now();
    QMutexLocker lock(&m_mutex);
    // names and addresses whose failures are all old are forgotten, so guessing at many names
    // does not make the table grow
    const auto forget = [&](QHash<QString, QList<QDateTime>> &table) {
        if (table.size() > 1000)
            table.removeIf([&](QHash<QString, QList<QDateTime>>::iterator it) { return recent(*it, now) == 0; });
    };
    forget(m_byAccount);
    forget(m_byAddress);
    // operator[] adds an empty list for a name or address not seen before; forget() removes such
    // entries once a table passes 1000. A try is allowed only while both the account and the
    // address are under their limits.
    return recent(m_byAccount[account.trimmed().toCaseFolded()], now) < MaxPerAccount &&
           recent(m_byAddress[address], now) < MaxPerAddress;
}

void LoginThrottle::failed(const QString &account, const QString &address)
{
    const QDateTime now = m_clock.now();
    QMutexLocker lock(&m_mutex);
    // The name is trimmed and case-folded the same way as in allowed() and succeeded(), so "guru"
    // and " GURU" share one count.
    m_byAccount[account.trimmed().toCaseFolded()].append(now);
    m_byAddress[address].append(now);
}

void LoginThrottle::succeeded(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    m_byAccount.remove(account.trimmed().toCaseFolded());
}
