/*
 * Runs a student search dialog: a query whose fields come from StudentSearch feeds a table model,
 * which shows four of its columns in the grid. On the first showing a search runs with empty text
 * and the box takes the focus; the "Cari" button or Enter in the box searches again with the box's
 * text. "Ok" or a double click stores the current row's number and accepts the dialog, and "Batal"
 * rejects it.
 */
#include "station/windows/tfdaftarsiswa.h"

#include "common/studentsearch.h"
#include "widgets/artwork.h"
#include "widgets/gridstyle.h"
#include "widgets/named.h"
#include "widgets/picturebutton.h"
#include "widgets/prompter.h"
#include "widgets/querytablemodel.h"
#include "widgets/style.h"
#include "widgets/translucentpanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace Station {

TFDaftarSiswa::TFDaftarSiswa(const QString &connectionName, Prompter &prompter, QWidget *parent)
    : QDialog(parent), ADOQuery1(u"ADOQuery1"_s, connectionName, this), m_prompter(prompter)
{
    setObjectName(u"FDaftarSiswa"_s);
    setWindowTitle(u"Daftar Siswa"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size is fixed before the background is drawn, since Artwork::background takes size() and
    // the picture is then stretched over rect().
    setFixedSize(558, 425);

    for (const FieldDef &field : StudentSearch::fields())
        ADOQuery1.declareField(field.name, field.type, field.size);
    DataSource1 = new QueryTableModel(
        ADOQuery1,
        {{u"No."_s, u"lkno"_s}, {u"No. Induk"_s, u"noinduk"_s}, {u"Nama Siswa"_s, u"nama"_s}, {u"Kelas"_s, u"kelas"_s}},
        this);

    Image1 = named(new QLabel(this), "Image1");
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(Artwork::background(size())));
    AdvSmoothPanel4 = named(new TranslucentPanel(QString(), this), "AdvSmoothPanel4");
    EllipsLabel3 = named(new QLabel(u"No. Induk / Nama Siswa :"_s, AdvSmoothPanel4), "EllipsLabel3");
    EllipsLabel3->move(24, 27);
    EllipsLabel3->setFont(Style::tahoma(12, true));
    EllipsLabel3->setStyleSheet(u"color: %1"_s.arg(Style::darkBlue().name()));
    EllipsLabel3->adjustSize();
    cxTextEdit1 = named(new QLineEdit(AdvSmoothPanel4), "cxTextEdit1");
    cxTextEdit1->installEventFilter(this);
    RzBitBtn1 = named(new PictureButton(u"Cari"_s, Artwork::Glyph::Search, AdvSmoothPanel4), "RzBitBtn1");
    cxGrid1 = named(new QTableView(AdvSmoothPanel4), "cxGrid1");
    cxGrid1->setModel(DataSource1);
    // Widths of the four columns in the model's order: No., No. Induk, Nama Siswa, Kelas.
    GridStyle::apply(cxGrid1, {36, 111, 202, 77});
    AdvSmoothButton1 = named(new PictureButton(u"Ok"_s, Artwork::Glyph::Check, AdvSmoothPanel4), "AdvSmoothButton1");
    AdvSmoothButton2 = named(new PictureButton(u"Batal"_s, Artwork::Glyph::Cross, AdvSmoothPanel4), "AdvSmoothButton2");
    place({{Image1, rect()},
           {AdvSmoothPanel4, {17, 16, 531, 399}},
           {cxTextEdit1, {23, 45, 400, 24}},
           {RzBitBtn1, {437, 11, 68, 63}},
           {cxGrid1, {23, 76, 478, 244}},
           {AdvSmoothButton1, {19, 325, 90, 63}},
           {AdvSmoothButton2, {115, 325, 90, 63}}});

    connect(RzBitBtn1, &QAbstractButton::clicked, this, &TFDaftarSiswa::RzBitBtn1Click);
    connect(AdvSmoothButton1, &QAbstractButton::clicked, this, &TFDaftarSiswa::btntambahClick);
    connect(AdvSmoothButton2, &QAbstractButton::clicked, this, &TFDaftarSiswa::btneditClick);
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this, &TFDaftarSiswa::cxGrid1DBTableView1DblClick);
    // A reopened list starts at its first row, as the grid's cursor does.
    connect(DataSource1, &QAbstractItemModel::modelReset, this, [this] {
        // Column 1 is "No. Induk", so after each new result the cursor sits on the first row's
        // number cell.
        if (DataSource1->rowCount() > 0)
            cxGrid1->setCurrentIndex(DataSource1->index(0, 1));
    });
}

void TFDaftarSiswa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The base handling comes first; FormShow then runs only when m_firstShowing lets this show
    // event through.
    if (m_firstShowing(event))
        FormShow();
}

void TFDaftarSiswa::FormShow()
{
    search(QString());
    cxTextEdit1->setFocus();
}

void TFDaftarSiswa::RzBitBtn1Click()
{
    search(cxTextEdit1->text());
}

void TFDaftarSiswa::cxTextEdit1KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        search(cxTextEdit1->text());
}

void TFDaftarSiswa::search(const QString &text)
{
    // the window stays open
    reportErrors(m_prompter, this, [&] { ADOQuery1.show(StudentSearch::find(ADOQuery1.connectionName(), text)); });
}

void TFDaftarSiswa::btntambahClick()
{
    // With no current index the row is -1, and DataSource1->value decides what that gives.
    const int row = cxGrid1->currentIndex().isValid() ? cxGrid1->currentIndex().row() : -1;
    // The number always comes from the "noinduk" column, whichever cell of the row is current.
    m_chosenNumber = DataSource1->value(row, u"noinduk"_s).toString();
    accept();
}

void TFDaftarSiswa::cxGrid1DBTableView1DblClick()
{
    // The index passed by doubleClicked is not used: the grid's current row, which the click has
    // just moved, is taken instead.
    btntambahClick();
}

void TFDaftarSiswa::btneditClick()
{
    // m_chosenNumber is left unchanged, so a caller should read it only after an accepted dialog.
    reject();
}

bool TFDaftarSiswa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxTextEdit1 && event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Every key press in the box passes through the key handler first; only Enter and Return
        // are then consumed.
        cxTextEdit1KeyDown(keyEvent->key(), keyEvent->modifiers());
        // Enter searches here; it must not also reach the dialog and close it as its default button
        if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)
            return true;
    }
    // Keys other than Enter go on to the box so it still receives the typed text.
    return QDialog::eventFilter(watched, event);
}

} // namespace Station
