#include "common/apperror.h"
#include "common/clock.h"
#include "common/excuses.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Marking::Outcome::Kind)

// Wednesday 5 June 2024, 07:12:34.
class TestMarking : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<StationQueries> queries;
    FixedClock clock{QDateTime(QDate(2024, 6, 5), QTime(7, 12, 34))};
    int adi = 0, maruf = 0;

    Marking marking() { return Marking(*queries, clock); }
    QVariant recapDay(int p, int day = 5)
    {
        return db->scalar(u"select t%1 from tabsenrekap where kodeperiode=? and bulanthn='Juni-2024'"_s.arg(day), {p});
    }
    QString dayRow(int p)
    {
        return db
            ->scalar(u"select coalesce(jam_masuk,'-')||' a'||alpha||' m'||masuk||' s'||sakit||' i'||izin||' k'||ket "
                     "from tabsenharian where kodeperiode=? and tgl=5"_s,
                     {p})
            .toString();
    }

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>();
        queries = std::make_unique<StationQueries>(db->connectionName());
        adi = db->addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s, {}, QByteArray("jpeg"));
        maruf = db->addStudent(u"A'01"_s, u"Ma'ruf"_s, u"VII A"_s);
        db->addStudent(u"1002"_s, u"Budi"_s, u"VII A"_s);
        clock.set(QDateTime(QDate(2024, 6, 5), QTime(7, 12, 34)));
        SheetCreator(*queries, clock).create(SheetKind::AbsentByDefault);
    }
    void cleanup()
    {
        queries.reset();
        db.reset();
    }

    void mark_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("fixture"); // a statement that prepares the case, or empty
        QTest::addColumn<Marking::Outcome::Kind>("kind");
        QTest::addColumn<QString>("recapT5"); // of Adi; "" when unset
        QTest::addColumn<QString>("adiDay");
        const QString unmarked = u"- a1 m0 s0 i0 k"_s;
        const QString marked = u"07.12.34 a0 m1 s0 i0 k"_s;
        QTest::newRow("blank box") << u" \t "_s << QString() << Marking::Outcome::Blank << u""_s << unmarked;
        QTest::newRow("number") << u"1001"_s << QString() << Marking::Outcome::Marked << u"1"_s << marked;
        QTest::newRow("padded number") << u"  1001\r\n"_s << QString() << Marking::Outcome::Marked << u"1"_s << marked;
        QTest::newRow("not found") << u"9999"_s << QString() << Marking::Outcome::NotFound << u""_s << unmarked;
        QTest::newRow("part of a number is not a match")
            << u"100"_s << QString() << Marking::Outcome::NotFound << u""_s << unmarked;
        // a student enrolled after the sheets were made gets his rows as he is marked
        QTest::newRow("no recap row") << u"1001"_s << u"delete from tabsenrekap"_s << Marking::Outcome::Marked << u"1"_s
                                      << marked;
        QTest::newRow("no day row") << u"1001"_s << u"delete from tabsenharian"_s << Marking::Outcome::Marked << u"1"_s
                                    << marked;
        QTest::newRow("neither row") << u"1001"_s << u"delete from tabsenharian; delete from tabsenrekap"_s
                                     << Marking::Outcome::Marked << u"1"_s << marked;
        // arrived after all: an excuse of the day gives way, its note stays
        QTest::newRow("present-by-default row keeps masuk")
            << u"1001"_s << u"update tabsenharian set alpha=0, masuk=1, sakit=1, ket='x'"_s << Marking::Outcome::Marked
            << u"1"_s << u"07.12.34 a0 m1 s0 i0 kx"_s;
    }
    void mark()
    {
        QFETCH(QString, box);
        QFETCH(QString, fixture);
        QFETCH(Marking::Outcome::Kind, kind);
        QFETCH(QString, recapT5);
        QFETCH(QString, adiDay);
        for (const QString &statement : fixture.split(u';', Qt::SkipEmptyParts))
            db->exec(statement);
        const Marking::Outcome outcome = marking().mark(box);
        QCOMPARE(outcome.kind, kind);
        const QVariant t5 = recapDay(adi);
        QCOMPARE(t5.isValid() ? (t5.isNull() ? QString() : t5.toString()) : u"none"_s, recapT5);
        QCOMPARE(dayRow(adi), adiDay);
        // nobody else is touched, and no other day column
        QCOMPARE(db->count(u"tabsenharian"_s, u"jam_masuk is not null and kodeperiode<>?"_s, {adi}), 0);
        QCOMPARE(db->count(u"tabsenrekap"_s, u"coalesce(t4,t6,t1,t31) is not null"_s), 0);
        // the student display holds the looked-up student, or nothing
        QCOMPARE(outcome.photo.isEmpty(), kind != Marking::Outcome::Marked);
        if (kind == Marking::Outcome::Marked) {
            QCOMPARE(outcome.name, u"Adi"_s);
            QCOMPARE(outcome.photo, QByteArray("jpeg"));
            QCOMPARE(outcome.rowsCreated, fixture.startsWith(u"delete"_s));
            // made rows carry the day and month of the marking and continue the keys
            QCOMPARE(db->count(u"tabsenharian"_s,
                               u"kodeperiode=? and tgl=5 and bulanthn='Juni-2024' and "
                               "tanggal='2024-06-05'"_s,
                               {adi}),
                     1);
        }
    }

    void apostropheInNumber()
    {
        QCOMPARE(marking().mark(u"A'01"_s).kind, Marking::Outcome::Marked);
        QCOMPARE(recapDay(maruf).toInt(), 1);
        QCOMPARE(dayRow(maruf), u"07.12.34 a0 m1 s0 i0 k"_s);
    }

    void twiceADayKeepsTheLaterTime()
    {
        marking().mark(u"1001"_s);
        clock.set(QDateTime(QDate(2024, 6, 5), QTime(7, 40, 0)));
        marking().mark(u"1001"_s);
        QCOMPARE(dayRow(adi), u"07.40.00 a0 m1 s0 i0 k"_s);
        QCOMPARE(recapDay(adi).toInt(), 1);
    }

    void dayNumberNamesTheColumn()
    {
        clock.set(QDateTime(QDate(2024, 6, 17), QTime(6, 59, 1)));
        SheetCreator(*queries, clock).create(SheetKind::AbsentByDefault);
        marking().mark(u"1001"_s);
        QCOMPARE(recapDay(adi, 17).toInt(), 1);
        QVERIFY(recapDay(adi, 5).isNull());
        QCOMPARE(db->scalar(u"select jam_masuk from tabsenharian where kodeperiode=? and tgl=17"_s, {adi}).toString(),
                 u"06.59.01"_s);
        QVERIFY(db->scalar(u"select jam_masuk from tabsenharian where kodeperiode=? and tgl=5"_s, {adi}).isNull());
    }

    // A station running over midnight marks the next day in that day's column and keeps the last.
    void nextDayOnTheSameStation()
    {
        marking().mark(u"1001"_s);
        clock.set(QDateTime(QDate(2024, 6, 6), QTime(6, 45, 0)));
        SheetCreator(*queries, clock).create(SheetKind::AbsentByDefault);
        marking().mark(u"1001"_s);
        QCOMPARE(recapDay(adi, 5).toInt(), 1);
        QCOMPARE(recapDay(adi, 6).toInt(), 1);
        QVERIFY(recapDay(adi, 7).isNull());
        QCOMPARE(db->scalar(u"select jam_masuk from tabsenharian where kodeperiode=? and tgl=6"_s, {adi}).toString(),
                 u"06.45.00"_s);
        QCOMPARE(dayRow(adi), u"07.12.34 a0 m1 s0 i0 k"_s);
    }

    // Two students share a number: the first of the list (by class, then name) is marked.
    void severalStudentsForOneNumber()
    {
        const int zaki = db->addStudent(u"2000"_s, u"Zaki"_s, u"VII A"_s);
        const int bagus = db->addStudent(u"2000"_s, u"Bagus"_s, u"VII A"_s);
        SheetCreator(*queries, clock).create(SheetKind::AbsentByDefault);
        marking().mark(u"2000"_s);
        QCOMPARE(recapDay(bagus).toInt(), 1);
        QVERIFY(recapDay(zaki).isNull());
    }

    // The database server cut the connection (it restarted, the network dropped): between two
    // markings, the next opens it afresh and marks; in the middle of a marking's transaction, the
    // marking runs again whole on a new connection. While the server takes no connections the
    // marking fails with both reasons and writes nothing; once it takes them again, it marks.
    void lostServerConnectionIsOpenedAgain_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::newRow("between markings") << u"between"_s;
        QTest::newRow("inside the marking's transaction") << u"inside"_s;
        QTest::newRow("server away for a while") << u"away"_s;
        QTest::newRow("noticed while a statement is freed") << u"freed"_s;
    }
    void lostServerConnectionIsOpenedAgain()
    {
        QFETCH(QString, cut);
        if (!TestDatabase::onServer())
            QSKIP("a connection to a database server");
        const QVariant pid = db->scalar(u"select pg_backend_pid()"_s);
        const QString name = QUrl(db->path()).path().mid(1);
        TestDatabase::Connection other(QString(db->path()).replace(u"/"_s + name + u"?"_s, u"/postgres?"_s));
        QSqlQuery q(QSqlDatabase::database(other.name(), false));
        if (cut == u"inside"_s) {
            // the first update of a day row ends its own connection (a sequence counts outside
            // the transaction, so only the first does)
            db->exec(u"create sequence cuts"_s);
            db->exec(u"create function cut() returns trigger language plpgsql as $$ begin "
                     "if nextval('cuts') = 1 then perform pg_terminate_backend(pg_backend_pid()); end if; "
                     "return new; end $$"_s);
            db->exec(u"create trigger cut before update on tabsenharian for each row execute function cut()"_s);
        } else if (cut == u"freed"_s) {
            // the driver learns of the loss as it frees a prepared statement, not from a statement
            // of ours: the connection is found closed by the next one
            {
                SqlStatement held(db->connectionName(), u"select noinduk from tsiswa where noinduk = :n"_s);
                held.exec({{u"n"_s, u"1001"_s}}).finish();
                QVERIFY(q.exec(u"select pg_terminate_backend(%1)"_s.arg(pid.toInt())) && q.next() &&
                        q.value(0).toBool());
                QTRY_VERIFY(q.exec(u"select count(*) from pg_stat_activity where pid = %1"_s.arg(pid.toInt())) &&
                            q.next() && q.value(0).toInt() == 0);
            }
            QVERIFY(!QSqlDatabase::database(db->connectionName(), false).isOpen());
        } else {
            if (cut == u"away"_s)
                QVERIFY(q.exec(u"alter database %1 with allow_connections false"_s.arg(name)));
            QVERIFY(q.exec(u"select pg_terminate_backend(%1)"_s.arg(pid.toInt())) && q.next() && q.value(0).toBool());
        }
        if (cut == u"away"_s) {
            try {
                marking().mark(u"1001"_s);
                QFAIL("the marking should have failed");
            } catch (const AppError &e) {
                QVERIFY2(e.message().contains(u"terminating connection"_s) &&
                             e.message().contains(u"not currently accepting connections"_s),
                         qPrintable(e.message()));
            }
            QVERIFY(q.exec(u"alter database %1 with allow_connections true"_s.arg(name)));
            QTest::qWait(1100); // a server that stays away is tried again at most once a second
        }
        QCOMPARE(marking().mark(u"1001"_s).kind, Marking::Outcome::Marked);
        QCOMPARE(recapDay(adi).toInt(), 1);
        QCOMPARE(dayRow(adi), u"07.12.34 a0 m1 s0 i0 k"_s);
        QVERIFY(db->scalar(u"select pg_backend_pid()"_s) != pid);
        if (cut == u"inside"_s)
            QCOMPARE(db->scalar(u"select last_value from cuts"_s).toInt(), 2); // cut once, then run again whole
    }

    // Excuses meet the station: one given for a coming day goes into that day's row when its sheets
    // are made, or, when the student is marked before any sheet, stays as the note of a day he came
    // after all; a student excused today who then arrives is present, the note kept.
    void excusesAndTheStation_data()
    {
        QTest::addColumn<bool>("waiting");    // given the day before, else on the day
        QTest::addColumn<bool>("sheetsMade"); // the day's sheets made before the scan
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<QString>("row");
        QTest::newRow("waiting, then the sheets") << true << true << false << u"- a0 m0 s1 i0 kdemam"_s;
        QTest::newRow("waiting, then the sheets and a scan")
            << true << true << true << u"07.20.00 a0 m1 s0 i0 kdemam"_s;
        QTest::newRow("waiting, scanned before any sheet") << true << false << true << u"07.20.00 a0 m1 s0 i0 kdemam"_s;
        QTest::newRow("on the day, then a scan") << false << true << true << u"07.20.00 a0 m1 s0 i0 kdemam"_s;
    }
    void excusesAndTheStation()
    {
        QFETCH(bool, waiting);
        QFETCH(bool, sheetsMade);
        QFETCH(bool, scanned);
        QFETCH(QString, row);
        const QDate thursday(2024, 6, 6);
        const FixedClock given(QDateTime(waiting ? QDate(2024, 6, 5) : thursday, QTime(6, 30)));
        {
            WriteTransaction transaction(db->connectionName());
            const Excuses::Outcome outcome = Excuses::record(
                db->connectionName(), maruf, thursday, Excuses::Kind::Sakit, u"demam"_s, Excuses::Source::Sms, given);
            QCOMPARE(outcome.result, waiting ? Excuses::Outcome::Waiting : Excuses::Outcome::Written);
            transaction.commit();
        }
        clock.set(QDateTime(thursday, QTime(7, 20)));
        if (sheetsMade)
            SheetCreator(*queries, clock).create(SheetKind::AbsentByDefault);
        if (scanned && sheetsMade) // the excuse the office counted gives way, and the journal says so
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^marking: .* arrived at 07.20.00 on 2024-06-06, a day "
                                                               "he was excused \\(sakit\\)"_s));
        if (scanned)
            QCOMPARE(marking().mark(u"A'01"_s).kind, Marking::Outcome::Marked);
        QCOMPARE(db->scalar(u"select coalesce(jam_masuk,'-')||' a'||alpha||' m'||masuk||' s'||sakit||' i'||izin||' k'||"
                            "ket from tabsenharian where kodeperiode=? and tgl=6"_s,
                            {maruf})
                     .toString(),
                 row);
        QCOMPARE(db->count(u"tizin"_s, u"diterapkan = 0"_s), 0);
    }

    // A failure part-way leaves nothing half-done: the recap column is not set without the day row.
    void databaseErrorLeavesNothingHalfDone()
    {
        db->failWrites(u"no_time"_s, u"update"_s, u"tabsenharian"_s, u"disk I/O error"_s);
        try {
            marking().mark(u"1001"_s);
            QFAIL("the marking should have failed");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(u"disk I/O error"_s), qPrintable(e.message()));
        }
        QVERIFY(recapDay(adi).isNull());
        QCOMPARE(dayRow(adi), u"- a1 m0 s0 i0 k"_s);
        db->removeFailure(u"no_time"_s, u"tabsenharian"_s); // Enter again marks the student whole
        QCOMPARE(marking().mark(u"1001"_s).kind, Marking::Outcome::Marked);
        QCOMPARE(recapDay(adi).toInt(), 1);
        QCOMPARE(dayRow(adi), u"07.12.34 a0 m1 s0 i0 k"_s);
    }
};

QTEST_GUILESS_MAIN(TestMarking)
#include "tst_marking.moc"
