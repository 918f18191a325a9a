#include "common/clock.h"
#include "common/databaselanguage.h"
#include "smscentre/broadcast.h"
#include "smscentre/sentlog.h"
#include "smscentre/smscentresession.h"
#include "support/testdatabase.h"
#include "tools/modemsim/fakemodem.h"
#include "widgets/queryobject.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The outbox over fake modems: which modem sends what when one of them fails, and the delivery
// reports the modems give.
class TestOutbox : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    SystemClock clock;

    std::unique_ptr<SmsCentreSession> sender(const QList<FakeModem *> &modems)
    {
        auto centre = std::make_unique<SmsCentreSession>(
            clock, [](const QString &) { return [] {
                                             return SignOff{u"Terima kasih"_s, u"Sekolah"_s};
                                         }; }, QString());
        centre->setDatabase(db->path());
        centre->outbox().setRetryPause(100);
        centre->outbox().setPollInterval(100);
        for (int i = 0; i < modems.size(); ++i)
            centre->addOpenModem(u"Modem %1"_s.arg(i + 1), modems.at(i));
        return centre;
    }
    QList<qint64> queue(int n, const QString &jenis)
    {
        QList<qint64> kodes;
        for (int i = 0; i < n; ++i)
            kodes << SentLog::record(db->connectionName(), clock, u"0812%1"_s.arg(i, 4, 10, QLatin1Char('0')),
                                     u"teks %1"_s.arg(i), jenis);
        return kodes;
    }

private slots:
    void init() { db = std::make_unique<TestDatabase>(); }
    void cleanup() { db.reset(); }

    // A modem that refuses rests while the other sends its rows and the one it refused, each once.
    void failingModemsRowsGoToTheOther()
    {
        FakeModem broken;
        FakeModem good;
        broken.sendResults = QList<bool>(20, false);
        broken.delayMs = good.delayMs = 20;
        auto centre = sender({&broken, &good});
        QSignalSpy takenOut(&centre->outbox(), &Outbox::modemTakenOut);
        queue(6, u"langsung"_s);
        centre->outbox().wake();
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"status = 'terkirim'"_s), 6, 10000);
        QCOMPARE(takenOut.count(), 1);
        QCOMPARE(takenOut.first().at(0).toString(), u"Modem 1"_s);
        QCOMPARE(broken.sent.size(), 1);
        QCOMPARE(good.sent.size(), 6);
        QCOMPARE(db->count(u"tsmskeluar"_s, u"modem = 'Modem 2'"_s), 6);
        // the one refused went again, on the other modem
        QCOMPARE(db->count(u"tsmskeluar"_s, u"percobaan = 2"_s), 1);
    }

    // A modem that had the whole text and never answered: a broadcast's notice is "tidak pasti" and
    // not sent by the other modem (no parent told twice); a reply goes again, the parent waiting.
    void noAnswerAfterTheWholeText_data()
    {
        QTest::addColumn<QString>("jenis");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("sends");
        QTest::newRow("a daily notice") << u"harian"_s << u"tidak pasti"_s << 1;
        QTest::newRow("a reply") << u"balasan"_s << u"terkirim"_s << 2;
    }
    void noAnswerAfterTheWholeText()
    {
        QFETCH(QString, jenis);
        QFETCH(QString, status);
        QFETCH(int, sends);
        FakeModem mute;
        FakeModem good;
        mute.sendResults = {false};
        mute.failuresMayHaveGone = true;
        good.delayMs = 50; // the mute one takes the row
        auto centre = sender({&mute, &good});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^outbox: SMS \\d+ to 08120000 may have gone"_s));
        queue(1, jenis);
        centre->outbox().wake();
        QTRY_COMPARE_WITH_TIMEOUT(db->count(u"tsmskeluar"_s, u"status = '%1'"_s.arg(status)), 1, 10000);
        QTest::qWait(500); // a look more
        QCOMPARE(mute.sent.size() + good.sent.size(), sends);
        QCOMPARE(db->count(u"tsmskeluar"_s, u"status = '%1'"_s.arg(status)), 1);
    }

    // After a restart with two modems, the second connecting later: a reply the last run left
    // waiting is sent once. What the last run left is settled before any modem claims a row.
    void leftoverReplySentOnceWithTwoModems()
    {
        const qint64 kode = queue(1, u"balasan"_s).first(); // the last run queued it and stopped
        FakeModem first;
        FakeModem second;
        first.delayMs = second.delayMs = 300;
        auto centre = sender({});
        QSignalSpy resent(&centre->outbox(), &Outbox::resent);
        centre->outbox().addModem(u"Modem 1"_s, &first);
        centre->outbox().addModem(u"Modem 2"_s, &second);
        centre->outbox().setModemUp(&first, true);
        QTRY_COMPARE(first.sent.size(), 1);
        centre->outbox().setModemUp(&second, true);
        QTRY_COMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {kode}).toString(), u"terkirim"_s);
        QTest::qWait(500);
        QCOMPARE(first.sent.size() + second.sent.size(), 1);
        QCOMPARE(resent.count(), 1);
        // a reply this run queues is no leftover of the last
        queue(1, u"balasan"_s);
        centre->outbox().wake();
        QTRY_COMPARE(db->count(u"tsmskeluar"_s, u"status = 'terkirim'"_s), 2);
        QCOMPARE(resent.count(), 1);
    }

    // A modem back from its rest is opened afresh before it is given a row: while that fails it
    // rests again and the other sends everything; once it opens, it sends again.
    void modemBackFromItsRestIsOpenedFirst()
    {
        FakeModem broken;
        FakeModem good;
        broken.sendResults = {false};
        broken.connectResult = false; // it is opened afresh only after its rest
        broken.delayMs = good.delayMs = 30;
        auto centre = sender({&broken, &good});
        centre->outbox().setFirstRest(300);
        queue(2, u"langsung"_s);
        centre->outbox().wake();
        QTRY_COMPARE(db->count(u"tsmskeluar"_s, u"status = 'terkirim'"_s), 2);
        QCOMPARE(broken.sent.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(broken.connects >= 1, 5000);
        queue(4, u"harian"_s); // a broadcast's notices: one try each
        centre->outbox().wake();
        QTRY_COMPARE(db->count(u"tsmskeluar"_s, u"status = 'terkirim'"_s), 6);
        QCOMPARE(broken.sent.size(), 1); // never tried with a row while it could not be opened
        broken.connectResult = true;
        QTRY_VERIFY_WITH_TIMEOUT(broken.connects >= 2, 5000);
        QTRY_VERIFY(!centre->outbox().modems().first().isOut());
        queue(2, u"harian"_s);
        centre->outbox().wake();
        QTRY_COMPARE(db->count(u"tsmskeluar"_s, u"status = 'terkirim'"_s), 8);
        QCOMPARE(db->count(u"tsmskeluar"_s, u"status = 'gagal'"_s), 0);
    }

    // A delivery report becomes the state of its row; one that matches no row is given with kode 0.
    void reportsMatchedAndUnmatched()
    {
        FakeModem modem;
        auto centre = sender({&modem});
        QSignalSpy reported(&centre->outbox(), &Outbox::reported);
        const qint64 kode = queue(1, u"balasan"_s).first();
        modem.messageReference = 42;
        centre->outbox().wake();
        QTRY_COMPARE(db->count(u"tsmskeluar"_s, u"status = 'terkirim' and referensi = 42"_s), 1);
        emit modem.statusReport(42, u"+628120000"_s, true, u"2026-12-12T07:00:00"_s);
        emit modem.statusReport(43, u"+628120000"_s, true, u"2026-12-12T07:00:01"_s);
        QTRY_COMPARE(reported.count(), 2);
        QCOMPARE(reported.at(0).at(0).toLongLong(), kode);
        QCOMPARE(reported.at(1).at(0).toLongLong(), 0);
        QCOMPARE(reported.at(1).at(2).toInt(), 43);
        QCOMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {kode}).toString(), u"diterima"_s);
    }

    // "Kirim SMS" while no modem is connected: every row is recorded as failed at once and the
    // broadcast ends, as it did when it drove an unreachable modem itself; nothing waits forever.
    void broadcastWithoutAConnectedModem()
    {
        const int period = db->addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s, u"0811"_s);
        const QDate today = clock.now().date();
        db->exec(u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (1, ?, ?)"_s,
                 {period, DatabaseLanguage::read(db->connectionName()).monthKey(today)});
        FakeModem modem;
        auto centre = sender({});
        centre->outbox().addModem(u"Modem 1"_s, &modem); // never connected
        Broadcast broadcast(Broadcast::Kind::Monthly, db->connectionName(), clock, [] { return SignOff{}; });
        broadcast.setList(Broadcast::load(Broadcast::Kind::Monthly, db->connectionName(), clock));
        broadcast.setOutbox(&centre->outbox());
        QSignalSpy finished(&broadcast, &Broadcast::finished);
        broadcast.start();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(broadcast.summary(), u"0 sent, 1 failed"_s);
        QCOMPARE(db->count(u"tsmskeluar"_s, u"status = 'gagal'"_s), 1);
        QVERIFY(modem.sent.isEmpty());
    }
};

QTEST_MAIN(TestOutbox)
#include "tst_outbox.moc"
