#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

// A fresh attendance database for one test: a file in a temporary folder with the full schema,
// a school year that is current, and helpers to seed the few rows a test needs. Its own
// connection stays open for checks; the programs' connection may open the same file.
class TestDatabase
{
public:
    // file: where to create it; empty for a file in a temporary folder of its own.
    explicit TestDatabase(const QString &file = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const QString &path() const { return m_path; }
    const QString &connectionName() const { return m_connectionName; }
    QSqlDatabase db() const;

    // Runs a statement with positional values; throws AppError on failure.
    void exec(const QString &sql, const QVariantList &values = {}) const;
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    int count(const QString &table, const QString &where = {}, const QVariantList &values = {}) const;

    // Adds a student enrolled in the current school year; returns the enrolment key (kodeperiode).
    int addStudent(const QString &noinduk, const QString &nama, const QString &kelas = QStringLiteral("VII A"),
                   const QString &hpsms = {}, const QByteArray &photo = {});

    // A further connection on a database file, as another program has it; closed with the object.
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
};
