#include "common/home.h"
#include "common/inifile.h"
#include "common/schoolidentity.h"
#include "smscentre/sentlog.h"
#include "support/testdatabase.h"
#include "tools/modemsim/simulatedmodem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

// pesanara --headless as a school's unattended SMS centre runs it: a home with the database and
// the modem settings, the log on standard error.
class TestHeadless : public QObject
{
    Q_OBJECT

    // The test's folders in the run's own (the build's test-home, which the test run names in
    // XDG_RUNTIME_DIR), never in the temporary folder: a service still ending as a folder goes
    // cannot leave one there.
    static QString folderTemplate()
    {
        const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return (base.isEmpty() ? QDir::tempPath() : base) + u"/tst_headless-XXXXXX"_s;
    }
    std::unique_ptr<QTemporaryDir> home;
    QTemporaryDir runtime{folderTemplate()};
    std::unique_ptr<TestDatabase> db;

    void writeModemSettings(const QString &port, int sendLimitSeconds = 0, const QString &more = {})
    {
        QFile f(Home::configFile(home->path(), u"CModem.ini"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(u"[Config]\nMode=1\nProtocol=1\nCom=%1\nParameter=%1, 115200\n"_s.arg(port).toUtf8());
        if (sendLimitSeconds > 0)
            f.write(u"BatasKirim=%1\n"_s.arg(sendLimitSeconds).toUtf8());
        f.write(more.toUtf8());
    }
    // Starts the service and waits until its modem is connected; log collects what it writes.
    bool startService(QProcess &p, QString &log, const QStringList &arguments = {})
    {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(HADIRAMA_PESANARA_PROGRAM),
                QStringList{u"--headless"_s, u"--home"_s, home->path()} << arguments);
        return p.waitForStarted() && waitForLog(p, log, u"modem connected"_s, 30000);
    }
    // A second modem beside the first (CModem2.ini).
    void writeSecondModemSettings(const QString &port)
    {
        QFile more(Home::configFile(home->path(), u"CModem2.ini"_s));
        QVERIFY(more.open(QIODevice::WriteOnly));
        more.write(u"[Config]\nParameter=%1, 115200\n"_s.arg(port).toUtf8());
    }
    // Starts the service and waits until both its modems are connected.
    bool startServiceWithTwoModems(QProcess &p, QString &log)
    {
        return startService(p, log) && waitForLog(p, log, u"Modem 2 modem connected"_s, 30000) &&
               waitForLog(p, log, u"Modem 1 modem connected"_s, 30000);
    }
    static bool waitForLog(QProcess &p, QString &log, const QString &text, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            log += QString::fromUtf8(p.readAll());
            if (log.contains(text))
                return true;
            if (waited.elapsed() > timeoutMs || p.state() == QProcess::NotRunning)
                return false;
            p.waitForReadyRead(100);
        }
    }
    // Ends the service with SIGTERM; the time it took, or -1 when it did not end within 20 s.
    static qint64 terminate(QProcess &p, QString &log)
    {
        QElapsedTimer took;
        took.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(20000))
            return -1;
        log += QString::fromUtf8(p.readAll());
        return took.elapsed();
    }
    // n more students with this month's recap rows, numbers 2001…, phones 081300000001…
    void addStudents(int n)
    {
        const QDate today = QDate::currentDate();
        const QString month =
            QLocale(QLocale::Indonesian).standaloneMonthName(today.month()) + u'-' + QString::number(today.year());
        for (int i = 1; i <= n; ++i) {
            const int p = db->addStudent(QString::number(2000 + i), u"Siswa %1"_s.arg(2000 + i), u"VII B"_s,
                                         u"0813%1"_s.arg(i, 8, 10, QLatin1Char('0')));
            db->exec(u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (?, ?, ?)"_s, {100 + i, p, month});
        }
    }
    // Today's day row, not arrived yet, for every student without one.
    void addTodaysDayRows()
    {
        const QDate today = QDate::currentDate();
        const QString month =
            QLocale(QLocale::Indonesian).standaloneMonthName(today.month()) + u'-' + QString::number(today.year());
        db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, masuk, alpha) select 100 + "
                 "kodeperiode, kodeperiode, ?, ?, ?, 0, 1 from tperiode where kodeperiode not in (select kodeperiode "
                 "from tabsenharian)"_s,
                 {today.day(), month, today.toString(Qt::ISODate)});
    }
    static QSet<QString> recipients(const SimulatedModem &modem)
    {
        QSet<QString> numbers;
        for (const QJsonObject &sent : modem.events(u"sent"_s))
            numbers.insert(sent.value(u"number"_s).toString());
        return numbers;
    }
    void receive(const QString &number, const QString &text)
    {
        const QString inbox = QDir(home->path()).filePath(u"Modem/inbox"_s);
        QDir().mkpath(inbox);
        QFile f(QDir(inbox).filePath(u"1.tmp"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((number + u'\n' + text).toUtf8());
        f.close();
        QVERIFY(QFile::rename(f.fileName(), QDir(inbox).filePath(u"1"_s)));
    }
    // Runs pesanara and returns its exit code, or -1 when it did not end in time.
    int run(QProcess &p, const QStringList &arguments, int timeoutMs = 60000)
    {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(HADIRAMA_PESANARA_PROGRAM),
                QStringList{u"--headless"_s, u"--home"_s, home->path()} << arguments);
        if (!p.waitForFinished(timeoutMs))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    // pesanara's runtime folder inside the test's own: one killed with SIGKILL leaves nothing in
    // the temporary folder
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }

    void init()
    {
        home = std::make_unique<QTemporaryDir>(folderTemplate());
        Home::ensureConfigFolder(home->path());
        db = TestDatabase::forHome(home->path(), u"Config.ini"_s);
        const QDate today = QDate::currentDate();
        const QString month =
            QLocale(QLocale::Indonesian).standaloneMonthName(today.month()) + u'-' + QString::number(today.year());
        int kode = 0;
        for (const auto &[number, phone] : {std::pair{u"1001"_s, u"0811"_s}, std::pair{u"1002"_s, u"0812"_s}}) {
            const int p = db->addStudent(number, u"Siswa "_s + number, u"VII A"_s, phone);
            ++kode;
            db->exec(u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (?, ?, ?)"_s, {kode, p, month});
            db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, alpha) "
                     "values (?, ?, ?, ?, ?, '06.50.00', 1, 0)"_s,
                     {kode, p, today.day(), month, today.toString(Qt::ISODate)});
        }
    }
    void cleanup()
    {
        db.reset();
        home.reset();
    }

    // Receives and answers until SIGTERM, then ends with status 0.
    void answersUntilTerminated()
    {
        writeModemSettings(u"demo"_s);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(HADIRAMA_PESANARA_PROGRAM), {u"--headless"_s, u"--home"_s, home->path()});
        QVERIFY(p.waitForStarted());
        receive(u"0811"_s, u"1001"_s);
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"hasil = 1"_s), 1, 20000);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        const QString log = QString::fromUtf8(p.readAll());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(log.contains(u"received from 0811: 1001"_s), qPrintable(log));
        QVERIFY2(log.contains(u"stopping"_s), qPrintable(log));
        QCOMPARE(db->count(u"tisipesan"_s), 1);
    }

    // A registered parent texting from the modem's +62 form on a day without his child's day sheet
    // is told the child has not arrived, once, ending with the school's name; while the school has
    // no name the log says so at start and no SMS carries a placeholder.
    void notArrivedToAnInternationalNumber_data()
    {
        QTest::addColumn<QString>("school");
        QTest::newRow("named") << u"SMP Negeri 1 Contoh"_s;
        QTest::newRow("not named yet") << QString();
    }
    void notArrivedToAnInternationalNumber()
    {
        QFETCH(QString, school);
        if (!school.isEmpty())
            SchoolIdentity{school, {}}.write(db->connectionName());
        db->addStudent(u"1003"_s, u"Siswa 1003"_s, u"VII A"_s, u"0812-3000-0000"_s); // no day sheet today
        writeModemSettings(u"demo"_s);
        QProcess p;
        QString log;
        QVERIFY2(startService(p, log), qPrintable(log));
        receive(u"+6281230000000"_s, u"1003"_s);
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"hasil = 1"_s), 1, 20000);
        QVERIFY(terminate(p, log) >= 0);
        QFile sentFile(QDir(home->path()).filePath(u"Modem/sent.txt"_s));
        QVERIFY(sentFile.open(QIODevice::ReadOnly));
        const QStringList sent = QString::fromUtf8(sentFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(sent.size(), 1);
        const QString text = sent.first().section(u'\t', 2);
        QVERIFY2(text.startsWith(u" Putra-Putri Anda Nama Siswa 1003 Belum melakukan Absensi\\n"_s), qPrintable(text));
        QVERIFY(!text.contains(u"[Nama Sekolah]"_s));
        if (school.isEmpty()) {
            QVERIFY2(log.contains(u"Nama sekolah belum diisi"_s), qPrintable(log));
            QCOMPARE(text.count(u"\\n"_s), 1);
        } else {
            QVERIFY(text.endsWith(u"\\n"_s + school));
        }
    }

    void broadcastExitStatus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("daily") << u"daily"_s << u"demo"_s << 0 << u"2 sent, 0 failed"_s;
        QTest::newRow("monthly") << u"monthly"_s << u"demo"_s << 0 << u"2 sent, 0 failed"_s;
        QTest::newRow("modem not there") << u"daily"_s << u"/nonexistent/ttyUSB7"_s << 2 << u"could not be connected"_s;
        QTest::newRow("unknown kind") << u"weekly"_s << u"demo"_s << 2 << u"daily or monthly"_s;
    }
    void broadcastExitStatus()
    {
        QFETCH(QString, kind);
        QFETCH(QString, port);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        writeModemSettings(port);
        QProcess p;
        QCOMPARE(run(p, {u"--broadcast"_s, kind}), exitCode);
        const QString log = QString::fromUtf8(p.readAll());
        QVERIFY2(log.contains(says), qPrintable(log));
        QCOMPARE(db->count(u"tsmskeluar"_s, u"hasil = 1"_s), exitCode == 0 ? 2 : 0);
    }

    // A send the modem refuses makes the broadcast's exit status 1; the rest still go.
    void broadcastWithAFailedSend()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        QVERIFY(modem.command(QJsonObject{{u"cmd"_s, u"reject_next_send"_s}, {u"error"_s, 500}}));
        writeModemSettings(modem.device());
        QProcess p;
        QCOMPARE(run(p, {u"--broadcast"_s, u"daily"_s}), 1);
        const QString log = QString::fromUtf8(p.readAll());
        QVERIFY2(log.contains(u"1 sent, 1 failed"_s), qPrintable(log));
        QVERIFY(modem.waitFor(u"sent"_s, 1)); // what the simulator reported while the program ran
        QCOMPARE(modem.events(u"sent"_s).size(), 1);
        QCOMPARE(db->count(u"tabsenharian"_s, u"issms = 1"_s), 1);
    }

    // The modem refuses a reply once: it goes again after a short pause, and is sent.
    void refusedReplyIsSentAgain()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        QProcess p;
        QString log;
        QVERIFY2(startService(p, log), qPrintable(log));
        QVERIFY(modem.command(QJsonObject{{u"cmd"_s, u"reject_next_send"_s}, {u"error"_s, 500}}));
        QVERIFY(!modem.deliver(u"0811"_s, u"1001"_s, u"gsm7"_s, true).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"hasil = 1"_s), 1, 30000);
        QCOMPARE(db->scalar(u"select percobaan from tsmskeluar"_s).toInt(), 2);
        QVERIFY(terminate(p, log) >= 0);
        QCOMPARE(modem.events(u"rejected"_s).size(), 1);
        QCOMPARE(modem.events(u"sent"_s).size(), 1);
        QVERIFY2(log.contains(u"failed (try 1); trying again"_s), qPrintable(log));
    }

    // The modem swallows a reply: after the send limit the modem is opened afresh, the reply behind
    // it goes without waiting a minute, and the swallowed one goes again.
    void hungReplyHoldsNothingForLong()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device(), 4);
        QProcess p;
        QString log;
        QVERIFY2(startService(p, log), qPrintable(log));
        QVERIFY(modem.command(QJsonObject{{u"cmd"_s, u"mute_next_send"_s}, {u"stage"_s, u"result"_s}}));
        QElapsedTimer since;
        since.start();
        QVERIFY(!modem.deliver(u"0811"_s, u"1001"_s, u"gsm7"_s, true).isEmpty());
        QVERIFY(!modem.deliver(u"0812"_s, u"1002"_s, u"gsm7"_s, true).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"nohp = '0812' and hasil = 1"_s), 1, 30000);
        QVERIFY2(since.elapsed() < 20000, qPrintable(QString::number(since.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"hasil = 1"_s), 2, 30000);
        QVERIFY(terminate(p, log) >= 0);
        QCOMPARE(recipients(modem), (QSet<QString>{u"0811"_s, u"0812"_s}));
    }

    // The centre frozen (SIGSTOP, as under a paused machine, swap or a suspend) just after the modem
    // took a reply, for twice the send's limit; the modem answers meanwhile. Running again, the
    // centre reads the answer: the reply is sent once, on its first try, never "failed" and sent
    // again (the limit counts the program's running time, not the stop).
    void frozenWhileTheModemAnswers()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        modem.setSendSeconds(1);
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device(), 3);
        QProcess p;
        QString log;
        QVERIFY2(startService(p, log), qPrintable(log));
        QVERIFY(!modem.deliver(u"0811"_s, u"1001"_s, u"gsm7"_s, true).isEmpty());
        QVERIFY(modem.waitFor(u"sent"_s, 1, 30000)); // the modem has the reply; its answer comes in 1 s
        ::kill(pid_t(p.processId()), SIGSTOP);
        QTest::qWait(6000);
        ::kill(pid_t(p.processId()), SIGCONT);
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"nohp = '0811' and hasil = 1"_s), 1, 30000);
        QTest::qWait(3000); // a look more: nothing goes again
        QVERIFY(terminate(p, log) >= 0);
        QCOMPARE(db->scalar(u"select percobaan from tsmskeluar where nohp = '0811'"_s).toInt(), 1);
        QCOMPARE(modem.events(u"sent"_s).size(), 1);
        QVERIFY2(!log.contains(u"failed"_s), qPrintable(log));
    }

    // SIGTERM while a send hangs: the service ends within 10 s, and the reply, which may have
    // gone, stays recorded as handed to the modem. At the next start it goes again while it is
    // recent (by default, up to five minutes); by an operator's rule of 0 minutes it is left as
    // "may have gone", said in the log, and not sent twice.
    void stopWhileASendHangs_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("sentAgain");
        QTest::newRow("default: a recent reply goes again") << QString() << true;
        QTest::newRow("KirimUlangMenit=0: not again") << u"KirimUlangMenit=0\n"_s << false;
    }
    void stopWhileASendHangs()
    {
        QFETCH(QString, rule);
        QFETCH(bool, sentAgain);
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device(), 60, rule);
        QString log;
        {
            QProcess p;
            QVERIFY2(startService(p, log), qPrintable(log));
            QVERIFY(modem.command(QJsonObject{{u"cmd"_s, u"mute_next_send"_s}, {u"stage"_s, u"result"_s}}));
            QVERIFY(!modem.deliver(u"0811"_s, u"1001"_s, u"gsm7"_s, true).isEmpty());
            QVERIFY(modem.waitFor(u"swallowed"_s, 1, 20000));
            const qint64 took = terminate(p, log);
            QVERIFY2(took >= 0 && took < 10000, qPrintable(QString::number(took) + u'\n' + log));
            QCOMPARE(db->count(u"tsmskeluar"_s, u"hasil is null and percobaan = 1"_s), 1); // handed over, no result
        }
        QProcess again;
        QString log2;
        QVERIFY2(startService(again, log2), qPrintable(log2));
        if (sentAgain) {
            QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"hasil = 1"_s), 1, 30000);
            QVERIFY(terminate(again, log2) >= 0);
            QVERIFY2(log2.contains(u"sending after a restart: balasan"_s) && log2.contains(u"to 0811"_s),
                     qPrintable(log2));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"hasil = %1"_s.arg(SentLog::Unconfirmed)), 1, 30000);
            QVERIFY(terminate(again, log2) >= 0);
            QVERIFY2(log2.contains(u"may have gone before the stop, not sent again: balasan"_s) &&
                         !log2.contains(u"sending after a restart"_s),
                     qPrintable(log2));
            QCOMPARE(modem.events(u"sent"_s).size(), 0); // the swallowed one only
        }
        QCOMPARE(db->count(u"tisipesan"_s), 1);
    }

    // Live arrival notices switched on: a student marked at a station gets his notice while the
    // service runs, once; one marked before it started gets his at its start; a restart sends
    // nothing twice.
    void liveArrivalNotices()
    {
        IniFile(Home::configFile(home->path(), u"Config.ini"_s)).writeString(u"SMS"_s, u"NotifikasiLangsung"_s, u"1"_s);
        db->exec(u"update tabsenharian set jam_masuk = null, masuk = 0, alpha = 1 where kode = 2"_s); // 1002 not yet
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        const auto notices = [&] {
            QStringList texts;
            for (const QJsonObject &sent : modem.events(u"sent"_s))
                texts << sent.value(u"number"_s).toString() + u' ' +
                             sent.value(u"text"_s).toString().section(u"\r\n"_s, 0, 0);
            return texts;
        };
        {
            QProcess p;
            QString log;
            QVERIFY2(startService(p, log), qPrintable(log));
            QVERIFY(modem.waitFor(u"sent"_s, 1, 20000));
            db->exec(u"update tabsenharian set jam_masuk = '07.10.05', masuk = 1, alpha = 0 where kode = 2"_s);
            QVERIFY(modem.waitFor(u"sent"_s, 2, 20000));
            QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tabsenharian"_s, u"issms = 1"_s), 2, 10000);
            QTest::qWait(3000); // more looks meanwhile
            QVERIFY(terminate(p, log) >= 0);
            QVERIFY2(log.contains(u"live arrival notices: on"_s) && log.contains(u"arrival notice"_s), qPrintable(log));
            // a first start left nothing of an earlier run: the journal says none was
            QVERIFY2(!log.contains(u"may have gone"_s) && !log.contains(u"after a restart"_s), qPrintable(log));
        }
        QCOMPARE(notices(), (QStringList{u"0811  Putra-Putri Anda Nama Siswa 1001 Masuk Pukul 06.50.00"_s,
                                         u"0812  Putra-Putri Anda Nama Siswa 1002 Masuk Pukul 07.10.05"_s}));
        QProcess again;
        QString log;
        QVERIFY2(startService(again, log), qPrintable(log));
        QTest::qWait(5000);
        QVERIFY(terminate(again, log) >= 0);
        QCOMPARE(notices().size(), 2);
    }

    // The computer's clock set a day ahead while the centre runs (by hand, a bad time server): a
    // child marked today is still told, on today's notice, and the journal says the clock jumped
    // (the centre once looked for tomorrow's arrivals and never told him).
    void liveNoticeWhileTheClockJumpsADay()
    {
        const QString faketime = u"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"_s;
        if (!QFile::exists(faketime))
            QSKIP("faketime is not installed");
        IniFile(Home::configFile(home->path(), u"Config.ini"_s)).writeString(u"SMS"_s, u"NotifikasiLangsung"_s, u"1"_s);
        db->exec(u"update tabsenharian set jam_masuk = null, masuk = 0, alpha = 1 where kode = 2"_s); // 1002 not yet
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        const QString offsetFile = home->filePath(u"faketime.rc"_s);
        const auto setOffset = [&](const QByteArray &offset) {
            QFile f(offsetFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(offset + '\n');
        };
        setOffset("+0");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LD_PRELOAD"_s, faketime);
        env.insert(u"FAKETIME_TIMESTAMP_FILE"_s, offsetFile);
        env.insert(u"FAKETIME_NO_CACHE"_s, u"1"_s);
        env.insert(u"FAKETIME_DONT_FAKE_MONOTONIC"_s, u"1"_s);
        env.insert(u"ASAN_OPTIONS"_s, u"verify_asan_link_order=0"_s);
        QProcess p;
        p.setProcessEnvironment(env);
        QString log;
        QVERIFY2(startService(p, log), qPrintable(log));
        QVERIFY(modem.waitFor(u"sent"_s, 1, 20000)); // 1001, marked before
        setOffset("+1d");
        QVERIFY2(waitForLog(p, log, u"the computer's clock jumped ahead 86400 s"_s, 20000), qPrintable(log));
        db->exec(u"update tabsenharian set jam_masuk = '07.10.05', masuk = 1, alpha = 0 where kode = 2"_s);
        QVERIFY(modem.waitFor(u"sent"_s, 2, 20000));
        QCOMPARE(db->count(u"tsmskeluar"_s, u"noinduk = '1002' and jenis = 'langsung' and tgl = ?"_s,
                           {QDate::currentDate().toString(Qt::ISODate)}),
                 1);
        setOffset("+0");
        QVERIFY2(waitForLog(p, log, u"the computer's clock agrees with the centre's time again"_s, 20000),
                 qPrintable(log));
        QVERIFY(terminate(p, log) >= 0);
        QCOMPARE(db->count(u"tsmskeluar"_s), 2);
    }

    // Two modems and live notices: students marked one after another while the service runs get
    // their arrival notices while the next are still being marked, each exactly once, from both
    // modems, and each row shows the network's delivery report. (A refusing modem's rows going to
    // the other: tst_outbox.)
    void twoModemsLiveNoticesAndReports()
    {
        IniFile(Home::configFile(home->path(), u"Config.ini"_s)).writeString(u"SMS"_s, u"NotifikasiLangsung"_s, u"1"_s);
        const QDate today = QDate::currentDate();
        const QString month =
            QLocale(QLocale::Indonesian).standaloneMonthName(today.month()) + u'-' + QString::number(today.year());
        QList<int> dayRows{1, 2};
        for (int i = 1; i <= 8; ++i) {
            const int p = db->addStudent(QString::number(2000 + i), u"Siswa %1"_s.arg(2000 + i), u"VII B"_s,
                                         u"0813%1"_s.arg(i, 8, 10, QLatin1Char('0')));
            db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, masuk, alpha) values "
                     "(?, ?, ?, ?, ?, 0, 1)"_s,
                     {10 + i, p, today.day(), month, today.toString(Qt::ISODate)});
            dayRows << 10 + i;
        }
        db->exec(u"update tabsenharian set jam_masuk = null, masuk = 0, alpha = 1"_s); // nobody has come yet
        SimulatedModem first(home->filePath(u"transcript1.txt"_s));
        SimulatedModem second(home->filePath(u"transcript2.txt"_s));
        first.setSendSeconds(0.5);
        second.setSendSeconds(0.5);
        QVERIFY(first.start());
        QVERIFY(second.start());
        writeModemSettings(first.device());
        writeSecondModemSettings(second.device());

        QProcess p;
        QString log;
        QVERIFY2(startServiceWithTwoModems(p, log), qPrintable(log));
        int firstNoticeWhileMarking = -1;
        for (int i = 0; i < dayRows.size(); ++i) {
            db->exec(u"update tabsenharian set jam_masuk = ?, masuk = 1, alpha = 0 where kode = ?"_s,
                     {u"07.%1.00"_s.arg(10 + i), dayRows.at(i)});
            QTest::qWait(700); // the next student at the gate
            if (firstNoticeWhileMarking < 0 && first.events(u"sent"_s).size() + second.events(u"sent"_s).size() > 0)
                firstNoticeWhileMarking = i;
        }
        QVERIFY2(firstNoticeWhileMarking >= 0 && firstNoticeWhileMarking < dayRows.size() - 2,
                 qPrintable(QString::number(firstNoticeWhileMarking)));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tabsenharian"_s, u"issms = 1"_s), 10, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"status = 'diterima'"_s), 10, 30000);
        QTest::qWait(3000); // more looks meanwhile: nothing more goes
        QVERIFY(terminate(p, log) >= 0);

        // each parent told once, whichever modem sent it; both modems sent
        QStringList numbers;
        for (const SimulatedModem *modem : {&first, &second})
            for (const QJsonObject &sent : modem->events(u"sent"_s))
                numbers << sent.value(u"number"_s).toString();
        numbers.sort();
        QCOMPARE(numbers.size(), 10);
        QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), 10);
        QVERIFY(!first.events(u"sent"_s).isEmpty() && !second.events(u"sent"_s).isEmpty());
        QCOMPARE(db->count(u"tsmskeluar"_s), 10);
        QCOMPARE(db->count(u"tsmskeluar"_s, u"jenis = 'langsung' and modem in ('Modem 1', 'Modem 2') and "
                                            "waktulaporan is not null"_s),
                 10);
        QVERIFY2(log.contains(u"delivered"_s), qPrintable(log));
    }

    // A notice becomes "may have gone" only once its modem began sending it. The modem swallows a
    // notice and then says nothing for a while; the send runs out of time, the next notice is
    // claimed while the modem is being opened again, and the program is killed: after the restart
    // the notice that never reached the modem is sent, once, not left as "may have gone".
    void killedWhileTheNextNoticeWaitsForTheModem()
    {
        IniFile(Home::configFile(home->path(), u"Config.ini"_s)).writeString(u"SMS"_s, u"NotifikasiLangsung"_s, u"1"_s);
        db->exec(u"update tabsenharian set jam_masuk = null, masuk = 0, alpha = 1 where kode = 2"_s); // 1002 not yet
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device(), 2);
        QVERIFY(
            modem.command(QJsonObject{{u"cmd"_s, u"mute_next_send"_s}, {u"stage"_s, u"result"_s}, {u"seconds"_s, 12}}));
        {
            QProcess p;
            QString log;
            QVERIFY2(startService(p, log), qPrintable(log));
            QVERIFY(modem.waitFor(u"swallowed"_s, 1, 20000)); // 1001's notice
            db->exec(u"update tabsenharian set jam_masuk = '07.10.05', masuk = 1, alpha = 0 where kode = 2"_s);
            // the send ran out of time; 1002's notice is with the modem, which is being opened again
            QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"noinduk = '1002' and status = 'mengirim'"_s), 1,
                                      20000);
            QTest::qWait(300);
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
        }
        QVERIFY(modem.waitFor(u"awake"_s, 1, 30000));
        QProcess again;
        QString log;
        QVERIFY2(startService(again, log), qPrintable(log));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"noinduk = '1002' and status in ('terkirim', "
                                                             "'diterima')"_s),
                                  1, 30000);
        QTest::qWait(2500); // a look more: nothing else goes
        QVERIFY(terminate(again, log) >= 0);
        QVERIFY2(log.contains(u"sending after a restart: langsung 2 to 0812"_s) && !log.contains(u"may have gone"_s),
                 qPrintable(log));
        QStringList numbers;
        for (const QJsonObject &sent : modem.events(u"sent"_s))
            numbers << sent.value(u"number"_s).toString();
        numbers.sort();
        // the swallowed one had run out of time and waited for its next try, as a refused one does
        QCOMPARE(numbers, (QStringList{u"0811"_s, u"0812"_s}));
    }

    // kill -9 during the day's broadcast, then the broadcast again: the parent whose notice a modem
    // had at the kill is not told again, the one whose notice still waited is told once.
    void broadcastKilledThenRunAgain()
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // as the killed run left them: one a modem had begun, one still waiting
        db->exec(u"insert into tsmskeluar (kode, tgl, jam, nohp, pesan, jenis, noinduk, status, prioritas, percobaan, "
                 "modem, mulai) values (1, ?, '09.00.00', '0811', 'x', 'harian', '1001', 'mengirim', 3, 1, 'Modem 1', "
                 "?), (2, ?, '09.00.00', '0812', 'x', 'harian', '1002', 'menunggu', 3, null, null, null)"_s,
                 {today, today + u"T09:00:01.000"_s, today});
        const qint64 withTheModem = 1;
        writeModemSettings(u"demo"_s, 0, u"LaporanTungguDetik=0\n"_s); // no report settles it
        QProcess p;
        QCOMPARE(run(p, {u"--broadcast"_s, u"daily"_s}), 0);
        const QString log = QString::fromUtf8(p.readAll());
        QVERIFY2(log.contains(u"1 sent, 0 failed, 1 had it already"_s), qPrintable(log));
        QFile sentFile(QDir(home->path()).filePath(u"Modem/sent.txt"_s));
        QVERIFY(sentFile.open(QIODevice::ReadOnly));
        const QStringList sent = QString::fromUtf8(sentFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().section(u'\t', 1, 1), u"0812"_s);
        QCOMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {withTheModem}).toString(),
                 u"tidak pasti"_s);
    }

    // kill -9 during the daily broadcast with the modem holding its first notice, then the
    // broadcast again: every parent is told once. A notice the modem never had whole goes again
    // (it was once counted "had it already" and that parent never told); one it had is settled by
    // the network: its delivery report says it went, or the later notices' reports come and its
    // does not, and it goes again. Without reports the summary names the parent and how to send to
    // him alone, and that works.
    void broadcastKilledWithTheFirstNotice_data()
    {
        QTest::addColumn<QString>("stage"); // where the modem falls silent on the first notice
        QTest::addColumn<bool>("reports");
        QTest::newRow("before the modem had the text") << u"prompt"_s << true;
        QTest::newRow("it went, only the answer lost") << u"answer"_s << true;
        QTest::newRow("it never went, no report") << u"result"_s << true;
        QTest::newRow("no reports asked") << u"result"_s << false;
    }
    void broadcastKilledWithTheFirstNotice()
    {
        QFETCH(QString, stage);
        QFETCH(bool, reports);
        addStudents(8);
        addTodaysDayRows(); // 10 parents
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device(), 0, reports ? u"LaporanTungguDetik=2\n"_s : u"LaporanKirim=0\n"_s);
        QVERIFY(modem.command(QJsonObject{{u"cmd"_s, u"mute_next_send"_s}, {u"stage"_s, stage}, {u"seconds"_s, 6}}));
        {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral(HADIRAMA_PESANARA_PROGRAM),
                    {u"--headless"_s, u"--home"_s, home->path(), u"--broadcast"_s, u"daily"_s});
            QVERIFY(p.waitForStarted());
            QVERIFY(modem.waitFor(u"swallowed"_s, 1, 30000));
            QTest::qWait(500);
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
        }
        const QString first =
            db->scalar(u"select noinduk from tsmskeluar where jenis = 'harian' and status = 'mengirim'"_s).toString();
        QVERIFY(!first.isEmpty());
        QVERIFY(modem.waitFor(u"awake"_s, 1, 30000));
        QProcess rerun;
        QCOMPARE(run(rerun, {u"--broadcast"_s, u"daily"_s}, 90000), 0);
        const QString log = QString::fromUtf8(rerun.readAll());
        const auto told = [&](const QString &noinduk) {
            return db->count(u"tsmskeluar"_s, u"jenis = 'harian' and hasil = 1 and noinduk = '%1'"_s.arg(noinduk));
        };
        const QStringList everyone = db->joined(u"select noinduk from tsiswa order by noinduk"_s).split(u',');
        QCOMPARE(everyone.size(), 10);
        for (const QString &noinduk : everyone)
            QCOMPARE(told(noinduk), noinduk == first && !reports ? 0 : 1);
        // a parent told twice would be two of the modem's sends to one number
        QVERIFY(modem.waitFor(u"sent"_s, reports ? 10 : 9, 10000));
        QTest::qWait(300);
        QCOMPARE(modem.events(u"sent"_s).size(), recipients(modem).size());
        QCOMPARE(recipients(modem).size(), reports ? 10 : 9);
        if (stage == u"result"_s && reports)
            QVERIFY2(log.contains(u"no delivery report for an SMS that may have gone, sending it again"_s),
                     qPrintable(log));
        if (reports)
            return;
        QVERIFY2(log.contains(u"1 may have gone"_s) && log.contains(u"--only "_s + first), qPrintable(log));
        QProcess wrong;
        QCOMPARE(run(wrong, {u"--broadcast"_s, u"daily"_s, u"--only"_s, u"9999"_s}), 2);
        QVERIFY(QString::fromUtf8(wrong.readAll()).contains(u"--only: not on the list: 9999"_s));
        QProcess alone;
        QCOMPARE(run(alone, {u"--broadcast"_s, u"daily"_s, u"--only"_s, first}), 0);
        const QString aloneLog = QString::fromUtf8(alone.readAll());
        QVERIFY2(aloneLog.contains(u"1 sent, 0 failed\n"_s) && !aloneLog.contains(u"may have gone"_s),
                 qPrintable(aloneLog));
        QCOMPARE(told(first), 1);
        QVERIFY(modem.waitFor(u"sent"_s, 10, 10000));
        QCOMPARE(recipients(modem).size(), 10);
    }

    // The daily broadcast while the service runs (the timer's case): the modem's port is the
    // service's, so the broadcast queues its SMS for the service's modem and follows them; a
    // parent who texts meanwhile is answered by the service at once. Once the service has stopped,
    // a broadcast opens the modem itself.
    // The running centre's clock 30 s behind or 3 minutes ahead of the broadcast's (another
    // machine, or one set by hand): the broadcast still sees it alive by its beat moving on, and
    // sends through its modems (it once decided "no centre", could not open the modem the centre
    // held and sent nothing).
    void broadcastThroughACentreWhoseClockDiffers_data()
    {
        QTest::addColumn<QString>("offset"); // the centre's clock against the real one
        QTest::newRow("30 s behind") << u"-30"_s;
        QTest::newRow("3 minutes ahead") << u"+180"_s;
    }
    void broadcastThroughACentreWhoseClockDiffers()
    {
        QFETCH(QString, offset);
        const QString faketime = u"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"_s;
        if (!QFile::exists(faketime))
            QSKIP("faketime is not installed");
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        addTodaysDayRows();
        QProcess service;
        QProcessEnvironment skewed = QProcessEnvironment::systemEnvironment();
        skewed.insert(u"LD_PRELOAD"_s, faketime);
        skewed.insert(u"FAKETIME"_s, offset);
        skewed.insert(u"FAKETIME_DONT_FAKE_MONOTONIC"_s, u"1"_s);
        skewed.insert(u"ASAN_OPTIONS"_s, u"verify_asan_link_order=0"_s);
        service.setProcessEnvironment(skewed);
        QString serviceLog;
        QVERIFY2(startService(service, serviceLog), qPrintable(serviceLog));
        QProcess broadcast;
        QCOMPARE(run(broadcast, {u"--broadcast"_s, u"daily"_s}), 0);
        const QString log = QString::fromUtf8(broadcast.readAll());
        QVERIFY2(log.contains(u"an SMS centre is running on it"_s) && log.contains(u"2 sent, 0 failed"_s),
                 qPrintable(log));
        QVERIFY(modem.waitFor(u"sent"_s, 2));
        QVERIFY(terminate(service, serviceLog) >= 0);
        QCOMPARE(modem.events(u"sent"_s).size(), 2);
    }

    // The day's broadcast started while the running centre is frozen (SIGSTOP: its beat stands
    // still, its modem stays held): the broadcast queues its notices for that centre and waits for
    // it, saying so, instead of sending nothing; the centre running again sends them.
    void broadcastWhileTheCentreIsFrozen()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        addTodaysDayRows();
        QProcess service;
        QString serviceLog;
        QVERIFY2(startService(service, serviceLog), qPrintable(serviceLog));
        QTest::qWait(1000);
        ::kill(pid_t(service.processId()), SIGSTOP);
        QProcess broadcast;
        broadcast.setProcessChannelMode(QProcess::MergedChannels);
        broadcast.start(QStringLiteral(HADIRAMA_PESANARA_PROGRAM),
                        {u"--headless"_s, u"--home"_s, home->path(), u"--broadcast"_s, u"daily"_s});
        QVERIFY(broadcast.waitForStarted());
        QString log;
        const bool waits = waitForLog(broadcast, log, u"the broadcast queues its SMS for it and waits"_s, 40000);
        ::kill(pid_t(service.processId()), SIGCONT);
        QVERIFY2(waits, qPrintable(log));
        QVERIFY(broadcast.waitForFinished(60000));
        log += QString::fromUtf8(broadcast.readAll());
        QCOMPARE(broadcast.exitCode(), 0);
        QVERIFY2(log.contains(u"2 sent, 0 failed"_s), qPrintable(log));
        QVERIFY(modem.waitFor(u"sent"_s, 2));
        QVERIFY(terminate(service, serviceLog) >= 0);
        QCOMPARE(modem.events(u"sent"_s).size(), 2);
    }

    void broadcastThroughTheRunningService()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        modem.setSendSeconds(0.5);
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        addStudents(6); // 8 in all; the day sheets hold the first two
        addTodaysDayRows();
        QProcess service;
        QString serviceLog;
        QVERIFY2(startService(service, serviceLog), qPrintable(serviceLog));
        QProcess broadcast;
        broadcast.setProcessChannelMode(QProcess::MergedChannels);
        broadcast.start(QStringLiteral(HADIRAMA_PESANARA_PROGRAM),
                        {u"--headless"_s, u"--home"_s, home->path(), u"--broadcast"_s, u"daily"_s});
        QVERIFY(broadcast.waitForStarted());
        QVERIFY(modem.waitFor(u"sent"_s, 2, 20000));
        QVERIFY(!modem.deliver(u"0811"_s, u"1001"_s, u"gsm7"_s, true).isEmpty());
        QVERIFY(broadcast.waitForFinished(60000));
        const QString log = QString::fromUtf8(broadcast.readAll());
        QCOMPARE(broadcast.exitCode(), 0);
        QVERIFY2(log.contains(u"an SMS centre is running on it"_s) && log.contains(u"8 sent, 0 failed"_s),
                 qPrintable(log));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"jenis = 'balasan' and status in ('terkirim', "
                                                             "'diterima')"_s),
                                  1, 20000);
        // the reply overtook the broadcast's rest
        const qint64 reply = db->scalar(u"select kode from tsmskeluar where jenis = 'balasan'"_s).toLongLong();
        QVERIFY(db->count(u"tsmskeluar"_s,
                          u"jenis = 'harian' and kode < ? and waktukirim > (select waktukirim from "
                          "tsmskeluar where kode = ?)"_s,
                          {reply, reply}) > 0);
        QVERIFY(terminate(service, serviceLog) >= 0);
        QVERIFY(modem.waitFor(u"sent"_s, 9));
        QTest::qWait(300);
        QCOMPARE(modem.events(u"sent"_s).size(), 9); // 8 notices and the reply, each once

        // no service now: the broadcast opens the modem itself
        QProcess alone;
        QCOMPARE(run(alone, {u"--broadcast"_s, u"daily"_s, u"--again"_s}), 0);
        const QString aloneLog = QString::fromUtf8(alone.readAll());
        QVERIFY2(!aloneLog.contains(u"an SMS centre is running"_s) && aloneLog.contains(u"modem connected"_s),
                 qPrintable(aloneLog));
    }

    // The daily broadcast through the running service whose modem takes a notice and falls silent:
    // the broadcast says that notice may have gone, names the parent and how to send to him alone,
    // and does not call it failed (it once wrote "failed: 0811 ()", no reason, and exited 1 for a
    // notice the network then delivered).
    void broadcastThroughTheServiceWhoseModemFallsSilent()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device(), 5);
        QProcess service;
        QString serviceLog;
        QVERIFY2(startService(service, serviceLog), qPrintable(serviceLog));
        QVERIFY(
            modem.command(QJsonObject{{u"cmd"_s, u"mute_next_send"_s}, {u"stage"_s, u"result"_s}, {u"seconds"_s, 0}}));
        QProcess broadcast;
        const int exitCode = run(broadcast, {u"--broadcast"_s, u"daily"_s});
        const QString log = QString::fromUtf8(broadcast.readAll());
        QVERIFY(terminate(service, serviceLog) >= 0);
        if (exitCode != 0)
            qDebug().noquote() << serviceLog
                               << db->joined(u"select kode || ' ' || status || ' ' || coalesce(hasil, -1) || ' ' || "
                                             "coalesce(percobaan, -1) || ' ' || coalesce(keterangan, '') from "
                                             "tsmskeluar"_s,
                                             u"\n"_s);
        QVERIFY2(exitCode == 0, qPrintable(log));
        const QString silent =
            db->scalar(u"select noinduk || ' to ' || nohp from tsmskeluar where status = 'tidak pasti'"_s).toString();
        QVERIFY(!silent.isEmpty());
        QVERIFY2(log.contains(u"an SMS centre is running on it"_s) &&
                     log.contains(u"1 sent, 0 failed, 1 may have gone"_s) &&
                     log.contains(u"not sent again: "_s + silent) && !log.contains(u"failed:"_s),
                 qPrintable(log));
    }

    // One morning, everything meeting: a live arrival notice, a parent's SAKIT, the service killed,
    // a child who comes in while nothing runs, the day's broadcast, the service again. Each parent
    // reads what is true, once: no second arrival, no "Belum" to an excused or arrived child.
    void liveNoticeExcuseKillAndBroadcast()
    {
        IniFile(Home::configFile(home->path(), u"Config.ini"_s)).writeString(u"SMS"_s, u"NotifikasiLangsung"_s, u"1"_s);
        addStudents(2); // 2001, 2002; phones 081300000001, 081300000002
        addTodaysDayRows();
        const QDate today = QDate::currentDate();
        db->exec(u"update tabsenharian set jam_masuk = null, masuk = 0, alpha = 1 where kode = 2"_s); // 1002 not yet
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        modem.setSendSeconds(0.3);
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        {
            QProcess service;
            QString log;
            QVERIFY2(startService(service, log), qPrintable(log));
            QVERIFY(modem.waitFor(u"sent"_s, 1, 20000)); // 1001's live notice
            QVERIFY(!modem.deliver(u"081300000001"_s, u"SAKIT 2001 demam"_s, u"gsm7"_s, true).isEmpty());
            // its confirmation, kept (a reply the modem had at a kill goes again, by the operator's rule)
            QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"jenis = 'balasan' and hasil = 1"_s), 1, 20000);
            ::kill(pid_t(service.processId()), SIGKILL);
            QVERIFY(service.waitForFinished(10000));
        }
        db->exec(u"update tabsenharian set jam_masuk = '07.40.00', masuk = 1, alpha = 0 where kode = 2"_s);
        QProcess broadcast;
        const int status = run(broadcast, {u"--broadcast"_s, u"daily"_s});
        const QString broadcastLog = QString::fromUtf8(broadcast.readAll());
        QVERIFY2(status == 0, qPrintable(broadcastLog));
        QVERIFY2(broadcastLog.contains(u"3 sent, 0 failed, 1 had it already"_s), qPrintable(broadcastLog));
        {
            QProcess service;
            QString log;
            QVERIFY2(startService(service, log), qPrintable(log));
            QTest::qWait(5000); // two looks for new markings: 1002 was told by the broadcast
            QVERIFY(terminate(service, log) >= 0);
        }
        QTest::qWait(300);
        QHash<QString, QStringList> told; // number -> first lines, in order
        for (const QJsonObject &sent : modem.events(u"sent"_s))
            told[sent.value(u"number"_s).toString()] << sent.value(u"text"_s).toString().section(u"\r\n"_s, 0, 0);
        QCOMPARE(told.value(u"0811"_s), QStringList{u" Putra-Putri Anda Nama Siswa 1001 Masuk Pukul 06.50.00"_s});
        QCOMPARE(told.value(u"0812"_s), QStringList{u" Putra-Putri Anda Nama Siswa 1002 Masuk Pukul 07.40.00"_s});
        const QString sick =
            u" Putra-Putri Anda Nama Siswa 2001 tercatat Sakit hari ini (%1)"_s.arg(today.toString(u"dd/MM/yyyy"_s));
        QCOMPARE(told.value(u"081300000001"_s), (QStringList{sick, sick})); // the confirmation, the day's notice
        QCOMPARE(told.value(u"081300000002"_s),
                 QStringList{u" Putra-Putri Anda Nama Siswa 2002 Belum melakukan Absensi"_s});
    }

    // A parent who texts while the day's broadcast runs is answered by the broadcasting program.
    void broadcastAnswersMeanwhile()
    {
        writeModemSettings(u"demo"_s);
        receive(u"0811"_s, u"1001"_s);
        QProcess p;
        QCOMPARE(run(p, {u"--broadcast"_s, u"daily"_s}), 0);
        const QString log = QString::fromUtf8(p.readAll());
        QVERIFY2(log.contains(u"received from 0811: 1001"_s) && log.contains(u"2 sent, 0 failed"_s), qPrintable(log));
        QCOMPARE(db->count(u"tsmskeluar"_s, u"jenis = 'balasan' and status = 'terkirim'"_s), 1);
        QCOMPARE(db->count(u"tisipesan"_s), 1);
    }

    // One modem swallows a send and never answers it: a parent's SMS that comes to the other modem
    // meanwhile is answered at once, by that modem; one that comes to the hanging modem can be read
    // from it only once its send has run out of time (BatasKirim), and is answered then.
    void replyWhileTheOtherModemHangs_data()
    {
        QTest::addColumn<int>("receivedBy"); // 0: the hanging modem, 1: the free one
        QTest::addColumn<int>("withinMs");
        QTest::newRow("to the free modem") << 1 << 5000;
        QTest::newRow("to the hanging modem") << 0 << 6000 + 8000;
    }
    void replyWhileTheOtherModemHangs()
    {
        QFETCH(int, receivedBy);
        QFETCH(int, withinMs);
        IniFile(Home::configFile(home->path(), u"Config.ini"_s)).writeString(u"SMS"_s, u"NotifikasiLangsung"_s, u"1"_s);
        db->exec(u"update tabsenharian set jam_masuk = null, masuk = 0, alpha = 1"_s); // nobody has come yet
        SimulatedModem first(home->filePath(u"transcript1.txt"_s));
        SimulatedModem second(home->filePath(u"transcript2.txt"_s));
        QVERIFY(first.start());
        QVERIFY(second.start());
        writeModemSettings(first.device(), 6);
        writeSecondModemSettings(second.device());
        QProcess p;
        QString log;
        QVERIFY2(startServiceWithTwoModems(p, log), qPrintable(log));
        // 1001's notice goes to the first modem, which swallows it and never answers
        QVERIFY(first.command(QJsonObject{{u"cmd"_s, u"mute_next_send"_s}, {u"stage"_s, u"result"_s}}));
        db->exec(u"update tabsenharian set jam_masuk = '07.00.00', masuk = 1, alpha = 0 where kode = 1"_s);
        QVERIFY(first.waitFor(u"swallowed"_s, 1, 20000));
        QElapsedTimer since;
        since.start();
        QVERIFY(!(receivedBy == 0 ? first : second).deliver(u"0812"_s, u"1002"_s, u"gsm7"_s, true).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"jenis = 'balasan' and hasil = 1"_s), 1, 40000);
        const qint64 took = since.elapsed();
        QVERIFY(terminate(p, log) >= 0);
        QVERIFY2(took < withinMs, qPrintable(u"%1 ms\n"_s.arg(took) + log));
        qInfo("reply accepted %lld ms after the SMS came", took);
    }

    // The modem pulled out and put back (its pseudo-terminal gone, then a new one behind the same
    // name): the journal says when it went and when it was back, it is back within half a minute,
    // and an SMS that came meanwhile is answered.
    void modemUnpluggedAndBack()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        const QString port = home->filePath(u"ttyModem"_s);
        modem.setLink(port);
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(port);
        QProcess p;
        QString log;
        QVERIFY2(startService(p, log), qPrintable(log));
        QTest::qWait(1500); // a few reads of the folders
        QVERIFY(modem.command(QJsonObject{{u"cmd"_s, u"unplug"_s}}));
        QVERIFY2(waitForLog(p, log, u"modem lost"_s, 20000), qPrintable(log));
        QTest::qWait(3000);
        QVERIFY(!modem.deliver(u"0811"_s, u"1001"_s, u"gsm7"_s, false).isEmpty());
        QElapsedTimer back;
        back.start();
        QVERIFY(modem.command(QJsonObject{{u"cmd"_s, u"plug"_s}}));
        QVERIFY2(waitForLog(p, log, u"modem back"_s, 30000), qPrintable(log));
        QVERIFY2(back.elapsed() < 30000, qPrintable(QString::number(back.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"nohp = '0811' and hasil = 1"_s), 1, 30000);
        QVERIFY(terminate(p, log) >= 0);
        static const QRegularExpression stamped(u"\\d\\d:\\d\\d:\\d\\d modem lost"_s);
        QVERIFY2(log.contains(stamped), qPrintable(log));
    }

    // A parent pressing send twice: two SMS alike in number, text and second, at two places of the
    // modem. Both are logged and answered.
    void twoIdenticalSmsInOneSecond()
    {
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        QProcess p;
        QString log;
        QVERIFY2(startService(p, log), qPrintable(log));
        QVERIFY(!modem.deliver(u"0811"_s, u"1001"_s, u"gsm7"_s, true).isEmpty());
        QVERIFY(!modem.deliver(u"0811"_s, u"1001"_s, u"gsm7"_s, true).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"hasil = 1"_s), 2, 30000);
        QVERIFY(terminate(p, log) >= 0);
        QVERIFY2(db->count(u"tisipesan"_s) == 2, qPrintable(log));
        QCOMPARE(modem.events(u"sent"_s).size(), 2);
    }

    // A broadcast stopped part way says what it left out and exits non-zero; one killed part way
    // and run again sends only to those who have not had it.
    void interruptedBroadcast_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("SIGTERM") << false;
        QTest::newRow("kill, then run again") << true;
    }
    void interruptedBroadcast()
    {
        QFETCH(bool, kill);
        addStudents(18); // 20 in all
        SimulatedModem modem(home->filePath(u"transcript.txt"_s));
        QVERIFY2(modem.start(), qPrintable(modem.error()));
        writeModemSettings(modem.device());
        QProcess p;
        QString log;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(HADIRAMA_PESANARA_PROGRAM),
                {u"--headless"_s, u"--home"_s, home->path(), u"--broadcast"_s, u"monthly"_s});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"hasil = 1"_s) >= 3, 60000);
        if (!kill) {
            QVERIFY(terminate(p, log) >= 0);
            QCOMPARE(p.exitCode(), 1);
            const int sent = db->count(u"tsmskeluar"_s, u"hasil = 1"_s);
            QVERIFY2(log.contains(u"%1 sent, 0 failed, %2 not sent (stopped)"_s.arg(sent).arg(20 - sent)),
                     qPrintable(log));
            return;
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(modem.waitFor(u"sent"_s, 3));
        QProcess rerun;
        QCOMPARE(run(rerun, {u"--broadcast"_s, u"monthly"_s}), 0);
        const QString rerunLog = QString::fromUtf8(rerun.readAll());
        QVERIFY2(rerunLog.contains(u"had it already"_s), qPrintable(rerunLog));
        // no parent is told twice: the summary a modem was sending at the kill may have gone, and is
        // not sent again ("tidak pasti"); every other parent had it once
        const int maybe = db->count(u"tsmskeluar"_s, u"jenis = 'rekap' and status = 'tidak pasti'"_s);
        QVERIFY(maybe <= 1);
        QVERIFY(modem.waitFor(u"sent"_s, 20 - maybe));
        QTest::qWait(500);
        QCOMPARE(modem.events(u"sent"_s).size(), recipients(modem).size());
        QVERIFY(recipients(modem).size() >= 20 - maybe);
        QCOMPARE(db->count(u"tsmskeluar"_s, u"jenis = 'rekap' and hasil = 1"_s) + maybe, 20);
    }

    // A school day on which the station never made the sheets is not "nothing to do".
    void dailyBroadcastWithoutDaySheets()
    {
        db->exec(u"delete from tabsenharian"_s);
        writeModemSettings(u"demo"_s);
        QProcess p;
        QCOMPARE(run(p, {u"--broadcast"_s, u"daily"_s}), 3);
        QVERIFY(QString::fromUtf8(p.readAll()).contains(u"no day sheets for today"_s));
    }

    // A holiday the office recorded: the scheduled daily broadcast tells no parent and ends well, the
    // day's sheets made by mistake notwithstanding.
    void dailyBroadcastOnAHoliday()
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        db->exec(u"insert into tlibur (mulai, selesai, nama) values (?, ?, 'Hari Raya Natal')"_s, {today, today});
        writeModemSettings(u"demo"_s);
        QProcess p;
        QCOMPARE(run(p, {u"--broadcast"_s, u"daily"_s}), 0);
        QVERIFY(QString::fromUtf8(p.readAll())
                    .contains(u"today is a holiday (Hari Raya Natal): no daily notices are sent"_s));
        QCOMPARE(db->count(u"tsmskeluar"_s), 0);
    }

    // The port once from the command line, remembered as the window's modem page does.
    void portFromTheCommandLine()
    {
        QProcess p;
        QString log;
        QVERIFY2(startService(p, log, {u"--port"_s, u"demo"_s}), qPrintable(log));
        QVERIFY(terminate(p, log) >= 0);
        QCOMPARE(p.exitCode(), 0);
        QFile ini(Home::configFile(home->path(), u"CModem.ini"_s));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("Parameter=demo, 115200"));
    }

    // The help and the version need no display.
    void helpAndVersionWithoutADisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("says");
        QTest::newRow("help") << u"--help"_s << u"--headless"_s;
        QTest::newRow("version") << u"--version"_s << QStringLiteral(HADIRAMA_VERSION);
    }
    void helpAndVersionWithoutADisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, says);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.remove(u"QT_QPA_PLATFORM"_s);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(HADIRAMA_PESANARA_PROGRAM), {option});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(says));
    }

    void noModemSettings()
    {
        QProcess p;
        QCOMPARE(run(p, {}), 2);
        QVERIFY(QString::fromUtf8(p.readAll()).contains(u"no modem settings"_s));
    }
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
