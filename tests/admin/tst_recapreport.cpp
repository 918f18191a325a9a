/*
 * Tests reading a month's attendance recap from a test database and writing it as CSV, XLSX or
 * PDF. The helpers seed recap rows in tabsenrekap (one t<day> column per present day) and day rows
 * in tabsenharian. MonthlyRecapReader::read turns these into a MonthlyRecap of classes, students,
 * per-day marks and totals, and RecapReport::write renders it. The file is then read back with
 * CsvFile or XlsxFile, or its PDF page objects are counted. Each test builds its own TestDatabase,
 * so no state carries over between tests.
 */
#include "admin/csvfile.h"
#include "admin/monthlyrecap.h"
#include "admin/recapreport.h"
#include "admin/xlsxfile.h"
#include "common/apperror.h"
#include "common/databaselanguage.h"
#include "common/schoolidentity.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Marks one student's month: days he was present go into the recap row, the others are day rows
// with their letter ("S", "I", "A", or "-" for a sheet without a mark).
void mark(TestDatabase &db, int periode, const QString &month, const QList<int> &present,
          const QMap<int, QString> &otherDays = {})
{
    // The recap row is built column by column, and each present day d adds column t<d> set to 1.
    // For example, present {1, 2, 3} gives kodeperiode, bulanthn, t1, t2, t3. The month is quoted
    // into the SQL text, while the day rows below use bound values.
    QStringList columns = {u"kodeperiode"_s, u"bulanthn"_s};
    QStringList values = {QString::number(periode), u"'%1'"_s.arg(month)};
    for (const int d : present) {
        columns << u"t%1"_s.arg(d);
        values << u"1"_s;
    }
    db.exec(u"INSERT INTO tabsenrekap (%1) VALUES (%2)"_s.arg(columns.join(u", "_s), values.join(u", "_s)));
    // The bound values follow the column order: kodeperiode, tgl, bulanthn, masuk, sakit, izin,
    // alpha.
    const auto day = [&](int d, int masuk, int sakit, int izin, int alpha) {
        db.exec(u"INSERT INTO tabsenharian (kodeperiode, tgl, bulanthn, masuk, sakit, izin, alpha) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                {periode, d, month, masuk, sakit, izin, alpha});
    };
    // Present days also get a day row with masuk = 1, so both tables agree on them.
    for (const int d : present)
        day(d, 1, 0, 0, 0);
    // Each comparison sets at most one flag to 1. "-" matches none, which leaves a day row with
    // all four flags at 0.
    for (auto it = otherDays.cbegin(); it != otherDays.cend(); ++it)
        day(it.key(), 0, it.value() == u"S"_s, it.value() == u"I"_s, it.value() == u"A"_s);
}

// Two classes in December 2026: Adi has every kind of day; Citra has a recap row but no day rows;
// Adi's November must stay out.
void seedDecember(TestDatabase &db, const QString &month = u"Desember-2026"_s)
{
    const int adi = db.addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s, u"0811"_s);
    const int budi = db.addStudent(u"1002"_s, u"Budi"_s, u"VII A"_s);
    const int citra = db.addStudent(u"1003"_s, u"Citra"_s, u"VII B"_s);
    mark(db, adi, month, {1, 2, 3}, {{4, u"S"_s}, {7, u"I"_s}, {8, u"A"_s}, {9, u"-"_s}});
    mark(db, budi, month, {1}, {{2, u"A"_s}, {3, u"A"_s}});
    mark(db, citra, month, {1, 2});
    // The same student in another month, which the December reads must filter out.
    mark(db, adi, u"November-2026"_s, {30}, {{27, u"S"_s}});
}

// The row always has 31 entries, so it fits December only. Day d goes to index d - 1, and days not
// listed stay empty strings.
QStringList days(std::initializer_list<std::pair<int, const char *>> marks)
{
    QStringList row(31, QString());
    for (const auto &[day, letter] : marks)
        row[day - 1] = QString::fromLatin1(letter);
    return row;
}

// Present days read back as "H"; the other letters come back as stored.
const QStringList AdiDays = days({{1, "H"}, {2, "H"}, {3, "H"}, {4, "S"}, {7, "I"}, {8, "A"}, {9, "-"}});

// The page objects of a PDF ("/Type /Page", not the page tree's "/Type /Pages").
int pageCount(const QByteArray &pdf)
{
    // The lookahead rejects "/Pages", and \s* accepts the name with or without spacing. The
    // pattern is static so it is compiled once.
    static const QRegularExpression page(u"/Type\\s*/Page(?![a-zA-Z])"_s);
    int count = 0;
    // Latin-1 maps every byte to one character, so binary stream bytes cannot break the
    // conversion.
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++count;
    return count;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRecapReport : public QObject
{
    Q_OBJECT

private slots:
    // Full month names in Indonesian or English, in any case, and numeric yyyy-MM are accepted.
    // Short names, month 13 and a missing year are not.
    void parseMonth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("first");
        QTest::newRow("Indonesian") << u"Desember-2026"_s << QDate(2026, 12, 1);
        QTest::newRow("any case") << u"agustus-2027"_s << QDate(2027, 8, 1);
        QTest::newRow("English") << u"February-2027"_s << QDate(2027, 2, 1);
        QTest::newRow("numeric") << u"2027-02"_s << QDate(2027, 2, 1);
        QTest::newRow("short name") << u"Des-2026"_s << QDate();
        QTest::newRow("month 13") << u"2026-13"_s << QDate();
        QTest::newRow("no year") << u"Desember"_s << QDate();
    }
    void parseMonth()
    {
        QFETCH(QString, text);
        QFETCH(QDate, first);
        // A failed parse becomes an invalid QDate, so the refused rows compare equal to QDate().
        QCOMPARE(MonthlyRecapReader::parseMonth(text).value_or(QDate()), first);
    }

    // The marks of the days, and totals that are the saved query's.
    void recapOfTheMonth()
    {
        TestDatabase db;
        seedDecember(db);
        const MonthlyRecap recap = MonthlyRecapReader::read(db.connectionName(), QDate(2026, 12, 1));
        QCOMPARE(recap.monthKey, u"Desember-2026"_s);
        // December 2026 falls in the 2026/2027 school year.
        QCOMPARE(recap.schoolYear, u"2026/2027"_s);
        QCOMPARE(recap.classes.size(), 2);
        QCOMPARE(recap.classes.at(0).name, u"VII A"_s);
        QCOMPARE(recap.classes.at(0).students.size(), 2);
        const RecapStudent &adi = recap.classes.at(0).students.at(0);
        QCOMPARE(adi.marks, AdiDays);
        QCOMPARE(recap.classes.at(0).students.at(1).marks, days({{1, "H"}, {2, "A"}, {3, "A"}}));
        QCOMPARE(recap.classes.at(1).students.at(0).marks, days({{1, "H"}, {2, "H"}}));

        // The totals are checked against the saved query QRHitungRekap, one line per student in
        // noinduk order.
        QSqlQuery q(db.db());
        QVERIFY(q.exec(u"SELECT noinduk, totalabsen, sakit, izin, alpha FROM QRHitungRekap "
                       "WHERE bulanthn = 'Desember-2026' ORDER BY noinduk"_s));
        QStringList fromView;
        while (q.next())
            fromView << u"%1 %2 %3 %4 %5"_s.arg(q.value(0).toString())
                            .arg(q.value(1).toInt())
                            .arg(q.value(2).toInt())
                            .arg(q.value(3).toInt())
                            .arg(q.value(4).toInt());
        QStringList fromRecap;
        for (const RecapClass &c : recap.classes) {
            for (const RecapStudent &s : c.students)
                fromRecap << u"%1 %2 %3 %4 %5"_s.arg(s.number).arg(s.present).arg(s.sick).arg(s.excused).arg(s.absent);
        }
        // All numbers have four digits, so sorting the strings gives the same order as the query's
        // ORDER BY.
        fromRecap.sort();
        QCOMPARE(fromRecap, fromView);
        // Adi: 3 present, 1 sick, 1 excused, 1 absent. Day 9, with no mark, counts in none of
        // them.
        QCOMPARE(fromRecap.at(0), u"1001 3 1 1 1"_s);
    }

    void oneClassAndAnotherLanguage()
    {
        TestDatabase db;
        // With English set, the rows are seeded under "December-2026". The Indonesian name still
        // parses to the same date, the key read back is the English one, and "vii b" picks VII B
        // regardless of case.
        DatabaseLanguage(DatabaseLanguage::Code::English).write(db.connectionName());
        seedDecember(db, u"December-2026"_s);
        const MonthlyRecap recap = MonthlyRecapReader::read(
            db.connectionName(), *MonthlyRecapReader::parseMonth(u"Desember-2026"_s), u"vii b"_s);
        QCOMPARE(recap.monthKey, u"December-2026"_s);
        QCOMPARE(recap.classes.size(), 1);
        QCOMPARE(recap.classes.at(0).students.size(), 1);
        QCOMPARE(recap.classes.at(0).students.at(0).name, u"Citra"_s);
    }

    // A month without sheets gives the classes' grids with empty days, a form to print and fill in
    // by hand; a class that does not exist is refused.
    void monthWithoutSheets_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<int>("students");
        // January 2027 has no rows at all, so both classes and all three students appear. In
        // November 2026 only Adi has rows, so VII B there has none.
        QTest::newRow("a month without sheets")
            << QDate(2027, 1, 1) << QString() << QStringList{u"VII A"_s, u"VII B"_s} << 3;
        QTest::newRow("a class without sheets") << QDate(2026, 11, 1) << u"VII B"_s << QStringList{u"VII B"_s} << 1;
    }
    void monthWithoutSheets()
    {
        QFETCH(QDate, month);
        QFETCH(QString, className);
        QFETCH(QStringList, classes);
        QFETCH(int, students);
        TestDatabase db;
        seedDecember(db);
        const MonthlyRecap recap = MonthlyRecapReader::read(db.connectionName(), month, className);
        QVERIFY(recap.blank);
        QStringList names;
        int count = 0;
        for (const RecapClass &c : recap.classes) {
            names << c.name;
            for (const RecapStudent &s : c.students) {
                ++count;
                // The grid length follows the month: 31 days for January, 30 for November.
                QCOMPARE(s.marks, QStringList(month.daysInMonth(), QString()));
                QCOMPARE(s.present + s.sick + s.excused + s.absent, 0);
            }
        }
        QCOMPARE(names, classes);
        QCOMPARE(count, students);
        // The school year is still filled in even without sheets, so it is checked only for its
        // form.
        QVERIFY(recap.schoolYear.contains(u"/"_s));
    }
    void unknownClassRefused()
    {
        TestDatabase db;
        seedDecember(db);
        try {
            MonthlyRecapReader::read(db.connectionName(), QDate(2026, 12, 1), u"IX Z"_s);
            QFAIL("a recap was made");
        } catch (const AppError &e) {
            // The refusal lists the classes that do exist.
            QCOMPARE(e.message(), u"there is no class 'IX Z'; the classes are VII A, VII B"_s);
        }
    }

    void csvFile()
    {
        TestDatabase db;
        seedDecember(db);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rekap.csv"_s);
        RecapReport::write(MonthlyRecapReader::read(db.connectionName(), QDate(2026, 12, 1)), RecapReport::Format::Csv,
                           path);
        const QByteArray bytes = contents(path);
        // The file starts with a UTF-8 byte order mark and uses semicolons, day columns 1 to 31,
        // then the totals and CRLF line ends.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                                 "Kelas;No. Induk;Nama;1;2;3;"));
        QVERIFY(bytes.contains(";31;Masuk;Sakit;Izin;Alpha\r\n"));
        const TextRows rows = CsvFile::parse(bytes);
        // The rows are one header plus one per student: Adi, Budi, Citra.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).cells, (QStringList{u"VII A"_s, u"1001"_s, u"Adi"_s} + AdiDays +
                                    QStringList{u"3"_s, u"1"_s, u"1"_s, u"1"_s}));
        QCOMPARE(rows.at(3).cells.mid(0, 3), (QStringList{u"VII B"_s, u"1003"_s, u"Citra"_s}));
        // After writing, no .partial file may remain beside the report.
        QVERIFY(!QFile::exists(path + u".partial"_s));
    }

    void xlsxFile()
    {
        TestDatabase db;
        seedDecember(db);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rekap.xlsx"_s);
        RecapReport::write(MonthlyRecapReader::read(db.connectionName(), QDate(2026, 12, 1)), RecapReport::Format::Xlsx,
                           path);
        const XlsxFile book(path);
        // There is one sheet per class, named after the class, with the month title on the first
        // row and the school year on the second.
        QCOMPARE(book.sheetNames(), (QStringList{u"VII A"_s, u"VII B"_s}));
        const TextRows rows = book.rows(0);
        QCOMPARE(rows.at(0).cells, QStringList{u"Rekap Absensi Desember-2026"_s});
        QVERIFY(rows.at(1).cells.at(0).contains(u"2026/2027"_s));

        // the school's own name heads each class once it is set
        SchoolIdentity{u"SMP Negeri 1 Contoh"_s, {}}.write(db.connectionName());
        RecapReport::write(MonthlyRecapReader::read(db.connectionName(), QDate(2026, 12, 1)), RecapReport::Format::Xlsx,
                           path);
        QVERIFY(XlsxFile(path).rows(1).at(1).cells.at(0).startsWith(u"SMP Negeri 1 Contoh     Tahun Pelajaran"_s));
        QCOMPARE(rows.at(2).line, 4);
        QCOMPARE(rows.at(2).cells.mid(0, 4), (QStringList{u"No"_s, u"No. Induk"_s, u"Nama"_s, u"1"_s}));
        // A student row holds a running number within the class, then the student number, name,
        // the days and the four totals.
        QCOMPARE(rows.at(3).cells,
                 (QStringList{u"1"_s, u"1001"_s, u"Adi"_s} + AdiDays + QStringList{u"3"_s, u"1"_s, u"1"_s, u"1"_s}));
        QCOMPARE(rows.at(4).cells.mid(0, 3), (QStringList{u"2"_s, u"1002"_s, u"Budi"_s}));
        QCOMPARE(book.rows(1).at(3).cells.mid(0, 3), (QStringList{u"1"_s, u"1003"_s, u"Citra"_s}));
    }

    void pdfPages_data()
    {
        QTest::addColumn<int>("studentsOfA");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("pages");
        // Each class starts on a new page. A class of exactly PdfRowsPerPage students fits one
        // page, and one student more spills onto a second. A class filter leaves out the other
        // class's pages.
        const int full = RecapReport::PdfRowsPerPage;
        QTest::newRow("a page per class") << 3 << QString() << 2;
        QTest::newRow("a full page") << full << QString() << 2;
        QTest::newRow("one more than a page") << full + 1 << QString() << 3;
        QTest::newRow("only the long class") << full + 1 << u"VII A"_s << 2;
        QTest::newRow("only the short class") << full + 1 << u"VII B"_s << 1;
    }
    void pdfPages()
    {
        QFETCH(int, studentsOfA);
        QFETCH(QString, className);
        QFETCH(int, pages);
        TestDatabase db;
        for (int i = 0; i < studentsOfA; ++i)
            mark(db, db.addStudent(QString::number(2000 + i), u"Siswa %1"_s.arg(i), u"VII A"_s), u"Desember-2026"_s,
                 {1, 2}, {{3, u"S"_s}});
        // VII B always has one student, so it takes a single page.
        mark(db, db.addStudent(u"3000"_s, u"Citra"_s, u"VII B"_s), u"Desember-2026"_s, {1});
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rekap.pdf"_s);
        RecapReport::write(MonthlyRecapReader::read(db.connectionName(), QDate(2026, 12, 1), className),
                           RecapReport::Format::Pdf, path);
        const QByteArray pdf = contents(path);
        QVERIFY(pdf.startsWith("%PDF-"));
        // A complete PDF starts with the header and ends with the end-of-file marker.
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        QCOMPARE(pageCount(pdf), pages);
    }
};

QTEST_MAIN(TestRecapReport)
#include "tst_recapreport.moc"
