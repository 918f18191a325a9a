#include "common/clock.h"
#include "common/home.h"
#include "common/tfmodul.h"
#include "station/windows/kiosk.h"
#include "station/windows/tfmain.h"
#include "support/recordingprompter.h"
#include "support/testdatabase.h"
#include "widgets/picturebutton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;
using Station::KioskBackdrop;
using Station::TFMain;
namespace Kiosk = Station::Kiosk;

namespace {

// A window like the station's: a fixed size, a frame of its own, and a button that closes it.
class StationLikeWindow : public QWidget
{
public:
    explicit StationLikeWindow(const QSize &size)
    {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowTitle(u"Hadirama - Presensi Siswa"_s);
        setFixedSize(size);
        cancel = new QPushButton(u"Batal"_s, this);
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    }
    QPushButton *cancel;
};

// Runs the event loop until the application quits; false when it has not quit within the time.
bool quitsWithin(int ms, const std::function<void()> &action)
{
    bool timedOut = false;
    QTimer::singleShot(0, qApp, action);
    QTimer::singleShot(ms, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    const int status = QCoreApplication::exec();
    return status == 0 && !timedOut;
}

} // namespace

// The station as a kiosk (hadirama --kiosk): its window, at its own size, in the middle of a
// full-screen, frameless backdrop kept in front; the window manager's close refused; the station's
// own close ends the program.
class TestKiosk : public QObject
{
    Q_OBJECT

private slots:
    void init() { QApplication::setQuitOnLastWindowClosed(true); }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
    }

    void windowHostedFullScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the station's size") << QSize(389, 417);
        QTest::newRow("odd size") << QSize(301, 201);
        QTest::newRow("as large as the screen") << QApplication::primaryScreen()->geometry().size();
    }
    void windowHostedFullScreen()
    {
        QFETCH(QSize, size);
        StationLikeWindow window(size);
        const auto backdrop = Kiosk::show(&window);
        QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));

        // The backdrop: a frameless top-level window, full screen, in front of the others.
        QVERIFY(backdrop->isWindow());
        QVERIFY(backdrop->windowState() & Qt::WindowFullScreen);
        QVERIFY(backdrop->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(backdrop->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(backdrop->windowFlags(), KioskBackdrop::windowFlags());
        QCOMPARE(backdrop->geometry(), backdrop->screen()->geometry());
        // The screen's size also without a window manager, which alone makes a window full screen.
        QCOMPARE(backdrop->normalGeometry(), backdrop->screen()->geometry());
        QCOMPARE(backdrop->windowTitle(), u"Hadirama - Presensi Siswa"_s);

        // The window: inside the backdrop, so without a frame of its own; its size kept, centred.
        QVERIFY(!window.isWindow());
        QCOMPARE(window.parentWidget(), backdrop.get());
        QCOMPARE(window.window(), backdrop.get());
        QVERIFY(window.isVisible());
        QCOMPARE(window.size(), size);
        const QPoint offset = window.geometry().center() - backdrop->rect().center();
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
                 qPrintable(u"off centre by %1, %2"_s.arg(offset.x()).arg(offset.y())));
        QCOMPARE(QApplication::topLevelWidgets().count(backdrop.get()), 1);
        QVERIFY(!QApplication::topLevelWidgets().contains(&window));
    }

    void windowManagersCloseRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close event to the backdrop") << u"event"_s;
        QTest::newRow("close of the backdrop's window") << u"window"_s;
        QTest::newRow("close of the backdrop") << u"widget"_s;
    }
    void windowManagersCloseRefused()
    {
        QFETCH(QString, how);
        StationLikeWindow window(QSize(389, 417));
        const auto backdrop = Kiosk::show(&window);
        QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        if (how == u"event"_s) {
            QCloseEvent event;
            QApplication::sendEvent(backdrop.get(), &event);
            QVERIFY(!event.isAccepted());
        } else if (how == u"window"_s) {
            QVERIFY(!backdrop->windowHandle()->close());
        } else {
            QVERIFY(!backdrop->close());
        }
        QCoreApplication::processEvents();
        QVERIFY(backdrop->isVisible());
        QVERIFY(window.isVisible());
        QCOMPARE(lastClosed.count(), 0);
    }

    void windowsCloseEndsTheProgram()
    {
        StationLikeWindow window(QSize(389, 417));
        const auto backdrop = Kiosk::show(&window);
        QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
        QVERIFY(quitsWithin(5000, [&] { QTest::mouseClick(window.cancel, Qt::LeftButton); }));
        QVERIFY(!backdrop->isVisible());
    }

    void stationsBatalEndsTheProgram()
    {
        QTemporaryDir home;
        Home::ensureConfigFolder(home.path());
        Tfmodul fmodul(home.path());
        fmodul.setShareProgram(QString());
        const auto db = TestDatabase::forHome(home.path(), u"inifile.ini"_s); // no sheets: "Create Absensi" offered
        db->addStudent(u"1001"_s, u"Adi Pratama"_s);
        FixedClock clock{QDateTime(QDate(2024, 6, 5), QTime(7, 1, 2))};
        RecordingPrompter prompter;
        TFMain station(fmodul, clock, prompter);
        const auto backdrop = Kiosk::show(&station);
        QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
        QCOMPARE(station.size(), QSize(389, 417));
        QVERIFY(station.AdvSmoothButton2->isVisible());
        QVERIFY(quitsWithin(5000, [&] { QTest::mouseClick(station.AdvSmoothButton2, Qt::LeftButton); }));
        QVERIFY(!backdrop->isVisible());
    }

    void windowGivenBackToItsOwner()
    {
        auto window = std::make_unique<StationLikeWindow>(QSize(389, 417));
        QPointer<QWidget> watched = window.get();
        Kiosk::show(window.get()).reset();
        QVERIFY(watched); // the backdrop has not deleted it
        QCOMPARE(window->parentWidget(), nullptr);
        QVERIFY(!window->isVisible());
        window.reset(); // and its owner deletes it once
        QVERIFY(!watched);
    }
};

QTEST_MAIN(TestKiosk)
#include "tst_kiosk.moc"
