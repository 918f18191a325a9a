// Scan queue benchmark: how many scans a second the station's window takes while another program
// holds the database's write lock, and how long the marking thread then needs to write 1,000
// queued scans once the lock is released. Usage: bench_scanqueue [--scans N] (default 1000)

#include "bench/benchoptions.h"
#include "bench/demohome.h"
#include "common/clock.h"
#include "common/home.h"
#include "common/sqliteconnection.h"
#include "common/tfmodul.h"
#include "station/markingworker.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "station/windows/tfmain.h"
#include "widgets/printingprompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

using Station::TFMain;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Home::provideRuntimeFolder();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int scans = intOption(app.arguments(), u"--scans"_s, 1000);

    SystemClock clock;
    const auto home = makeDemoHome(scans, 0, clock, [&](const QString &connection) {
        StationQueries q(connection);
        SheetCreator(q, clock).create(SheetKind::AbsentByDefault);
    });

    Tfmodul fmodul(home->path());
    fmodul.setShareProgram(QString());
    PrintingPrompter prompter;
    TFMain window(fmodul, clock, prompter);
    window.show();
    QCoreApplication::processEvents();

    // Another program takes the write lock and keeps it.
    QSqlDatabase locker = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"locker"_s);
    SqliteConnection::open(locker, Home::localDatabaseFile(home->path()), false);
    QSqlQuery(locker).exec(u"BEGIN IMMEDIATE"_s);

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < scans; ++i) {
        window.cxTextEdit2->setText(QString::number(1001 + i));
        window.cxTextEdit2KeyDown(Qt::Key_Return, {});
        QCoreApplication::processEvents(); // the window turns between two scans, as it does at the gate
    }
    const double taken = double(t.nsecsElapsed()) / 1e9;
    out << u"scans taken by the window while the database is locked: %1 in %2 s, %3 scans/s\n"_s.arg(scans)
               .arg(taken, 0, 'f', 2)
               .arg(scans / taken, 0, 'f', 0);
    out.flush();

    // Wait until the marking thread has noticed the lock, then release it.
    while (!window.lblantrian->isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QSqlQuery(locker).exec(u"ROLLBACK"_s);
    t.start();
    while (window.lblantrian->isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    out << u"from the lock's release to an empty queue, %1 scans: %2 s (the retry waits up to 2 s)\n"_s.arg(scans).arg(
        double(t.nsecsElapsed()) / 1e9, 0, 'f', 2);
    locker.close();
    return 0;
}
