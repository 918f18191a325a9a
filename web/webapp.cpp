// The web page's requests: the session and the account each is checked against, the login and
// its throttle, the layout every page shares. The pages themselves are in classpages.cpp (a class's
// day and excuses) and monthpages.cpp (the month, the warnings, the school).

#include "web/webapp.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "web/schoolview.h"
#include "web/webpage.h"

#include <QDebug>
#include <QFile>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace WebPage;

namespace {

const QString SessionCookie = u"hadirama_sesi"_s;
// The login token must also come back as the login form's csrf field.
const QString LoginCookie = u"hadirama_masuk"_s; // the login form's own CSRF token

// Every cookie covers the whole site and is HttpOnly and SameSite=Strict; Secure is added only
// over HTTPS. An empty value with maxAgeSeconds 0 removes the cookie, as logIn and logOut do.
QString cookie(const QString &name, const QString &value, int maxAgeSeconds, bool https)
{
    return u"%1=%2; Path=/; HttpOnly; SameSite=Strict; Max-Age=%3%4"_s.arg(name, value)
        .arg(maxAgeSeconds)
        .arg(https ? u"; Secure"_s : QString());
}

// The static files the pages use, kept in the program.
QByteArray staticFile(const QString &name, QByteArray *type)
{
    // Maps a name after /static/ to its content type and the Qt resource it is read from. An
    // unknown name or a resource that cannot be opened gives an empty body, which route answers
    // with 404. type is set only on success.
    static const QHash<QString, QPair<QByteArray, QString>> files{
        {u"hadirama.css"_s, {"text/css; charset=utf-8", u":/web/hadirama.css"_s}},
        {u"hadirama.js"_s, {"text/javascript; charset=utf-8", u":/web/hadirama.js"_s}},
        {u"hadirama.svg"_s, {"image/svg+xml", u":/web/hadirama.svg"_s}},
    };
    const auto it = files.constFind(name);
    if (it == files.cend())
        return {};
    QFile f(it->second);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    *type = it->first;
    return f.readAll();
}

} // namespace

WebApp::WebApp(QString databaseLocation, const Clock &clock)
    : m_location(std::move(databaseLocation)), m_clock(clock), m_sessions(clock), m_throttle(clock)
{
}

// handle appends these to every response, refusals and static files included. The policy allows
// scripts, styles and images only from this site (images also as data: URLs), forbids framing and
// disables caching. Strict-Transport-Security, 31536000 seconds or 365 days, is added only over
// HTTPS.
QList<QPair<QByteArray, QByteArray>> WebApp::securityHeaders(bool https)
{
    QList<QPair<QByteArray, QByteArray>> headers{
        {"Content-Security-Policy", "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
                                    "frame-ancestors 'none'; form-action 'self'; base-uri 'none'; object-src 'none'"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    };
    if (https)
        headers.append(qMakePair(QByteArray("Strict-Transport-Security"), QByteArray("max-age=31536000")));
    return headers;
}

// Removes the connection named for this object and the thread that runs the destructor.
WebApp::~WebApp()
{
    DatabaseConnection::remove(connectionName());
}

// The object's address and the thread's id, both in hex, give each WebApp on each thread its own
// connection; Qt database connections belong to the thread that opened them.
QString WebApp::connectionName() const
{
    return u"web-%1-%2"_s.arg(quintptr(this), 0, 16).arg(quintptr(QThread::currentThreadId()), 0, 16);
}

QStringList WebApp::classesOf(const Visit &v) const
{
    return v.account.seesEveryClass() ? SchoolView::classes(v.connection) : v.account.classes;
}

// The connection is opened on first use and reused while it stays open. On failure the location,
// as DatabaseConnection::shown gives it, and the error are logged, and the AppError becomes a 503
// in handle.
QString WebApp::connection()
{
    const QString name = connectionName();
    if (SqlStatement::isOpen(name))
        return name;
    QString error;
    DatabaseConnection::Options options;
    options.requireOurs = true;
    if (!DatabaseConnection::open(name, m_location, options, &error)) {
        qWarning().noquote() << "web: the database" << DatabaseConnection::shown(m_location)
                             << "cannot be opened:" << error;
        throw AppError(u"Database tidak dapat dibuka"_s);
    }
    return name;
}

// An oversized body is refused with 413 before routing. An AppError from any page is logged with
// method and path and answered with 503; other exceptions are not caught here. The security
// headers are appended last, so every outcome carries them.
WebResponse WebApp::handle(const WebRequest &request)
{
    WebResponse response;
    if (request.bodyBytes > MaxFormBytes) {
        response = refusal(413, u"Isian terlalu besar."_s);
    } else {
        try {
            response = route(request);
        } catch (const AppError &e) {
            qWarning().noquote() << "web:" << request.method << request.path << "failed:" << e.message() << e.code();
            response = refusal(503, u"Data sekolah tidak dapat dibaca saat ini. Coba lagi sebentar."_s);
        }
    }
    response.headers.append(securityHeaders(m_https));
    return response;
}

// Only GET, HEAD and POST are accepted, and HEAD takes the GET branches. Static files, the login
// page and the favicon need no session. A path handled only for POST, such as /keluar, gives 404
// on GET.
WebResponse WebApp::route(const WebRequest &request)
{
    const QString &path = request.path;
    const bool post = request.method == u"POST"_s;
    if (request.method != u"GET"_s && !post && request.method != u"HEAD"_s)
        return refusal(405, u"Cara permintaan ini tidak dipakai."_s);
    if (path.startsWith(u"/static/"_s)) {
        QByteArray type;
        // mid(8) drops the leading /static/, which is eight characters.
        const QByteArray body = staticFile(path.mid(8), &type);
        if (body.isEmpty())
            return refusal(404, u"Halaman tidak ada."_s);
        WebResponse r;
        r.contentType = type;
        r.body = body;
        return r;
    }
    if (path == u"/masuk"_s)
        return post ? logIn(request) : loginPage(request, {});
    if (path == u"/favicon.ico"_s)
        return redirect(u"/static/hadirama.svg"_s); // what a browser asks for by itself

    // every other page: a session of an account that still exists, and a form that carries the
    // session's own token
    const std::optional<WebSessions::Session> session = m_sessions.find(request.cookies.value(SessionCookie));
    if (!session)
        return redirect(u"/masuk"_s);
    // The database is opened only after a session is found.
    const QString c = connection();
    const std::optional<Accounts::Account> account = Accounts::find(c, session->account);
    if (!account) {
        m_sessions.close(session->token);
        return redirect(u"/masuk"_s);
    }
    if (post && request.form.value(u"csrf"_s) != session->csrf)
        return refusal(403, u"Formulir ini sudah kedaluwarsa. Buka halamannya lagi lalu kirim ulang."_s);
    const Visit v{request, *session, *account, c};
    if (path == u"/"_s)
        return home(v);
    if (path == u"/keluar"_s && post)
        return logOut(v);
    if (path == u"/hari-ini"_s)
        return today(v);
    if (path == u"/izin"_s)
        return post ? changeExcuse(v, false) : excuses(v);
    if (path == u"/izin/hapus"_s && post)
        return changeExcuse(v, true);
    if (path == u"/rekap"_s)
        return recap(v);
    if (path == u"/rekap.pdf"_s || path == u"/rekap.xlsx"_s)
        return recapFile(v, path.endsWith(u".pdf"_s));
    if (path == u"/peringatan"_s)
        return post ? saveThresholds(v) : warnings(v);
    if (path == u"/sekolah"_s)
        return school(v);
    return refusal(404, u"Halaman tidak ada."_s);
}

// The login cookie is set again for an hour. A 64-character token already in the cookie is reused,
// so a reload still matches; otherwise a new one is drawn. The typed name is echoed back escaped,
// and the password never is.
WebResponse WebApp::loginPage(const WebRequest &request, const QString &error, int status)
{
    QString token = request.cookies.value(LoginCookie);
    if (token.size() != 64)
        token = WebSessions::randomToken();
    const QString body =
        u"<main class=\"login\"><h1>Hadirama</h1><p>Masuk untuk melihat kehadiran kelas.</p>%1"
        "<form method=\"post\" action=\"/masuk\">%2"
        "<label>Nama akun<input name=\"nama\" autocomplete=\"username\" required maxlength=\"50\" value=\"%3\"></label>"
        "<label>Sandi<input name=\"sandi\" type=\"password\" autocomplete=\"current-password\" required></label>"
        "<button type=\"submit\">Masuk</button></form></main>"_s.arg(
            error.isEmpty() ? QString() : u"<p class=\"error\">%1</p>"_s.arg(escaped(error)), hidden(u"csrf"_s, token),
            escaped(request.form.value(u"nama"_s)));
    WebResponse r = html(status, document(u"Masuk"_s, body));
    r.headers.append({"Set-Cookie", cookie(LoginCookie, token, 3600, m_https).toUtf8()});
    return r;
}

// The steps run in this order: the cookie token against the form's csrf field, both fields
// present, the throttle, then the password. A throttled attempt therefore never reaches
// Accounts::logIn. A failure is recorded against the name and address, while a success is reported
// by name only. On success a session is opened and the login cookie is replaced by a session
// cookie lasting MaxHours hours.
WebResponse WebApp::logIn(const WebRequest &request)
{
    const QString token = request.cookies.value(LoginCookie);
    if (token.size() != 64 || request.form.value(u"csrf"_s) != token)
        return loginPage(request, u"Halaman masuk sudah kedaluwarsa. Coba sekali lagi."_s, 403);
    const QString name = request.form.value(u"nama"_s).trimmed();
    const QString password = request.form.value(u"sandi"_s);
    if (name.isEmpty() || password.isEmpty())
        return loginPage(request, u"Isi nama akun dan sandi."_s, 400);
    if (!m_throttle.allowed(name, request.address)) {
        qWarning().noquote() << "web: login refused, too many failures: account" << name.left(50) << "from"
                             << request.address;
        return loginPage(request, u"Terlalu banyak percobaan masuk. Tunggu 15 menit lalu coba lagi."_s, 429);
    }
    const std::optional<Accounts::Account> account = Accounts::logIn(connection(), name, password);
    if (!account) {
        m_throttle.failed(name, request.address);
        qWarning().noquote() << "web: login failed for account" << name.left(50) << "from" << request.address;
        return loginPage(request, u"Nama akun atau sandi salah."_s, 401);
    }
    m_throttle.succeeded(name);
    const WebSessions::Session s = m_sessions.open(account->name);
    qInfo().noquote() << "web:" << account->name << "logged in from" << request.address;
    WebResponse r = redirect(u"/"_s);
    r.headers.append({"Set-Cookie", cookie(SessionCookie, s.token, WebSessions::MaxHours * 3600, m_https).toUtf8()});
    r.headers.append({"Set-Cookie", cookie(LoginCookie, QString(), 0, m_https).toUtf8()});
    return r;
}

// Closes the session on the server and removes its cookie. route reaches this only through a POST,
// which carries the csrf value.
WebResponse WebApp::logOut(const Visit &v)
{
    m_sessions.close(v.session.token);
    WebResponse r = redirect(u"/masuk"_s);
    r.headers.append({"Set-Cookie", cookie(SessionCookie, QString(), 0, m_https).toUtf8()});
    return r;
}

WebResponse WebApp::home(const Visit &v)
{
    return redirect(v.account.seesEveryClass() ? u"/sekolah"_s : u"/hari-ini"_s);
}

// The class comes from the query's kelas, else the form's, else the first class the account may
// see. A named class must pass mayOpen and exist (matched without case), and it comes back as
// stored: asking for x ipa 1 returns X IPA 1 if that is its stored spelling. refused is written
// only when nullopt is returned.
std::optional<QString> WebApp::classOf(const Visit &v, WebResponse *refused)
{
    const QString asked = v.request.query.value(u"kelas"_s, v.request.form.value(u"kelas"_s));
    if (asked.isEmpty()) {
        const QStringList mine = classesOf(v);
        if (mine.isEmpty()) {
            *refused = refusal(404, u"Belum ada kelas."_s);
            return std::nullopt;
        }
        return mine.constFirst();
    }
    if (!v.account.mayOpen(asked)) {
        qWarning().noquote() << "web:" << v.account.name << "refused class" << asked.left(100);
        *refused = refusal(403, u"Kelas ini bukan kelas Anda."_s);
        return std::nullopt;
    }
    const QString known = SchoolView::classNamed(v.connection, asked);
    if (known.isEmpty()) {
        *refused = refusal(404, u"Kelas itu tidak ada."_s);
        return std::nullopt;
    }
    return known;
}

// Every page shares this layout: a header with the school name, the account and its role, and a
// logout form carrying the session's csrf, then the navigation. Accounts that see every class get
// Sekolah first, and the link whose href equals active is marked. The school name is read from the
// database for each page.
WebResponse WebApp::page(const Visit &v, const QString &title, const QString &active, const QString &body,
                         const QString &script)
{
    QString nav;
    QList<QPair<QString, QString>> items{{u"/hari-ini"_s, u"Hari ini"_s},
                                         {u"/izin"_s, u"Izin/Sakit"_s},
                                         {u"/rekap"_s, u"Rekap"_s},
                                         {u"/peringatan"_s, u"Peringatan"_s}};
    if (v.account.seesEveryClass())
        items.prepend({u"/sekolah"_s, u"Sekolah"_s});
    for (const auto &[href, label] : items)
        nav += u"<a href=\"%1\"%2>%3</a>"_s.arg(href, href == active ? u" class=\"active\""_s : QString(), label);
    const QString school = SchoolIdentity::read(v.connection).name;
    const QString header =
        u"<header><div><b>Hadirama</b> <span>%1</span></div><div class=\"who\">%2 (%3)"
        "<form method=\"post\" action=\"/keluar\">%4<button type=\"submit\">Keluar</button></form></div></header>"
        "<nav>%5</nav><main>"_s.arg(escaped(school), escaped(v.account.name), Accounts::roleShown(v.account.role),
                                    hidden(u"csrf"_s, v.session.csrf), nav);
    return html(200, document(title, header + body + u"</main>"_s, script));
}
