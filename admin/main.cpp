// hadirama-admin: creates attendance databases and demo schools.

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/schema.h"
#include "common/sqliteconnection.h"

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

const char Usage[] = "usage: hadirama-admin init PATH [--language id|en]\n"
                     "       hadirama-admin demo PATH [--students N] [--history DAYS] [--language id|en]\n"
                     "       hadirama-admin upgrade PATH\n"
                     "\n"
                     "  init     create an empty attendance database at PATH\n"
                     "  demo     create a demo school at PATH: N students (default 40) with photos, and with\n"
                     "           --history the sheets and marks of the last DAYS school days of this month\n"
                     "  upgrade  bring the database at PATH to this version's layout (the programs also do\n"
                     "           this when they open it)\n"
                     "\n"
                     "  --language  the language of the database's month names and times: id (Indonesian,\n"
                     "              the default) or en (English); every program on the database uses it\n";

int fail(const QString &message)
{
    QTextStream(stderr) << "hadirama-admin: " << message << '\n';
    return 1;
}

int usage(const QString &message)
{
    QTextStream err(stderr);
    err << "hadirama-admin: " << message << "\n\n" << Usage;
    return 2;
}

bool readCount(const QStringList &args, qsizetype &i, int *value, QString *error)
{
    const QString option = args.at(i);
    if (i + 1 >= args.size()) {
        *error = option + u" needs a number"_s;
        return false;
    }
    bool ok = false;
    const int n = args.at(++i).toInt(&ok);
    if (!ok || n < 0 || n > 1000000) {
        *error = u"%1 takes a whole number from 0 to 1000000, not '%2'"_s.arg(option, args.at(i));
        return false;
    }
    *value = n;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Photos are drawn with fonts, which need a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() >= 2 && (args.at(1) == u"--help"_s || args.at(1) == u"-h"_s)) {
        QTextStream(stdout) << Usage;
        return 0;
    }
    if (args.size() < 3)
        return usage(u"a command and a PATH are needed"_s);
    const QString command = args.at(1);
    const QString path = args.at(2);
    if (command != u"init"_s && command != u"demo"_s && command != u"upgrade"_s)
        return usage(u"unknown command '%1'"_s.arg(command));
    DemoOptions options;
    DatabaseLanguage language;
    for (qsizetype i = 3; i < args.size(); ++i) {
        QString error;
        if (command == u"demo"_s && args.at(i) == u"--students"_s) {
            if (!readCount(args, i, &options.students, &error))
                return usage(error);
        } else if (command == u"demo"_s && args.at(i) == u"--history"_s) {
            if (!readCount(args, i, &options.historyDays, &error))
                return usage(error);
        } else if (command != u"upgrade"_s && args.at(i) == u"--language"_s) {
            const auto chosen = i + 1 < args.size() ? DatabaseLanguage::fromName(args.at(++i)) : std::nullopt;
            if (!chosen)
                return usage(u"--language takes id or en"_s);
            language = *chosen;
        } else {
            return usage(u"unknown argument '%1'"_s.arg(args.at(i)));
        }
    }

    const QString connection = u"admin"_s;
    QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
    int status = 0;
    try {
        SystemClock clock;
        QTextStream out(stdout);
        if (command == u"upgrade"_s) {
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            QString error;
            SqliteConnection::Options options;
            options.requireOurs = true; // a file that is not ours stays as it is
            if (!SqliteConnection::open(db, path, options, &error))
                throw AppError(u"cannot open %1: %2"_s.arg(path, error));
            const int before = Schema::upgrade(connection);
            if (before == Schema::CurrentVersion)
                out << path << " is up to date (layout version " << before << ")\n";
            else
                out << "upgraded " << path << " from layout version " << before << " to " << Schema::CurrentVersion
                    << '\n';
        } else if (command == u"init"_s) {
            DatabaseFile::create(path, connection, [&](const QString &name) { language.write(name); });
            out << "created an empty attendance database at " << path << '\n';
        } else {
            DatabaseFile::create(path, connection, [&](const QString &name) {
                language.write(name);
                DemoSchool(name, clock).fill(options);
            });
            out << "created a demo school at " << path << ": " << options.students << " students"
                << (options.historyDays > 0 ? u", sheets of up to %1 past school days"_s.arg(options.historyDays)
                                            : QString())
                << '\n';
        }
    } catch (const AppError &e) {
        status = fail(e.message());
    }
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
    return status;
}
