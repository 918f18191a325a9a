#pragma once

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "common/home.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A program home in a temporary folder whose DBFile/Hadirama.mdb holds a demo school of the given
// size without photos (and the sheets of its latest historyDays school days); more, when given,
// runs on the new database's connection before it is closed.
inline std::unique_ptr<QTemporaryDir> makeDemoHome(int students, int historyDays, const Clock &clock,
                                                   const std::function<void(const QString &connection)> &more = {})
{
    auto home = std::make_unique<QTemporaryDir>();
    Home::ensureConfigFolder(home->path());
    const QString connection = QStringLiteral("bench-home");
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    DemoOptions options;
    options.students = students;
    options.historyDays = historyDays;
    options.photos = false;
    DatabaseFile::create(Home::localDatabaseFile(home->path()), connection, [&](const QString &name) {
        DemoSchool(name, clock).fill(options);
        if (more)
            more(name);
    });
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
    return home;
}

// A demo school's database in a temporary folder, left open on its own connection while the
// benchmark measures it.
struct DemoSchoolDatabase
{
    ~DemoSchoolDatabase()
    {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    QTemporaryDir dir;
    QString connection;
    int students = 0;
};

// A demo school of options.students students on the connection named; more, when given, runs on
// it once the school is filled.
inline std::unique_ptr<DemoSchoolDatabase>
makeDemoSchoolDatabase(const QString &connection, const DemoOptions &options, const Clock &clock,
                       const std::function<void(const QString &connection)> &more = {})
{
    auto school = std::make_unique<DemoSchoolDatabase>();
    school->students = options.students;
    school->connection = connection;
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    DatabaseFile::create(school->dir.filePath(QStringLiteral("Hadirama.mdb")), connection, [&](const QString &name) {
        DemoSchool(name, clock).fill(options);
        if (more)
            more(name);
    });
    return school;
}
