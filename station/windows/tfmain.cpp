#include "station/windows/tfmain.h"

#include "common/tfmodul.h"
#include "station/windows/tfdaftarsiswa.h"
#include "widgets/artwork.h"
#include "widgets/picturebutton.h"
#include "widgets/prompter.h"
#include "widgets/style.h"
#include "widgets/translucentpanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

PictureButton *button(QWidget *panel, const char *name, const QString &text, Artwork::Glyph glyph, int x, int y, int h)
{
    auto *b = named(new PictureButton(text, glyph, panel), name);
    b->setGeometry(x, y, 90, h);
    return b;
}

} // namespace

TFMain::TFMain(Tfmodul &fmodul, const Clock &clock, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_fmodul(fmodul), m_prompter(prompter), m_queries(fmodul.ADOConnection1()),
      m_creator(m_queries, clock), m_marking(m_queries, clock)
{
    setObjectName(u"FMain"_s);
    buildWindow();
    connect(&m_queries.adosiswa, &QueryObject::reopened, this, &TFMain::showStudent);
    FormCreate();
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
    for (QWidget *panel :
         {static_cast<QWidget *>(pcreate), static_cast<QWidget *>(pconnect), static_cast<QWidget *>(pabsen)})
        panel->setGeometry(12, 11, 370, 398);

    EllipsLabel1 = named(new QLabel(u"Lokasi Database"_s, pconnect), "EllipsLabel1");
    EllipsLabel1->move(20, 152);
    EllipsLabel1->setFont(Style::tahoma(12, true));
    EllipsLabel1->adjustSize();
    cxTextEdit1 = named(new QLineEdit(pconnect), "cxTextEdit1");
    cxTextEdit1->setGeometry(19, 168, 340, 22);
    RzBitBtn1 = button(pconnect, "RzBitBtn1", u"Open File"_s, Artwork::Glyph::Folder, 16, 192, 61);
    RzBitBtn2 = button(pconnect, "RzBitBtn2", u"Connect"_s, Artwork::Glyph::Plug, 104, 192, 61);

    btn_presensi = button(pcreate, "btn_presensi", u"Presensi "_s, Artwork::Glyph::Sun, 80, 88, 61);
    btn_absensi = button(pcreate, "btn_absensi", u"Absensi"_s, Artwork::Glyph::Check, 192, 88, 61);
    AdvSmoothButton2 = button(pcreate, "AdvSmoothButton2", u"Batal"_s, Artwork::Glyph::Cross, 136, 264, 61);
    auto *hint = new QLabel(u"Absensi: siswa dianggap tidak hadir sampai absen.\n"
                            "Presensi: siswa dianggap hadir; absen mencatat jam datang."_s,
                            pcreate);
    hint->setObjectName(u"lblpetunjuk"_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFont(Style::tahoma(11));
    hint->setGeometry(20, 160, 330, 60);

    RzBitBtn3 = button(pabsen, "RzBitBtn3", u"Daftar Siswa"_s, Artwork::Glyph::ListPeople, 185, 69, 82);
    cxImage1 = named(new QLabel(pabsen), "cxImage1");
    cxImage1->setGeometry(95, 77, 90, 36);
    cxImage1->setScaledContents(true);
    cxImage1->setPixmap(QPixmap::fromImage(Artwork::scannerBanner(QSize(90, 36))));
    cxTextEdit2 = named(new QLineEdit(pabsen), "cxTextEdit2");
    cxTextEdit2->setGeometry(95, 117, 91, 26);
    cxTextEdit2->setFont(Style::tahoma(16));
    cxTextEdit2->installEventFilter(this);
    cxDBImage1 = named(new QLabel(pabsen), "cxDBImage1");
    cxDBImage1->setGeometry(95, 152, 172, 169);
    cxDBImage1->setScaledContents(true);
    cxDBImage1->setStyleSheet(u"QLabel { background: rgba(255,255,255,120); border: 1px solid #a5c0a5; }"_s);
    ElDBLabel1 = named(new QLabel(pabsen), "ElDBLabel1");
    ElDBLabel1->move(98, 320);
    ElDBLabel1->setFont(Style::tahoma(16, true));
    lblpesan = named(new QLabel(pabsen), "lblpesan");
    lblpesan->setGeometry(20, 350, 330, 24);
    lblpesan->setAlignment(Qt::AlignCenter);
    lblpesan->setFont(Style::tahoma(13, true));
    lblpesan->setStyleSheet(u"QLabel { color: white; background: #c62828; border-radius: 6px; }"_s);
    lblpesan->hide();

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
    const QString path = m_fmodul.StartupDatabasePath(QString::fromLatin1(SettingsFile), true);
    if (!m_fmodul.ConnectDatabase(path)) {
        pabsen->hide();
        pcreate->hide();
        pconnect->show();
        return;
    }
    // On a failed check the window still opens as laid out: all panels visible, marking on top.
    SheetCreator::Missing missing;
    if (reportErrors([&] { missing = m_creator.missingSheets(); }))
        showMarkingPanel(missing.any());
}

void TFMain::showMarkingPanel(bool offerCreation)
{
    pconnect->hide();
    pabsen->show();
    if (offerCreation) {
        pcreate->show();
        pcreate->raise();
        btn_absensi->setFocus();
    } else {
        pcreate->hide();
        cxTextEdit2->setFocus(); // a scanner types into the number box without a click
    }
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
        pabsen->hide();
        pconnect->show();
        cxTextEdit1->setFocus();
        return;
    }
    SheetCreator::Missing missing;
    const bool done = reportErrors([&] {
        m_creator.createRecapRows();
        emptyStudentDisplay();
        missing = m_creator.missingSheets();
    });
    if (done)
        showMarkingPanel(missing.any());
}

void TFMain::RzBitBtn3Click()
{
    TFDaftarSiswa FDaftarSiswa(m_fmodul.ADOConnection1(), m_prompter, this);
    if (FDaftarSiswa.exec() == QDialog::Accepted)
        setNumber(FDaftarSiswa.chosenNumber());
}

void TFMain::AdvSmoothButton2Click()
{
    close();
}

void TFMain::btn_presensiClick()
{
    createSheets(SheetKind::PresentByDefault);
}

void TFMain::btn_absensiClick()
{
    createSheets(SheetKind::AbsentByDefault);
}

void TFMain::createSheets(SheetKind kind)
{
    const bool done = reportErrors([&] {
        m_creator.create(kind);
        emptyStudentDisplay();
    });
    if (!done)
        return; // the creation panel stays; the next press completes what is missing
    lblpesan->hide();
    showMarkingPanel(false);
}

void TFMain::emptyStudentDisplay()
{
    RunQuery(m_queries.adosiswa,
             u"select kodeperiode,noinduk,nama,photo_masuk from qrdaftarsiswa where kodeperiode=0"_s);
}

void TFMain::cxTextEdit2KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    lblpesan->hide();
    Marking::Outcome outcome;
    if (!reportErrors([&] { outcome = m_marking.mark(cxTextEdit2->text()); }))
        return; // the box keeps its text
    switch (outcome.kind) {
    case Marking::Outcome::Blank:
        cxTextEdit2->setFocus();
        break;
    case Marking::Outcome::NotFound:
        showNotice(u"No. Induk tidak ditemukan"_s); // the number stays for the operator to correct
        break;
    case Marking::Outcome::Marked:
        cxTextEdit2->clear();
        cxTextEdit2->setFocus();
        if (!outcome.recapSet || !outcome.dayRowSet) {
            // A student enrolled after today's sheets were made: say so and offer to complete the
            // sheets, rather than let the arrival go unrecorded without a word.
            showNotice(u"Lembar absensi siswa ini belum ada"_s);
            showMarkingPanel(true);
        }
        break;
    }
}

void TFMain::setNumber(const QString &noinduk)
{
    cxTextEdit2->setText(noinduk);
    cxTextEdit2->setFocus();
}

bool TFMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxTextEdit2 && event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        cxTextEdit2KeyDown(keyEvent->key(), keyEvent->modifiers());
    }
    return QWidget::eventFilter(watched, event); // the key is not consumed
}

void TFMain::showStudent()
{
    const QueryObject &q = m_queries.adosiswa;
    if (!q.isOpen() || q.isEmpty()) {
        ElDBLabel1->clear();
        cxDBImage1->clear();
        return;
    }
    ElDBLabel1->setText(q.value(u"nama"_s).toString());
    ElDBLabel1->adjustSize();
    QPixmap photo;
    if (photo.loadFromData(q.value(u"photo_masuk"_s).toByteArray(), "JPEG"))
        cxDBImage1->setPixmap(photo);
    else
        cxDBImage1->clear();
}

void TFMain::showNotice(const QString &text)
{
    lblpesan->setText(text);
    lblpesan->show();
}
