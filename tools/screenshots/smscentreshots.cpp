/*
 * Builds the SMS centre's screenshots on the demo modem, then writes each window and page as a
 * numbered PNG. RenderSmsCentreScreenshots writes the modem settings into the home, builds one
 * Tfmodul, clock, quiet prompter and main window, and passes them to the helpers in a fixed order:
 * main window pages, broadcasts, inbox viewer, excuses, then sent SMS. saveMainWindow drops three
 * parents' messages into the modem's inbox and waits for three replySent signals before its first
 * shot, so the main window must already be shown. Every save result is ANDed, so the exit code is
 * 0 only if every PNG was written.
 */
#include "tools/screenshots/screenshots.h"

#include "common/clock.h"
#include "common/excuses.h"
#include "common/home.h"
#include "common/tfmodul.h"
#include "common/transaction.h"
#include "smscentre/windows/excuseswindow.h"
#include "smscentre/windows/sentsmswindow.h"
#include "smscentre/windows/tfmain.h"
#include "smscentre/windows/tfsmsabsensiharian.h"
#include "smscentre/windows/tfsmsabsensirekap.h"
#include "smscentre/windows/tfsmsmasuk.h"
#include "widgets/printingprompter.h"
#include "widgets/querytablemodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextStream>

#include <functional>

using namespace Qt::StringLiterals;

using SmsCentre::ExcuseDialog;
using SmsCentre::ExcusesWindow;
using SmsCentre::SentSmsWindow;
using SmsCentre::Tfmain;
using SmsCentre::Tfsmsabsensiharian;
using SmsCentre::Tfsmsabsensirekap;
using SmsCentre::Tfsmsmasuk;

namespace {

// A parent's SMS dropped into the demo modem's inbox.
void receive(const QString &home, const QString &name, const QString &number, const QString &text)
{
    // The inbox lives under the home's Modem/inbox, and mkpath creates it when it is missing.
    const QString inbox = QDir(home).filePath(u"Modem/inbox"_s);
    QDir().mkpath(inbox);
    // The file is written under a .tmp name and renamed afterwards, so the final name appears only
    // once the number and text are fully written and closed.
    QFile f(QDir(inbox).filePath(name + u".tmp"_s));
    if (f.open(QIODevice::WriteOnly)) {
        // The file's layout is the sender's number on the first line, then the message text.
        f.write((number + u'\n' + text).toUtf8());
        f.close();
        // If the file cannot be opened, nothing is written and no error is reported.
        QFile::rename(f.fileName(), QDir(inbox).filePath(name));
    }
}

// Two modems, as a school with a second SIM has them (both the demo modem, on the demo's folder).
void writeDemoModemSettings(const QString &home)
{
    // Both files go into the home's config folder and replace any existing content; the second
    // holds only its Parameter line.
    QFile ini(Home::configFile(home, u"CModem.ini"_s));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Config]\r\nMode=1\r\nProtocol=1\r\nCOMIndex=-1\r\nCom=demo\r\nParameter=demo, 115200\r\n"
                  "Manufaktur=Hadirama\r\nModel=Demo modem\r\nIMEI=000000000000000\r\n");
    QFile second(Home::configFile(home, u"CModem2.ini"_s));
    if (second.open(QIODevice::WriteOnly))
        second.write("[Config]\r\nParameter=demo\r\n");
}

// A few parents ask, and are answered: the main window with its log, then its other pages.
bool saveMainWindow(Tfmain &fmain, Tfmodul &fmodul, const QString &home, const QString &outputFolder)
{
    // Both values stay empty if the query fails or returns no rows, and the messages below are
    // still sent.
    QString first, firstPhone;
    {
        QSqlQuery q(fmodul.connection());
        if (q.exec(u"select noinduk, hpsms from qrdaftarsiswa"_s) && q.next()) {
            first = q.value(0).toString();
            firstPhone = q.value(1).toString();
        }
    }
    int replies = 0;
    QObject::connect(&fmain, &Tfmain::replySent, &fmain, [&] { ++replies; });
    // Replaces the leading digit with the country prefix, so "08123" becomes "+628123".
    const QString international = u"+62"_s + firstPhone.mid(1);
    // There are three senders: the first student's phone in international form, the same phone in
    // local form with a REKAP request, and a number not taken from the students.
    receive(home, u"1"_s, international, first);
    receive(home, u"2"_s, firstPhone, u"REKAP "_s + first);
    receive(home, u"3"_s, u"081399990000"_s, first);
    // Polls for up to waitFor's default ten seconds; if fewer replies arrive, the shots are taken
    // anyway.
    waitFor([&] { return replies >= 3; });
    bool ok = true;
    fmain.AdvToolBarPager1->setCurrentIndex(1); // the ribbon's broadcasts
    ok &= save(fmain, outputFolder, u"6-sms-main.png"_s);
    // Puts the ribbon back on its first page so the later shots start from it.
    fmain.AdvToolBarPager1->setCurrentIndex(0);

    // The modem shot is taken between AdvGlowButton1Click and btnokClick.
    fmain.AdvGlowButton1Click();
    ok &= save(fmain, outputFolder, u"7-sms-modem.png"_s);
    fmain.btnokClick();

    fmain.cxPageControl1->setCurrentWidget(fmain.cxTabSheet1);
    // Only the widgets are filled, with a sample path and the Missing failure's reason; these
    // lines open no connection.
    fmain.cxTextEdit1->setText(u"/srv/sekolah/DBFile/Hadirama.mdb"_s);
    fmain.lblkoneksi->setText(DatabaseProblem::reason(SqliteConnection::Failure::Missing));
    ok &= save(fmain, outputFolder, u"8-sms-database.png"_s);
    fmain.cxPageControl1->setCurrentWidget(fmain.cxTabSheet2);
    return ok;
}

bool saveBroadcasts(Tfmain &fmain, Tfmodul &fmodul, const Clock &clock, Prompter &prompter, const QString &outputFolder)
{
    bool ok = true;
    {
        // The daily window sits in its own block, so it is destroyed before the monthly window is
        // built.
        Tfsmsabsensiharian daily(fmodul, fmain.sms, clock, prompter, &fmain, &fmain.session().outbox());
        daily.show();
        QApplication::processEvents();
        daily.RzBitBtn1Click();
        // Sending has finished once RzBitBtn1 is enabled again.
        waitFor([&] { return daily.RzBitBtn1->isEnabled(); });
        // the network's reports, one per SMS
        const QString allReported = u"diterima %1"_s.arg(daily.DataSource1->rowCount());
        // With 25 rows in DataSource1, this waits until lblkirim ends with "diterima 25".
        waitFor([&] { return daily.lblkirim->text().endsWith(allReported); });
        ok &= save(daily, outputFolder, u"9-sms-daily.png"_s);
    }
    Tfsmsabsensirekap monthly(fmodul, fmain.sms, clock, prompter, &fmain, &fmain.session().outbox());
    ok &= showAndSave(monthly, outputFolder, u"10-sms-monthly.png"_s);
    return ok;
}

// Two of today's absences excused: one by a parent's SMS, one by the staff.
bool saveExcuses(Tfmain &fmain, Tfmodul &fmodul, const Clock &clock, Prompter &prompter, const QString &outputFolder)
{
    QSqlQuery students(fmodul.connection());
    QList<int> enrolments;
    if (students.exec(u"select kodeperiode from qrdaftarsiswa"_s)) {
        // Only the first three enrolments are kept: the first gets no excuse, and the second and
        // third are excused.
        while (students.next() && enrolments.size() < 3)
            enrolments << students.value(0).toInt();
    }
    // Releases the read query before the write transaction begins.
    students.finish();
    // With fewer than three students, no excuse is recorded, but both windows are still saved.
    if (enrolments.size() == 3) {
        WriteTransaction transaction(fmodul.ADOConnection1());
        const QDate today = clock.now().date();
        Excuses::record(fmodul.ADOConnection1(), enrolments.at(1), today, Excuses::Kind::Sakit, u"demam"_s,
                        Excuses::Source::Sms, clock);
        Excuses::record(fmodul.ADOConnection1(), enrolments.at(2), today, Excuses::Kind::Izin, u"acara keluarga"_s,
                        Excuses::Source::Staff, clock);
        transaction.commit();
    }
    ExcusesWindow excuses(fmodul.ADOConnection1(), prompter, clock, &fmain);
    bool ok = showAndSave(excuses, outputFolder, u"13-sms-excuses.png"_s);
    // The dialog gets a search and a note filled in before it is shown, so the shot captures it
    // mid-entry.
    ExcuseDialog add(fmodul.ADOConnection1(), prompter, clock, &excuses);
    add.searchField->setText(u"putra"_s);
    add.search();
    add.noteField->setText(u"surat dokter"_s);
    ok &= showAndSave(add, outputFolder, u"14-sms-excuse-add.png"_s);
    return ok;
}

} // namespace

int RenderSmsCentreScreenshots(const QString &home, const QString &outputFolder)
{
    // The modem settings are written before any module or window is constructed.
    writeDemoModemSettings(home);
    Tfmodul fmodul(home);
    SystemClock clock;
    PrintingPrompter prompter;
    prompter.quiet = true;
    Tfmain fmain(fmodul, clock, prompter);
    fmain.show();
    bool ok = saveMainWindow(fmain, fmodul, home, outputFolder);
    ok &= saveBroadcasts(fmain, fmodul, clock, prompter, outputFolder);
    {
        // The viewer is scoped to be destroyed before the excuses windows are built.
        Tfsmsmasuk viewer(fmodul.ADOConnection1(), prompter, clock, &fmain);
        ok &= showAndSave(viewer, outputFolder, u"11-sms-viewer.png"_s);
    }
    ok &= saveExcuses(fmain, fmodul, clock, prompter, outputFolder);
    SentSmsWindow sentSms(fmodul.ADOConnection1(), prompter, clock, &fmain);
    ok &= showAndSave(sentSms, outputFolder, u"15-sms-sent.png"_s);
    return ok ? 0 : 1;
}
