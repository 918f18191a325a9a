/*
 * Tests QueryObject and the free functions around it (runQuery, execQuery, listNumber, nextKey)
 * against a scratch database seeded through TestDatabase. A QueryObject is named and may have
 * fields declared before runQuery opens it. Declared fields restrict and type-check what the
 * result exposes, while an undeclared object shows every column. Failures arrive as AppError, and
 * the tested messages begin with the object's name. Signals tell a reopen apart from a move of the
 * current row.
 */
#include "common/apperror.h"
#include "support/testdatabase.h"
#include "widgets/keygen.h"
#include "widgets/queryobject.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestQueryObject : public QObject
{
    Q_OBJECT

private slots:
    void bindingRule_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("error");
        // An empty error means the open must succeed; otherwise it holds the exact AppError text,
        // naming the field and both type names.
        QTest::newRow("present") << u"nama"_s << int(FieldType::Text) << QString();
        // Declared names match result columns regardless of case.
        QTest::newRow("any case") << u"NoInduk"_s << int(FieldType::Text) << QString();
        QTest::newRow("blob") << u"photo_masuk"_s << int(FieldType::Blob) << QString();
        QTest::newRow("missing") << u"alamat"_s << int(FieldType::Text) << u"adosiswa: Field 'alamat' not found"_s;
        QTest::newRow("text as integer")
            << u"nama"_s << int(FieldType::Integer)
            << u"adosiswa: Type mismatch for field 'nama', expecting: Integer actual: WideString"_s;
        QTest::newRow("integer as text")
            << u"kodeperiode"_s << int(FieldType::Text)
            << u"adosiswa: Type mismatch for field 'kodeperiode', expecting: WideString actual: Integer"_s;
    }
    void bindingRule()
    {
        QFETCH(QString, field);
        QFETCH(int, type);
        QFETCH(QString, error);
        TestDatabase db;
        db.addStudent(u"1001"_s, u"Adi Pratama"_s);
        QueryObject q(u"adosiswa"_s, db.connectionName());
        // kodeperiode is declared in every case, so a successful open exposes exactly two fields.
        q.declareField(u"kodeperiode"_s, FieldType::Integer);
        q.declareField(field, FieldType(type), 50);
        QString message;
        try {
            runQuery(q, u"select * from qrdaftarsiswa"_s);
        } catch (const AppError &e) {
            message = e.message();
        }
        QCOMPARE(message, error);
        // A failed binding leaves the object closed.
        QCOMPARE(q.isOpen(), error.isEmpty());
        if (error.isEmpty()) {
            // declared columns only: the rest of the result is not visible
            QCOMPARE(q.fieldNames().size(), 2);
            QVERIFY(!q.hasField(u"hpsms"_s));
            // Reading a column that was not declared throws instead of returning a null value.
            QVERIFY_THROWS_EXCEPTION(AppError, q.value(u"hpsms"_s));
        }
    }

    void undeclaredSeesEveryColumnAndCountsRows()
    {
        TestDatabase db;
        for (int i = 0; i < 12; ++i)
            db.addStudent(QString::number(2000 + i), u"Siswa %1"_s.arg(i, 2, 10, QLatin1Char('0')));
        QueryObject q(u"ADOQuery1"_s, db.connectionName());
        runQuery(q, u"select * from qrdaftarsiswa"_s);
        QCOMPARE(q.recordCount(), 12);
        QVERIFY(q.hasField(u"photo_masuk"_s) && q.hasField(u"kelas"_s));
        // recNo is 1-based; nine next() calls reach record 10.
        QCOMPARE(q.recNo(), 1);
        for (int i = 1; i < 10; ++i)
            q.next();
        QCOMPARE(q.recNo(), 10);
        QCOMPARE(listNumber(q.recNo()), 10);
        QCOMPARE(q.value(u"nama"_s).toString(), u"Siswa 09"_s);
        // listNumber turns a record number into a list number of at least 1: -1, the recNo of an
        // empty result, gives 1.
        QCOMPARE(listNumber(1), 1);
        QCOMPARE(listNumber(-1), 1);
        // An empty result still opens: isOpen, isEmpty and eof all hold, and recNo is -1.
        runQuery(q, u"select * from qrdaftarsiswa where kodeperiode=0"_s);
        QVERIFY(q.isOpen() && q.isEmpty() && q.eof());
        QCOMPARE(q.recNo(), -1);
        QCOMPARE(listNumber(q.recNo()), 1);
    }

    // Bound controls are suspended during the reopen and told once afterwards, error or not; a
    // move of the current row is told as a move, at once.
    void runQueryResumesControls()
    {
        TestDatabase db;
        db.addStudent(u"1001"_s, u"Adi"_s);
        db.addStudent(u"1002"_s, u"Budi"_s);
        QueryObject q(u"adosiswa"_s, db.connectionName());
        QSignalSpy reopened(&q, &QueryObject::reopened);
        QSignalSpy moved(&q, &QueryObject::currentChanged);
        runQuery(q, u"select * from qrdaftarsiswa"_s);
        // Opening emits reopened once; next() and first() each emit currentChanged only.
        QCOMPARE(reopened.count(), 1);
        q.next();
        q.first();
        QCOMPARE(moved.count(), 2);
        QCOMPARE(reopened.count(), 1);

        // A failed reopen closes the object and still emits reopened, so controls show the closed
        // state.
        QVERIFY_THROWS_EXCEPTION(AppError, runQuery(q, u"select * from no_such_table"_s));
        QVERIFY(!q.isOpen());
        QCOMPARE(reopened.count(), 2); // the close is shown: the controls go blank
        q.first();
        QCOMPARE(moved.count(), 3); // not held back: the controls were resumed

        // A declared field missing from the result fails the open the same way, and moves are
        // still reported afterwards.
        q.declareField(u"missing"_s, FieldType::Integer);
        QVERIFY_THROWS_EXCEPTION(AppError, runQuery(q, u"select * from qrdaftarsiswa"_s));
        QVERIFY(!q.isOpen());
        q.first();
        QCOMPARE(moved.count(), 4);
    }

    void execQueryAndQuotes_data()
    {
        QTest::addColumn<QString>("noinduk");
        QTest::newRow("plain") << u"1001"_s;
        QTest::newRow("apostrophe") << u"O'NEIL-7"_s;
        // The value is passed as a bound parameter, so quotes need no escaping and a doubled quote
        // stays two characters.
        QTest::newRow("two quotes") << u"a''b"_s;
    }
    // A text with quotes reaches the statement bound and matches the stored text.
    void execQueryAndQuotes()
    {
        QFETCH(QString, noinduk);
        TestDatabase db;
        db.addStudent(u"other"_s, u"Other"_s);
        // addStudent returns the kodeperiode of the new row, which the result must match below.
        const int p = db.addStudent(noinduk, u"Nur'aini"_s);
        QueryObject q(u"adosiswa"_s, db.connectionName());
        runQuery(q, u"select * from qrdaftarsiswa where noinduk=:noinduk"_s, {{u"noinduk"_s, noinduk}});
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(u"kodeperiode"_s).toInt(), p);

        QueryObject run(u"ADOQuery1"_s, db.connectionName());
        execQuery(run, u"update tsiswa set nama=:nama where noinduk=:noinduk"_s,
                  {{u"nama"_s, u"D'Artagnan"_s}, {u"noinduk"_s, noinduk}});
        QCOMPARE(db.scalar(u"select nama from tsiswa where noinduk=?"_s, {noinduk}).toString(), u"D'Artagnan"_s);
        // execQuery reports a failing statement as AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, execQuery(run, u"update nowhere set x=1"_s));
    }

    void keyGeneration_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty recap") << u"tabsenrekap"_s << QList<int>{} << 1;
        QTest::newRow("empty day sheet") << u"tabsenharian"_s << QList<int>{} << 1;
        // nextKey yields the largest existing kode plus one, whatever the order or gaps: {3, 41,
        // 7} gives 42, and an empty table gives 1.
        QTest::newRow("gaps") << u"tabsenrekap"_s << QList<int>{3, 41, 7} << 42;
        // Table names match regardless of case.
        QTest::newRow("day sheet") << u"TABSENHARIAN"_s << QList<int>{1, 2} << 3;
    }
    void keyGeneration()
    {
        QFETCH(QString, table);
        QFETCH(QList<int>, existing);
        QFETCH(int, expected);
        TestDatabase db;
        for (int kode : existing) {
            // kodeperiode copies kode so each row has its own value; the two tables need different
            // column sets.
            if (table.toLower() == u"tabsenrekap"_s)
                db.exec(u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (?, ?, 'Juni-2024')"_s,
                        {kode, kode});
            else
                db.exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn) values (?, ?, 1, 'Juni-2024')"_s,
                        {kode, kode});
        }
        QueryObject adomax(u"adomax"_s, db.connectionName());
        // adomax declares genkode as an Integer field before nextKey runs on it.
        adomax.declareField(u"genkode"_s, FieldType::Integer);
        QCOMPARE(nextKey(adomax, table), expected);
    }

    void keyGenerationRefusesOtherTables()
    {
        TestDatabase db;
        QueryObject adomax(u"adomax"_s, db.connectionName());
        // A name other than the two key tables is rejected with AppError, and tsiswa can still be
        // counted afterwards.
        QVERIFY_THROWS_EXCEPTION(AppError, nextKey(adomax, u"tsiswa; drop table tsiswa"_s));
        QCOMPARE(db.count(u"tsiswa"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestQueryObject)
#include "tst_queryobject.moc"
