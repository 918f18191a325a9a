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
