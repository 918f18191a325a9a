#include "common/clock.h"
#include "smscentre/centreheartbeat.h"
#include "support/testdatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

// Whether a broadcast may queue its SMS for a running SMS centre: the centre's word in the
// database must move on as this program's own clock counts, whatever the two computers' clocks
// say, and a centre that stopped, froze or was killed is not trusted.
class TestCentreHeartbeat : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;

    // A centre beating every beatMs on a connection of its own, its clock offset from this one's.
    class Centre
    {
    public:
        Centre(const QString &path, qint64 offsetSeconds, int beatMs)
            : m_thread([this, path, offsetSeconds, beatMs] {
                  const TestDatabase::Connection connection(path);
                  FixedClock clock(QDateTime::currentDateTime().addSecs(offsetSeconds));
                  while (!m_stop) {
                      clock.set(QDateTime::currentDateTime().addSecs(offsetSeconds));
                      CentreHeartbeat::beat(connection.name(), clock);
                      std::this_thread::sleep_for(std::chrono::milliseconds(beatMs));
                  }
              })
        {
        }
        ~Centre()
        {
            m_stop = true;
            m_thread.join();
        }

    private:
        std::atomic<bool> m_stop{false};
        std::thread m_thread;
    };

private slots:
    void init() { db = std::make_unique<TestDatabase>(); }
    void cleanup() { db.reset(); }

    void alive_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<qint64>("offsetSeconds"); // the centre's clock against this one's
        QTest::addColumn<bool>("alive");
        QTest::newRow("none ever ran") << u"none"_s << qint64(0) << false;
        QTest::newRow("beating") << u"beating"_s << qint64(0) << true;
        QTest::newRow("beating, its clock 30 s behind") << u"beating"_s << qint64(-30) << true;
        QTest::newRow("beating, its clock 3 minutes ahead") << u"beating"_s << qint64(180) << true;
        QTest::newRow("stopped, its word taken away") << u"stopped"_s << qint64(0) << false;
        // a centre frozen or killed leaves its last word, however fresh its time says it is
        QTest::newRow("frozen, its word a minute ahead") << u"frozen"_s << qint64(60) << false;
    }
    void alive()
    {
        QFETCH(QString, centre);
        QFETCH(qint64, offsetSeconds);
        QFETCH(bool, alive);
        std::unique_ptr<Centre> running;
        if (centre == u"beating"_s) {
            running = std::make_unique<Centre>(db->path(), offsetSeconds, 300);
        } else if (centre != u"none"_s) {
            const FixedClock then(QDateTime::currentDateTime().addSecs(offsetSeconds));
            CentreHeartbeat::beat(db->connectionName(), then);
            if (centre == u"stopped"_s)
                CentreHeartbeat::clear(db->connectionName());
        }
        QTRY_VERIFY(centre == u"none"_s || centre == u"stopped"_s ||
                    CentreHeartbeat::Watch::hasWord(db->connectionName()));
        CentreHeartbeat::Watch watch;
        QElapsedTimer looked;
        looked.start();
        QCOMPARE(watch.alive(db->connectionName()), alive);
        if (alive) // seen at the word's first move, not after the whole wait
            QVERIFY2(looked.elapsed() < CentreHeartbeat::IntervalMs, qPrintable(QString::number(looked.elapsed())));
        if (centre == u"none"_s || centre == u"stopped"_s)
            QVERIFY(looked.elapsed() < 1000); // no word: no wait
    }

    // A centre that stops beating while it is watched is no longer alive once its word is older
    // than the watch allows; one that goes on stays alive.
    void stopsBeatingWhileWatched()
    {
        CentreHeartbeat::Watch watch;
        {
            Centre centre(db->path(), 0, 300);
            QTRY_VERIFY(CentreHeartbeat::Watch::hasWord(db->connectionName())); // its first beat
            QVERIFY(watch.alive(db->connectionName()));
            QTest::qWait(1000);
            QVERIFY(watch.alive(db->connectionName()));
        }
        // its last word stays, but does not move: alive until FreshSeconds have passed
        QVERIFY(watch.alive(db->connectionName()));
        QTRY_VERIFY_WITH_TIMEOUT(!watch.alive(db->connectionName()), (CentreHeartbeat::FreshSeconds + 5) * 1000);
    }
};

QTEST_GUILESS_MAIN(TestCentreHeartbeat)
#include "tst_centreheartbeat.moc"
