/*
 * Lists the incoming SMS logged in tisipesan for a date range, and lets the user delete or print
 * them. buildWindow lays out fixed-position controls; the first showing sets both date fields to
 * today and loads. View reloads with the range as a filter; Hapus SMS deletes the selected rows by
 * key and reloads; Print turns the loaded rows into HTML and prints it. A blank DateField holds
 * NoDate, which fieldDate turns into an invalid QDate, so loadRange drops that end's condition.
 */
#include "smscentre/windows/tfsmsmasuk.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "smscentre/windows/smslogcolumns.h"
#include "widgets/artwork.h"
#include "widgets/gridstyle.h"
#include "widgets/headerband.h"
#include "widgets/lazytablemodel.h"
#include "widgets/named.h"
#include "widgets/prompter.h"
#include "widgets/style.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace SmsCentre {

namespace {

// The date a field holds when it was emptied: its minimum, shown as a blank.
const QDate NoDate(1900, 1, 1);

// Widths handed to GridStyle::apply for the grid's columns, first to last.
const QList<int> ColumnWidths = {43, 76, 82, 110, 289};

// A date field that may be empty. Delete empties it, and so does erasing its text; the drop-down
// calendar of an empty field opens on the current month.
class DateField final : public QDateEdit
{
public:
    // Making NoDate the minimum and giving it a special value text lets QDateEdit show a blank
    // whenever the field holds the minimum.
    DateField(const Clock &clock, QWidget *parent) : QDateEdit(parent), m_clock(clock)
    {
        setDisplayFormat(u"dd/MM/yyyy"_s);
        setCalendarPopup(true);
        setMinimumDate(NoDate);
        setSpecialValueText(u" "_s); // a blank field; an empty text would show the date
        setDate(NoDate);
        // Routes the popup calendar's events to eventFilter, so its Show can be caught.
        calendarWidget()->installEventFilter(this);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only a bare Delete blanks the field; Shift+Delete and the like fall through to
        // QDateEdit. selectAll selects the blank, so the next typed digit replaces it.
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            setDate(NoDate);
            selectAll();
            return;
        }
        // Settling first means an erased text is already NoDate when Enter reaches the default
        // View button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            settleErased();
        QDateEdit::keyPressEvent(event);
    }
    bool focusNextPrevChild(bool next) override
    {
        settleErased();
        // QDateEdit's Tab moves between date sections; the QWidget version moves focus to the next
        // widget instead.
        if (date() == NoDate) // a blank field has no day, month and year for Tab to step through
            return QWidget::focusNextPrevChild(next);
        return QDateEdit::focusNextPrevChild(next);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        settleErased();
        QDateEdit::focusOutEvent(event);
    }
    // Up and Down on an empty field start from today, not from the blank's 1900.
    void stepBy(int steps) override
    {
        settleErased();
        // Example: on a blank field, Up or Down sets today and ignores the step count; only the
        // next press moves a day.
        if (date() == NoDate) {
            setDate(m_clock.now().date());
            return;
        }
        QDateEdit::stepBy(steps);
    }
    StepEnabled stepEnabled() const override
    {
        // At the minimum, QDateEdit would disable stepping down. Enabling both arrows lets either
        // one reach stepBy and start from today.
        if (date() == NoDate)
            return StepUpEnabled | StepDownEnabled;
        return QDateEdit::stepEnabled();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Without this, a blank field's popup would open on January 1900. It only turns the page
        // to today's month; it picks no date.
        if (watched == calendarWidget() && event->type() == QEvent::Show && date() == NoDate) {
            const QDate today = m_clock.now().date();
            calendarWidget()->setCurrentPage(today.year(), today.month());
        }
        return QDateEdit::eventFilter(watched, event);
    }

private:
    // Text erased by hand would otherwise be put back when the field is left.
    void settleErased()
    {
        if (text().trimmed().isEmpty())
            setDate(NoDate);
    }

    const Clock &m_clock;
};

// Places a label at x,y in its parent, with no layout involved. adjustSize sizes it to its text in
// the given font.
QLabel *label(const QString &text, QWidget *parent, const char *name, int x, int y)
{
    auto *l = named(new QLabel(text, parent), name);
    l->move(x, y);
    l->setFont(Style::tahoma(12, true));
    l->adjustSize();
    return l;
}

// An open end of the range prints as "-" in the title of the printout.
QString shownDate(const QDate &date)
{
    return date.isValid() ? date.toString(u"dd/MM/yyyy"_s) : u"-"_s;
}

} // namespace

Tfsmsmasuk::Tfsmsmasuk(const QString &connectionName, Prompter &prompter, const Clock &clock, QWidget *parent)
    : QDialog(parent), m_connectionName(connectionName), m_prompter(prompter), m_clock(clock)
{
    setObjectName(u"fsmsmasuk"_s);
    buildWindow();
}

void Tfsmsmasuk::buildWindow()
{
    setWindowTitle(u"SMS Masuk"_s);
    // Asks for a title bar without the system buttons, so the window is closed through Keluar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size is fixed because every child is placed at an absolute rectangle below.
    setFixedSize(744, 471);
    setWindowIcon(QIcon(QPixmap::fromImage(Artwork::smsIcon(64))));

    new HeaderBand(u"SMS Masuk"_s, u"Pesanara"_s, this);

    // The grey band behind the date fields; autoFillBackground makes it paint its palette's Window
    // colour.
    auto *filter = new QWidget(this);
    filter->setAutoFillBackground(true);
    QPalette band = filter->palette();
    band.setColor(QPalette::Window, Style::headerGrey());
    filter->setPalette(band);
    Label1 = label(u"Tanggal :"_s, filter, "Label1", 10, 8);
    cxDateEdit1 = named(new DateField(m_clock, filter), "cxDateEdit1");
    Label3 = label(u"S/D"_s, filter, "Label3", 152, 32);
    Label2 = label(u"Tanggal :"_s, filter, "Label2", 186, 8);
    cxDateEdit2 = named(new DateField(m_clock, filter), "cxDateEdit2");

    cxGrid1 = named(new QTableView(this), "cxGrid1");
    // The model reads tisipesan and identifies rows by kode; deleteRows uses kode as the key.
    ADOQuery1 = new LazyTableModel(m_connectionName, u"tisipesan"_s, u"kode"_s, smsLogColumns(), this);
    cxGrid1->setModel(ADOQuery1);
    GridStyle::apply(cxGrid1, ColumnWidths);
    cxGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection); // several SMS are deleted at once

    auto *footer = new QWidget(this);
    footer->setStyleSheet(u"background: #e8e8e8;"_s);
    RzBitBtn4 = named(Style::footerButton(u"View"_s, footer), "RzBitBtn4");
    RzBitBtn1 = named(Style::footerButton(u"Hapus SMS"_s, footer), "RzBitBtn1");
    RzBitBtn3 = named(Style::footerButton(u"Print"_s, footer), "RzBitBtn3");
    RzBitBtn2 = named(Style::footerButton(u"Keluar"_s, footer), "RzBitBtn2");
    // Each rectangle is relative to its widget's parent, so the date fields sit inside filter and
    // the buttons inside footer.
    place({{filter, {0, 65, 744, 64}},
           {cxDateEdit1, {10, 28, 130, 24}},
           {cxDateEdit2, {186, 28, 130, 24}},
           {cxGrid1, {0, 129, 744, 282}},
           {footer, {0, 411, 744, 60}},
           {RzBitBtn4, {10, 10, 100, 40}},
           {RzBitBtn1, {116, 10, 100, 40}},
           {RzBitBtn3, {222, 10, 100, 40}},
           {RzBitBtn2, {634, 10, 100, 40}}});
    RzBitBtn4->setDefault(true); // Enter in a date field shows its range

    connect(RzBitBtn4, &QPushButton::clicked, this, &Tfsmsmasuk::RzBitBtn4Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &Tfsmsmasuk::RzBitBtn1Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &Tfsmsmasuk::RzBitBtn3Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &Tfsmsmasuk::RzBitBtn2Click);
}

QDate Tfsmsmasuk::fieldDate(const QDateEdit *field)
{
    const QDate date = field->date();
    // Works for any QDateEdit: holding its own minimum counts as empty.
    return date == field->minimumDate() ? QDate() : date;
}

void Tfsmsmasuk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first showing, so showing the window again keeps the range the
    // user chose.
    if (m_firstShowing(event))
        FormShow();
}

void Tfsmsmasuk::FormShow()
{
    const QDate today = m_clock.now().date();
    // Both ends set to today list only today's SMS.
    cxDateEdit1->setDate(today);
    cxDateEdit2->setDate(today);
    loadRange();
}

// tgl is kept as yyyy-MM-dd text, so the days compare as text; the range includes both end days.
void Tfsmsmasuk::loadRange()
{
    // The range is kept so the printout's title matches what was loaded, even if the fields were
    // edited since.
    m_from = fieldDate(cxDateEdit1);
    m_to = fieldDate(cxDateEdit2);
    QStringList conditions;
    QVariantMap bindings;
    // Example: start on the 1st of a month and end blank gives "tgl >= :tgl1" alone, with no upper
    // bound. When both ends are blank, the condition string is empty.
    if (m_from.isValid()) {
        conditions << u"tgl >= :tgl1"_s;
        bindings.insert(u"tgl1"_s, m_from.toString(Qt::ISODate));
    }
    if (m_to.isValid()) {
        conditions << u"tgl <= :tgl2"_s;
        bindings.insert(u"tgl2"_s, m_to.toString(Qt::ISODate));
    }
    ADOQuery1->setFilter(conditions.join(u" and "_s), bindings);
    reportErrors(m_prompter, this, [this] { ADOQuery1->reload(); }); // a failed load lists nothing
}

void Tfsmsmasuk::RzBitBtn4Click()
{
    loadRange();
}

void Tfsmsmasuk::RzBitBtn1Click()
{
    QList<int> rows;
    // selectedRows yields only rows whose every column is selected.
    for (const QModelIndex &index : cxGrid1->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty()) {
        m_prompter.showInformation(this, u"Pilih dulu SMS yang akan dihapus"_s);
        return;
    }
    if (!m_prompter.confirm(this, u"Anda Yakin Hapus SMS "_s))
        return;
    // The list reloads only when reportErrors reports that the deletion threw nothing.
    if (reportErrors(m_prompter, this, [&] { deleteRows(rows); }))
        loadRange();
}

void Tfsmsmasuk::deleteRows(const QList<int> &rows)
{
    QVariantList keys;
    // Every key is read before anything is deleted, so one unreadable row throws and removes
    // nothing.
    for (const int row : rows) {
        const QVariant key = ADOQuery1->key(row);
        if (!key.isValid())
            throw AppError(ADOQuery1->lastError());
        keys << key;
    }
    // All the deletes share one transaction. It is committed only after every exec has finished,
    // so a throw never reaches commit.
    WriteTransaction transaction(m_connectionName);
    {
        SqlStatement remove(m_connectionName, u"delete from tisipesan where kode = :kode"_s);
        for (const QVariant &key : std::as_const(keys))
            remove.exec({{u"kode"_s, key}}).finish();
    }
    transaction.commit();
}

QString Tfsmsmasuk::printableHtml() const
{
    const int columns = ADOQuery1->columnCount();
    QString html = u"<html><body><h2 align=\"center\">SMS Masuk</h2><p align=\"center\">Tanggal %1 s/d %2</p>"
                   "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>"_s.arg(
                       shownDate(m_from), shownDate(m_to));
    // Headers come from the model, escaped as HTML, so a column's title in print is the grid's
    // title.
    for (int c = 0; c < columns; ++c)
        html += u"<th>%1</th>"_s.arg(ADOQuery1->headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    html += u"</tr></thead>"_s;
    // Only the rows the model holds are printed.
    for (int r = 0; r < ADOQuery1->rowCount(); ++r) {
        html += u"<tr>"_s;
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = ADOQuery1->index(r, c);
            // A cell is right-aligned only when every bit of Qt::AlignRight is set in its
            // alignment role.
            const bool right = (ADOQuery1->data(index, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                                Qt::AlignRight) == Qt::AlignRight;
            html += (right ? u"<td align=\"right\">"_s : u"<td>"_s) +
                    ADOQuery1->data(index).toString().toHtmlEscaped() + u"</td>"_s;
        }
        html += u"</tr>"_s;
    }
    html += u"</table></body></html>"_s;
    return html;
}

void Tfsmsmasuk::RzBitBtn3Click()
{
    // HighResolution lays out at the printer's resolution rather than the screen's.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(u"SMS Masuk"_s);
    QPrintDialog dialog(&printer, this);
    // Cancelling the print dialog prints nothing and leaves the cursor untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor); // a range of months takes a while to lay out
    QTextDocument document;
    // Uses the Tahoma family from Style at 9 points, smaller than on screen.
    document.setDefaultFont(QFont(Style::tahoma(12).family(), 9));
    document.setHtml(printableHtml());
    document.print(&printer); // on pages of the printer's paper, each numbered, the table's header on each
    QGuiApplication::restoreOverrideCursor();
}

void Tfsmsmasuk::RzBitBtn2Click()
{
    // The only way to close, since the title bar is asked to have no close button.
    close();
}

} // namespace SmsCentre
