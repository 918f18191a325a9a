/*
 * Lists, adds and removes students' sick and leave excuses for one day. ExcusesWindow shows
 * Excuses::listFor for the chosen date in a table whose rows line up with m_listed. "Tambah" opens
 * an ExcuseDialog, where the operator finds a student through StudentSearch and picks the kind,
 * note and date. The result is recorded by Excuses::record inside a write transaction. "Hapus"
 * clears the selected student's excuse for the shown date. Each change is followed by a reload of
 * the list, and database errors are shown through reportErrors.
 */
#include "smscentre/windows/excuseswindow.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/studentsearch.h"
#include "common/transaction.h"
#include "widgets/headerband.h"
#include "widgets/named.h"
#include "widgets/prompter.h"
#include "widgets/queryobject.h"
#include "widgets/style.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace SmsCentre {

namespace {

// Any jenis other than "sakit" reads as Izin.
QString excuseWord(const QString &jenis)
{
    return jenis == u"sakit"_s ? u"Sakit"_s : u"Izin"_s;
}

} // namespace

// The dialog searches once on opening, with the field as it stands, and again at each Enter.
ExcuseDialog::ExcuseDialog(const QString &connectionName, Prompter &prompter, const Clock &clock, QWidget *parent)
    : QDialog(parent), m_connectionName(connectionName), m_prompter(prompter)
{
    setObjectName(u"fizintambah"_s);
    setWindowTitle(u"Tambah Izin/Sakit"_s);
    searchField = named(new QLineEdit(this), "searchField");
    searchField->setPlaceholderText(u"No. Induk atau nama, lalu Enter"_s);
    students = named(new QListWidget(this), "students");
    students->setMinimumHeight(160);
    kindField = named(new QComboBox(this), "kindField");
    kindField->addItems({u"Sakit"_s, u"Izin"_s});
    noteField = named(new QLineEdit(this), "noteField");
    noteField->setMaxLength(255);
    dateField = named(new QDateEdit(this), "dateField");
    const QDate today = clock.now().date();
    dateField->setDisplayFormat(u"dd/MM/yyyy"_s);
    dateField->setCalendarPopup(true);
    // The date is bound to the range Excuses allows staff around today, so an out-of-range date
    // cannot be chosen at all.
    dateField->setDateRange(Excuses::staffFirstDay(today), Excuses::staffLastDay(today));
    dateField->setDate(today);
    okButton = named(Style::footerButton(u"Simpan"_s, this), "okButton");
    cancelButton = named(Style::footerButton(u"Batal"_s, this), "cancelButton");
    // Enter searches: no button of the dialog is pressed by it
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(u"Siswa"_s, searchField);
    form->addRow(QString(), students);
    form->addRow(u"Keterangan"_s, kindField);
    form->addRow(u"Catatan"_s, noteField);
    form->addRow(u"Tanggal"_s, dateField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(searchField, &QLineEdit::returnPressed, this, &ExcuseDialog::search);
    connect(okButton, &QPushButton::clicked, this, [this] {
        // Simpan is refused until a student is chosen; a chosen enrolment of 0 counts as none.
        if (chosenEnrolment() == 0) {
            m_prompter.showInformation(this, u"Pilih siswa lebih dahulu."_s);
            return;
        }
        accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    search();
}

void ExcuseDialog::search()
{
    // The list is cleared first, so the previous search's matches never remain beside the new
    // ones.
    students->clear();
    reportErrors(m_prompter, this, [this] {
        const RowSet found = StudentSearch::find(m_connectionName, searchField->text(), u"found"_s);
        for (qsizetype row = 0; row < found.size(); ++row) {
            auto *item = new QListWidgetItem(u"%1  %2 (%3)"_s.arg(found.value(row, u"noinduk"_s).toString(),
                                                                  found.value(row, u"nama"_s).toString(),
                                                                  found.value(row, u"kelas"_s).toString()),
                                             students);
            // Each item carries its row's kodeperiode, which chosenEnrolment later returns for
            // recording.
            item->setData(Qt::UserRole, found.value(row, u"kodeperiode"_s).toInt());
        }
    });
    // one match is the student meant; of several, the operator chooses
    if (students->count() == 1)
        students->setCurrentRow(0);
}

int ExcuseDialog::chosenEnrolment() const
{
    // With no current item the result is 0, the value the OK button treats as no choice.
    const QListWidgetItem *item = students->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

Excuses::Kind ExcuseDialog::kind() const
{
    // Index 0 is Sakit because the items were added as Sakit, then Izin; the two must stay in that
    // order.
    return kindField->currentIndex() == 0 ? Excuses::Kind::Sakit : Excuses::Kind::Izin;
}

ExcusesWindow::ExcusesWindow(const QString &connectionName, Prompter &prompter, const Clock &clock, QWidget *parent)
    : QDialog(parent), m_connectionName(connectionName), m_prompter(prompter), m_clock(clock)
{
    setObjectName(u"fizinsakit"_s);
    setWindowTitle(u"Izin/Sakit"_s);
    resize(820, 520);
    auto *band =
        new HeaderBand(u"Izin/Sakit"_s, u"Siswa yang sakit atau izin, dari SMS orang tua dan dari staf"_s, this);
    band->setFixedHeight(65); // the band draws itself at the window's width; the layout keeps its height
    dateField = named(new QDateEdit(this), "dateField");
    dateField->setDisplayFormat(u"dd/MM/yyyy"_s);
    dateField->setCalendarPopup(true);
    dateField->setDate(clock.now().date());
    // The table has seven columns, one for each cell that reload writes per row.
    list = named(new QTableWidget(0, 7, this), "list");
    list->setHorizontalHeaderLabels(
        {u"Kelas"_s, u"Nama"_s, u"No. Induk"_s, u"Keterangan"_s, u"Catatan"_s, u"Dari"_s, u"Dicatat"_s});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the note column, index 4, takes the spare width.
    list->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    list->verticalHeader()->hide();
    addButton = named(Style::footerButton(u"Tambah"_s, this), "addButton");
    removeButton = named(Style::footerButton(u"Hapus"_s, this), "removeButton");
    closeButton = named(Style::footerButton(u"Keluar"_s, this), "closeButton");

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"Tanggal :"_s, this));
    top->addWidget(dateField);
    top->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(band);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->addLayout(top);
    body->addWidget(list);
    body->addLayout(buttons);
    layout->addLayout(body);

    // A date change reloads the list, including the change that recordFrom makes after recording.
    connect(dateField, &QDateEdit::dateChanged, this, &ExcusesWindow::reload);
    connect(addButton, &QPushButton::clicked, this, &ExcusesWindow::add);
    connect(removeButton, &QPushButton::clicked, this, &ExcusesWindow::removeSelected);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

void ExcusesWindow::reload()
{
    // The table and m_listed are emptied before the read, so a failed read shows an empty list
    // rather than the previous day's rows.
    list->setRowCount(0);
    m_listed.clear();
    reportErrors(m_prompter, this, [this] { m_listed = Excuses::listFor(m_connectionName, dateField->date()); });
    list->setRowCount(int(m_listed.size()));
    // A student with arrival 07.15 and jenis sakit shows "Masuk Pukul 07.15 (Sakit)". Without an
    // arrival the cell shows "Sakit", or "Sakit (menunggu)" while the excuse waits.
    for (int row = 0; row < m_listed.size(); ++row) {
        const Excuses::Listed &e = m_listed.at(row);
        const QStringList cells{e.kelas, e.nama, e.noinduk,
                                // a child who came in after all is present, his note kept
                                !e.arrival.isEmpty() ? u"Masuk Pukul %1 (%2)"_s.arg(e.arrival, excuseWord(e.jenis))
                                                     : excuseWord(e.jenis) + (e.waiting ? u" (menunggu)"_s : QString()),
                                e.note, e.sumber == u"sms"_s ? u"SMS"_s : u"Staf"_s,
                                e.dicatat.toString(u"dd/MM HH.mm"_s)};
        for (int column = 0; column < cells.size(); ++column)
            list->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
}

void ExcusesWindow::add()
{
    ExcuseDialog dialog(m_connectionName, m_prompter, m_clock, this);
    // Nothing is recorded on Batal. The list is reloaded only when recordFrom reports a new
    // record.
    if (dialog.exec() == QDialog::Accepted && recordFrom(dialog))
        reload();
}

bool ExcusesWindow::recordFrom(const ExcuseDialog &dialog)
{
    Excuses::Outcome outcome;
    // The date is read once, so the record, the messages and the shown date all use the same day.
    const QDate date = dialog.dateField->date();
    const bool done = reportErrors(m_prompter, this, [&] {
        // The transaction is opened inside the retried body, so any repeat starts a fresh one.
        // Commit comes only after record has returned its outcome.
        outcome = WriteTransaction::retrying([&] {
            WriteTransaction transaction(m_connectionName);
            const Excuses::Outcome recorded =
                Excuses::record(m_connectionName, dialog.chosenEnrolment(), date, dialog.kind(),
                                dialog.noteField->text(), Excuses::Source::Staff, m_clock);
            transaction.commit();
            return recorded;
        });
    });
    // On a database error reportErrors has already shown it; nothing is reloaded.
    if (!done)
        return false;
    // A day without school is refused without a record, and outcome.dayOff names the reason.
    if (outcome.result == Excuses::Outcome::DayOff) {
        m_prompter.showInformation(
            this, u"Tanggal itu bukan hari sekolah (%1); izin/sakit tidak dicatat."_s.arg(outcome.dayOff));
        return false;
    }
    // The student already arrived on that day; outcome.arrival gives the time, and nothing is
    // recorded.
    if (outcome.result == Excuses::Outcome::AlreadyPresent) {
        m_prompter.showInformation(
            this, u"Siswa ini sudah Masuk Pukul %1 pada tanggal itu; tidak dicatat."_s.arg(outcome.arrival));
        return false;
    }
    dateField->setDate(date); // the day it was recorded for is shown
    return true;
}

void ExcusesWindow::removeSelected()
{
    const int row = list->currentRow();
    // The selection is checked as well, because a current row can remain with nothing selected.
    // The range check keeps the row inside m_listed.
    if (row < 0 || row >= m_listed.size() || list->selectedItems().isEmpty()) {
        m_prompter.showInformation(this, u"Pilih baris yang akan dihapus."_s);
        return;
    }
    // The entry is copied, so its values stay fixed while the confirmation runs and the list
    // reloads.
    const Excuses::Listed e = m_listed.at(row);
    if (!m_prompter.confirm(this, u"Hapus keterangan %1 untuk %2?"_s.arg(excuseWord(e.jenis), e.nama)))
        return;
    reportErrors(m_prompter, this, [&] {
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(m_connectionName);
            // The excuse is cleared for the student's enrolment on the shown date, which is the
            // date the list was loaded for.
            Excuses::clear(m_connectionName, e.kodeperiode, dateField->date());
            transaction.commit();
        });
    });
    // The list is reloaded even after an error, so it shows what the database now holds.
    reload();
}

} // namespace SmsCentre
