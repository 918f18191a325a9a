/*
 * Checks IniFile reading and writing on files in temporary folders, plus the Home calls that make
 * the Config folder and pick the home folder. Each test writes its own file with writeFile and
 * drives one IniFile through readString or writeString. It then compares either the value read
 * back or the file's exact bytes, read with readFile.
 */
#include "common/apperror.h"
#include "common/home.h"
#include "common/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A failed open fails the test through QVERIFY, which returns from this helper only; the calling
// test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
// A missing or unreadable file gives empty bytes, so comparisons show an absent file as empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The first section has Windows line ends and blanks around "=". The second section
        // repeats the key with another value, which shows the lookup stays in the section asked
        // for.
        const QByteArray file = "[Lokasi]\r\nDBFile = /data/Hadirama.mdb\r\n[Other]\nDBFile=/wrong\n";
        QTest::newRow("exact") << file << u"Lokasi"_s << u"DBFile"_s << u"/data/Hadirama.mdb"_s;
        QTest::newRow("any case") << file << u"LOKASI"_s << u"dbfile"_s << u"/data/Hadirama.mdb"_s;
        QTest::newRow("missing key") << file << u"Lokasi"_s << u"Port"_s << u"default"_s;
        QTest::newRow("missing section") << file << u"Config"_s << u"DBFile"_s << u"default"_s;
        // The quotes are removed and the blanks inside them are kept.
        QTest::newRow("quoted value") << QByteArray("[a]\nk=\" x \"\n") << u"A"_s << u"K"_s << u" x "_s;
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        writeFile(dir.filePath(u"inifile.ini"_s), content);
        QCOMPARE(IniFile(dir.filePath(u"inifile.ini"_s)).readString(section, key, u"default"_s), expected);
    }

    void missingFileReadsDefault()
    {
        QTemporaryDir dir;
        // With no default given the value is empty, and reading does not create the file.
        QCOMPARE(IniFile(dir.filePath(u"none.ini"_s)).readString(u"Lokasi"_s, u"DBFile"_s), QString());
        QVERIFY(!QFile::exists(dir.filePath(u"none.ini"_s)));
    }

    // config.ini written by one program is Config.ini read by the next start.
    void fileNameMatchedWithoutCase()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(u"Config.ini"_s), "[Lokasi]\nDBFile=old\n[Keep]\nA=1\n");
        // Section and key are matched whatever their case, and the file keeps its own spelling of
        // both; the value's outer blanks make it written in quotes.
        IniFile(dir.filePath(u"config.ini"_s)).writeString(u"lokasi"_s, u"dbfile"_s, u" /srv/x.mdb "_s);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"Config.ini"_s});
        // the blanks the operator typed come back as typed
        QCOMPARE(IniFile(dir.filePath(u"Config.ini"_s)).readString(u"Lokasi"_s, u"DBFile"_s), u" /srv/x.mdb "_s);
        QCOMPARE(readFile(dir.filePath(u"Config.ini"_s)),
                 QByteArray("[Lokasi]\nDBFile=\" /srv/x.mdb \"\n[Keep]\nA=1\n"));
    }

    void writeCreatesFileAndSection()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"CModem.ini"_s);
        IniFile ini(path);
        ini.writeString(u"Config"_s, u"Port"_s, u"/dev/ttyUSB0"_s);
        ini.writeString(u"Lokasi"_s, u"DBFile"_s, u"a"_s);
        ini.writeString(u"Config"_s, u"Baud"_s, u"9600"_s);
        // A key for a section already in the file goes after that section's last key. A new
        // section is added at the end, with no blank lines between.
        QCOMPARE(readFile(path), QByteArray("[Config]\nPort=/dev/ttyUSB0\nBaud=9600\n[Lokasi]\nDBFile=a\n"));
    }

    void writeFailure_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("missing folder") << false;
        QTest::newRow("read-only folder") << true;
    }
    void writeFailure()
    {
        QFETCH(bool, readOnlyFolder);
        QTemporaryDir dir;
        QString folder = dir.filePath(u"Config"_s);
        if (readOnlyFolder) {
            QVERIFY(QDir().mkdir(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            if (QFileInfo(folder).isWritable())
                QSKIP("running with rights that ignore folder permissions");
        }
        const QString path = folder + u"/inifile.ini"_s;
        try {
            IniFile(path).writeString(u"Lokasi"_s, u"DBFile"_s, u"x"_s);
            QFAIL("the write should have failed");
        } catch (const AppError &e) {
            // The message names the whole path of the file.
            QCOMPARE(e.message(), u"Unable to write to %1"_s.arg(path));
        }
        QVERIFY(!QFile::exists(path));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void configFolderMadeAtStart()
    {
        QTemporaryDir dir;
        Home::ensureConfigFolder(dir.path());
        QVERIFY(QFileInfo(dir.filePath(u"Config"_s)).isDir());
        // Only the Config folder is made, nothing else in the home.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"Config"_s});
    }

    void homeResolution()
    {
        // The argument, in either form, wins over HADIRAMA_HOME; without one the variable is used
        // as given.
        qputenv("HADIRAMA_HOME", "/tmp/from-env");
        QCOMPARE(Home::resolve({u"prog"_s, u"--home"_s, u"/srv/school"_s}), u"/srv/school"_s);
        QCOMPARE(Home::resolve({u"prog"_s, u"--home=/srv/b/"_s}), u"/srv/b"_s);
        QCOMPARE(Home::resolve({u"prog"_s}), u"/tmp/from-env"_s);
        qunsetenv("HADIRAMA_HOME");
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
