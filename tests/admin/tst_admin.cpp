/*
 * Tests the admin command-line program in two ways. runProgram starts the built binary as a child
 * process, for exit codes, argument parsing, signals and file limits as a shell would see them.
 * runAdmin calls AdminCommands::run inside the test process and captures its streams. initTestCase
 * builds one small demo school, and each test copies it into its own temporary folder, so a
 * command that writes never affects another test. schoolContent snapshots the school's core tables
 * to tell whether a command changed anything, and databaseContent dumps every copied table to
 * compare databases across engines. Some tests run only against a file and others only against a
 * server, as TestDatabase::onServer decides.
 */
#include "admin/admincommands.h"
#include "admin/databasecopy.h"
#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "support/testdatabase.h"
#include "widgets/queryobject.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// exitCode is -1 when the child process did not end normally; output holds everything the command
// wrote.
struct Run
{
    int exitCode;
    QString output;
};

// The program run as a process: its exit status and all it wrote.
Run runProgram(const QStringList &arguments)
{
    QProcess p;
    // Merged channels put error messages into the same text as normal output, so a row's expected
    // words may come from either channel.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromUtf8(HADIRAMA_ADMIN_PROGRAM), arguments);
    p.waitForFinished(60000);
    // A crash or a kill counts as -1, so it can never match an expected exit code of 0, 1 or 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// A command run in this process, as the program runs it: its exit status, what it told and its
// errors.
Run runAdmin(const QStringList &arguments)
{
    // Both streams are kept apart and joined at the end: all told text comes before all error
    // text. An expected message therefore has to lie inside one stream.
    QString told, errors;
    QTextStream out(&told), err(&errors);
    SystemClock clock;
    // The program name is prepended as argv[0], since run parses the list exactly as the binary
    // would receive it.
    const int status = AdminCommands::run(QStringList{u"hadirama-admin"_s} + arguments, clock, out, err);
    // QTextStream buffers its writes; without these flushes the strings could still miss the last
    // lines.
    out.flush();
    err.flush();
    return {status, told + errors};
}

// What hadirama-admin keeps of a school: years, the current one, classes, students, enrolments, who
// joined and left, and the homeroom teachers.
QString schoolContent(const QString &path)
{
    // The connection is fetched by name with open set to false, so Qt is not asked to open it a
    // second time.
    TestDatabase::Connection c(path);
    QSqlQuery q(QSqlDatabase::database(c.name(), false));
    QStringList rows;
    // Only these tables, and only four columns of tsiswa, count as school content. A command that
    // changes other student columns, or the attendance rows, is not seen as changing the school.
    for (const QString &sql :
         {u"SELECT * FROM tthnpelajaran ORDER BY 1"_s, u"SELECT * FROM tsthnpelajaran ORDER BY 1"_s,
          u"SELECT * FROM tkelas ORDER BY 1"_s, u"SELECT kodesiswa, noinduk, nama, hpsms FROM tsiswa ORDER BY 1"_s,
          u"SELECT * FROM tperiode ORDER BY 1"_s, u"SELECT * FROM tmutasi ORDER BY 1"_s,
          u"SELECT * FROM twalikelas ORDER BY 1, 2"_s}) {
        // A failed statement simply adds no rows; the blank separator line is still written after
        // it.
        q.exec(sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            rows << row.join(u'|');
        }
        // A blank line after each table, so a row cannot move from one table to the next without
        // the snapshot changing.
        rows << QString();
    }
    return rows.join(u'\n');
}

// Every row of every table a copy carries, one line per row; photos as hexadecimal digits.
QString databaseContent(const QString &path)
{
    TestDatabase::Connection c(path);
    QSqlQuery q(QSqlDatabase::database(c.name(), false));
    QStringList rows;
    // The same table list the copy command carries, so this dump covers exactly what a copy has to
    // reproduce.
    for (const QString &table : DatabaseCopy::tables()) {
        // The error text is returned instead of content, so the comparison fails and prints why.
        if (!q.exec(u"SELECT * FROM %1 ORDER BY 1"_s.arg(table)))
            return q.lastError().text();
        rows << table;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // NULL is written as a word so it differs from an empty string. Bytes are written
                // as hex so photos compare as text. Doubles go through QString::number, so 1.0
                // from one engine and 1 from the other both print as "1".
                row << (v.isNull()                            ? u"NULL"_s
                        : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                        : v.typeId() == QMetaType::Double     ? QString::number(v.toDouble())
                                                              : v.toString());
            }
            rows << row.join(u'|');
        }
    }
    return rows.join(u'\n');
}

QString fixture(const QString &name)
{
    // HADIRAMA_FIXTURES is a build-time string: the folder of the test fixtures.
    return QString::fromUtf8(HADIRAMA_FIXTURES) + u'/' + name;
}

} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_school; // six students in six classes with sheets of 7 to 11 December 2026

    // A copy of the demo school for one test.
    QString schoolCopy(const QTemporaryDir &dir)
    {
        // The copy always gets the same file name inside the given folder.
        const QString path = dir.filePath(u"Hadirama.mdb"_s);
        // QFile::copy fails when the target exists or cannot be written; the empty path then fails
        // each caller's QVERIFY.
        if (!QFile::copy(m_school, path))
            return {};
        return path;
    }

private slots:
    // Builds the shared school once, with a fixed clock so its content does not depend on the day
    // of the run, six students, five days of history and no photos.
    void initTestCase()
    {
        m_school = m_dir.filePath(u"school.mdb"_s);
        const FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(6, 0)));
        const QString connection = u"school"_s;
        // The connection name is handed to DatabaseFile::create, whose callback fills the schema
        // through it.
        QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        DemoOptions options;
        options.students = 6;
        options.historyDays = 5;
        options.photos = false;
        DatabaseFile::create(m_school, connection, [&](const QString &name) { DemoSchool(name, clock).fill(options); });
        // Closed and removed before any test copies the file, so that no connection of this
        // process still holds it.
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }

    // A Saturday: the five school days before it are Monday 7 to Friday 11 December.
    void demoSchoolWithHistory()
    {
        // Checks the demo's defaults: with only historyDays set, the school has 40 students, each
        // with a phone and a 120 by 150 JPEG photo.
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
        // The demo is first built under a ".partial" name, which must not remain once the database
        // is done.
        QVERIFY(!QFile::exists(path + u".partial"_s));

        // A separate connection, opened after the building one was removed, reads the finished
        // file as any later user would.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            QueryObject q(u"q"_s, u"check"_s);
            runQuery(q, u"select * from qrdaftarsiswa"_s);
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

            // tgl holds the day of the month as text. Seven school days are expected, with the
            // weekend between the two weeks left out.
            runQuery(q, u"select distinct tgl from tabsenharian order by tgl"_s);
            QStringList days;
            for (int i = 0; i < q.recordCount(); ++i)
                days << q.valueAt(i, 0).toString();
            QCOMPARE(days, (QStringList{u"3"_s, u"4"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s}));

            // the recap's day columns agree with the day rows, and only present days have a time
            runQuery(q, u"select r.totalabsen, (select count(*) from tabsenharian h join tperiode p on "
                        "p.kodeperiode = h.kodeperiode join tsiswa s on s.kodesiswa = p.kodesiswa where s.noinduk = "
                        "r.noinduk and h.masuk = 1 and h.jam_masuk is not null) from QRHitungRekap r "
                        "where r.bulanthn = 'Desember-2026'"_s);
            // One recap row per student for the month, the same 40 as the roster.
            QCOMPARE(q.recordCount(), 40);
            int present = 0;
            for (int i = 0; i < q.recordCount(); ++i) {
                QCOMPARE(q.valueAt(i, 0).toInt(), q.valueAt(i, 1).toInt());
                present += q.valueAt(i, 0).toInt();
            }
            // The demo mixes presence and absence: with 40 students over 7 days, the present count
            // must exceed 40 × 7 × 3 / 4 = 210 and stay under the full 280.
            QVERIFY(present > 40 * 7 * 3 / 4 && present < 40 * 7);
            // Every day row carries exactly one of the four statuses; a row with none or with two
            // would make this count non-zero.
            runQuery(q, u"select count(*) from tabsenharian where masuk + sakit + izin + alpha <> 1"_s);
            QCOMPARE(q.valueAt(0, 0).toInt(), 0);
        }
        db.close();
    }

    // Exit codes in this table: 0 for success, 1 when the command fails on its input, 2 when the
    // arguments themselves are wrong.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1 stands for a fresh path, %2 for an existing file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("init") << QStringList{u"init"_s, u"%1"_s} << 0 << u"created an empty attendance database"_s;
        QTest::newRow("demo") << QStringList{u"demo"_s, u"%1"_s, u"--students"_s, u"3"_s} << 0 << u"3 students"_s;
        // The existing file is refused with 1, and commandLine checks that its content is left
        // untouched.
        QTest::newRow("existing file") << QStringList{u"demo"_s, u"%2"_s} << 1 << u"already exists"_s;
        QTest::newRow("no path") << QStringList{u"init"_s} << 2 << u"see 'hadirama-admin init --help'"_s;
        QTest::newRow("unknown command") << QStringList{u"drop"_s, u"%1"_s} << 2 << u"unknown command 'drop'"_s;
        QTest::newRow("bad count") << QStringList{u"demo"_s, u"%1"_s, u"--students"_s, u"many"_s} << 2
                                   << u"--students takes a whole number"_s;
        // --history belongs to demo, so init rejects it as an argument it does not know.
        QTest::newRow("option of another command")
            << QStringList{u"init"_s, u"%1"_s, u"--history"_s, u"3"_s} << 2 << u"unknown argument '--history'"_s;
    }
    // The language chosen at creation is the one the demo's sheets are written in, and upgrade
    // finds a new database up to date.
    void languageAndUpgrade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Hadirama.mdb"_s);
        // --history 20 makes sheets over many days, so the language check below covers many rows.
        const Run made =
            runAdmin({u"demo"_s, path, u"--students"_s, u"3"_s, u"--history"_s, u"20"_s, u"--language"_s, u"en"_s});
        QCOMPARE(made.exitCode, 0);
        const Run upgraded = runAdmin({u"upgrade"_s, path});
        QVERIFY2(upgraded.output.contains(u"is up to date"_s), qPrintable(upgraded.output));
        QCOMPARE(upgraded.exitCode, 0);
        TestDatabase::Connection c(path);
        QSqlQuery q(QSqlDatabase::database(c.name(), false));
        // runAdmin uses SystemClock, so the demo's sheets belong to the real current month, named
        // here in English.
        const QString month = QLocale(QLocale::English).standaloneMonthName(QDate::currentDate().month());
        // The count is 0 only if every row's month starts with the English month name and a dash,
        // and no time of arrival contains a dot.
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
        // The fresh path sits in a folder that does not exist yet; on success the command must
        // create it.
        const QString fresh = dir.filePath(u"new/Hadirama.mdb"_s);
        const QString existing = dir.filePath(u"existing.mdb"_s);
        {
            // A file with known content that every row must leave exactly as it was, whatever the
            // command did.
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        for (QString &a : arguments)
            a.replace(u"%1"_s, fresh).replace(u"%2"_s, existing);
        // The real binary, so argument errors are judged by the exit code a shell would see.
        const Run run = runProgram(arguments);
        QVERIFY2(run.output.contains(says), qPrintable(run.output));
        QCOMPARE(run.exitCode, exitCode);
        // The database exists exactly when the command succeeded; a failing row must not leave a
        // half-made file.
        QCOMPARE(QFile::exists(fresh), exitCode == 0);
        QVERIFY(!QFile::exists(fresh + u".partial"_s));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    void schoolCommands_data()
    {
        // %db stands for a copy of the demo school, %out for a fresh folder, %junk for a file that
        // is no database, %fixtures for the tests' fixtures.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // The row's expected exit code and the text its output must contain.
        QTest::addColumn<bool>("changes"); // whether the school's years, classes or students change

        // Reused by the dry-run row and the photo-folder row.
        const QStringList import = {u"import"_s, u"%db"_s, u"%fixtures/roster-excel.csv"_s, u"--year"_s,
                                    u"2026/2027"_s};
        QTest::newRow("import") << import << 0
                                << u"imported roster-excel.csv into 2026/2027: 1 new, 0 re-enrolled, 3 updated, 1 "
                                   "moved class, 3 not in the file, 0 unchanged"_s
                                << true;
        // The dry run reports the same counts as a real import but must leave the school
        // unchanged.
        QTest::newRow("import, dry run") << import + QStringList{u"--dry-run"_s} << 0
                                         << u"dry run, nothing was written: roster-excel.csv gives 2026/2027: 1 new"_s
                                         << false;
        // Both problem rows read the same file: this one looks for the first problem's line, the
        // next one for the total, and nothing is written.
        QTest::newRow("import with problems")
            << QStringList{u"import"_s, u"%db"_s, u"%fixtures/roster-problems.csv"_s, u"--year"_s, u"2026/2027"_s} << 1
            << u"roster-problems.csv line 3: no name"_s << false;
        QTest::newRow("import, the problems counted")
            << QStringList{u"import"_s, u"%db"_s, u"%fixtures/roster-problems.csv"_s, u"--year"_s, u"2026/2027"_s} << 1
            << u"nothing was imported: 4 problems in roster-problems.csv"_s << false;
        QTest::newRow("import without a year") << QStringList{u"import"_s, u"%db"_s, u"%fixtures/roster-excel.csv"_s}
                                               << 2 << u"import needs --year"_s << false;
        QTest::newRow("import, a year written otherwise")
            << QStringList{u"import"_s, u"%db"_s, u"%fixtures/roster-excel.csv"_s, u"--year"_s, u"2026-2027"_s} << 2
            << u"2026-2027 is not a school year: write it as 2026/2027"_s << false;
        QTest::newRow("import without a roster") << QStringList{u"import"_s, u"%db"_s, u"--year"_s, u"2026/2027"_s} << 2
                                                 << u"import needs a roster file"_s << false;
        QTest::newRow("import of a missing roster")
            << QStringList{u"import"_s, u"%db"_s, u"%out/none.csv"_s, u"--year"_s, u"2026/2027"_s} << 1
            << u"cannot read"_s << false;
        QTest::newRow("import into a file that is no database")
            << QStringList{u"import"_s, u"%junk"_s, u"%fixtures/roster-excel.csv"_s, u"--year"_s, u"2026/2027"_s} << 1
            << u"cannot open"_s << false;
        // A photo folder that is missing fails the whole import before anything is written, so
        // changes is false.
        QTest::newRow("import, a photo folder that is not there")
            << import + QStringList{u"--photos"_s, u"%out/foto"_s} << 1 << u"the photo folder"_s << false;
        QTest::newRow("years") << QStringList{u"year"_s, u"%db"_s} << 0 << u"2026/2027\t6 students\tcurrent\n"_s
                               << false;
        // --create is needed to make a year that is not there; without it the next row is refused
        // and the known years are listed.
        QTest::newRow("a new current year")
            << QStringList{u"year"_s, u"%db"_s, u"--current"_s, u"2027/2028"_s, u"--create"_s} << 0
            << u"2027/2028 was made and is now the current school year (it was 2026/2027)"_s << true;
        QTest::newRow("a current year mistyped is not made")
            << QStringList{u"year"_s, u"%db"_s, u"--current"_s, u"2062/2063"_s} << 1
            << u"the database has no school year 2062/2063 (it has 2025/2026, 2026/2027); give --create to make it"_s
            << false;
        QTest::newRow("students") << QStringList{u"students"_s, u"%db"_s} << 0
                                  << u"1004\tMa'ruf Hidayat\tVIII B\t0812"_s << false;
        QTest::newRow("students of a year that is not there")
            << QStringList{u"students"_s, u"%db"_s, u"--year"_s, u"2030/2031"_s} << 1
            << u"the database has no school year 2030/2031"_s << false;
        // Paths under %out starting with /siswa or /rekap are checked by schoolCommands for a
        // non-empty file.
        QTest::newRow("students to a workbook") << QStringList{u"students"_s, u"%db"_s, u"-o"_s, u"%out/siswa.xlsx"_s}
                                                << 0 << u"wrote the 6 students of 2026/2027 to"_s << false;
        // The -o path has no extension here, so --format decides the output. The file must appear
        // at exactly that path.
        QTest::newRow("report as PDF") << QStringList{u"report"_s,   u"%db"_s, u"--month"_s, u"Desember-2026"_s,
                                                      u"--format"_s, u"pdf"_s, u"-o"_s,      u"%out/rekap"_s}
                                       << 0 << u"wrote the recap of Desember-2026 (6 classes, 6 students) to"_s
                                       << false;
        // yyyy-MM is accepted and reported as the month's name and year; the format comes from the
        // ".xlsx" extension.
        QTest::newRow("report, the format from the file")
            << QStringList{u"report"_s, u"%db"_s, u"--month"_s, u"2026-12"_s, u"-o"_s, u"%out/rekap.xlsx"_s} << 0
            << u"wrote the recap of Desember-2026"_s << false;
        // Month and class are matched without regard to case: "ix b" finds IX B.
        QTest::newRow("report of one class") << QStringList{u"report"_s,  u"%db"_s,  u"--month"_s, u"desember-2026"_s,
                                                            u"--class"_s, u"ix b"_s, u"-o"_s,      u"%out/rekap.csv"_s}
                                             << 0 << u"(1 class, 1 student)"_s << false;
        QTest::newRow("report, not a month")
            << QStringList{u"report"_s, u"%db"_s, u"--month"_s, u"Desember"_s, u"-o"_s, u"%out/rekap.csv"_s} << 2
            << u"'Desember' is not a month"_s << false;
        QTest::newRow("report without a file") << QStringList{u"report"_s, u"%db"_s, u"--month"_s, u"Desember-2026"_s}
                                               << 2 << u"report needs -o FILE"_s << false;
        QTest::newRow("report in an unknown format")
            << QStringList{u"report"_s,   u"%db"_s, u"--month"_s, u"Desember-2026"_s,
                           u"--format"_s, u"ods"_s, u"-o"_s,      u"%out/rekap.ods"_s}
            << 2 << u"--format takes csv, xlsx or pdf, not 'ods'"_s << false;
        QTest::newRow("report of a class that is not there")
            << QStringList{u"report"_s,  u"%db"_s,  u"--month"_s, u"Desember-2026"_s,
                           u"--class"_s, u"IX Z"_s, u"-o"_s,      u"%out/rekap.pdf"_s}
            << 1 << u"there is no class 'IX Z'"_s << false;
        // a printable blank form: the students with empty days
        QTest::newRow("report of a month without sheets")
            << QStringList{u"report"_s, u"%db"_s, u"--month"_s, u"2027-01"_s, u"-o"_s, u"%out/rekap.pdf"_s} << 0
            << u"no attendance is recorded for Januari-2027 yet: a blank form\nwrote the recap of Januari-2027 (6 "
               "classes, 6 students)"_s
            << false;
        // With no sign-off set, the sign-off shows the school's name.
        QTest::newRow("the school's name") << QStringList{u"school"_s, u"%db"_s} << 0
                                           << u"name\tSMP Demo Hadirama\nsign-off\tSMP Demo Hadirama\n"_s << false;
        QTest::newRow("a new name with a sign-off of its own")
            << QStringList{u"school"_s,     u"%db"_s,          u"--name"_s, u"SMP Negeri 1 Contoh"_s,
                           u"--sign-off"_s, u"SMPN 1 Contoh"_s}
            << 0 << u"name\tSMP Negeri 1 Contoh\nsign-off\tSMPN 1 Contoh\n"_s << false;
        QTest::newRow("an empty name") << QStringList{u"school"_s, u"%db"_s, u"--name"_s, QString()} << 2
                                       << u"--name needs a value"_s << false;
        // the name ends every SMS: one of 39,000 characters once crashed the SMS centre at each reply
        QTest::newRow("a name longer than an SMS's last line")
            << QStringList{u"school"_s, u"%db"_s, u"--name"_s, QString(39000, u'A')} << 1
            << u"the school's name has 39000 characters; at most 100 go at the end of every SMS"_s << false;
        QTest::newRow("a holiday's date with letters after it")
            << QStringList{u"holiday"_s, u"%db"_s, u"2026-12-28zzz"_s, u"--name"_s, u"Libur"_s} << 1
            << u"give the holiday's DATE"_s << false;
        QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"hadirama-admin "_s << false;
        QTest::newRow("help") << QStringList{u"--help"_s} << 0
                              << u"hadirama-admin import PATH ROSTER.csv|ROSTER.xlsx --year YEAR"_s << false;
        QTest::newRow("a command's help") << QStringList{u"import"_s, u"--help"_s} << 0
                                          << u"usage: hadirama-admin import PATH ROSTER.csv|ROSTER.xlsx --year YEAR "
                                             u"[--photos DIR] [--missing-left DATE] "
                                             "[--dry-run]\n\n  import\n"_s
                                          << false;
        QTest::newRow("a wrong argument: one line and where the help is")
            << QStringList{u"report"_s, u"%db"_s, u"--month"_s, u"Desember-2026"_s} << 2
            << u"hadirama-admin: report needs -o FILE\nsee 'hadirama-admin report --help'\n"_s << false;
        // The refusal lists every class of the school, sorted by name.
        QTest::newRow("a class that is not there names those that are")
            << QStringList{u"cards"_s, u"%db"_s, u"--class"_s, u"7A"_s, u"-o"_s, u"%out/kartu.pdf"_s} << 1
            << u"there is no class '7A'; the classes are IX A, IX B, VII A, VII B, VIII A, VIII B"_s << false;
        // The roster path leaves the fixtures folder for a sample export kept with the docs; all
        // six of its students are new.
        QTest::newRow("the national roster export as downloaded")
            << QStringList{u"import"_s, u"%db"_s, u"%fixtures/../../docs/contoh/daftar_pd.xlsx"_s, u"--year"_s,
                           u"2026/2027"_s}
            << 0 << u"imported daftar_pd.xlsx into 2026/2027: 6 new"_s << true;
        // "7.00" is read as 07:00, and the grace is reported in minutes.
        QTest::newRow("the letterhead and the school day")
            << QStringList{u"school"_s, u"%db"_s,     u"--npsn"_s, u"20401234"_s, u"--start"_s,
                           u"7.00"_s,   u"--grace"_s, u"5"_s,      u"--place"_s,  u"Sleman"_s}
            << 0 << u"npsn\t20401234\nplace\tSleman\nstart\t07:00 (late after 5 minutes' grace)\n"_s << false;
        QTest::newRow("a start that is no time") << QStringList{u"school"_s, u"%db"_s, u"--start"_s, u"pagi"_s} << 2
                                                 << u"--start takes a time of day, e.g. 07:00, not 'pagi'"_s << false;
        // The class is named in lower case and still found. changes is true because the homeroom
        // table is part of schoolContent.
        QTest::newRow("a homeroom teacher")
            << QStringList{u"class"_s,
                           u"%db"_s,
                           u"vii a"_s,
                           u"--teacher"_s,
                           u"Sri Wahyuni, S.Pd."_s,
                           u"--nip"_s,
                           u"198003152005012003"_s}
            << 0 << u"VII A\t1 students\tSri Wahyuni, S.Pd.\tNIP 198003152005012003\n"_s << true;
        QTest::newRow("the monthly form")
            << QStringList{u"form"_s, u"%db"_s, u"--month"_s, u"2026-12"_s, u"-o"_s, u"%out/rekap-form.pdf"_s} << 0
            << u"wrote the form of DESEMBER 2026 (6 classes, 6 students, "_s << false;
        QTest::newRow("the monthly form of a class, as a workbook")
            << QStringList{u"form"_s,    u"%db"_s,    u"--month"_s, u"Desember-2026"_s,
                           u"--class"_s, u"VIII B"_s, u"-o"_s,      u"%out/rekap-form.xlsx"_s}
            << 0 << u"wrote the form of DESEMBER 2026 (1 class, 1 students"_s << false;
        // A month far in the future is never over, so --final is refused.
        QTest::newRow("a month not over is not made final") << QStringList{u"form"_s,
                                                                           u"%db"_s,
                                                                           u"--month"_s,
                                                                           u"2099-12"_s,
                                                                           u"--final"_s,
                                                                           u"-o"_s,
                                                                           u"%out/rekap-form.pdf"_s}
                                                            << 1 << u"DESEMBER 2099 is not over yet"_s << false;
        // Each row runs on a fresh copy, so the start time set by an earlier row is not there.
        QTest::newRow("lateness without a start time") << QStringList{u"late"_s, u"%db"_s, u"--month"_s, u"2026-12"_s}
                                                       << 1 << u"the school's start time is not set"_s << false;
        QTest::newRow("a day's absentees")
            << QStringList{u"absent"_s, u"%db"_s, u"--date"_s, u"2026-12-11"_s, u"--class"_s, u"VII A"_s} << 0
            << u"Ketidakhadiran Jumat, 11 Desember 2026\n\nVII A\n  Alpha ("_s << false;
        QTest::newRow("semester totals") << QStringList{u"semester"_s,   u"%db"_s,
                                                        u"--year"_s,     u"2026/2027"_s,
                                                        u"--semester"_s, u"1"_s,
                                                        u"-o"_s,         u"%out/rekap-semester.xlsx"_s}
                                         << 0 << u"wrote the totals of semester 1 of 2026/2027 (6 students) to"_s
                                         << false;
        QTest::newRow("semester needs its number")
            << QStringList{u"semester"_s, u"%db"_s, u"--year"_s, u"2026/2027"_s, u"-o"_s, u"%out/rekap-s.xlsx"_s} << 2
            << u"semester needs --semester 1 (July to December) or 2 (January to June)"_s << false;
        // The plan is printed class by class: the top classes leave and each other class moves up
        // one grade, with nothing written.
        QTest::newRow("a promotion planned")
            << QStringList{u"promote"_s, u"%db"_s,       u"--from"_s,   u"2026/2027"_s,
                           u"--to"_s,    u"2027/2028"_s, u"--dry-run"_s}
            << 0
            << u"from 2026/2027 to 2027/2028 (a new school year):\n  IX A -> leaves the school (1 students)\n  IX B "
               "-> leaves the school (1 students)\n  VII A -> VIII A (1 students)\n  VII B -> VIII B (1 students)\n"
               "  VIII A -> IX A (1 students)\n  VIII B -> IX B (1 students)\n4 students move up, 2 leave\ndry run, "
               "nothing was written\n"_s
            << false;
        // The old year's data is kept, and the new enrolments change the school.
        QTest::newRow("a promotion done")
            << QStringList{u"promote"_s, u"%db"_s, u"--from"_s, u"2026/2027"_s, u"--to"_s, u"2027/2028"_s} << 0
            << u"enrolled 4 students in 2027/2028; 2026/2027 keeps its classes and attendance"_s << true;
        QTest::newRow("a five-day school") << QStringList{u"school"_s, u"%db"_s, u"--days"_s, u"5"_s} << 0
                                           << u"days\t5 (Monday to Friday)\n"_s << false;
        QTest::newRow("a logo that is no picture") << QStringList{u"school"_s, u"%db"_s, u"--logo"_s, u"%junk"_s} << 1
                                                   << u"is not a picture the forms can print"_s << false;
        QTest::newRow("a week of four days")
            << QStringList{u"school"_s, u"%db"_s, u"--days"_s, u"4"_s} << 2
            << u"--days takes 5 (Monday to Friday) or 6 (Monday to Saturday), not '4'"_s << false;
        QTest::newRow("a student leaves")
            << QStringList{u"leave"_s,  u"%db"_s,        u"--number"_s, u"1001"_s,
                           u"--date"_s, u"2026-12-10"_s, u"--reason"_s, u"pindah sekolah"_s}
            << 0 << u"left the school on 2026-12-10 (pindah sekolah)"_s << true;
        QTest::newRow("a leaving without its day")
            << QStringList{u"leave"_s, u"%db"_s, u"--number"_s, u"1001"_s} << 2 << u"leave needs --date"_s << false;
        // On a fresh copy, student 1001 has never left.
        QTest::newRow("undoing a leaving that never was")
            << QStringList{u"leave"_s, u"%db"_s, u"--number"_s, u"1001"_s, u"--undo"_s} << 1
            << u"has not left the school; nothing to undo"_s << false;
        // A Sunday is refused even with a valid student and flag.
        QTest::newRow("an excuse on a Sunday")
            << QStringList{u"excuse"_s, u"%db"_s, u"--number"_s, u"1001"_s, u"--sakit"_s, u"--date"_s, u"2026-12-13"_s}
            << 1 << u"2026-12-13 is no school day (hari Minggu)"_s << false;
        QTest::newRow("reopening a month that is not final")
            << QStringList{u"form"_s, u"%db"_s, u"--month"_s, u"2026-11"_s, u"--reopen"_s} << 1
            << u"November 2026 is not final; nothing to reopen"_s << false;
        // A map entry without "=" is an argument error, so the exit code is 2.
        QTest::newRow("a map that is no map") << QStringList{u"promote"_s, u"%db"_s,       u"--from"_s, u"2026/2027"_s,
                                                             u"--to"_s,    u"2027/2028"_s, u"--map"_s,  u"7A"_s}
                                              << 2 << u"--map takes CLASS=NEXT"_s << false;
    }
    // Runs each row in-process on its own copy of the school and checks the output, the exit code,
    // whether the school changed, the output file if there is one, and the untouched junk file.
    void schoolCommands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QFETCH(bool, changes);
        QTemporaryDir dir;
        const QString school = schoolCopy(dir);
        QVERIFY(!school.isEmpty());
        const QString out = dir.filePath(u"out"_s);
        // The out folder exists but is empty, so "%out/none.csv" and "%out/foto" point to things
        // that are not there.
        QVERIFY(QDir().mkpath(out));
        // A file that is not a database, used as a bad database path or a bad logo, and checked
        // afterwards for being left as it was.
        const QString junk = dir.filePath(u"junk.mdb"_s);
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        QString output;
        for (QString &a : arguments) {
            a.replace(u"%db"_s, school)
                .replace(u"%out"_s, out)
                .replace(u"%junk"_s, junk)
                .replace(u"%fixtures"_s, QString::fromUtf8(HADIRAMA_FIXTURES));
            // Only the rekap and siswa outputs are remembered for the size check; other outputs,
            // such as the cards, are not checked.
            if (a.startsWith(out + u"/rekap"_s) || a.startsWith(out + u"/siswa"_s))
                output = a;
        }
        // Snapshot taken after the copy and before the command, so only the command's own writes
        // can make the two differ.
        const QString before = schoolContent(school);
        const Run run = runAdmin(arguments);
        QVERIFY2(run.output.contains(says), qPrintable(run.output));
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(schoolContent(school) != before, changes);
        if (!output.isEmpty()) {
            // A missing file has size 0, so this requires a non-empty file on success and no file,
            // or an empty one, on failure.
            QCOMPARE(QFileInfo(output).size() > 0, exitCode == 0);
            QVERIFY(!QFile::exists(output + u".partial"_s));
        }
        // The junk file must survive rows that used it as a database or as a logo.
        QFile f(junk);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    // Staff record a note a child brings: today into the day row (made when the sheets are not),
    // a coming day kept for its sheets, taken away again with --clear; refused for a student or a
    // day it cannot be, and without saying what to record.
    void excuseCommand()
    {
        QTemporaryDir dir;
        const QString school = schoolCopy(dir);
        QVERIFY(!school.isEmpty());
        // runAdmin uses the real clock, so "today" here is the day the command also treats as
        // today.
        const QDate today = QDate::currentDate();
        const QString todayText = today.toString(Qt::ISODate);
        // Returns "sakit izin alpha note" for student 1004 today. With no row, exec succeeds, next
        // fails and lastError's text is empty, which gives an empty string; a failing query
        // returns its error instead.
        const auto dayRow = [&] {
            TestDatabase::Connection reader(school);
            QSqlQuery q(QSqlDatabase::database(reader.name(), false));
            q.prepare(u"select h.sakit || ' ' || h.izin || ' ' || h.alpha || ' ' || coalesce(h.ket, '') from "
                      "tabsenharian h join qrdaftarsiswa s on s.kodeperiode = h.kodeperiode where s.noinduk = '1004' "
                      "and h.tanggal = ?"_s);
            q.addBindValue(todayText);
            return q.exec() && q.next() ? q.value(0).toString().trimmed() : q.lastError().text();
        };
        // Without --date the excuse is for today, and it makes the day row if there is none.
        Run run = runAdmin({u"excuse"_s, school, u"--number"_s, u"1004"_s, u"--sakit"_s, u"--note"_s, u"demam"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains(u"1004 is sakit on %1"_s.arg(todayText)), qPrintable(run.output));
        // sakit 1, izin 0, alpha 0, then the note.
        QCOMPARE(dayRow(), u"1 0 0 demam"_s);
        // A day three days ahead has no sheet yet, so the excuse is kept until that day's sheets
        // are made.
        run = runAdmin({u"excuse"_s, school, u"--number"_s, u"1004"_s, u"--izin"_s, u"--date"_s,
                        today.addDays(3).toString(Qt::ISODate)});
        QVERIFY2(run.exitCode == 0 && run.output.contains(u"kept until that day's sheets are made"_s),
                 qPrintable(run.output));
        // --clear without a date clears today's excuse.
        run = runAdmin({u"excuse"_s, school, u"--number"_s, u"1004"_s, u"--clear"_s});
        QVERIFY2(run.exitCode == 0 && run.output.contains(u"took away the excuse of 1004 on %1"_s.arg(todayText)),
                 qPrintable(run.output));
        QCOMPARE(dayRow(), QString()); // the day row the excuse made goes with it

        // The first of this month, back one month, back one day: the last day of the month before
        // last, which is outside the days that may be changed.
        const QString twoMonthsAgo =
            QDate(today.year(), today.month(), 1).addMonths(-1).addDays(-1).toString(Qt::ISODate);
        const QList<std::pair<QStringList, QString>> refused{
            {{u"--number"_s, u"9999"_s, u"--sakit"_s}, u"no student 9999"_s},
            {{u"--number"_s, u"1004"_s, u"--sakit"_s, u"--date"_s, twoMonthsAgo},
             u"outside the days that may be changed"_s},
            {{u"--number"_s, u"1004"_s}, u"excuse needs --sakit, --izin or --clear"_s},
            {{u"--number"_s, u"1004"_s, u"--sakit"_s, u"--izin"_s},
             u"excuse takes one of --sakit, --izin and --clear"_s},
            {{u"--number"_s, u"1004"_s, u"--sakit"_s, u"--date"_s, u"14/12/2026"_s}, u"is not a date"_s},
            // a date with anything after it is no date (it was taken as its first ten characters)
            {{u"--number"_s, u"1004"_s, u"--sakit"_s, u"--date"_s, todayText + u"abc"_s}, u"is not a date"_s},
            // a note longer than the record holds is refused, not cut without a word
            {{u"--number"_s, u"1004"_s, u"--izin"_s, u"--note"_s, QString(5000, u'x')},
             u"--note has 5000 characters; an excuse's note holds at most 255"_s}};
        // Each refusal must exit non-zero and say why; none of them may leave a day row, as the
        // last check confirms.
        for (const auto &[arguments, says] : refused) {
            run = runAdmin(QStringList{u"excuse"_s, school} + arguments);
            QVERIFY2(run.exitCode != 0 && run.output.contains(says), qPrintable(run.output));
        }
        QCOMPARE(dayRow(), QString());
    }

    // An excuse over several days leaves out the Sundays and the holidays; last month's days may be
    // corrected until its form is made final.
    void excuseOverSeveralDays()
    {
        QTemporaryDir dir;
        const QString school = schoolCopy(dir);
        const QDate today = QDate::currentDate();
        // From four days back to two days ahead is seven days, which always includes exactly one
        // Sunday.
        const QDate from = today.addDays(-4);
        const QDate to = today.addDays(2); // seven days: one Sunday
        // Tomorrow, or the day after when tomorrow is a Sunday, so the holiday never falls on the
        // Sunday. That leaves 7 - 1 - 1 = 5 days.
        const QDate holiday = today.addDays(1).dayOfWeek() == Qt::Sunday ? today.addDays(2) : today.addDays(1);
        const auto iso = [](const QDate &d) { return d.toString(Qt::ISODate); };
        QCOMPARE(runAdmin({u"holiday"_s, school, iso(holiday), u"--name"_s, u"Libur"_s}).exitCode, 0);
        Run run = runAdmin({u"excuse"_s, school, u"--number"_s, u"1004"_s, u"--izin"_s, u"--from"_s, iso(from),
                            u"--to"_s, iso(to), u"--note"_s, u"acara keluarga"_s});
        QCOMPARE(run.exitCode, 0);
        // a day he arrived on stays present
        QCOMPARE(run.output.count(u"1004 is izin on "_s) + run.output.count(u"1004 arrived on "_s), 5);
        QVERIFY2(!run.output.contains(iso(holiday)), qPrintable(run.output));
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            if (d.dayOfWeek() == Qt::Sunday)
                QVERIFY2(!run.output.contains(iso(d)), qPrintable(run.output));
        }
        run = runAdmin(
            {u"excuse"_s, school, u"--number"_s, u"1004"_s, u"--clear"_s, u"--from"_s, iso(from), u"--to"_s, iso(to)});
        // Clearing the same range reports on the same five days, whether or not each had an
        // excuse.
        QCOMPARE(run.output.count(u"took away the excuse of 1004"_s) + run.output.count(u"1004 had no excuse"_s), 5);

        // The last day of the previous month.
        const QDate lastMonth = QDate(today.year(), today.month(), 1).addDays(-1);
        const QStringList onLastMonth{u"excuse"_s,  school,      u"--number"_s, u"1004"_s,
                                      u"--sakit"_s, u"--date"_s, iso(lastMonth)};
        // Last month may still be corrected while its form is not final.
        run = runAdmin(onLastMonth);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        // Making the month's form final closes that month to changes.
        run = runAdmin({u"form"_s, school, u"--month"_s, lastMonth.toString(u"yyyy-MM"_s), u"--final"_s, u"-o"_s,
                        dir.filePath(u"form.pdf"_s)});
        QVERIFY2(run.exitCode == 0 && run.output.contains(u", final)"_s), qPrintable(run.output));
        run = runAdmin(onLastMonth);
        QVERIFY2(run.exitCode == 1 && run.output.contains(u"is final"_s), qPrintable(run.output));
        // A reversed range is an argument error, so the exit code is 2.
        run = runAdmin(
            {u"excuse"_s, school, u"--number"_s, u"1004"_s, u"--sakit"_s, u"--from"_s, iso(to), u"--to"_s, iso(from)});
        QVERIFY2(run.exitCode == 2 && run.output.contains(u"--to comes before --from"_s), qPrintable(run.output));
    }

    // A roster as Excel saves it: the values as stored, and what students then lists.
    void importedRoster()
    {
        QTemporaryDir dir;
        const QString school = schoolCopy(dir);
        const QStringList import = {u"import"_s, school, fixture(u"roster-excel.csv"_s), u"--year"_s, u"2026/2027"_s};
        const Run first = runAdmin(import);
        QCOMPARE(first.exitCode, 0);
        // A student in the school but not in the roster is reported and kept, not removed.
        QVERIFY2(first.output.contains(u"not in the file: 1005 Dewi Santoso (IX A), kept"_s), qPrintable(first.output));
        // The report names the line and the number, and a name containing a semicolon survives the
        // CSV reading.
        QVERIFY2(first.output.contains(u"line 5 (1002): Siti Nur; Aisyah moves from VII B to VII A"_s),
                 qPrintable(first.output));

        const Run listed = runAdmin({u"students"_s, school});
        QCOMPARE(listed.exitCode, 0);
        // Only the tab-separated student lines are kept, dropping the summary text.
        const QStringList lines = listed.output.split(u'\n', Qt::SkipEmptyParts).filter(u"\t"_s);
        // Listed by class name, then by number as text within a class. A student with no phone
        // keeps the trailing tab.
        QCOMPARE(
            lines,
            (QStringList{u"1005\tDewi Santoso\tIX A\t081230031676"_s, u"1006\tDimas Ramadhan\tIX B\t081230039595"_s,
                         u"1001\tAdi Pratama\tVII A\t081234567890"_s, u"1002\tSiti Nur; Aisyah\tVII A\t081298765432"_s,
                         u"1003\tBagus Utomo\tVIII A\t081230015838"_s,
                         u"0042\tMa'ruf Hidayat\tVIII B\t+6285711112222"_s, u"1004\tWayan \u00C4di\tVIII B\t"_s}));

        // A second import of the same file must count everyone as unchanged and write nothing.
        const QString before = schoolContent(school);
        const Run again = runAdmin(import);
        QVERIFY2(again.output.contains(u"0 new, 0 re-enrolled, 0 updated, 0 moved class, 3 not in the file, 4 "
                                       "unchanged"_s),
                 qPrintable(again.output));
        QCOMPARE(schoolContent(school), before);
    }

    // The list a spreadsheet opens never runs a name as a formula; a phone's + stays a number.
    void studentListHoldsNoFormula()
    {
        QTemporaryDir dir;
        const QString school = schoolCopy(dir);
        {
            TestDatabase::Connection c(school);
            QSqlQuery q(QSqlDatabase::database(c.name(), false));
            // A name starting with "=" and a phone starting with "+" are put straight into the
            // database, bypassing the import.
            QVERIFY(q.exec(u"UPDATE tsiswa SET nama = '=HYPERLINK(\"http://x\")', hpsms = '+6281230000001' "
                           "WHERE noinduk = '1001'"_s));
            QVERIFY(q.exec(u"UPDATE tsiswa SET nama = '@SUM(1)', hpsms = '=1+1' WHERE noinduk = '1002'"_s));
        }
        const Run run = runAdmin({u"students"_s, school});
        QCOMPARE(run.exitCode, 0);
        // The listing puts an apostrophe before a name starting with "=", and leaves a phone
        // starting with "+" as it is.
        QVERIFY2(run.output.contains(u"1001\t'=HYPERLINK(\"http://x\")\t"_s), qPrintable(run.output));
        QVERIFY2(run.output.contains(u"\t+6281230000001\n"_s), qPrintable(run.output));
        // "@" in a name and "=" in a phone get the same leading apostrophe.
        QVERIFY2(run.output.contains(u"1002\t'@SUM(1)\t"_s) && run.output.contains(u"\t'=1+1\n"_s),
                 qPrintable(run.output));
    }

    // students -o writes a roster the import takes back as it is, in both formats.
    void exportedRosterImportsUnchanged_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("CSV") << u"siswa.csv"_s;
        QTest::newRow("XLSX") << u"siswa.xlsx"_s;
    }
    void exportedRosterImportsUnchanged()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString school = schoolCopy(dir);
        const QString roster = dir.filePath(file);
        // The roster's format follows the file's extension.
        QCOMPARE(runAdmin({u"students"_s, school, u"-o"_s, roster}).exitCode, 0);
        // Importing the school's own export must find all six students unchanged and nothing new,
        // moved or missing.
        const Run run = runAdmin({u"import"_s, school, roster, u"--year"_s, u"2026/2027"_s});
        QVERIFY2(run.output.contains(u"0 new, 0 re-enrolled, 0 updated, 0 moved class, 0 not in the file, 6 "
                                     "unchanged"_s),
                 qPrintable(run.output));
    }

    // A school moves whole to a database of the other engine and back: every row and photo of every
    // table arrives as it was, the logs' keys continue after the copied ones, and the copy is
    // refused when its destination holds anything.
    void copyMovesTheWholeSchool()
    {
        // An empty database of the run's engine, filled by the demo command.
        const TestDatabase::Empty source;
        QCOMPARE(runAdmin({u"demo"_s, source.path(), u"--students"_s, u"4"_s, u"--history"_s, u"3"_s}).exitCode, 0);
        {
            TestDatabase::Connection c(source.path());
            QSqlQuery q(QSqlDatabase::database(c.name(), false));
            // Quotes, a four-byte character and a NULL, so the copy has to carry escaping, full
            // UTF-8 and NULLs unchanged.
            QVERIFY(q.exec(u"INSERT INTO tisipesan (tgl, jam, nohp, pesan, waktusms) VALUES "
                           "('2026-12-11', '07.01.02', '0812', 'REKAP 1001', '26/12/11 07:01:00'), "
                           "('2026-12-11', '07.05.00', '0813', 'Bu, anak saya sakit ''demam'' 🤒', NULL)"_s));
            QVERIFY(q.exec(u"INSERT INTO tsmskeluar (tgl, jam, nohp, pesan, jenis, kodeisipesan, hasil) VALUES "
                           "('2026-12-11', '07.01.05', '0812', 'Rekap', 'balasan', 1, 1)"_s));
        }
        const QString before = databaseContent(source.path());
        // Confirms the inserted rows are part of the dump the copies are compared with.
        QVERIFY(before.contains(u"demam"_s));

        // to the other engine (a file when the run is on a server, and the other way round when a
        // server is there), and back to a new database of the run's engine
        QTemporaryDir dir;
        const QString file = dir.filePath(u"moved/Hadirama.mdb"_s);
        const Run there = runAdmin({u"copy"_s, source.path(), file});
        QVERIFY2(there.exitCode == 0, qPrintable(there.output));
        // The copy reports a row count for each table.
        QVERIFY(there.output.contains(u"tsiswa: 4 rows"_s));
        QCOMPARE(databaseContent(file), before);
        const TestDatabase::Empty back;
        const Run again = runAdmin({u"copy"_s, file, back.path()});
        QVERIFY2(again.exitCode == 0, qPrintable(again.output));
        QCOMPARE(databaseContent(back.path()), before);
        {
            TestDatabase::Connection c(back.path());
            QSqlQuery q(QSqlDatabase::database(c.name(), false));
            // Two message rows were copied, so a key that continues after them is 3. A key
            // sequence restarting at 1 would fail here.
            QVERIFY(q.exec(u"INSERT INTO tisipesan (tgl, jam, nohp, pesan) VALUES ('2026-12-12', '07.00.00', '1', "
                           "'x') RETURNING kode"_s) &&
                    q.next());
            QCOMPARE(q.value(0).toInt(), 3);
        }

        // a destination holding anything is refused and left as it was
        const Run onFile = runAdmin({u"copy"_s, source.path(), file});
        QCOMPARE(onFile.exitCode, 1);
        QVERIFY2(onFile.output.contains(u"already exists"_s), qPrintable(onFile.output));
        // back now holds the row inserted above; it is refused, and that row is still there
        // afterwards.
        const Run onDatabase = runAdmin({u"copy"_s, file, back.path()});
        QCOMPARE(onDatabase.exitCode, 1);
        QVERIFY(databaseContent(back.path()).contains(u"|x|"_s));
        // No destination at all is an argument error, so the exit code is 2.
        QCOMPARE(runAdmin({u"copy"_s, source.path()}).exitCode, 2);
        // A missing source fails with 1 and must not create the destination.
        QCOMPARE(runAdmin({u"copy"_s, dir.filePath(u"missing.mdb"_s), dir.filePath(u"new.mdb"_s)}).exitCode, 1);
        QVERIFY(!QFile::exists(dir.filePath(u"new.mdb"_s)));
    }

    // A disk that fills up while a database is made (a file-size limit stands in for it): the
    // command says the disk is full or failing, leaves no file behind, and the next try on a disk
    // with room is not told the file "already exists".
    void fullDiskLeavesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("demo") << u"demo"_s;
        QTest::newRow("copy") << u"copy"_s;
    }
    void fullDiskLeavesNothing()
    {
        QFETCH(QString, command);
        // The file-size limit applies only to files, so a server run skips this test.
        if (TestDatabase::onServer())
            QSKIP("files only");
        QTemporaryDir dir;
        const QString source = dir.filePath(u"source.mdb"_s);
        // The source is built without the limit, with 300 students, so both commands have to write
        // well past 200 KB.
        QCOMPARE(runAdmin({u"demo"_s, source, u"--students"_s, u"300"_s}).exitCode, 0);
        const QString target = dir.filePath(u"DBFile/Hadirama.mdb"_s);
        const QStringList arguments = command == u"demo"_s ? QStringList{u"demo"_s, target, u"--students"_s, u"300"_s}
                                                           : QStringList{u"copy"_s, source, target};
        // Single quotes keep the temporary paths as one word each for bash.
        QStringList quoted;
        for (const QString &a : arguments)
            quoted << u"'"_s + a + u"'"_s;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // beyond 200 KB a write fails as on a full disk (the signal a process gets for it ignored)
        p.start(u"bash"_s, {u"-c"_s, u"trap '' XFSZ; ulimit -f 200; exec '%1' %2"_s.arg(
                                         QString::fromUtf8(HADIRAMA_ADMIN_PROGRAM), quoted.join(u' '))});
        QVERIFY(p.waitForFinished(60000));
        const QString output = QString::fromUtf8(p.readAll());
        // The program must handle the failed write and exit with 1 itself, not be ended by the
        // signal.
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(output.contains(u"was not made, nothing of it is left: the disk is full"_s), qPrintable(output));
        // The folder may remain, but it must hold no file, not even a ".partial".
        QCOMPARE(QDir(dir.filePath(u"DBFile"_s)).entryList(QDir::Files), QStringList());
        // The same command again, without the limit, must succeed; a leftover file would make it
        // report that the target already exists.
        const Run again = runAdmin(arguments);
        QVERIFY2(again.exitCode == 0, qPrintable(again.output));
    }

    // Run where no runtime folder is set (a root shell, cron), the command makes its own in the
    // temporary folder; ended by a signal, not only by its own end, it leaves nothing there: a
    // reader of its help that closes the pipe early, Ctrl+C or a kill during a long command.
    void endedBySignalLeavesNoRuntimeFolder_data()
    {
        QTest::addColumn<QString>("script");
        // The pipe reader exits at once, so the program's writes of its help hit a closed pipe.
        QTest::newRow("help not read") << u"'%1' --help | true"_s;
        // 200,000 students keep the command busy past the half second. "wait" and the final "true"
        // make the script exit 0 whatever the program's status.
        QTest::newRow("terminated") << u"'%1' demo \"$TMPDIR/big.mdb\" --students 200000 & sleep 0.5; kill -TERM $!; "
                                       "wait $!; true"_s;
        // set -m turns on job control; without it a non-interactive bash starts background jobs
        // with SIGINT ignored, and the kill -INT would have no effect.
        QTest::newRow("interrupted") << u"set -m; '%1' demo \"$TMPDIR/big.mdb\" --students 200000 & sleep 0.5; "
                                        "kill -INT $!; wait $!; true"_s;
    }
    void endedBySignalLeavesNoRuntimeFolder()
    {
        QFETCH(QString, script);
        QTemporaryDir temporary;
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without XDG_RUNTIME_DIR the program makes its own folder under TMPDIR, which points to
        // this test's folder so the check below sees only this run.
        environment.remove(u"XDG_RUNTIME_DIR"_s);
        environment.insert(u"TMPDIR"_s, temporary.path());
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"bash"_s, {u"-c"_s, script.arg(QString::fromUtf8(HADIRAMA_ADMIN_PROGRAM))});
        QVERIFY(p.waitForFinished(60000));
        // The script ends with "true", so 0 only shows that bash itself ran to the end.
        QCOMPARE(p.exitCode(), 0);
        // Hidden entries are included, so no runtime folder of any kind may be left behind.
        QCOMPARE(QDir(temporary.path()).entryList({u"hadirama-runtime-*"_s}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    // A row the server refuses (a date that is no date, which an SQLite file takes) fails the
    // whole copy: the server's database is left empty, with no table made. A database that holds
    // something else is not made an attendance database.
    void failedCopyLeavesTheServerDatabaseEmpty()
    {
        // Needs a server database that rejects the bad row.
        if (!TestDatabase::onServer())
            QSKIP("needs the run's database server");
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Hadirama.mdb"_s);
        QCOMPARE(runAdmin({u"demo"_s, file, u"--students"_s, u"3"_s}).exitCode, 0);
        {
            TestDatabase::Connection c(file);
            QVERIFY(
                QSqlQuery(QSqlDatabase::database(c.name(), false))
                    .exec(u"INSERT INTO tisipesan (tgl, jam, nohp, pesan) VALUES ('kemarin', '07.00', '1', 'x')"_s));
        }
        const TestDatabase::Empty server;
        const Run copy = runAdmin({u"copy"_s, file, server.path()});
        QCOMPARE(copy.exitCode, 1);
        // The failure names the table and the row number.
        QVERIFY2(copy.output.contains(u"tisipesan, row 1"_s), qPrintable(copy.output));
        TestDatabase::Connection c(server.path());
        QSqlQuery q(QSqlDatabase::database(c.name(), false));
        // No table at all in the schema, so the whole copy was undone, including the schema.
        QVERIFY(q.exec(u"SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"_s) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 0);

        // a database holding tables of something else gets no attendance tables beside them
        QVERIFY(q.exec(u"CREATE TABLE perpustakaan (buku TEXT)"_s));
        const Run init = runAdmin({u"init"_s, server.path()});
        QCOMPARE(init.exitCode, 1);
        // The refusal gives the number of tables already there.
        QVERIFY2(init.output.contains(u"holds 1 tables already"_s), qPrintable(init.output));
        // to_regclass returns NULL for a table that does not exist, so true means no attendance
        // table was made.
        QVERIFY(q.exec(u"SELECT to_regclass('tsiswa') IS NULL"_s) && q.next() && q.value(0).toBool());

        // nor one that cannot store every name and SMS
        QVERIFY(
            q.exec(u"CREATE DATABASE %1_latin1 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0"_s.arg(
                QUrl(server.path()).path().mid(1))));
        QUrl latin1(server.path());
        latin1.setPath(latin1.path() + u"_latin1"_s);
        const Run narrow = runAdmin({u"init"_s, latin1.toString()});
        // Dropped before the checks below, because a failing QCOMPARE returns at once and would
        // leave the database behind.
        QVERIFY(q.exec(u"DROP DATABASE %1 WITH (FORCE)"_s.arg(latin1.path().mid(1))));
        QCOMPARE(narrow.exitCode, 1);
        QVERIFY2(narrow.output.contains(u"needs UTF8"_s), qPrintable(narrow.output));
    }
};

// Provides main() for the test run.
QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
