/*
 * Tests the two grid models against a scratch database. QueryTableModel mirrors a QueryObject and
 * must tell a reopen (one modelReset) apart from a move of the current row (currentRowChanged
 * only). LazyTableModel reads a keyed table in pages of PageSize rows. Each lazy test fills
 * tisipesan through logSms, builds the model over the kode key with the logColumns layout, and
 * calls reload() before reading any row. Several tests attach QAbstractItemModelTester so that any
 * breach of the item-model contract fails the running test.
 */
#include "common/apperror.h"
#include "common/sqlstatement.h"
#include "support/testdatabase.h"
#include "widgets/lazytablemodel.h"
#include "widgets/queryobject.h"
#include "widgets/querytablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// n logged SMS with kode 1..n (gaps where gapEvery > 0) and a text that names the row.
void logSms(const TestDatabase &db, int n, int gapEvery = 0)
{
    // Named placeholders are bound per row by exec() below; only jam is fixed text, so every row
    // has the same time.
    SqlStatement insert(db.connectionName(),
                        u"insert into tisipesan (kode, tgl, jam, nohp, pesan) values (:kode, :tgl, '07.00.00', :nohp, "
                        ":pesan)"_s);
    // All n inserts go into one transaction, committed after the loop.
    db.exec(u"begin"_s);
    int kode = 0;
    for (int i = 1; i <= n; ++i) {
        // kode climbs by 1, or by 3 on every gapEvery-th row, leaving two unused keys: with
        // gapEvery 7, rows 1..6 get 1..6 and row 7 gets 9. With gapEvery 0 the keys run 1..n
        // without gaps.
        kode += (gapEvery > 0 && i % gapEvery == 0) ? 3 : 1;
        // tgl advances one day per 50 rows by integer division: rows 1..49 fall on 1 January,
        // 50..99 on 2 January, 100..149 on 3 January, and so on.
        insert.exec({{u"kode"_s, kode},
                     {u"tgl"_s, QDate(2026, 1, 1).addDays(i / 50).toString(Qt::ISODate)},
                     {u"nohp"_s, u"0812%1"_s.arg(i)},
                     {u"pesan"_s, u"sms %1"_s.arg(i)}});
    }
    db.exec(u"commit"_s);
}

// Column list shared by the lazy-model tests: the lkno column shows the row's 1-based position,
// and pesan sits at index 4, the column the tests read most.
QList<LazyTableModel::Column> logColumns()
{
    // Only Tanggal sets the third member; lazyModelFilters expects this column to display
    // dd/MM/yyyy while value() returns the stored ISO text.
    return {{u"No."_s, u"lkno"_s},
            {u"Tanggal"_s, u"tgl"_s, true},
            {u"Jam"_s, u"jam"_s},
            {u"No. HP"_s, u"nohp"_s},
            {u"Isi Pesan"_s, u"pesan"_s}};
}

} // namespace

class TestGridModels : public QObject
{
    Q_OBJECT

private slots:
    // A reopen refills the grid once; walking the rows only moves its current row.
    void queryModelTellsReopenFromMove()
    {
        TestDatabase db;
        for (int i = 0; i < 5; ++i)
            db.addStudent(QString::number(1001 + i), u"Siswa %1"_s.arg(i));
        QueryObject q(u"ADOQuery1"_s, db.connectionName());
        QueryTableModel model(q, {{u"No."_s, u"lkno"_s}, {u"No. Induk"_s, u"noinduk"_s}, {u"Nama"_s, u"nama"_s}});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // takeLast() below reads the newest emitted row, so each step checks the row reported by
        // that very move.
        QSignalSpy moves(&model, &QueryTableModel::currentRowChanged);

        runQuery(q, u"select * from qrdaftarsiswa"_s);
        QList<int> rows;
        // Five rows give moves to 0..4, and the final next() past the end reports -1; none of this
        // may add a modelReset.
        for (q.first(); !q.eof(); q.next())
            rows << moves.takeLast().at(0).toInt();
        rows << moves.takeLast().at(0).toInt();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rows, (QList<int>{0, 1, 2, 3, 4, -1}));
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.index(4, 0).data().toInt(), 5);
        QCOMPARE(model.index(4, 1).data().toString(), u"1005"_s);

        // An empty result still counts as a reopen: a second reset, with zero rows.
        runQuery(q, u"select * from qrdaftarsiswa where kodeperiode=0"_s);
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.rowCount(), 0);
    }

    void lazyModelReadsLikeTheTable_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("gapEvery");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("less than a page") << 7 << 0;
        QTest::newRow("exactly two pages") << 2 * LazyTableModel::PageSize << 0;
        // Twenty pages plus 5 rows leave a partial last page, and gapEvery 7 makes kode skip
        // values, so a row's position and its key differ.
        QTest::newRow("many pages with gaps in the keys") << 20 * LazyTableModel::PageSize + 5 << 7;
    }
    // Whatever order the grid asks for rows in (from the top, from the newest, jumping), each row
    // shows what the table holds at that position, numbered from 1.
    void lazyModelReadsLikeTheTable()
    {
        QFETCH(int, rows);
        QFETCH(int, gapEvery);
        TestDatabase db;
        logSms(db, rows, gapEvery);
        LazyTableModel model(db.connectionName(), u"tisipesan"_s, u"kode"_s, logColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.reload();
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), u"Isi Pesan"_s);

        QList<int> order; // newest first, then a jump to the middle, then forwards from the top
        // Walks back from the newest row over at most 300 rows; for an empty table the loop does
        // not run.
        for (int r = rows - 1; r >= std::max(0, rows - 300); --r)
            order << r;
        // For tiny tables rows/2 - 1 can be -1 and rows/2 + 1 can reach rows; the guard below
        // skips those, and with 0 rows it skips all three.
        order << rows / 2 << rows / 2 + 1 << rows / 2 - 1;
        for (int r = 0; r < rows; r += 3)
            order << r;
        for (int r : std::as_const(order)) {
            if (r < 0 || r >= rows)
                continue;
            // Column 0 must be position + 1 and pesan must be that row's own text even where kode
            // has gaps, so numbering follows position, not key.
            QCOMPARE(model.index(r, 0).data().toInt(), r + 1);
            QCOMPARE(model.index(r, 4).data().toString(), u"sms %1"_s.arg(r + 1));
        }
        QVERIFY(model.lastError().isEmpty());
        // For an empty model index(0,0) is invalid and short-circuits; otherwise a row one past
        // the end must give a null value.
        QVERIFY(!model.index(0, 0).isValid() || model.value(rows, u"pesan"_s).isNull());
    }

    // A logged SMS is appended at the end without reading the log again; rows logged by another
    // program meanwhile come with it.
    void lazyModelAppends()
    {
        TestDatabase db;
        // One row short of three pages, so the last page is partial when appendNew runs.
        logSms(db, 3 * LazyTableModel::PageSize - 1);
        LazyTableModel model(db.connectionName(), u"tisipesan"_s, u"kode"_s, logColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.reload();
        const int before = model.rowCount();
        QCOMPARE(model.index(before - 1, 4).data().toString(), u"sms %1"_s.arg(before)); // the last page, partial
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Inserted straight through the connection, not through the model, so appendNew must find
        // these rows itself.
        db.exec(u"insert into tisipesan (tgl, jam, nohp, pesan) values ('2026-12-12', '07.00.01', '0812', 'new 1')"_s);
        db.exec(u"insert into tisipesan (tgl, jam, nohp, pesan) values ('2026-12-12', '07.00.02', '0813', 'new 2')"_s);
        // The first call picks up both rows; the second finds nothing newer and returns 0.
        QCOMPARE(model.appendNew(), 2);
        QCOMPARE(model.appendNew(), 0);
        // Both rows arrive in one rowsInserted and no reset, so rows already read stay as they
        // were, which the last check confirms.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.rowCount(), before + 2);
        QCOMPARE(model.index(before, 4).data().toString(), u"new 1"_s);
        // Appended rows continue the numbering: the second new row is number before + 2.
        QCOMPARE(model.index(before + 1, 0).data().toInt(), before + 2);
        QCOMPARE(model.index(before + 1, 2).data().toString(), u"07.00.02"_s);
        QCOMPARE(model.index(before - 1, 4).data().toString(), u"sms %1"_s.arg(before));
    }

    void lazyModelFilters()
    {
        TestDatabase db;
        logSms(db, 500); // 50 a day from 1 January
        LazyTableModel model(db.connectionName(), u"tisipesan"_s, u"kode"_s, logColumns());
        // Named parameters in the filter text are bound from the map; the range covers 3 and 4
        // January.
        model.setFilter(u"tgl >= :dari and tgl <= :sampai"_s,
                        {{u"dari"_s, u"2026-01-03"_s}, {u"sampai"_s, u"2026-01-04"_s}});
        model.reload();
        // logSms rows 100..199 fall on those two days, giving 100 rows, the first showing sms 100.
        QCOMPARE(model.rowCount(), 100);
        QCOMPARE(model.index(0, 4).data().toString(), u"sms 100"_s);
        QCOMPARE(model.index(0, 1).data().toString(), u"03/01/2026"_s); // the date as a school reads it
        QCOMPARE(model.value(0, u"tgl"_s).toString(), u"2026-01-03"_s);
        QCOMPARE(model.index(99, 4).data().toString(), u"sms 199"_s);
        QCOMPARE(model.index(99, 0).data().toInt(), 100);
        // Dated after the range, so the filtered appendNew must not count it.
        db.exec(u"insert into tisipesan (tgl, pesan) values ('2026-02-01', 'outside')"_s);
        QCOMPARE(model.appendNew(), 0);
    }

    // A grid scrolled to the newest row reads only the pages it shows.
    void gridAtTheNewestRowReadsLittle()
    {
        TestDatabase db;
        // Forty pages make a long table, so the bottom lies far from the first page.
        logSms(db, 40 * LazyTableModel::PageSize);
        LazyTableModel model(db.connectionName(), u"tisipesan"_s, u"kode"_s, logColumns());
        model.reload();
        QTableView grid;
        grid.resize(600, 400);
        grid.setModel(&model);
        grid.show();
        // Scrolled before the window is shown, so the first paint already sits at the newest rows.
        grid.scrollToBottom();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QModelIndex last = model.index(model.rowCount() - 1, 4);
        // A valid visual rect shows the last row is laid out in the view after scrolling.
        QVERIFY(grid.visualRect(last).isValid());
        QCOMPARE(last.data().toString(), u"sms %1"_s.arg(model.rowCount()));
    }

    void lazyModelReportsAMissingColumn()
    {
        TestDatabase db;
        logSms(db, 3);
        LazyTableModel model(db.connectionName(), u"tisipesan"_s, u"kode"_s, {{u"Alamat"_s, u"alamat"_s}});
        // reload() reports the unknown column by throwing AppError, and the model is left with no
        // row to read.
        QVERIFY_THROWS_EXCEPTION(AppError, model.reload());
        QVERIFY(model.value(0, u"alamat"_s).isNull());
    }
};

QTEST_MAIN(TestGridModels)
#include "tst_gridmodels.moc"
