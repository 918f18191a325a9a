#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

class Clock;

// The logged-in phones of the web page, kept in memory (a restart logs everyone out): a session a
// login, named by a random token the browser keeps in an HttpOnly cookie, with its own random token
// every form must carry back (CSRF). A session ends at logout, after IdleMinutes without a request,
// or MaxHours after its login. Safe to use from the server's threads at once.
class WebSessions
{
public:
    struct Session
    {
        QString token;
        QString csrf;
        QString account;
        QDateTime loggedIn;
        QDateTime lastSeen;
    };
    static constexpr int IdleMinutes = 30;
    static constexpr int MaxHours = 12;

    explicit WebSessions(const Clock &clock) : m_clock(clock) {}

    Session open(const QString &account);
    // The session of the token while it lasts (its last request now); nothing for a token that is
    // not one, or has expired.
    std::optional<Session> find(const QString &token);
    void close(const QString &token);

    // 32 random bytes as 64 hex digits.
    static QString randomToken();

private:
    bool expired(const Session &s, const QDateTime &now) const;

    const Clock &m_clock;
    QMutex m_mutex;
    QHash<QString, Session> m_sessions;
};

// Failed logins, counted per account and per address over a quarter of an hour: after MaxPerAccount
// failures for an account, or MaxPerAddress from one address, further tries are refused (without
// checking the password) until the oldest failure is a quarter of an hour old. Safe from many
// threads.
class LoginThrottle
{
public:
    static constexpr int MaxPerAccount = 5;
    static constexpr int MaxPerAddress = 20;
    static constexpr int WindowMinutes = 15;

    explicit LoginThrottle(const Clock &clock) : m_clock(clock) {}

    bool allowed(const QString &account, const QString &address);
    void failed(const QString &account, const QString &address);
    // A good login clears the account's failures (not the address's).
    void succeeded(const QString &account);

private:
    int recent(QList<QDateTime> &times, const QDateTime &now) const;

    const Clock &m_clock;
    QMutex m_mutex;
    QHash<QString, QList<QDateTime>> m_byAccount;
    QHash<QString, QList<QDateTime>> m_byAddress;
};
