#include "common/clock.h"
#include "common/home.h"
#include "common/tfmodul.h"
#include "smscentre/sentlog.h"
#include "smscentre/windows/tfsmsabsensiharian.h"
#include "smscentre/windows/tfsmsabsensirekap.h"
#include "support/recordingprompter.h"
#include "support/testdatabase.h"
#include "tools/modemsim/fakemodem.h"
#include "widgets/querytablemodel.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using SmsCentre::Tfsmsabsensiharian;
using SmsCentre::Tfsmsabsensirekap;

namespace {
const QString End = u"\r\nTerima kasih\r\nSMP Contoh"_s;
}

// Saturday 12 December 2026. Adi arrived at 06.55.10, Budi at 07.01.00, Citra has not arrived.
class TestBroadcastWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Tfmodul> fmodul;
    std::unique_ptr<FakeModem> modem;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 0))};
    RecordingPrompter prompter;

    QStringList sentTo() const
    {
        QStringList numbers;
        for (const auto &sms : modem->sent)
            numbers << sms.first;
        return numbers;
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        Home::ensureConfigFolder(home->path());
        QFile ini(Home::configFile(home->path(), u"Config.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[SMS]\nPenutup1=Terima kasih\nPenutup2=SMP Contoh\n");
        ini.close();
        db = TestDatabase::forHome(home->path(), u"Config.ini"_s);
        const int adi = db->addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s, u"0811"_s);
        const int budi = db->addStudent(u"1002"_s, u"Budi"_s, u"VII A"_s, u"0812"_s);
        const int citra = db->addStudent(u"1003"_s, u"Citra"_s, u"VII B"_s, u"0813"_s);
        int kode = 0;
        for (const auto &[p, jam] :
             {std::pair{adi, u"06.55.10"_s}, std::pair{budi, u"07.01.00"_s}, std::pair{citra, QString()}}) {
            ++kode;
            db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, alpha, "
                     "sakit, izin) values (?, ?, 12, 'Desember-2026', '2026-12-12', ?, 1, 0, 0, 0)"_s,
                     {kode, p, jam.isEmpty() ? QVariant() : QVariant(jam)});
            db->exec(u"insert into tabsenrekap (kode, kodeperiode, bulanthn, t11, t12) values (?, ?, 'Desember-2026', "
                     "1, ?)"_s,
                     {kode, p, jam.isEmpty() ? QVariant() : QVariant(1)});
        }
        db->exec(u"update tabsenharian set sakit = 1, masuk = 0 where kodeperiode = ?"_s, {citra});
        // yesterday's row is not today's list
        db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk) values (9, ?, 11, "
                 "'Desember-2026', '2026-12-11', '06.00.00')"_s,
                 {adi});
        fmodul = std::make_unique<Tfmodul>(home->path());
        QVERIFY(fmodul->ConnectDatabase(db->path()));
        modem = std::make_unique<FakeModem>();
        prompter = RecordingPrompter();
        clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    }
    void cleanup()
    {
        modem.reset();
        fmodul.reset();
        db.reset();
        home.reset();
    }

    // The list's order (class, then name) decides the order of the SMS.
    void dailyBroadcast_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QList<bool>>("results");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<int>("handleErrors");
        QTest::newRow("all rows") << 0 << QList<bool>{} << QStringList{u"0811"_s, u"0812"_s, u"0813"_s} << 0;
        QTest::newRow("from the row the operator chose")
            << 1 << QList<bool>{} << QStringList{u"0812"_s, u"0813"_s} << 0;
        QTest::newRow("an earlier send fails")
            << 0 << QList<bool>{true, false, true} << QStringList{u"0811"_s, u"0812"_s, u"0813"_s} << 0;
        QTest::newRow("the last send fails")
            << 0 << QList<bool>{true, true, false} << QStringList{u"0811"_s, u"0812"_s, u"0813"_s} << 1;
        QTest::newRow("every send fails")
            << 0 << QList<bool>{false, false, false} << QStringList{u"0811"_s, u"0812"_s, u"0813"_s} << 1;
    }
    void dailyBroadcast()
    {
        QFETCH(int, startRow);
        QFETCH(QList<bool>, results);
        QFETCH(QStringList, to);
        QFETCH(int, handleErrors);
        modem->sendResults = results;
        Tfsmsabsensiharian w(*fmodul, modem.get(), clock, prompter);
        w.show();
        QCOMPARE(w.DataSource1->rowCount(), 3);
        QCOMPARE(w.DataSource1->headerData(7, Qt::Horizontal).toString(), u"SMS"_s);
        w.cxGrid1->setCurrentIndex(w.DataSource1->index(startRow, 2));

        QTest::mouseClick(w.RzBitBtn1, Qt::LeftButton);
        QVERIFY(!w.RzBitBtn1->isEnabled());
        QTRY_COMPARE(prompter.informations, QStringList{u"Proses Selesai"_s});
        QVERIFY(w.RzBitBtn1->isEnabled());
        QCOMPARE(sentTo(), to);
        QCOMPARE(modem->errorReports, handleErrors);
        // Citra has no arrival time and is recorded sick today: her parent reads what is recorded,
        // in the excuse's own words, never that she has not come
        const QString citra = u" Putra-Putri Anda Nama Citra tercatat Sakit hari ini (12/12/2026)"_s + End;
        QCOMPARE(modem->sent.last().second, citra);
        if (startRow == 0)
            QCOMPARE(modem->sent.first().second, u" Putra-Putri Anda Nama Adi Masuk Pukul 06.55.10"_s + End);

        // every SMS is in the sent log with its result; issms marks the notices that went out
        const int ok = int(to.size()) - int(results.count(0));
        QCOMPARE(db->count(u"tsmskeluar"_s, u"jenis = 'harian' and hasil = 1"_s), ok);
        QCOMPARE(db->count(u"tsmskeluar"_s, u"jenis = 'harian' and hasil = 0"_s), int(results.count(0)));
        QCOMPARE(db->count(u"tabsenharian"_s, u"issms = 1"_s), ok);
        // the footer counts what went and what failed; the "SMS" column shows it without a reopen
        QCOMPARE(w.findChild<QLabel *>(u"lblkirim"_s)->text(),
                 u"%1 dari %2 terkirim, %3 gagal"_s.arg(ok).arg(to.size()).arg(results.count(0)));
        QStringList smsColumn;
        for (int row = 0; row < w.DataSource1->rowCount(); ++row)
            smsColumn << w.DataSource1->data(w.DataSource1->index(row, 7)).toString();
        QCOMPARE(smsColumn.count(u"Terkirim"_s), ok);
        QCOMPARE(smsColumn.count(u"Belum"_s), 3 - ok);

        // a second press in the same opening sends nothing and says so again
        QTest::mouseClick(w.RzBitBtn1, Qt::LeftButton);
        QTRY_COMPARE(prompter.informations.size(), 2);
        QCOMPARE(modem->sent.size(), to.size());
        QCOMPARE(modem->errorReports, handleErrors);
    }

    // "Kirim SMS" tells each parent what is true when the modem is given the notice: a child who
    // arrives while the broadcast runs is told his arrival (and the grid shows his time), a parent
    // a live notice told meanwhile is not told again, and the grid shows his child's time and
    // "Terkirim" (it once kept "Belum" and no time).
    void dailyBroadcastWhileChildrenArrive()
    {
        db->exec(
            u"update tabsenharian set jam_masuk = null, masuk = 0, alpha = 1 where kode in (2, 3)"_s); // Budi, Citra
        modem->delayMs = 300;
        Tfsmsabsensiharian w(*fmodul, modem.get(), clock, prompter);
        w.show();
        QTest::mouseClick(w.RzBitBtn1, Qt::LeftButton);
        QTRY_COMPARE(modem->sent.size(), 1); // Adi's, with the modem
        db->exec(u"update tabsenharian set jam_masuk = '09.00.05', masuk = 1, alpha = 0 where kode = 2"_s);
        // Citra comes in and the running centre's live notice tells her parent at once
        db->exec(u"update tabsenharian set jam_masuk = '09.00.07', masuk = 1, alpha = 0 where kode = 3"_s);
        const qint64 live =
            SentLog::record(db->connectionName(), clock, u"0813"_s, u"live"_s, u"langsung"_s, 0, u"1003"_s, u"masuk"_s);
        SentLog::recordResult(db->connectionName(), live, SentLog::Accepted);
        SentLog::noticeAccepted(db->connectionName(), live);
        QTRY_COMPARE(prompter.informations, QStringList{u"Proses Selesai"_s});
        QCOMPARE(sentTo(), (QStringList{u"0811"_s, u"0812"_s}));
        QCOMPARE(modem->sent.at(1).second, u" Putra-Putri Anda Nama Budi Masuk Pukul 09.00.05"_s + End);
        QCOMPARE(w.DataSource1->data(w.DataSource1->index(1, 4)).toString(), u"09.00.05"_s);
        QCOMPARE(w.DataSource1->data(w.DataSource1->index(2, 4)).toString(), u"09.00.07"_s);
        QCOMPARE(w.DataSource1->data(w.DataSource1->index(2, 7)).toString(), u"Terkirim"_s);
        QCOMPARE(w.findChild<QLabel *>(u"lblkirim"_s)->text(), u"2 dari 3 terkirim, 0 gagal, 1 sudah diberi tahu"_s);
    }

    void monthlyBroadcast()
    {
        Tfsmsabsensirekap w(*fmodul, modem.get(), clock, prompter);
        w.show();
        QCOMPARE(w.DataSource1->rowCount(), 3);
        QTest::mouseClick(w.RzBitBtn1, Qt::LeftButton);
        QTRY_COMPARE(prompter.informations, QStringList{u"Proses Selesai"_s});
        QCOMPARE(modem->sent.size(), 3);
        QVERIFY(
            modem->sent.contains({u"0813"_s, u" Putra-Putri Anda Nama CitraPeriode Bulan 'Desember-2026'\r\nMasuk=1\r\n"
                                             "Sakit=1\r\nIzin=0\r\nAlpha=0"_s +
                                                 End}));
        QCOMPARE(db->count(u"tsmskeluar"_s, u"jenis = 'rekap' and hasil = 1"_s), 3);
    }

    // A school day whose sheets were never made: nothing to send, and the run says it is done.
    void dayWithoutRows()
    {
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        Tfsmsabsensiharian w(*fmodul, modem.get(), clock, prompter);
        w.show();
        QCOMPARE(w.DataSource1->rowCount(), 0);
        QTest::mouseClick(w.RzBitBtn1, Qt::LeftButton);
        QTRY_COMPARE(prompter.informations, QStringList{u"Proses Selesai"_s});
        QVERIFY(modem->sent.isEmpty());
        QCOMPARE(modem->errorReports, 0);
    }

    // A Sunday is no school day: the daily broadcast says why and sends nothing.
    void sundaySendsNothing()
    {
        clock.set(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        Tfsmsabsensiharian w(*fmodul, modem.get(), clock, prompter);
        w.show();
        QTest::mouseClick(w.RzBitBtn1, Qt::LeftButton);
        QTRY_COMPARE(prompter.errors, QStringList{u"Hari ini libur: hari Minggu. SMS harian tidak dikirim."_s});
        QVERIFY(modem->sent.isEmpty());
        QCOMPARE(db->count(u"tsmskeluar"_s), 0);
    }

    // The window lives while the modem takes its time: the event loop turns between two sends,
    // "Keluar" is taken and the window closes once the broadcast has ended.
    void keluarDuringABroadcast()
    {
        modem->delayMs = 150;
        Tfsmsabsensiharian w(*fmodul, modem.get(), clock, prompter);
        w.show();
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++turns; });
        ticker.start(20);
        QTest::mouseClick(w.RzBitBtn1, Qt::LeftButton);
        QTRY_COMPARE(modem->sent.size(), 1);
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QVERIFY(w.isVisible());
        QVERIFY(w.findChild<QLabel *>(u"lblkirim"_s)->text().contains(u"ditutup setelah selesai"_s));
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(modem->sent.size(), 3);
        QCOMPARE(prompter.informations, QStringList{u"Proses Selesai"_s});
        QVERIFY2(turns >= 10, qPrintable(QString::number(turns)));
    }

    void loadFailureEndsTheShowing()
    {
        db->exec(u"drop view qrabsenharian"_s);
        Tfsmsabsensiharian w(*fmodul, modem.get(), clock, prompter);
        w.show();
        QCOMPARE(prompter.errors.size(), 1);
        QTRY_VERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestBroadcastWindows)
#include "tst_broadcastwindows.moc"
