// The teachers' web page, request by request in process: who may open what (each role against each
// page and each other class), the forms' CSRF tokens, logins refused and throttled, sessions that
// expire or whose account went, names that carry markup, forms too large, and an excuse recorded on
// the page as the office's other ways in record it.

#include "admin/accounts.h"
#include "admin/admincommands.h"
#include "admin/monthlyform.h"
#include "admin/schoolroll.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/transaction.h"
#include "support/testdatabase.h"
#include "web/schoolview.h"
#include "web/webapp.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every account addAccount makes gets this password, so logIn needs only a name; it is long enough
// for Accounts::add, unlike "pendek", which accounts_data expects to be refused as too short.
const QString Password = u"rahasia-123"_s;

// The value of the first Set-Cookie header for the named cookie, with its attributes cut off:
// "hadirama_sesi=abc; HttpOnly; Max-Age=…" gives "abc". When there is no such header, as after a
// refused login, it gives an empty string.
QString setCookie(const WebResponse &r, const QString &name)
{
    for (const auto &[header, value] : r.headers) {
        const QString v = QString::fromUtf8(value);
        // The prefix includes '=' so that a cookie whose name only begins with name, such as
        // "hadirama_sesix", does not match.
        if (header == "Set-Cookie" && v.startsWith(name + u'='))
            return v.mid(name.size() + 1).section(u';', 0, 0);
    }
    return {};
}

// The value of the first header whose name equals name byte for byte, so the comparison is
// case-sensitive. An absent header gives an empty string, and the contains checks on it then fail.
QString header(const WebResponse &r, const QByteArray &name)
{
    for (const auto &[h, value] : r.headers) {
        if (h == name)
            return QString::fromUtf8(value);
    }
    return {};
}

// The 64 hex digits of the first hidden csrf input in the body. A page without a form, such as a
// redirect, gives an empty string, and that empty token is then sent. The expression is static, so
// it is compiled once for all calls.
QString csrfOf(const WebResponse &r)
{
    static const QRegularExpression token(u"name=\"csrf\" value=\"([0-9a-f]{64})\""_s);
    return token.match(QString::fromUtf8(r.body)).captured(1);
}

} // namespace

// Drives WebApp::handle directly with hand-built requests, with no socket. init gives each test,
// and each data row, a new database with three students and three accounts. The FixedClock is a
// member, so tests move time with clock.set rather than waiting.
class TestWebApp : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    // Monday 14 December 2026, 08:00
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(8, 0))};
    // init builds the web app after the accounts exist, and cleanup resets it before the database,
    // in the reverse order.
    std::unique_ptr<WebApp> web;
    // Enrolment keys returned by addStudent; the tests send them as the form's siswa field and use
    // them as kodeperiode in direct inserts.
    int adi = 0, budi = 0, citra = 0;

    // Splits target at its first '?', then each '&' pair at its first '='; only the value is
    // percent-decoded. For example, "/hari-ini?kelas=VII%20A" gives the path "/hari-ini" and kelas
    // "VII A". A pair with no '=' gets an empty value.
    WebRequest request(const QString &method, const QString &target, const QString &session = {})
    {
        WebRequest r;
        r.method = method;
        r.path = target.section(u'?', 0, 0);
        const QString query = target.section(u'?', 1);
        for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts))
            r.query.insert(pair.section(u'=', 0, 0), QUrl::fromPercentEncoding(pair.section(u'=', 1).toUtf8()));
        r.address = u"192.168.1.20"_s;
        // With no session the request carries no cookie and is anonymous, which the pages answer
        // with 303.
        if (!session.isEmpty())
            r.cookies.insert(u"hadirama_sesi"_s, session);
        return r;
    }
    WebResponse get(const QString &target, const QString &session = {})
    {
        return web->handle(request(u"GET"_s, target, session));
    }
    // A form sent with the session's own token, read from the page first unless given.
    WebResponse post(const QString &target, const QString &session, QHash<QString, QString> form,
                     const QString &fromPage = u"/hari-ini"_s)
    {
        // The token belongs to the session, so it is read from a page fetched with that same
        // session. If that page redirects because the session has ended, csrfOf finds nothing and
        // the form goes out with an empty token.
        if (!form.contains(u"csrf"_s))
            form.insert(u"csrf"_s, csrfOf(get(fromPage, session)));
        WebRequest r = request(u"POST"_s, target, session);
        // Replaces the request's form entirely; the query was already parsed from target by
        // request().
        r.form = form;
        return web->handle(r);
    }
    // Fetches /masuk first for its hadirama_masuk cookie and its token, because logins shows that
    // a POST without them gets 403. Only the POST uses the given address; the GET always comes
    // from the default one.
    WebResponse tryLogIn(const QString &name, const QString &password, const QString &address = u"192.168.1.20"_s)
    {
        const WebResponse page = get(u"/masuk"_s);
        WebRequest r = request(u"POST"_s, u"/masuk"_s);
        r.address = address;
        r.cookies.insert(u"hadirama_masuk"_s, setCookie(page, u"hadirama_masuk"_s));
        r.form = {{u"csrf"_s, csrfOf(page)}, {u"nama"_s, name}, {u"sandi"_s, password}};
        return web->handle(r);
    }
    QString logIn(const QString &name)
    {
        // Returns the session cookie, or an empty string after printing what the server answered.
        // Callers that depend on the session check that it is not empty.
        const WebResponse r = tryLogIn(name, Password);
        if (r.status != 303)
            qWarning() << "login of" << name << "answered" << r.status << r.body.left(300);
        return setCookie(r, u"hadirama_sesi"_s);
    }
    void addAccount(const QString &name, Accounts::Role role, const QStringList &classes = {})
    {
        Accounts::add(db->connectionName(), name, role, classes, Password, clock);
    }

private slots:
    // Runs before every test function and every data row, so counts such as tizin always start at
    // zero.
    void init()
    {
        db = std::make_unique<TestDatabase>();
        adi = db->addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s);
        budi = db->addStudent(u"1002"_s, u"Budi"_s, u"VII A"_s);
        citra = db->addStudent(u"1003"_s, u"Citra"_s, u"VII B"_s);
        // bu.ani is wali of VII A only, so adi and budi are in her class and citra is not.
        addAccount(u"bu.ani"_s, Accounts::Role::Wali, {u"VII A"_s});
        addAccount(u"pak.kepala"_s, Accounts::Role::Kepala);
        addAccount(u"bu.staf"_s, Accounts::Role::Staf);
        // Gets the database's path, whether a file or a URI, as the programs would, rather than
        // the test's connection.
        web = std::make_unique<WebApp>(db->path(), clock);
    }
    void cleanup()
    {
        web.reset();
        db.reset();
    }

    // Each role against each page and each class: a wali opens her class alone, on every page and
    // every form; kepala and staf every class; the school's page and the thresholds are theirs.
    void whoMayOpenWhat_data()
    {
        // Each row: the account to log in (empty for none), the method, the target with its query,
        // and the expected status.
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        const QString wali = u"bu.ani"_s, kepala = u"pak.kepala"_s, staf = u"bu.staf"_s;
        QTest::newRow("wali, her class today") << wali << u"GET"_s << u"/hari-ini?kelas=VII%20A"_s << 200;
        // The class in the query matches the wali's class regardless of case.
        QTest::newRow("wali, her class in any case") << wali << u"GET"_s << u"/hari-ini?kelas=vii%20a"_s << 200;
        QTest::newRow("wali, another class today") << wali << u"GET"_s << u"/hari-ini?kelas=VII%20B"_s << 403;
        QTest::newRow("wali, a class there is not") << wali << u"GET"_s << u"/hari-ini?kelas=IX%20Z"_s << 403;
        QTest::newRow("wali, another class's excuses") << wali << u"GET"_s << u"/izin?kelas=VII%20B"_s << 403;
        QTest::newRow("wali, another class's recap") << wali << u"GET"_s << u"/rekap?kelas=VII%20B"_s << 403;
        QTest::newRow("wali, another class's PDF") << wali << u"GET"_s << u"/rekap.pdf?kelas=VII%20B"_s << 403;
        QTest::newRow("wali, another class's XLSX") << wali << u"GET"_s << u"/rekap.xlsx?kelas=VII%20B"_s << 403;
        QTest::newRow("wali, an excuse in another class") << wali << u"POST"_s << u"/izin?kelas=VII%20B"_s << 403;
        QTest::newRow("wali, the school") << wali << u"GET"_s << u"/sekolah"_s << 403;
        QTest::newRow("wali, her warnings") << wali << u"GET"_s << u"/peringatan"_s << 200;
        QTest::newRow("wali, the thresholds") << wali << u"POST"_s << u"/peringatan"_s << 403;
        QTest::newRow("wali, her recap") << wali << u"GET"_s << u"/rekap"_s << 200;
        QTest::newRow("kepala, any class") << kepala << u"GET"_s << u"/hari-ini?kelas=VII%20B"_s << 200;
        QTest::newRow("kepala, a class there is not") << kepala << u"GET"_s << u"/hari-ini?kelas=IX%20Z"_s << 404;
        QTest::newRow("kepala, the school") << kepala << u"GET"_s << u"/sekolah"_s << 200;
        // 303 here is an accepted form, redirected after the thresholds were saved.
        QTest::newRow("kepala, the thresholds") << kepala << u"POST"_s << u"/peringatan"_s << 303;
        QTest::newRow("kepala, another class's PDF") << kepala << u"GET"_s << u"/rekap.pdf?kelas=VII%20B"_s << 200;
        QTest::newRow("wali, her class's XLSX") << wali << u"GET"_s << u"/rekap.xlsx?kelas=VII%20A"_s << 200;
        QTest::newRow("staf, the school") << staf << u"GET"_s << u"/sekolah"_s << 200;
        QTest::newRow("staf, any class's excuses") << staf << u"GET"_s << u"/izin?kelas=VII%20B"_s << 200;
        QTest::newRow("staf, the thresholds") << staf << u"POST"_s << u"/peringatan"_s << 403;
        // Without a session every page and every form is redirected, with 303.
        QTest::newRow("nobody, a page") << QString() << u"GET"_s << u"/hari-ini"_s << 303;
        QTest::newRow("nobody, a form") << QString() << u"POST"_s << u"/izin"_s << 303;
        // A path that climbs out of the static folder is answered as a missing page.
        QTest::newRow("a path out of the static folder") << wali << u"GET"_s << u"/static/../../etc/passwd"_s << 404;
        QTest::newRow("a page there is not") << wali << u"GET"_s << u"/admin"_s << 404;
        QTest::newRow("another method") << wali << u"DELETE"_s << u"/izin"_s << 405;
    }
    void whoMayOpenWhat()
    {
        QFETCH(QString, account);
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(int, status);
        // Each row logs in afresh. The throttle counts only failures, so these many logins are not
        // refused.
        const QString session = account.isEmpty() ? QString() : logIn(account);
        QVERIFY(account.isEmpty() || !session.isEmpty());
        WebResponse r;
        if (method == u"POST"_s) {
            // kelas is taken from the target after "kelas=", with %20 turned into a space:
            // "/izin?kelas=VII%20B" gives "VII B", and a target without it gives an empty string.
            // The one form carries both the excuse fields and the threshold fields, so it serves
            // /izin and /peringatan alike; its student is citra of VII B.
            const QHash<QString, QString> form{{u"kelas"_s, target.section(u"kelas="_s, 1).replace(u"%20"_s, u" "_s)},
                                               {u"siswa"_s, QString::number(citra)},
                                               {u"tanggal"_s, u"2026-12-14"_s},
                                               {u"jenis"_s, u"sakit"_s},
                                               {u"alpha"_s, u"4"_s},
                                               {u"persen"_s, u"85"_s},
                                               {u"terlambat"_s, u"5"_s}};
            // The anonymous POST is sent bare, because post() would read its token from a page
            // that only redirects.
            r = account.isEmpty() ? web->handle(request(method, target)) : post(target, session, form);
        } else {
            r = web->handle(request(method, target, session));
        }
        QCOMPARE(r.status, status);
        // the downloads are the monthly form itself
        if (status == 200 && target.contains(u".pdf"_s))
            QVERIFY(r.body.startsWith("%PDF-"));
        // An XLSX file is a ZIP archive, whose bytes begin with "PK", just as a PDF begins with
        // "%PDF-".
        if (status == 200 && target.contains(u".xlsx"_s))
            QVERIFY(r.body.startsWith("PK"));
        // a refusal changes nothing
        if (status != 303 || method != u"POST"_s)
            QCOMPARE(db->count(u"tizin"_s), 0);
        // every answer carries the headers against framing, sniffing and inline scripts
        QVERIFY(header(r, "Content-Security-Policy").contains(u"script-src 'self'"_s));
        // Checked on every row, including refusals, redirects and 404s.
        QVERIFY(header(r, "Content-Security-Policy").contains(u"frame-ancestors 'none'"_s));
        QCOMPARE(header(r, "X-Frame-Options"), u"DENY"_s);
    }

    // A form without the session's token, with another session's, or with a forged one changes
    // nothing; with its own it records.
    void formsCarryTheirToken_data()
    {
        // token is a keyword, except in the forged row, where it is the value sent as is.
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("excuses");
        QTest::newRow("none") << u"none"_s << 403 << 0;
        // Sixty-four 'a's have the shape the token regex expects, so a token of the right form is
        // still refused when the server did not issue it.
        QTest::newRow("forged") << QString(64, u'a') << 403 << 0;
        QTest::newRow("another session's") << u"other"_s << 403 << 0;
        QTest::newRow("its own") << u"own"_s << 303 << 1;
    }
    void formsCarryTheirToken()
    {
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(int, excuses);
        const QString session = logIn(u"bu.ani"_s);
        QHash<QString, QString> form{{u"kelas"_s, u"VII A"_s},
                                     {u"siswa"_s, QString::number(adi)},
                                     {u"tanggal"_s, u"2026-12-14"_s},
                                     {u"jenis"_s, u"sakit"_s},
                                     {u"catatan"_s, u"demam"_s}};
        // post() only reads the session's own token when the form has no csrf key, so inserting
        // any value, even an empty one, stops that lookup.
        if (token == u"none"_s)
            form.insert(u"csrf"_s, QString());
        else if (token == u"other"_s)
            form.insert(u"csrf"_s, csrfOf(get(u"/hari-ini"_s, logIn(u"pak.kepala"_s))));
        else if (token != u"own"_s)
            form.insert(u"csrf"_s, token);
        QCOMPARE(post(u"/izin"_s, session, form).status, status);
        // A refused form writes no excuse; only the row with its own token writes one.
        QCOMPARE(db->count(u"tizin"_s), excuses);
    }

    // Logins: a wrong password, a name without an account (answered alike), the login form's own
    // token, and after five failures for an account even its right password waits.
    void logins()
    {
        // Wrong password and unknown name get the same status and the same message, so neither
        // tells whether an account exists.
        QCOMPARE(tryLogIn(u"bu.ani"_s, u"salah-sekali"_s).status, 401);
        QCOMPARE(tryLogIn(u"tidak.ada"_s, Password).status, 401);
        QVERIFY(QString::fromUtf8(tryLogIn(u"tidak.ada"_s, Password).body).contains(u"Nama akun atau sandi salah"_s));
        // Sent without the form token and without the hadirama_masuk cookie.
        WebRequest noToken = request(u"POST"_s, u"/masuk"_s);
        noToken.form = {{u"nama"_s, u"bu.ani"_s}, {u"sandi"_s, Password}};
        QCOMPARE(web->handle(noToken).status, 403);
        const WebResponse good = tryLogIn(u"bu.ani"_s, Password);
        QCOMPARE(good.status, 303);
        // the session's cookie: HttpOnly, SameSite=Strict, and it expires
        const QString cookie = [&] {
            // Keeps the whole header with its attributes, unlike setCookie, which strips them.
            for (const auto &[h, v] : good.headers)
                if (h == "Set-Cookie" && v.startsWith("hadirama_sesi="))
                    return QString::fromUtf8(v);
            return QString();
        }();
        QVERIFY(cookie.contains(u"HttpOnly"_s));
        QVERIFY(cookie.contains(u"SameSite=Strict"_s));
        QVERIFY(cookie.contains(u"Max-Age="_s));

        // MaxPerAccount wrong guesses, all from the default address, fill the account's allowance.
        for (int i = 0; i < LoginThrottle::MaxPerAccount; ++i)
            QCOMPARE(tryLogIn(u"pak.kepala"_s, u"tebak-%1"_s.arg(i)).status, 401);
        // Once the allowance is used up, the correct password gets 429 too.
        QCOMPARE(tryLogIn(u"pak.kepala"_s, Password).status, 429);
        // from another address too: the account is what is guessed at
        QCOMPARE(tryLogIn(u"pak.kepala"_s, Password, u"192.168.1.99"_s).status, 429);
        // another account from the address is still let in
        QCOMPARE(tryLogIn(u"bu.staf"_s, Password).status, 303);
        // One second past the throttle window the account is let in again.
        clock.set(clock.now().addSecs(LoginThrottle::WindowMinutes * 60 + 1));
        QCOMPARE(tryLogIn(u"pak.kepala"_s, Password).status, 303);
    }

    // A session ends: after its idle time, at logout, when its account is removed, and a cookie
    // that names no session is nobody's.
    void sessionsEnd()
    {
        // Sixty-four 'f's have a token's shape but name no session, so the request is treated as
        // anonymous.
        QCOMPARE(get(u"/hari-ini"_s, QString(64, u'f')).status, 303);
        QString session = logIn(u"bu.ani"_s);
        QCOMPARE(get(u"/hari-ini"_s, session).status, 200);
        // One second past the idle time the session has ended, and the next page redirects.
        clock.set(clock.now().addSecs(WebSessions::IdleMinutes * 60 + 1));
        QCOMPARE(get(u"/hari-ini"_s, session).status, 303);

        session = logIn(u"bu.ani"_s);
        // Logging out is a form like any other: post() reads the token from /hari-ini.
        QCOMPARE(post(u"/keluar"_s, session, {}).status, 303);
        QCOMPARE(get(u"/hari-ini"_s, session).status, 303);

        session = logIn(u"bu.ani"_s);
        // Removing the account ends its sessions already open, not only future logins.
        QVERIFY(Accounts::remove(db->connectionName(), u"bu.ani"_s));
        QCOMPARE(get(u"/hari-ini"_s, session).status, 303);
    }

    // Names and notes reach the page as text: markup in them is shown, never run.
    void markupInNamesIsText()
    {
        // The markup is written straight into the table, so it reaches the page only as data.
        db->exec(u"UPDATE tsiswa SET nama = ? WHERE noinduk = '1002'"_s, {u"<script>alert(1)</script>"_s});
        // The excuse goes through Excuses::record inside a committed write transaction, with
        // markup in its note.
        written([&] {
            Excuses::record(db->connectionName(), adi, clock.now().date(), Excuses::Kind::Sakit,
                            u"<img src=x onerror=alert(2)>"_s, Excuses::Source::Sms, clock);
        });
        const QString session = logIn(u"bu.ani"_s);
        // Neither raw snippet may appear on any of the three pages.
        for (const QString &page : {u"/hari-ini"_s, u"/izin"_s, u"/rekap"_s}) {
            const QString body = QString::fromUtf8(get(page, session).body);
            QVERIFY2(!body.contains(u"<script>alert"_s), qPrintable(page));
            QVERIFY2(!body.contains(u"<img src=x"_s), qPrintable(page));
        }
        // Both texts still appear on /hari-ini, with their angle brackets escaped as entities.
        const QString today = QString::fromUtf8(get(u"/hari-ini"_s, session).body);
        QVERIFY(today.contains(u"&lt;script&gt;alert(1)&lt;/script&gt;"_s));
        QVERIFY(today.contains(u"&lt;img src=x onerror=alert(2)&gt;"_s));
    }

    // A form of 10 MB is refused before anything of it is read.
    void largeFormRefused()
    {
        const QString session = logIn(u"bu.ani"_s);
        WebRequest r = request(u"POST"_s, u"/izin"_s, session);
        // Only the declared size is set and no body is given, so the 413 answer depends on the
        // size alone.
        r.bodyBytes = 10 * 1024 * 1024;
        QCOMPARE(web->handle(r).status, 413);
        QCOMPARE(db->count(u"tizin"_s), 0);
    }

    // An excuse recorded on the page is the office's excuse: in the SMS centre's list with who
    // recorded it, in the day row, on Hari ini; refused for a day off, beyond the next 7 days, for a
    // student of another class, for a student already here; removed again.
    void excuseByTheOfficesRules()
    {
        const QString c = db->connectionName();
        const QString session = logIn(u"bu.ani"_s);
        // Records an izin for a student of VII A as bu.ani and returns the response, whose
        // Location carries the outcome.
        auto record = [&](int student, const QString &date) {
            return post(u"/izin"_s, session,
                        {{u"kelas"_s, u"VII A"_s},
                         {u"siswa"_s, QString::number(student)},
                         {u"tanggal"_s, date},
                         {u"jenis"_s, u"izin"_s},
                         {u"catatan"_s, u"acara keluarga"_s}});
        };
        const WebResponse done = record(adi, u"2026-12-14"_s);
        QCOMPARE(done.status, 303);
        // An accepted excuse redirects with its message in the Location header.
        QVERIFY(header(done, "Location").contains(u"Tersimpan"_s));
        // The same list the SMS centre reads, with by set to the account that recorded the excuse.
        const QList<Excuses::Listed> listed = Excuses::listFor(c, QDate(2026, 12, 14));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().by, u"bu.ani"_s);
        QCOMPARE(listed.first().jenis, u"izin"_s);
        // Recording the excuse also marks izin in the student's day row for that date.
        QCOMPARE(db->count(u"tabsenharian"_s, u"kodeperiode = ? AND izin = 1"_s, {adi}), 1);
        QVERIFY(QString::fromUtf8(get(u"/hari-ini"_s, session).body)
                    .contains(u"Izin: acara keluarga <small>(dicatat oleh bu.ani)</small>"_s));

        // Sunday the 20th: no school day, said in the page's words, nothing kept
        QVERIFY(QUrl::fromPercentEncoding(header(record(budi, u"2026-12-20"_s), "Location").toUtf8())
                    .contains(u"Tidak disimpan: Minggu, 20 Desember 2026 bukan hari sekolah (hari Minggu)."_s));
        // A refused day writes nothing.
        QCOMPARE(db->count(u"tizin"_s, u"kodeperiode = ?"_s, {budi}), 0);
        // 14 December plus 8 days is the 22nd, one day beyond the 7 allowed.
        QCOMPARE(record(budi, u"2026-12-22"_s).status, 400);  // 8 days ahead
        QCOMPARE(record(budi, u"2026-12-13"_s).status, 400);  // yesterday: the office's window
        // citra is in VII B, outside bu.ani's class, and gets 400 rather than the 403 that the
        // form's kelas would give.
        QCOMPARE(record(citra, u"2026-12-14"_s).status, 400); // not in her class
        QCOMPARE(db->count(u"tizin"_s), 1);

        // Gives budi a row with an arrival at 07.02.10; bulanthn comes from monthKey, so it
        // matches the database's language.
        db->exec(u"INSERT INTO tabsenharian (kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk) "
                 "VALUES (?, 14, ?, '2026-12-14', '07.02.10', 1)"_s,
                 {budi, DatabaseLanguage::read(c).monthKey(QDate(2026, 12, 14))});
        QVERIFY(QUrl::fromPercentEncoding(header(record(budi, u"2026-12-14"_s), "Location").toUtf8())
                    .contains(u"sudah datang pukul 07.02.10"_s));

        // Removal is a form as well, keyed by class, student and date.
        QCOMPARE(post(u"/izin/hapus"_s, session,
                      {{u"kelas"_s, u"VII A"_s}, {u"siswa"_s, QString::number(adi)}, {u"tanggal"_s, u"2026-12-14"_s}})
                     .status,
                 303);
        QCOMPARE(db->count(u"tizin"_s), 0);
        // Removal clears izin in the day row too, not only the tizin row.
        QCOMPARE(db->count(u"tabsenharian"_s, u"kodeperiode = ? AND izin = 1"_s, {adi}), 0);
    }

    // Hari ini: who came, who came late by the school's start and grace, who is excused, who is not
    // here yet; the page's own refresh gets the table alone.
    void todayShowsArrivalsAndLateness()
    {
        const QString c = db->connectionName();
        // Start 07:00 with 5 minutes' grace makes 07:05 the last on-time arrival: 06.55.00 is
        // Hadir and 07.06.00 is Terlambat.
        written([&] {
            SchoolOffice office;
            office.start = u"07:00"_s;
            office.graceMinutes = 5;
            office.write(c);
        });
        const QString month = DatabaseLanguage::read(c).monthKey(QDate(2026, 12, 14));
        db->exec(u"INSERT INTO tabsenharian (kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk) VALUES "
                 "(?, 14, ?, '2026-12-14', '06.55.00', 1), (?, 14, ?, '2026-12-14', '07.06.00', 1)"_s,
                 {adi, month, budi, month});
        const QString session = logIn(u"bu.ani"_s);
        const QString body = QString::fromUtf8(get(u"/hari-ini"_s, session).body);
        QVERIFY(body.contains(u"Hadir 06.55.00"_s));
        QVERIFY(body.contains(u"Terlambat 07.06.00"_s));
        // The late student counts in Hadir as well, so the count is 2, of whom 1 is late.
        QVERIFY(body.contains(u"Hadir <b>2</b> · Terlambat <b>1</b>"_s));
        // The refresh request gets only the live table's div, not a whole HTML page.
        const WebResponse part = get(u"/hari-ini?bagian=tabel"_s, session);
        QVERIFY(part.body.startsWith("<div id=\"live\""));
        QVERIFY(!part.body.contains("<html"));
    }

    // The early warnings count school days only and never a student who left; the thresholds are
    // the principal's.
    void warnings_data()
    {
        // marks gives one letter for each effective day, in order; left says whether the student
        // leaves after the marked days; reasons is the first warning's expected reasons, empty for
        // none.
        QTest::addColumn<QStringList>("marks"); // a mark a day of the effective days
        QTest::addColumn<bool>("left");
        QTest::addColumn<QStringList>("reasons");
        const QStringList present(10, u"H"_s);
        QStringList threeInRow = present;
        // Days 5 to 7 of the ten are A: 7 present out of 10 gives 70.0%, below 90%.
        threeInRow[4] = threeInRow[5] = threeInRow[6] = u"A"_s;
        QStringList brokenByExcuse = threeInRow;
        // S on the middle day splits the A's into two, so no row of three forms. S does not count
        // as present, so 7 of 10 remains 70.0%.
        brokenByExcuse[5] = u"S"_s;
        QStringList late = present;
        late[1] = late[2] = late[3] = u"T"_s;
        QTest::newRow("always here") << present << false << QStringList();
        QTest::newRow("three school days alpha in a row")
            << threeInRow << false
            << QStringList{u"Alpha 3 hari sekolah berturut-turut"_s, u"Kehadiran 70,0% (di bawah 90%)"_s};
        QTest::newRow("an excuse breaks the row")
            << brokenByExcuse << false << QStringList{u"Kehadiran 70,0% (di bawah 90%)"_s};
        QTest::newRow("late three times") << late << false << QStringList{u"Terlambat 3 kali"_s};
        // The same marks as the row of three, but a student who left gets no warning at all.
        QTest::newRow("left in the month") << threeInRow << true << QStringList();
    }
    void warnings()
    {
        QFETCH(QStringList, marks);
        QFETCH(bool, left);
        QFETCH(QStringList, reasons);
        // ten school days: weekdays 1..14 December 2026 (the weekend between breaks nothing)
        MonthlyForm form;
        // December 2026 begins on a Tuesday. Days 1–4, 7–11 and 14 are the ten weekdays that take
        // the ten marks; 5, 6, 12 and 13 are marked L and are not effective days.
        form.firstDay = QDate(2026, 12, 1);
        FormStudent s;
        s.number = u"1001"_s;
        s.name = u"Adi"_s;
        // One empty mark for each day the month could have, indexed by day − 1.
        s.marks = QStringList(31, QString());
        int i = 0;
        for (int day = 1; day <= 14 && i < marks.size(); ++day) {
            if (QDate(2026, 12, day).dayOfWeek() > 5) {
                s.marks[day - 1] = u"L"_s;
                continue;
            }
            form.effectiveDays << day;
            const QString &m = marks.at(i++);
            s.marks[day - 1] = m;
            s.present += m == u"H"_s || m == u"T"_s;
            s.late += m == u"T"_s;
            s.absent += m == u"A"_s;
            s.sick += m == u"S"_s;
            ++s.days;
        }
        // The 15th falls after every day marked.
        if (left)
            s.left = QDate(2026, 12, 15);
        FormClass c;
        c.name = u"VII A"_s;
        c.students << s;
        form.classes << c;
        // Default thresholds, the ones whose 90% appears in the expected reasons.
        const QList<SchoolView::Warning> found = SchoolView::warnings(form, SchoolView::Thresholds{});
        // Only the first warning's reasons are compared, since the form holds one student.
        QCOMPARE(found.isEmpty() ? QStringList() : found.first().reasons, reasons);
    }

    // The pages read from the database on the school's own days: a five-day week and a holiday
    // between three days alpha make a row of three school days; a student who left in the month
    // is neither warned about nor on today's list; the chart has a bar a school day; a final
    // month takes no excuse from the page and says why.
    void theSchoolsOwnDays()
    {
        const QString c = db->connectionName();
        // Dewi is a fourth student, of VII A, who leaves within the month.
        const int dewi = db->addStudent(u"1004"_s, u"Dewi"_s, u"VII A"_s);
        written([&] {
            // A five-day week and a holiday on Tuesday the 8th, both written in one transaction.
            SchoolCalendar::setWeekDays(c, 5);
            SchoolCalendar::addHoliday(c, QDate(2026, 12, 8), QDate(2026, 12, 8), u"Libur daerah"_s);
        });
        const QString month = DatabaseLanguage::read(c).monthKey(QDate(2026, 12, 1));
        // The weekdays from 1 to 14 December without the holiday on the 8th: nine school days.
        const QList<int> schoolDays{1, 2, 3, 4, 7, 9, 10, 11, 14};
        for (int day : schoolDays) {
            const auto row = [&](int p, bool present) {
                db->exec(u"INSERT INTO tabsenharian (kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, alpha) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                         {p, day, month, QDate(2026, 12, day).toString(Qt::ISODate),
                          present ? QVariant(u"06.50.00"_s) : QVariant(), present ? 1 : 0, present ? 0 : 1});
            };
            row(adi, true);
            // budi is absent on the 4th, 7th and 9th. With the 8th a holiday and the weekend not
            // counted, these are three school days in a row.
            row(budi, day != 4 && day != 7 && day != 9); // Friday, Monday, (the holiday), Wednesday
            // Dewi has rows only up to the 9th, absent on the 1st and 2nd, since she leaves on the
            // 10th.
            if (day < 10)
                row(dewi, day >= 3); // absent twice, then left on the 10th
        }
        written([&] {
            // She leaves on the 10th, the date before the reason, through the school roll rather
            // than the test's SQL.
            SchoolRoll::leave(c, SchoolRoll::find(c, u"1004"_s), QDate(2026, 12, 10), u"pindah sekolah"_s,
                              QDate(2026, 12, 14));
        });
        const QString session = logIn(u"bu.ani"_s);

        const QString warned = QString::fromUtf8(get(u"/peringatan"_s, session).body);
        QVERIFY2(warned.contains(u"Alpha 3 hari sekolah berturut-turut"_s), qPrintable(warned));
        QVERIFY(warned.contains(u"Budi"_s));
        // Dewi was absent but has left, so she is not warned about; Adi was present every day.
        QVERIFY(!warned.contains(u"Dewi"_s));
        QVERIFY(!warned.contains(u"Adi"_s));

        const QString today = QString::fromUtf8(get(u"/hari-ini"_s, session).body);
        QVERIFY(today.contains(u"Budi"_s));
        QVERIFY(!today.contains(u"Dewi"_s));

        const QString recap = QString::fromUtf8(get(u"/rekap"_s, session).body);
        // The recap chart has a title beginning "<day> Hadir:" exactly for the nine school days,
        // so there is no bar for a weekend or the holiday.
        for (int day = 1; day <= 14; ++day)
            QCOMPARE(recap.contains(u"<title>%1 Hadir:"_s.arg(day)), schoolDays.contains(day));

        // Once December is made final, excuses for any day in it are refused.
        written([&] { SchoolCalendar::makeFinal(c, QDate(2026, 12, 1), QDateTime(QDate(2026, 12, 14), QTime(7, 0))); });
        const WebResponse refused = post(u"/izin"_s, session,
                                         {{u"kelas"_s, u"VII A"_s},
                                          {u"siswa"_s, QString::number(budi)},
                                          {u"tanggal"_s, u"2026-12-15"_s},
                                          {u"jenis"_s, u"sakit"_s}});
        // The refusal comes back as a redirect whose message names the final month.
        QVERIFY(QUrl::fromPercentEncoding(header(refused, "Location").toUtf8())
                    .contains(u"Tidak disimpan: rekap bulan Desember 2026 sudah final"_s));
        // Nothing is recorded for the final month.
        QCOMPARE(db->count(u"tizin"_s), 0);
    }

    // The accounts: the password kept only as its Argon2id hash; the refusals of add.
    void accounts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<QString>("password");
        // error is a substring expected in the AppError message; when it is empty the account must
        // be added.
        QTest::addColumn<QString>("error"); // empty: added
        QTest::newRow("a wali of two classes")
            << u"bu.rina"_s << u"wali"_s << QStringList{u"VII A"_s, u"vii b"_s} << Password << QString();
        QTest::newRow("a name taken") << u"bu.ani"_s << u"staf"_s << QStringList() << Password << u"already"_s;
        QTest::newRow("a short password") << u"x"_s << u"staf"_s << QStringList() << u"pendek"_s << u"too short"_s;
        QTest::newRow("a wali without a class") << u"x"_s << u"wali"_s << QStringList() << Password << u"--class"_s;
        QTest::newRow("a class there is not")
            << u"x"_s << u"wali"_s << QStringList{u"IX Z"_s} << Password << u"no class 'IX Z'"_s;
        QTest::newRow("a class for the principal")
            << u"x"_s << u"kepala"_s << QStringList{u"VII A"_s} << Password << u"every class"_s;
    }
    void accounts()
    {
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(QStringList, classes);
        QFETCH(QString, password);
        QFETCH(QString, error);
        const QString c = db->connectionName();
        // Counted before, so a refusal can be shown to add no row.
        const int before = db->count(u"tpengguna"_s);
        try {
            // Every row's role is a name roleNamed knows, so the dereference has a value.
            Accounts::add(c, name, *Accounts::roleNamed(role), classes, password, clock);
            QVERIFY2(error.isEmpty(), "added");
        } catch (const AppError &e) {
            // The row must expect an error, and the message must contain it.
            QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
            QCOMPARE(db->count(u"tpengguna"_s), before);
            return;
        }
        const QString hash = db->scalar(u"SELECT sandi FROM tpengguna WHERE nama = ?"_s, {name}).toString();
        // The stored text is an Argon2id encoding and does not contain the password.
        QVERIFY(hash.startsWith(u"$argon2id$"_s));
        QVERIFY(!hash.contains(password));
        QVERIFY(Accounts::logIn(c, name, password));
        QVERIFY(!Accounts::logIn(c, name, password + u'x'));
        // Only the bu.rina row reaches this point; every other row returns from the catch.
        QCOMPARE(Accounts::find(c, name)->classes, (QStringList{u"VII A"_s, u"VII B"_s}));
        QVERIFY(Accounts::find(c, name)->mayOpen(u"vii b"_s));
        QVERIFY(!Accounts::find(c, name)->mayOpen(u"VIII A"_s));
    }

    // hadirama-admin user, in process: add with the password from a file, list, a new password,
    // remove; the wrong forms are refused with the usage.
    void userCommand()
    {
        // The password comes from a file, so it is neither an argument nor typed in.
        QTemporaryDir folder;
        const QString file = folder.filePath(u"sandi"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("sandi-baru-1\n");
        f.close();
        // Runs hadirama-admin's command in process, with the fixed clock, collecting standard
        // output and error into strings. It returns the exit status and, when asked, gives what
        // was printed.
        auto admin = [&](const QStringList &args, QString *printed = nullptr) {
            QString out, err;
            QTextStream o(&out), e(&err);
            const int status = AdminCommands::run(QStringList{u"hadirama-admin"_s} + args, clock, o, e);
            if (printed)
                *printed = out + err;
            return status;
        };
        const QString path = db->path();
        // add succeeds with 0, and the new account logs in with the password from the file.
        QCOMPARE(admin({u"user"_s, path, u"add"_s, u"pak.budi"_s, u"--role"_s, u"wali"_s, u"--class"_s, u"VII B"_s,
                        u"--password-file"_s, file}),
                 0);
        QVERIFY(Accounts::logIn(db->connectionName(), u"pak.budi"_s, u"sandi-baru-1"_s));
        QString listed;
        QCOMPARE(admin({u"user"_s, path, u"list"_s}, &listed), 0);
        QVERIFY(listed.contains(u"pak.budi\twali\tVII B"_s));
        // The listing gives name, role and class separated by tabs, and no hash.
        QVERIFY(!listed.contains(u"argon2"_s));
        // Opening WriteOnly truncates the file, so it now holds only the second password.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("sandi-baru-2\n");
        f.close();
        QCOMPARE(admin({u"user"_s, path, u"password"_s, u"pak.budi"_s, u"--password-file"_s, file}), 0);
        QVERIFY(Accounts::logIn(db->connectionName(), u"pak.budi"_s, u"sandi-baru-2"_s));
        QCOMPARE(admin({u"user"_s, path, u"remove"_s, u"pak.budi"_s}), 0);
        QVERIFY(!Accounts::find(db->connectionName(), u"pak.budi"_s));
        // Removing an account that does not exist exits with 1.
        QCOMPARE(admin({u"user"_s, path, u"remove"_s, u"pak.budi"_s}), 1);
        // Wrong forms exit with 2: an unknown role, add without a name, an unknown subcommand, and
        // --role given to password.
        QCOMPARE(admin({u"user"_s, path, u"add"_s, u"x"_s, u"--role"_s, u"guru"_s}), 2);
        QCOMPARE(admin({u"user"_s, path, u"add"_s, u"--role"_s, u"staf"_s}), 2);
        QCOMPARE(admin({u"user"_s, path, u"rename"_s, u"x"_s}), 2);
        QCOMPARE(admin({u"user"_s, path, u"password"_s, u"bu.ani"_s, u"--role"_s, u"staf"_s}), 2);
    }

private:
    // Runs work on the test's own connection inside a WriteTransaction and commits it; if work
    // throws, commit is never reached.
    template <typename Work> void written(Work work)
    {
        WriteTransaction transaction(db->connectionName());
        work();
        transaction.commit();
    }
};

// Makes the application object and runs every private slot, each with init before it and cleanup
// after.
QTEST_MAIN(TestWebApp)
#include "tst_webapp.moc"
