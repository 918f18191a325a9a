#pragma once

#include "smscentre/broadcast.h"
#include "smscentre/smscentresession.h"
#include "widgets/firstshowing.h"
#include "widgets/queryobject.h"

#include <QDialog>

#include <functional>
#include <memory>

class Clock;
class Prompter;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QueryTableModel;
class SmsModem;
class Tfmodul;

namespace SmsCentre {

// What the two notice windows share: a header band, the list of parents in a grid, and a footer
// with "Kirim SMS", the progress of the broadcast and "Keluar". The list is loaded when the window
// is shown; "Kirim SMS" sends from the current row to the end of the list, through the main
// window's outbox (replies to parents go first).
class BroadcastWindow : public QDialog
{
    Q_OBJECT

public:
    QueryObject ADOQuery1;
    QueryTableModel *DataSource1;
    QTableView *cxGrid1;
    QPushButton *RzBitBtn1;
    QPushButton *RzBitBtn2;
    QProgressBar *pbkirim;
    QLabel *lblkirim;

public slots:
    void FormShow();
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void reject() override; // Esc, or the window's close: as "Keluar"

protected:
    struct Column
    {
        QString caption;
        QString field;
        int width;
        std::function<QString(const QVariant &)> format = {};
    };
    // How the day row's issms reads: whether the day's notice went out.
    static QString smsSentText(const QVariant &issms);
    // The footer's count of a broadcast.
    static QString progressText(int done, int total, int failed);
    BroadcastWindow(Broadcast::Kind kind, const QString &formName, const QString &caption, QSize size,
                    const QList<Column> &columns, Tfmodul &fmodul, SmsModem *sms, const Clock &clock,
                    Prompter &prompter, QWidget *parent, Outbox *outbox);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void finish(bool lastAccepted);
    Outbox *ownSender(Tfmodul &fmodul, SmsModem *sms, const Clock &clock);
    void buildFooter();
    void followBroadcast();
    void showProgress(); // the count, the delivery reports and whether the window closes after

    Broadcast::Kind m_kind;
    const Clock &m_clock;
    Prompter &m_prompter;
    SmsModem *m_sms;
    // without the main window's outbox: a sender of its own over the modem given
    std::unique_ptr<SmsCentreSession> m_ownSender;
    Broadcast m_broadcast;
    FirstShowing m_firstShowing;
    bool m_closeRequested = false;
    QString m_progress; // "N dari M …"
    QString m_reports;  // "diterima N, tidak diterima K", once reports came
};

} // namespace SmsCentre
