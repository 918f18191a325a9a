#include "common/apperror.h"
#include "support/testdatabase.h"
#include "widgets/queryobject.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Column
{
    const char *name;
    FieldType type;
};

// Opens the statement on a query that declares the columns the windows rely on.
void openDeclared(QueryObject &q, std::initializer_list<Column> columns, const QString &sql,
                  const QVariantMap &bindings = {})
{
    for (const Column &c : columns)
        q.declareField(QString::fromLatin1(c.name), c.type);
    runQuery(q, sql, bindings);
}

QStringList column(const QueryObject &q, const QString &field)
{
    QStringList values;
    for (int i = 0; i < q.recordCount(); ++i)
        values << q.valueAt(i, field).toString();
    return values;
}

} // namespace

class TestViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    int adi = 0, budi = 0, citra = 0;

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>();
        budi = db->addStudent(u"1002"_s, u"Budi"_s, u"VIII A"_s, u"0812"_s);
        adi = db->addStudent(u"A1001"_s, u"Adi"_s, u"VIII A"_s, u"0813"_s, QByteArray("\xff\xd8jpeg"));
        citra = db->addStudent(u"1003"_s, u"Citra"_s, u"VII B"_s, u"0814"_s);
        // an enrolment of last year, which the student list leaves out
        db->exec(u"insert into tperiode (kodesiswa, kodekelas, kodethnpelajaran) values (1, 1, 1)"_s);
        // two days of June: the 3rd and the 4th
        db->exec(
            u"insert into tabsenrekap (kode, kodeperiode, bulanthn, t3, t4, t5) values (1, ?, 'Juni-2024', 1, 1, 0),"
            " (2, ?, 'Juni-2024', NULL, 1, NULL), (3, ?, 'Mei-2024', 1, NULL, NULL)"_s,
            {adi, budi, adi});
        db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, izin, sakit, "
                 u"alpha, ket)"
                 " values (1, ?, 3, 'Juni-2024', '2024-06-03', '06:50:00', 1, 0, 0, 0, ''),"
                 " (2, ?, 3, 'Juni-2024', '2024-06-03', NULL, 0, 0, 1, 0, ''),"
                 " (3, ?, 4, 'Juni-2024', '2024-06-04', '07:01:02', 1, 0, 0, 0, ''),"
                 " (4, ?, 4, 'Juni-2024', '2024-06-04', '06:40:00', 1, 0, 0, 0, ''),"
                 " (5, ?, 5, 'Juni-2024', '2024-06-05', NULL, 0, 1, 0, 0, ''),"
                 " (6, ?, 6, 'Juni-2024', '2024-06-06', NULL, 0, 0, 0, 1, '')"_s,
                 {adi, budi, adi, budi, adi, adi});
    }
    void cleanup() { db.reset(); }

    void studentList()
    {
        QueryObject q(u"adosiswa"_s, db->connectionName());
        openDeclared(q,
                     {{"kodeperiode", FieldType::Integer},
                      {"kodethnpelajaran", FieldType::Integer},
                      {"noinduk", FieldType::Text},
                      {"nama", FieldType::Text},
                      {"kelas", FieldType::Text},
                      {"hpsms", FieldType::Text},
                      {"photo_masuk", FieldType::Blob}},
                     u"select * from qrdaftarsiswa"_s);
        // current school year only, by class, then name
        QCOMPARE(column(q, u"nama"_s), (QStringList{u"Citra"_s, u"Adi"_s, u"Budi"_s}));
        QCOMPARE(column(q, u"kodethnpelajaran"_s), (QStringList{u"2"_s, u"2"_s, u"2"_s}));
        QCOMPARE(q.valueAt(1, u"photo_masuk"_s).toByteArray(), QByteArray("\xff\xd8jpeg"));

        runQuery(q, u"select * from qrdaftarsiswa where kodeperiode=0"_s);
        QCOMPARE(q.recordCount(), 0);
        runQuery(q, u"select * from qrdaftarsiswa where noinduk='a1001'"_s); // letter case does not matter
        QCOMPARE(column(q, u"nama"_s), QStringList{u"Adi"_s});
        runQuery(q, u"select * from qrdaftarsiswa where noinduk like '%100%' or nama like '%100%'"_s);
        QCOMPARE(q.recordCount(), 3);
    }

    void dailyAttendance()
    {
        QueryObject q(u"adoabsen"_s, db->connectionName());
        openDeclared(q,
                     {{"kode", FieldType::Integer},
                      {"noinduk", FieldType::Text},
                      {"nama", FieldType::Text},
                      {"skelas", FieldType::Text},
                      {"tgl", FieldType::Integer},
                      {"bulanthn", FieldType::Text},
                      {"hpsms", FieldType::Text},
                      {"jam_masuk", FieldType::Text},
                      {"jam_keluar", FieldType::Text},
                      {"masuk", FieldType::Integer},
                      {"sakit", FieldType::Integer},
                      {"izin", FieldType::Integer},
                      {"alpha", FieldType::Integer},
                      {"pesan", FieldType::Text}},
                     u"select * from QRAbsenHarian where pesan=:pesan"_s, {{u"pesan"_s, u"a1001"_s}});
        // the keyword is the student number; the latest day comes first
        QCOMPARE(column(q, u"tgl"_s), (QStringList{u"6"_s, u"5"_s, u"4"_s, u"3"_s}));
        QCOMPARE(q.value(u"nama"_s).toString(), u"Adi"_s);
        QCOMPARE(q.value(u"skelas"_s).toString(), u"VIII A"_s);
        QCOMPARE(q.value(u"hpsms"_s).toString(), u"0813"_s);

        // a day's list runs by class, then name, whatever order the rows were made in
        runQuery(q, u"select * from qrabsenharian where tgl=:tgl and bulanthn=:bulan"_s,
                 {{u"tgl"_s, 4}, {u"bulan"_s, u"juni-2024"_s}});
        QCOMPARE(column(q, u"jam_masuk"_s), (QStringList{u"07:01:02"_s, u"06:40:00"_s}));
        QCOMPARE(column(q, u"noinduk"_s), (QStringList{u"A1001"_s, u"1002"_s}));
    }

    void monthlyTotals()
    {
        QueryObject q(u"adorekap"_s, db->connectionName());
        openDeclared(q,
                     {{"noinduk", FieldType::Text},
                      {"nama", FieldType::Text},
                      {"skelas", FieldType::Text},
                      {"hpsms", FieldType::Text},
                      {"totalabsen", FieldType::Integer},
                      {"sakit", FieldType::Float},
                      {"izin", FieldType::Float},
                      {"alpha", FieldType::Float},
                      {"bulanthn", FieldType::Text},
                      {"pesan", FieldType::Text}},
                     u"select * from QRHitungRekap where pesan=:pesan and bulanthn=:bulan"_s,
                     {{u"pesan"_s, u"rekap A1001"_s}, {u"bulan"_s, u"Juni-2024"_s}});
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(u"totalabsen"_s).toInt(), 2); // t3 and t4 hold 1, t5 holds 0
        QCOMPARE(q.value(u"sakit"_s).toDouble(), 0.0);
        QCOMPARE(q.value(u"izin"_s).toDouble(), 1.0);
        QCOMPARE(q.value(u"alpha"_s).toDouble(), 1.0);
        QCOMPARE(q.value(u"pesan"_s).toString(), u"REKAP A1001"_s);

        runQuery(q, u"select * from QRHitungRekap where bulanthn=:bulan"_s, {{u"bulan"_s, u"Juni-2024"_s}});
        QCOMPARE(column(q, u"nama"_s), (QStringList{u"Adi"_s, u"Budi"_s}));
        QCOMPARE(column(q, u"totalabsen"_s), (QStringList{u"2"_s, u"1"_s}));
        QCOMPARE(column(q, u"sakit"_s), (QStringList{u"0"_s, u"1"_s}));

        // the daily keyword never answers the monthly question
        QueryObject daily(u"adoabsen"_s, db->connectionName());
        runQuery(daily, u"select * from qrabsenharian where pesan='REKAP A1001'"_s);
        QCOMPARE(daily.recordCount(), 0);
    }

    void attendanceKeysAreUnique_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("second recap row for a month")
            << u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (99, %1, 'JUNI-2024')"_s;
        QTest::newRow("second day row for a day")
            << u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn) values (99, %1, 3, 'Juni-2024')"_s;
        QTest::newRow("duplicate kode")
            << u"insert into tabsenrekap (kode, kodeperiode, bulanthn) values (1, %1, 'x')"_s;
    }
    void attendanceKeysAreUnique()
    {
        QFETCH(QString, statement);
        QVERIFY_THROWS_EXCEPTION(AppError, db->exec(statement.arg(adi)));
    }

    // The server's layout is the file's: the same tables and views with the same columns in the
    // same order, and every index of the file under the same name.
    void serverLayoutIsTheFilesLayout()
    {
        if (!TestDatabase::onServer())
            QSKIP("compares the run's database server with an SQLite file");
        QTemporaryDir dir;
        TestDatabase file(dir.filePath(u"Hadirama.mdb"_s));
        QSqlQuery objects(file.db());
        QVERIFY(objects.exec(u"select type, name from sqlite_master where name not like 'sqlite_%' "
                             "and type in ('table', 'view', 'index') order by name"_s));
        int compared = 0;
        while (objects.next()) {
            const QString type = objects.value(0).toString();
            const QString name = objects.value(1).toString();
            if (type == u"index"_s) {
                QVERIFY2(db->scalar(u"select count(*) from pg_indexes where indexname = ?"_s, {name}).toInt() == 1,
                         qPrintable(name));
                continue;
            }
            QStringList fileColumns, serverColumns;
            const QSqlRecord fileRecord = file.db().record(name);
            const QSqlRecord serverRecord = db->db().record(name.toLower());
            for (int i = 0; i < fileRecord.count(); ++i)
                fileColumns << fileRecord.fieldName(i).toLower();
            for (int i = 0; i < serverRecord.count(); ++i)
                serverColumns << serverRecord.fieldName(i).toLower();
            QVERIFY2(!fileColumns.isEmpty(), qPrintable(name));
            QCOMPARE(serverColumns, fileColumns);
            ++compared;
        }
        QVERIFY(compared >= 13); // the tables and the three views
    }

    // On the server every lookup the programs make by number, phone, keyword or month key takes an
    // index whatever the letter case, at a school of some size.
    void serverLookupsTakeIndexes_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::newRow("student by number") << u"select * from qrdaftarsiswa where noinduk = 'n1500'"_s;
        QTest::newRow("parent by phone") << u"select * from qrdaftarsiswa where kodethnpelajaran = 2 "
                                            "and hpsms = '0812001500'"_s;
        QTest::newRow("parent by canonical phone") << u"select * from qrdaftarsiswa where kodethnpelajaran = 2 "
                                                      "and hpkanonik = '812001500'"_s;
        QTest::newRow("daily keyword") << u"select * from qrabsenharian where pesan = 'n1500'"_s;
        QTest::newRow("monthly keyword") << u"select * from QRHitungRekap where pesan = 'rekap N1500' "
                                            "and bulanthn = 'juni-2024'"_s;
        QTest::newRow("recap row") << u"select * from tabsenrekap where kodeperiode = 1500 "
                                      "and bulanthn = 'JUNI-2024'"_s;
    }
    void serverLookupsTakeIndexes()
    {
        QFETCH(QString, lookup);
        if (!TestDatabase::onServer())
            QSKIP("the server's plans");
        db->exec(u"insert into tsiswa (kodesiswa, noinduk, nama, hpsms) select 100 + i, 'N' || i, 'Siswa ' || i, "
                 "'0812' || lpad(i::text, 6, '0') from generate_series(1, 3000) i"_s);
        db->exec(u"insert into tperiode (kodeperiode, kodesiswa, kodekelas, kodethnpelajaran) "
                 "select 100 + i, 100 + i, 1, 2 from generate_series(1, 3000) i"_s);
        db->exec(u"insert into tabsenrekap (kodeperiode, bulanthn) select p.kodeperiode, m.bulan from tperiode p "
                 "cross join (values ('Mei-2024'), ('Juni-2024')) m (bulan) where p.kodeperiode > 100"_s);
        db->exec(u"insert into tabsenharian (kodeperiode, tgl, bulanthn, tanggal) select p.kodeperiode, 5, "
                 "'Juni-2024', '2024-06-05' from tperiode p where p.kodeperiode > 100"_s);
        db->exec(u"analyze"_s);
        const QString plan = db->joined(u"explain "_s + lookup, u"\n"_s);
        QVERIFY2(!plan.contains(u"Seq Scan on tsiswa"_s) && !plan.contains(u"Seq Scan on tabsenrekap"_s) &&
                     !plan.contains(u"Seq Scan on tabsenharian"_s) && !plan.contains(u"Seq Scan on tperiode"_s),
                 qPrintable(plan));
        QVERIFY(!db->joined(lookup).isEmpty());
    }

    // A sender is found by the canonical form of the stored numbers in one indexed lookup, on
    // the file as on the server, whatever form the school typed.
    void canonicalPhoneTakesItsIndex()
    {
        db->exec(u"update tsiswa set hpsms = '+62 812-3000-0000' where noinduk = '1002'"_s);
        QCOMPARE(db->joined(u"select nama from qrdaftarsiswa where hpkanonik = '81230000000'"_s), u"Budi"_s);
        QCOMPARE(db->joined(u"select hpsms from qrdaftarsiswa where hpkanonik = '81230000000'"_s),
                 u"+62 812-3000-0000"_s);
        if (TestDatabase::onServer())
            return; // the server's plan: serverLookupsTakeIndexes
        QSqlQuery q(db->db());
        QVERIFY(q.exec(u"explain query plan select * from qrdaftarsiswa where kodethnpelajaran = 2 "
                       "and hpkanonik = '8123'"_s));
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        QVERIFY2(plan.join(u'\n').contains(u"USING INDEX tsiswa_hpkanonik"_s), qPrintable(plan.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestViews)
#include "tst_views.moc"
