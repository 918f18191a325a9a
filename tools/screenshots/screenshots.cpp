/*
 * Renders the station's screens, its student search, the SMS centre's windows, a page of student
 * cards and the monthly form to PNG files in an output folder. RenderScreenshots works on a copy
 * of the home's database, made with VACUUM INTO inside a temporary home. It drives one TFMain
 * through its panels by calling its click and key handlers directly, and pumps events with waitFor
 * until the marking thread's result shows before each grab. A second SQLite connection holding the
 * write lock, and a fixed clock moved back an hour, put the station into its waiting and
 * clock-warning states. The form comes from a separate demo database in its own temporary folder.
 * Each failure is written to standard error and makes the exit status 1 without stopping the other
 * pictures.
 */
#include "tools/screenshots/screenshots.h"

#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "admin/schoolroll.h"
#include "admin/schoolyears.h"
#include "admin/studentcards.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/guardedclock.h"
#include "common/home.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/tfmodul.h"
#include "common/transaction.h"
#include "station/windows/tfdaftarsiswa.h"
#include "station/windows/tfmain.h"
#include "widgets/printingprompter.h"
#include "widgets/translucentpanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <functional>

using namespace Qt::StringLiterals;

using Station::TFDaftarSiswa;
using Station::TFMain;

// Spins the event loop in slices of up to 20 ms until done() holds or ms milliseconds pass; on
// timeout it returns without a word, so the next picture shows whatever state was reached.
void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget &window, const QString &folder, const QString &name)
{
    // Pending events are processed first so that layout and repaints from the last step appear in
    // the grab; each saved path is printed on standard output.
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name);
    if (!window.grab().save(path, "PNG")) {
        QTextStream(stderr) << "screenshot: cannot write " << path << '\n';
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

bool showAndSave(QWidget &window, const QString &folder, const QString &name)
{
    window.show();
    return save(window, folder, name);
}

namespace {

// A consistent copy of a database that may be in use.
bool copyDatabase(const QString &from, const QString &to)
{
    bool ok = false;
    {
        // The source is opened read-only under a connection name of its own, and VACUUM INTO
        // writes a consistent snapshot even while another program is using the source.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"screenshot-copy"_s);
        db.setDatabaseName(from);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(u"VACUUM INTO ?"_s);
            q.addBindValue(to);
            ok = q.exec();
            if (!ok)
                QTextStream(stderr) << "screenshot: " << q.lastError().text() << '\n';
        }
        // The database and query handles go out of scope at the end of this block before
        // removeDatabase, which Qt needs so that the connection is no longer in use.
        db.close();
    }
    QSqlDatabase::removeDatabase(u"screenshot-copy"_s);
    return ok;
}

// The first page of the current year's student cards, as hadirama-admin cards prints it, at
// 100 dots per inch.
bool renderCards(const QString &connection, const QString &outputFolder)
{
    try {
        // Without a current school year there is nothing to select, so that case is reported as an
        // error instead of giving an empty picture.
        const std::optional<int> year = SchoolYears::current(connection);
        if (!year)
            throw AppError(u"no current school year"_s);
        const QImage page = StudentCards::pageImage(StudentCards::select(connection, *year), 0,
                                                    StudentCards::sheetFor(connection, *year), 100 / 25.4); // 100 dpi
        if (!page.save(QDir(outputFolder).filePath(u"12-cards.png"_s), "PNG"))
            throw AppError(u"cannot save 12-cards.png"_s);
    } catch (const AppError &e) {
        QTextStream(stderr) << "screenshot: the cards: " << e.message() << '\n';
        return false;
    }
    return true;
}

// The monthly form to sign, its first class page and the school's summary, at 110 dots per inch,
// of a five-day school of 240 students (40 a class) with a letterhead and logo, homeroom teachers,
// a holiday, a note over several days and a student who left, as an office would have them.
bool renderForm(const QString &outputFolder)
{
    // The form uses its own demo database in a temporary folder that is deleted with dir, so the
    // home's copy is not touched by it.
    QTemporaryDir dir;
    const QString connection = u"screenshot-form"_s;
    bool ok = true;
    try {
        const QDate today = QDate::currentDate();
        const SystemClock clock;
        // create hands the lambda the new connection to fill: a five-day week and 240 demo
        // students with 31 days of history and no photos.
        DatabaseFile::create(dir.filePath(u"form.mdb"_s), connection, [&](const QString &c) {
            SchoolCalendar::setWeekDays(c, 5);
            DemoOptions options;
            options.students = 240;
            options.historyDays = 31;
            options.photos = false;
            DemoSchool(c, clock).fill(options);
        });
        {
            // The office details, homeroom teachers, holiday, sick note and leaving are committed
            // together; an AppError thrown before commit skips the commit and goes to the catch
            // below.
            WriteTransaction transaction(connection);
            SchoolOffice office;
            office.government = u"Pemerintah Kabupaten Sleman"_s;
            office.office = u"Dinas Pendidikan"_s;
            office.npsn = u"20401234"_s;
            office.address = u"Jl. Kaliurang Km 5, Depok, Sleman 55281"_s;
            office.place = u"Sleman"_s;
            office.principal = u"Drs. Suharto, M.Pd."_s;
            office.principalNip = u"196805121994031005"_s;
            office.start = u"07:00"_s;
            office.graceMinutes = 5;
            office.write(connection);
            // A cross join of tkelas with the single year row whose kode is 1 inserts one homeroom
            // row for every class.
            SqlStatement::run(connection,
                              u"INSERT INTO twalikelas (kodekelas, kodethnpelajaran, walikelas, nipwali) SELECT "
                              "k.kodekelas, c.kodethnpelajaran, 'Sri Wahyuni, S.Pd.', '198003152005012003' FROM tkelas "
                              "k, tsthnpelajaran c WHERE c.kode = 1"_s)
                .finish();
            const QDate christmas(today.year(), 12, 25);
            SchoolCalendar::addHoliday(connection, christmas, christmas, u"Hari Raya Natal"_s);
            // a week of a doctor's note, and a student who moved to another school
            SqlStatement::run(connection,
                              u"UPDATE tabsenharian SET jam_masuk = NULL, masuk = 0, alpha = 0, sakit = 1, ket = "
                              "'surat dokter' WHERE tgl BETWEEN 2 AND 4 AND kodeperiode = (SELECT p.kodeperiode FROM "
                              "tperiode p JOIN tsiswa s ON s.kodesiswa = p.kodesiswa WHERE s.noinduk = '1001')"_s)
                .finish();
            // The leaving date is the 9th of the current month, so it is written only once that
            // day has passed: on the 15th the student leaves as of the 9th, recorded today.
            if (today.day() > 9)
                SchoolRoll::leave(connection, SchoolRoll::find(connection, u"1033"_s),
                                  QDate(today.year(), today.month(), 9), u"pindah sekolah"_s, today);
            transaction.commit();
        }
        const MonthlyForm form = MonthlyFormReader::read(connection, today, {}, today);
        // signedOn is the last day of the month: on the 12th of a 30-day month, adding 30 - 12 =
        // 18 days gives the 30th.
        const QDate signedOn = today.addDays(today.daysInMonth() - today.day());
        // Page 0 is the first class page and -1 the school's summary, both at 110 dpi; if either
        // save fails, the whole form counts as failed.
        if (!FormReport::pageImage(form, signedOn, 0, 110).save(QDir(outputFolder).filePath(u"18-form.png"_s), "PNG") ||
            !FormReport::pageImage(form, signedOn, -1, 110)
                 .save(QDir(outputFolder).filePath(u"19-form-summary.png"_s), "PNG"))
            throw AppError(u"cannot save the form's pictures"_s);
    } catch (const AppError &e) {
        QTextStream(stderr) << "screenshot: the form: " << e.message() << '\n';
        ok = false;
    }
    // The form's connection is removed on both the success and the failure path, before dir
    // deletes the file at return.
    DatabaseConnection::remove(connection);
    return ok;
}

} // namespace

int RenderScreenshots(const QString &home, const QString &outputFolder)
{
    if (!QDir().mkpath(outputFolder)) {
        QTextStream(stderr) << "screenshot: cannot create " << outputFolder << '\n';
        return 1;
    }
    // The copy goes into a temporary home with its database and config folders created, so the
    // station opens it like a real home and the original file is not written.
    QTemporaryDir copyHome;
    QDir().mkpath(Home::databaseFolder(copyHome.path()));
    Home::ensureConfigFolder(copyHome.path());
    if (!copyDatabase(Home::localDatabaseFile(home), Home::localDatabaseFile(copyHome.path()))) {
        QTextStream(stderr) << "screenshot: no database to show in " << home << '\n';
        return 1;
    }

    Tfmodul fmodul(copyHome.path());
    fmodul.setShareProgram(QString());
    // the computer's clock, which the clock's shot sets back an hour under the running station
    FixedClock wall(QDateTime::currentDateTime());
    // FMain reads time through clock, which is built on wall, so the wall.set calls further down
    // are what move the time the station sees.
    const GuardedClock clock(wall, [] { return qint64(0); });
    PrintingPrompter prompter;
    prompter.quiet = true;
    TFMain FMain(fmodul, clock, prompter);
    FMain.watchClock(&clock);
    FMain.show();

    bool ok = true;
    // The panels are switched by hand: first the connect panel with a sample path, then the
    // sheet-creation panel raised above the marking panel.
    FMain.pabsen->hide();
    FMain.pcreate->hide();
    FMain.pconnect->show();
    FMain.cxTextEdit1->setText(u"/srv/sekolah/DBFile/Hadirama.mdb"_s);
    ok &= save(FMain, outputFolder, u"1-connect.png"_s);

    FMain.pconnect->hide();
    FMain.pabsen->show();
    FMain.pcreate->show();
    FMain.pcreate->raise();
    ok &= save(FMain, outputFolder, u"2-create.png"_s);

    // The sheets are made on the marking thread, so the create panel hides only later; waitFor
    // polls for that before the first number is scanned.
    FMain.btn_absensiClick();
    waitFor([&] { return !FMain.pcreate->isVisible(); }); // made on the marking thread
    QSqlQuery first(fmodul.connection());
    // The first listed student is scanned by setting the text and sending Return to the key
    // handler, as a reader would.
    if (first.exec(u"select noinduk from qrdaftarsiswa"_s) && first.next()) {
        const QString number = first.value(0).toString();
        FMain.cxTextEdit2->setText(number);
        first.finish();
        FMain.cxTextEdit2KeyDown(Qt::Key_Return, {});
        // marked on the marking thread: the number shows until his name does
        waitFor([&] { return !FMain.ElDBLabel1->text().isEmpty() && FMain.ElDBLabel1->text() != number; });
    }
    ok &= save(FMain, outputFolder, u"3-marking.png"_s);

    // A number that no listed student has is scanned so that lblpesan, the not-found message,
    // shows.
    FMain.cxTextEdit2->setText(u"99999"_s);
    FMain.cxTextEdit2KeyDown(Qt::Key_Return, {});
    waitFor([&] { return FMain.lblpesan->isVisible(); });
    ok &= save(FMain, outputFolder, u"4-not-found.png"_s);

    {
        // another program holds the database: the scan waits, and the screen says so
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"screenshots-other"_s);
        other.setDatabaseName(fmodul.databasePath());
        // BEGIN IMMEDIATE takes SQLite's write lock on the same file from a second connection, so
        // the station's next marking cannot write and shows lblantrian; ROLLBACK below releases
        // the lock and lets that scan finish.
        if (other.open() && QSqlQuery(other).exec(u"BEGIN IMMEDIATE"_s)) {
            QSqlQuery second(fmodul.connection());
            // The second listed student, at offset 1, is used so that this scan does not repeat
            // the first.
            if (second.exec(u"select noinduk from qrdaftarsiswa limit 1 offset 1"_s) && second.next()) {
                FMain.cxTextEdit2->setText(second.value(0).toString());
                second.finish();
                FMain.cxTextEdit2KeyDown(Qt::Key_Return, {});
                waitFor([&] { return FMain.lblantrian->isVisible(); });
                ok &= save(FMain, outputFolder, u"16-waiting.png"_s);
            }
            QSqlQuery(other).exec(u"ROLLBACK"_s);
        }
        other.close();
    }
    // other has gone out of scope by here, so the connection can be removed without Qt reporting
    // it still in use.
    QSqlDatabase::removeDatabase(u"screenshots-other"_s);

    // the computer's clock set back an hour: the teacher is told which time the scans get
    wall.set(wall.now().addSecs(-3600));
    // checkDayChange is called after each move so that the station reacts to the new time before
    // the grab; the second call brings it back to the real hour for the later shots.
    FMain.checkDayChange();
    ok &= save(FMain, outputFolder, u"21-clock.png"_s);
    wall.set(wall.now().addSecs(3600));
    FMain.checkDayChange();

    // The student search shares the station's connection and prompter; searching for "a" fills its
    // list before the grab.
    TFDaftarSiswa FDaftarSiswa(fmodul.ADOConnection1(), prompter);
    FDaftarSiswa.show();
    FDaftarSiswa.cxTextEdit1->setText(u"a"_s);
    FDaftarSiswa.RzBitBtn1Click();
    ok &= save(FDaftarSiswa, outputFolder, u"5-search.png"_s);
    FDaftarSiswa.close();
    FMain.AdvSmoothButton2Click();
    // The SMS centre's pictures come from the same copied home; any nonzero status from it counts
    // as a failure.
    ok &= RenderSmsCentreScreenshots(copyHome.path(), outputFolder) == 0;
    ok &= renderCards(fmodul.ADOConnection1(), outputFolder);
    ok &= renderForm(outputFolder);

    // a holiday: the station offers no sheets and says why
    try {
        // The holiday is written to the copy for today only, once the lock from the second
        // connection has been rolled back.
        WriteTransaction transaction(fmodul.ADOConnection1());
        SchoolCalendar::addHoliday(fmodul.ADOConnection1(), QDate::currentDate(), QDate::currentDate(),
                                   u"Libur Semester Ganjil"_s);
        transaction.commit();
        FMain.show();
        waitFor([&] { return !FMain.lblantrian->isVisible(); }); // the scan that waited is saved by now
        FMain.cxTextEdit1->setText(fmodul.databasePath());
        // Reconnecting to the copy's own path makes the station look at today again, now a
        // holiday, before the grab.
        FMain.RzBitBtn2Click();
        ok &= save(FMain, outputFolder, u"20-holiday.png"_s);
    } catch (const AppError &e) {
        QTextStream(stderr) << "screenshot: the holiday: " << e.message() << '\n';
        ok = false;
    }
    // ok gathers every step with &=, so one failed picture makes the status 1 while all later
    // pictures are still attempted.
    return ok ? 0 : 1;
}
