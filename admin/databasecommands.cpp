// The commands that make, upgrade, copy and back up a database: init, demo, upgrade, copy, backup, restore.

#include "admin/commandsupport.h"

#include "admin/databasebackup.h"
#include "admin/databasecopy.h"
#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "admin/monthlyrecap.h"
#include "admin/officereports.h"
#include "admin/recapreport.h"
#include "admin/rosterexport.h"
#include "admin/schoollogo.h"
#include "admin/schoolyears.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/schema.h"
#include "common/schoolidentity.h"

#include <QDateTime>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace AdminCommands {

// Serves both the backup and the restore commands; any command but "backup" is treated as restore.
// For backup the positional arguments are the database and the folder. For restore they are the
// backup file and the database path. Both must already be present, since at() is used on them
// directly.
int backupOrRestore(const Context &c, const Arguments &)
{
    const Invocation &call = c.call;
    // Fourteen newest backups stay unless --keep gives another count. A count countOf rejects
    // returns the usage message before anything is touched.
    int keep = 14;
    QString error;
    if (!countOf(call, u"keep"_s, keep, &keep, &error))
        return usage(c, error);
    const QString &first = call.positional.at(0);
    const QString &second = call.positional.at(1);
    QTextStream &out = c.out;
    try {
        // One moment serves the whole command, so every name built from the date and time agrees.
        const QDateTime now = QDateTime::currentDateTime();
        if (call.command == u"backup"_s) {
            const DatabaseBackup::Made made = DatabaseBackup::backup(first, second, keep, now);
            out << "backed up " << DatabaseConnection::shown(first) << " to " << made.file << '\n';
            for (const DatabaseCopy::TableCount &count : made.counts)
                out << "  " << count.table << ": " << count.rows << " rows\n";
            for (const QString &old : made.removed)
                out << "removed the older backup " << old << '\n';
            return 0;
        }
        // --force lets the restore go ahead while another program has the database open.
        const QString kept = DatabaseBackup::restore(first, second, call.isSet(u"force"_s), now);
        out << "restored " << first << " as " << DatabaseConnection::shown(second) << '\n';
        // An empty name means there was no earlier database to keep.
        if (!kept.isEmpty())
            out << "the database it replaced is kept as " << kept << '\n';
        return 0;
    } catch (const AppError &e) {
        return fail(c, e.message());
    }
}

// Schema::upgrade returns the layout version found before upgrading, so a result equal to
// CurrentVersion means nothing changed. A failed open throws instead of going through fail().
int upgrade(const Context &c, const Arguments &)
{
    const QString &path = c.path;
    const QString &connection = c.connection;
    QString error;
    DatabaseConnection::Options options;
    options.requireOurs = true; // a database that is not ours stays as it is
    if (!DatabaseConnection::open(connection, path, options, &error))
        throw AppError(u"cannot open %1: %2"_s.arg(DatabaseConnection::shown(path), error));
    const int before = Schema::upgrade(connection);
    QTextStream &out = c.out;
    if (before == Schema::CurrentVersion)
        out << DatabaseConnection::shown(path) << " is up to date (layout version " << before << ")\n";
    else
        out << "upgraded " << DatabaseConnection::shown(path) << " from layout version " << before << " to "
            << Schema::CurrentVersion << '\n';
    return 0;
}

// The source is opened and upgraded under its own connection name. The destination is built by
// DatabaseFile::create, whose fill callback runs the copy inside the new database's transaction,
// so a failed copy leaves no destination behind.
int copy(const Context &c, const Arguments &)
{
    const QString &path = c.path;
    const QString &connection = c.connection;
    const QString &destination = c.call.positional.at(1);
    const QString source = u"admin-source"_s;
    QList<DatabaseCopy::TableCount> counts;
    try {
        DatabaseFile::open(path, source);
        DatabaseFile::create(destination, connection,
                             [&](const QString &name) { counts = DatabaseCopy::copy(source, name); });
    } catch (...) {
        DatabaseConnection::remove(source);
        throw;
    }
    DatabaseConnection::remove(source);
    QTextStream &out = c.out;
    out << "copied " << DatabaseConnection::shown(path) << " to " << DatabaseConnection::shown(destination) << ":\n";
    for (const DatabaseCopy::TableCount &count : std::as_const(counts))
        out << "  " << count.table << ": " << count.rows << " rows\n";
    return 0;
}

// Serves init and demo. The language option is checked first, and any name fromName does not know
// returns usage. init writes only the language; demo also reads --students and --history and fills
// the school in the same creation.
int create(const Context &c, const Arguments &)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const Invocation &call = c.call;
    const QString &path = call.positional.at(0);
    DatabaseLanguage language;
    if (call.isSet(u"language"_s)) {
        const auto chosen = DatabaseLanguage::fromName(call.value(u"language"_s));
        if (!chosen)
            return usage(c, u"--language takes id or en"_s);
        language = *chosen;
    }
    QTextStream &out = c.out;
    if (call.command == u"init"_s) {
        DatabaseFile::create(path, connection, [&](const QString &name) { language.write(name); });
        out << "created an empty attendance database at " << DatabaseConnection::shown(path) << '\n';
        return 0;
    }
    DemoOptions options;
    QString error;
    if (!countOf(call, u"students"_s, options.students, &options.students, &error) ||
        !countOf(call, u"history"_s, options.historyDays, &options.historyDays, &error))
        return usage(c, error);
    DatabaseFile::create(path, connection, [&](const QString &name) {
        language.write(name);
        DemoSchool(name, clock).fill(options);
    });
    // With historyDays at 0 the message stops after the student count.
    out << "created a demo school at " << DatabaseConnection::shown(path) << ": " << options.students << " students"
        << (options.historyDays > 0 ? u", sheets of up to %1 past school days"_s.arg(options.historyDays) : QString())
        << '\n';
    return 0;
}

} // namespace AdminCommands
