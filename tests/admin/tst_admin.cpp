#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/queryobject.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode;
    QString output;
};

Run runAdmin(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromUtf8(HADIRAMA_ADMIN_PROGRAM), arguments);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT

private slots:
    // A Saturday: the five school days before it are Monday 7 to Friday 11 December.
    void demoSchoolWithHistory()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"DBFile/Hadirama.mdb"_s);
        const FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(6, 0)));
        const QString connection = u"demo"_s;
        QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        DemoOptions options;
        options.historyDays = 7; // the 1st to the 11th hold nine school days; the latest seven get sheets
        DatabaseFile::create(path, connection, [&](const QString &name) { DemoSchool(name, clock).fill(options); });
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
        QVERIFY(!QFile::exists(path + u".partial"_s));

        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            QueryObject q(u"q"_s, u"check"_s);
            RunQuery(q, u"select * from qrdaftarsiswa"_s);
            QCOMPARE(q.recordCount(), 40);
            QStringList names;
            for (int i = 0; i < q.recordCount(); ++i) {
                names << q.valueAt(i, u"nama"_s).toString();
                QVERIFY(!q.valueAt(i, u"hpsms"_s).toString().isEmpty());
                QImage photo;
                QVERIFY(photo.loadFromData(q.valueAt(i, u"photo_masuk"_s).toByteArray(), "JPEG"));
                QCOMPARE(photo.size(), QSize(120, 150));
            }
            QVERIFY(names.contains(u"Ma'ruf Hidayat"_s));

            RunQuery(q, u"select distinct tgl from tabsenharian order by tgl"_s);
            QStringList days;
            for (int i = 0; i < q.recordCount(); ++i)
                days << q.valueAt(i, 0).toString();
            QCOMPARE(days, (QStringList{u"3"_s, u"4"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s}));

            // the recap's day columns agree with the day rows, and only present days have a time
            RunQuery(q, u"select r.totalabsen, (select count(*) from tabsenharian h join tperiode p on "
                        "p.kodeperiode = h.kodeperiode join tsiswa s on s.kodesiswa = p.kodesiswa where s.noinduk = "
                        "r.noinduk and h.masuk = 1 and h.jam_masuk is not null) from QRHitungRekap r "
                        "where r.bulanthn = 'Desember-2026'"_s);
            QCOMPARE(q.recordCount(), 40);
            int present = 0;
            for (int i = 0; i < q.recordCount(); ++i) {
                QCOMPARE(q.valueAt(i, 0).toInt(), q.valueAt(i, 1).toInt());
                present += q.valueAt(i, 0).toInt();
            }
            QVERIFY(present > 40 * 7 * 3 / 4 && present < 40 * 7);
            RunQuery(q, u"select count(*) from tabsenharian where masuk + sakit + izin + alpha <> 1"_s);
            QCOMPARE(q.valueAt(0, 0).toInt(), 0);
        }
        db.close();
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1 stands for a fresh path, %2 for an existing file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("init") << QStringList{u"init"_s, u"%1"_s} << 0 << u"created an empty attendance database"_s;
        QTest::newRow("demo") << QStringList{u"demo"_s, u"%1"_s, u"--students"_s, u"3"_s} << 0 << u"3 students"_s;
        QTest::newRow("existing file") << QStringList{u"demo"_s, u"%2"_s} << 1 << u"already exists"_s;
        QTest::newRow("no path") << QStringList{u"init"_s} << 2 << u"usage:"_s;
        QTest::newRow("unknown command") << QStringList{u"drop"_s, u"%1"_s} << 2 << u"unknown command 'drop'"_s;
        QTest::newRow("bad count") << QStringList{u"demo"_s, u"%1"_s, u"--students"_s, u"many"_s} << 2
                                   << u"--students takes a whole number"_s;
        QTest::newRow("option of another command")
            << QStringList{u"init"_s, u"%1"_s, u"--history"_s, u"3"_s} << 2 << u"unknown argument '--history'"_s;
    }
    // The language chosen at creation is the one the demo's sheets are written in, and upgrade
    // finds a new database up to date.
    void languageAndUpgrade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Hadirama.mdb"_s);
        const Run made =
            runAdmin({u"demo"_s, path, u"--students"_s, u"3"_s, u"--history"_s, u"20"_s, u"--language"_s, u"en"_s});
        QCOMPARE(made.exitCode, 0);
        const Run upgraded = runAdmin({u"upgrade"_s, path});
        QVERIFY2(upgraded.output.contains(u"is up to date"_s), qPrintable(upgraded.output));
        QCOMPARE(upgraded.exitCode, 0);
        TestDatabase::Connection c(path);
        QSqlQuery q(QSqlDatabase::database(c.name(), false));
        const QString month = QLocale(QLocale::English).standaloneMonthName(QDate::currentDate().month());
        QVERIFY(q.exec(
            u"select (select value from hadirama_setting where name = 'language'), "
            "(select count(*) from tabsenharian where bulanthn not like '%1-%' or jam_masuk like '%.%')"_s.arg(month)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"en"_s);
        QCOMPARE(q.value(1).toInt(), 0); // English month names and times with colons only
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString fresh = dir.filePath(u"new/Hadirama.mdb"_s);
        const QString existing = dir.filePath(u"existing.mdb"_s);
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        for (QString &a : arguments)
            a.replace(u"%1"_s, fresh).replace(u"%2"_s, existing);
        const Run run = runAdmin(arguments);
        QVERIFY2(run.output.contains(says), qPrintable(run.output));
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(QFile::exists(fresh), exitCode == 0);
        QVERIFY(!QFile::exists(fresh + u".partial"_s));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }
};

QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
