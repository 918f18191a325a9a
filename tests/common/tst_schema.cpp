#include "common/apperror.h"
#include "common/databaselanguage.h"
#include "common/home.h"
#include "common/schema.h"
#include "common/sqliteconnection.h"
#include "common/sqlstatement.h"
#include "common/tfmodul.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An open SQLite file on a connection of its own, closed and removed with the object.
struct Database
{
    explicit Database(const QString &path) : name(u"schema-%1"_s.arg(++serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        QString error;
        if (!SqliteConnection::open(db, path, true, &error))
            throw AppError(error);
    }
    ~Database()
    {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QVariant scalar(const QString &sql) const { return SqlStatement::scalar(name, sql); }
    void run(const QString &sql) const { SqlStatement::run(name, sql).finish(); }

    // Tables, indexes, views and triggers with their statements, in a form that compares.
    QStringList layout() const
    {
        QSqlQuery q = SqlStatement::run(
            name, u"select type || ' ' || name || ': ' || coalesce(sql, '') from sqlite_master order by type, name"_s);
        QStringList items;
        // ALTER TABLE writes an added column into the stored statement with its own spacing
        static const QRegularExpression blanks(u"\\s+"_s);
        while (q.next())
            items << q.value(0).toString().remove(blanks);
        return items;
    }

    static inline int serial = 0;
    QString name;
};

// A database as hadirama-admin made it at layout version 1, with a few rows in every table the
// programs write. monthKeys: the month keys of its recap rows.
void makeVersion1(const Database &db, const QStringList &monthKeys)
{
    QFile file(QStringLiteral(HADIRAMA_FIXTURES) + u"/schema-v1.sqlite.sql"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    for (const QString &statement : Schema::statements(QString::fromUtf8(file.readAll())))
        db.run(statement);
    db.run(u"insert into tisipesan (tgl, jam, nohp, pesan) values ('2026-12-01', '07:00:00', '0812', '1001'), "
           "('2026-12-02', '07:01:00', '0813', 'REKAP 1001')"_s);
    int kode = 0;
    for (const QString &month : monthKeys) {
        ++kode;
        db.run(u"insert into tabsenrekap (kode, kodeperiode, bulanthn, t1) values (%1, %1, '%2', 1)"_s.arg(kode).arg(
            month));
        db.run(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, jam_masuk) "
               "values (%1, %1, 1, '%2', '07:00:00')"_s.arg(kode)
                   .arg(month));
    }
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    // A statement with semicolons of its own stays whole: an SQLite trigger's body, a server
    // function's body between $$ quotes; a server trigger without a body ends at its semicolon.
    void bodiesStayWhole_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("starts");
        QTest::newRow("trigger body") << u"-- a comment\nCREATE TABLE a (x);\nCREATE TRIGGER t AFTER INSERT ON a\n"
                                         "BEGIN\n    UPDATE b SET n = n + 1;\n    SELECT 1;\nEND;\n"
                                         "INSERT INTO a VALUES (1);\n"_s
                                      << QStringList{u"CREATE TABLE"_s, u"CREATE TRIGGER"_s, u"INSERT"_s};
        QTest::newRow("function body")
            << u"CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS $$\n"
               "BEGIN\n    PERFORM 1;\n    RETURN NEW;\nEND;\n$$;\n"
               "CREATE TRIGGER t BEFORE INSERT ON a\n    FOR EACH ROW EXECUTE FUNCTION f();\n"
               "CREATE INDEX i ON a (x);\n"_s
            << QStringList{u"CREATE FUNCTION"_s, u"CREATE TRIGGER"_s, u"CREATE INDEX"_s};
    }
    void bodiesStayWhole()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, starts);
        const QStringList list = Schema::statements(script);
        QCOMPARE(list.size(), starts.size());
        for (int i = 0; i < list.size(); ++i)
            QVERIFY2(list.at(i).startsWith(starts.at(i)) && !list.at(i).endsWith(u';'), qPrintable(list.at(i)));
        QVERIFY(list.at(0).contains(u"RETURN NEW;"_s) || list.at(1).endsWith(u"END"_s));
    }

    void upgradeFromVersion1_data()
    {
        QTest::addColumn<QStringList>("monthKeys");
        QTest::addColumn<QString>("language");
        QTest::newRow("no sheets yet") << QStringList{} << u"id"_s;
        QTest::newRow("indonesian") << QStringList{u"Desember-2026"_s, u"Juni-2026"_s} << u"id"_s;
        QTest::newRow("english") << QStringList{u"December-2026"_s, u"November-2026"_s} << u"en"_s;
        QTest::newRow("only names both languages share")
            << QStringList{u"April-2026"_s, u"September-2026"_s} << u"id"_s;
        QTest::newRow("mixed, mostly english")
            << QStringList{u"December-2026"_s, u"June-2026"_s, u"Desember-2026"_s} << u"en"_s;
        QTest::newRow("any letter case") << QStringList{u"DECEMBER-2026"_s} << u"en"_s;
    }
    // The rows stay, the layout becomes that of a database made new, and the language is the one
    // the stored month keys are written in.
    void upgradeFromVersion1()
    {
        QFETCH(QStringList, monthKeys);
        QFETCH(QString, language);
        QTemporaryDir dir;
        Database old(dir.filePath(u"old.mdb"_s));
        makeVersion1(old, monthKeys);
        QCOMPARE(Schema::version(old.name), 1);

        QCOMPARE(Schema::upgrade(old.name), 1);
        QCOMPARE(Schema::version(old.name), Schema::CurrentVersion);
        QCOMPARE(DatabaseLanguage::read(old.name).name(), language);
        QCOMPARE(old.scalar(u"select count(*) from tabsenrekap"_s).toInt(), monthKeys.size());
        QCOMPARE(old.scalar(u"select count(*) from tabsenharian where jam_masuk = '07:00:00'"_s).toInt(),
                 monthKeys.size());
        QCOMPARE(old.scalar(u"select group_concat(pesan, '|') from tisipesan"_s).toString(), u"1001|REKAP 1001"_s);
        // the log's row count starts from the rows already there, and follows new ones
        QCOMPARE(old.scalar(u"select n from hadirama_rowcount where tablename = 'tisipesan'"_s).toInt(), 2);
        old.run(u"insert into tisipesan (pesan) values ('x')"_s);
        old.run(u"delete from tisipesan where pesan = '1001'"_s);
        QCOMPARE(old.scalar(u"select n from hadirama_rowcount where tablename = 'tisipesan'"_s).toInt(), 2);

        Database fresh(dir.filePath(u"fresh.mdb"_s));
        Schema::create(fresh.name);
        QCOMPARE(old.layout(), fresh.layout());
        QCOMPARE(Schema::upgrade(old.name), Schema::CurrentVersion); // a second run finds nothing to do
    }

    void failingStepLeavesVersion1()
    {
        QTemporaryDir dir;
        Database old(dir.filePath(u"old.mdb"_s));
        makeVersion1(old, {u"Juni-2026"_s});
        const QStringList before = old.layout();
        // A step that does half its work and then fails.
        QFile step(dir.filePath(u"upgrade-2.sql"_s));
        QVERIFY(step.open(QIODevice::WriteOnly));
        step.write("CREATE TABLE hadirama_setting (name VARCHAR(50) PRIMARY KEY, value VARCHAR(255));\n"
                   "INSERT INTO tisipesan (pesan) VALUES ('half');\n"
                   "ALTER TABLE no_such_table ADD COLUMN x INTEGER;\n");
        step.close();
        QVERIFY_THROWS_EXCEPTION(AppError, Schema::upgrade(old.name, dir.path()));
        QCOMPARE(Schema::version(old.name), 1);
        QCOMPARE(old.layout(), before);
        QCOMPARE(old.scalar(u"select count(*) from tisipesan"_s).toInt(), 2);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer version") << u"UPDATE hadirama_schema SET version = 99"_s
                                       << u"this database was made by a newer version of Hadirama"_s;
        QTest::newRow("no version") << u"DROP TABLE hadirama_schema"_s << u"not an attendance database"_s;
    }
    // Neither program writes a layout it does not know: connecting fails, the reason is kept, and
    // the file is left as it was.
    void refused()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QTemporaryDir home;
        QDir().mkpath(Home::databaseFolder(home.path()));
        const QString path = Home::localDatabaseFile(home.path());
        QStringList before;
        {
            Database db(path);
            Schema::create(db.name);
            db.run(setup);
            before = db.layout();
            QVERIFY_THROWS_EXCEPTION(AppError, Schema::upgrade(db.name));
        }
        Tfmodul fmodul(home.path());
        QVERIFY(!fmodul.ConnectDatabase(path));
        QVERIFY(!fmodul.isConnected());
        QVERIFY2(fmodul.lastConnectDetail().contains(message), qPrintable(fmodul.lastConnectDetail()));
        // the operator reads the reason in Indonesian, without the engine's words
        QVERIFY2(!fmodul.lastConnectError().contains(message), qPrintable(fmodul.lastConnectError()));
        Database db(path);
        QCOMPARE(db.layout(), before);
    }

    // A program that opens a version-1 file upgrades it on the way and works on it.
    void connectUpgrades()
    {
        QTemporaryDir home;
        QDir().mkpath(Home::databaseFolder(home.path()));
        const QString path = Home::localDatabaseFile(home.path());
        {
            Database old(path);
            makeVersion1(old, {u"December-2026"_s});
        }
        Tfmodul fmodul(home.path());
        QVERIFY(fmodul.ConnectDatabase(path));
        QCOMPARE(Schema::version(fmodul.ADOConnection1()), Schema::CurrentVersion);
        QCOMPARE(DatabaseLanguage::read(fmodul.ADOConnection1()).monthKey(QDate(2026, 12, 12)), u"December-2026"_s);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
