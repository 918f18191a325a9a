#include "common/guardedclock.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The wall clock against the time since boot: a jump is noticed, the time kept goes on from where
// it was, a drift's small step is followed, and the clock coming back ends the jump.
class TestGuardedClock : public QObject
{
    Q_OBJECT

private slots:
    void followsOrKeeps_data()
    {
        QTest::addColumn<qint64>("wallStep"); // how far the wall clock is moved, in seconds
        QTest::addColumn<qint64>("passed");   // seconds since boot meanwhile
        QTest::addColumn<QDateTime>("expected");
        QTest::addColumn<qint64>("jump");
        const QDateTime start(QDate(2026, 12, 14), QTime(4, 25, 0));
        QTest::newRow("the clock runs") << qint64(0) << qint64(58) << start.addSecs(58) << qint64(0);
        QTest::newRow("a time server's small step") << qint64(-90) << qint64(10) << start.addSecs(-80) << qint64(0);
        QTest::newRow("set back an hour") << qint64(-3600) << qint64(63) << start.addSecs(63) << qint64(-3600);
        QTest::newRow("set back across midnight")
            << qint64(-5 * 3600) << qint64(1) << start.addSecs(1) << qint64(-5 * 3600);
        QTest::newRow("set forward a day") << qint64(86400) << qint64(30) << start.addSecs(30) << qint64(86400);
    }
    void followsOrKeeps()
    {
        QFETCH(qint64, wallStep);
        QFETCH(qint64, passed);
        QFETCH(QDateTime, expected);
        QFETCH(qint64, jump);
        FixedClock wall(QDateTime(QDate(2026, 12, 14), QTime(4, 25, 0)));
        qint64 boot = 5000000;
        GuardedClock clock(wall, [&] { return boot; });
        boot += passed * 1000;
        wall.set(wall.now().addSecs(passed + wallStep));
        if (jump != 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^clock: the computer's clock jumped"_s));
        QCOMPARE(clock.now(), expected);
        QCOMPARE(clock.jumpSeconds(), jump);
    }

    // Kept to its line while jumped, the clock follows the wall clock again once it is set right,
    // and a second jump from there is noticed afresh.
    void comesBack()
    {
        FixedClock wall(QDateTime(QDate(2026, 12, 14), QTime(7, 0, 0)));
        qint64 boot = 0;
        GuardedClock clock(wall, [&] { return boot; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^clock: the computer's clock jumped -3600"_s));
        wall.set(wall.now().addSecs(-3600));
        QCOMPARE(clock.now(), QDateTime(QDate(2026, 12, 14), QTime(7, 0, 0)));
        boot += 600 * 1000;
        wall.set(wall.now().addSecs(600));
        QCOMPARE(clock.now(), QDateTime(QDate(2026, 12, 14), QTime(7, 10, 0))); // said once
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^clock: the computer's clock is back"_s));
        wall.set(QDateTime(QDate(2026, 12, 14), QTime(7, 10, 5)));
        QCOMPARE(clock.now(), QDateTime(QDate(2026, 12, 14), QTime(7, 10, 5)));
        QCOMPARE(clock.jumpSeconds(), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^clock: the computer's clock jumped 86400"_s));
        wall.set(wall.now().addDays(1));
        QCOMPARE(clock.now(), QDateTime(QDate(2026, 12, 14), QTime(7, 10, 5)));
    }

    // The wall clock and the time since boot tick a few milliseconds apart: a day set ahead reads
    // as 86400 s whichever side of the second it lands on, and is said once (the centre's journal
    // once said 86399 s).
    void wholeSecondsAcrossJitter()
    {
        FixedClock wall(QDateTime(QDate(2026, 12, 14), QTime(7, 0, 0)));
        qint64 boot = 0;
        GuardedClock clock(wall, [&] { return boot; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^clock: the computer's clock jumped 86400 s"_s));
        boot += 1000;
        wall.set(wall.now().addMSecs(86400 * 1000 + 1000 - 3)); // behind the boot clock by 3 ms
        QCOMPARE(clock.jumpSeconds(), 86400);
        boot += 1000;
        wall.set(wall.now().addMSecs(1000 + 6)); // now ahead of it by 3 ms: no second warning
        QCOMPARE(clock.jumpSeconds(), 86400);
    }
};

QTEST_GUILESS_MAIN(TestGuardedClock)
#include "tst_guardedclock.moc"
