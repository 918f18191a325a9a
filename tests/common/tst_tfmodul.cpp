#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "common/tfmodul.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QString schoolYearName(const Tfmodul &m)
{
    QSqlQuery q(m.connection());
    if (!q.exec(u"select namathnpelajaran from tthnpelajaran where kodethnpelajaran = 2"_s) || !q.next())
        return {};
    return q.value(0).toString();
}

// A stand-in for the sharing program that writes its arguments, one a line, to a file.
QString recordingScript(const QTemporaryDir &dir)
{
    const QString script = dir.filePath(u"net"_s);
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

QStringList waitForArgs(const QString &file)
{
    for (int i = 0; i < 1000 && !QFile::exists(file); ++i)
        QTest::qWait(10);
    QTest::qWait(20);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestTfmodul : public QObject
{
    Q_OBJECT

private slots:
    void connect_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("reason"); // what the connect panel says
        QTest::newRow("database") << u"database"_s << true << QString();
        QTest::newRow("missing file") << u"missing"_s << false << u"Berkas database tidak ditemukan"_s;
        QTest::newRow("text file") << u"text"_s << false << u"Berkas ini bukan database Hadirama"_s;
        QTest::newRow("empty file") << u"empty"_s << false << u"Berkas ini bukan database Hadirama"_s;
        QTest::newRow("empty path") << u"emptypath"_s << false << u"Lokasi database belum diisi"_s;
        QTest::newRow("folder") << u"folder"_s << false << u"Berkas database tidak ditemukan"_s;
        QTest::newRow("database path with blanks around")
            << u"blanks"_s << false << u"Berkas database tidak ditemukan"_s;
        QTest::newRow("another program's SQLite file")
            << u"foreign"_s << false << u"Berkas ini bukan database Hadirama"_s;
        QTest::newRow("made by a newer version")
            << u"newer"_s << false << u"Database dibuat oleh versi Hadirama yang lebih baru"_s;
        QTest::newRow("read-only file") << u"readonly"_s << false << u"Tidak ada izin menulis"_s;
        QTest::newRow("read-only folder") << u"readonlyfolder"_s << false << u"Tidak ada izin menulis"_s;
    }
    void connect()
    {
        QFETCH(QString, kind);
        QFETCH(bool, expected);
        QFETCH(QString, reason);
        if (kind.startsWith(u"readonly"_s) && ::geteuid() == 0)
            QSKIP("root may write any file");
        QTemporaryDir dir;
        TestDatabase good(dir.filePath(u"good.mdb"_s));
        QString path;
        if (kind == u"database"_s)
            path = good.path();
        else if (kind == u"missing"_s)
            path = dir.filePath(u"missing.mdb"_s);
        else if (kind == u"text"_s)
            writeFile(path = dir.filePath(u"notes.txt"_s), QByteArray("this is not a database\n").repeated(100));
        else if (kind == u"empty"_s)
            writeFile(path = dir.filePath(u"empty.mdb"_s), QByteArray());
        else if (kind == u"folder"_s)
            path = dir.path();
        else if (kind == u"blanks"_s)
            path = u" "_s + good.path() + u" "_s; // used unchanged: no such file
        else if (kind == u"foreign"_s) {
            path = dir.filePath(u"other.sqlite"_s);
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery(other).exec(u"create table notes (x)"_s);
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"other"_s);
        } else if (kind == u"newer"_s) {
            good.exec(u"update hadirama_schema set version = 99"_s);
            path = good.path();
        } else if (kind == u"readonly"_s) {
            path = good.path();
            QFile::setPermissions(path, QFile::ReadOwner);
        } else if (kind == u"readonlyfolder"_s) {
            path = good.path();
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        }
        QFile before(path);
        const QByteArray content = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
        before.close();

        Tfmodul fmodul(dir.path());
        QCOMPARE(fmodul.ConnectDatabase(path), expected);
        QCOMPARE(fmodul.isConnected(), expected);
        if (expected)
            QCOMPARE(schoolYearName(fmodul), u"2026/2027"_s);
        if (kind == u"missing"_s)
            QVERIFY(!QFile::exists(path)); // never created
        if (kind == u"empty"_s)
            QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY2(fmodul.lastConnectError().startsWith(reason), qPrintable(fmodul.lastConnectError()));
        if (!expected && kind != u"newer"_s) {
            // refused as it came: nothing written
            QFile after(path);
            QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), content);
        }
        if (kind == u"foreign"_s)
            QVERIFY(!QFile::exists(path + u"-wal"_s)); // not switched to our journal for good
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // While this program has the database open, another program that opens it and closes again
    // is not its last user: the log and its index stay, with what is not yet checkpointed. (This
    // program's own look at the file's header must not drop its locks on the file.)
    void anotherProgramClosingLeavesTheLog()
    {
        if (TestDatabase::onServer())
            QSKIP("a database file; a server's database has no file");
        QTemporaryDir dir;
        TestDatabase db(dir.filePath(u"Hadirama.mdb"_s));
        Tfmodul fmodul(dir.path());
        QVERIFY(fmodul.ConnectDatabase(db.path()));
        for (int i = 0; i < 3; ++i) // statements, each of which looks at the file
            SqlStatement::run(fmodul.connection().connectionName(),
                              u"update tthnpelajaran set namathnpelajaran = 'X%1' where kodethnpelajaran = 2"_s.arg(i))
                .finish();
        QVERIFY(QFile::exists(db.path() + u"-wal"_s));
        const int status =
            QProcess::execute(u"python3"_s, {u"-c"_s,
                                             u"import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); "
                                             "c.execute('select count(*) from tsiswa').fetchall(); c.close()"_s,
                                             db.path()});
        QCOMPARE(status, 0);
        QVERIFY2(QFile::exists(db.path() + u"-wal"_s), "the other program took itself for the last user");
        QCOMPARE(schoolYearName(fmodul), u"X2"_s);
    }

    void connectSwitchesFiles()
    {
        QTemporaryDir dir;
        TestDatabase a(dir.filePath(u"a.mdb"_s));
        TestDatabase b(dir.filePath(u"b.mdb"_s));
        b.exec(u"update tthnpelajaran set namathnpelajaran = 'B' where kodethnpelajaran = 2"_s);
        Tfmodul fmodul(dir.path());
        QVERIFY(fmodul.ConnectDatabase(a.path()));
        QCOMPARE(schoolYearName(fmodul), u"2026/2027"_s);
        QVERIFY(fmodul.ConnectDatabase(b.path()));
        QCOMPARE(schoolYearName(fmodul), u"B"_s);
        QVERIFY(!fmodul.ConnectDatabase(dir.filePath(u"nothing.mdb"_s)));
        QVERIFY(!fmodul.isConnected()); // the previous connection is closed, not kept
    }

    // A database server takes the place of a file: the connection moves between the engines, and
    // a server that fails says why, without the password.
    void connectToServer_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no server listening")
            << u"postgresql://hadirama:geheim@127.0.0.1:1/hadirama"_s << u"Server database tidak menjawab"_s;
        QTest::newRow("no such database") << u"%1/no_such_database"_s << u"Database tidak ditemukan di server"_s;
        QTest::newRow("no such user") << u"%1/postgres&user=nobody&password=geheim"_s
                                      << u"Server database menolak nama pengguna atau kata sandi"_s;
        QTest::newRow("an empty database") << u"empty"_s << u"Database di server ini bukan database Hadirama"_s;
        QTest::newRow("not a URI") << u"postgresql://[::1"_s << u"Database tidak dapat dibuka"_s;
    }
    void connectToServer()
    {
        QFETCH(QString, uri);
        QFETCH(QString, reason);
        if (!TestDatabase::onServer())
            QSKIP("needs the run's database server");
        QTemporaryDir dir;
        TestDatabase file(dir.filePath(u"a.mdb"_s));
        TestDatabase server;
        server.exec(u"update tthnpelajaran set namathnpelajaran = 'S' where kodethnpelajaran = 2"_s);
        const TestDatabase::Empty empty;
        // the URI of the run's server with another database (its query string stays in place)
        const QString base = server.path().section(u'/', 0, 2);
        const QString query = server.path().section(u'?', 1);
        if (uri == u"empty"_s)
            uri = empty.path();
        else if (uri.contains(u"%1"_s))
            uri = uri.arg(base)
                      .replace(u"/no_such_database"_s, u"/no_such_database?"_s + query)
                      .replace(u"/postgres&"_s, u"/postgres?"_s + query.section(u"&user="_s, 0, 0) + u'&');

        Tfmodul fmodul(dir.path());
        QVERIFY(fmodul.ConnectDatabase(file.path()));
        QVERIFY(fmodul.ConnectDatabase(server.path()));
        QCOMPARE(schoolYearName(fmodul), u"S"_s);
        QVERIFY(fmodul.ConnectDatabase(file.path()));
        QCOMPARE(schoolYearName(fmodul), u"2026/2027"_s);
        QVERIFY(fmodul.ConnectDatabase(server.path()));

        QElapsedTimer took;
        took.start();
        QVERIFY(!fmodul.ConnectDatabase(uri));
        QVERIFY(took.elapsed() < 15000);
        QVERIFY(!fmodul.isConnected());
        QVERIFY2(fmodul.lastConnectError().startsWith(reason), qPrintable(fmodul.lastConnectError()));
        QVERIFY(!fmodul.lastConnectError().contains(u"geheim"_s));
        if (uri == empty.path()) {
            TestDatabase::Connection c(empty.path());
            QSqlQuery q(QSqlDatabase::database(c.name(), false));
            QVERIFY(q.exec(u"SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"_s) &&
                    q.next());
            QCOMPARE(q.value(0).toInt(), 0); // refused as it is
        }
    }

    // A password need not stand in the settings file: libpq takes it from PGPASSWORD or from the
    // password file as well. A refused password says so, and no password is ever shown.
    void serverPasswords_data()
    {
        QTest::addColumn<QString>("given"); // in the URI: "" or "&password=..."
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QByteArray>("passwordFile");
        QTest::addColumn<bool>("connects");
        QTest::newRow("none") << QString() << QByteArray() << QByteArray() << false;
        QTest::newRow("in the URI") << u"&password=rahasia-123"_s << QByteArray() << QByteArray() << true;
        QTest::newRow("PGPASSWORD") << QString() << QByteArray("rahasia-123") << QByteArray() << true;
        QTest::newRow("password file") << QString() << QByteArray()
                                       << QByteArray("*:*:*:hadirama_password:rahasia-123\n") << true;
        QTest::newRow("wrong") << u"&password=salah-456"_s << QByteArray() << QByteArray() << false;
    }
    void serverPasswords()
    {
        QFETCH(QString, given);
        QFETCH(QByteArray, environment);
        QFETCH(QByteArray, passwordFile);
        QFETCH(bool, connects);
        if (!TestDatabase::onServer())
            QSKIP("needs the run's database server");
        TestDatabase server;
        server.exec(u"DROP ROLE IF EXISTS hadirama_password"_s);
        server.exec(u"CREATE ROLE hadirama_password LOGIN PASSWORD 'rahasia-123'"_s);
        server.exec(u"GRANT ALL ON ALL TABLES IN SCHEMA public TO hadirama_password"_s);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"pgpass"_s);
        writeFile(file, passwordFile);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", file.toLocal8Bit());
        if (environment.isEmpty())
            qunsetenv("PGPASSWORD");
        else
            qputenv("PGPASSWORD", environment);

        Tfmodul fmodul(dir.path());
        const QString uri =
            QString(server.path()).replace(u"user=hadirama_test"_s, u"user=hadirama_password"_s) + given;
        const bool connected = fmodul.ConnectDatabase(uri);
        qunsetenv("PGPASSWORD");
        qunsetenv("PGPASSFILE");
        QVERIFY2(connected == connects, qPrintable(fmodul.lastConnectError()));
        if (connects) {
            QCOMPARE(schoolYearName(fmodul), u"2026/2027"_s);
        } else {
            QVERIFY2(fmodul.lastConnectError().startsWith(u"Server database menolak nama pengguna atau kata sandi"_s),
                     qPrintable(fmodul.lastConnectError()));
            QVERIFY(!fmodul.lastConnectError().contains(u"salah-456"_s));
        }
        fmodul.connection().close();
        server.exec(u"REVOKE ALL ON ALL TABLES IN SCHEMA public FROM hadirama_password"_s);
        server.exec(u"DROP ROLE hadirama_password"_s);
    }

    // What may be shown of a location: a password never.
    void shownLocation_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file") << u"/srv/Hadirama.mdb"_s << u"/srv/Hadirama.mdb"_s;
        QTest::newRow("no password") << u"postgresql://guru@server/hadirama"_s
                                     << u"postgresql://guru@server/hadirama"_s;
        QTest::newRow("password") << u"postgresql://guru:rahasia@server:5432/hadirama?sslmode=require"_s
                                  << u"postgresql://guru:***@server:5432/hadirama?sslmode=require"_s;
        QTest::newRow("password parameter")
            << u"postgres://server/hadirama?user=guru&password=rahasia&sslmode=require"_s
            << u"postgres://server/hadirama?user=guru&password=***&sslmode=require"_s;
        QTest::newRow("not readable as a URI")
            << u"postgresql://guru:rahasia@server:port/x"_s << u"postgresql://***@server:port/x"_s;
    }
    void shownLocation()
    {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        QCOMPARE(DatabaseConnection::shown(location), shown);
    }

    void startupPath_data()
    {
        QTest::addColumn<bool>("localFile");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("expected"); // "local" for the local database file
        QTest::addColumn<bool>("shared");
        QTest::newRow("local file wins over settings")
            << true << QByteArray("[Lokasi]\nDBFile=/elsewhere.mdb\n") << u"local"_s << true;
        QTest::newRow("settings when no local file")
            << false << QByteArray("[LOKASI]\ndbfile=/srv/x.mdb\n") << u"/srv/x.mdb"_s << false;
        QTest::newRow("nothing at all") << false << QByteArray() << QString() << false;
    }
    void startupPath()
    {
        QFETCH(bool, localFile);
        QFETCH(QByteArray, settings);
        QFETCH(QString, expected);
        QFETCH(bool, shared);
        QTemporaryDir home;
        Home::ensureConfigFolder(home.path());
        if (!settings.isEmpty())
            writeFile(home.filePath(u"Config/inifile.ini"_s), settings);
        Tfmodul fmodul(home.path());
        std::unique_ptr<TestDatabase> local;
        if (localFile)
            local = std::make_unique<TestDatabase>(fmodul.localDatabaseFile());
        fmodul.setShareProgram(recordingScript(home));

        const QString path = fmodul.StartupDatabasePath(u"inifile.ini"_s, true);
        QCOMPARE(path, expected == u"local"_s ? home.filePath(u"DBFile/Hadirama.mdb"_s) : expected);
        if (shared) {
            const QStringList args = waitForArgs(home.filePath(u"net.args"_s));
            QCOMPARE(args, (QStringList{u"usershare"_s, u"add"_s, u"Hadirama"_s, home.filePath(u"DBFile"_s),
                                        u"Hadirama"_s, u"Everyone:F"_s, u"guest_ok=y"_s}));
        } else {
            QTest::qWait(50);
            QVERIFY(!QFile::exists(home.filePath(u"net.args"_s)));
        }
        // the stored path is left as it was
        QCOMPARE(QFile(home.filePath(u"Config/inifile.ini"_s)).size(), qint64(settings.size()));
    }

    void missingShareProgramGoesUnnoticed()
    {
        QTemporaryDir home;
        Tfmodul fmodul(home.path());
        TestDatabase local(fmodul.localDatabaseFile());
        fmodul.setShareProgram(home.filePath(u"no-such-net"_s));
        QCOMPARE(fmodul.StartupDatabasePath(u"inifile.ini"_s, true), fmodul.localDatabaseFile());
        fmodul.setShareProgram(QString()); // a machine without Samba at all
        fmodul.ShareDatabaseFolder();
        QVERIFY(fmodul.ConnectDatabase(fmodul.localDatabaseFile()));
    }

    void storedPathIsReadBack()
    {
        QTemporaryDir home;
        Home::ensureConfigFolder(home.path());
        Tfmodul fmodul(home.path());
        fmodul.StoreDatabasePath(u"config.ini"_s, u"  /net/Hadirama/Hadirama.mdb "_s);
        QCOMPARE(fmodul.StartupDatabasePath(u"Config.ini"_s, false), u"  /net/Hadirama/Hadirama.mdb "_s);

        QTemporaryDir bare; // no Config folder: the write is refused with the platform's message
        Tfmodul other(bare.path());
        try {
            other.StoreDatabasePath(u"inifile.ini"_s, u"/x.mdb"_s);
            QFAIL("the write should have failed");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), u"Unable to write to %1"_s.arg(bare.filePath(u"Config/inifile.ini"_s)));
        }
    }

    // A settings file holding a server's password is its owner's alone.
    void passwordKeptPrivate_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("ownerOnly");
        QTest::newRow("a server's password") << u"postgresql://hadirama:rahasia@server/hadirama"_s << true;
        QTest::newRow("a server without one") << u"postgresql://hadirama@server/hadirama"_s << false;
        QTest::newRow("a file") << u"/srv/sekolah/DBFile/Hadirama.mdb"_s << false;
    }
    void passwordKeptPrivate()
    {
        QFETCH(QString, location);
        QFETCH(bool, ownerOnly);
        QTemporaryDir home;
        Home::ensureConfigFolder(home.path());
        Tfmodul fmodul(home.path());
        fmodul.StoreDatabasePath(u"Config.ini"_s, location);
        const QFileDevice::Permissions others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        const QFileDevice::Permissions mode = QFile::permissions(fmodul.settingsFile(u"Config.ini"_s));
        QCOMPARE((mode & others) == 0, ownerOnly);
    }

    // Databases made in a folder the group may write (a home shared by the staff, 2775) are the
    // group's to write too, their write-ahead log and its index included; elsewhere they stay as
    // the engine makes them.
    void sharedFolderFiles_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("groupWrites");
        QTest::newRow("shared folder") << 02775 << true;
        QTest::newRow("private folder") << 0755 << false;
    }
    void sharedFolderFiles()
    {
        QFETCH(int, folderMode);
        QFETCH(bool, groupWrites);
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(folderMode)) == 0);
        const QString path = dir.filePath(u"Hadirama.mdb"_s);
        {
            TestDatabase db(path); // made as hadirama-admin makes one, and written (the log appears)
            db.exec(u"insert into tkelas (kodekelas, namakelas) values (1, 'VII A')"_s);
            for (const QString &file : {path, path + u"-wal"_s, path + u"-shm"_s}) {
                QVERIFY2(QFile::exists(file), qPrintable(file));
                QCOMPARE(bool(QFile::permissions(file) & QFileDevice::WriteGroup), groupWrites);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTfmodul)
#include "tst_tfmodul.moc"
