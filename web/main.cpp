// hadirama-web: the teachers' web page on the school's own network. It reads and writes the school's
// database as the other programs do; the pages are in web/webapp, the HTTP server is cpp-httplib.

#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/home.h"
#include "common/stopsignals.h"
#include "common/tfmodul.h"
#include "web/webapp.h"
#include "web/webpage.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QUrlQuery>

#include <httplib.h>

#include <cstdio>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> fields(const std::string &text)
{
    // a form's "+" is a space; QUrlQuery keeps it
    QString decoded = QString::fromUtf8(text);
    decoded.replace(u'+', u' ');
    QHash<QString, QString> out;
    for (const auto &[key, value] : QUrlQuery(decoded).queryItems(QUrl::FullyDecoded))
        out.insert(key, value);
    return out;
}

QHash<QString, QString> cookies(const std::string &header)
{
    QHash<QString, QString> out;
    for (const QString &part : QString::fromUtf8(header).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            out.insert(part.left(eq).trimmed(), part.mid(eq + 1).trimmed());
    }
    return out;
}

WebRequest requestOf(const httplib::Request &req)
{
    WebRequest r;
    r.method = QString::fromStdString(req.method);
    const std::string &target = req.target;
    const size_t q = target.find('?');
    r.path = QUrl::fromPercentEncoding(QByteArray::fromStdString(target.substr(0, q)));
    if (q != std::string::npos)
        r.query = fields(target.substr(q + 1));
    if (r.method == u"POST"_s &&
        req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
        r.form = fields(req.body);
    r.cookies = cookies(req.get_header_value("Cookie"));
    r.address = QString::fromStdString(req.remote_addr);
    r.bodyBytes = qint64(req.body.size());
    return r;
}

void answer(const WebResponse &w, httplib::Response &res)
{
    res.status = w.status;
    for (const auto &[name, value] : w.headers)
        res.set_header(name.toStdString(), value.toStdString());
    if (w.status == 303)
        return;
    res.set_content(w.body.toStdString(), w.contentType.toStdString());
}

// The server's threads, each answering one connection at a time.
constexpr size_t WorkerThreads = 16;

// What the command line asks: the database, where to listen, the certificate.
struct Options
{
    QString location;
    QString host; // as given, for the log
    std::string bindHost;
    int port = 8080;
    QString cert;
    QString key;
};

// The options read from the command line; an exit status (2, said on standard error) when they
// are wrong.
std::optional<int> readOptions(const QCoreApplication &app, Options *o)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The teachers' web page: each class's day, excuses, the month's recap and early warnings, on the "
        "school's own network."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption home(u"home"_s, u"the home folder whose Config/Config.ini names the database"_s, u"DIR"_s);
    const QCommandLineOption database(u"database"_s, u"the database itself (a file or a postgresql:// URI)"_s,
                                      u"LOCATION"_s);
    const QCommandLineOption listen(u"listen"_s, u"the address and port to listen on (default 127.0.0.1:8080)"_s,
                                    u"ADDRESS:PORT"_s, u"127.0.0.1:8080"_s);
    const QCommandLineOption cert(u"cert"_s, u"the school's certificate (PEM): HTTPS"_s, u"FILE"_s);
    const QCommandLineOption key(u"key"_s, u"the certificate's private key (PEM)"_s, u"FILE"_s);
    parser.addOptions({home, database, listen, cert, key});
    parser.process(app);

    o->location = parser.value(database);
    if (o->location.isEmpty() && parser.isSet(home))
        o->location = Tfmodul(parser.value(home)).StartupDatabasePath(u"Config.ini"_s, false);
    if (o->location.isEmpty()) {
        std::fprintf(stderr, "hadirama-web: give --home DIR (with a database) or --database LOCATION\n");
        return 2;
    }
    const QString address = parser.value(listen);
    const qsizetype colon = address.lastIndexOf(u':');
    bool portOk = false;
    o->port = address.mid(colon + 1).toInt(&portOk);
    if (colon <= 0 || !portOk || o->port < 0 || o->port > 65535) {
        std::fprintf(stderr, "hadirama-web: --listen needs ADDRESS:PORT, e.g. 0.0.0.0:8080\n");
        return 2;
    }
    o->host = address.left(colon);
    o->bindHost = QString(o->host).remove(u'[').remove(u']').toStdString();
    if (parser.isSet(cert) != parser.isSet(key)) {
        std::fprintf(stderr, "hadirama-web: --cert and --key go together\n");
        return 2;
    }
    o->cert = parser.value(cert);
    o->key = parser.value(key);
    return std::nullopt;
}

// The server, HTTPS with the certificate when one is given, every request handed to the pages;
// nothing when the certificate cannot be read.
std::unique_ptr<httplib::Server> makeServer(const Options &o, WebApp &web)
{
    std::unique_ptr<httplib::Server> server;
    if (!o.cert.isEmpty()) {
        const QByteArray c = QFile::encodeName(o.cert);
        const QByteArray k = QFile::encodeName(o.key);
        auto secure = std::make_unique<httplib::SSLServer>(c.constData(), k.constData());
        if (!secure->is_valid()) {
            std::fprintf(stderr, "hadirama-web: the certificate or its key cannot be read\n");
            return nullptr;
        }
        server = std::move(secure);
        web.setHttps(true);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    server->set_payload_max_length(WebApp::MaxFormBytes);
    // A connection is served by one thread of the pool for as long as it is kept open: a phone
    // that refreshes every few seconds would hold one between its requests (a second at least),
    // and fifty phones would queue behind the pool. Each answer closes its connection, so a thread
    // is busy only while it answers; each thread has its own database connection.
    server->new_task_queue = [] { return new httplib::ThreadPool(WorkerThreads); };
    server->set_keep_alive_max_count(1);
    server->set_read_timeout(10, 0);
    server->set_write_timeout(10, 0);
    const auto handler = [&web](const httplib::Request &req, httplib::Response &res) {
        answer(web.handle(requestOf(req)), res);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    // what the server refuses itself (a form too large, a request it cannot read) in the same words
    server->set_error_handler([https = !o.cert.isEmpty()](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        WebResponse refused = WebPage::refusal(res.status, res.status == 413 ? u"Isian terlalu besar."_s
                                                                             : u"Permintaan tidak dapat dibaca."_s);
        refused.headers.append(WebApp::securityHeaders(https));
        answer(refused, res);
    });
    server->set_logger([](const httplib::Request &req, const httplib::Response &res) {
        if (res.status >= 500)
            qWarning().noquote() << "web:" << QString::fromStdString(req.method) << QString::fromStdString(req.path)
                                 << res.status;
    });
    return server;
}

} // namespace

int main(int argc, char *argv[])
{
    // the forms are drawn with fonts, which need a GUI application, but never a screen
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QGuiApplication app(argc, argv);
    app.setApplicationName(u"hadirama-web"_s);
    app.setApplicationVersion(QStringLiteral(HADIRAMA_VERSION));
    Options o;
    if (const std::optional<int> wrong = readOptions(app, &o))
        return *wrong;

    SystemClock clock;
    WebApp web(o.location, clock);
    const std::unique_ptr<httplib::Server> server = makeServer(o, web);
    if (!server)
        return 1;
    // port 0: any free port, the one taken said below
    const int bound =
        o.port == 0 ? server->bind_to_any_port(o.bindHost) : (server->bind_to_port(o.bindHost, o.port) ? o.port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "hadirama-web: cannot listen on %s:%d\n", qPrintable(o.host), o.port);
        return 1;
    }
    std::printf("hadirama-web: %s://%s:%d, database %s\n", o.cert.isEmpty() ? "http" : "https", qPrintable(o.host),
                bound, qPrintable(DatabaseConnection::shown(o.location)));
    std::fflush(stdout);

    StopSignals stops;
    QObject::connect(&stops, &StopSignals::received, &app, [&server] { server->stop(); });
    std::thread serving([&server, &app] {
        server->listen_after_bind();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = app.exec();
    server->stop();
    serving.join();
    return status;
}
