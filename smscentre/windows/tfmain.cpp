#include "smscentre/windows/tfmain.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/tfmodul.h"
#include "smscentre/modem/smsmodemfactory.h"
#include "smscentre/modemsettings.h"
#include "smscentre/schoolnotice.h"
#include "smscentre/smscentrefiles.h"
#include "smscentre/smscentresession.h"
#include "smscentre/windows/excuseswindow.h"
#include "smscentre/windows/sentsmswindow.h"
#include "smscentre/windows/smslogcolumns.h"
#include "smscentre/windows/tfinfo.h"
#include "smscentre/windows/tfsmsabsensiharian.h"
#include "smscentre/windows/tfsmsabsensirekap.h"
#include "smscentre/windows/tfsmsmasuk.h"
#include "widgets/artwork.h"
#include "widgets/gridstyle.h"
#include "widgets/lazytablemodel.h"
#include "widgets/named.h"
#include "widgets/prompter.h"
#include "widgets/style.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTime>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace SmsCentre {

namespace {

// The auto-reply's data sets under the names this window knows them by, which their errors show.
const QHash<QString, QString> DataSetNames = {
    {u"currentYear"_s, u"adosthnpelajaran"_s}, // the current school year
    {u"sender"_s, u"adosiswa"_s},              // the student whose parent sent the SMS
    {u"dayRow"_s, u"adoabsen"_s},              // the daily keyword's day row
    {u"recapRow"_s, u"adorekap"_s},            // the monthly keyword's recap row
};

QLabel *label(const QString &text, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    l->setFont(Style::tahoma(12, true));
    l->adjustSize();
    return l;
}

QLineEdit *readOnlyField(QWidget *parent, const char *name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

// A large text button of the ribbon, alone in its group, as wide as its caption needs.
QToolButton *ribbonButton(const QString &text, Artwork::RibbonIcon icon, QWidget *page, const char *name)
{
    auto *b = named(new QToolButton(page), name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(QIcon(QPixmap::fromImage(Artwork::ribbonIcon(icon, 32))));
    b->setIconSize(QSize(32, 32));
    b->setFixedSize(std::max(110, b->fontMetrics().horizontalAdvance(text) + 24), 84);
    page->layout()->addWidget(b);
    return b;
}

QWidget *ribbonPage(QTabWidget *pager, const QString &title)
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignLeft);
    pager->addTab(page, title);
    return page;
}

} // namespace

Tfmain::Tfmain(Tfmodul &fmodul, const Clock &clock, Prompter &prompter, QWidget *parent)
    : QWidget(parent), queries(fmodul.ADOConnection1()), m_fmodul(fmodul), m_clock(clock), m_prompter(prompter),
      m_session(
          clock, [&fmodul](const QString &connection) { return SignOff::reader(fmodul, connection); }, fmodul.home())
{
    queries.setShownNames(DataSetNames);
    m_session.database().setShownNames(DataSetNames);
    connect(&m_session.outbox(), &Outbox::sendFinished, this, [this](const SentLog::Pending &row, bool accepted) {
        if (row.jenis != SentLog::Kind::Reply)
            return;
        if (accepted && m_session.responder().waiting() == 0)
            showStatus(QString()); // a message of the status bar goes with the next success
        emit replySent(row.kode, accepted);
    });
    connect(&m_session.outbox(), &Outbox::modemsChanged, this, [this] {
        if (tblmodem)
            showModems();
    });
    connect(&m_session.outbox(), &Outbox::modemTakenOut, this,
            [this](const QString &name, int seconds, const QString &reason) {
                showStatus(u"%1 diistirahatkan %2 detik: %3"_s.arg(name).arg(seconds).arg(reason));
            });
    // every modem's SMS is logged and answered by the session; the "SMS Masuk" fields show the last
    connect(&m_session.responder(), &SmsResponder::logged, this,
            [this](const IncomingSms &message) { smsNewSMSReceived(message); });
    connect(&m_session, &SmsCentreSession::modemError, this, [this](const QString &name, const QString &text) {
        showStatus(m_session.modems().size() > 1 ? name + u": "_s + text : text);
    });
    connect(&m_session, &SmsCentreSession::linkChanged, this,
            [this](const QString &name, bool up, const QString &reason, qint64) {
                const QString at = QTime::currentTime().toString(u"HH.mm"_s);
                const QString which = m_session.modems().size() > 1 ? name : u"Modem"_s;
                showStatus(up ? u"%1 tersambung kembali (%2)"_s.arg(which, at)
                              : u"%1 terlepas (%2): %3"_s.arg(which, at, reason));
            });
    // the page's modem (the first of the pool) shows an identity however it was connected: what
    // its settings remember, else what it says of itself
    connect(&m_session, &SmsCentreSession::modemConnected, this, [this](const QString &name, bool up) {
        SmsModem *modem = m_session.modemNamed(name);
        if (!up || !modem || modem != sms || !emanufaktur)
            return;
        for (const auto &[field, value] : {std::pair{emanufaktur, modem->manufacturer()},
                                           std::pair{emodel, modem->model()}, std::pair{eimei, modem->imei()}})
            if (field->text().isEmpty())
                field->setText(value);
    });
    connect(&m_session.responder(), &SmsResponder::failed, this, &Tfmain::reportError);
    connect(&m_session, &SmsCentreSession::status, this, &Tfmain::showStatus);
    connect(&m_session.responder(), &SmsResponder::waitingChanged, this, &Tfmain::showWaiting);
    connect(&m_session.responder(), &SmsResponder::logged, this, [this] {
        try {
            ADOQuery1->appendNew();
            cxGrid1->scrollToBottom();
        } catch (const AppError &e) {
            showStatus(e.message()); // the grid is behind; the SMS itself is logged and answered
        }
    });
    setObjectName(u"fmain"_s);
    buildWindow();
    FormCreate();
}

Tfmain::~Tfmain() = default;

void Tfmain::buildWindow()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(610, 503);
    setWindowIcon(QIcon(QPixmap::fromImage(Artwork::smsIcon(64))));

    cxPageControl1 = named(new QStackedWidget(this), "cxPageControl1");
    cxTabSheet1 = named(new QWidget, "cxTabSheet1");
    cxTabSheet2 = named(new QWidget, "cxTabSheet2");
    cxPageControl1->addWidget(cxTabSheet1);
    cxPageControl1->addWidget(cxTabSheet2);
    cxPageControl2 = named(new QStackedWidget(cxTabSheet2), "cxPageControl2");
    cxTabSheet3 = named(new QWidget, "cxTabSheet3");
    cxTabSheet4 = named(new QWidget, "cxTabSheet4");
    cxPageControl2->addWidget(cxTabSheet3);
    cxPageControl2->addWidget(cxTabSheet4);
    place({{cxPageControl1, rect()}, {cxPageControl2, rect()}});

    buildDatabasePage();
    buildModemPage();
    buildMainPage();
    buildTrayIcon();
    connectHandlers();
}

void Tfmain::buildDatabasePage()
{
    auto *frame = new QGroupBox(cxTabSheet1);
    label(u"Database File :"_s, frame, 12, 14);
    cxTextEdit1 = readOnlyField(frame, "cxTextEdit1");
    RzBitBtn1 = named(new QPushButton(u"Browse"_s, frame), "RzBitBtn1");
    RzBitBtn2 = named(new QPushButton(u"Connect DB"_s, frame), "RzBitBtn2");
    RzBitBtn5 = named(new QPushButton(u"Keluar"_s, frame), "RzBitBtn5");
    // why the last attempt failed; the page itself stays as it is
    lblkoneksi = named(new QLabel(cxTabSheet1), "lblkoneksi");
    lblkoneksi->setWordWrap(true);
    lblkoneksi->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblkoneksi->setStyleSheet(u"QLabel { color: #b71c1c; }"_s);
    place({{frame, {15, 170, 580, 140}},
           {cxTextEdit1, {12, 38, 553, 22}},
           {RzBitBtn1, {12, 90, 90, 30}},
           {RzBitBtn2, {110, 90, 90, 30}},
           {RzBitBtn5, {475, 90, 90, 30}},
           {lblkoneksi, {15, 318, 580, 60}}});
}

void Tfmain::buildModemPage()
{
    auto *modem = new QGroupBox(cxTabSheet3);
    label(u"Setting Modem :"_s, modem, 16, 14);
    label(u"COM :"_s, modem, 16, 52);
    cxComboBox1 = named(new QComboBox(modem), "cxComboBox1");
    cxComboBox1->setEditable(true);
    cxComboBox1->setInsertPolicy(QComboBox::NoInsert);
    btnconnect = named(new QPushButton(u"Connect"_s, modem), "btnconnect");
    label(u"Manufaktur :"_s, modem, 16, 96);
    emanufaktur = readOnlyField(modem, "emanufaktur");
    label(u"Model :"_s, modem, 16, 128);
    emodel = readOnlyField(modem, "emodel");
    label(u"IMEI :"_s, modem, 16, 160);
    eimei = readOnlyField(modem, "eimei");
    btnok = named(new QPushButton(u"Ok"_s, modem), "btnok");
    RzBitBtn3 = named(new QPushButton(u"Keluar"_s, modem), "RzBitBtn3");
    // every modem of the pool (CModem.ini, CModem2.ini, …) with what it has done
    // "Sampai": SMS the network reported delivered to the phone (SMS Keluar's "diterima"), not SMS
    // the modem received
    tblmodem = named(new QTableWidget(0, 7, cxTabSheet3), "tblmodem");
    tblmodem->setHorizontalHeaderLabels(
        {u"Modem"_s, u"Port"_s, u"Identitas"_s, u"Keadaan"_s, u"Terkirim"_s, u"Gagal"_s, u"Sampai"_s});
    tblmodem->horizontalHeaderItem(6)->setToolTip(u"SMS yang menurut laporan jaringan sampai di HP penerima"_s);
    tblmodem->verticalHeader()->hide();
    tblmodem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblmodem->setSelectionMode(QAbstractItemView::NoSelection);
    tblmodem->setWordWrap(false);
    tblmodem->setTextElideMode(Qt::ElideRight);
    tblmodem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblmodem->verticalHeader()->setDefaultSectionSize(22);
    tblmodem->horizontalHeader()->setStretchLastSection(true);
    for (const auto &[column, width] : {std::pair{0, 66}, {1, 76}, {2, 150}, {3, 104}, {4, 58}, {5, 46}})
        tblmodem->setColumnWidth(column, width);
    lblmodemstatus = named(new QLabel(cxTabSheet3), "lblmodemstatus");
    lblmodemstatus->setWordWrap(true);
    lblmodemstatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place({{modem, {95, 110, 420, 270}},
           {cxComboBox1, {120, 48, 170, 24}},
           {btnconnect, {300, 45, 100, 30}},
           {emanufaktur, {120, 92, 280, 22}},
           {emodel, {120, 124, 280, 22}},
           {eimei, {120, 156, 280, 22}},
           {btnok, {120, 215, 90, 30}},
           {RzBitBtn3, {310, 215, 90, 30}},
           {tblmodem, {15, 386, 580, 72}},
           {lblmodemstatus, {15, 460, 580, 40}}});
}

// The main page: ribbon, the "SMS Masuk" panel, the log, the status bar.
void Tfmain::buildMainPage()
{
    buildRibbon();
    Panel1 = named(new QLabel(u"SMS Masuk"_s, cxTabSheet4), "Panel1");
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFont(Style::tahoma(14, true));
    Panel1->setStyleSheet(u"QLabel { background: #d6d6d6; border-bottom: 1px solid #a0a0a0; }"_s);
    // The last SMS, kept where nobody sees it: below the panel's visible area.
    ehp = named(new QLineEdit(Panel1), "ehp");
    epesan = named(new QLineEdit(Panel1), "epesan");

    ADOQuery1 = new LazyTableModel(m_fmodul.ADOConnection1(), u"tisipesan"_s, u"kode"_s, smsLogColumns(), this);
    cxGrid1 = named(new QTableView(cxTabSheet4), "cxGrid1");
    cxGrid1->setModel(ADOQuery1);
    GridStyle::apply(cxGrid1, {43, 76, 65, 110, 275});
    cxGrid1->setFocusPolicy(Qt::NoFocus);

    AdvOfficeStatusBar1 = named(new QLabel(cxTabSheet4), "AdvOfficeStatusBar1");
    AdvOfficeStatusBar1->setStyleSheet(u"QLabel { background: #2b2b2b; color: white; padding-left: 6px; }"_s);
    // the fixed text takes what it needs, the rest of the bar says what happens (placed in FormCreate)
    auto *statusRest = named(new QLabel(cxTabSheet4), "lblstatus");
    statusRest->setStyleSheet(u"QLabel { background: #2b2b2b; color: #f0c674; padding-left: 6px; }"_s);
    place({{AdvToolBarPager1, {0, 0, 610, 149}},
           {Panel1, {0, 149, 610, 41}},
           {ehp, {0, 60, 100, 20}},
           {epesan, {110, 60, 100, 20}},
           {cxGrid1, {0, 190, 610, 289}}});
}

void Tfmain::buildRibbon()
{
    AdvToolBarPager1 = named(new QTabWidget(cxTabSheet4), "AdvToolBarPager1");
    AdvToolBarPager1->setStyleSheet(
        u"QTabWidget::pane { background: #3c3c3c; border: 0; } QTabBar::tab { background: #2b2b2b; color: #e0e0e0; "
        "padding: 5px 14px; } QTabBar::tab:selected { background: #3c3c3c; color: white; } QToolButton { color: "
        "white; background: transparent; border: 1px solid transparent; border-radius: 3px; } QToolButton:hover { "
        "background: #5a5a5a; border-color: #8a8a8a; }"_s);
    QWidget *setting = ribbonPage(AdvToolBarPager1, u"Setting"_s);
    AdvGlowButton1 = ribbonButton(u"Modem"_s, Artwork::RibbonIcon::Modem, setting, "AdvGlowButton1");
    AdvGlowButton2 = ribbonButton(u"Minimize"_s, Artwork::RibbonIcon::Minimize, setting, "AdvGlowButton2");
    AdvGlowButton6 = ribbonButton(u"SMS Masuk"_s, Artwork::RibbonIcon::Inbox, setting, "AdvGlowButton6");
    btnsmskeluar = ribbonButton(u"SMS Keluar"_s, Artwork::RibbonIcon::Outbox, setting, "btnsmskeluar");
    QWidget *smsPage = ribbonPage(AdvToolBarPager1, u"SMS"_s);
    AdvGlowButton3 = ribbonButton(u"SMS Absensi Harian"_s, Artwork::RibbonIcon::Daily, smsPage, "AdvGlowButton3");
    AdvGlowButton4 = ribbonButton(u"SMS Absensi Rekap"_s, Artwork::RibbonIcon::Monthly, smsPage, "AdvGlowButton4");
    btnizinsakit = ribbonButton(u"Izin/Sakit"_s, Artwork::RibbonIcon::Excuse, smsPage, "btnizinsakit");
    QWidget *info = ribbonPage(AdvToolBarPager1, u"Info"_s);
    AdvGlowButton5 = ribbonButton(u"Info"_s, Artwork::RibbonIcon::Info, info, "AdvGlowButton5");
}

void Tfmain::buildTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    RzTrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    RzTrayIcon1->setObjectName(u"RzTrayIcon1"_s);
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) {
            showNormal();
            raise();
            activateWindow();
        }
    });
    RzTrayIcon1->show();
}

void Tfmain::connectHandlers()
{
    connect(RzBitBtn1, &QPushButton::clicked, this, &Tfmain::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &Tfmain::RzBitBtn2Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &Tfmain::RzBitBtn5Click);
    connect(btnconnect, &QPushButton::clicked, this, &Tfmain::btnconnectClick);
    connect(btnok, &QPushButton::clicked, this, &Tfmain::btnokClick);
    connect(RzBitBtn3, &QPushButton::clicked, this, &Tfmain::RzBitBtn3Click);
    connect(AdvGlowButton1, &QToolButton::clicked, this, &Tfmain::AdvGlowButton1Click);
    connect(AdvGlowButton2, &QToolButton::clicked, this, &Tfmain::AdvGlowButton2Click);
    connect(AdvGlowButton3, &QToolButton::clicked, this, &Tfmain::AdvGlowButton3Click);
    connect(AdvGlowButton4, &QToolButton::clicked, this, &Tfmain::AdvGlowButton4Click);
    connect(AdvGlowButton5, &QToolButton::clicked, this, &Tfmain::AdvGlowButton5Click);
    connect(AdvGlowButton6, &QToolButton::clicked, this, &Tfmain::AdvGlowButton6Click);
    connect(btnizinsakit, &QToolButton::clicked, this, &Tfmain::openExcuses);
    connect(btnsmskeluar, &QToolButton::clicked, this, &Tfmain::openSentSms);
}

void Tfmain::FormCreate()
{
    cxComboBox1->clearEditText();
    cxComboBox1->addItems(ListSerialPorts());
    cxComboBox1->setCurrentIndex(-1);
    cxPageControl2->setCurrentWidget(cxTabSheet3);
    setWindowTitle(QString::fromLatin1(m_fmodul.VKey1().Unscramble(ScrambledLiterals::SmsCentreCaption)));
    AdvToolBarPager1->setCurrentIndex(0);
    AdvOfficeStatusBar1->setText(QString::fromLatin1(m_fmodul.VKey1().Unscramble(ScrambledLiterals::SmsCentreStatus)));
    // nothing of the fixed text is cut; the status text after it takes the rest of the bar
    const int fixedWidth = AdvOfficeStatusBar1->fontMetrics().horizontalAdvance(AdvOfficeStatusBar1->text()) + 18;
    AdvOfficeStatusBar1->setGeometry(0, 479, fixedWidth, 24);
    if (auto *status = findChild<QLabel *>(u"lblstatus"_s))
        status->setGeometry(fixedWidth, 479, width() - fixedWidth, 24);

    const QString path = m_fmodul.StartupDatabasePath(SmsCentreFiles::Settings, false);
    if (!m_fmodul.ConnectDatabase(path)) {
        lblkoneksi->setText(m_fmodul.lastConnectError());
        qWarning().noquote() << u"database:"_s << m_fmodul.lastConnectError();
        cxPageControl1->setCurrentWidget(cxTabSheet1);
        return;
    }
    lblkoneksi->clear();
    databaseOpened();
    try {
        loadWorkArea();
    } catch (const AppError &e) {
        // the window still opens; the remaining steps are skipped
        reportError(e.message());
        return;
    }
    cxPageControl1->setCurrentWidget(cxTabSheet2);
}

void Tfmain::loadWorkArea()
{
    ADOQuery1->reload();
    cxGrid1->scrollToBottom();
    queries.readCurrentYear();
}

void Tfmain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstShowing(event))
        FormShow();
}

// The reconnect with the remembered modem settings. Without usable settings the modem settings page
// stays up and nothing is reported.
void Tfmain::FormShow()
{
    const auto saved = ModemSettings::read(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings));
    if (!saved)
        return;
    emanufaktur->setText(saved->manufaktur);
    emodel->setText(saved->model);
    eimei->setText(saved->imei);
    cxComboBox1->setEditText(saved->com);
    useModemFor(saved->parameter, saved->pauseMs);
    saved->applyTo(*sms);
    m_session.database().setResendMinutes(saved->resendMinutes);
    m_session.connectModem(sms, [modem = QPointer<SmsModem>(sms)](bool up) {
        if (modem && !up)
            modem->reportError();
    });
    openMoreModems();
    btnok->hide();
    btnconnect->setText(u"Disconnect"_s);
    cxComboBox1->setEnabled(false);
    cxPageControl2->setCurrentWidget(cxTabSheet4);
}

void Tfmain::RzBitBtn1Click()
{
    const QString file = m_prompter.chooseFile(this, QString(), m_fmodul.home(), u"Database File (*.mdb)"_s);
    if (!file.isEmpty())
        cxTextEdit1->setText(file);
}

void Tfmain::RzBitBtn2Click()
{
    const QString path = cxTextEdit1->text();
    if (path.trimmed().isEmpty())
        return;
    if (!reportErrors(m_prompter, this, [&] { m_fmodul.StoreDatabasePath(SmsCentreFiles::Settings.toLower(), path); }))
        return;
    if (!m_fmodul.ConnectDatabase(path)) {
        m_session.setDatabase(QString());
        lblkoneksi->setText(m_fmodul.lastConnectError());
        cxPageControl1->setCurrentWidget(cxTabSheet1);
        return;
    }
    lblkoneksi->clear();
    databaseOpened();
    if (reportErrors(m_prompter, this, [&] { loadWorkArea(); }))
        cxPageControl1->setCurrentWidget(cxTabSheet2);
}

void Tfmain::RzBitBtn5Click()
{
    close();
}

void Tfmain::btnconnectClick()
{
    if (cxComboBox1->currentText().trimmed().isEmpty()) {
        cxComboBox1->setFocus();
        return;
    }
    if (btnconnect->text() != u"Connect"_s) {
        // no real disconnect: the modem connection is left alone
        cxComboBox1->setEnabled(true);
        cxPageControl2->setCurrentWidget(cxTabSheet3);
        btnconnect->setText(u"Connect"_s);
        return;
    }
    const QString port = cxComboBox1->currentText();
    const QString parameter = ModemSettings::parameterFor(port);
    useModemFor(parameter);
    // the port chosen now, with what the operator wrote in the file for the modem (reports, limits)
    ModemSettings chosen =
        ModemSettings::read(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings)).value_or(ModemSettings());
    chosen.mode = 1;
    chosen.protocol = 1;
    chosen.com = port;
    chosen.parameter = parameter;
    chosen.applyTo(*sms);
    btnconnect->setEnabled(false); // until the modem has answered
    btnconnect->setText(u"Connecting..."_s);
    m_session.connectModem(sms, [this, modem = QPointer<SmsModem>(sms), port, parameter](bool up) {
        btnconnect->setEnabled(true);
        btnconnect->setText(u"Connect"_s);
        if (!modem)
            return;
        if (up) {
            cxComboBox1->setEnabled(false);
            emanufaktur->setText(modem->manufacturer());
            emodel->setText(modem->model());
            eimei->setText(modem->imei());
            ModemSettings settings;
            settings.com = port;
            settings.parameter = parameter;
            settings.manufaktur = emanufaktur->text();
            settings.model = emodel->text();
            settings.imei = eimei->text();
            const bool written = reportErrors(m_prompter, this, [&] {
                settings.write(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings), cxComboBox1->findText(port));
            });
            if (!written)
                return;
        } else {
            modem->reportError();
        }
        cxPageControl2->setCurrentWidget(cxTabSheet4);
        btnconnect->setText(u"Disconnect"_s);
    });
}

void Tfmain::btnokClick()
{
    cxPageControl2->setCurrentWidget(cxTabSheet4);
}

void Tfmain::RzBitBtn3Click()
{
    close();
}

void Tfmain::AdvGlowButton1Click()
{
    btnok->show();
    cxPageControl2->setCurrentWidget(cxTabSheet3);
}

void Tfmain::AdvGlowButton2Click()
{
    if (RzTrayIcon1) {
        hide(); // the tray icon stays; its double click brings the window back
    } else {
        showMinimized(); // no notification area: the taskbar stays the way back
    }
}

void Tfmain::AdvGlowButton3Click()
{
    // "Kirim SMS" queues today's arrival notices in the outbox the modems send from
    Tfsmsabsensiharian fsmsabsensiharian(m_fmodul, sms, m_clock, m_prompter, this, &m_session.outbox());
    fsmsabsensiharian.exec();
}

void Tfmain::AdvGlowButton4Click()
{
    Tfsmsabsensirekap fsmsabsensirekap(m_fmodul, sms, m_clock, m_prompter, this, &m_session.outbox());
    fsmsabsensirekap.exec();
}

void Tfmain::AdvGlowButton5Click()
{
    Tfinfo finfo(this);
    finfo.exec();
}

void Tfmain::AdvGlowButton6Click()
{
    {
        Tfsmsmasuk fsmsmasuk(m_fmodul.ADOConnection1(), m_prompter, m_clock, this);
        fsmsmasuk.exec();
    }
    // the viewer may have deleted logged SMS
    if (m_fmodul.isConnected())
        reportErrors(m_prompter, this, [this] { ADOQuery1->reload(); });
}

// A window on the database opens only with one; else the operator is told to connect first.
template <typename Window> void Tfmain::openOnDatabase()
{
    if (!m_fmodul.isConnected()) {
        m_prompter.showInformation(this, u"Sambungkan database lebih dahulu."_s);
        return;
    }
    Window window(m_fmodul.ADOConnection1(), m_prompter, m_clock, this);
    window.exec();
}

void Tfmain::openSentSms()
{
    openOnDatabase<SentSmsWindow>();
}

void Tfmain::openExcuses()
{
    openOnDatabase<ExcusesWindow>();
}

// The further modems of a pool (CModem2.ini, CModem3.ini, …): opened with their settings, answering
// and sending as the first does; the modem page lists them all.
void Tfmain::openMoreModems()
{
    const QList<SmsModem *> added = m_session.addPool(m_fmodul.settingsFile(SmsCentreFiles::ModemSettings), true);
    for (SmsModem *modem : added) {
        m_session.connectModem(modem, [modem = QPointer<SmsModem>(modem)](bool up) {
            if (modem && !up)
                modem->reportError();
        });
    }
}

// Every modem of the pool with its state, identity and counts, on the modem page.
void Tfmain::showModems()
{
    const QList<Outbox::Modem> &modems = m_session.outbox().modems();
    tblmodem->setRowCount(int(modems.size()));
    for (int row = 0; row < modems.size(); ++row) {
        const Outbox::Modem &m = modems.at(row);
        QString state = u"belum tersambung"_s;
        if (m.up)
            state = m.reopening ? u"dibuka ulang"_s
                    : m.isOut() ? u"diistirahatkan"_s
                                : (m.busy ? u"mengirim"_s : u"siap"_s);
        const QString identity = m.modem ? (m.modem->manufacturer() + u' ' + m.modem->model()).trimmed() : QString();
        const QString imei = m.modem ? m.modem->imei() : QString();
        const QStringList cells{m.name,
                                m.modem ? ModemSettings::portOf(m.modem->connectionParameter) : QString(),
                                identity,
                                state,
                                QString::number(m.sent),
                                QString::number(m.failed),
                                QString::number(m.delivered)};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            if (column == 3 && !m.lastError.isEmpty())
                item->setToolTip(m.lastError);
            if (column == 2 && !imei.isEmpty())
                item->setToolTip(identity + u"\nIMEI "_s + imei);
            tblmodem->setItem(row, column, item);
        }
    }
}

// A device and the demo modem are different modems: the right one is made for the parameter.
void Tfmain::useModemFor(const QString &parameter, int pauseMs)
{
    const bool demo = ModemSettings::portOf(parameter).compare(u"demo"_s, Qt::CaseInsensitive) == 0;
    if (sms && sms->property("demo").toBool() == demo) {
        m_session.outbox().setPause(sms, pauseMs);
        return;
    }
    if (sms)
        m_session.removeModem(sms);
    ModemSettings settings;
    settings.parameter = parameter;
    settings.pauseMs = pauseMs;
    sms = m_session.addModem(u"Modem 1"_s, settings);
    sms->setObjectName(u"sms"_s);
    sms->setProperty("demo", demo);
    // arrival notices as students are marked, where the school switched them on
    m_session.setLiveNotices(SmsCentreFiles::liveNoticesOn(m_fmodul.settingsFile(SmsCentreFiles::Settings)));
}

void Tfmain::smsNewSMSReceived(const IncomingSms &message)
{
    // the last SMS logged, in the hidden fields the window has always kept it in
    ehp->setText(message.number);
    epesan->setText(message.text);
}

void Tfmain::reportError(const QString &message)
{
    qWarning().noquote() << message;
    if (m_inDialog) {
        showStatus(message); // one dialog at a time on an unattended screen
        return;
    }
    m_inDialog = true;
    m_prompter.showError(this, message);
    m_inDialog = false;
}

// An empty text clears the status bar back to what always stands there (a school without a name).
void Tfmain::showStatus(const QString &text)
{
    if (!text.isEmpty())
        qWarning().noquote() << text;
    auto *status = findChild<QLabel *>(u"lblstatus"_s);
    if (!status)
        return;
    const QString shown = text.isEmpty() ? m_standingNotice : text;
    // the whole text in the tooltip; the bar shows what fits
    status->setToolTip(shown);
    status->setText(status->fontMetrics().elidedText(shown, Qt::ElideRight, status->width() - 12));
    // the modem page says it whole
    if (lblmodemstatus && !text.isEmpty())
        lblmodemstatus->setText(text);
}

void Tfmain::showWaiting(int count, const QString &reason)
{
    m_waitingText = count > 0 ? u"%1 SMS menunggu database: %2"_s.arg(count).arg(reason) : QString();
    showStatus(m_waitingText);
}

void Tfmain::databaseOpened()
{
    m_session.setDatabase(m_fmodul.databasePath());
    // a broadcast started from the command line meanwhile queues its SMS for this window's modems
    m_session.setAnnounced(true);
    // a school that has not said its name yet: its SMS end without the placeholder line
    try {
        m_standingNotice = SchoolNotice::standing(SignOff::reader(m_fmodul)());
    } catch (const AppError &e) {
        qWarning().noquote() << e.message();
    }
    showStatus(m_waitingText);
}

} // namespace SmsCentre
