#pragma once

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "common/home.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using MoreData = std::function<void(const QString &connection)>;

// Creates a demo school at path on the connection named (a new SQLite connection, left open);
// more, when given, runs on it once the school is filled, in the same transaction.
inline void createDemoSchool(const QString &path, const QString &connection, const DemoOptions &options,
                             const Clock &clock, const MoreData &more)
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    DatabaseFile::create(path, connection, [&](const QString &name) {
        DemoSchool(name, clock).fill(options);
        if (more)
            more(name);
    });
}

inline void closeConnection(const QString &connection)
{
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

// A program home in a temporary folder whose DBFile/Hadirama.mdb holds a demo school of the given
// size without photos (and the sheets of its latest historyDays school days); more, when given,
// runs on the new database's connection before it is closed.
inline std::unique_ptr<QTemporaryDir> makeDemoHome(int students, int historyDays, const Clock &clock,
                                                   const MoreData &more = {})
{
    auto home = std::make_unique<QTemporaryDir>();
    Home::ensureConfigFolder(home->path());
    DemoOptions options;
    options.students = students;
    options.historyDays = historyDays;
    options.photos = false;
    const QString connection = QStringLiteral("bench-home");
    createDemoSchool(Home::localDatabaseFile(home->path()), connection, options, clock, more);
    closeConnection(connection);
    return home;
}

// A demo school's database in a temporary folder, left open on its own connection while the
// benchmark measures it.
struct DemoSchoolDatabase
{
    ~DemoSchoolDatabase() { closeConnection(connection); }
    QTemporaryDir dir;
    QString connection;
    int students = 0;
};

// A demo school of options.students students on the connection named; more, when given, runs on
// it once the school is filled.
inline std::unique_ptr<DemoSchoolDatabase> makeDemoSchoolDatabase(const QString &connection, const DemoOptions &options,
                                                                  const Clock &clock, const MoreData &more = {})
{
    auto school = std::make_unique<DemoSchoolDatabase>();
    school->students = options.students;
    school->connection = connection;
    createDemoSchool(school->dir.filePath(QStringLiteral("Hadirama.mdb")), connection, options, clock, more);
    return school;
}
