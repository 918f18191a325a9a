#pragma once

#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/smscentrequeries.h"
#include "smscentre/smscentresession.h"
#include "widgets/firstshowing.h"

#include <QPointer>
#include <QWidget>

class Clock;
class LazyTableModel;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTableView;
class QTableWidget;
class QTabWidget;
class QToolButton;
class Tfmodul;

namespace SmsCentre {

// The SMS centre's main window: the database page, the modem settings page and the main page with
// the ribbon and the log of incoming SMS. Every received SMS is logged and answered here. Handlers
// read the controls, call the logic classes and the modem, and show the outcome.
class Tfmain : public QWidget
{
    Q_OBJECT

public:
    Tfmain(Tfmodul &fmodul, const Clock &clock, Prompter &prompter, QWidget *parent = nullptr);
    ~Tfmain() override;

    // Answers the SMS; tests shorten its waits.
    SmsCentreSession &session() { return m_session; }

    // The modem control; made anew when the port changes between demo and a device. Its old words:
    // HandleError(1) is reportError(), AutoDeleteNewSMS = 1 is deleteHandled, "1 or more" is true,
    // Connect is open(), SendSMS send(), SMSHandled reportHandled(), OnNewSMSReceived received.
    SmsModem *sms = nullptr;
    SmsCentreQueries queries;
    LazyTableModel *ADOQuery1 = nullptr; // the log of incoming SMS behind cxGrid1

    QStackedWidget *cxPageControl1;
    QWidget *cxTabSheet1;
    QWidget *cxTabSheet2;
    QStackedWidget *cxPageControl2;
    QWidget *cxTabSheet3;
    QWidget *cxTabSheet4;
    // database page
    QLineEdit *cxTextEdit1;
    QPushButton *RzBitBtn1;
    QPushButton *RzBitBtn2;
    QPushButton *RzBitBtn5;
    QLabel *lblkoneksi; // why the last connect failed
    // modem settings page
    QComboBox *cxComboBox1;
    QPushButton *btnconnect;
    QLineEdit *emanufaktur;
    QLineEdit *emodel;
    QLineEdit *eimei;
    QPushButton *btnok;
    QPushButton *RzBitBtn3;
    QTableWidget *tblmodem = nullptr; // every modem of the pool, its state and counts
    QLabel *lblmodemstatus = nullptr; // the last word of the modems, whole
    // main page
    QTabWidget *AdvToolBarPager1;
    QToolButton *AdvGlowButton1;
    QToolButton *AdvGlowButton2;
    QToolButton *AdvGlowButton6;
    QToolButton *btnizinsakit; // "Izin/Sakit": the day's excused absences
    QToolButton *btnsmskeluar; // "SMS Keluar": the SMS sent and what became of them
    QToolButton *AdvGlowButton3;
    QToolButton *AdvGlowButton4;
    QToolButton *AdvGlowButton5;
    QLabel *Panel1;
    QLineEdit *ehp;
    QLineEdit *epesan;
    QTableView *cxGrid1;
    QLabel *AdvOfficeStatusBar1;
    QSystemTrayIcon *RzTrayIcon1 = nullptr;

public slots:
    // The handlers keep the names of the buttons they belong to; each says what it does.
    void FormShow();            // reads the settings, opens the database and the modem
    void RzBitBtn1Click();      // chooses the database file
    void RzBitBtn2Click();      // opens the chosen database and keeps its path
    void RzBitBtn5Click();      // closes the window (database page)
    void btnconnectClick();     // connects the modem on the chosen port, or frees the port choice
    void btnokClick();          // back to the modem's identity page
    void RzBitBtn3Click();      // closes the window (modem page)
    void AdvGlowButton1Click(); // shows the modem settings page
    void AdvGlowButton2Click(); // hides the window to the tray
    void AdvGlowButton3Click(); // opens the daily broadcast of today's arrival notices
    void AdvGlowButton4Click(); // opens the monthly broadcast of attendance summaries
    void AdvGlowButton5Click(); // shows the about box
    void AdvGlowButton6Click(); // opens the list of received SMS
    void openExcuses();         // the "Izin/Sakit" window
    void openSentSms();         // the "SMS Keluar" window
    void smsNewSMSReceived(const IncomingSms &message); // shows the SMS just logged (ehp, epesan)

signals:
    // A reply went to the modem and the modem answered (tests and the log follow it).
    void replySent(qint64 sentKode, bool accepted);

protected:
    void showEvent(QShowEvent *event) override;

private:
    template <typename Window> void openOnDatabase();
    void FormCreate();
    void buildWindow();
    void buildDatabasePage();
    void buildModemPage();
    void buildMainPage();
    void buildRibbon();
    void buildTrayIcon();
    void connectHandlers();
    void loadWorkArea(); // throws AppError
    void useModemFor(const QString &parameter, int pauseMs = 0);
    void openMoreModems();
    void showModems();
    void reportError(const QString &message);
    void showStatus(const QString &text);
    void showWaiting(int count, const QString &reason);
    void databaseOpened(); // the replies are written to the database fmodul has open

    Tfmodul &m_fmodul;
    const Clock &m_clock;
    Prompter &m_prompter;
    SmsCentreSession m_session; // the modems, the responder and the outbox
    FirstShowing m_firstShowing;
    bool m_inDialog = false;  // an error dialog is open: further errors go to the status bar
    QString m_standingNotice; // what the status bar shows when nothing else is to say
    QString m_waitingText;    // "N SMS menunggu database: …" while SMS wait
};

} // namespace SmsCentre
