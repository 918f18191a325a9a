#pragma once

#include "admin/accounts.h"
#include "web/websessions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class Clock;

// One request as the server read it: the path without its query, the query's and the form's
// fields, the cookies and the address it came from.
struct WebRequest
{
    QString method; // "GET", "POST"
    QString path;
    QHash<QString, QString> query;
    QHash<QString, QString> form;
    QHash<QString, QString> cookies;
    QString address;
    qint64 bodyBytes = 0; // the body's length as sent
};

struct WebResponse
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // besides the security headers every answer has
};

// The teachers' web page: its pages (Masuk, Hari ini, Izin/Sakit, Rekap, Peringatan, Sekolah), each
// request checked against the session and the account's role and classes, the forms against their
// CSRF token; nothing of a request's text reaches SQL but as a bound value. handle() may run on
// many threads at once: each has a database connection of its own, opened on location at its first
// request.
class WebApp
{
public:
    WebApp(QString databaseLocation, const Clock &clock);
    // Closes the database connection of the thread it ends on (the server's threads end with the
    // program).
    ~WebApp();

    WebResponse handle(const WebRequest &request);

    // The security headers every answer carries.
    static QList<QPair<QByteArray, QByteArray>> securityHeaders(bool https);
    void setHttps(bool on) { m_https = on; }

    // The largest form taken, in bytes; a larger one is refused before it is read.
    static constexpr int MaxFormBytes = 64 * 1024;

private:
    struct Visit
    {
        const WebRequest &request;
        WebSessions::Session session;
        Accounts::Account account;
        QString connection;
    };

    QString connection();
    QString connectionName() const;
    WebResponse route(const WebRequest &request);
    WebResponse loginPage(const WebRequest &request, const QString &error, int status = 200);
    WebResponse logIn(const WebRequest &request);
    WebResponse logOut(const Visit &v);
    WebResponse home(const Visit &v);
    WebResponse today(const Visit &v);
    WebResponse excuses(const Visit &v);
    WebResponse changeExcuse(const Visit &v, bool remove);
    WebResponse recap(const Visit &v);
    WebResponse recapFile(const Visit &v, bool pdf);
    WebResponse warnings(const Visit &v);
    WebResponse saveThresholds(const Visit &v);
    WebResponse school(const Visit &v);
    // The classes the account may open: a wali's own, every class for the others.
    QStringList classesOf(const Visit &v) const;
    // The class the request names, when the account may open it; else why not.
    std::optional<QString> classOf(const Visit &v, WebResponse *refusal);
    WebResponse page(const Visit &v, const QString &title, const QString &active, const QString &body,
                     const QString &script = {});

    QString m_location;
    const Clock &m_clock;
    WebSessions m_sessions;
    LoginThrottle m_throttle;
    bool m_https = false;
};
