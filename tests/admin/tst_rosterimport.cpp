/*
 * Tests of the roster import, which runs from CSV bytes through CsvFile::parse and
 * Roster::interpret into RosterImport::run against a TestDatabase, with ImportOptions choosing the
 * year, a dry run, dates and a photo folder. The helpers seed enrolments from pipe-separated
 * strings and read the database back in the same form, so each table-driven case can compare the
 * whole state before and after the import. The cases check the summary line, the notes, the
 * refusing problems, the written flag, the current year, the phone warnings, unplaced and leaving
 * students, and the photos with their stored JPEG size.
 */
#include "admin/csvfile.h"
#include "admin/rosterfile.h"
#include "admin/rosterimport.h"
#include "common/apperror.h"
#include "support/testdatabase.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Seeds enrolments written "year|number|name|class|phone"; rows with the same number and name
// are one student (tsiswa), enrolled in each year named.
void seed(TestDatabase &db, const QStringList &rows)
{
    // Each row needs all five fields, even when the phone is empty ("2026/2027|1002|Budi|VII B|"),
    // or f.at(4) reads past the list.
    for (const QString &row : rows) {
        const QStringList f = row.split(u'|');
        // The year is only looked up, never inserted, so a seeded year name must already exist in
        // tthnpelajaran.
        const QVariant year =
            db.scalar(u"SELECT kodethnpelajaran FROM tthnpelajaran WHERE namathnpelajaran = ?"_s, {f.at(0)});
        // A class is inserted only the first time its name appears, so rows that share a class
        // share one kodekelas.
        if (!db.scalar(u"SELECT 1 FROM tkelas WHERE namakelas = ?"_s, {f.at(3)}).isValid())
            db.exec(u"INSERT INTO tkelas (namakelas) VALUES (?)"_s, {f.at(3)});
        const QVariant kelas = db.scalar(u"SELECT kodekelas FROM tkelas WHERE namakelas = ?"_s, {f.at(3)});
        // A student is matched on number and name together, so the same number with another name
        // makes a second tsiswa row; the shared-number cases rely on this.
        QVariant siswa =
            db.scalar(u"SELECT kodesiswa FROM tsiswa WHERE noinduk = ? AND nama = ?"_s, {f.at(1), f.at(2)});
        if (!siswa.isValid()) {
            db.exec(u"INSERT INTO tsiswa (noinduk, nama, hpsms) VALUES (?, ?, ?)"_s,
                    {f.at(1), f.at(2), f.at(4).isEmpty() ? QVariant() : QVariant(f.at(4))});
            // The newest key is taken as the one just inserted, which gives s1, s2 … in seed
            // order, as the expected strings assume.
            siswa = db.scalar(u"SELECT max(kodesiswa) FROM tsiswa"_s);
        }
        // Every seed row adds one enrolment, so the kodeperiode values p1, p2 … follow the order
        // of the rows.
        db.exec(u"INSERT INTO tperiode (kodesiswa, kodekelas, kodethnpelajaran) VALUES (?, ?, ?)"_s,
                {siswa, kelas, year});
    }
}

// Every enrolment as "year|number|name|class|phone|s<kodesiswa>|p<kodeperiode>".
QStringList enrolments(const TestDatabase &db)
{
    QSqlQuery q(db.db());
    // Sorting by year name, number and then student key keeps the list stable, even for two
    // students who share a number.
    q.exec(u"SELECT y.namathnpelajaran, s.noinduk, s.nama, k.namakelas, coalesce(s.hpsms, ''), s.kodesiswa, "
           "p.kodeperiode FROM tperiode p JOIN tsiswa s ON s.kodesiswa = p.kodesiswa "
           "JOIN tkelas k ON k.kodekelas = p.kodekelas "
           "JOIN tthnpelajaran y ON y.kodethnpelajaran = p.kodethnpelajaran "
           "ORDER BY y.namathnpelajaran, s.noinduk, s.kodesiswa"_s);
    QStringList rows;
    // For example "2026/2027|1001|Adi|VII A|0811|s1|p1": the five text fields fill %1 to %5, and
    // the two keys then fill %6 and %7.
    while (q.next())
        rows << u"%1|%2|%3|%4|%5|s%6|p%7"_s
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString())
                    .arg(q.value(5).toInt())
                    .arg(q.value(6).toInt());
    return rows;
}

// The name of the year that the tsthnpelajaran row with kode 1 points to, or an empty string when
// there is no such row.
QString currentYear(const TestDatabase &db)
{
    return db
        .scalar(u"SELECT y.namathnpelajaran FROM tsthnpelajaran c JOIN tthnpelajaran y "
                "ON y.kodethnpelajaran = c.kodethnpelajaran WHERE c.kode = 1"_s)
        .toString();
}

// Encodes an image as JPEG in memory, so a photo can be seeded and compared as bytes.
QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// An ellipse filling the middle half of the width on a transparent ground; for 300x400 it spans x
// 75 to 225, which leaves the corners transparent for photoSize to check.
QImage portrait(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(QPoint(0, 0), size).adjusted(size.width() / 4, 0, -size.width() / 4, 0));
    return image;
}

// The semicolon-separated header with a phone column; some cases write a lower-case header of
// their own, or one without the phone column.
const QByteArray Header = "No. Induk;Nama;Kelas;HP\n";

} // namespace

class TestRosterImport : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        // before are seed rows for seed(), and after lists enrolments() rows in the same form; an
        // empty after means the database must equal the seeded state.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QString>("summary"); // empty when the import is refused
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QStringList>("after"); // empty: as before
        QTest::addColumn<QString>("current");

        const QString y = u"2026/2027"_s;
        // Seed strings reused across cases; each expected row appends
        // "|s<kodesiswa>|p<kodeperiode>".
        const QString adi = u"2026/2027|1001|Adi|VII A|0811"_s;
        const QString budi = u"2026/2027|1002|Budi|VII B|"_s;
        // On an empty database the two file rows become students s1 and s2 with enrolments p1 and
        // p2.
        QTest::newRow("new students")
            << QStringList{} << (Header + "1001;Adi;VII A;0811\n1002;Budi;VII B;\n") << y << false
            << u"2 new, 0 re-enrolled, 0 updated, 0 moved class, 0 not in the file, 0 unchanged"_s << QStringList{}
            << QStringList{adi + u"|s1|p1"_s, budi + u"|s2|p2"_s} << y;
        QTest::newRow("name and phone change in the same row")
            << QStringList{adi} << (Header + "1001;Adi Pratama;VII A;0812\n") << y << false
            << u"0 new, 0 re-enrolled, 1 updated, 0 moved class, 0 not in the file, 0 unchanged"_s
            << QStringList{u"line 2 (1001): name 'Adi' -> 'Adi Pratama', phone 0811 -> 0812"_s}
            << QStringList{u"2026/2027|1001|Adi Pratama|VII A|0812|s1|p1"_s} << y;
        // A class change updates Adi's existing enrolment p1 rather than enrolling him again.
        QTest::newRow("a move keeps the enrolment")
            << QStringList{adi, budi} << (Header + "1001;Adi;VII B;0811\n1002;Budi;VII B;\n") << y << false
            << u"0 new, 0 re-enrolled, 0 updated, 1 moved class, 0 not in the file, 1 unchanged"_s
            << QStringList{u"line 2 (1001): Adi moves from VII A to VII B"_s}
            << QStringList{u"2026/2027|1001|Adi|VII B|0811|s1|p1"_s, budi + u"|s2|p2"_s} << y;
        QTest::newRow("a move to a class the file adds")
            << QStringList{adi} << (Header + "1001;Adi;VII C;0811\n") << y << false
            << u"0 new, 0 re-enrolled, 0 updated, 1 moved class, 0 not in the file, 0 unchanged"_s
            << QStringList{u"line 2 (1001): Adi moves from VII A to VII C"_s}
            << QStringList{u"2026/2027|1001|Adi|VII C|0811|s1|p1"_s} << y;
        // A student who is absent from the file is only reported; after is empty, so nothing in
        // the database changes.
        QTest::newRow("students missing from the file stay")
            << QStringList{adi, budi} << (Header + "1001;Adi;VII A;0811\n") << y << false
            << u"0 new, 0 re-enrolled, 0 updated, 0 moved class, 1 not in the file, 1 unchanged"_s
            << QStringList{u"not in the file: 1002 Budi (VII B), kept"_s} << QStringList{} << y;
        // The rows come in another order than the seed, and every student still counts as
        // unchanged.
        QTest::newRow("a second import changes nothing")
            << QStringList{adi, budi} << (Header + "1002;Budi;VII B;\n1001;Adi;VII A;0811\n") << y << false
            << u"0 new, 0 re-enrolled, 0 updated, 0 moved class, 0 not in the file, 2 unchanged"_s << QStringList{}
            << QStringList{} << y;
        // "a7" matches number "A7" and "vii a" matches class "VII A", so the row counts as
        // unchanged.
        QTest::newRow("number and class in another case")
            << QStringList{u"2026/2027|A7|Adi|VII A|"_s} << QByteArray("noinduk;nama;kelas\na7;Adi;vii a\n") << y
            << false << u"0 new, 0 re-enrolled, 0 updated, 0 moved class, 0 not in the file, 1 unchanged"_s
            << QStringList{} << QStringList{} << y;
        // The student from 2025/2026 keeps s1 and gains a second enrolment p2 in the new class for
        // 2026/2027.
        QTest::newRow("last year's student is enrolled again")
            << QStringList{u"2025/2026|1001|Adi|VII A|0811"_s} << (Header + "1001;Adi;VIII A;0811\n") << y << false
            << u"0 new, 1 re-enrolled, 0 updated, 0 moved class, 0 not in the file, 0 unchanged"_s << QStringList{}
            << QStringList{u"2025/2026|1001|Adi|VII A|0811|s1|p1"_s, u"2026/2027|1001|Adi|VIII A|0811|s1|p2"_s} << y;
        // With no phone column at all, the stored 0811 stays; compare the next case, where an
        // empty cell clears it.
        QTest::newRow("without a phone column the phones stay")
            << QStringList{adi} << QByteArray("noinduk;nama;kelas\n1001;Adi;VII A\n") << y << false
            << u"0 new, 0 re-enrolled, 0 updated, 0 moved class, 0 not in the file, 1 unchanged"_s << QStringList{}
            << QStringList{} << y;
        QTest::newRow("an empty phone cell clears the phone")
            << QStringList{adi} << (Header + "1001;Adi;VII A;\n") << y << false
            << u"0 new, 0 re-enrolled, 1 updated, 0 moved class, 0 not in the file, 0 unchanged"_s
            << QStringList{u"line 2 (1001): phone 0811 -> none"_s} << QStringList{u"2026/2027|1001|Adi|VII A||s1|p1"_s}
            << y;
        // Importing into 2027/2028 creates that year and re-enrols Adi there, while the current
        // year stays 2026/2027.
        QTest::newRow("a new year is made but not made current")
            << QStringList{adi} << (Header + "1001;Adi;VIII A;0811\n") << u"2027/2028"_s << false
            << u"0 new, 1 re-enrolled, 0 updated, 0 moved class, 0 not in the file, 0 unchanged"_s << QStringList{}
            << QStringList{adi + u"|s1|p1"_s, u"2027/2028|1001|Adi|VIII A|0811|s1|p2"_s} << y;
        // Number 1001 appears twice with different names, so the whole file is refused, including
        // the valid move on its first row.
        QTest::newRow("problems in the file write nothing")
            << QStringList{adi} << (Header + "1001;Adi;VII B;0811\n1003;Citra;VII A;\n1001;Ani;VII A;\n") << y << false
            << QString() << QStringList{} << QStringList{} << y;
        // The database already has two 2026/2027 students numbered 1001, so the file is refused
        // even though its rows look valid.
        QTest::newRow("a number two students of the year share writes nothing")
            << QStringList{adi, u"2026/2027|1001|Ani|VII B|"_s} << (Header + "1001;Adi;VII A;0811\n1004;Dewi;IX A;\n")
            << y << false << QString() << QStringList{} << QStringList{} << y;
        // The dry run yields the same counts and notes as a real import would; the move note
        // already uses the new name "Adi P", but written is false and the database stays as
        // seeded.
        QTest::newRow("a dry run writes nothing")
            << QStringList{adi, budi} << (Header + "1001;Adi P;VII B;0811\n1003;Citra;IX A;\n") << y << true
            << u"1 new, 0 re-enrolled, 1 updated, 1 moved class, 1 not in the file, 0 unchanged"_s
            << QStringList{u"line 2 (1001): name 'Adi' -> 'Adi P'"_s,
                           u"line 2 (1001): Adi P moves from VII A to VII B"_s,
                           u"not in the file: 1002 Budi (VII B), kept"_s}
            << QStringList{} << y;
    }
    // The enrolments and the counts of classes and years are taken before the import, so that a
    // refused or dry run can be shown to leave no trace.
    void rules()
    {
        QFETCH(QStringList, before);
        QFETCH(QByteArray, csv);
        QFETCH(QString, year);
        QFETCH(bool, dryRun);
        QFETCH(QString, summary);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, after);
        QFETCH(QString, current);

        TestDatabase db;
        seed(db, before);
        const QStringList seeded = enrolments(db);
        const int classes = db.count(u"tkelas"_s);
        const int years = db.count(u"tthnpelajaran"_s);

        ImportOptions options;
        options.year = year;
        options.dryRun = dryRun;
        const ImportResult result =
            RosterImport(db.connectionName()).run(Roster::interpret(CsvFile::parse(csv)), options);

        // An empty expected summary marks a refused import, which must report at least one
        // problem.
        if (summary.isEmpty()) {
            QVERIFY(!result.problems.isEmpty());
        } else {
            QCOMPARE(result.problems.size(), 0);
            QCOMPARE(result.summary(), summary);
        }
        QCOMPARE(result.notes, notes);
        // written may be true only for an accepted import that is not a dry run.
        QCOMPARE(result.written, summary.isEmpty() || dryRun ? false : true);
        QCOMPARE(enrolments(db), after.isEmpty() ? seeded : after);
        // Without a write, no class or year the file would add (VII C, 2027/2028) may be left
        // behind either.
        if (!result.written) {
            QCOMPARE(db.count(u"tkelas"_s), classes);
            QCOMPARE(db.count(u"tthnpelajaran"_s), years);
        }
        QCOMPARE(currentYear(db), current);
    }

    // A phone that cannot be a mobile number is imported all the same, with a warning that names it.
    void phonesThatCannotBeMobile_data()
    {
        // warned says whether the import should warn about the phone; a student is imported in
        // every case.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("warned");
        QTest::newRow("national") << u"081230000000"_s << false;
        QTest::newRow("international with blanks") << u"+62 812 3000 0000"_s << false;
        // Eleven digits with the leading 0 gone are expected to pass without a warning.
        QTest::newRow("a spreadsheet's dropped 0") << u"81230000000"_s << false;
        QTest::newRow("too short") << u"0812"_s << true;
        QTest::newRow("too long") << u"08123000000000000"_s << true;
        QTest::newRow("a landline with its area code") << u"(0274) 517023"_s << true;
        QTest::newRow("Jakarta's landline") << u"021-5551234"_s << true;
        QTest::newRow("a landline written +62") << u"+62 274 517023"_s << true;
        // A foreign number is not judged as a local mobile number, so it draws no warning.
        QTest::newRow("a number abroad") << u"+60 12 345 6789"_s << false;
        QTest::newRow("none") << QString() << false;
    }
    void phonesThatCannotBeMobile()
    {
        QFETCH(QString, phone);
        QFETCH(bool, warned);
        QString problem;
        TestDatabase db;
        ImportOptions options;
        options.year = u"2026/2027"_s;
        const ImportResult result =
            RosterImport(db.connectionName())
                .run(Roster::interpret(CsvFile::parse(Header + "1001;Adi;VII A;" + phone.toUtf8() + "\n")), options);
        // A warning never refuses the row: there are no problems and the student is still written.
        QVERIFY(result.problems.isEmpty());
        QCOMPARE(result.warnings.size(), warned ? 1 : 0);
        if (warned) {
            const QString &warning = result.warnings.first();
            // The warning has to quote the phone in the form Roster::cleanPhone gives it.
            QVERIFY2(warning.contains(Roster::cleanPhone(phone, &problem)), qPrintable(warning));
            // the reason given is the true one: a landline is called so, a length only when wrong
            const bool landline = phone.contains(u"274"_s) || phone.startsWith(u"021"_s);
            QVERIFY2(warning.contains(u"landline"_s) == landline, qPrintable(warning));
        }
        QCOMPARE(db.count(u"tsiswa"_s), 1);
    }

    void problemsNameTheirLines()
    {
        TestDatabase db;
        seed(db, {u"2026/2027|1001|Adi|VII A|"_s, u"2026/2027|1001|Ani|VII B|"_s});
        ImportOptions options;
        options.year = u"2026/2027"_s;
        const ImportResult result =
            RosterImport(db.connectionName())
                .run(Roster::interpret(CsvFile::parse(Header + "1004;Dewi;IX A;\n1001;Adi;VII A;\n")), options);
        QCOMPARE(result.problems.size(), 1);
        QCOMPARE(result.problems.at(0).line, 3);
        QVERIFY2(result.problems.at(0).text.contains(u"belongs to 2 students"_s),
                 qPrintable(result.problems.at(0).text));
    }

    // The national export with new pupils not placed in a class yet: the others are imported, the
    // unplaced are left out of every class and never listed as "not in the file"; a student new to
    // a year with attendance joins on the import's day; with missingLeft, the students the file
    // leaves out are recorded as leaving that day (the office checked the list).
    void unplacedJoinedAndLeft()
    {
        TestDatabase db;
        seed(db, {u"2026/2027|1001|Adi|VII A|"_s, u"2026/2027|1002|Budi|VII A|"_s, u"2026/2027|1003|Citra|VII A|"_s});
        // A day row for Adi's enrolment makes 2026/2027 a year with attendance, so newcomers get a
        // join date.
        const QVariant adi = db.scalar(u"SELECT kodeperiode FROM tperiode p JOIN tsiswa s ON s.kodesiswa = "
                                       "p.kodesiswa WHERE s.noinduk = '1001'"_s);
        db.exec(u"INSERT INTO tabsenharian (kodeperiode, tgl, bulanthn, tanggal, masuk) VALUES (?, 1, "
                "'Desember-2026', '2026-12-01', 1)"_s,
                {adi});
        ImportOptions options;
        options.year = u"2026/2027"_s;
        options.today = QDate(2026, 12, 15);
        options.missingLeft = QDate(2026, 12, 15);
        const RosterFile file =
            Roster::interpret(CsvFile::parse(Header + "1001;Adi;VII A;\n1002;Budi;;\n1004;Dewi;VII A;\n1005;Eko;;\n"));
        QCOMPARE(file.unplaced.size(), 2);
        const ImportResult result = RosterImport(db.connectionName()).run(file, options);
        QVERIFY(result.problems.isEmpty());
        // Dewi is the one added; Eko, being unplaced, is never written (checked below), and Budi
        // is not counted as missing.
        QCOMPARE(result.added, 1);
        QCOMPARE(result.missing, 1); // Citra; Budi is in the file, without a class yet
        QCOMPARE(result.left, 1);
        QVERIFY2(result.notes.join(u'\n').contains(u"not in the file: 1003 Citra (VII A), left the school on "
                                                   "2026-12-15"_s),
                 qPrintable(result.notes.join(u'\n')));
        // Each enrolment joined to its tmutasi dates, with '-' where there are none: Citra leaves
        // on missingLeft and Dewi joins on today.
        QCOMPARE(db.joined(u"SELECT s.noinduk || ' ' || coalesce(CAST(m.masuk AS VARCHAR(10)), '-') || ' ' || "
                           u"coalesce(CAST(m.keluar AS VARCHAR(10)), '-') "
                           "FROM tperiode p JOIN tsiswa s ON s.kodesiswa = p.kodesiswa LEFT JOIN tmutasi m ON "
                           "m.kodeperiode = p.kodeperiode ORDER BY s.noinduk"_s),
                 u"1001 - -,1002 - -,1003 - 2026-12-15,1004 2026-12-15 -"_s);
        QCOMPARE(db.count(u"tsiswa"_s, u"noinduk = '1005'"_s), 0);

        // the first import of a year, before any attendance: nobody joins late
        TestDatabase fresh;
        // The options, with today still set, are reused; clearing missingLeft makes this run
        // record no leaving.
        options.missingLeft = {};
        RosterImport(fresh.connectionName())
            .run(Roster::interpret(CsvFile::parse(Header + "1001;Adi;VII A;\n")), options);
        QCOMPARE(fresh.count(u"tmutasi"_s), 0);
    }

    // A database without a current year (a fresh one) gets the imported year as its current one.
    void firstYearBecomesCurrent()
    {
        TestDatabase db;
        // Removing the current-year row leaves the database with no current year.
        db.exec(u"DELETE FROM tsthnpelajaran"_s);
        ImportOptions options;
        options.year = u"2027/2028"_s;
        const ImportResult result = RosterImport(db.connectionName())
                                        .run(Roster::interpret(CsvFile::parse(Header + "1001;Adi;VII A;\n")), options);
        QVERIFY(result.madeCurrent);
        QVERIFY(result.newYear);
        QCOMPARE(result.newClasses, QStringList{u"VII A"_s});
        QCOMPARE(currentYear(db), u"2027/2028"_s);
    }

    void photos_data()
    {
        // "same" seeds exactly the bytes that photoJpeg makes from the file, so that nothing
        // should change.
        QTest::addColumn<QString>("before"); // none, other (a photo of its own), same (what the file gives)
        QTest::addColumn<QString>("file");   // the file in the folder: empty, or its name; "broken" content
        QTest::addColumn<QString>("stored"); // none, before, file
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("photos");
        QTest::newRow("added") << u"none"_s << u"1001.jpg"_s << u"file"_s << u"photo added"_s << 1;
        QTest::newRow("replaced") << u"other"_s << u"1001.JPG"_s << u"file"_s << u"photo replaced"_s << 1;
        QTest::newRow("png in upper case") << u"none"_s << u"1001.PNG"_s << u"file"_s << u"photo added"_s << 1;
        QTest::newRow("jpeg suffix") << u"none"_s << u"1001.jpeg"_s << u"file"_s << u"photo added"_s << 1;
        QTest::newRow("the same photo again") << u"same"_s << u"1001.jpg"_s << u"before"_s << QString() << 0;
        QTest::newRow("no file keeps the photo")
            << u"other"_s << QString() << u"before"_s
            << u"line 2 (1001): no photo 1001.jpg, .jpeg or .png; keeps the photo it has"_s << 0;
        QTest::newRow("no file, no photo") << u"none"_s << QString() << u"none"_s
                                           << u"no photo 1001.jpg, .jpeg or .png; imported without a photo"_s << 0;
        QTest::newRow("an unreadable file keeps the photo")
            << u"other"_s << u"1001.jpg broken"_s << u"before"_s << u"cannot be read"_s << 0;
        QTest::newRow("an unreadable file, no photo")
            << u"none"_s << u"1001.jpg broken"_s << u"none"_s << u"imported without a photo"_s << 0;
    }
    void photos()
    {
        QFETCH(QString, before);
        QFETCH(QString, file);
        QFETCH(QString, stored);
        QFETCH(QString, note);
        QFETCH(int, photos);

        QTemporaryDir folder;
        const QImage picture = portrait(QSize(300, 400), Qt::darkCyan);
        // A " broken" suffix writes a file that begins like a JPEG but cannot be decoded.
        const bool broken = file.endsWith(u" broken"_s);
        const QString fileName = file.section(u' ', 0, 0);
        if (!fileName.isEmpty()) {
            if (broken) {
                QFile f(folder.filePath(fileName));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("\xFF\xD8\xFF not really a JPEG");
            } else {
                // Saved as PNG when the name ends in PNG in any case, otherwise as JPEG, which
                // covers .jpeg as well.
                QVERIFY(picture.save(folder.filePath(fileName),
                                     fileName.endsWith(u"PNG"_s, Qt::CaseInsensitive) ? "PNG" : "JPEG"));
            }
        }
        QString problem;
        // The expected stored bytes come from the same photoJpeg the import uses; for a missing or
        // broken file there are none.
        const QByteArray fromFile =
            fileName.isEmpty() || broken ? QByteArray() : RosterImport::photoJpeg(folder.filePath(fileName), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // A smaller red portrait stands for a photo the student already has, different from the
        // file's.
        const QByteArray other = jpegOf(portrait(QSize(60, 80), Qt::red));

        TestDatabase db;
        // The seeded photo follows the before column: the other portrait, the file's own bytes, or
        // an empty array for none.
        db.addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s, {},
                      before == u"other"_s  ? other
                      : before == u"same"_s ? fromFile
                                            : QByteArray());
        ImportOptions options;
        options.year = u"2026/2027"_s;
        options.photoFolder = folder.path();
        const ImportResult result = RosterImport(db.connectionName())
                                        .run(Roster::interpret(CsvFile::parse(Header + "1001;Adi;VII A;\n")), options);
        QCOMPARE(result.problems.size(), 0);
        const QStringList notes = result.notes;
        // With no expected note the list must be empty; otherwise it holds exactly one note
        // containing the text.
        if (note.isEmpty())
            QCOMPARE(notes, QStringList());
        else
            QVERIFY2(notes.size() == 1 && notes.at(0).contains(note), qPrintable(notes.join(u'\n')));
        QCOMPARE(result.photos, photos);
        const QByteArray now = db.scalar(u"SELECT photo_masuk FROM tsiswa"_s).toByteArray();
        // stored picks the expected bytes: the file's, the seeded ones, or none.
        const QByteArray expected = stored == u"file"_s     ? fromFile
                                    : stored == u"before"_s ? (before == u"same"_s ? fromFile : other)
                                                            : QByteArray();
        QCOMPARE(now, expected);
        QCOMPARE(db.count(u"tsiswa"_s), 1);
    }

    void photoSize_data()
    {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("stored");
        // Scaled to 480 pixels high keeping the ratio: 1200x1800 becomes 320x480, and 1000x600
        // becomes 800x480; 120x150 is already below 480 and is not enlarged.
        QTest::newRow("a camera's portrait") << QSize(1200, 1800) << QSize(320, 480);
        QTest::newRow("a landscape scan") << QSize(1000, 600) << QSize(800, 480);
        QTest::newRow("small stays small") << QSize(120, 150) << QSize(120, 150);
    }
    // Stored as JPEG, at most 480 pixels high, a transparent background made white.
    void photoSize()
    {
        QFETCH(QSize, original);
        QFETCH(QSize, stored);
        QTemporaryDir folder;
        const QString png = folder.filePath(u"1001.png"_s);
        QVERIFY(portrait(original, Qt::darkBlue).save(png, "PNG"));
        QString problem;
        const QByteArray jpeg = RosterImport::photoJpeg(png, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // JPEG data begins with the start-of-image marker, whatever format the source file had.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        const QImage image = QImage::fromData(jpeg, "JPEG");
        QCOMPARE(image.size(), stored);
        // Pixel (1,1) is outside the ellipse and was transparent; a grey level above 240 shows it
        // was flattened onto white.
        QVERIFY(qGray(image.pixel(1, 1)) > 240); // the corner was transparent
    }
};

// QTEST_MAIN supplies main() and runs every private slot, with each _data slot feeding its rows to
// the test of the same name.
QTEST_MAIN(TestRosterImport)
#include "tst_rosterimport.moc"
