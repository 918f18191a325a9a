/*
 * Checks the incoming-SMS viewer Tfsmsmasuk against five SMS seeded into tisipesan, on 9, 10
 * (twice), 11 and 14 December 2026. Each test shows the window and fills the two date fields as an
 * operator would: a date, or Delete to empty the field. It then presses RzBitBtn4 and reads the
 * rows back from ADOQuery1, which is also cxGrid1's model. The fixed clock gives the window its
 * opening date and the date an emptied field steps to. Further tests cover deletion driven by the
 * recording prompter's answer, read failures, column layout and the HTML printout.
 */
#include "common/clock.h"
#include "smscentre/windows/tfsmsmasuk.h"
#include "support/recordingprompter.h"
#include "support/testdatabase.h"
#include "widgets/lazytablemodel.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <memory>

using namespace Qt::StringLiterals;
using SmsCentre::Tfsmsmasuk;

using DateRange = std::pair<QDate, QDate>; // an invalid date: the field is emptied

namespace {

// A parent's message with characters a printout must keep as typed.
const QString Izin = u"Adi izin, demam & batuk. Terima kasih bu <3"_s;

// All seeded SMS fall in December 2026, so tests name a day by its number only.
QDate dec(int day)
{
    return QDate(2026, 12, day);
}

// What the list shows, by the text of each SMS.
QStringList listed(const Tfsmsmasuk &w)
{
    // Reads the pesan column straight from the model, so the expected lists follow the model's row
    // order.
    QStringList texts;
    for (int row = 0; row < w.ADOQuery1->rowCount(); ++row)
        texts << w.ADOQuery1->value(row, u"pesan"_s).toString();
    return texts;
}

// Takes each cell's text by selecting from its first to its last cursor position, so a cell's
// whole content is compared as typed, including Izin's characters that HTML must escape.
QStringList cells(const QTextTable *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        texts << cursor.selectedText();
    }
    return texts;
}

// Looks only at the root frame's direct children and returns null when there is no table, which
// the caller checks with QVERIFY.
const QTextTable *firstTable(const QTextDocument &document)
{
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    return nullptr;
}

} // namespace

// The SMS parents sent in the week before Saturday 12 December 2026, a day without SMS, and one
// that came on the Monday after.
class TestSmsViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 15, 0))};
    RecordingPrompter prompter;

    std::unique_ptr<Tfsmsmasuk> open()
    {
        auto w = std::make_unique<Tfsmsmasuk>(db->connectionName(), prompter, clock);
        w->show();
        // A window that is not exposed only warns, so the test goes on with its checks instead of
        // failing here.
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("the window was not exposed");
        return w;
    }
    // Puts a range into the date fields as the operator does; an invalid date is emptied with Delete.
    static void enterRange(Tfsmsmasuk &w, const DateRange &range)
    {
        // An invalid date stands for a field the operator emptied, so that field gets a Delete key
        // press; the start field is handled first, then the end field.
        for (auto [field, date] : {std::pair{w.cxDateEdit1, range.first}, std::pair{w.cxDateEdit2, range.second}}) {
            if (date.isValid())
                field->setDate(date);
            else
                QTest::keyClick(field, Qt::Key_Delete);
        }
    }
    static void view(Tfsmsmasuk &w, const DateRange &range)
    {
        enterRange(w, range);
        // RzBitBtn4 rereads the list for the fields' current range.
        QTest::mouseClick(w.RzBitBtn4, Qt::LeftButton);
    }

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>();
        prompter = RecordingPrompter();
        // opening moves the clock, so init puts it back before each test.
        clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 15, 0)));
        // The ? binds Izin so its special characters reach the table unchanged. Rows get kode 1 to
        // 5 in insert order, which deleting reads back.
        db->exec(u"insert into tisipesan (tgl, jam, nohp, pesan, waktusms) values "
                 "('2026-12-09', '07.01.00', '08121', '1001', '26/12/09 07:00:58'), "
                 "('2026-12-10', '06.50.12', '08122', 'REKAP 1002', '26/12/10 06:50:10'), "
                 "('2026-12-10', '17.30.00', '08121', ?, '26/12/10 17:29:57'), "
                 "('2026-12-11', '07.05.33', '08123', '1003', '26/12/11 07:05:30'), "
                 "('2026-12-14', '06.45.00', '08122', 'REKAP 1002', '26/12/14 06:44:59')"_s,
                 {Izin});
    }
    void cleanup() { db.reset(); }

    void opening_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("expected");
        // The 12th has no SMS, so the list opens empty. On the 10th both SMS come in time order,
        // 06.50 before 17.30.
        QTest::newRow("a day without SMS") << dec(12) << QStringList();
        QTest::newRow("a day with two SMS") << dec(10) << QStringList{u"REKAP 1002"_s, Izin};
    }
    void opening()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, expected);
        // The clock's date, not its hour, sets both fields and the opening list.
        clock.set(QDateTime(today, QTime(16, 0)));
        auto w = open();
        QCOMPARE(w->cxDateEdit1->date(), today);
        QCOMPARE(w->cxDateEdit2->date(), today);
        QCOMPARE(listed(*w), expected);
        // The grid shows ADOQuery1 itself, so the rows read from the model are the rows on screen.
        QCOMPARE(w->cxGrid1->model(), w->ADOQuery1);
        QVERIFY(prompter.errors.isEmpty());
    }

    void range_data()
    {
        QTest::addColumn<DateRange>("range");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("start and end on one day") << DateRange{dec(10), dec(10)} << QStringList{u"REKAP 1002"_s, Izin};
        QTest::newRow("several days, both end days included")
            << DateRange{dec(9), dec(11)} << QStringList{u"1001"_s, u"REKAP 1002"_s, Izin, u"1003"_s};
        // A start after the end is not swapped, so nothing is listed.
        QTest::newRow("start after the end") << DateRange{dec(11), dec(9)} << QStringList();
        // An open start takes every SMS up to the end day, from the 9th on.
        QTest::newRow("open start") << DateRange{QDate(), dec(10)} << QStringList{u"1001"_s, u"REKAP 1002"_s, Izin};
        // An open end reaches the SMS of the 14th, which lies after the clock's date.
        QTest::newRow("open end") << DateRange{dec(11), QDate()} << QStringList{u"1003"_s, u"REKAP 1002"_s};
        QTest::newRow("both ends open") << DateRange{QDate(), QDate()}
                                        << QStringList{u"1001"_s, u"REKAP 1002"_s, Izin, u"1003"_s, u"REKAP 1002"_s};
    }
    void range()
    {
        QFETCH(DateRange, range);
        QFETCH(QStringList, expected);
        auto w = open();
        view(*w, range);
        // fieldDate gives an invalid date for an emptied field, so it must equal the entered
        // range, open ends included.
        QCOMPARE(Tfsmsmasuk::fieldDate(w->cxDateEdit1), range.first);
        QCOMPARE(Tfsmsmasuk::fieldDate(w->cxDateEdit2), range.second);
        QCOMPARE(listed(*w), expected);
        QCOMPARE(w->cxGrid1->model()->rowCount(), expected.size());
        QVERIFY(prompter.errors.isEmpty());
    }

    // However the operator empties a field, that end of the range is open.
    void emptyingAField_data()
    {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        // Ctrl+A selects the field's whole text before it is erased.
        const QKeyCombination all(Qt::ControlModifier, Qt::Key_A);
        QTest::newRow("Delete") << QList<QKeyCombination>{Qt::Key_Delete};
        QTest::newRow("all selected, Backspace, Enter")
            << QList<QKeyCombination>{all, Qt::Key_Backspace, Qt::Key_Enter};
        QTest::newRow("all selected, cut, Tab")
            << QList<QKeyCombination>{all, QKeyCombination(Qt::ControlModifier, Qt::Key_X), Qt::Key_Tab};
    }
    void emptyingAField()
    {
        QFETCH(QList<QKeyCombination>, keys);
        auto w = open();
        // An end on the 9th makes the open start visible: only the 9th's SMS is listed.
        w->cxDateEdit2->setDate(dec(9));
        w->cxDateEdit1->setFocus();
        for (const QKeyCombination key : keys)
            QTest::keyClick(w->cxDateEdit1, key.key(), key.keyboardModifiers());
        QCOMPARE(Tfsmsmasuk::fieldDate(w->cxDateEdit1), QDate());
        // The field must show no text, not some placeholder date.
        QCOMPARE(w->cxDateEdit1->text().trimmed(), QString());
        QTest::mouseClick(w->RzBitBtn4, Qt::LeftButton);
        QCOMPARE(listed(*w), QStringList{u"1001"_s});
    }

    // The list of the days 10 and 11 December; the operator selects rows with the mouse, several
    // with Ctrl held, and answers the question.
    void deleting_data()
    {
        // View of the 10th to the 11th lists REKAP 1002, Izin and 1003, so rows 0 and 2 are the
        // first and last.
        QTest::addColumn<QList<int>>("clicked"); // rows, the first without Ctrl
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("listedAfter");
        QTest::addColumn<QStringList>("keptInTable");
        const QString question = u"Anda Yakin Hapus SMS "_s;
        const QStringList all{u"1001"_s, u"REKAP 1002"_s, Izin, u"1003"_s, u"REKAP 1002"_s};
        // Deleting the 10th's REKAP 1002 and 1003 leaves Izin listed. The table keeps kode 1, 3
        // and 5, including the 14th's REKAP 1002 with the same text.
        QTest::newRow("two rows, Yes") << QList<int>{0, 2} << true << QStringList{question} << QStringList{Izin}
                                       << QStringList{u"1001"_s, Izin, u"REKAP 1002"_s};
        QTest::newRow("one row, Yes") << QList<int>{1} << true << QStringList{question}
                                      << QStringList{u"REKAP 1002"_s, u"1003"_s}
                                      << QStringList{u"1001"_s, u"REKAP 1002"_s, u"1003"_s, u"REKAP 1002"_s};
        // Answering No deletes nothing, and the three rows stay listed.
        QTest::newRow("two rows, No") << QList<int>{0, 2} << false << QStringList{question}
                                      << QStringList{u"REKAP 1002"_s, Izin, u"1003"_s} << all;
        // With no row clicked no question is asked; the last check expects an information instead.
        QTest::newRow("nothing selected")
            << QList<int>{} << true << QStringList() << QStringList{u"REKAP 1002"_s, Izin, u"1003"_s} << all;
    }
    void deleting()
    {
        QFETCH(QList<int>, clicked);
        QFETCH(bool, answer);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, listedAfter);
        QFETCH(QStringList, keptInTable);
        auto w = open();
        view(*w, {dec(10), dec(11)});
        for (int i = 0; i < clicked.size(); ++i) {
            // Clicking the centre of the message cell in column 4 selects that row; later clicks
            // add rows to the selection with Ctrl.
            const QRect cell = w->cxGrid1->visualRect(w->ADOQuery1->index(clicked.at(i), 4));
            QTest::mouseClick(w->cxGrid1->viewport(), Qt::LeftButton,
                              i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier, cell.center());
        }
        // Each click must add exactly one whole row.
        QCOMPARE(w->cxGrid1->selectionModel()->selectedRows().size(), clicked.size());
        prompter.confirmAnswer = answer;
        QTest::mouseClick(w->RzBitBtn1, Qt::LeftButton);
        // One question for the whole selection, however many rows it has.
        QCOMPARE(prompter.questions, questions);
        QCOMPARE(listed(*w), listedAfter);
        QStringList kept;
        // A deleted kode gives an empty scalar, which removeAll drops, so kept holds the surviving
        // texts in kode order.
        for (int kode = 1; kode <= 5; ++kode)
            kept << db->scalar(u"select pesan from tisipesan where kode = ?"_s, {kode}).toString();
        kept.removeAll(QString());
        QCOMPARE(kept, keptInTable);
        // Deletion leaves the range fields as they were.
        QCOMPARE(Tfsmsmasuk::fieldDate(w->cxDateEdit1), dec(10));
        QVERIFY(prompter.errors.isEmpty());
        // with nothing selected the operator is told what to do, and nothing is asked
        QCOMPARE(prompter.informations,
                 clicked.isEmpty() ? QStringList{u"Pilih dulu SMS yang akan dihapus"_s} : QStringList());
    }

    // An emptied field steps from today, up or down, not from the blank's year 1900.
    void steppingAnEmptiedField_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("up") << int(Qt::Key_Up);
        QTest::newRow("down") << int(Qt::Key_Down);
    }
    void steppingAnEmptiedField()
    {
        QFETCH(int, key);
        auto w = open();
        w->cxDateEdit1->setFocus();
        QTest::keyClick(w->cxDateEdit1, Qt::Key_Delete);
        QCOMPARE(Tfsmsmasuk::fieldDate(w->cxDateEdit1), QDate());
        QTest::keyClick(w->cxDateEdit1, Qt::Key(key));
        // Up or Down on an emptied field both land on the clock's date.
        QCOMPARE(Tfsmsmasuk::fieldDate(w->cxDateEdit1), clock.now().date());
    }

    // A read that fails is reported, and the list stays empty until a read succeeds again.
    void readFailure_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("table missing") << u"table"_s;
        QTest::newRow("database closed") << u"closed"_s;
    }
    void readFailure()
    {
        QFETCH(QString, fault);
        auto w = open();
        view(*w, {dec(9), dec(11)});
        QCOMPARE(listed(*w).size(), 4);
        // The table goes away by rename or the connection closes, right after a read that listed
        // four rows.
        if (fault == u"table"_s)
            db->exec(u"alter table tisipesan rename to tisipesan_lama"_s);
        else
            db->db().close();

        QTest::mouseClick(w->RzBitBtn4, Qt::LeftButton);
        // The failed read reports exactly one error.
        QCOMPARE(prompter.errors.size(), 1);
        QCOMPARE(w->ADOQuery1->rowCount(), 0);
        // The grid keeps the same, now empty, model and its column width.
        QCOMPARE(w->cxGrid1->model(), w->ADOQuery1);
        QCOMPARE(w->cxGrid1->model()->rowCount(), 0);
        QCOMPARE(w->cxGrid1->columnWidth(2), 82);

        if (fault == u"table"_s) {
            // The fault is undone. The next read lists the four rows again without a new error.
            db->exec(u"alter table tisipesan_lama rename to tisipesan"_s);
        } else {
            QSqlDatabase reopened = db->db();
            QVERIFY(reopened.open());
        }
        QTest::mouseClick(w->RzBitBtn4, Qt::LeftButton);
        QCOMPARE(listed(*w).size(), 4);
        QCOMPARE(prompter.errors.size(), 1);
    }

    void columns()
    {
        auto w = open();
        view(*w, {dec(10), dec(10)});
        // Widths of the first four columns; the message column only has to be at least 289 wide.
        const QList<int> widths{43, 76, 82, 110};
        QStringList headers;
        QStringList secondRow;
        for (int c = 0; c < w->ADOQuery1->columnCount(); ++c) {
            headers << w->ADOQuery1->headerData(c, Qt::Horizontal).toString();
            // Row 1 of the 10th is Izin at 17.30, numbered 2. Dates show as dd/MM/yyyy while times
            // keep their stored dots.
            secondRow << w->ADOQuery1->index(1, c).data().toString();
            if (c < widths.size())
                QCOMPARE(w->cxGrid1->columnWidth(c), widths.at(c));
        }
        QCOMPARE(headers, (QStringList{u"No."_s, u"Tanggal"_s, u"Jam"_s, u"No. HP"_s, u"Isi Pesan"_s}));
        QCOMPARE(secondRow, (QStringList{u"2"_s, u"10/12/2026"_s, u"17.30.00"_s, u"08121"_s, Izin}));
        QVERIFY(w->cxGrid1->columnWidth(4) >= 289);
    }

    void printable_data()
    {
        QTest::addColumn<DateRange>("range");
        QTest::addColumn<QString>("rangeLine");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("one day") << DateRange{dec(10), dec(10)} << u"Tanggal 10/12/2026 s/d 10/12/2026"_s
                                 << QStringList{u"REKAP 1002"_s, Izin};
        // An open end prints as "-".
        QTest::newRow("open start") << DateRange{QDate(), dec(10)} << u"Tanggal - s/d 10/12/2026"_s
                                    << QStringList{u"1001"_s, u"REKAP 1002"_s, Izin};
        QTest::newRow("both ends open") << DateRange{QDate(), QDate()} << u"Tanggal - s/d -"_s
                                        << QStringList{u"1001"_s, u"REKAP 1002"_s, Izin, u"1003"_s, u"REKAP 1002"_s};
        // A range without SMS still prints a table with its header row alone.
        QTest::newRow("no SMS") << DateRange{dec(12), dec(13)} << u"Tanggal 12/12/2026 s/d 13/12/2026"_s
                                << QStringList();
    }
    void printable()
    {
        QFETCH(DateRange, range);
        QFETCH(QString, rangeLine);
        QFETCH(QStringList, texts);
        auto w = open();
        view(*w, range);
        // Dates entered after View are not what the list shows.
        w->cxDateEdit1->setDate(dec(1));
        w->cxDateEdit2->setDate(dec(31));
        QTextDocument document;
        document.setHtml(w->printableHtml());
        // The title and the range line come before the table.
        const QStringList lines = document.toPlainText().split(u'\n');
        QCOMPARE(lines.value(0), u"SMS Masuk"_s);
        QCOMPARE(lines.value(1), rangeLine);
        const QTextTable *table = firstTable(document);
        QVERIFY(table);
        QCOMPARE(table->rows(), 1 + texts.size());
        // headerRowCount 1 makes the header repeat on each printed page.
        QCOMPARE(table->format().headerRowCount(), 1); // repeated on each page
        QCOMPARE(cells(table, 0), (QStringList{u"No."_s, u"Tanggal"_s, u"Jam"_s, u"No. HP"_s, u"Isi Pesan"_s}));
        for (int row = 0; row < texts.size(); ++row) {
            QStringList shown; // as the grid shows the row
            for (int c = 0; c < w->ADOQuery1->columnCount(); ++c)
                shown << w->ADOQuery1->index(row, c).data().toString();
            // Each printed row matches the grid's text cell for cell, so Izin's & and < survive
            // the HTML.
            QCOMPARE(cells(table, 1 + row), shown);
            QCOMPARE(shown.value(4), texts.at(row));
        }
    }
};

QTEST_MAIN(TestSmsViewer)
#include "tst_smsviewer.moc"
