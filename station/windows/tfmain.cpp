#include "station/windows/tfmain.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseproblem.h"
#include "common/guardedclock.h"
#include "common/home.h"
#include "common/sqliteconnection.h"
#include "common/tfmodul.h"
#include "station/markingworker.h"
#include "station/scanqueue.h"
#include "station/windows/tfdaftarsiswa.h"
#include "widgets/artwork.h"
#include "widgets/named.h"
#include "widgets/picturebutton.h"
#include "widgets/prompter.h"
#include "widgets/style.h"
#include "widgets/textfit.h"
#include "widgets/translucentpanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPixmap>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(gateScreen, "hadirama.gate", QtWarningMsg) // what the gate is shown, when asked for

namespace Station {

namespace {

// The station's data sets under the names this window knows them by, which their errors show.
const QHash<QString, QString> DataSetNames = {
    {u"student"_s, u"adosiswa"_s},     // the looked-up student
    {u"recapRows"_s, u"adorekap"_s},   // the month's recap rows
    {u"dayRows"_s, u"adoharian"_s},    // today's day rows
    {u"largestKey"_s, u"adomax"_s},    // a table's largest key
    {u"missingSheets"_s, u"adocek"_s}, // how many students lack a sheet
    {u"lastSheetDay"_s, u"adocek"_s},  // the latest day with sheets
    {u"statements"_s, u"ADOQuery1"_s}, // the statement runner
};

// A notice's look: something went wrong (red), something waits (amber).
const QString ErrorStyle = u"QLabel { color: white; background: #c62828; border-radius: 6px; }"_s;
const QString WaitingStyle = u"QLabel { color: black; background: #ffd54f; border-radius: 6px; }"_s;

PictureButton *button(QWidget *panel, const char *name, const QString &text, Artwork::Glyph glyph)
{
    return named(new PictureButton(text, glyph, panel), name);
}

} // namespace

TFMain::TFMain(Tfmodul &fmodul, const Clock &clock, Prompter &prompter, QWidget *parent, Place place,
               ScanIntake *intake)
    : QWidget(parent), m_fmodul(fmodul), m_clock(clock), m_prompter(prompter), m_queries(fmodul.ADOConnection1()),
      m_creator(m_queries, clock), m_worker(new MarkingWorker(ScanQueue::pathIn(fmodul.home()))),
      m_ownIntake(intake ? nullptr : std::make_unique<ScanIntake>(fmodul.home(), clock)),
      m_intake(intake ? intake : m_ownIntake.get())
{
    m_place = place;
    m_queries.setShownNames(DataSetNames);
    m_worker->setShownNames(DataSetNames);
    setObjectName(u"FMain"_s);
    buildWindow();

    // Marking runs on a thread of its own: the window never waits on the database.
    m_worker->moveToThread(&m_markingThread);
    connect(&m_markingThread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &MarkingWorker::marked, this,
            [this](const QString &noinduk, const QString &nama, const QByteArray &photo) {
                if (!isCurrentScan(noinduk))
                    return; // an earlier scan that waited: the screen is for the child standing there
                lblpesan->hide();
                showStudent(nama, photo);
            });
    connect(m_worker, &MarkingWorker::notFound, this, [this](const QString &noinduk) {
        if (!isCurrentScan(noinduk))
            return;
        showStudent(QString(), QByteArray());
        showNotice(u"No. Induk tidak ditemukan: %1"_s.arg(noinduk), Notice::Error);
    });
    connect(m_worker, &MarkingWorker::noLongerEnrolled, this,
            [this](const QString &noinduk, const QString &nama, const QDate &leftOn) {
                if (!isCurrentScan(noinduk))
                    return;
                showStudent(QString(), QByteArray());
                showNotice(
                    u"%1 (%2) sudah tidak terdaftar sejak %3"_s.arg(nama, noinduk, leftOn.toString(u"dd/MM/yyyy"_s)),
                    Notice::Error);
            });
    connect(m_worker, &MarkingWorker::sheetsWaiting, this, [this](const QString &reason) {
        showCreation(u"%1.\nLembar absensi dibuat begitu database bebas; absen tetap dicatat."_s.arg(
                         reason.section(u'\n', 0, 0)),
                     false);
    });
    connect(m_worker, &MarkingWorker::sheetsMade, this, &TFMain::sheetsMade);
    connect(m_worker, &MarkingWorker::waiting, this, &TFMain::showWaiting);
    m_markingThread.setObjectName(u"marking"_s);
    m_markingThread.start();
    // what the intake holds on the banner; what it put in the queue to the marking thread
    connect(m_intake, &ScanIntake::changed, this, [this] {
        updateBanner();
        QMetaObject::invokeMethod(m_worker, &MarkingWorker::process, Qt::QueuedConnection);
    });
    m_slowMarking.setInterval(400);
    m_slowMarking.setSingleShot(true);
    connect(&m_slowMarking, &QTimer::timeout, this, &TFMain::showCurrentWaits);

    // A kiosk left on overnight offers the new day's sheets in the morning; a clock that jumped
    // is told within seconds.
    m_day = clock.now().date();
    m_dayTimer.setInterval(5000);
    connect(&m_dayTimer, &QTimer::timeout, this, &TFMain::checkDayChange);
    m_dayTimer.start();

    FormCreate();
    m_intake->save(); // what an earlier run kept goes first, with its own times
}

TFMain::~TFMain()
{
    m_markingThread.quit();
    m_markingThread.wait();
}

void TFMain::buildWindow()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(389, 417);

    Image2 = named(new QLabel(this), "Image2");
    Image2->setGeometry(rect());
    Image2->setScaledContents(true);
    Image2->setPixmap(QPixmap::fromImage(Artwork::background(size())));

    // Stacked from bottom to top: pcreate, pconnect, pabsen.
    pcreate = named(new TranslucentPanel(u"Create Absensi"_s, this), "pcreate");
    pconnect = named(new TranslucentPanel(u"Connect Database"_s, this), "pconnect");
    pabsen = named(new TranslucentPanel(u"Absensi"_s, this), "pabsen");
    place({{pcreate, {12, 11, 370, 398}}, {pconnect, {12, 11, 370, 398}}, {pabsen, {12, 11, 370, 398}}});

    buildConnectPanel();
    buildCreatePanel();
    buildMarkingPanel();
    connectHandlers();
}

void TFMain::buildConnectPanel()
{
    EllipsLabel1 = named(new QLabel(u"Lokasi Database"_s, pconnect), "EllipsLabel1");
    EllipsLabel1->move(20, 152);
    EllipsLabel1->setFont(Style::tahoma(12, true));
    EllipsLabel1->adjustSize();
    cxTextEdit1 = named(new QLineEdit(pconnect), "cxTextEdit1");
    RzBitBtn1 = button(pconnect, "RzBitBtn1", u"Open File"_s, Artwork::Glyph::Folder);
    RzBitBtn2 = button(pconnect, "RzBitBtn2", u"Connect"_s, Artwork::Glyph::Plug);
    // why the last attempt failed; the panel itself stays as it is
    lblkoneksi = named(new QLabel(pconnect), "lblkoneksi");
    lblkoneksi->setWordWrap(true);
    lblkoneksi->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblkoneksi->setFont(Style::tahoma(11));
    lblkoneksi->setStyleSheet(u"QLabel { color: #b71c1c; }"_s);
    place({{cxTextEdit1, {19, 168, 340, 22}},
           {RzBitBtn1, {16, 192, 90, 61}},
           {RzBitBtn2, {104, 192, 90, 61}},
           {lblkoneksi, {20, 262, 330, 60}}});
}

void TFMain::buildCreatePanel()
{
    btn_presensi = button(pcreate, "btn_presensi", u"Presensi "_s, Artwork::Glyph::Sun);
    btn_absensi = button(pcreate, "btn_absensi", u"Absensi"_s, Artwork::Glyph::Check);
    AdvSmoothButton2 = button(pcreate, "AdvSmoothButton2", u"Batal"_s, Artwork::Glyph::Cross);
    // the creation panel's buttons take the mouse; the keyboard stays with the number box, so the
    // first students' scans are not Enter presses on "Absensi"
    for (QWidget *b : {static_cast<QWidget *>(btn_presensi), static_cast<QWidget *>(btn_absensi),
                       static_cast<QWidget *>(AdvSmoothButton2)})
        b->setFocusPolicy(Qt::NoFocus);
    auto *hint = new QLabel(u"Absensi: siswa dianggap tidak hadir sampai absen.\n"
                            "Presensi: siswa dianggap hadir; absen mencatat jam datang."_s,
                            pcreate);
    hint->setObjectName(u"lblpetunjuk"_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFont(Style::tahoma(11));
    // the creation's progress, or why it failed
    lblbuat = named(new QLabel(pcreate), "lblbuat");
    lblbuat->setAlignment(Qt::AlignCenter);
    lblbuat->setWordWrap(true);
    lblbuat->setFont(Style::tahoma(10, true));
    lblbuat->hide();
    // the student a scan marked while the panel is up, in front of it
    imgsiswabuat = named(new QLabel(pcreate), "imgsiswabuat");
    imgsiswabuat->setScaledContents(true);
    lblsiswabuat = named(new QLabel(pcreate), "lblsiswabuat");
    lblsiswabuat->setFont(Style::tahoma(13, true));
    place({{btn_presensi, {80, 88, 90, 61}},
           {btn_absensi, {192, 88, 90, 61}},
           {AdvSmoothButton2, {136, 264, 90, 61}},
           {hint, {20, 160, 330, 60}},
           {imgsiswabuat, {20, 220, 36, 40}},
           {lblsiswabuat, {62, 220, 290, 40}},
           {lblbuat, {20, 330, 330, 56}}});
}

void TFMain::buildMarkingPanel()
{
    RzBitBtn3 = button(pabsen, "RzBitBtn3", u"Daftar Siswa"_s, Artwork::Glyph::ListPeople);
    cxImage1 = named(new QLabel(pabsen), "cxImage1");
    cxImage1->setScaledContents(true);
    cxImage1->setPixmap(QPixmap::fromImage(Artwork::scannerBanner(QSize(90, 36))));
    cxTextEdit2 = named(new QLineEdit(pabsen), "cxTextEdit2");
    cxTextEdit2->setFont(Style::tahoma(16));
    cxTextEdit2->installEventFilter(this);
    // no edit menu on a right click or a long touch: it would take the scanner's keys until Escape
    cxTextEdit2->setContextMenuPolicy(Qt::NoContextMenu);
    cxDBImage1 = named(new QLabel(pabsen), "cxDBImage1");
    cxDBImage1->setScaledContents(true);
    cxDBImage1->setStyleSheet(u"QLabel { background: rgba(255,255,255,120); border: 1px solid #a5c0a5; }"_s);
    ElDBLabel1 = named(new QLabel(pabsen), "ElDBLabel1");
    ElDBLabel1->move(98, 320);
    ElDBLabel1->setFont(Style::tahoma(16, true));
    // the notice and the banner are the window's own, in front of whichever panel is on top: the
    // child at the gate reads them also while the creation panel is offered
    lblpesan = named(new QLabel(this), "lblpesan");
    lblpesan->setAlignment(Qt::AlignCenter);
    lblpesan->setFont(Style::tahoma(13, true));
    lblpesan->hide();
    lblantrian = named(new QLabel(this), "lblantrian");
    lblantrian->setAlignment(Qt::AlignCenter);
    lblantrian->setWordWrap(true);
    lblantrian->setFont(Style::tahoma(11, true));
    lblantrian->setStyleSheet(WaitingStyle);
    lblantrian->hide();
    place({{RzBitBtn3, {185, 69, 90, 82}},
           {cxImage1, {95, 77, 90, 36}},
           {cxTextEdit2, {95, 117, 91, 26}},
           {cxDBImage1, {95, 152, 172, 169}}});
    lblantrian->setGeometry(QRect(pabsen->pos() + QPoint(20, 40), QSize(330, 26)));
    lbljam = named(new QLabel(this), "lbljam");
    lbljam->setAlignment(Qt::AlignCenter);
    lbljam->setWordWrap(true);
    lbljam->setFont(Style::tahoma(11, true));
    lbljam->setStyleSheet(ErrorStyle);
    lbljam->setGeometry(lblantrian->geometry());
    lbljam->hide();
    placeNotice();
}

// Under the marking panel's picture; over the student's row of the creation panel when that is
// offered (the notice is about the scan whose student is not shown).
void TFMain::placeNotice()
{
    const bool creation = pcreate->isVisibleTo(this);
    lblpesan->setGeometry(
        QRect((creation ? pcreate->pos() + QPoint(20, 228) : pabsen->pos() + QPoint(20, 350)), QSize(330, 24)));
    lblpesan->raise();
    lblantrian->raise();
    lbljam->raise();
}

void TFMain::connectHandlers()
{
    connect(RzBitBtn1, &QAbstractButton::clicked, this, &TFMain::RzBitBtn1Click);
    connect(RzBitBtn2, &QAbstractButton::clicked, this, &TFMain::RzBitBtn2Click);
    connect(RzBitBtn3, &QAbstractButton::clicked, this, &TFMain::RzBitBtn3Click);
    connect(AdvSmoothButton2, &QAbstractButton::clicked, this, &TFMain::AdvSmoothButton2Click);
    connect(btn_presensi, &QAbstractButton::clicked, this, &TFMain::btn_presensiClick);
    connect(btn_absensi, &QAbstractButton::clicked, this, &TFMain::btn_absensiClick);
}

void TFMain::FormCreate()
{
    setWindowTitle(QString::fromLatin1(m_fmodul.VKey1().Unscramble(ScrambledLiterals::StationCaption)));
    QString path = m_fmodul.StartupDatabasePath(QString::fromLatin1(SettingsFile), true);
    // a kiosk's first boot: the home's own database, once it is made
    if (path.isEmpty() && m_place == Place::Gate)
        path = Home::localDatabaseFile(m_fmodul.home());
    if (!m_fmodul.ConnectDatabase(path)) {
        if (m_fmodul.lastConnectError() == DatabaseProblem::reason(SqliteConnection::Failure::DiskFull) ||
            (m_place == Place::Gate && !path.isEmpty() &&
             m_fmodul.lastConnectError() == DatabaseProblem::reason(SqliteConnection::Failure::Missing))) {
            startWithoutDatabase(path, m_fmodul.lastConnectError());
            return;
        }
        showConnectFailure();
        pabsen->hide();
        pcreate->hide();
        pconnect->show();
        return;
    }
    useDatabase(path);
    // On a failed check the window still opens as laid out: all panels visible, marking on top.
    SheetCreator::Missing missing;
    if (reportErrors([&] { missing = m_creator.missingSheets(); }))
        offerSheets(missing);
}

// An autostarted kiosk after a reboot onto a full disk, or a kiosk's first boot before its
// database is made: the marking panel takes the scans, which wait in the queue (or are held, with
// the banner, while the disk is full), the marking thread writes them once the database opens,
// and the sheets are offered then.
void TFMain::startWithoutDatabase(const QString &path, const QString &reason)
{
    qWarning().noquote() << u"station: %1 cannot be opened yet (%2); the scans wait for it"_s.arg(path, reason);
    m_retryPath = path;
    useDatabase(path);
    showMarkingPanel(false);
    showNotice(reason, Notice::Error);
    m_connectRetry.setInterval(5000);
    connect(&m_connectRetry, &QTimer::timeout, this, &TFMain::retryConnect, Qt::UniqueConnection);
    m_connectRetry.start();
}

void TFMain::retryConnect()
{
    if (!m_fmodul.ConnectDatabase(m_retryPath)) {
        if (std::exchange(m_retryError, m_fmodul.lastConnectError()) != m_retryError)
            qWarning().noquote() << u"station: %1 still cannot be opened:"_s.arg(m_retryPath)
                                 << m_fmodul.lastConnectError();
        return;
    }
    m_connectRetry.stop();
    qWarning().noquote() << u"station: %1 opened"_s.arg(m_retryPath);
    lblpesan->hide();
    SheetCreator::Missing missing;
    if (reportErrors([&] { missing = m_creator.missingSheets(); }))
        offerSheets(missing);
}

void TFMain::offerSheets(const SheetCreator::Missing &missing)
{
    showMarkingPanel(missing.any());
    // a holiday: no sheets are offered, and the gate is told why (a scan is still marked)
    if (missing.laterDay.isValid()) {
        const QString text =
            u"Lembar absensi %1 sudah ada: tanggal komputer mundur"_s.arg(missing.laterDay.toString(u"dd/MM/yyyy"_s));
        showNotice(elidedAtWord(text, QFontMetricsF(lblpesan->font()), lblpesan->width() - 12), Notice::Error);
        lblpesan->setToolTip(text + u". Lembar absensi hari sebelumnya tidak dibuat; periksa jam komputer."_s);
        qWarning().noquote() << u"station: the computer's date %1 is before the last day with sheets, %2; no sheets "
                                "are offered"_s.arg(m_clock.now().date().toString(Qt::ISODate),
                                                    missing.laterDay.toString(Qt::ISODate));
    } else if (!missing.holiday.isEmpty()) {
        const QString text = u"Hari ini libur: %1"_s.arg(missing.holiday);
        showNotice(elidedAtWord(text, QFontMetricsF(lblpesan->font()), lblpesan->width() - 12), Notice::Waiting);
        lblpesan->setToolTip(text + u". Lembar absensi tidak dibuat."_s);
    }
}

void TFMain::showMarkingPanel(bool offerCreation)
{
    pconnect->hide();
    pabsen->show();
    if (offerCreation) {
        pcreate->show();
        pcreate->raise();
    } else {
        pcreate->hide();
    }
    placeNotice();
    // a scanner types into the number box without a click, also while the creation panel is
    // offered (a station left on overnight): marking makes a student's missing rows itself
    cxTextEdit2->setFocus();
}

void TFMain::RzBitBtn1Click()
{
    const QString file = m_prompter.chooseFile(this, u"Open Database"_s, m_fmodul.home(), QString());
    if (!file.isEmpty())
        cxTextEdit1->setText(file);
}

void TFMain::RzBitBtn2Click()
{
    const QString path = cxTextEdit1->text();
    if (path.trimmed().isEmpty())
        return;
    // saved before the attempt, so a path that fails is tried again at the next start
    if (!reportErrors([&] { m_fmodul.StoreDatabasePath(QString::fromLatin1(SettingsFile), path); }))
        return;
    if (!m_fmodul.ConnectDatabase(path)) {
        showConnectFailure();
        pabsen->hide();
        pconnect->show();
        cxTextEdit1->setFocus();
        return;
    }
    useDatabase(path);
    SheetCreator::Missing missing;
    const bool done = reportErrors([&] {
        m_creator.createRecapRows();
        emptyStudentDisplay();
        missing = m_creator.missingSheets();
    });
    if (done)
        offerSheets(missing);
}

void TFMain::RzBitBtn3Click()
{
    TFDaftarSiswa FDaftarSiswa(m_fmodul.ADOConnection1(), m_prompter, this);
    if (FDaftarSiswa.exec() == QDialog::Accepted) {
        setNumber(FDaftarSiswa.chosenNumber());
        return;
    }
    // closed by "Batal", Escape or the window manager: the next scan goes to the number box again
    activateWindow();
    cxTextEdit2->setFocus();
}

void TFMain::AdvSmoothButton2Click()
{
    m_closingByBatal = true;
    close();
    m_closingByBatal = false;
}

void TFMain::btn_presensiClick()
{
    createSheets(SheetKind::PresentByDefault);
}

void TFMain::btn_absensiClick()
{
    createSheets(SheetKind::AbsentByDefault);
}

// The sheets are made on the marking thread: the window and the number box stay with the gate
// while another program holds the database, and every scan keeps its own moment.
void TFMain::createSheets(SheetKind kind)
{
    if (m_creating)
        return;
    m_creating = true;
    m_markedWhileCreating = false;
    btn_presensi->setEnabled(false);
    btn_absensi->setEnabled(false);
    showCreation(u"Membuat lembar absensi..."_s, false);
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, kind, at = m_clock.now()] { worker->createSheets(kind, at); },
        Qt::QueuedConnection);
}

void TFMain::sheetsMade(const QString &failure)
{
    m_creating = false;
    btn_presensi->setEnabled(true);
    btn_absensi->setEnabled(true);
    if (!failure.isEmpty()) {
        // the panel stays; the next press completes what is missing
        showCreation(u"Lembar absensi belum dibuat: %1"_s.arg(failure.section(u'\n', 0, 0)), true);
        return;
    }
    lblbuat->hide();
    if (!m_markedWhileCreating) {
        lblpesan->hide();
        reportErrors([&] { emptyStudentDisplay(); });
    }
    showMarkingPanel(false);
}

void TFMain::showCreation(const QString &text, bool failed)
{
    lblbuat->setStyleSheet(failed ? ErrorStyle : WaitingStyle);
    lblbuat->setText(text);
    lblbuat->show();
}

void TFMain::emptyStudentDisplay()
{
    showStudent(QString(), QByteArray());
}

// Enter (or the Tab a scanner may send after the number) takes the scan: it is on disk in the
// queue with the moment of the key, and is written to the database by the marking thread; its
// result shows when it comes. The box clears whatever happens, since the scanner types the next
// number at once: a scan the queue cannot take now (a full disk) is held here, said on the banner
// as not yet on disk, and saved, in order, as soon as the queue takes it. No dialog waits for a key.
void TFMain::cxTextEdit2KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab)
        return;
    lblpesan->hide();
    const QString boxText = cxTextEdit2->text();
    cxTextEdit2->clear();
    cxTextEdit2->setFocus();
    const QString noinduk = m_intake->take(boxText);
    if (noinduk.isEmpty())
        return; // (the Tab a scanner sends after its Enter): the screen stays with the child's scan
    m_currentScan = noinduk;
    m_currentShown = false;
    // his own number at once, never the child before him while the database is slow
    showNumber(noinduk);
    if (m_waiting > 0 || m_intake->heldCount() > 0)
        showCurrentWaits(); // the scans before it wait: so does this one
    else
        m_slowMarking.start(); // said when the database does not answer at once
}

bool TFMain::isCurrentScan(const QString &noinduk)
{
    if (m_creating)
        m_markedWhileCreating = true;
    if (m_currentShown || m_currentScan.isEmpty() || noinduk == m_currentScan) {
        m_currentShown = true;
        return true;
    }
    return false;
}

// The child at the gate sees his own number taken, not the last student written, and where it
// is: on disk waiting for the database, or (the disk full) not on disk yet.
void TFMain::showCurrentWaits()
{
    if (m_currentShown || m_currentScan.isEmpty())
        return;
    showStudent(QString(), QByteArray());
    if (m_intake->lastHeldIs(m_currentScan))
        showNotice(u"%1 belum tersimpan di disk: %2"_s.arg(m_currentScan, m_intake->heldReason()), Notice::Error);
    else
        showNotice(u"%1 tersimpan, menunggu database"_s.arg(m_currentScan), Notice::Waiting);
}

// Closing asks while scans are held (not on disk), and keeps them when the operator still closes;
// the window manager's close asks too, the panels' own way out being "Batal".
void TFMain::closeEvent(QCloseEvent *event)
{
    m_intake->save();
    if (m_intake->heldCount() > 0) {
        if (!m_prompter.confirmBesideScanner(
                this,
                u"%1 absen belum tersimpan di disk (%2).\nTetap tutup stasiun? Absen itu "
                "disimpan di berkas cadangan dan dicatat lagi saat stasiun dibuka."_s.arg(m_intake->heldCount())
                    .arg(m_intake->heldReason()),
                cxTextEdit2)) {
            event->ignore();
            return;
        }
        const QString done = m_intake->keepHeld();
        qWarning().noquote() << u"station:"_s << done;
        if (m_intake->heldCount() > 0) {
            m_prompter.showError(this, u"Absen yang belum tersimpan tidak dapat disimpan ke mana pun; stasiun "
                                       "tetap terbuka."_s);
            event->ignore();
            return;
        }
    } else if (!m_closingByBatal && isWindow() &&
               !m_prompter.confirmBesideScanner(this, u"Tutup stasiun absensi?"_s, cxTextEdit2)) {
        event->ignore();
        return;
    }
    event->accept();
}

// A station minimised takes no scan: it comes back at once, as a kiosk does.
void TFMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isWindow() && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
            cxTextEdit2->setFocus();
        });
}

// The queue is opened at start; a home that could not hold it then is tried again at the next scan.
void TFMain::useDatabase(const QString &path)
{
    lblkoneksi->clear();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, path] { worker->setDatabase(path); }, Qt::QueuedConnection);
}

void TFMain::showConnectFailure()
{
    lblkoneksi->setText(m_fmodul.lastConnectError());
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->setDatabase(QString()); }, Qt::QueuedConnection);
}

void TFMain::showWaiting(int count, const QString &reason)
{
    m_waiting = count;
    m_waitingReason = reason;
    if (count > 0)
        showCurrentWaits();
    updateBanner();
}

// One banner for both: scans not yet on disk come first, as they are the ones a crash would lose.
void TFMain::updateBanner()
{
    if (m_intake->heldCount() > 0)
        lblantrian->setText(
            u"%1 absen belum tersimpan di disk: %2"_s.arg(m_intake->heldCount()).arg(m_intake->heldReason()));
    else if (m_waiting > 0)
        lblantrian->setText(
            u"%1 absen menunggu database: %2"_s.arg(m_waiting).arg(m_waitingReason.section(u'\n', 0, 0)));
    else {
        lblantrian->hide();
        return;
    }
    // a long reason takes a second line rather than being squeezed into one; under the clock's
    // banner when that shows
    lblantrian->setGeometry(lblantrian->x(), lbljam->isVisibleTo(this) ? lbljam->geometry().bottom() + 4 : lbljam->y(),
                            lblantrian->width(), std::max(26, lblantrian->heightForWidth(lblantrian->width()) + 6));
    lblantrian->show();
    lblantrian->raise();
}

void TFMain::watchClock(const GuardedClock *clock)
{
    m_watchedClock = clock;
    showClockJump();
}

// The teacher sees that the computer's clock is not the station's, and which time the scans get.
void TFMain::showClockJump()
{
    const qint64 jump = m_watchedClock ? m_watchedClock->jumpSeconds() : 0;
    const bool was = lbljam->isVisibleTo(this);
    if (jump == 0) {
        lbljam->hide();
    } else {
        // the date only when the two differ, so the banner keeps to two lines
        const QDateTime wall = m_watchedClock->wallNow();
        const QDateTime kept = m_clock.now();
        const QString form = wall.date() == kept.date() ? u"HH.mm"_s : u"dd/MM/yyyy HH.mm"_s;
        const QString text = u"Jam komputer berubah: %1. Absen memakai jam stasiun %2; periksa jam komputer."_s.arg(
            wall.toString(form), kept.toString(form));
        if (text != lbljam->text())
            qCInfo(gateScreen).noquote() << text;
        lbljam->setText(text);
        lbljam->resize(lbljam->width(), std::max(26, lbljam->heightForWidth(lbljam->width()) + 6));
        lbljam->show();
        lbljam->raise();
    }
    if (was != lbljam->isVisibleTo(this))
        updateBanner();
}

void TFMain::checkDayChange()
{
    showClockJump();
    const QDate today = m_clock.now().date();
    if (today == m_day)
        return;
    m_day = today;
    if (!m_fmodul.isConnected() || !pabsen->isVisible())
        return;
    SheetCreator::Missing missing;
    if (reportErrors([&] { missing = m_creator.missingSheets(); }))
        offerSheets(missing); // the new day's sheets, or why not; a panel a day before goes
}

void TFMain::setNumber(const QString &noinduk)
{
    lblpesan->hide(); // a notice about an earlier scan no longer applies
    cxTextEdit2->setText(noinduk);
    // chosen, not marked: Enter marks it, and a card scanned instead replaces it
    cxTextEdit2->selectAll();
    activateWindow();
    cxTextEdit2->setFocus();
}

bool TFMain::eventFilter(QObject *watched, QEvent *event)
{
    // A key that reaches the station's window itself found no widget with the keyboard (a kiosk
    // the window manager focused before Qt made it active): it belongs to the number box
    if (watched == window() && watched != this && event->type() == QEvent::KeyPress && !m_placingKey && pabsen &&
        pabsen->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
        // once: a key the box passes on comes back up here
        m_placingKey = true;
        cxTextEdit2->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(cxTextEdit2, event);
        m_placingKey = false;
        return true;
    }
    // Another window took the keyboard in the middle of a card: the rest of it went there. What
    // the box holds is half a number; it must not join the next card, so it goes when the
    // keyboard comes back, and the gate is told to scan again.
    if (watched == cxTextEdit2 && event->type() == QEvent::FocusOut && !cxTextEdit2->text().isEmpty() &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
        m_cardCut = true;
    if (watched == cxTextEdit2 && event->type() == QEvent::FocusIn && std::exchange(m_cardCut, false) &&
        !cxTextEdit2->text().isEmpty()) {
        qWarning().noquote() << u"station: the keyboard left the number box in the middle of '%1'; it was dropped"_s
                                    .arg(cxTextEdit2->text());
        showNotice(u"Kartu terpotong (%1): pindai ulang"_s.arg(cxTextEdit2->text()), Notice::Error);
        cxTextEdit2->clear();
    }
    if (watched == cxTextEdit2 && event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        cxTextEdit2KeyDown(keyEvent->key(), keyEvent->modifiers());
        if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab)
            return true; // the number box keeps the focus for the next scan
    }
    return QWidget::eventFilter(watched, event); // the key is not consumed
}

void TFMain::showStudent(const QString &nama, const QByteArray &photoData)
{
    // a long name is shown whole in a smaller type where it fits, else ended by "..." at a word
    const int room = pabsen->width() - ElDBLabel1->x() - 8;
    QFont font = Style::tahoma(16, true);
    for (int size = 16; size > 12 && QFontMetrics(font).horizontalAdvance(nama) > room; --size)
        font = Style::tahoma(size - 1, true);
    ElDBLabel1->setFont(font);
    ElDBLabel1->setText(elidedAtWord(nama, QFontMetricsF(font), room));
    ElDBLabel1->setToolTip(nama);
    ElDBLabel1->adjustSize();
    QPixmap photo;
    if (photo.loadFromData(photoData)) // JPEG, PNG or any other picture Qt reads
        cxDBImage1->setPixmap(photo);
    else if (!nama.isEmpty()) // no photo (yet): the initials, as the demo school's pictures show them
        cxDBImage1->setPixmap(QPixmap::fromImage(Artwork::portrait(nama, int(qHash(nama, 0) % 360))));
    else
        cxDBImage1->clear();
    // while the creation panel is up, the student shows in front of it
    lblsiswabuat->setText(elidedAtWord(nama, QFontMetricsF(lblsiswabuat->font()), lblsiswabuat->width()));
    if (cxDBImage1->pixmap().isNull())
        imgsiswabuat->clear();
    else
        imgsiswabuat->setPixmap(cxDBImage1->pixmap());
    if (!nama.isEmpty())
        qCInfo(gateScreen).noquote() << nama;
}

void TFMain::showNumber(const QString &noinduk)
{
    showStudent(QString(), QByteArray());
    ElDBLabel1->setFont(Style::tahoma(16, true));
    ElDBLabel1->setText(noinduk);
    ElDBLabel1->adjustSize();
    lblsiswabuat->setText(noinduk);
    qCInfo(gateScreen).noquote() << noinduk;
}

void TFMain::showNotice(const QString &text, Notice kind)
{
    lblpesan->setStyleSheet(kind == Notice::Error ? ErrorStyle : WaitingStyle);
    lblpesan->setText(text);
    placeNotice();
    lblpesan->show();
    qCInfo(gateScreen).noquote() << text;
}

} // namespace Station
