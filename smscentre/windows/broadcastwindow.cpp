/*
 * Runs one broadcast of notices from a dialog, with the constructor wiring a Broadcast to the list
 * query, the grid and the footer. On the first showing the window loads the list with
 * Broadcast::load and hands the same rows to the grid's query and to the broadcast. "Kirim SMS"
 * checks for a holiday and then starts the broadcast. The broadcast's signals move the grid's
 * current row, write changed values into the query, and fill the progress bar and label. Closing
 * while a broadcast runs only marks the window, and it closes once the broadcast finishes or
 * stops.
 */
#include "smscentre/windows/broadcastwindow.h"

#include "common/apperror.h"
#include "common/tfmodul.h"
#include "smscentre/modem/smsmodem.h"
#include "widgets/artwork.h"
#include "widgets/gridstyle.h"
#include "widgets/headerband.h"
#include "widgets/named.h"
#include "widgets/prompter.h"
#include "widgets/querytablemodel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace SmsCentre {

// The Broadcast reads its sign-off through SignOff::reader, so a changed setting reaches the next
// notice without reopening the window.
BroadcastWindow::BroadcastWindow(Broadcast::Kind kind, const QString &formName, const QString &caption, QSize size,
                                 const QList<Column> &columns, Tfmodul &fmodul, SmsModem *sms, const Clock &clock,
                                 Prompter &prompter, QWidget *parent, Outbox *outbox)
    : QDialog(parent), ADOQuery1(u"ADOQuery1"_s, fmodul.ADOConnection1(), this), m_kind(kind), m_clock(clock),
      m_prompter(prompter), m_sms(sms), m_broadcast(kind, fmodul.ADOConnection1(), clock, SignOff::reader(fmodul))
{
    setObjectName(formName);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size);
    // Without a given outbox the window builds a sender of its own. With no modem either,
    // ownSender gives null and the broadcast gets no outbox.
    m_broadcast.setOutbox(outbox ? outbox : ownSender(fmodul, sms, clock));
    // the day's notice goes to the parents not told yet, as the unattended broadcast sends it
    m_broadcast.setSkipAlreadySent(kind == Broadcast::Kind::Daily);
    // The query's fields are declared from the kind's definition before FormShow loads any rows
    // into it.
    for (const FieldDef &field : Broadcast::fields(kind))
        ADOQuery1.declareField(field.name, field.type, field.size);

    new HeaderBand(caption, u"Pesanara"_s, this);

    QList<QueryTableModel::Column> modelColumns;
    QList<int> widths;
    for (const Column &c : columns) {
        modelColumns.append({c.caption, c.field, c.format});
        widths.append(c.width);
    }
    DataSource1 = new QueryTableModel(ADOQuery1, modelColumns, this);
    cxGrid1 = named(new QTableView(this), "cxGrid1");
    // The grid fills the space between the 65-pixel header band and the 60-pixel footer.
    cxGrid1->setGeometry(0, 65, width(), height() - 65 - 60);
    cxGrid1->setModel(DataSource1);
    GridStyle::apply(cxGrid1, widths);

    buildFooter();
    followBroadcast();
}

// A sender of the window's own over the modem given, where the main window's outbox is not.
Outbox *BroadcastWindow::ownSender(Tfmodul &fmodul, SmsModem *sms, const Clock &clock)
{
    if (!sms)
        return nullptr;
    // The session lives as long as the window through m_ownSender, so the returned outbox pointer
    // stays valid for the broadcast. Its sign-off reader takes the connection the session names.
    m_ownSender = std::make_unique<SmsCentreSession>(
        clock, [&fmodul](const QString &connection) { return SignOff::reader(fmodul, connection); }, fmodul.home());
    m_ownSender->setDatabase(fmodul.databasePath());
    m_ownSender->addOpenModem(u"Modem 1"_s, sms);
    return &m_ownSender->outbox();
}

void BroadcastWindow::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setStyleSheet(u"background: #e8e8e8;"_s);
    RzBitBtn1 = named(new QPushButton(u"Kirim SMS"_s, footer), "RzBitBtn1");
    RzBitBtn2 = named(new QPushButton(u"Keluar"_s, footer), "RzBitBtn2");
    pbkirim = named(new QProgressBar(footer), "pbkirim");
    pbkirim->setTextVisible(false);
    pbkirim->hide();
    lblkirim = named(new QLabel(footer), "lblkirim");
    // the footer spans the window's width, whichever broadcast it is
    place({{footer, {0, height() - 60, width(), 60}},
           {RzBitBtn1, {10, 10, 100, 40}},
           {RzBitBtn2, {width() - 110, 10, 100, 40}},
           {pbkirim, {125, 10, width() - 250, 18}},
           {lblkirim, {125, 30, width() - 250, 22}}});

    connect(RzBitBtn1, &QPushButton::clicked, this, &BroadcastWindow::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &BroadcastWindow::RzBitBtn2Click);
}

// The grid and the footer follow the list and the broadcast.
void BroadcastWindow::followBroadcast()
{
    // The grid and the list's current row follow each other: a broadcast starts at the row the
    // operator chose, and the grid shows it advance.
    connect(DataSource1, &QueryTableModel::currentRowChanged, this, [this](int row) {
        // A negative row means there is no current row and leaves the grid as it is. Column 1
        // holds the current cell.
        if (row >= 0)
            cxGrid1->setCurrentIndex(DataSource1->index(row, 1));
    });
    // After a reset the first row becomes current, and the grid's own handler passes it on to the
    // query and the broadcast.
    connect(DataSource1, &QAbstractItemModel::modelReset, this, [this] {
        if (DataSource1->rowCount() > 0)
            cxGrid1->setCurrentIndex(DataSource1->index(0, 1));
    });
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // This is ignored while the broadcast runs. The grid moves made by the broadcast
                // therefore do not feed back into it as a new starting row.
                if (current.isValid() && !m_broadcast.isRunning()) {
                    ADOQuery1.moveTo(current.row());
                    m_broadcast.setCurrentRow(current.row());
                }
            });
    // the broadcast's list is plain rows: the grid follows its current row and the values a
    // notice changed
    connect(&m_broadcast, &Broadcast::currentRowChanged, this, [this](int row) { ADOQuery1.moveTo(row); });
    connect(&m_broadcast, &Broadcast::rowValuesChanged, this, [this](int row, const QVariantMap &values) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ADOQuery1.setValueAt(row, it.key(), it.value());
    });
    connect(&m_broadcast, &Broadcast::progress, this, [this](int done, int total, int failed) {
        // A maximum of at least 1 keeps an empty list from turning the bar into Qt's busy
        // indicator, which is what a maximum of 0 shows.
        pbkirim->setMaximum(std::max(total, 1));
        pbkirim->setValue(done);
        m_progress = progressText(done, total, failed);
        // The count of parents skipped as already told is added only when there are any.
        if (m_broadcast.skipped() > 0)
            m_progress += u", %1 sudah diberi tahu"_s.arg(m_broadcast.skipped());
        showProgress();
    });
    // the network's word on the SMS sent, as it comes (also after the broadcast's end)
    connect(&m_broadcast, &Broadcast::reportsChanged, this, [this](int delivered, int notDelivered) {
        m_reports = u"diterima %1"_s.arg(delivered);
        if (notDelivered > 0)
            m_reports += u", tidak diterima %1"_s.arg(notDelivered);
        showProgress();
    });
    connect(&m_broadcast, &Broadcast::finished, this, &BroadcastWindow::finish);
    // The stopped handler calls QDialog::reject directly, bypassing the override, which would keep
    // waiting for a running broadcast.
    connect(&m_broadcast, &Broadcast::stopped, this, [this](const QString &message) {
        // "Kirim SMS" stays off until the window is opened again
        pbkirim->hide();
        m_prompter.showError(this, message);
        if (m_closeRequested)
            QDialog::reject();
    });
}

void BroadcastWindow::showProgress()
{
    QString text = m_progress;
    if (!m_reports.isEmpty())
        text += u"; "_s + m_reports;
    if (m_closeRequested)
        text += u" (jendela ditutup setelah selesai)"_s;
    lblkirim->setText(text);
}

QString BroadcastWindow::smsSentText(const QVariant &issms)
{
    // An issms of 1 or more reads as sent; null or 0 reads as not yet sent.
    return issms.toInt() >= 1 ? u"Terkirim"_s : u"Belum"_s;
}

QString BroadcastWindow::progressText(int done, int total, int failed)
{
    // done includes the failures: 10 done of 50 with 2 failed reads "8 dari 50 terkirim, 2 gagal".
    return u"%1 dari %2 terkirim, %3 gagal"_s.arg(done - failed).arg(total).arg(failed);
}

void BroadcastWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing loads the list, so showing the window again keeps the rows and the
    // broadcast's position.
    if (m_firstShowing(event))
        FormShow();
}

void BroadcastWindow::FormShow()
{
    try {
        const RowSet rows = Broadcast::load(m_kind, ADOQuery1.connectionName(), m_clock);
        ADOQuery1.show(rows);
        m_broadcast.setList(rows);
    } catch (const AppError &e) {
        // the showing ends with the error; the window goes
        m_prompter.showError(this, e.message());
        // The reject is queued to run after the show event has returned, not from inside it.
        QTimer::singleShot(0, this, [this] { QDialog::reject(); });
    }
}

void BroadcastWindow::RzBitBtn1Click()
{
    QString holiday;
    // The holiday is looked up at each click, so the check is for the day the button is pressed. A
    // failed lookup starts nothing.
    try {
        holiday = Broadcast::holidayToday(m_kind, ADOQuery1.connectionName(), m_clock);
    } catch (const AppError &e) {
        m_prompter.showError(this, e.message());
        return;
    }
    if (!holiday.isEmpty()) {
        m_prompter.showError(this, u"Hari ini libur: %1. SMS harian tidak dikirim."_s.arg(holiday));
        return;
    }
    // The button is disabled first, so a second click cannot start the broadcast again while it
    // runs.
    RzBitBtn1->setEnabled(false);
    pbkirim->setValue(0);
    pbkirim->show();
    m_broadcast.start();
}

void BroadcastWindow::finish(bool lastAccepted)
{
    // A last SMS that the outbox did not accept is reported to the given modem, when there is one.
    if (!lastAccepted && m_sms)
        m_sms->reportError();
    m_prompter.showInformation(this, u"Proses Selesai"_s);
    pbkirim->hide();
    RzBitBtn1->setEnabled(true);
    if (m_closeRequested)
        QDialog::reject();
}

void BroadcastWindow::RzBitBtn2Click()
{
    // This goes through the override, so "Keluar" waits for a running broadcast just as Esc and
    // the close button do.
    reject();
}

void BroadcastWindow::reject()
{
    if (!m_broadcast.isRunning()) {
        QDialog::reject();
        return;
    }
    // the broadcast goes on; the window closes once it has ended and "Proses Selesai" is confirmed
    m_closeRequested = true;
    // The label now says the window will close after the broadcast ends.
    showProgress();
}

void BroadcastWindow::closeEvent(QCloseEvent *event)
{
    // The close event is refused and turned into reject's marked close. The window then ends
    // later, through finish or the stopped handler.
    if (m_broadcast.isRunning()) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace SmsCentre
