#include "common/clock.h"
#include "common/home.h"
#include "common/tfmodul.h"
#include "station/markingworker.h"
#include "station/scanqueue.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "station/windows/tfdaftarsiswa.h"
#include "station/windows/tfmain.h"
#include "support/recordingprompter.h"
#include "support/testdatabase.h"
#include "widgets/picturebutton.h"
#include "widgets/querytablemodel.h"
#include "widgets/translucentpanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using Station::TFDaftarSiswa;
using Station::TFMain;

namespace {

// What is in view: the panels shown, front first.
QString panels(TFMain &w)
{
    QStringList shown;
    const QList<QWidget *> order = {w.pabsen, w.pconnect, w.pcreate};
    QList<QWidget *> stack;
    for (QObject *child : w.children()) { // children are kept bottom to top
        if (auto *panel = qobject_cast<TranslucentPanel *>(child); panel && !panel->isHidden())
            stack.prepend(panel);
    }
    for (QWidget *panel : std::as_const(stack))
        shown << panel->objectName();
    return shown.join(u' ');
}

// A small file system of its own (a tmpfs, which needs root) mounted on a folder, which can be
// filled to the last byte and given room again: a full home disk.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted =
            QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=256k"_s, u"tmpfs"_s, folder}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(u"umount"_s, {u"-l"_s, m_folder});
    }
    bool mounted() const { return m_mounted; }
    void fill()
    {
        QFile filler(QDir(m_folder).filePath(u".filler"_s));
        if (!filler.open(QIODevice::Append))
            return;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // the last few bytes too
        while (filler.write("x", 1) == 1 && filler.flush()) {
        }
    }
    void makeRoom() { QFile::remove(QDir(m_folder).filePath(u".filler"_s)); }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

// A station started in a fresh home on Wednesday 5 June 2024.
class TestStationWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<Tfmodul> fmodul;
    std::unique_ptr<TestDatabase> db; // the local database file of the home
    FixedClock clock{QDateTime(QDate(2024, 6, 5), QTime(7, 1, 2))};
    RecordingPrompter prompter;

    void makeLocalDatabase()
    {
        db = TestDatabase::forHome(home->path(), u"inifile.ini"_s);
        db->addStudent(u"1001"_s, u"Adi Pratama"_s, u"VII A"_s);
        db->addStudent(u"1002"_s, u"Budi Santoso"_s, u"VII A"_s);
        db->addStudent(u"2001"_s, u"Citra Dewi"_s, u"VIII B"_s);
    }
    void createSheets(const QDate &date)
    {
        StationQueries q(db->connectionName());
        FixedClock at(QDateTime(date, QTime(6, 0)));
        SheetCreator(q, at).create(SheetKind::AbsentByDefault);
    }
    // Short waits for the marking thread, so a test does not sit out the real busy timeout.
    void quickRetries(TFMain &w)
    {
        MarkingWorker *worker = w.markingWorker();
        const QString path = fmodul->databasePath();
        QMetaObject::invokeMethod(
            worker,
            [worker, path] {
                worker->setBusyTimeout(100);
                worker->setRetryInterval(50);
                if (!path.isEmpty())
                    worker->setDatabase(path);
            },
            Qt::BlockingQueuedConnection);
    }
    // A scan at the given time of the day: the number and Enter; the box is empty after it, for the
    // next student.
    void scan(TFMain &w, const QString &number, const QTime &at)
    {
        clock.set(QDateTime(QDate(2024, 6, 5), at));
        QTest::keyClicks(w.cxTextEdit2, number);
        QTest::keyClick(w.cxTextEdit2, Qt::Key_Return);
        QVERIFY(w.cxTextEdit2->text().isEmpty());
    }
    std::unique_ptr<TFMain> start()
    {
        auto w = std::make_unique<TFMain>(*fmodul, clock, prompter);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("the window was not exposed");
        return w;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(u"id_ID"_s)); }

    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        Home::ensureConfigFolder(home->path());
        fmodul = std::make_unique<Tfmodul>(home->path());
        fmodul->setShareProgram(QString());
        prompter = RecordingPrompter();
        clock.set(QDateTime(QDate(2024, 6, 5), QTime(7, 1, 2)));
    }
    void cleanup()
    {
        db.reset();
        fmodul.reset();
        home.reset();
    }

    void startUp_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("panels");
        QTest::newRow("no database") << u"none"_s << u"pconnect"_s;
        QTest::newRow("first start of the month") << u"empty"_s << u"pcreate pabsen"_s;
        QTest::newRow("sheets made earlier today") << u"today"_s << u"pabsen"_s;
        QTest::newRow("a later day of the month") << u"yesterday"_s << u"pcreate pabsen"_s;
        QTest::newRow("month check fails") << u"broken"_s << u"pabsen pconnect pcreate"_s;
    }
    void startUp()
    {
        QFETCH(QString, situation);
        QFETCH(QString, panels);
        if (situation != u"none"_s)
            makeLocalDatabase();
        if (situation == u"today"_s)
            createSheets(QDate(2024, 6, 5));
        if (situation == u"yesterday"_s)
            createSheets(QDate(2024, 6, 4));
        if (situation == u"broken"_s) {
            db->exec(u"drop view QRHitungRekap"_s);
            db->exec(u"drop table tabsenrekap"_s);
        }
        auto w = start();
        QCOMPARE(w->windowTitle(), u"Hadirama - Presensi Siswa"_s);
        QCOMPARE(w->size(), QSize(389, 417));
        QCOMPARE(::panels(*w), panels);
        QCOMPARE(prompter.errors.size(), situation == u"broken"_s ? 1 : 0);
        QVERIFY(w->cxTextEdit1->text().isEmpty());
        QVERIFY(w->ElDBLabel1->text().isEmpty());
        if (panels == u"pabsen"_s || panels == u"pcreate pabsen"_s)
            QVERIFY(w->cxTextEdit2->hasFocus());
    }

    // The logic names its data sets by role; the log names a failing one as the window knows it
    // (adosiswa), and the operator reads why the scan waits.
    void logNamesTheWindowsDataSet()
    {
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        // a student list whose photo column is named otherwise
        db->exec(u"drop view qrdaftarsiswa"_s);
        db->exec(u"create view qrdaftarsiswa as select p.kodeperiode, p.kodethnpelajaran, s.noinduk, s.nama, "
                 "k.namakelas as kelas, s.hpsms, s.photo_masuk as foto from tperiode p join tsiswa s on "
                 "s.kodesiswa = p.kodesiswa join tkelas k on k.kodekelas = p.kodekelas"_s);
        QTest::ignoreMessage(QtWarningMsg,
                             "station: 1 scan(s) waiting for the database: adosiswa: Field 'photo_masuk' not found");
        auto w = start();
        QTest::keyClicks(w->cxTextEdit2, u"1002"_s);
        QTest::keyClick(w->cxTextEdit2, Qt::Key_Return);
        QTRY_VERIFY(w->lblantrian->isVisible());
        QCOMPARE(w->lblantrian->text(), u"1 absen menunggu database: Database menolak perubahan"_s);
    }

    // A station left on overnight offers the new day's sheets; the first students scan before
    // anyone presses a button: each is marked (his rows are made), the offer stays.
    void scansWhileCreationIsOffered()
    {
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 4));
        auto w = start();
        QCOMPARE(::panels(*w), u"pcreate pabsen"_s);
        QVERIFY(w->cxTextEdit2->hasFocus());
        for (const QString &noinduk : {u"1002"_s, u"2001"_s}) {
            QTest::keyClicks(w->cxTextEdit2, noinduk);
            QTest::keyClick(w->cxTextEdit2, Qt::Key_Return);
            QVERIFY(w->cxTextEdit2->text().isEmpty());
        }
        QTRY_COMPARE(w->ElDBLabel1->text(), u"Citra Dewi"_s);
        QCOMPARE(db->count(u"tabsenharian"_s, u"tgl=5 and bulanthn='Juni-2024' and masuk=1"_s), 2);
        QCOMPARE(::panels(*w), u"pcreate pabsen"_s);
        QVERIFY(prompter.errors.isEmpty());
    }

    void createThenMarkWithEnter()
    {
        makeLocalDatabase();
        auto w = start();
        QTest::mouseClick(w->btn_absensi, Qt::LeftButton);
        QTRY_COMPARE(::panels(*w), u"pabsen"_s); // made on the marking thread
        QCOMPARE(db->count(u"tabsenharian"_s, u"tgl=5 and bulanthn='Juni-2024' and alpha=1"_s), 3);
        QVERIFY(w->cxTextEdit2->hasFocus());

        QTest::keyClicks(w->cxTextEdit2, u" 1002 "_s);
        QTest::keyClick(w->cxTextEdit2, Qt::Key_Return);
        QVERIFY(w->cxTextEdit2->text().isEmpty()); // at once, for the next student
        QVERIFY(w->cxTextEdit2->hasFocus());
        QTRY_COMPARE(w->ElDBLabel1->text(), u"Budi Santoso"_s);
        QCOMPARE(db->scalar(u"select jam_masuk||masuk||alpha from qrabsenharian where pesan='1002'"_s).toString(),
                 u"07.01.0210"_s);
        QCOMPARE(db->scalar(u"select totalabsen from QRHitungRekap where noinduk='1002'"_s).toInt(), 1);

        // a number that is not found: blank display and a notice that names it
        QTest::keyClicks(w->cxTextEdit2, u"9x"_s);
        QTest::keyClick(w->cxTextEdit2, Qt::Key_Enter, Qt::ShiftModifier);
        QTRY_VERIFY(w->lblpesan->isVisible());
        QVERIFY(w->ElDBLabel1->text().isEmpty());
        QCOMPARE(w->lblpesan->text(), u"No. Induk tidak ditemukan: 9x"_s);
        QVERIFY(w->cxTextEdit2->text().isEmpty());

        // a student who left the school: not marked, and the gate is told since when
        db->exec(u"insert into tmutasi (kodeperiode, keluar) select kodeperiode, '2024-06-03' from qrdaftarsiswa "
                 "where noinduk = '2001'"_s);
        QTest::keyClicks(w->cxTextEdit2, u"2001"_s);
        QTest::keyClick(w->cxTextEdit2, Qt::Key_Return);
        QTRY_COMPARE(w->lblpesan->text(), u"Citra Dewi (2001) sudah tidak terdaftar sejak 03/06/2024"_s);
        QVERIFY(w->ElDBLabel1->text().isEmpty());
        QCOMPARE(db->count(u"tabsenharian"_s, u"jam_masuk is not null"_s), 1); // Budi's alone

        // the notice goes at the next marking; a Tab a scanner sends ends the number as Enter does
        QTest::keyClicks(w->cxTextEdit2, u"1001"_s);
        QTest::keyClick(w->cxTextEdit2, Qt::Key_Tab);
        QVERIFY(!w->lblpesan->isVisible());
        QVERIFY(w->cxTextEdit2->hasFocus());
        QTRY_COMPARE(w->ElDBLabel1->text(), u"Adi Pratama"_s);
        QVERIFY(prompter.errors.isEmpty());
    }

    // "Absensi" pressed while another program holds the write lock: the window stays with the
    // gate (no freeze, no dialog), says in its words why the sheets wait, and the scans typed
    // meanwhile are kept and marked with their own moments once the sheets are made.
    void sheetsMadeWhileAnotherProgramWrites()
    {
        makeLocalDatabase();
        auto w = start();
        quickRetries(*w);
        TestDatabase::Connection locker(db->path());
        TestDatabase::holdWriteLock(locker.name());
        QElapsedTimer pressed;
        pressed.start();
        QTest::mouseClick(w->btn_absensi, Qt::LeftButton);
        QVERIFY(pressed.elapsed() < 1000);
        QTRY_COMPARE(w->lblbuat->text(), u"Database sedang dipakai program lain.\nLembar absensi dibuat begitu "
                                         "database bebas; absen tetap dicatat."_s);
        QVERIFY(!w->btn_absensi->isEnabled());
        const QStringList numbers{u"1002"_s, u"2001"_s, u"1001"_s};
        for (int i = 0; i < numbers.size(); ++i)
            scan(*w, numbers.at(i), QTime(7, 10 + i, 0));
        QCOMPARE(::panels(*w), u"pcreate pabsen"_s);
        QVERIFY(prompter.errors.isEmpty());
        // the last child is told his scan waits, in front of the creation panel
        QTRY_COMPARE(w->lblpesan->text(), u"1001 tersimpan, menunggu database"_s);
        QVERIFY(w->lblpesan->isVisible());
        QCOMPARE(w->childAt(w->lblpesan->geometry().center()), w->lblpesan);

        clock.set(QDateTime(QDate(2024, 6, 5), QTime(8, 0, 0))); // the moment the lock ends must not matter
        TestDatabase::releaseWriteLock(locker.name());
        QTRY_COMPARE_WITH_TIMEOUT(::panels(*w), u"pabsen"_s, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(db->joined(u"select pesan || ' ' || jam_masuk from qrabsenharian "
                                             "where jam_masuk is not null order by jam_masuk"_s,
                                             u", "_s),
                                  u"1002 07.10.00, 2001 07.11.00, 1001 07.12.00"_s, 10000);
        QCOMPARE(db->count(u"tabsenharian"_s, u"tgl=5 and masuk=1 and alpha=0"_s), 3);
        QVERIFY(w->cxTextEdit2->hasFocus());
        QVERIFY(prompter.errors.isEmpty());
    }

    // What the screen shows is about the child standing at the gate.
    void screenIsForTheChildAtTheGate()
    {
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        auto w = start();
        quickRetries(*w);
        // a number not found, then a student, both while the database waits (a file that went
        // away a moment, or a server whose tables another program holds: both wait, as a server's
        // marking is one statement that looks the number up as it writes)
        const bool file = !TestDatabase::onServer();
        TestDatabase::Connection locker(db->path());
        if (file)
            QVERIFY(QFile::rename(db->path(), db->path() + u".away"_s));
        else
            TestDatabase::holdWriteLock(locker.name());
        quickRetries(*w);
        scan(*w, u"9999"_s, QTime(7, 10));
        scan(*w, u"1001"_s, QTime(7, 11));
        // his own number at once, not the child before him
        QVERIFY(w->ElDBLabel1->text() == u"1001"_s || w->lblpesan->text().startsWith(u"1001 "_s));
        QTRY_VERIFY_WITH_TIMEOUT(w->lblantrian->text().startsWith(u"2 absen menunggu database"_s), 10000);
        QCOMPARE(w->lblpesan->text(), u"1001 tersimpan, menunggu database"_s);
        QVERIFY(w->lblpesan->isVisible());
        QVERIFY(w->ElDBLabel1->text().isEmpty());
        if (file)
            QVERIFY(QFile::rename(db->path() + u".away"_s, db->path()));
        else
            TestDatabase::releaseWriteLock(locker.name());
        QTRY_COMPARE_WITH_TIMEOUT(w->ElDBLabel1->text(), u"Adi Pratama"_s, 10000);
        QVERIFY(!w->lblpesan->isVisible()); // no "tidak ditemukan: 9999" under his name

        // a long name is ended by "..." inside the panel, never cut at its edge
        const QString longName = u"Muhammad Rizky Ananda Pratama Wijayakusuma"_s;
        db->addStudent(u"3001"_s, longName, u"IX A"_s);
        scan(*w, u"3001"_s, QTime(7, 12));
        QTRY_VERIFY(w->ElDBLabel1->text().endsWith(u"\u2026"_s));
        QVERIFY(longName.startsWith(w->ElDBLabel1->text().chopped(1) + u' ')); // at a word, never inside one
        QVERIFY(w->ElDBLabel1->geometry().right() <= w->pabsen->width());
        QCOMPARE(w->ElDBLabel1->toolTip(), longName);

        // a scan while the next day's sheets are offered: the student shows in front of the panel
        clock.set(QDateTime(QDate(2024, 6, 6), QTime(6, 50)));
        w->checkDayChange();
        QCOMPARE(::panels(*w), u"pcreate pabsen"_s);
        scan(*w, u"1002"_s, QTime(6, 51));
        QTRY_COMPARE(w->lblsiswabuat->text(), u"Budi Santoso"_s);
        QVERIFY(w->lblsiswabuat->isVisible());
        QVERIFY(!w->imgsiswabuat->pixmap().isNull());
    }

    // A student enrolled after today's sheets were made is marked all the same: his rows are made.
    void studentWithoutSheetIsMarked()
    {
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        auto w = start();
        QCOMPARE(::panels(*w), u"pabsen"_s);
        db->addStudent(u"4002"_s, u"Eka Putri"_s, u"IX A"_s); // mid-morning
        QTest::keyClicks(w->cxTextEdit2, u"4002"_s);
        QTest::keyClick(w->cxTextEdit2, Qt::Key_Return);
        QTRY_COMPARE(w->ElDBLabel1->text(), u"Eka Putri"_s);
        // imported without a photo: the initials' picture, not an empty frame
        QVERIFY(!w->cxDBImage1->pixmap().isNull());
        QVERIFY(!w->lblpesan->isVisible());
        QCOMPARE(::panels(*w), u"pabsen"_s);
        QVERIFY(w->cxTextEdit2->hasFocus());
        QCOMPARE(db->scalar(u"select jam_masuk||masuk||alpha from qrabsenharian where pesan='4002'"_s).toString(),
                 u"07.01.0210"_s);
        QCOMPARE(db->scalar(u"select totalabsen from QRHitungRekap where noinduk='4002'"_s).toInt(), 1);
    }

    // Scans taken while the database cannot be written wait in the queue, shown in a banner, with
    // no dialog; they are written afterwards with their own arrival times, in order, once each,
    // also when the station was restarted in between.
    void scansWaitForTheDatabase_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("restart");
        QTest::newRow("disk full") << u"full"_s << false;
        QTest::newRow("write lock held") << u"lock"_s << false;
        QTest::newRow("database gone") << u"gone"_s << false;
        QTest::newRow("disk full, station restarted") << u"full"_s << true;
    }
    void scansWaitForTheDatabase()
    {
        QFETCH(QString, trouble);
        QFETCH(bool, restart);
        if (trouble == u"gone"_s && TestDatabase::onServer())
            QSKIP("a database file that goes away; a server's database has no file");
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        auto w = start();
        std::unique_ptr<TestDatabase::Connection> locker;
        if (trouble == u"full"_s)
            db->failWrites(u"disk_full"_s, u"update"_s, u"tabsenharian"_s, u"database or disk is full"_s);
        if (trouble == u"lock"_s) {
            locker = std::make_unique<TestDatabase::Connection>(db->path());
            TestDatabase::holdWriteLock(locker->name());
        }
        if (trouble == u"gone"_s)
            QVERIFY(QFile::rename(db->path(), db->path() + u".away"_s));
        quickRetries(*w); // opens the database afresh: a file that went away is missed now

        const QStringList numbers{u"1002"_s, u"2001"_s, u"1001"_s};
        for (int i = 0; i < numbers.size(); ++i)
            scan(*w, numbers.at(i), QTime(7, 10 + i, 0));
        QTRY_VERIFY_WITH_TIMEOUT(w->lblantrian->text().startsWith(u"3 absen menunggu database"_s), 10000);
        QVERIFY(w->lblantrian->isVisible());
        QVERIFY(prompter.errors.isEmpty());
        if (restart) {
            w.reset();
            fmodul = std::make_unique<Tfmodul>(home->path());
            fmodul->setShareProgram(QString());
            w = start();
            quickRetries(*w);
            QTRY_VERIFY_WITH_TIMEOUT(w->lblantrian->text().startsWith(u"3 absen menunggu database"_s), 10000);
        }

        clock.set(QDateTime(QDate(2024, 6, 5), QTime(8, 0, 0))); // the retry's time must not matter
        if (trouble == u"full"_s)
            db->removeFailure(u"disk_full"_s, u"tabsenharian"_s);
        if (trouble == u"lock"_s)
            TestDatabase::releaseWriteLock(locker->name());
        if (trouble == u"gone"_s)
            QVERIFY(QFile::rename(db->path() + u".away"_s, db->path()));
        QTRY_VERIFY_WITH_TIMEOUT(!w->lblantrian->isVisible(), 10000);
        QCOMPARE(db->joined(u"select pesan || ' ' || jam_masuk from qrabsenharian where jam_masuk is not null "
                            "order by jam_masuk"_s,
                            u", "_s),
                 u"1002 07.10.00, 2001 07.11.00, 1001 07.12.00"_s);
        QCOMPARE(db->count(u"tabsenrekap"_s, u"t5 = 1"_s), 3);
        QVERIFY(prompter.errors.isEmpty());
    }

    // A kiosk left on overnight offers the new day's sheets once the date has changed.
    // The home's disk full, so the queue takes no scan: the box clears at every scan all the same
    // (the scanner types the next number at once), no dialog waits for a key, the banner says the
    // scans are not yet on disk, and once the queue takes them again they are saved and marked in
    // the order they came.
    void scansHeldWhileTheQueueTakesNone()
    {
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        const QString queueFile = ScanQueue::pathIn(home->path());
        QVERIFY(QDir().mkpath(QFileInfo(queueFile).absolutePath()));
        const QString full = u"full-queue"_s;
        {
            QSqlDatabase queue = QSqlDatabase::addDatabase(u"QSQLITE"_s, full);
            queue.setDatabaseName(queueFile);
            QVERIFY(queue.open());
            QSqlQuery q(queue);
            QVERIFY(q.exec(u"create table antrian (id integer primary key autoincrement, noinduk text not null, "
                           "waktu text not null)"_s));
            QVERIFY(q.exec(u"create trigger full before insert on antrian "
                           "begin select raise(abort, 'database or disk is full'); end"_s));
        }
        auto w = start();
        quickRetries(*w);
        const QStringList numbers{u"1002"_s, u"2001"_s, u"1001"_s};
        for (int i = 0; i < numbers.size(); ++i)
            scan(*w, numbers.at(i), QTime(7, 10 + i, 0));
        QCOMPARE(w->lblantrian->text(), u"3 absen belum tersimpan di disk: Disk penuh"_s);
        QVERIFY(w->lblantrian->isVisible());
        // the child is not told his scan is saved
        QCOMPARE(w->lblpesan->text(), u"1001 belum tersimpan di disk: Disk penuh"_s);
        QVERIFY(w->lblpesan->isVisible());
        QVERIFY(prompter.errors.isEmpty());
        QCOMPARE(db->count(u"tabsenharian"_s, u"jam_masuk is not null"_s), 0);

        QVERIFY(QSqlQuery(QSqlDatabase::database(full, false)).exec(u"drop trigger full"_s)); // room again
        QSqlDatabase::database(full, false).close();
        QSqlDatabase::removeDatabase(full);
        QTRY_COMPARE_WITH_TIMEOUT(db->joined(u"select pesan || ' ' || jam_masuk from qrabsenharian "
                                             "where jam_masuk is not null order by jam_masuk"_s,
                                             u", "_s),
                                  u"1002 07.10.00, 2001 07.11.00, 1001 07.12.00"_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->lblantrian->isVisible(), 10000);
        QVERIFY(prompter.errors.isEmpty());
    }

    // The home's disk full before the day's first scan, with the queue's file there from the day
    // before: the station keeps running, holds the scans (saying they are not on disk) and saves
    // and marks them, with their own times, once there is room again.
    void homeDiskFullBeforeTheFirstScan()
    {
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        SmallDisk disk(home->filePath(u"Antrian"_s));
        if (!disk.mounted())
            QSKIP("mounting a small file system needs root");
        {
            ScanQueue yesterday(ScanQueue::pathIn(home->path())); // left empty, as every evening
            yesterday.remove(yesterday.add(u"1001"_s, clock.now()));
        }
        disk.fill();
        auto w = start();
        quickRetries(*w);
        const QStringList numbers{u"1002"_s, u"2001"_s, u"1001"_s, u"1002"_s};
        for (int i = 0; i < numbers.size(); ++i)
            scan(*w, numbers.at(i), QTime(7, 10 + i, 0));
        QTRY_VERIFY(w->lblantrian->isVisible());
        QCOMPARE(w->lblantrian->text(), u"4 absen belum tersimpan di disk: Disk penuh"_s);
        QVERIFY(prompter.errors.isEmpty());

        disk.makeRoom();
        QTRY_COMPARE_WITH_TIMEOUT(db->joined(u"select pesan || ' ' || jam_masuk from qrabsenharian "
                                             "where jam_masuk is not null order by jam_masuk"_s,
                                             u", "_s),
                                  u"2001 07.11.00, 1001 07.12.00, 1002 07.13.00"_s, 10000); // his last scan counts
        QTRY_VERIFY_WITH_TIMEOUT(!w->lblantrian->isVisible(), 10000);
        QCOMPARE(db->count(u"tabsenrekap"_s, u"t5 = 1"_s), 3);
    }

    // Scans held (the disk full) when the station is closed: closing asks; "Tidak" keeps it open,
    // "Ya" keeps the scans in a file the next start reads back, and they are marked with their
    // own times once the disk has room. The window manager's close asks too.
    void closingWithHeldScans_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Tidak: the station stays") << false;
        QTest::newRow("Ya: kept, marked at the next start") << true;
    }
    void closingWithHeldScans()
    {
        QFETCH(bool, close);
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        SmallDisk disk(home->filePath(u"Antrian"_s));
        if (!disk.mounted())
            QSKIP("mounting a small file system needs root");
        QTemporaryDir spare;
        qputenv("HADIRAMA_HELD_FOLDER", QFile::encodeName(spare.path()));
        disk.fill();
        auto w = start();
        quickRetries(*w);
        scan(*w, u"1002"_s, QTime(7, 10));
        scan(*w, u"2001"_s, QTime(7, 11));
        QCOMPARE(w->lblantrian->text(), u"2 absen belum tersimpan di disk: Disk penuh"_s);
        prompter.confirmAnswer = close;
        w->AdvSmoothButton2Click();
        QCOMPARE(w->isVisible(), !close);
        QCOMPARE(prompter.questions,
                 QStringList{u"2 absen belum tersimpan di disk (Disk penuh).\nTetap tutup stasiun? Absen itu disimpan "
                             "di berkas cadangan dan dicatat lagi saat stasiun dibuka."_s});
        const QStringList kept = QDir(spare.path()).entryList({u"absen-tertahan-*.txt"_s});
        QCOMPARE(kept.size(), close ? 1 : 0);
        if (!close) {
            QVERIFY(w->isVisible());
            qunsetenv("HADIRAMA_HELD_FOLDER");
            return;
        }
        w.reset();
        disk.makeRoom();
        clock.set(QDateTime(QDate(2024, 6, 5), QTime(7, 30))); // the next start's time must not matter
        w = start();
        quickRetries(*w);
        QTRY_COMPARE_WITH_TIMEOUT(db->joined(u"select pesan || ' ' || jam_masuk from qrabsenharian "
                                             "where jam_masuk is not null order by jam_masuk"_s,
                                             u", "_s),
                                  u"1002 07.10.00, 2001 07.11.00"_s, 10000);
        QVERIFY(QDir(spare.path()).entryList({u"absen-tertahan-*.txt"_s}).isEmpty()); // read back once
        QVERIFY(prompter.errors.isEmpty());
        qunsetenv("HADIRAMA_HELD_FOLDER");
    }

    // The window manager's close of a windowed station asks first; "Batal" does not.
    void windowManagersCloseAsks()
    {
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        auto w = start();
        prompter.confirmAnswer = false;
        QVERIFY(!w->close()); // as the window manager closes it
        QVERIFY(w->isVisible());
        QCOMPARE(prompter.questions, QStringList{u"Tutup stasiun absensi?"_s});
        w->AdvSmoothButton2Click(); // "Batal": no question
        QVERIFY(!w->isVisible());
        QCOMPARE(prompter.questions.size(), 1);
    }

    // The database file removed (and later a backup put back), another school's file moved or
    // copied over it, or an older copy of it copied back, while the station runs and another
    // program still has the old file open: no scan goes into the file that went, the scans wait
    // with the reason, and the file at the path then takes them without the old file's unsaved
    // changes (its log) laid over it.
    void databaseFileRemovedOrReplaced_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("marks"); // in the file at the path at the end
        QTest::newRow("another school's file moved over it") << u"mv"_s << u"Eko Saputra -, Fajar Nugroho 07.11.00"_s;
        QTest::newRow("removed, then a file put back") << u"rm"_s << u"Eko Saputra -, Fajar Nugroho 07.11.00"_s;
        QTest::newRow("another school's file copied over it") << u"cp"_s << u"Eko Saputra -, Fajar Nugroho 07.11.00"_s;
        QTest::newRow("an older copy of it copied back")
            << u"cp older"_s << u"Adi Pratama -, Budi Santoso 07.11.00, Citra Dewi -"_s;
    }
    void databaseFileRemovedOrReplaced()
    {
        QFETCH(QString, how);
        QFETCH(QString, marks);
        if (TestDatabase::onServer())
            QSKIP("a database file; a server's database has no file");
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        QTemporaryDir elsewhere;
        TestDatabase other(elsewhere.filePath(u"other.mdb"_s)); // another school, its own students
        other.addStudent(u"1001"_s, u"Eko Saputra"_s, u"IX A"_s);
        other.addStudent(u"1002"_s, u"Fajar Nugroho"_s, u"IX A"_s);
        {
            StationQueries q(other.connectionName());
            FixedClock at(QDateTime(QDate(2024, 6, 5), QTime(6, 0)));
            SheetCreator(q, at).create(SheetKind::AbsentByDefault);
        }
        other.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); // all of it in its file, which moves alone
        const QString path = db->path();
        auto w = start(); // the station's connections give the database its own number
        quickRetries(*w);
        QTRY_VERIFY(db->scalar(u"PRAGMA user_version"_s).toUInt() != 0);
        db->exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        const QString older = elsewhere.filePath(u"older.mdb"_s);
        QVERIFY(QFile::copy(path, older)); // this morning's copy, before any scan

        scan(*w, u"1001"_s, QTime(7, 10));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tabsenharian"_s, u"jam_masuk is not null"_s), 1, 10000);
        if (how == u"cp older"_s) {
            // the morning goes on: the file grows and a checkpoint writes some of it
            db->exec(u"create table catatan (isi text)"_s);
            db->exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
            db->exec(u"insert into catatan values ('pagi')"_s);
        }

        // the marks in the file that went, read through a connection that still has it open
        const auto oldFileMarks = [&] {
            QSqlQuery q(db->db());
            return q.exec(u"select count(*) from tabsenharian where jam_masuk is not null"_s) && q.next()
                       ? q.value(0).toInt()
                       : -1;
        };
        // as cp does it: the same file, truncated and written with the other's bytes
        const auto copyOver = [&](const QString &from) {
            QFile source(from);
            QFile target(path);
            return source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   target.write(source.readAll()) == source.size();
        };
        if (how == u"rm"_s) {
            for (const char *suffix : {"", "-wal", "-shm"})
                QVERIFY(QFile::remove(path + QLatin1String(suffix)));
            scan(*w, u"1002"_s, QTime(7, 11));
            QTRY_VERIFY_WITH_TIMEOUT(w->lblantrian->isVisible(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(w->lblantrian->text(),
                                      u"1 absen menunggu database: Berkas database tidak ditemukan"_s, 10000);
            QCOMPARE(oldFileMarks(), 1); // not into the removed file
        }
        if (how == u"mv"_s || how == u"rm"_s) // as mv does it: one rename over whatever is at the path
            QCOMPARE(std::rename(QFile::encodeName(other.path()).constData(), QFile::encodeName(path).constData()), 0);
        else
            QVERIFY(copyOver(how == u"cp"_s ? other.path() : older));
        if (how != u"rm"_s)
            scan(*w, u"1002"_s, QTime(7, 11));
        QTRY_COMPARE_WITH_TIMEOUT(w->ElDBLabel1->text(), how == u"cp older"_s ? u"Budi Santoso"_s : u"Fajar Nugroho"_s,
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->lblantrian->isVisible(), 10000);

        // read as any program opening the path now reads it
        const QString reader = u"fresh-reader"_s;
        QString found;
        {
            QSqlDatabase fresh = QSqlDatabase::addDatabase(u"QSQLITE"_s, reader);
            fresh.setDatabaseName(path);
            QVERIFY(fresh.open());
            QSqlQuery q(fresh);
            QVERIFY(q.exec(u"pragma integrity_check"_s) && q.next());
            QCOMPARE(q.value(0).toString(), u"ok"_s);
            QVERIFY(q.exec(u"select nama || ' ' || coalesce(jam_masuk, '-') from qrabsenharian order by nama"_s));
            QStringList rows;
            while (q.next())
                rows << q.value(0).toString();
            found = rows.join(u", "_s);
        }
        QSqlDatabase::removeDatabase(reader);
        QCOMPARE(found, marks);
        if (how == u"mv"_s || how == u"rm"_s)
            QCOMPARE(oldFileMarks(), 1); // the old file got nothing more
        if (how != u"rm"_s)              // the old file's log, which another program still had open, was put aside
            QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({u"Hadirama.mdb-wal.replaced-*"_s}).size(), 1);
        QVERIFY(prompter.errors.isEmpty());
    }

    void newDayOffersSheets()
    {
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        auto w = start();
        QCOMPARE(::panels(*w), u"pabsen"_s);
        w->checkDayChange();
        QCOMPARE(::panels(*w), u"pabsen"_s); // the same day: nothing to offer
        clock.set(QDateTime(QDate(2024, 6, 6), QTime(0, 0, 30)));
        w->checkDayChange();
        QCOMPARE(::panels(*w), u"pcreate pabsen"_s);
    }

    void batalEndsWithoutCreating()
    {
        makeLocalDatabase();
        auto w = start();
        QTest::mouseClick(w->AdvSmoothButton2, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(db->count(u"tabsenrekap"_s) + db->count(u"tabsenharian"_s), 0);
    }

    void connect_data()
    {
        QTest::addColumn<QString>("path"); // %1: the home folder
        QTest::addColumn<QString>("panels");
        QTest::addColumn<QString>("stored"); // null: the settings file is not written
        QTest::newRow("blank path") << u"   "_s << u"pconnect"_s << QString();
        QTest::newRow("bad path") << u"%1/nowhere.mdb"_s << u"pconnect"_s << u"%1/nowhere.mdb"_s;
        QTest::newRow("good path") << u"%1/elsewhere/Hadirama.mdb"_s << u"pcreate pabsen"_s
                                   << u"%1/elsewhere/Hadirama.mdb"_s;
        QTest::newRow("good path with blanks is used as typed")
            << u" %1/elsewhere/Hadirama.mdb"_s << u"pconnect"_s << u" %1/elsewhere/Hadirama.mdb"_s;
    }
    void connect()
    {
        QFETCH(QString, path);
        QFETCH(QString, panels);
        QFETCH(QString, stored);
        db = std::make_unique<TestDatabase>(home->filePath(u"elsewhere/Hadirama.mdb"_s));
        db->addStudent(u"1001"_s, u"Adi"_s);
        auto w = start();
        QCOMPARE(::panels(*w), u"pconnect"_s);
        const auto inHome = [&](const QString &text) { return QString(text).replace(u"%1"_s, home->path()); };
        w->cxTextEdit1->setText(inHome(path));
        QTest::mouseClick(w->RzBitBtn2, Qt::LeftButton);
        QCOMPARE(::panels(*w), panels);
        const QString settings = home->filePath(u"Config/inifile.ini"_s);
        QCOMPARE(QFile::exists(settings), !stored.isNull());
        if (!stored.isNull())
            QCOMPARE(fmodul->StartupDatabasePath(u"inifile.ini"_s, false), inHome(stored));
        if (panels == u"pconnect"_s && !stored.isNull())
            QVERIFY(w->cxTextEdit1->hasFocus());
        if (panels != u"pconnect"_s) {
            // the month's recap rows are made at once; today's day sheet is offered
            QCOMPARE(db->count(u"tabsenrekap"_s, u"bulanthn='Juni-2024'"_s), 1);
            QCOMPARE(db->count(u"tabsenharian"_s), 0);
            QTest::mouseClick(w->btn_presensi, Qt::LeftButton);
            QTRY_COMPARE(::panels(*w), u"pabsen"_s);
            QCOMPARE(db->count(u"tabsenharian"_s, u"masuk=1 and alpha=0"_s), 1);
        }
        QVERIFY(prompter.errors.isEmpty());
    }

    void connectWithoutConfigFolder()
    {
        QDir(home->path()).rmdir(u"Config"_s);
        auto w = start();
        w->cxTextEdit1->setText(u"/x.mdb"_s);
        QTest::mouseClick(w->RzBitBtn2, Qt::LeftButton);
        QCOMPARE(prompter.errors, QStringList{u"Unable to write to %1"_s.arg(home->filePath(u"Config/inifile.ini"_s))});
        QCOMPARE(::panels(*w), u"pconnect"_s);
    }

    void openFile()
    {
        auto w = start();
        w->cxTextEdit1->setText(u"typed"_s);
        QTest::mouseClick(w->RzBitBtn1, Qt::LeftButton); // cancelled
        QCOMPARE(w->cxTextEdit1->text(), u"typed"_s);
        prompter.fileAnswer = u"/srv/share/Hadirama.mdb"_s;
        QTest::mouseClick(w->RzBitBtn1, Qt::LeftButton);
        QCOMPARE(w->cxTextEdit1->text(), u"/srv/share/Hadirama.mdb"_s);
        QCOMPARE(prompter.asked.first(), u"Open Database|%1|"_s.arg(home->path()));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("blank lists all") << u"  "_s << QStringList{u"1001"_s, u"1002"_s, u"2001"_s, u"3001"_s};
        QTest::newRow("name fragment, any case") << u"DEWI"_s << QStringList{u"2001"_s};
        QTest::newRow("digits match number or name")
            << u"00"_s << QStringList{u"1001"_s, u"1002"_s, u"2001"_s, u"3001"_s};
        QTest::newRow("apostrophe") << u"'ru"_s << QStringList{u"3001"_s};
        QTest::newRow("underscore is a wildcard") << u"1_0"_s << QStringList{u"1001"_s, u"1002"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        makeLocalDatabase();
        db->addStudent(u"3001"_s, u"Ma'ruf"_s, u"IX A"_s);
        auto w = start();
        TFDaftarSiswa dialog(fmodul->ADOConnection1(), prompter, w.get());
        dialog.show();
        QCOMPARE(dialog.DataSource1->rowCount(), 4);
        dialog.cxTextEdit1->setText(text);
        QTest::keyClick(dialog.cxTextEdit1, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QStringList numbers;
        for (int row = 0; row < dialog.DataSource1->rowCount(); ++row) {
            numbers << dialog.DataSource1->value(row, u"noinduk"_s).toString();
            QCOMPARE(dialog.DataSource1->index(row, 0).data().toInt(), row + 1); // "No."
        }
        numbers.sort();
        QCOMPARE(numbers, found);
        QVERIFY(prompter.errors.isEmpty());
    }

    void handOver_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box");
        QTest::newRow("Ok") << u"ok"_s << u"2001"_s;
        QTest::newRow("double click") << u"double"_s << u"2001"_s;
        QTest::newRow("Batal") << u"batal"_s << u"left"_s;
        QTest::newRow("Ok on an empty list") << u"empty"_s << u""_s;
    }
    void handOver()
    {
        QFETCH(QString, how);
        QFETCH(QString, box);
        makeLocalDatabase();
        createSheets(QDate(2024, 6, 5));
        auto w = start();
        w->cxTextEdit2->setText(u"left"_s);
        bool ran = false;
        // The search opens modally from "Daftar Siswa"; answer it once it is up.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TFDaftarSiswa *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->cxTextEdit1->setText(how == u"empty"_s ? u"zzz"_s : u"Citra"_s);
            QTest::mouseClick(dialog->RzBitBtn1, Qt::LeftButton);
            if (how == u"double"_s) {
                const QModelIndex cell = dialog->DataSource1->index(0, 2);
                const QPoint at = dialog->cxGrid1->visualRect(cell).center();
                QTest::mouseClick(dialog->cxGrid1->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(dialog->cxGrid1->viewport(), Qt::LeftButton, {}, at);
            } else if (how == u"batal"_s) {
                QTest::mouseClick(dialog->AdvSmoothButton2, Qt::LeftButton);
            } else {
                QTest::mouseClick(dialog->AdvSmoothButton1, Qt::LeftButton);
            }
            ran = true;
            if (dialog->isVisible()) { // a handler that did not close: fail instead of waiting forever
                dialog->reject();
                QFAIL("the search window stayed open");
            }
        });
        QTest::mouseClick(w->RzBitBtn3, Qt::LeftButton);
        QVERIFY(ran);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w->cxTextEdit2->text(), box);
        // however the search window closed, the number box has the keyboard again
        QCOMPARE(w->focusWidget(), w->cxTextEdit2);
        // choosing does not mark
        QCOMPARE(db->count(u"tabsenharian"_s, u"jam_masuk is not null"_s), 0);
        if (how == u"ok"_s) {
            // the chosen number is selected: a card scanned before Enter replaces it, never
            // merges with it ("20011002")
            QCOMPARE(w->cxTextEdit2->selectedText(), box);
            QTest::keyClicks(w->cxTextEdit2, u"1002"_s);
            QCOMPARE(w->cxTextEdit2->text(), u"1002"_s);
        }
        // no edit menu to take the scanner's keys
        QCOMPARE(w->cxTextEdit2->contextMenuPolicy(), Qt::NoContextMenu);
    }
};

QTEST_MAIN(TestStationWindows)
#include "tst_stationwindows.moc"
