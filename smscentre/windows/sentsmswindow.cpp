/*
 * Builds the "SMS Keluar" dialog (a filter row, a ten-column table and a footer) and fills it from
 * the sent log through reload, which runs once from the constructor and again on each View click.
 * The kind box is filled from Kinds in the same order, so reload maps its current index straight
 * back to the log's kind name; the first entry's null name asks for every kind. reload reads the
 * database's time language first, so that reportTime can write report times the way the database
 * does. It then asks for one row more than MaxRows to learn whether the list was cut.
 */
#include "smscentre/windows/sentsmswindow.h"

#include "common/clock.h"
#include "widgets/headerband.h"
#include "widgets/named.h"
#include "widgets/prompter.h"
#include "widgets/style.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace SmsCentre {

namespace {

// The kinds as the sent log names them, and as the operator reads them.
const QList<std::pair<QString, QString>> Kinds{{QString(), u"Semua"_s},
                                               {SentLog::Kind::Reply, u"Balasan"_s},
                                               {SentLog::Kind::LiveNotice, u"Langsung"_s},
                                               {SentLog::Kind::Daily, u"Harian"_s},
                                               {SentLog::Kind::Monthly, u"Rekap"_s}};

// The states an operator may pick; the first shows all.
QStringList states()
{
    // The first entry means all states, and reload sends a null state for index 0; every other
    // entry is passed to the log as its text, so these must be the log's own state words.
    return {u"Semua"_s,      SentLog::Waiting,      SentLog::Sending,
            SentLog::Sent,   SentLog::Delivered,    SentLog::NotDelivered,
            SentLog::Failed, SentLog::ExpiredState, SentLog::UnconfirmedState};
}

// A kind that is not in Kinds is shown as the log stores it.
QString kindWord(const QString &jenis)
{
    for (const auto &[name, word] : Kinds) {
        if (name == jenis)
            return word;
    }
    return jenis;
}

// Both ends of the range use this, so they share one format and both have a calendar popup.
QDateEdit *dateField(const QDate &date, QWidget *parent, const char *name)
{
    auto *field = named(new QDateEdit(date, parent), name);
    field->setDisplayFormat(u"dd/MM/yyyy"_s);
    field->setCalendarPopup(true);
    return field;
}

} // namespace

SentSmsWindow::SentSmsWindow(const QString &connectionName, Prompter &prompter, const Clock &clock, QWidget *parent)
    : QDialog(parent), m_connectionName(connectionName), m_prompter(prompter)
{
    setObjectName(u"fsmskeluar"_s);
    setWindowTitle(u"SMS Keluar"_s);
    resize(900, 560);
    auto *band = new HeaderBand(u"SMS Keluar"_s, u"SMS yang dikirim dan hasilnya"_s, this);
    band->setFixedHeight(65); // the band draws itself at the window's width; the layout keeps its height
    // Both ends start on the clock's today, so the first listing covers one day only.
    const QDate today = clock.now().date();
    fromField = dateField(today, this, "fromField");
    toField = dateField(today, this, "toField");
    kindField = named(new QComboBox(this), "kindField");
    // The item order must match Kinds, because reload looks up the kind by the box's index.
    for (const auto &kind : Kinds)
        kindField->addItem(kind.second);
    stateField = named(new QComboBox(this), "stateField");
    stateField->addItems(states());
    viewButton = named(Style::footerButton(u"View"_s, this), "viewButton");
    closeButton = named(Style::footerButton(u"Keluar"_s, this), "closeButton");
    // The ten columns match both the header labels and the ten cells that reload builds for each
    // row.
    list = named(new QTableWidget(0, 10, this), "list");
    list->setHorizontalHeaderLabels({u"Tanggal"_s, u"Jam"_s, u"No. HP"_s, u"Jenis"_s, u"Isi Pesan"_s, u"Hasil"_s,
                                     u"Percobaan"_s, u"Keadaan"_s, u"Modem"_s, u"Laporan"_s});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the message column (index 4) stretches; the others keep their content width.
    list->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    list->verticalHeader()->hide();
    footer = named(new QLabel(this), "footer");

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(u"Tanggal :"_s, this));
    filter->addWidget(fromField);
    filter->addWidget(new QLabel(u"S/D"_s, this));
    filter->addWidget(toField);
    filter->addWidget(new QLabel(u"Jenis :"_s, this));
    filter->addWidget(kindField);
    filter->addWidget(new QLabel(u"Keadaan :"_s, this));
    filter->addWidget(stateField);
    filter->addWidget(viewButton);
    filter->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(footer);
    bottom->addStretch();
    bottom->addWidget(closeButton);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->addLayout(filter);
    body->addWidget(list);
    body->addLayout(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(band);
    layout->addLayout(body);

    connect(viewButton, &QPushButton::clicked, this, &SentSmsWindow::reload);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

QString SentSmsWindow::reportTime(const QString &moment) const
{
    // Characters 11 to 18 are read as HH:mm:ss, after a ten-character date and one separator; a
    // shorter or empty moment gives an invalid time and so an empty cell.
    const QTime time = QTime::fromString(moment.mid(11, 8), u"HH:mm:ss"_s);
    return time.isValid() ? m_language.timeText(time) : QString();
}

void SentSmsWindow::reload()
{
    list->setRowCount(0);
    footer->clear();
    QList<SentLog::Listed> rows;
    // A failure here is reported but does not stop the listing; m_language then keeps what it held
    // before.
    reportErrors(m_prompter, this, [&] { m_language = DatabaseLanguage::read(m_connectionName); });
    // An index outside Kinds (for example -1 on an empty box) gives a default pair whose null name
    // lists every kind.
    const QString jenis = Kinds.value(kindField->currentIndex()).first;
    // If the listing fails, the table and footer stay cleared from the steps above.
    if (!reportErrors(m_prompter, this, [&] {
            rows = SentLog::listRange(m_connectionName, fromField->date(), toField->date(), jenis, MaxRows + 1,
                                      stateField->currentIndex() > 0 ? stateField->currentText() : QString());
        }))
        return;
    // With MaxRows at 5000, getting 5001 rows back means there are more; the list is cut to 5000
    // and the footer says so.
    const bool more = rows.size() > MaxRows;
    if (more)
        rows.resize(MaxRows);
    list->setRowCount(int(rows.size()));
    int sent = 0;
    for (int row = 0; row < rows.size(); ++row) {
        const SentLog::Listed &sms = rows.at(row);
        // Only rows with a result code that SentLog accepts are counted; a row with no result yet
        // is not counted.
        if (!sms.hasil.isNull() && SentLog::isAccepted(sms.hasil.toInt()))
            ++sent;
        // Only the message's first line, up to the first CRLF, is shown; a count of zero attempts
        // shows as blank.
        const QStringList cells{sms.tgl.toString(u"dd/MM/yyyy"_s), sms.jam, sms.number, kindWord(sms.jenis),
                                sms.text.section(u"\r\n"_s, 0, 0).trimmed(),
                                // why it was not sent, where the log says (a number no network takes)
                                SentLog::resultText(sms.hasil) + (sms.note.isEmpty() ? QString() : u": "_s + sms.note),
                                sms.attempts > 0 ? QString::number(sms.attempts) : QString(), sms.status, sms.modem,
                                // when the network reported it, written as the database writes times
                                reportTime(sms.reportedAt)};
        for (int column = 0; column < cells.size(); ++column)
            list->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    footer->setText(more ? u"%1 SMS terbaru ditampilkan (ada lebih banyak), %2 terkirim"_s.arg(MaxRows).arg(sent)
                         : u"%1 SMS, %2 terkirim"_s.arg(rows.size()).arg(sent));
}

} // namespace SmsCentre
