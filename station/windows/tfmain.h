#pragma once

#include "station/scanintake.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "widgets/prompter.h"

#include <QDate>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

class Clock;
class GuardedClock;
class MarkingWorker;
class PictureButton;
class QLabel;
class QLineEdit;
class Tfmodul;
class TranslucentPanel;

namespace Station {

// The station's kiosk window: three stacked panels (connect, create sheets, mark students).
// Handlers read the controls, call the logic classes and show the outcome.
class TFMain : public QWidget
{
    Q_OBJECT

public:
    // At the gate (a kiosk) a scan is a scan from the first moment: without a database yet (the
    // first boot) the marking panel takes the cards and the database is opened once it is there.
    enum class Place { Office, Gate };
    // The scans come in through intake, which outlives the window (the program keeps what it
    // holds when it ends); without one the window has its own.
    TFMain(Tfmodul &fmodul, const Clock &clock, Prompter &prompter, QWidget *parent = nullptr,
           Place place = Place::Office, ScanIntake *intake = nullptr);
    ~TFMain() override;

    static constexpr const char *SettingsFile = "inifile.ini";

    QLabel *Image2;
    TranslucentPanel *pcreate;
    TranslucentPanel *pconnect;
    TranslucentPanel *pabsen;
    // pconnect
    QLabel *EllipsLabel1;
    QLineEdit *cxTextEdit1;
    QLabel *lblkoneksi; // why the last connect failed
    PictureButton *RzBitBtn1;
    PictureButton *RzBitBtn2;
    // pcreate
    PictureButton *btn_presensi;
    PictureButton *btn_absensi;
    PictureButton *AdvSmoothButton2;
    QLabel *lblbuat;      // the creation's progress, or why it failed
    QLabel *imgsiswabuat; // the student a scan marked while the creation is offered
    QLabel *lblsiswabuat;
    // pabsen
    PictureButton *RzBitBtn3;
    QLabel *cxImage1;
    QLineEdit *cxTextEdit2;
    QLabel *cxDBImage1;
    QLabel *ElDBLabel1;
    QLabel *lblpesan;   // a notice about the last marking (not found), until the next one
    QLabel *lblantrian; // scans waiting for the database, and why
    QLabel *lbljam;     // the computer's clock jumped: the time the station keeps to

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void AdvSmoothButton2Click();
    void btn_presensiClick();
    void btn_absensiClick();
    void cxTextEdit2KeyDown(int key, Qt::KeyboardModifiers shift);
    // Offers the new day's sheets when the date has changed since the last look.
    void checkDayChange();

public:
    // The clock behind the station's moments, whose jumps the window tells the teacher of.
    void watchClock(const GuardedClock *clock);
    // The thread that writes the scans; tests shorten its waits.
    MarkingWorker *markingWorker() const { return m_worker; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_creating = false;            // the day's sheets being made on the marking thread
    bool m_markedWhileCreating = false; // a student shown meanwhile stays shown
    QString m_currentScan;              // the number last taken at the gate
    bool m_currentShown = false;        // its result is on the screen
    bool m_closingByBatal = false;      // the operator's own way out, asked nothing more
    bool m_placingKey = false;          // a key that reached the kiosk's backdrop is being given to the box
    bool m_cardCut = false;             // the box lost the keyboard in the middle of a number
    // The number chosen in the student search goes into the number box, which gets the focus.
    void setNumber(const QString &noinduk);
    void FormCreate();
    void buildWindow();
    void buildConnectPanel();
    void buildCreatePanel();
    void buildMarkingPanel();
    void connectHandlers();
    void createSheets(SheetKind kind);
    void emptyStudentDisplay();
    void showMarkingPanel(bool offerCreation);
    void offerSheets(const SheetCreator::Missing &missing); // the creation panel, or why not
    void showStudent(const QString &nama, const QByteArray &photo);
    void showNumber(const QString &noinduk); // the number just taken, until its student shows
    void placeNotice();
    void showWaiting(int count, const QString &reason);
    void useDatabase(const QString &path);
    void updateBanner();
    void showConnectFailure();
    enum class Notice { Error, Waiting };
    void showNotice(const QString &text, Notice kind);
    void showCreation(const QString &text, bool failed);
    void sheetsMade(const QString &failure);
    // Whether a marking's result is for the scan the screen is for (the last one taken).
    bool isCurrentScan(const QString &noinduk);
    void showCurrentWaits();
    template <typename Work> bool reportErrors(Work &&work) { return ::reportErrors(m_prompter, this, work); }

    Tfmodul &m_fmodul;
    const Clock &m_clock;
    Prompter &m_prompter;
    StationQueries m_queries;
    SheetCreator m_creator;
    QThread m_markingThread;
    MarkingWorker *m_worker; // lives on m_markingThread
    std::unique_ptr<ScanIntake> m_ownIntake;
    ScanIntake *m_intake; // the scans taken, on their way to the queue on disk
    QTimer m_slowMarking; // the scan just taken not marked yet: the gate is told it waits
    int m_waiting = 0;    // in the queue, not yet in the database
    QString m_waitingReason;
    QTimer m_dayTimer;
    QTimer m_connectRetry; // the database of a home whose disk was full at start, tried again
    QString m_retryPath;
    QString m_retryError; // the reason last logged
    Place m_place = Place::Office;
    // The disk was full at start (or, at the gate, the database is not there yet): the gate is
    // served all the same, the database opened later.
    void startWithoutDatabase(const QString &path, const QString &reason);
    void retryConnect();
    QDate m_day;
    const GuardedClock *m_watchedClock = nullptr;
    void showClockJump();
};

} // namespace Station
