#include "web/webapp.h"

#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/excuses.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "web/schoolview.h"
#include "web/webpage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

using namespace Qt::StringLiterals;
using WebPage::escaped;

namespace {

const QString SessionCookie = u"hadirama_sesi"_s;
const QString LoginCookie = u"hadirama_masuk"_s; // the login form's own CSRF token

QString dayText(const QDate &date)
{
    return QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(date, u"dddd, d MMMM yyyy"_s);
}

WebResponse html(int status, const QString &body)
{
    WebResponse r;
    r.status = status;
    r.body = body.toUtf8();
    return r;
}

WebResponse redirect(const QString &to)
{
    WebResponse r;
    r.status = 303;
    r.headers.append({"Location", to.toUtf8()});
    return r;
}

QString document(const QString &title, const QString &body, const QString &script = {})
{
    return u"<!doctype html><html lang=\"id\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>%1 · Hadirama</title><link rel=\"icon\" href=\"/static/hadirama.svg\" type=\"image/svg+xml\">"
           "<link rel=\"stylesheet\" href=\"/static/hadirama.css\"></head><body>%2%3"
           "</body></html>"_s.arg(escaped(title), body,
                                  script.isEmpty() ? QString() : u"<script src=\"/static/%1\"></script>"_s.arg(script));
}

// A refusal in the user's words, as a small page of its own.
WebResponse refusal(int status, const QString &text)
{
    return html(status, document(u"Ditolak"_s, u"<main><h1>Tidak dapat dibuka</h1><p class=\"error\">%1</p>"
                                               "<p><a href=\"/\">Kembali</a></p></main>"_s.arg(escaped(text))));
}

QString cookie(const QString &name, const QString &value, int maxAgeSeconds, bool https)
{
    return u"%1=%2; Path=/; HttpOnly; SameSite=Strict; Max-Age=%3%4"_s.arg(name, value)
        .arg(maxAgeSeconds)
        .arg(https ? u"; Secure"_s : QString());
}

QString hidden(const QString &name, const QString &value)
{
    return u"<input type=\"hidden\" name=\"%1\" value=\"%2\">"_s.arg(name, escaped(value));
}

// The static files the pages use, kept in the program.
QByteArray staticFile(const QString &name, QByteArray *type)
{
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

QString monthText(const QDate &month)
{
    return QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(month, u"MMMM yyyy"_s);
}

} // namespace

WebApp::WebApp(QString databaseLocation, const Clock &clock)
    : m_location(std::move(databaseLocation)), m_clock(clock), m_sessions(clock), m_throttle(clock)
{
}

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

QString WebApp::connection()
{
    const QString name = u"web-%1-%2"_s.arg(quintptr(this), 0, 16).arg(quintptr(QThread::currentThreadId()), 0, 16);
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

WebResponse WebApp::route(const WebRequest &request)
{
    const QString &path = request.path;
    const bool post = request.method == u"POST"_s;
    if (request.method != u"GET"_s && !post && request.method != u"HEAD"_s)
        return refusal(405, u"Cara permintaan ini tidak dipakai."_s);
    if (path.startsWith(u"/static/"_s)) {
        QByteArray type;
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
        return post ? recordExcuse(v) : excuses(v);
    if (path == u"/izin/hapus"_s && post)
        return removeExcuse(v);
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

std::optional<QString> WebApp::classOf(const Visit &v, WebResponse *refused)
{
    const QString asked = v.request.query.value(u"kelas"_s, v.request.form.value(u"kelas"_s));
    if (asked.isEmpty()) {
        const QStringList mine = v.account.seesEveryClass() ? SchoolView::classes(v.connection) : v.account.classes;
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

namespace {

// The class chooser of a page: the classes the account may open.
QString classChooser(const QString &action, const QStringList &classes, const QString &current,
                     const QString &extra = {})
{
    if (classes.size() < 2)
        return u"<h2>Kelas %1</h2>"_s.arg(escaped(current));
    QString options;
    for (const QString &c : classes)
        options += u"<option%1>%2</option>"_s.arg(c == current ? u" selected"_s : QString(), escaped(c));
    return u"<form class=\"chooser\" method=\"get\" action=\"%1\"><label>Kelas <select name=\"kelas\">%2</select>"
           "</label>%3<button type=\"submit\">Buka</button></form>"_s.arg(action, options, extra);
}

QString excuseText(const SchoolView::Pupil &p)
{
    if (p.excuse.isEmpty())
        return {};
    QString text = p.excuse == u"sakit"_s ? u"Sakit"_s : u"Izin"_s;
    if (!p.note.isEmpty())
        text += u": "_s + escaped(p.note);
    const QString who = !p.by.isEmpty() ? p.by : p.source == u"sms"_s ? u"SMS orang tua"_s : u"kantor"_s;
    return text + u" <small>(dicatat oleh %1)</small>"_s.arg(escaped(who));
}

QString todayRows(const SchoolView::ClassDay &day)
{
    QList<QStringList> rows;
    int n = 0;
    for (const SchoolView::Pupil &p : day.pupils) {
        QString state;
        if (p.present())
            state = p.late ? u"<span class=\"late\">Terlambat %1</span>"_s.arg(escaped(p.arrival))
                           : u"<span class=\"here\">Hadir %1</span>"_s.arg(escaped(p.arrival));
        else if (!p.excuse.isEmpty())
            state = u"<span class=\"excused\">%1</span>"_s.arg(excuseText(p));
        else
            state = u"<span class=\"away\">Belum datang</span>"_s;
        rows << QStringList{QString::number(++n), escaped(p.number), escaped(p.name), state};
    }
    return WebPage::table({u"No"_s, u"No. Induk"_s, u"Nama"_s, u"Keterangan"_s}, rows, u"today"_s);
}

QString dayCounts(const SchoolView::ClassDay &d)
{
    return u"<p class=\"counts\">Hadir <b>%1</b> · Terlambat <b>%2</b> · Sakit <b>%3</b> · Izin <b>%4</b> · "
           "Belum datang <b>%5</b></p>"_s.arg(d.present)
               .arg(d.late)
               .arg(d.sick)
               .arg(d.excused)
               .arg(d.notHere);
}

} // namespace

WebResponse WebApp::today(const Visit &v)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate date = m_clock.now().date();
    const SchoolView::ClassDay day = SchoolView::classDay(v.connection, *kelas, date, SchoolOffice::read(v.connection));
    const QString live = u"<div id=\"live\" data-refresh=\"3\">%1%2</div>"_s.arg(dayCounts(day), todayRows(day));
    if (v.request.query.value(u"bagian"_s) == u"tabel"_s)
        return html(200, live); // the page's own refresh
    const QStringList mine = v.account.seesEveryClass() ? SchoolView::classes(v.connection) : v.account.classes;
    QString body = u"<h1>Hari ini</h1><p>%1</p>"_s.arg(escaped(dayText(date)));
    if (!day.dayOff.isEmpty())
        body += u"<p class=\"note\">Hari ini bukan hari sekolah (%1).</p>"_s.arg(escaped(day.dayOff));
    body += classChooser(u"/hari-ini"_s, mine, *kelas) + live;
    return page(v, u"Hari ini"_s, u"/hari-ini"_s, body, u"hadirama.js"_s);
}

WebResponse WebApp::excuses(const Visit &v)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate date = m_clock.now().date();
    const SchoolView::ClassDay day = SchoolView::classDay(v.connection, *kelas, date, SchoolOffice::read(v.connection));
    QString students;
    for (const SchoolView::Pupil &p : day.pupils)
        students +=
            u"<option value=\"%1\">%2 (%3)</option>"_s.arg(p.kodeperiode).arg(escaped(p.name), escaped(p.number));
    QString days;
    for (int i = 0; i <= Excuses::MaxDaysAhead; ++i) {
        const QDate d = date.addDays(i);
        days += u"<option value=\"%1\">%2</option>"_s.arg(d.toString(Qt::ISODate), escaped(dayText(d)));
    }
    QList<QStringList> rows;
    for (int i = 0; i <= Excuses::MaxDaysAhead; ++i) {
        const QDate d = date.addDays(i);
        for (const Excuses::Listed &e : Excuses::listFor(v.connection, d)) {
            if (e.kelas != *kelas)
                continue;
            const QString who = !e.by.isEmpty() ? e.by : e.sumber == u"sms"_s ? u"SMS orang tua"_s : u"kantor"_s;
            const QString remove =
                u"<form method=\"post\" action=\"/izin/hapus\">%1%2%3%4<button type=\"submit\">Hapus</button></form>"_s
                    .arg(hidden(u"csrf"_s, v.session.csrf), hidden(u"kelas"_s, *kelas),
                         hidden(u"siswa"_s, QString::number(e.kodeperiode)),
                         hidden(u"tanggal"_s, d.toString(Qt::ISODate)));
            rows << QStringList{escaped(dayText(d)),
                                escaped(e.nama),
                                e.jenis == u"sakit"_s ? u"Sakit"_s : u"Izin"_s,
                                escaped(e.note) + (e.arrival.isEmpty()
                                                       ? QString()
                                                       : u" <small>(datang %1)</small>"_s.arg(escaped(e.arrival))),
                                escaped(who),
                                remove};
        }
    }
    const QString message = v.request.query.value(u"pesan"_s);
    const QStringList mine = v.account.seesEveryClass() ? SchoolView::classes(v.connection) : v.account.classes;
    QString body = u"<h1>Izin/Sakit</h1>"_s + classChooser(u"/izin"_s, mine, *kelas);
    if (!message.isEmpty())
        body += u"<p class=\"note\">%1</p>"_s.arg(escaped(message.left(300)));
    body += u"<form class=\"excuse\" method=\"post\" action=\"/izin\">%1%2"
            "<label>Siswa<select name=\"siswa\" required>%3</select></label>"
            "<label>Tanggal<select name=\"tanggal\">%4</select></label>"
            "<fieldset><legend>Keterangan</legend><label><input type=\"radio\" name=\"jenis\" value=\"sakit\" checked> "
            "Sakit</label><label><input type=\"radio\" name=\"jenis\" value=\"izin\"> Izin</label></fieldset>"
            "<label>Catatan<input name=\"catatan\" maxlength=\"255\"></label>"
            "<button type=\"submit\">Simpan</button></form>"_s.arg(hidden(u"csrf"_s, v.session.csrf),
                                                                   hidden(u"kelas"_s, *kelas), students, days);
    body += u"<h2>Izin dan sakit tercatat</h2>"_s;
    body +=
        rows.isEmpty()
            ? u"<p>Belum ada untuk hari ini dan 7 hari ke depan.</p>"_s
            : WebPage::table({u"Tanggal"_s, u"Nama"_s, u"Jenis"_s, u"Catatan"_s, u"Dicatat oleh"_s, QString()}, rows);
    return page(v, u"Izin/Sakit"_s, u"/izin"_s, body);
}

namespace {

// The student of the form, when he is in the class: his enrolment, else 0.
int pupilOf(const QString &connection, const QString &kelas, const QString &field)
{
    bool ok = false;
    const int kodeperiode = field.toInt(&ok);
    if (!ok)
        return 0;
    const QVariant in = SqlStatement::scalar(
        connection, u"select kodeperiode from qrdaftarsiswa where kodeperiode = :p and kelas = :k"_s,
        {{u"p"_s, kodeperiode}, {u"k"_s, kelas}});
    return in.isValid() && !in.isNull() ? kodeperiode : 0;
}

// The day of the form, when it is today or one of the next days an excuse may be given for.
QDate dayOf(const QString &field, const QDate &today)
{
    const QDate d = QDate::fromString(field, Qt::ISODate);
    if (!d.isValid() || d < today || d > today.addDays(Excuses::MaxDaysAhead))
        return {};
    return d;
}

} // namespace

WebResponse WebApp::recordExcuse(const Visit &v)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate now = m_clock.now().date();
    const int kodeperiode = pupilOf(v.connection, *kelas, v.request.form.value(u"siswa"_s));
    const QDate date = dayOf(v.request.form.value(u"tanggal"_s), now);
    const QString jenis = v.request.form.value(u"jenis"_s);
    if (kodeperiode == 0)
        return refusal(400, u"Siswa itu tidak ada di kelas ini."_s);
    if (!date.isValid())
        return refusal(400, u"Tanggal harus hari ini atau 7 hari ke depan."_s);
    if (jenis != u"sakit"_s && jenis != u"izin"_s)
        return refusal(400, u"Pilih Sakit atau Izin."_s);
    QString message;
    try {
        // the same rule as the office's window and hadirama-admin excuse: a school day the staff
        // may still change
        Excuses::staffDays(v.connection, date, date, now);
        const Excuses::Outcome outcome = WriteTransaction::retrying([&] {
            WriteTransaction transaction(v.connection);
            const Excuses::Outcome o = Excuses::record(
                v.connection, kodeperiode, date, jenis == u"sakit"_s ? Excuses::Kind::Sakit : Excuses::Kind::Izin,
                v.request.form.value(u"catatan"_s), Excuses::Source::Staff, m_clock, v.account.name);
            transaction.commit();
            return o;
        });
        switch (outcome.result) {
        case Excuses::Outcome::Written:
        case Excuses::Outcome::Repeated:
            message = u"Tersimpan."_s;
            break;
        case Excuses::Outcome::Waiting:
            message = u"Tersimpan; masuk ke lembar hari itu begitu lembarnya dibuat."_s;
            break;
        case Excuses::Outcome::AlreadyPresent:
            message = u"Tidak disimpan: siswa itu sudah datang pukul %1."_s.arg(outcome.arrival);
            break;
        case Excuses::Outcome::DayOff:
            message =
                u"Tidak disimpan: %1 bukan hari sekolah (%2)."_s.arg(date.toString(u"d-M-yyyy"_s), outcome.dayOff);
            break;
        }
        qInfo().noquote() << "web:" << v.account.name << "recorded" << jenis << "for" << kodeperiode << "on"
                          << date.toString(Qt::ISODate);
    } catch (const AppError &e) {
        if (!e.code().isEmpty())
            throw; // the database's failure, not the rule's
        message = u"Tidak disimpan: %1"_s.arg(e.message());
    }
    return redirect(u"/izin?kelas=%1&pesan=%2"_s.arg(WebPage::encoded(*kelas), WebPage::encoded(message)));
}

WebResponse WebApp::removeExcuse(const Visit &v)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate now = m_clock.now().date();
    const int kodeperiode = pupilOf(v.connection, *kelas, v.request.form.value(u"siswa"_s));
    const QDate date = dayOf(v.request.form.value(u"tanggal"_s), now);
    if (kodeperiode == 0 || !date.isValid())
        return refusal(400, u"Izin itu tidak dapat dihapus di sini."_s);
    QString message;
    try {
        Excuses::staffDays(v.connection, date, date, now);
        const bool had = WriteTransaction::retrying([&] {
            WriteTransaction transaction(v.connection);
            const bool cleared = Excuses::clear(v.connection, kodeperiode, date);
            transaction.commit();
            return cleared;
        });
        message = had ? u"Dihapus."_s : u"Tidak ada yang dihapus."_s;
        qInfo().noquote() << "web:" << v.account.name << "removed the excuse of" << kodeperiode << "on"
                          << date.toString(Qt::ISODate);
    } catch (const AppError &e) {
        if (!e.code().isEmpty())
            throw;
        message = u"Tidak dihapus: %1"_s.arg(e.message());
    }
    return redirect(u"/izin?kelas=%1&pesan=%2"_s.arg(WebPage::encoded(*kelas), WebPage::encoded(message)));
}

namespace {

// The month the request names (bulan=yyyy-MM), this month when none or a month that cannot be.
QDate monthOf(const WebRequest &r, const QDate &today)
{
    const QDate asked = QDate::fromString(r.query.value(u"bulan"_s) + u"-01"_s, Qt::ISODate);
    const QDate first(today.year(), today.month(), 1);
    return asked.isValid() && asked <= first && asked.year() >= 2000 ? asked : first;
}

QString monthChooser(const QString &action, const QDate &month, const QString &kelas)
{
    return u"<form class=\"chooser\" method=\"get\" action=\"%1\">%2<label>Bulan <input type=\"month\" name=\"bulan\" "
           "value=\"%3\"></label><button type=\"submit\">Buka</button></form>"_s.arg(
               action, kelas.isEmpty() ? QString() : hidden(u"kelas"_s, kelas), month.toString(u"yyyy-MM"_s));
}

} // namespace

WebResponse WebApp::recap(const Visit &v)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate now = m_clock.now().date();
    const QDate month = monthOf(v.request, now);
    const MonthlyForm form = MonthlyFormReader::read(v.connection, month, *kelas, now);
    const QStringList mine = v.account.seesEveryClass() ? SchoolView::classes(v.connection) : v.account.classes;
    QString body = u"<h1>Rekap %1</h1>"_s.arg(escaped(monthText(month)));
    body += classChooser(u"/rekap"_s, mine, *kelas, hidden(u"bulan"_s, month.toString(u"yyyy-MM"_s)));
    body += monthChooser(u"/rekap"_s, month, *kelas);
    if (form.classes.isEmpty()) {
        body += u"<p>Belum ada data bulan ini.</p>"_s;
        return page(v, u"Rekap"_s, u"/rekap"_s, body);
    }
    const FormClass &c = form.classes.constFirst();
    QList<WebPage::Bar> bars;
    for (int day : form.effectiveDays) {
        const FormDayTotals &t = c.days.value(day - 1);
        bars << WebPage::Bar{QString::number(day), {t.present - t.late, t.late, t.sick, t.excused, t.absent}};
    }
    body += WebPage::stackedBars(bars, {u"Hadir"_s, u"Terlambat"_s, u"Sakit"_s, u"Izin"_s, u"Alpha"_s});
    QList<QStringList> rows;
    int n = 0;
    for (const FormStudent &s : c.students)
        rows << QStringList{QString::number(++n),       escaped(s.name),
                            QString::number(s.present), QString::number(s.late),
                            QString::number(s.sick),    QString::number(s.excused),
                            QString::number(s.absent),  FormReport::percentText(s.percent())};
    body += WebPage::table(
        {u"No"_s, u"Nama"_s, u"Hadir"_s, u"Terlambat"_s, u"Sakit"_s, u"Izin"_s, u"Alpha"_s, u"% Hadir"_s}, rows);
    const QString query = u"kelas=%1&amp;bulan=%2"_s.arg(WebPage::encoded(*kelas), month.toString(u"yyyy-MM"_s));
    body += u"<p class=\"downloads\"><a href=\"/rekap.pdf?%1\">Unduh PDF</a> <a href=\"/rekap.xlsx?%1\">Unduh XLSX</a>"
            "</p>"_s.arg(query);
    return page(v, u"Rekap"_s, u"/rekap"_s, body);
}

WebResponse WebApp::recapFile(const Visit &v, bool pdf)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate now = m_clock.now().date();
    const QDate month = monthOf(v.request, now);
    const MonthlyForm form = MonthlyFormReader::read(v.connection, month, *kelas, now);
    QTemporaryFile file(QDir::tempPath() + u"/hadirama-web-XXXXXX"_s + (pdf ? u".pdf"_s : u".xlsx"_s));
    if (!file.open())
        throw AppError(u"Berkas sementara tidak dapat dibuat"_s);
    const QString path = file.fileName();
    file.close();
    file.setAutoRemove(false);
    FormReport::write(form, pdf ? FormReport::Format::Pdf : FormReport::Format::Xlsx, now, path);
    WebResponse r;
    r.contentType = pdf ? "application/pdf" : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    r.file = path;
    QString name = u"Rekap-%1-%2.%3"_s.arg(*kelas, month.toString(u"yyyy-MM"_s), pdf ? u"pdf"_s : u"xlsx"_s);
    name.replace(QRegularExpression(u"[^A-Za-z0-9._-]"_s), u"_"_s);
    r.headers.append({"Content-Disposition", u"attachment; filename=\"%1\""_s.arg(name).toUtf8()});
    return r;
}

WebResponse WebApp::warnings(const Visit &v)
{
    const QDate now = m_clock.now().date();
    const QDate month = monthOf(v.request, now);
    const SchoolView::Thresholds t = SchoolView::Thresholds::read(v.connection);
    QList<SchoolView::Warning> found;
    if (v.account.seesEveryClass()) {
        found = SchoolView::warnings(MonthlyFormReader::read(v.connection, month, {}, now), t);
    } else {
        for (const QString &kelas : v.account.classes)
            found += SchoolView::warnings(MonthlyFormReader::read(v.connection, month, kelas, now), t);
    }
    QString body = u"<h1>Peringatan %1</h1><p>Siswa yang perlu diperhatikan: alpha %2 hari sekolah berturut-turut "
                   "atau lebih, kehadiran di bawah %3%, atau terlambat %4 kali atau lebih. Dihitung pada hari sekolah "
                   "saja; siswa yang sudah keluar tidak dihitung.</p>"_s.arg(escaped(monthText(month)))
                       .arg(t.absentInRow)
                       .arg(t.percentBelow)
                       .arg(t.lateTimes);
    body += monthChooser(u"/peringatan"_s, month, {});
    QList<QStringList> rows;
    for (const SchoolView::Warning &w : found)
        rows << QStringList{escaped(w.className), escaped(w.number), escaped(w.name), escaped(w.reasons.join(u"; "_s))};
    body += rows.isEmpty() ? u"<p>Tidak ada siswa yang melewati batas.</p>"_s
                           : WebPage::table({u"Kelas"_s, u"No. Induk"_s, u"Nama"_s, u"Alasan"_s}, rows);
    if (v.account.role == Accounts::Role::Kepala) {
        body += u"<h2>Batas peringatan</h2><form class=\"thresholds\" method=\"post\" action=\"/peringatan\">%1"
                "<label>Alpha berturut-turut (hari)<input name=\"alpha\" type=\"number\" min=\"1\" max=\"31\" "
                "value=\"%2\"></label><label>Kehadiran di bawah (%)<input name=\"persen\" type=\"number\" min=\"1\" "
                "max=\"100\" value=\"%3\"></label><label>Terlambat (kali)<input name=\"terlambat\" type=\"number\" "
                "min=\"1\" max=\"31\" value=\"%4\"></label><button type=\"submit\">Simpan batas</button></form>"_s
                    .arg(hidden(u"csrf"_s, v.session.csrf))
                    .arg(t.absentInRow)
                    .arg(t.percentBelow)
                    .arg(t.lateTimes);
    }
    return page(v, u"Peringatan"_s, u"/peringatan"_s, body);
}

WebResponse WebApp::saveThresholds(const Visit &v)
{
    if (v.account.role != Accounts::Role::Kepala)
        return refusal(403, u"Hanya kepala sekolah yang mengatur batas peringatan."_s);
    SchoolView::Thresholds t;
    bool a = false, p = false, l = false;
    t.absentInRow = v.request.form.value(u"alpha"_s).toInt(&a);
    t.percentBelow = v.request.form.value(u"persen"_s).toInt(&p);
    t.lateTimes = v.request.form.value(u"terlambat"_s).toInt(&l);
    if (!a || !p || !l || t.absentInRow < 1 || t.absentInRow > 31 || t.lateTimes < 1 || t.lateTimes > 31 ||
        t.percentBelow < 1 || t.percentBelow > 100)
        return refusal(400, u"Batas harus angka: alpha 1–31 hari, kehadiran 1–100%, terlambat 1–31 kali."_s);
    t.write(v.connection);
    return redirect(u"/peringatan"_s);
}

WebResponse WebApp::school(const Visit &v)
{
    if (!v.account.seesEveryClass())
        return refusal(403, u"Halaman ini untuk kepala sekolah dan staf."_s);
    const QDate now = m_clock.now().date();
    const QList<SchoolView::ClassDay> classes =
        SchoolView::schoolDay(v.connection, now, SchoolOffice::read(v.connection));
    QList<QStringList> rows;
    SchoolView::ClassDay all;
    for (const SchoolView::ClassDay &c : classes) {
        const int total = c.present + c.sick + c.excused + c.notHere;
        rows << QStringList{u"<a href=\"/hari-ini?kelas=%1\">%2</a>"_s.arg(WebPage::encoded(c.name), escaped(c.name)),
                            QString::number(total),
                            QString::number(c.present),
                            QString::number(c.late),
                            QString::number(c.sick),
                            QString::number(c.excused),
                            QString::number(c.notHere)};
        all.present += c.present;
        all.late += c.late;
        all.sick += c.sick;
        all.excused += c.excused;
        all.notHere += c.notHere;
    }
    QString body = u"<h1>Sekolah</h1><p>%1</p>"_s.arg(escaped(dayText(now))) + dayCounts(all);
    body += WebPage::table(
        {u"Kelas"_s, u"Siswa"_s, u"Hadir"_s, u"Terlambat"_s, u"Sakit"_s, u"Izin"_s, u"Belum datang"_s}, rows);
    const MonthlyForm form = MonthlyFormReader::read(v.connection, QDate(now.year(), now.month(), 1), {}, now);
    QList<QPair<QString, double>> trend;
    for (int day : form.effectiveDays) {
        if (day >= now.day())
            break; // today is not over: its share is that of those marked so far
        int present = 0, rowsOfDay = 0;
        for (const FormClass &c : form.classes) {
            const FormDayTotals &t = c.days.value(day - 1);
            present += t.present;
            rowsOfDay += t.present + t.sick + t.excused + t.absent;
        }
        if (rowsOfDay > 0)
            trend.append({QString::number(day), 100.0 * present / rowsOfDay});
    }
    body += u"<h2>Tren kehadiran %1</h2><p>Persentase hadir per hari sekolah, sampai kemarin.</p>"_s.arg(
        escaped(monthText(now)));
    body += trend.isEmpty() ? u"<p>Belum ada hari sekolah bulan ini.</p>"_s : WebPage::percentLine(trend);
    return page(v, u"Sekolah"_s, u"/sekolah"_s, body);
}
