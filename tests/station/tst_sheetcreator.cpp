/*
 * Tests how SheetCreator makes a month's recap rows (tabsenrekap) and a day's rows (tabsenharian)
 * for the listed students, reading the date from a FixedClock and working through StationQueries
 * on a TestDatabase. Each test starts with a fresh database holding three students, two in VII A
 * and one in VII B, and `cleanup` removes the queries before the database. The tests compare what
 * `missingSheets` offers with what `create` reports and writes. They cover key numbering, a second
 * run, failure inside one level, the database's language for month names, an empty list, a clock
 * set back and a missing table.
 */
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Wednesday 5 June 2024 at the gate.
class TestSheetCreator : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    // Built on the test database's connection name, so it must not outlive `db`.
    std::unique_ptr<StationQueries> queries;
    FixedClock clock{QDateTime(QDate(2024, 6, 5), QTime(6, 30))};
    QList<int> students;

    // A new creator per call. `noSheetsBeforeTheLastDayMade` shows that a creator reads the clock
    // at each call, not only once when it is made.
    SheetCreator creator() { return SheetCreator(*queries, clock); }
    // The month is named as the recap stores it, for example "Juni-2024" in an Indonesian
    // database.
    int recap(const QString &month = u"Juni-2024"_s) { return db->count(u"tabsenrekap"_s, u"bulanthn=?"_s, {month}); }
    // Counts the rows of one day number of June 2024, for example `day(5)` for the 5th.
    int day(int tgl) { return db->count(u"tabsenharian"_s, u"tgl=? and bulanthn='Juni-2024'"_s, {tgl}); }

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>();
        queries = std::make_unique<StationQueries>(db->connectionName());
        students = {db->addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s), db->addStudent(u"1002"_s, u"Budi"_s, u"VII A"_s),
                    db->addStudent(u"1003"_s, u"Citra"_s, u"VII B"_s)};
        // The test object and its clock last across test functions, and some tests move the clock,
        // so each test starts again at 06:30 on 5 June.
        clock.set(QDateTime(QDate(2024, 6, 5), QTime(6, 30)));
    }
    void cleanup()
    {
        // StationQueries uses the database's connection, so it goes first.
        queries.reset();
        db.reset();
    }

    void firstUseInMonth_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("masuk");
        // An "Absensi" sheet starts each student as alpha=1, masuk=0; "Presensi" starts each as
        // masuk=1, alpha=0.
        QTest::newRow("Absensi") << int(SheetKind::AbsentByDefault) << 1 << 0;
        QTest::newRow("Presensi") << int(SheetKind::PresentByDefault) << 0 << 1;
    }
    void firstUseInMonth()
    {
        QFETCH(int, kind);
        QFETCH(int, alpha);
        QFETCH(int, masuk);
        SheetCreator c = creator();
        // Three students and no rows yet, so three recap rows and three day rows are offered.
        QCOMPARE(c.missingSheets().recapRows, 3);
        QCOMPARE(c.missingSheets().dayRows, 3);
        const SheetCreator::Created created = c.create(SheetKind(kind));
        QCOMPARE(created.recapRows, 3);
        QCOMPARE(created.dayRows, 3);
        QVERIFY(!c.missingSheets().any());

        // keys from 1, in the order of the student list (class, then name)
        QCOMPARE(db->joined(u"select kode || ':' || kodeperiode from tabsenrekap order by kode"_s),
                 u"1:%1,2:%2,3:%3"_s.arg(students[0]).arg(students[1]).arg(students[2]));
        // The recap's day columns start empty; t1 to t5 and t31 are checked as samples.
        QCOMPARE(db->count(u"tabsenrekap"_s, u"coalesce(t1,t2,t3,t4,t5,t31) is not null"_s), 0);
        QCOMPARE(
            db->count(
                u"tabsenharian"_s,
                u"tgl=5 and bulanthn='Juni-2024' and tanggal='2024-06-05' and alpha=? and masuk=? "
                "and sakit=0 and izin=0 and ket='' and jam_masuk is null and jam_keluar is null and issms is null"_s,
                {alpha, masuk}),
            3);
        // Day keys also start at 1, so the three rows take 1 to 3.
        QCOMPARE(db->scalar(u"select max(kode) from tabsenharian"_s).toInt(), 3);
    }

    void laterDayAndNewStudents()
    {
        creator().create(SheetKind::AbsentByDefault);
        clock.set(QDateTime(QDate(2024, 6, 6), QTime(6, 30)));
        const int dewi = db->addStudent(u"1004"_s, u"Dewi"_s, u"VII B"_s); // enrolled mid-month
        SheetCreator c = creator();
        // Only Dewi lacks a recap row for June, but all four students lack a row for the 6th.
        QCOMPARE(c.missingSheets().recapRows, 1);
        QCOMPARE(c.missingSheets().dayRows, 4);
        const SheetCreator::Created created = c.create(SheetKind::PresentByDefault);
        QCOMPARE(created.recapRows, 1);
        QCOMPARE(created.dayRows, 4);
        QCOMPARE(recap(), 4);
        QCOMPARE(day(5), 3);
        QCOMPARE(day(6), 4);
        // keys continue after each table's largest
        QCOMPARE(db->scalar(u"select kode from tabsenrekap where kodeperiode=?"_s, {dewi}).toInt(), 4);
        // Day 5 used keys 1 to 3, so day 6's four rows take 4 to 7.
        QCOMPARE(db->scalar(u"select min(kode) from tabsenharian where tgl=6"_s).toInt(), 4);
        QCOMPARE(db->scalar(u"select max(kode) from tabsenharian where tgl=6"_s).toInt(), 7);
    }

    // Rows put in with their keys named (a database copied in, an older program): the keys of the
    // rows made after them continue after the largest, on a server as on a file.
    void keysContinueAfterNamedOnes()
    {
        // The named keys are 500 and 20. The new keys follow the largest (500) and not the last
        // inserted, so they are 501 to 503 rather than 21 to 23.
        db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, masuk) "
                 "values (500, ?, 4, 'Juni-2024', '2024-06-04', 1), (20, ?, 4, 'Juni-2024', '2024-06-04', 1)"_s,
                 {students[0], students[1]});
        creator().create(SheetKind::AbsentByDefault);
        QCOMPARE(db->joined(u"select kode from tabsenharian where tgl = 5 order by kode"_s), u"501,502,503"_s);
    }

    // The sheets go to exactly the students the list shows, keys in the list's order: names and
    // classes in any letter case, a student of last year left out.
    void sheetsFollowTheStudentList()
    {
        // These rows check that letter case in names and classes does not change which students
        // get sheets or their order.
        db->addStudent(u"0999"_s, u"aditya"_s, u"vii a"_s); // the class VII A, whatever the case
        db->addStudent(u"2001"_s, u"Zaki"_s, u"VII A"_s);
        db->addStudent(u"2002"_s, u"zaki"_s, u"VII B"_s);
        db->addStudent(u"2003"_s, u"Ahmad"_s, u"viii c"_s);
        // A placement in another school year, which the student list view leaves out. That is why
        // 3 + 4 added students gives 7 recap rows.
        db->exec(u"insert into tperiode (kodesiswa, kodekelas, kodethnpelajaran) values (1, 1, 1)"_s); // last year
        creator().create(SheetKind::AbsentByDefault);
        const QString listed = db->joined(u"select kodeperiode from qrdaftarsiswa"_s);
        QCOMPARE(db->joined(u"select kodeperiode from tabsenrekap order by kode"_s), listed);
        QCOMPARE(db->joined(u"select kodeperiode from tabsenharian order by kode"_s), listed);
        QCOMPARE(db->count(u"tabsenrekap"_s), 7);
    }

    void keysContinueAfterLargest()
    {
        // Rows of May with keys 41 and 500. Each table continues after its own largest key,
        // whatever the month: recap 42 to 44, day 501 to 503.
        db->exec(u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (41, 99, 'Mei-2024')"_s);
        db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn) values (500, 99, 31, 'Mei-2024')"_s);
        creator().create(SheetKind::AbsentByDefault);
        QCOMPARE(db->joined(u"select kode from tabsenrekap where bulanthn='Juni-2024' order by kode"_s), u"42,43,44"_s);
        QCOMPARE(db->joined(u"select kode from tabsenharian where tgl=5 order by kode"_s), u"501,502,503"_s);
    }

    // A second press, of either kind, leaves the rows of the first as they are.
    void secondRunChangesNothing()
    {
        creator().create(SheetKind::AbsentByDefault);
        // Marks one student's row as arrived, so a second run that rewrote existing rows would
        // change `before`.
        db->exec(u"update tabsenharian set jam_masuk='06:45:00', alpha=0, masuk=1 where kodeperiode=?"_s,
                 {students[1]});
        const QString rows =
            u"select kode || ' ' || kodeperiode || ' ' || tgl || ' ' || coalesce(jam_masuk, '-') || ' ' "
            "|| alpha || ' ' || masuk from tabsenharian order by kode"_s;
        const QString before = db->joined(rows);
        // The second run uses the other kind, which would set other alpha and masuk values if it
        // rewrote rows.
        const SheetCreator::Created again = creator().create(SheetKind::PresentByDefault);
        QCOMPARE(again.recapRows, 0);
        QCOMPARE(again.dayRows, 0);
        QCOMPARE(db->joined(rows), before);
        QCOMPARE(recap(), 3);
    }

    // A failure in the middle of a level leaves that level as it was; the next press completes it.
    void failureLeavesLevelUnchanged_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("recapAfterFailure");
        QTest::newRow("recap level") << u"tabsenrekap"_s << 0;
        QTest::newRow("day level") << u"tabsenharian"_s << 3;
    }
    void failureLeavesLevelUnchanged()
    {
        QFETCH(QString, table);
        QFETCH(int, recapAfterFailure);
        // A trigger rejects the insert for the second student only, in the chosen table, so the
        // failure comes after one row of that level has already gone in.
        db->failWrites(u"fail_second"_s, u"insert"_s, table, u"disk full"_s,
                       u"new.kodeperiode = %1"_s.arg(students[1]));
        QVERIFY_THROWS_EXCEPTION(AppError, creator().create(SheetKind::AbsentByDefault));
        // A recap failure leaves 0 recap rows and stops before the day level. A day failure keeps
        // the 3 recap rows and leaves 0 day rows.
        QCOMPARE(recap(), recapAfterFailure);
        QCOMPARE(day(5), 0);

        db->removeFailure(u"fail_second"_s, table);
        const SheetCreator::Created created = creator().create(SheetKind::AbsentByDefault);
        // The retry makes only what is still missing: 3 recap rows after a recap failure, 0 after
        // a day failure.
        QCOMPARE(created.recapRows, 3 - recapAfterFailure);
        QCOMPARE(created.dayRows, 3);
        QCOMPARE(recap(), 3);
        QCOMPARE(day(5), 3);
        // The rolled-back attempt leaves no duplicate day keys behind.
        QCOMPARE(db->scalar(u"select count(distinct kode) from tabsenharian"_s).toInt(), 3);
    }

    // Two stations on one database, one with English and one with Indonesian settings, make one set
    // of sheets, named in the database's language; marking at either finds them.
    void machinesWithOtherLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("month");
        QTest::newRow("indonesian database") << u"id"_s << u"Juni-2024"_s;
        QTest::newRow("english database") << u"en"_s << u"June-2024"_s;
    }
    void machinesWithOtherLanguages()
    {
        QFETCH(QString, language);
        QFETCH(QString, month);
        // Stores the database's language in the database itself, as opposed to the language of the
        // machine's locale.
        DatabaseLanguage::fromName(language)->write(db->connectionName());
        // A second connection to the same database stands in for a second station.
        TestDatabase::Connection second(db->path());
        StationQueries secondQueries(second.name());
        // Restored before the QCOMPAREs, so a failing comparison, which returns at once, cannot
        // leave a changed default locale for later tests.
        const QLocale saved;

        QLocale::setDefault(QLocale(u"en_US"_s));
        const SheetCreator::Created first = creator().create(SheetKind::AbsentByDefault);
        QLocale::setDefault(QLocale(u"id_ID"_s));
        SheetCreator other(secondQueries, clock);
        // Read under Indonesian settings, this must find the sheets the English-set station made,
        // because both name the month in the database's language.
        const bool missing = other.missingSheets().any();
        const SheetCreator::Created again = other.create(SheetKind::AbsentByDefault);
        const Marking::Outcome marked = Marking(secondQueries, clock).mark(u"1002"_s);
        QLocale::setDefault(saved);

        QCOMPARE(first.recapRows, 3);
        QVERIFY(!missing);
        QCOMPARE(again.recapRows + again.dayRows, 0);
        QCOMPARE(recap(month), 3);
        QCOMPARE(db->count(u"tabsenrekap"_s), 3);
        // Marking finds the existing rows and makes none of its own.
        QVERIFY(marked.kind == Marking::Outcome::Marked && !marked.rowsCreated);
    }

    void emptyStudentList()
    {
        // With no placements the student list is empty: nothing is offered and nothing is made.
        db->exec(u"delete from tperiode"_s);
        SheetCreator c = creator();
        QVERIFY(!c.missingSheets().any());
        const SheetCreator::Created created = c.create(SheetKind::AbsentByDefault);
        QCOMPARE(created.recapRows + created.dayRows, 0);
    }

    // The computer's date set back (by hand, at a restart): no sheets are offered or made for a day
    // before the last one made, in another month too; the day itself, when it comes, is served.
    void noSheetsBeforeTheLastDayMade_data()
    {
        QTest::addColumn<QDate>("back");
        QTest::newRow("the day before") << QDate(2024, 6, 4);
        QTest::newRow("the month before") << QDate(2024, 5, 31);
    }
    void noSheetsBeforeTheLastDayMade()
    {
        QFETCH(QDate, back);
        creator().create(SheetKind::AbsentByDefault);
        // The clock is set back to late on an earlier day, either the 4th or the 31st of May.
        clock.set(QDateTime(back, QTime(23, 59)));
        SheetCreator c = creator();
        // `laterDay` carries the last day sheets were made for, while `any()` stays false.
        QCOMPARE(c.missingSheets().laterDay, QDate(2024, 6, 5));
        QVERIFY(!c.missingSheets().any());
        // Creating for the earlier date throws instead of writing rows dated before 5 June.
        QVERIFY_THROWS_EXCEPTION(AppError, c.create(SheetKind::AbsentByDefault));
        QCOMPARE(db->count(u"tabsenharian"_s, u"tanggal < '2024-06-05'"_s), 0);
        clock.set(QDateTime(QDate(2024, 6, 5), QTime(7, 0)));
        // Back on 5 June the same creator reports no later day.
        QVERIFY(!c.missingSheets().laterDay.isValid());
    }

    void missingTableIsAnError()
    {
        // Both the recap view and its table are removed.
        db->exec(u"drop view QRHitungRekap"_s);
        db->exec(u"drop table tabsenrekap"_s);
        // Both the check and the creation throw AppError, and no day rows are left behind.
        QVERIFY_THROWS_EXCEPTION(AppError, creator().missingSheets());
        QVERIFY_THROWS_EXCEPTION(AppError, creator().create(SheetKind::AbsentByDefault));
        QCOMPARE(day(5), 0);
    }
};

QTEST_GUILESS_MAIN(TestSheetCreator)
#include "tst_sheetcreator.moc"
