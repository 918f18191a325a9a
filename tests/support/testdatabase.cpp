#include "support/testdatabase.h"

#include "common/apperror.h"
#include "common/schema.h"
#include "common/sqliteconnection.h"
#include "common/sqlstatement.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
std::atomic<int> counter{0};
}

TestDatabase::TestDatabase(const QString &file)
{
    m_path = file.isEmpty() ? m_dir.filePath(u"Hadirama.mdb"_s) : file;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_connectionName = u"testdb-%1"_s.arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    QString error;
    if (!SqliteConnection::open(db, m_path, true, &error))
        throw AppError(error);
    Schema::create(m_connectionName);
    exec(u"INSERT INTO tthnpelajaran (kodethnpelajaran, namathnpelajaran) VALUES (1, '2025/2026'), (2, '2026/2027')"_s);
    exec(u"INSERT INTO tsthnpelajaran (kode, kodethnpelajaran) VALUES (1, 2)"_s);
}

TestDatabase::Connection::Connection(const QString &path) : m_name(u"testdb-%1"_s.arg(++counter))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    QString error;
    if (!SqliteConnection::open(db, path, false, &error))
        throw AppError(error);
}

TestDatabase::Connection::~Connection()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

TestDatabase::~TestDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase TestDatabase::db() const
{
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
    return q.next() ? q.value(0) : QVariant();
}

int TestDatabase::count(const QString &table, const QString &where, const QVariantList &values) const
{
    QString sql = u"SELECT count(*) FROM "_s + table;
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    return scalar(sql, values).toInt();
}

int TestDatabase::addStudent(const QString &noinduk, const QString &nama, const QString &kelas, const QString &hpsms,
                             const QByteArray &photo)
{
    QVariant kodekelas = scalar(u"SELECT kodekelas FROM tkelas WHERE namakelas = ?"_s, {kelas});
    if (!kodekelas.isValid()) {
        exec(u"INSERT INTO tkelas (namakelas) VALUES (?)"_s, {kelas});
        kodekelas = scalar(u"SELECT kodekelas FROM tkelas WHERE namakelas = ?"_s, {kelas});
    }
    exec(u"INSERT INTO tsiswa (noinduk, nama, hpsms, photo_masuk) VALUES (?, ?, ?, ?)"_s,
         {noinduk, nama, hpsms.isEmpty() ? QVariant() : QVariant(hpsms),
          photo.isEmpty() ? QVariant() : QVariant(photo)});
    const QVariant kodesiswa = scalar(u"SELECT max(kodesiswa) FROM tsiswa"_s);
    exec(u"INSERT INTO tperiode (kodesiswa, kodekelas, kodethnpelajaran) VALUES (?, ?, 2)"_s, {kodesiswa, kodekelas});
    return scalar(u"SELECT max(kodeperiode) FROM tperiode"_s).toInt();
}
