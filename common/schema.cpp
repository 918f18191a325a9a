#include "common/schema.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"

#include <QFile>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

namespace Schema {

namespace {

QString dialectFolder(const QString &connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    return u":/hadirama/sql/%1"_s.arg(db.driverName() == u"QPSQL"_s ? u"postgresql"_s : u"sqlite"_s);
}

QStringList readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"cannot read the database script %1"_s.arg(path));
    return statements(QString::fromUtf8(file.readAll()));
}

void runScript(const QString &connectionName, const QString &path)
{
    for (const QString &statement : readScript(path))
        SqlStatement::run(connectionName, statement).finish();
}

} // namespace

QStringList statements(const QString &script)
{
    QStringList result;
    QString current;
    bool inTrigger = false;
    bool triggerBody = false;
    const QStringList lines = script.split(u'\n');
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u"--"_s))
            continue;
        if (current.isEmpty()) {
            triggerBody = false;
            inTrigger = t.startsWith(u"CREATE TRIGGER"_s, Qt::CaseInsensitive);
        }
        current += line + u'\n';
        // a function body between $$ quotes holds semicolons of its own
        const bool inBody = current.count(u"$$"_s) % 2 == 1;
        // an SQLite trigger's body runs from BEGIN to END;
        if (inTrigger && t.compare(u"BEGIN"_s, Qt::CaseInsensitive) == 0)
            triggerBody = true;
        const bool ends = !inBody && (triggerBody ? t.compare(u"END;"_s, Qt::CaseInsensitive) == 0 : t.endsWith(u';'));
        if (ends) {
            current = current.trimmed();
            current.chop(1);
            result << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        result << current.trimmed();
    return result;
}

void create(const QString &connectionName)
{
    WriteTransaction transaction(connectionName);
    runScript(connectionName, dialectFolder(connectionName) + u"/schema.sql"_s);
    transaction.commit();
}

int version(const QString &connectionName)
{
    try {
        return SqlStatement::scalar(connectionName, u"SELECT max(version) FROM hadirama_schema"_s).toInt();
    } catch (const AppError &) {
        return 0; // no version table: not a database of ours
    }
}

int upgrade(const QString &connectionName, const QString &scriptFolder)
{
    auto check = [](int found) {
        if (found <= 0)
            throw AppError(u"this file is not an attendance database (it carries no layout version)"_s);
        if (found > CurrentVersion)
            throw AppError(u"this database was made by a newer version of Hadirama (layout version %1; this program "
                           "knows up to version %2)"_s.arg(found)
                               .arg(CurrentVersion));
    };
    const int before = version(connectionName);
    check(before);
    if (before == CurrentVersion)
        return before;

    // The other program may be upgrading the same database right now: read the version again once
    // the write lock is ours (on a server, the version table's lock, which only an upgrade takes;
    // taken before the transaction's first read, so that read sees the other's upgrade).
    WriteTransaction transaction(connectionName);
    if (QSqlDatabase::database(connectionName, false).driverName() == u"QPSQL"_s)
        SqlStatement::run(connectionName, u"LOCK TABLE hadirama_schema IN SHARE ROW EXCLUSIVE MODE"_s).finish();
    const int found = version(connectionName);
    check(found);
    const QString folder = scriptFolder.isEmpty() ? dialectFolder(connectionName) : scriptFolder;
    for (int step = found + 1; step <= CurrentVersion; ++step) {
        runScript(connectionName, u"%1/upgrade-%2.sql"_s.arg(folder).arg(step));
        SqlStatement::run(connectionName, u"UPDATE hadirama_schema SET version = :version"_s, {{u"version"_s, step}})
            .finish();
    }
    transaction.commit();
    return found;
}

} // namespace Schema
