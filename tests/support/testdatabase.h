#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <memory>

// A fresh attendance database for one test with the full schema, a school year that is current,
// and helpers to seed the few rows a test needs. Its own connection stays open for checks; the
// programs' connection may open the same database.
//
// The engine is the test run's: an SQLite file in a temporary folder, or, when the environment
// names PostgreSQL (HADIRAMA_TEST_ENGINE=postgresql, HADIRAMA_TEST_POSTGRES=URI of a server's
// maintenance database, as the test suite's throwaway server sets them), a database of its own on
// that server, dropped with the object.
class TestDatabase
{
public:
    // file: an SQLite file to create at that path (whatever the run's engine); empty for a
    // database of the run's engine.
    explicit TestDatabase(const QString &file = {});

    // True when this run's databases are on a PostgreSQL server.
    static bool onServer();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Where the programs find it: the file's path, or the database's URI.
    const QString &path() const { return m_path; }
    const QString &connectionName() const { return m_connectionName; }
    QSqlDatabase db() const;

    // Runs a statement with positional values; throws AppError on failure.
    void exec(const QString &sql, const QVariantList &values = {}) const;
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    int count(const QString &table, const QString &where = {}, const QVariantList &values = {}) const;
    // The first column of every row, as text, joined by separator (the engines' own aggregate
    // functions differ).
    QString joined(const QString &sql, const QString &separator = QStringLiteral(","),
                   const QVariantList &values = {}) const;

    // From now on every `operation` ("insert" or "update") of a row of table fails with message,
    // or only the rows for which condition (SQL over "new") holds; until removeFailure(name).
    void failWrites(const QString &name, const QString &operation, const QString &table, const QString &message,
                    const QString &condition = {}) const;
    void removeFailure(const QString &name, const QString &table) const;

    // Holds the database against writes on the named connection until releaseWriteLock (the SQLite
    // file's write lock; on a server every table's): the database is busy for every other
    // program's write.
    static void holdWriteLock(const QString &connectionName);
    static void releaseWriteLock(const QString &connectionName);

    // The database of a program's home: on SQLite the file the programs look for first
    // (DBFile/Hadirama.mdb); on a server a database of its own whose URI is written to the
    // program's settings file (section Lokasi, key DBFile), where the programs look next.
    static std::unique_ptr<TestDatabase> forHome(const QString &home, const QString &settingsFileName);

    // Adds a student enrolled in the current school year; returns the enrolment key (kodeperiode).
    int addStudent(const QString &noinduk, const QString &nama, const QString &kelas = QStringLiteral("VII A"),
                   const QString &hpsms = {}, const QByteArray &photo = {});

    // Where a new database of the run's engine may be made, made by no one yet: a file path that does
    // not exist, or an empty database on the server (dropped with the object).
    class Empty
    {
    public:
        Empty();
        ~Empty();
        Empty(const Empty &) = delete;
        Empty &operator=(const Empty &) = delete;
        const QString &path() const { return m_path; }

    private:
        QTemporaryDir m_dir;
        QString m_path;
        QString m_serverDatabase;
    };

    // A further connection on a database (file or URI), as another program has it; closed with the
    // object.
    class Connection
    {
    public:
        explicit Connection(const QString &path);
        ~Connection();
        Connection(const Connection &) = delete;
        Connection &operator=(const Connection &) = delete;
        const QString &name() const { return m_name; }

    private:
        QString m_name;
    };

private:
    QSqlQuery run(const QString &sql, const QVariantList &values) const;

    QTemporaryDir m_dir;
    QString m_path;
    QString m_connectionName;
    QString m_serverDatabase; // the database made on the server, dropped at the end
};
