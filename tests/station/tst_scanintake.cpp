#include "common/clock.h"
#include "station/heldscans.h"
#include "station/scanintake.h"
#include "station/scanqueue.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The scans taken at the gate on their way into the queue on disk: held in order while the queue
// takes none (the home's disk full, stood in for by a trigger refusing every row), saved in that
// order once it takes them again, and kept in a file when the station must end meanwhile.
class TestScanIntake : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    FixedClock clock{QDateTime(QDate(2024, 6, 5), QTime(7, 10))};

    // The queue's file refuses every new row as a full disk does, or takes them again.
    void setDiskFull(bool full)
    {
        const QString name = u"full-queue"_s;
        {
            QSqlDatabase queue = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            queue.setDatabaseName(ScanQueue::pathIn(home->path()));
            QVERIFY(queue.open());
            QSqlQuery q(queue);
            QVERIFY(q.exec(full ? u"create trigger full before insert on antrian "
                                  "begin select raise(abort, 'database or disk is full'); end"_s
                                : u"drop trigger full"_s));
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The queue's scans, oldest first: "number hh.mm", comma separated.
    QString queued()
    {
        QStringList scans;
        for (const ScanQueue::Scan &s : ScanQueue(ScanQueue::pathIn(home->path())).waiting())
            scans << s.noinduk + u' ' + s.at.toString(u"hh.mm"_s);
        return scans.join(u", "_s);
    }

    void takeAt(ScanIntake &intake, const QString &box, int minute)
    {
        clock.set(QDateTime(QDate(2024, 6, 5), QTime(7, minute)));
        intake.take(box);
    }

private slots:
    void init() { home = std::make_unique<QTemporaryDir>(); }

    void take_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("taken");
        QTest::newRow("number") << u"1001"_s << u"1001"_s;
        QTest::newRow("a scanner's blanks") << u" 1001\t\r\n"_s << u"1001"_s;
        QTest::newRow("blank box") << u"  \t"_s << QString();
        QTest::newRow("empty box") << QString() << QString();
    }
    void take()
    {
        QFETCH(QString, box);
        QFETCH(QString, taken);
        ScanIntake intake(home->path(), clock);
        QCOMPARE(intake.take(box), taken);
        QCOMPARE(queued(), taken.isEmpty() ? QString() : taken + u" 07.10"_s);
        QCOMPARE(intake.heldCount(), 0);
    }

    void heldInOrderUntilTheQueueTakesThem()
    {
        ScanIntake intake(home->path(), clock);
        QSignalSpy changed(&intake, &ScanIntake::changed);
        takeAt(intake, u"1001"_s, 10);
        setDiskFull(true);
        takeAt(intake, u"1002"_s, 11);
        takeAt(intake, u"2001"_s, 12);
        QCOMPARE(intake.heldCount(), 2);
        QCOMPARE(intake.heldReason(), u"Disk penuh"_s);
        QVERIFY(intake.lastHeldIs(u"2001"_s));
        QVERIFY(!intake.lastHeldIs(u"1002"_s));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(queued(), u"1001 07.10"_s);
        setDiskFull(false);
        // tried again on its own, each scan with the moment of its key
        QTRY_COMPARE_WITH_TIMEOUT(intake.heldCount(), 0, 5000);
        QCOMPARE(intake.heldReason(), QString());
        QCOMPARE(queued(), u"1001 07.10, 1002 07.11, 2001 07.12"_s);
    }

    // The station ends while scans are held: they go to a file, the next start reads them back
    // before any new scan, and the file goes once the queue has them.
    void keptAtTheEndAndReadBackAtTheNextStart()
    {
        {
            ScanIntake intake(home->path(), clock);
            setDiskFull(true);
            takeAt(intake, u"1002"_s, 11);
            takeAt(intake, u"2001"_s, 12);
            const QString kept = intake.keepHeld();
            QVERIFY2(kept.startsWith(u"2 scan(s) the queue had not taken kept in "_s), qPrintable(kept));
            QCOMPARE(intake.heldCount(), 0);
            QCOMPARE(intake.keepHeld(), QString()); // nothing more to keep
        }
        QCOMPARE(HeldScans::find(home->path()).scans.size(), 2);
        setDiskFull(false);
        ScanIntake again(home->path(), clock);
        QCOMPARE(again.heldCount(), 2); // read back, not yet saved
        takeAt(again, u"1001"_s, 20);
        QCOMPARE(queued(), u"1002 07.11, 2001 07.12, 1001 07.20"_s);
        QVERIFY(HeldScans::find(home->path()).files.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScanIntake)
#include "tst_scanintake.moc"
