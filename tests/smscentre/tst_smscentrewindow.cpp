#include "common/clock.h"
#include "common/home.h"
#include "common/inifile.h"
#include "common/tfmodul.h"
#include "common/vkeysecure.h"
#include "smscentre/sentlog.h"
#include "smscentre/windows/tfmain.h"
#include "support/recordingprompter.h"
#include "support/testdatabase.h"
#include "widgets/lazytablemodel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using SmsCentre::Tfmain;

namespace {

// What the operator sees: the database page, or the selected page of the work area.
QString page(const Tfmain &w)
{
    if (w.cxPageControl1->currentWidget() == w.cxTabSheet1)
        return u"database"_s;
    return w.cxPageControl2->currentWidget() == w.cxTabSheet3 ? u"modem"_s : u"main"_s;
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Saturday 12 December 2026 at the school's SMS centre; Adi (1001) arrived at 06.55.10.
class TestSmsCentreWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Tfmodul> fmodul;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(7, 20, 5))};
    RecordingPrompter prompter;

    void makeLocalDatabase()
    {
        db = TestDatabase::forHome(home->path(), u"Config.ini"_s);
        const int adi = db->addStudent(u"1001"_s, u"Adi Pratama"_s, u"VII A"_s, u"08121"_s);
        db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, alpha) "
                 "values (1, ?, 12, 'Desember-2026', '2026-12-12', '06.55.10', 1, 0)"_s,
                 {adi});
    }
    QString modemIni() const { return Home::configFile(home->path(), u"CModem.ini"_s); }
    void writeModemIni(const QByteArray &content)
    {
        QFile f(modemIni());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString inbox() const { return QDir(home->path()).filePath(u"Modem/inbox"_s); }
    QString sent() const { return readFile(QDir(home->path()).filePath(u"Modem/sent.txt"_s)); }
    void receive(const QString &name, const QString &number, const QString &text)
    {
        QDir().mkpath(inbox());
        QFile f(QDir(inbox()).filePath(name + u".tmp"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((number + u'\n' + text).toUtf8());
        f.close();
        QVERIFY(QFile::rename(f.fileName(), QDir(inbox()).filePath(name)));
    }
    std::unique_ptr<Tfmain> start()
    {
        auto w = std::make_unique<Tfmain>(*fmodul, clock, prompter);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("the window was not exposed");
        return w;
    }
    static constexpr char DemoSettings[] =
        "[Config]\r\nMode=1\r\nProtocol=1\r\nCOMIndex=-1\r\nCom=demo\r\nParameter=demo, "
        "115200\r\nManufaktur=Saved\r\nModel=M\r\nIMEI=1\r\n";

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        Home::ensureConfigFolder(home->path());
        fmodul = std::make_unique<Tfmodul>(home->path());
        prompter = RecordingPrompter();
    }
    void cleanup()
    {
        db.reset();
        fmodul.reset();
        home.reset();
    }

    void startUp_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<QByteArray>("modemSettings"); // empty: no file
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no database") << false << QByteArray() << u"database"_s << u"Connect"_s;
        QTest::newRow("first start, no modem settings") << true << QByteArray() << u"modem"_s << u"Connect"_s;
        QTest::newRow("saved settings") << true << QByteArray(DemoSettings) << u"main"_s << u"Disconnect"_s;
        QTest::newRow("only the parameter, as written by hand")
            << true << QByteArray("[Config]\nParameter=demo\n") << u"main"_s << u"Disconnect"_s;
        QTest::newRow("mode not a number")
            << true << QByteArray("[Config]\nMode=x\nProtocol=1\nParameter=demo\n") << u"modem"_s << u"Connect"_s;
        QTest::newRow("saved device that fails")
            << true
            << QByteArray("[config]\nmode=1\nprotocol=1\ncom=/nonexistent/ttyUSB9\nparameter=/nonexistent/ttyUSB9, "
                          "115200\n")
            << u"main"_s << u"Disconnect"_s;
    }
    void startUp()
    {
        QFETCH(bool, database);
        QFETCH(QByteArray, modemSettings);
        QFETCH(QString, page);
        QFETCH(QString, caption);
        if (database)
            makeLocalDatabase();
        if (!modemSettings.isEmpty())
            writeModemIni(modemSettings);
        auto w = start();
        QCOMPARE(w->size(), QSize(610, 503));
        QCOMPARE(w->windowTitle(), QString::fromLatin1(TVKey().Unscramble(ScrambledLiterals::SmsCentreCaption)));
        QCOMPARE(::page(*w), page);
        QCOMPARE(w->btnconnect->text(), caption);
        QCOMPARE(w->cxComboBox1->isEnabled(), caption == u"Connect"_s);
        QCOMPARE(w->btnok->isVisible(), page == u"modem"_s);
        QVERIFY(prompter.errors.isEmpty());
        // the identity the settings remember, else, once connected, the modem's own
        if (page == u"main"_s && !modemSettings.contains("nonexistent"))
            QTRY_COMPARE(w->emanufaktur->text(), modemSettings.contains("Saved") ? u"Saved"_s : u"Hadirama"_s);
        if (page == u"main"_s && modemSettings.contains("nonexistent"))
            QCOMPARE(w->emanufaktur->text(), QString());
        if (modemSettings.contains("nonexistent")) {
            // the failed reconnect is reported in the status bar, not in a dialog
            auto *status = w->findChild<QLabel *>(u"lblstatus"_s);
            QTRY_VERIFY_WITH_TIMEOUT(!status->text().isEmpty(), 20000);
        }
        if (!database) {
            QTest::mouseClick(w->RzBitBtn2, Qt::LeftButton); // an empty path does nothing
            QCOMPARE(::page(*w), u"database"_s);
        }
    }

    // Connect, then Disconnect: the settings are remembered after a successful connect only, and
    // Disconnect leaves them and the modem alone.
    void connectAndDisconnect_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("demo modem") << u"demo"_s << true;
        QTest::newRow("a device that is not there") << u"/nonexistent/ttyUSB9"_s << false;
    }
    void connectAndDisconnect()
    {
        QFETCH(QString, port);
        QFETCH(bool, succeeds);
        makeLocalDatabase();
        auto w = start();
        QTest::mouseClick(w->btnconnect, Qt::LeftButton); // nothing typed: only the focus moves
        QCOMPARE(w->btnconnect->text(), u"Connect"_s);
        QCOMPARE(::page(*w), u"modem"_s);

        w->cxComboBox1->setEditText(port);
        QTest::mouseClick(w->btnconnect, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w->btnconnect->text(), u"Disconnect"_s, 30000);
        QCOMPARE(::page(*w), u"main"_s);
        QCOMPARE(w->cxComboBox1->isEnabled(), !succeeds);
        QCOMPARE(QFile::exists(modemIni()), succeeds);
        if (succeeds) {
            QCOMPARE(w->emanufaktur->text(), w->sms->manufacturer());
            const QString ini = readFile(modemIni());
            QStringList keys;
            for (const QString &line : ini.split(u'\n', Qt::SkipEmptyParts))
                if (line.contains(u'='))
                    keys << line.section(u'=', 0, 0);
            QCOMPARE(keys, (QStringList{u"Mode"_s, u"Protocol"_s, u"COMIndex"_s, u"Com"_s, u"Parameter"_s,
                                        u"Manufaktur"_s, u"Model"_s, u"IMEI"_s}));
            QCOMPARE(IniFile(modemIni()).readString(u"Config"_s, u"Parameter"_s), u"demo, 115200"_s);
        } else {
            QVERIFY(!w->findChild<QLabel *>(u"lblstatus"_s)->text().isEmpty());
        }
        const QString before = readFile(modemIni());
        QTest::mouseClick(w->btnconnect, Qt::LeftButton);
        QCOMPARE(w->btnconnect->text(), u"Connect"_s);
        QCOMPARE(::page(*w), u"modem"_s);
        QVERIFY(w->cxComboBox1->isEnabled());
        QCOMPARE(readFile(modemIni()), before);
        QVERIFY(prompter.errors.isEmpty());
    }

    // An SMS reaches the demo modem's inbox: it is logged, appended to the grid and answered; the
    // same keyword again is a new SMS, answered again.
    void smsInLoggedAndAnswered()
    {
        makeLocalDatabase();
        writeModemIni(DemoSettings);
        auto w = start();
        QSignalSpy replies(w.get(), &Tfmain::replySent);
        receive(u"1"_s, u"08121"_s, u"1001"_s);
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 10000);
        QCOMPARE(replies.at(0).at(1).toInt(), 1);
        receive(u"2"_s, u"08121"_s, u"1001"_s);
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 10000);
        QCOMPARE(w->ADOQuery1->rowCount(), 2);
        QCOMPARE(w->ADOQuery1->value(1, u"pesan"_s).toString(), u"1001"_s);
        QCOMPARE(w->ADOQuery1->value(1, u"jam"_s).toString(), u"07.20.05"_s);
        QCOMPARE(w->ehp->text(), u"08121"_s);
        QCOMPARE(sent().count(u"Putra-Putri Anda Nama Adi Pratama Masuk Pukul 06.55.10"_s), 2);
        QTRY_COMPARE(db->count(u"tsmskeluar"_s, u"hasil = 1 and jenis = 'balasan'"_s), 2);
        QTRY_VERIFY(QDir(inbox()).entryList(QDir::Files).isEmpty());
    }

    // A database failure keeps the SMS on the modem; one dialog, not one per retry.
    void failureKeepsTheSms()
    {
        makeLocalDatabase();
        writeModemIni(DemoSettings);
        auto w = start();
        db->failWrites(u"fail"_s, u"insert"_s, u"tisipesan"_s, u"disk full"_s);
        receive(u"1"_s, u"08121"_s, u"1001"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!prompter.errors.isEmpty(), 10000);
        // the operator reads why in his words; the engine's text is in the log
        QVERIFY2(prompter.errors.first().contains(u"SMS belum dapat dicatat"_s), qPrintable(prompter.errors.first()));
        QCOMPARE(QDir(inbox()).entryList(QDir::Files), QStringList{u"1"_s});
        QCOMPARE(db->count(u"tisipesan"_s), 0);
        db->removeFailure(u"fail"_s, u"tisipesan"_s);
        QSignalSpy replies(w.get(), &Tfmain::replySent);
        receive(u"2"_s, u"08122"_s, u"HALO"_s); // the next read brings the first SMS again
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 10000);
        QCOMPARE(db->count(u"tisipesan"_s), 2);
    }

    // A database locked by another program: the window keeps turning, the status bar says how many
    // SMS wait and why, one dialog for the whole episode, the SMS is tried again now and then (not
    // at each read of the modem) and, once the lock goes, logged and answered exactly once.
    void lockedDatabaseKeepsTheWindowAlive()
    {
        makeLocalDatabase();
        writeModemIni(DemoSettings);
        auto w = start();
        w->session().database().setBusyTimeout(300);
        w->session().setRetryDelays(200, 800);
        TestDatabase::Connection other(db->path());
        TestDatabase::holdWriteLock(other.name());
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++turns; });
        ticker.start(20);
        QSignalSpy replies(w.get(), &Tfmain::replySent);
        receive(u"1"_s, u"08121"_s, u"1001"_s);
        auto *status = w->findChild<QLabel *>(u"lblstatus"_s);
        // the worker may first wait out its start-up heartbeat and outbox read on the lock (on a
        // server each waits its own lock timeout before the SMS is tried)
        QTRY_VERIFY_WITH_TIMEOUT(
            status->toolTip().startsWith(u"1 SMS menunggu database: Database sedang dipakai program lain"_s), 30000);
        QTest::qWait(3000); // several tries meanwhile, and as many reads of the modem
        QCOMPARE(prompter.errors.size(), 1);
        QCOMPARE(db->count(u"tisipesan"_s), 0);
        QVERIFY2(turns >= 100, qPrintable(QString::number(turns)));
        TestDatabase::releaseWriteLock(other.name());
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 10000);
        QCOMPARE(db->count(u"tisipesan"_s), 1);
        QTRY_VERIFY(!status->toolTip().contains(u"menunggu"_s));
        QCOMPARE(prompter.errors.size(), 1);
        QCOMPARE(sent().count(u"Adi Pratama"_s), 1);
    }

    // A reply recorded before a crash and never handed to the modem goes out after the connect.
    void pendingReplySentAtStart()
    {
        makeLocalDatabase();
        writeModemIni(DemoSettings);
        SentLog::record(db->connectionName(), clock, u"08121"_s, u"tertunda"_s, u"balasan"_s);
        auto w = start();
        QSignalSpy replies(w.get(), &Tfmain::replySent);
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 10000);
        QVERIFY(sent().contains(u"08121\ttertunda"_s));
        QTRY_VERIFY(SentLog::pending(db->connectionName()).isEmpty());
    }
};

QTEST_MAIN(TestSmsCentreWindow)
#include "tst_smscentrewindow.moc"
