/*
 * Gives tests a database to work on: a file in the object's own directory, or, when
 * HADIRAMA_TEST_ENGINE is "postgresql", a fresh database on the server named by
 * HADIRAMA_TEST_POSTGRES that is dropped again on destruction. Server databases with the layout
 * are copied from one template per run, made under an advisory lock. TestDatabase opens its own
 * named connection, makes the layout unless it was copied, and seeds two school years. Its helpers
 * turn "?" marks into named bindings for SqlStatement, and others set up failing triggers and
 * write locks for either engine.
 */
#include "support/testdatabase.h"

#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/home.h"
#include "common/inifile.h"
#include "common/schema.h"
#include "common/sqlstatement.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
// Shared by every connection and database name the process makes, so each one gets its own suffix.
std::atomic<int> counter{0};
}

namespace {

// Empty when the variable is unset, which newServerDatabase refuses.
QString serverUri()
{
    return qEnvironmentVariable("HADIRAMA_TEST_POSTGRES");
}

// Runs work on a connection of its own to the database at uri (by default the server's maintenance
// database, where databases are made and dropped), closed afterwards whatever happens.
void withConnection(const std::function<void(const QString &connection)> &work, const QString &uri = serverUri())
{
    // A fresh name per call lets connections nest, as the template maker's connection does inside
    // the lock's.
    const QString name = u"testdb-maintenance-%1"_s.arg(++counter);
    QString error;
    // The name is removed before throwing, so a failed open leaves nothing registered under it.
    if (!DatabaseConnection::open(name, uri, {}, &error)) {
        DatabaseConnection::remove(name);
        throw AppError(u"the test server does not answer: "_s + error);
    }
    // Catching and rethrowing removes the connection on any exception, not only AppError.
    try {
        work(name);
    } catch (...) {
        DatabaseConnection::remove(name);
        throw;
    }
    DatabaseConnection::remove(name);
}

void onMaintenanceDatabase(const QString &statement)
{
    withConnection([&](const QString &connection) { SqlStatement::run(connection, statement).finish(); });
}

QString serverDatabaseUri(const QString &name)
{
    QUrl url(serverUri());
    url.setPath(u"/"_s + name);
    return url.toString();
}

// The run's database with the whole layout that every test database is copied from: made once per
// run (the first test process to need it makes it while the others wait), as making the layout
// costs far more than copying it.
QString schemaTemplate()
{
    // Tying the name to the schema version makes a layout change get a new template instead of
    // reusing an old one.
    static const QString name = u"hadirama_template_v%1"_s.arg(Schema::CurrentVersion);
    // Per process only; other processes find the finished template through the pg_database check
    // below.
    static bool ready = false;
    if (ready)
        return name;
    withConnection([](const QString &lock) {
        // the lock goes with the connection, also when the making fails
        SqlStatement::run(lock, u"SELECT pg_advisory_lock(4242)"_s).finish();
        // Requiring datistemplate means a database that was created but never marked, such as one
        // left by a maker that failed, is dropped and made again.
        if (SqlStatement::scalar(lock, u"SELECT 1 FROM pg_database WHERE datname = :name AND datistemplate"_s,
                                 {{u"name"_s, name}})
                .isValid())
            return;
        // WITH (FORCE) ends other sessions on it so the drop cannot be blocked.
        SqlStatement::run(lock, u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(name)).finish();
        SqlStatement::run(lock, u"CREATE DATABASE "_s + name).finish();
        // a template may have no connection while it is copied: the maker's is closed first
        withConnection([](const QString &maker) { Schema::create(maker); }, serverDatabaseUri(name));
        // Marking it last means the check above finds only a template whose layout is complete.
        SqlStatement::run(lock, u"ALTER DATABASE %1 IS_TEMPLATE true"_s.arg(name)).finish();
    });
    ready = true;
    return name;
}

// Makes a database on the run's server, empty or with the layout; its URI, and its name in *name.
QString newServerDatabase(QString *name, bool withLayout = false)
{
    if (serverUri().isEmpty())
        throw AppError(u"HADIRAMA_TEST_POSTGRES names no server (the test suite starts one)"_s);
    *name = u"hadirama_test_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++counter);
    onMaintenanceDatabase(u"CREATE DATABASE "_s + *name +
                          (withLayout ? u" TEMPLATE "_s + schemaTemplate() : QString()));
    return serverDatabaseUri(*name);
}

void dropServerDatabase(const QString &name)
{
    try {
        // Failures are only warned about, as this runs from destructors, which must not throw.
        onMaintenanceDatabase(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(name));
    } catch (const AppError &e) {
        qWarning().noquote() << e.message(); // the throwaway server goes at the end of the run anyway
    }
}

} // namespace

// On the server this makes a database without the layout; locally it only picks a path and makes
// no file.
TestDatabase::Empty::Empty()
{
    if (onServer())
        m_path = newServerDatabase(&m_serverDatabase);
    else
        m_path = m_dir.filePath(u"Hadirama.mdb"_s);
}

TestDatabase::Empty::~Empty()
{
    if (!m_serverDatabase.isEmpty())
        dropServerDatabase(m_serverDatabase);
}

bool TestDatabase::onServer()
{
    return qEnvironmentVariable("HADIRAMA_TEST_ENGINE") == u"postgresql"_s;
}

TestDatabase::TestDatabase(const QString &file)
{
    m_connectionName = u"testdb-%1"_s.arg(++counter);
    // A given file always stays local, even on the server engine.
    const bool copied = file.isEmpty() && onServer();
    if (copied) {
        m_path = newServerDatabase(&m_serverDatabase, true);
    } else {
        m_path = file.isEmpty() ? m_dir.filePath(u"Hadirama.mdb"_s) : file;
        // Makes the parent folders of a given path so the open can create the file.
        QDir().mkpath(QFileInfo(m_path).absolutePath());
    }
    DatabaseConnection::Options options;
    options.mayCreate = true;
    QString error;
    if (!DatabaseConnection::open(m_connectionName, m_path, options, &error))
        throw AppError(error);
    // A copied database already has the layout from the template.
    if (!copied)
        Schema::create(m_connectionName);
    // Seeds school years 1 and 2, and row 1 of tsthnpelajaran points at year 2, which addStudent
    // uses.
    exec(u"INSERT INTO tthnpelajaran (kodethnpelajaran, namathnpelajaran) VALUES (1, '2025/2026'), (2, '2026/2027')"_s);
    exec(u"INSERT INTO tsthnpelajaran (kode, kodethnpelajaran) VALUES (1, 2)"_s);
}

TestDatabase::Connection::Connection(const QString &path) : m_name(u"testdb-%1"_s.arg(++counter))
{
    QString error;
    if (!DatabaseConnection::open(m_name, path, {}, &error))
        throw AppError(error);
}

TestDatabase::Connection::~Connection()
{
    DatabaseConnection::remove(m_name);
}

TestDatabase::~TestDatabase()
{
    DatabaseConnection::remove(m_connectionName);
    if (!m_serverDatabase.isEmpty())
        dropServerDatabase(m_serverDatabase);
}

QSqlDatabase TestDatabase::db() const
{
    // false: returns the registered connection without opening it again.
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlQuery TestDatabase::run(const QString &sql, const QVariantList &values) const
{
    // Tests write "?" for brevity; each becomes a named value for the one statement runner.
    QString named;
    QVariantMap bindings;
    for (const QChar c : sql) {
        if (c == u'?') {
            const QString name = u"v%1"_s.arg(bindings.size());
            named += u':' + name;
            // bindings.size() is read before the insert, so the value index matches the number in
            // the name.
            bindings.insert(name, values.value(bindings.size()));
        } else {
            named += c;
        }
    }
    return SqlStatement::run(m_connectionName, named, bindings);
}

void TestDatabase::exec(const QString &sql, const QVariantList &values) const
{
    run(sql, values);
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q = run(sql, values);
    // An invalid QVariant when the statement returns no row, which addStudent uses to tell a
    // missing class.
    return q.next() ? q.value(0) : QVariant();
}

// Makes writes of operation on table fail with message, for rows matching condition when given;
// PostgreSQL needs a trigger function of the same name, while SQLite raises inside the trigger
// body.
void TestDatabase::failWrites(const QString &name, const QString &operation, const QString &table,
                              const QString &message, const QString &condition) const
{
    if (onServer()) {
        exec(u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '%2'; END $$"_s.arg(
            name, message));
        exec(u"CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1()"_s.arg(
            name, operation, table, condition.isEmpty() ? QString() : u"WHEN (%1)"_s.arg(condition)));
    } else {
        exec(u"CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT raise(abort, '%5'); END"_s.arg(
            name, operation, table, condition.isEmpty() ? QString() : u"WHEN "_s + condition, message));
    }
}

// Takes the same name and table as failWrites; on PostgreSQL the trigger goes before the function
// it depends on.
void TestDatabase::removeFailure(const QString &name, const QString &table) const
{
    if (onServer()) {
        exec(u"DROP TRIGGER %1 ON %2"_s.arg(name, table));
        exec(u"DROP FUNCTION %1()"_s.arg(name));
    } else {
        exec(u"DROP TRIGGER %1"_s.arg(name));
    }
}

// The lock lasts until releaseWriteLock rolls back on the same connection.
void TestDatabase::holdWriteLock(const QString &connectionName)
{
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    if (q.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        // every table of the database held against writes (reads go on), as another program's
        // long write would
        q.exec(u"BEGIN"_s);
        // Gathers every public table into one quoted, comma-separated list for a single LOCK
        // statement.
        q.exec(u"SELECT string_agg(quote_ident(tablename), ', ') FROM pg_tables WHERE schemaname = 'public'"_s);
        q.next();
        const QString tables = q.value(0).toString();
        // Frees the result before q is used again.
        q.finish();
        q.exec(u"LOCK TABLE %1 IN EXCLUSIVE MODE"_s.arg(tables));
    } else {
        // BEGIN IMMEDIATE takes SQLite's write lock at once rather than at the first write.
        q.exec(u"BEGIN IMMEDIATE"_s);
    }
}

void TestDatabase::releaseWriteLock(const QString &connectionName)
{
    // Ending the transaction drops every lock it held.
    QSqlQuery(QSqlDatabase::database(connectionName, false)).exec(u"ROLLBACK"_s);
}

// Locally the database is the home's own local file; on the server it is a fresh copy whose URI is
// written into the home's settings under Lokasi/DBFile.
std::unique_ptr<TestDatabase> TestDatabase::forHome(const QString &home, const QString &settingsFileName)
{
    if (!onServer())
        return std::make_unique<TestDatabase>(Home::localDatabaseFile(home));
    auto db = std::make_unique<TestDatabase>();
    IniFile(Home::configFile(home, settingsFileName)).writeString(u"Lokasi"_s, u"DBFile"_s, db->path());
    return db;
}

QString TestDatabase::joined(const QString &sql, const QString &separator, const QVariantList &values) const
{
    QSqlQuery q = run(sql, values);
    QStringList texts;
    while (q.next())
        texts << (q.isNull(0) ? u"NULL"_s : q.value(0).toString());
    return texts.join(separator);
}

int TestDatabase::count(const QString &table, const QString &where, const QVariantList &values) const
{
    // table and where are pasted into the text; only values are bound.
    QString sql = u"SELECT count(*) FROM "_s + table;
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    return scalar(sql, values).toInt();
}

int TestDatabase::addStudent(const QString &noinduk, const QString &nama, const QString &kelas, const QString &hpsms,
                             const QByteArray &photo)
{
    // Reuses a class of that name or makes one, so several students can share a class.
    QVariant kodekelas = scalar(u"SELECT kodekelas FROM tkelas WHERE namakelas = ?"_s, {kelas});
    if (!kodekelas.isValid()) {
        exec(u"INSERT INTO tkelas (namakelas) VALUES (?)"_s, {kelas});
        kodekelas = scalar(u"SELECT kodekelas FROM tkelas WHERE namakelas = ?"_s, {kelas});
    }
    exec(u"INSERT INTO tsiswa (noinduk, nama, hpsms, photo_masuk) VALUES (?, ?, ?, ?)"_s,
         {noinduk, nama, hpsms.isEmpty() ? QVariant() : QVariant(hpsms),
          photo.isEmpty() ? QVariant() : QVariant(photo)});
    // The highest kodesiswa is taken as the key of the student just inserted.
    const QVariant kodesiswa = scalar(u"SELECT max(kodesiswa) FROM tsiswa"_s);
    // Puts the student in the class for school year 2 from the constructor's seed and returns the
    // new kodeperiode.
    return scalar(
               u"INSERT INTO tperiode (kodesiswa, kodekelas, kodethnpelajaran) VALUES (?, ?, 2) RETURNING kodeperiode"_s,
               {kodesiswa, kodekelas})
        .toInt();
}
