/*
 * Exercises the roster import with Qt Test. CsvFile::parse turns raw bytes into TextRows that
 * carry their source line numbers, and the Roster::clean* functions normalise single cells.
 * Roster::interpret and Roster::interpretSheets turn those rows into a RosterFile of entries,
 * problems and warnings, and Roster::read runs the whole path from a file on disk, reading .xlsx
 * files through XlsxFile. Workbooks are built at run time with libxlsxwriter inside QTemporaryDir
 * folders, which are removed when the directory object goes out of scope. Each data-driven slot is
 * paired with an x_data slot whose columns every newRow fills in order, and the helpers in the
 * anonymous namespace flatten results so that a failed QCOMPARE shows a readable difference.
 */
#include "admin/csvfile.h"
#include "admin/rosterfile.h"
#include "admin/xlsxfile.h"
#include "common/apperror.h"
#include "nationalexport.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

using Cells = QList<QStringList>;
// Registers the list-of-lists type with the meta-type system, so QTest::addColumn<Cells> and
// QFETCH can store and hand back a table of cells.
Q_DECLARE_METATYPE(Cells)

namespace {

// Keeps only the cells of each row and drops the line numbers, so content and numbering can be
// compared apart.
Cells cellsOf(const TextRows &rows)
{
    Cells cells;
    for (const TextRow &r : rows)
        cells << r.cells;
    return cells;
}

// Collects the line number of each row. These are physical source lines, not row indices: a field
// spanning two lines makes the next row jump, as in {1, 2, 4}.
QList<int> linesOf(const TextRows &rows)
{
    QList<int> lines;
    for (const TextRow &r : rows)
        lines << r.line;
    return lines;
}

// Renders each problem as "line: text" and ignores its sheet, so it fits single-sheet input. A
// file-level problem still prints its line, which gives "0: ..." for an empty file.
QStringList problemTexts(const RosterFile &file)
{
    QStringList texts;
    for (const RosterProblem &p : file.problems)
        texts << u"%1: %2"_s.arg(p.line).arg(p.text);
    return texts;
}

// A workbook written by libxlsxwriter: constantMemory makes it write inline strings instead of the
// shared string table.
void writeWorkbook(const QString &path, bool constantMemory)
{
    // Zero-initialised so that every option not set here keeps the library's default.
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    // A failing QVERIFY in this void helper only returns from the helper. The caller must check
    // QTest::currentTestFailed before using the file.
    QVERIFY(book);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Daftar Siswa");
    worksheet_write_string(sheet, 0, 0, "DAFTAR SISWA 2026/2027", nullptr); // a title above the header
    worksheet_write_string(sheet, 2, 0, "Nama", nullptr);
    worksheet_write_string(sheet, 2, 1, "No. Induk", nullptr);
    worksheet_write_string(sheet, 2, 2, "Kelas", nullptr);
    // Index 4 is column E. Column D is never written, and reading back must still give an empty
    // cell in its place, so later columns keep their positions.
    worksheet_write_string(sheet, 2, 4, "No. HP", nullptr); // column D is left empty
    worksheet_write_string(sheet, 3, 0, "Adi Pratama", nullptr);
    // Written as a number, so reading back must turn the numeric cell into "1001" with no
    // fraction.
    worksheet_write_number(sheet, 3, 1, 1001, nullptr);
    worksheet_write_string(sheet, 3, 2, "VII A", nullptr);
    // A phone stored as a number has lost its leading zero; the roster read restores it to
    // 081234567890.
    worksheet_write_number(sheet, 3, 4, 81234567890.0, nullptr);
    // A line break inside the cell reads back as is from the sheet, but the roster entry shows the
    // name with a blank in its place.
    worksheet_write_string(sheet, 4, 0, "Siti\nNurhaliza", nullptr);
    worksheet_write_string(sheet, 4, 1, "0042", nullptr);
    worksheet_write_string(sheet, 4, 2, "VII B", nullptr);
    // Stored as text that looks like a text formula; cleaning unwraps it and drops the blanks,
    // giving 081311112222.
    worksheet_write_string(sheet, 4, 4, "=\"0813 1111 2222\"", nullptr);
    // Row 5 is left empty, so the read-back lines skip 6 and run 1, 3, 4, 5, 7.
    worksheet_write_string(sheet, 6, 0, "Budi Ma'ruf", nullptr);
    // A formula with a cached result of 1003. The reader must use that result, which the roster
    // then shows as the student number.
    worksheet_write_formula_num(sheet, 6, 1, "=1000+3", nullptr, 1003);
    worksheet_write_string(sheet, 6, 2, "VIII A", nullptr);
    worksheet_write_string(sheet, 6, 4, "+62 812 3333 4444", nullptr);
    // A second sheet without a roster header; the test checks that the roster still reads with no
    // problems while it is present.
    lxw_worksheet *other = workbook_add_worksheet(book, "Catatan");
    worksheet_write_string(other, 0, 0, "not a roster", nullptr);
    // The workbook is written to disk only on close, and any error there leaves no usable file.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

} // namespace

// Each private slot is one test function, and QTest runs them in declaration order. A slot named
// x_data builds the table that slot x then reads one row at a time through QFETCH.
class TestRosterFile : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives raw bytes, the cells expected, and the source line of each kept row, counted
    // from 1 and including blank lines and a sep= line.
    void csv_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Cells>("rows");
        QTest::addColumn<QList<int>>("lines");

        const Cells two = {{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
        QTest::newRow("semicolons") << QByteArray("a;b\n1;2\n") << two << QList<int>{1, 2};
        QTest::newRow("commas") << QByteArray("a,b\n1,2\n") << two << QList<int>{1, 2};
        QTest::newRow("tabs") << QByteArray("a\tb\n1\t2\n") << two << QList<int>{1, 2};
        // The separator is chosen from the header line alone: the header holds ';', so the "1,5"
        // in the data stays one cell instead of splitting on the comma.
        QTest::newRow("the header decides, not the rows")
            << QByteArray("a;b\n1,5;2\n") << Cells{{u"a"_s, u"b"_s}, {u"1,5"_s, u"2"_s}} << QList<int>{1, 2};
        // The comma inside the quoted header field is not counted when choosing the separator. The
        // last row has no line end and is still read.
        QTest::newRow("separators inside quotes do not count")
            << QByteArray("\"a,x\";b\n1;2") << Cells{{u"a,x"_s, u"b"_s}, {u"1"_s, u"2"_s}} << QList<int>{1, 2};
        QTest::newRow("sep= line") << QByteArray("sep=,\na;b,c\n") << Cells{{u"a;b"_s, u"c"_s}} << QList<int>{2};
        // The mark at the start is dropped before parsing, and CRLF line ends give the same rows
        // as LF.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "a;b\r\n1;2\r\n")
                                         << two << QList<int>{1, 2};
        // UTF-16 little-endian text after its byte order mark is decoded before splitting; here
        // the separator is a tab.
        QTest::newRow("UTF-16 with its mark")
            << (QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(u"a\tb\r\n1\t2\r\n"_s)) << two
            << QList<int>{1, 2};
        // A lone CR counts as a line end on its own.
        QTest::newRow("lone CR line ends") << QByteArray("a;b\r1;2\r") << two << QList<int>{1, 2};
        // Inside quotes a doubled quote becomes one quote and the ';' is kept as text.
        QTest::newRow("quoted separator and doubled quote")
            << QByteArray("a;b\n\"Sari; \"\"Ayu\"\"\";2\n") << Cells{{u"a"_s, u"b"_s}, {u"Sari; \"Ayu\""_s, u"2"_s}}
            << QList<int>{1, 2};
        QTest::newRow("line break in a field keeps the line numbers")
            << QByteArray("a;b\n\"Jl. Mawar 1\r\nBandung\";2\n3;4\n")
            << Cells{{u"a"_s, u"b"_s}, {u"Jl. Mawar 1\r\nBandung"_s, u"2"_s}, {u"3"_s, u"4"_s}} << QList<int>{1, 2, 4};
        QTest::newRow("blank and empty rows are left out")
            << QByteArray("\n\na;b\n\n;\n  \n1;2") << two << QList<int>{3, 7};
        // Blanks around unquoted fields are trimmed.
        QTest::newRow("blanks around fields") << QByteArray("a ; b\n 1;2 \n") << two << QList<int>{1, 2};
        // UTF-8 bytes with no byte order mark are decoded as UTF-8.
        QTest::newRow("UTF-8 names") << QByteArray("nama\nNi Luh Gede Ayu Wulandarí\n")
                                     << Cells{{u"nama"_s}, {u"Ni Luh Gede Ayu Wulandar\u00ED"_s}} << QList<int>{1, 2};
        // A quote that does not open a field is kept as a literal character.
        QTest::newRow("a quote inside an unquoted field")
            << QByteArray("a;b\nBudi \"Bud\" Santoso;2\n")
            << Cells{{u"a"_s, u"b"_s}, {u"Budi \"Bud\" Santoso"_s, u"2"_s}} << QList<int>{1, 2};
    }
    // Compares content and line numbers separately, so a failure shows which of the two went
    // wrong.
    void csv()
    {
        QFETCH(QByteArray, data);
        QFETCH(Cells, rows);
        QFETCH(QList<int>, lines);
        const TextRows parsed = CsvFile::parse(data);
        QCOMPARE(cellsOf(parsed), rows);
        QCOMPARE(linesOf(parsed), lines);
    }

    // Each row gives input that parse must refuse, and a fragment its error message must contain.
    void csvRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("says");
        QTest::newRow("a quote never closed")
            << QByteArray("a;b\n1;2\n\"3;4\n5;6\n") << u"line 3: a quoted field that starts here never ends"_s;
        // The third line is not valid UTF-8, so the whole text is refused and that line is named.
        QTest::newRow("Windows-1252 text")
            << QByteArray("nama;kelas\nAdi;VII A\nJos\xE9;VII B\n") << u"line 3 is not UTF-8 text"_s;
    }
    // parse must throw AppError; reaching QFAIL means the text was accepted.
    void csvRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, says);
        try {
            CsvFile::parse(data);
            QFAIL("the text was taken");
        } catch (const AppError &e) {
            // contains() rather than equality lets the message carry more than the fragment.
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
    }

    // Round trip: fields written by CsvFile::line with ';' must parse back unchanged. The
    // six-column header makes ';' the chosen separator.
    void csvWritesWhatItReads()
    {
        // These cover a separator, quotes, a CRLF, an empty field and a leading blank. Because
        // parse trims unquoted blanks, line() has to quote " x" for its blank to survive.
        const QStringList fields = {u"plain"_s, u"a;b"_s, u"say \"hi\""_s, u"two\r\nlines"_s, QString(), u" x"_s};
        const TextRows back = CsvFile::parse(
            CsvFile::line({u"h1"_s, u"h2"_s, u"h3"_s, u"h4"_s, u"h5"_s, u"h6"_s}, ';') + CsvFile::line(fields, ';'));
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(1).cells, fields);
    }

    // A cell that starts like a formula is written so that a spreadsheet shows it, not runs it,
    // and reads back as it was.
    void csvCellsAreNotFormulas_data()
    {
        // field() puts an apostrophe before a cell that starts with =, + or @, or with - followed
        // by more text. It quotes the whole cell only when its content needs quoting, doubling the
        // inner quotes.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("a link") << u"=HYPERLINK(\"http://x\",\"klik\")"_s
                                << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"klik\"\")\"");
        QTest::newRow("a command") << u"+cmd|' /C calc'!A0"_s << QByteArray("'+cmd|' /C calc'!A0");
        QTest::newRow("a sum") << u"@SUM(1+1)"_s << QByteArray("'@SUM(1+1)");
        QTest::newRow("a minus") << u"-2+3"_s << QByteArray("'-2+3");
        // A phone in international form is prefixed as well, so it stays text in a spreadsheet.
        QTest::newRow("a phone") << u"+6281230000000"_s << QByteArray("'+6281230000000");
        QTest::newRow("plain") << u"Adi Pratama"_s << QByteArray("Adi Pratama");
        // A lone dash is left as is, since it cannot start a formula.
        QTest::newRow("a day without a mark") << u"-"_s << QByteArray("-");
    }
    // Checks the written bytes, then parses them back under a one-column header and cleans the
    // name. cleanName must strip the apostrophe again so the original cell returns.
    void csvCellsAreNotFormulas()
    {
        QFETCH(QString, cell);
        QFETCH(QByteArray, written);
        QCOMPARE(CsvFile::field(cell, ';'), written);
        QString problem;
        QCOMPARE(Roster::cleanName(CsvFile::parse("h\r\n" + written + "\r\n").at(1).cells.at(0)), cell);
    }

    // The third column is a fragment the reported problem must contain; an empty one means no
    // problem may be reported.
    void number_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("problem");
        QTest::newRow("plain") << u" 1001 "_s << u"1001"_s << QString();
        QTest::newRow("leading zeros") << u"0042"_s << u"0042"_s << QString();
        // A text formula ="..." is unwrapped to its text, keeping the leading zeros.
        QTest::newRow("Excel text formula") << u"=\"0042\""_s << u"0042"_s << QString();
        QTest::newRow("apostrophe") << u"'0042"_s << u"0042"_s << QString();
        QTest::newRow("letters are fine") << u"2026.VII.001"_s << u"2026.VII.001"_s << QString();
        // 1.2345678901E10 carries all eleven digits in its mantissa, so it expands exactly to
        // 12345678901.
        QTest::newRow("scientific, all digits") << u"1.2345678901E10"_s << u"12345678901"_s << QString();
        // 1.23457E+10 keeps too few digits to rebuild the number, so the text is returned
        // unchanged and marked as rounded.
        QTest::newRow("scientific, rounded") << u"1.23457E+10"_s << u"1.23457E+10"_s << u"rounded"_s;
        // A cell of only blanks gives a null number and a problem.
        QTest::newRow("empty") << u"  "_s << QString() << u"no student number"_s;
        QTest::newRow("blank inside") << u"10 01"_s << u"10 01"_s << u"has blanks"_s;
        // A no-break space counts as a blank, just like an ordinary space.
        QTest::newRow("no-break space inside") << u"10\u00A001"_s << u"10\u00A001"_s << u"has blanks"_s;
    }
    // found receives the problem text; it must stay empty when nothing is wrong.
    void number()
    {
        QFETCH(QString, cell);
        QFETCH(QString, number);
        QFETCH(QString, problem);
        QString found;
        QCOMPARE(Roster::cleanNumber(cell, &found), number);
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.contains(problem), qPrintable(found));
    }

    // Blanks, dashes, brackets and dots are dropped. A national number that lost its leading zero
    // gets it back, and one that lost its plus gets it back; the rows shown accept 9 and 11 digits
    // starting with 8 and leave 8 and 13 digits alone.
    void phone_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("problem");
        QTest::newRow("as written") << u"081234567890"_s << u"081234567890"_s << QString();
        QTest::newRow("separators dropped") << u"0812-3456 7890"_s << u"081234567890"_s << QString();
        QTest::newRow("brackets and dots") << u"(0274) 512.345"_s << u"0274512345"_s << QString();
        QTest::newRow("international kept") << u"+62 812 3456 7890"_s << u"+6281234567890"_s << QString();
        QTest::newRow("lost zero") << u"81234567890"_s << u"081234567890"_s << QString();
        QTest::newRow("lost zero, 9 digits") << u"812345678"_s << u"0812345678"_s << QString();
        QTest::newRow("8 digits are not a mobile") << u"81234567"_s << u"81234567"_s << QString();
        QTest::newRow("13 digits are not a mobile") << u"8123456789012"_s << u"8123456789012"_s << QString();
        QTest::newRow("lost plus") << u"6281234567890"_s << u"+6281234567890"_s << QString();
        // 8.1234567890E10 expands to 81234567890, and the lost zero is then restored, giving
        // 081234567890.
        QTest::newRow("scientific from a spreadsheet") << u"8.1234567890E10"_s << u"081234567890"_s << QString();
        QTest::newRow("scientific, rounded") << u"8.12346E+10"_s << u"8.12346E+10"_s << u"rounded"_s;
        QTest::newRow("Excel text formula") << u"=\"081234567890\""_s << u"081234567890"_s << QString();
        // An empty phone is no problem, since the phone is optional.
        QTest::newRow("empty") << u""_s << QString() << QString();
        QTest::newRow("letters") << u"0812 34 56 ab"_s << u"0812 34 56 ab"_s << u"letters"_s;
        // cleanPhone does not split a cell holding two numbers; the slash counts as a sign, and
        // splitPhones is what separates them.
        QTest::newRow("two numbers") << u"0812111/0813222"_s << u"0812111/0813222"_s << u"letters"_s;
        QTest::newRow("a plus inside") << u"0812+333"_s << u"0812+333"_s << u"letters"_s;
        // A dash, or only dashes and blanks, means there is no phone; nothing is reported.
        QTest::newRow("only a dash is none") << u"-"_s << QString() << QString();
        QTest::newRow("dashes and blanks are none") << u" - - "_s << QString() << QString();
    }
    void phone()
    {
        QFETCH(QString, cell);
        QFETCH(QString, phone);
        QFETCH(QString, problem);
        QString found;
        QCOMPARE(Roster::cleanPhone(cell, &found), phone);
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.contains(problem), qPrintable(found));
    }

    // splitPhones splits on a slash, a comma or the word "atau" and keeps each part as written.
    // Brackets around an area code do not split, and a text formula is unwrapped first.
    void splitPhones_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("phones");
        QTest::newRow("one") << u"0812-3456-7890"_s << QStringList{u"0812-3456-7890"_s};
        QTest::newRow("slash") << u"0812 1111 2222 / 0813 3333 4444"_s
                               << QStringList{u"0812 1111 2222"_s, u"0813 3333 4444"_s};
        QTest::newRow("comma, no blanks")
            << u"081211112222,081333334444"_s << QStringList{u"081211112222"_s, u"081333334444"_s};
        QTest::newRow("atau") << u"0812111 atau 0813222"_s << QStringList{u"0812111"_s, u"0813222"_s};
        QTest::newRow("a landline's brackets stay one") << u"(0274) 517023"_s << QStringList{u"(0274) 517023"_s};
        QTest::newRow("Excel text formula") << u"=\"0812/0813\""_s << QStringList{u"0812"_s, u"0813"_s};
    }
    void splitPhones()
    {
        QFETCH(QString, cell);
        QFETCH(QStringList, phones);
        QCOMPARE(Roster::splitPhones(cell), phones);
    }

    // Each expected entry is "line|number|class|name|phone", which is the order the test formats
    // in roster().
    void roster_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("entries"); // line number|class|name|phone
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<bool>("hasPhone");

        // Double blanks in a name collapse to one, and the phone loses its blanks: "0812 1"
        // becomes 08121.
        QTest::newRow("Indonesian headers")
            << QByteArray("No. Induk;Nama;Kelas;HP\n1001;Adi  Pratama;VII A;0812 1\n")
            << QStringList{u"2|1001|VII A|Adi Pratama|08121"_s} << QStringList{} << true;
        // Headers match in any case and any order. "No" is taken as a running number, not the
        // student number, which comes from "Number"; unknown columns are ignored.
        QTest::newRow("English headers in another order, any case, extra columns")
            << QByteArray("No,CLASS,Phone,Name,Number,Address\n1,VII B,,Sari,1002,Jl. Mawar\n")
            << QStringList{u"2|1002|VII B|Sari|"_s} << QStringList{} << true;
        QTest::newRow("database names") << QByteArray("noinduk,nama,kelas,hpsms\n1003,Rina,IX A,+628111\n")
                                        << QStringList{u"2|1003|IX A|Rina|+628111"_s} << QStringList{} << true;
        // hasPhoneColumn is false only when no header names a phone.
        QTest::newRow("no phone column") << QByteArray("NIS;Nama;Kelas\n1004;Dimas;IX B\n")
                                         << QStringList{u"2|1004|IX B|Dimas|"_s} << QStringList{} << false;
        QTest::newRow("title rows above the header")
            << QByteArray("DAFTAR SISWA;;;\nSMP Negeri 1;;;\n;;;\nNo. Induk;Nama;Kelas;No. HP\n1005;Eka;VII A;\n")
            << QStringList{u"5|1005|VII A|Eka|"_s} << QStringList{} << true;
        // it was imported shifted: the name's end as the class, the class as the phone
        QTest::newRow("an unquoted ';' in a name")
            << QByteArray("No. Induk;Nama;Kelas;HP\n1001;Adi;VII A;0812 1\n1002;Budi; DROP TABLE tsiswa;VII A;0813 2\n")
            << QStringList{u"2|1001|VII A|Adi|08121"_s}
            << QStringList{u"3: the row has 5 cells, the header 4: a ';' in a name or class splits it; put that "
                           "cell in quotes"_s}
            << true;
        // A row holding nothing but a running number is dropped without a problem.
        QTest::newRow("a row with only a running number is no student")
            << QByteArray("No;No. Induk;Nama;Kelas\n1;1006;Fajar;VII A\n2;;;\n")
            << QStringList{u"2|1006|VII A|Fajar|"_s} << QStringList{} << false;
        QTest::newRow("problems, each on its line")
            << QByteArray("No. Induk;Nama;Kelas;HP\n1001;Adi;VII A;0812abc\n;Budi;VII A;\n10 02;Citra;VII A;\n"
                          "1003;;VII A;\n1004;;;\n1001;Eko;VII B;\n1005;Fajar;46204;\n")
            << QStringList{u"2|1001|VII A|Adi|0812abc"_s, u"3||VII A|Budi|"_s, u"4|10 02|VII A|Citra|"_s,
                           u"5|1003|VII A||"_s,           u"6|1004|||"_s,      u"7|1001|VII B|Eko|"_s,
                           u"8|1005|46204|Fajar|"_s}
            << QStringList{u"2: phone '0812abc' has letters or signs in it"_s,
                           u"3: no student number"_s,
                           u"4: student number '10 02' has blanks in it"_s,
                           u"5: no name"_s,
                           u"6: no name"_s,
                           u"6: no class"_s,
                           u"7: student number 1001 is also on line 2"_s,
                           u"8: the class 46204 is a date the spreadsheet made of the class name (7-A becomes a "
                           "date): write the class as text"_s}
            << true;
        // The duplicate check ignores case, while each entry keeps its own spelling.
        QTest::newRow("duplicates differ in case only")
            << QByteArray("noinduk;nama;kelas\nA7;Adi;VII A\na7;Budi;VII A\n")
            << QStringList{u"2|A7|VII A|Adi|"_s, u"3|a7|VII A|Budi|"_s}
            << QStringList{u"3: student number a7 is also on line 2"_s} << false;
        QTest::newRow("no class column")
            << QByteArray("No. Induk;Nama;Alamat\n1001;Adi;Jl. Mawar\n") << QStringList{}
            << QStringList{u"1: no header naming the columns of the class (for example: No. Induk;Nama;Kelas;HP)"_s}
            << false;
        // The second name column is reported by its column letters, and the first one, B, is the
        // one used.
        QTest::newRow("two name columns")
            << QByteArray("No. Induk;Nama;Kelas;Name\n1001;Adi;VII A;Adi\n") << QStringList{u"2|1001|VII A|Adi|"_s}
            << QStringList{u"1: the header has two name columns (B and D)"_s} << false;
        QTest::newRow("empty file") << QByteArray("\n\n") << QStringList{}
                                    << QStringList{u"0: the file holds no rows"_s} << false;
        // NIPD gives the number and "Rombel Saat Ini" the class. When HP is present, Telepon is
        // passed over for the phone.
        QTest::newRow("NIPD and Rombel Saat Ini; Telepon is not the HP")
            << QByteArray("No;Nama;NIPD;Telepon;HP;Rombel Saat Ini\n1;Adi;2526001;(0274) 517023;0812 1;Kelas 7A\n")
            << QStringList{u"2|2526001|Kelas 7A|Adi|08121"_s} << QStringList{} << true;
        // With no HP column, Telepon is taken as the phone.
        QTest::newRow("Telepon alone is the phone") << QByteArray("No. Induk;Nama;Kelas;Telepon\n1001;Adi;7A;0812 2\n")
                                                    << QStringList{u"2|1001|7A|Adi|08122"_s} << QStringList{} << true;
        QTest::newRow("a header of two rows: the father's name is not the student's")
            << QByteArray("No;Nama;NIPD;Data Ayah;;Rombel Saat Ini\n;;;Nama;Pekerjaan;\n1;Adi;2526001;Budi;Petani;7A\n")
            << QStringList{u"3|2526001|7A|Adi|"_s} << QStringList{} << false;
        // Of two phones in one cell the first is kept, cleaned to 08121111.
        QTest::newRow("two phones in a cell: the first")
            << QByteArray("No. Induk;Nama;Kelas;HP\n1001;Adi;7A;0812 1111 / 0813 2222\n")
            << QStringList{u"2|1001|7A|Adi|08121111"_s} << QStringList{} << true;
    }
    // Runs interpret on parsed CSV and compares entries, problems and the phone-column flag.
    void roster()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, problems);
        QFETCH(bool, hasPhone);
        const RosterFile file = Roster::interpret(CsvFile::parse(csv));
        QStringList found;
        for (const RosterEntry &e : file.entries)
            found << u"%1|%2|%3|%4|%5"_s.arg(e.line).arg(e.number, e.className, e.name, e.phone);
        QCOMPARE(found, entries);
        QCOMPARE(problemTexts(file), problems);
        QCOMPARE(file.hasPhoneColumn, hasPhone);
    }

    // New pupils the school has not placed yet (no "Rombel Saat Ini"): kept aside with their row,
    // number and name, never a problem; a row without a number or a name still is one.
    void unplacedStudents()
    {
        // Budi's blank class and Citra's class of only a blank both put them among the unplaced.
        // Dewi has no number, so she stays among the entries with her problems.
        const RosterFile file = Roster::interpret(CsvFile::parse(
            "NIPD;Nama;Rombel Saat Ini;HP\n2526001;Adi;7A;0812 1\n2526084;Budi;;\n2526085;Citra; ;0813 2\n;Dewi;;\n"));
        QStringList unplaced;
        for (const RosterEntry &e : file.unplaced)
            unplaced << u"%1|%2|%3"_s.arg(e.line).arg(e.number, e.name);
        QCOMPARE(unplaced, (QStringList{u"3|2526084|Budi"_s, u"4|2526085|Citra"_s}));
        QCOMPARE(file.entries.size(), 2); // Adi, and Dewi with her problems
        QCOMPARE(problemTexts(file), (QStringList{u"5: no student number"_s, u"5: no class"_s}));
    }

    // The national roster export as downloaded: title rows, a merged header of two rows, NIPD,
    // JK, NISN, Telepon beside HP, the parents' groups, Rombel Saat Ini, phones in every form.
    void nationalExport()
    {
        // NationalExport::write builds the workbook at the temporary path, and Roster::read then
        // reads it as a user's file.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"daftar_pd.xlsx"_s);
        QVERIFY(NationalExport::write(path));
        const RosterFile file = Roster::read(path);
        QCOMPARE(problemTexts(file), QStringList());
        QStringList found;
        for (const RosterEntry &e : file.entries)
            found << u"%1|%2|%3|%4|%5|%6|%7"_s.arg(e.line).arg(e.number, e.className, e.name, e.phone, e.nisn,
                                                               e.gender);
        // Lines are workbook rows, starting at 7 after the title rows and the two-row header. An
        // empty NISN or phone is allowed, and the gender comes from its own column.
        QCOMPARE(found, (QStringList{
                            u"7|2526001|Kelas 7A|ADI PRATAMA|081234567890|0012345678|L"_s,
                            u"8|2526002|7A|SITI NURHALIZA|081311112222|0098765432|P"_s,
                            u"9|2526003|VII A|CANDRA WIJAYA|+6281233334444||L"_s,
                            u"10|2526004|XII TAB 1|DEWI LESTARI||0087654321|P"_s,
                            u"11|2526005|Kelas 7A|EKO PRASETYO|081255556666|0076543210|L"_s,
                            u"12|2526006|VII A|'ABDULLAH 'AZZAM|0274517023|0065432109|L"_s,
                        }));
        QVERIFY(file.hasNisnColumn && file.hasGenderColumn && file.hasPhoneColumn);
        // Exactly one warning is expected, for row 11, and it must quote that row's phone.
        QCOMPARE(file.warnings.size(), 1);
        // where() shows only the row here, since the roster came from one sheet.
        QCOMPARE(file.where(file.warnings.first().sheet, file.warnings.first().line), u"row 11"_s);
        QVERIFY2(file.warnings.first().text.contains(u"081255556666"_s), qPrintable(file.warnings.first().text));
        // When the environment variable names a path, the generated workbook is copied there as an
        // example; the copy does not affect the result.
        if (!qEnvironmentVariableIsEmpty("HADIRAMA_WRITE_EXAMPLE"))
            QFile::copy(path, qEnvironmentVariable("HADIRAMA_WRITE_EXAMPLE"));
    }

    // A homeroom teacher's workbook, a sheet a class: the class from the sheet's name; a sheet
    // without a header is named, never silently dropped; numbers twice across sheets are caught.
    void sheetPerClass_data()
    {
        QTest::addColumn<QStringList>("sheets"); // name|csv rows with \n
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QStringList>("warnings");
        // The class comes from each sheet's name. The summary sheet has no header, so it gives a
        // warning, not a problem, and the warning names the columns it lacks.
        QTest::newRow("two classes and a summary sheet")
            << QStringList{u"7A|No;NIS;Nama\n1;1001;Adi\n2;1002;Budi"_s, u"7B|No;NIS;Nama\n1;1003;Citra"_s,
                           u"Rekap|Jumlah;3"_s}
            << QStringList{u"sheet '7A' row 2|1001|7A"_s, u"sheet '7A' row 3|1002|7A"_s, u"sheet '7B' row 2|1003|7B"_s}
            << QStringList{}
            << QStringList{u"sheet 'Rekap': not read: no header naming the columns of the student number, name "
                           "(for example: No. Induk;Nama;Kelas;HP)"_s};
        // When a sheet has a class column, its cells win and the sheet name is ignored.
        QTest::newRow("a class column wins over the sheet's name")
            << QStringList{u"Kelas 7|NIS;Nama;Kelas\n1001;Adi;7A"_s, u"Lain|NIS;Nama;Kelas\n1002;Budi;7B"_s}
            << QStringList{u"sheet 'Kelas 7' row 2|1001|7A"_s, u"sheet 'Lain' row 2|1002|7B"_s} << QStringList{}
            << QStringList{};
        // A default name such as Sheet1 gives no class, so the sheet is refused for lacking one.
        // Sheet2 lacks every needed column, and neither refusal is a problem.
        QTest::newRow("a default sheet name names no class")
            << QStringList{u"Sheet1|NIS;Nama\n1001;Adi"_s, u"Sheet2|x"_s} << QStringList{}
            << QStringList{u"sheet 'Sheet1': not read: no header naming the columns of the class (for example: No. "
                           "Induk;Nama;Kelas;HP)"_s,
                           u"sheet 'Sheet2': not read: no header naming the columns of the student number, name, "
                           "class (for example: No. Induk;Nama;Kelas;HP)"_s}
            << QStringList{};
        // A hidden sheet is skipped with a warning, so its repeated 1001 counts neither as an
        // entry nor as a duplicate.
        QTest::newRow("a hidden sheet is a leftover, not the roster")
            << QStringList{u"7A|NIS;Nama\n1001;Adi"_s, u"~Kelas 6A|NIS;Nama\n1001;Adi Lama\n1009;Budi"_s}
            << QStringList{u"sheet '7A' row 2|1001|7A"_s} << QStringList{}
            << QStringList{u"sheet 'Kelas 6A': the sheet is hidden in the workbook: not read"_s};
        // The same number on two sheets is a problem on the second, and it names the first sheet
        // and row.
        QTest::newRow("the same number on two sheets")
            << QStringList{u"7A|NIS;Nama\n1001;Adi"_s, u"7B|NIS;Nama\n1001;Budi"_s}
            << QStringList{u"sheet '7A' row 2|1001|7A"_s, u"sheet '7B' row 2|1001|7B"_s}
            << QStringList{u"sheet '7B' row 2: student number 1001 is also on sheet '7A' row 2"_s} << QStringList{};
    }
    // Builds Roster::Sheet values from the strings instead of a workbook; lines are numbered from
    // 1 on each sheet.
    void sheetPerClass()
    {
        QFETCH(QStringList, sheets);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, problems);
        QFETCH(QStringList, warnings);
        QList<Roster::Sheet> read;
        for (const QString &sheet : sheets) {
            // section() splits at the first bar only, so the rest of the string stays whole as the
            // sheet's rows.
            QString name = sheet.section(u'|', 0, 0);
            const bool hidden = name.startsWith(u'~'); // "~name": hidden in the workbook
            if (hidden)
                name.remove(0, 1);
            TextRows rows;
            int line = 0;
            // A plain split on ';' with no quoting, which is enough for these fixtures.
            for (const QString &row : sheet.section(u'|', 1).split(u'\n'))
                rows.append({++line, row.split(u';')});
            read.append({name, rows, hidden});
        }
        const RosterFile file = Roster::interpretSheets(read);
        QStringList found;
        for (const RosterEntry &e : file.entries)
            found << u"%1|%2|%3"_s.arg(file.where(e.sheet, e.line), e.number, e.className);
        QCOMPARE(found, entries);
        // Renders a problem or warning with where(), so sheet names show up in the text.
        const auto texts = [&](const QList<RosterProblem> &list) {
            QStringList t;
            for (const RosterProblem &p : list)
                t << file.where(p.sheet, p.line) + u": "_s + p.text;
            return t;
        };
        QCOMPARE(texts(file.problems), problems);
        QCOMPARE(texts(file.warnings), warnings);
    }

    // A workbook as Excel keeps it after a year: last year's class on a hidden sheet. Only the
    // visible sheets are read; the hidden one is named.
    void hiddenSheetOfAWorkbook()
    {
        // The NIS cells are written as strings, so no number conversion is involved here.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"kelas.xlsx"_s);
        lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
        QVERIFY(book);
        lxw_worksheet *seven = workbook_add_worksheet(book, "7A");
        worksheet_write_string(seven, 0, 0, "NIS", nullptr);
        worksheet_write_string(seven, 0, 1, "Nama", nullptr);
        worksheet_write_string(seven, 1, 0, "1001", nullptr);
        worksheet_write_string(seven, 1, 1, "Adi", nullptr);
        lxw_worksheet *old = workbook_add_worksheet(book, "Kelas 6A");
        worksheet_write_string(old, 0, 0, "NIS", nullptr);
        worksheet_write_string(old, 0, 1, "Nama", nullptr);
        worksheet_write_string(old, 1, 0, "1001", nullptr);
        worksheet_write_string(old, 1, 1, "Adi Lama", nullptr);
        // Marks the second sheet hidden in the workbook file itself.
        worksheet_hide(old);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        // isHidden takes a zero-based sheet index, so index 1 is "Kelas 6A".
        QVERIFY(XlsxFile(path).isHidden(1) && !XlsxFile(path).isHidden(0));
        const RosterFile file = Roster::read(path);
        QCOMPARE(file.entries.size(), 1);
        QCOMPARE(file.entries.constFirst().name, u"Adi"_s);
        QCOMPARE(file.entries.constFirst().className, u"7A"_s);
        QCOMPARE(problemTexts(file), QStringList());
        QCOMPARE(file.warnings.size(), 1);
        // Only the sheet is named, since the warning covers the whole sheet and no single row.
        QCOMPARE(file.where(file.warnings.constFirst().sheet, file.warnings.constFirst().line), u"sheet 'Kelas 6A'"_s);
    }

    // numberText renders numeric cell text without a zero fraction or an exponent, and leaves
    // other fractions and a minus sign exactly as written.
    void numberText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << u"1001"_s << u"1001"_s;
        QTest::newRow("whole with a zero fraction") << u"1001.0"_s << u"1001"_s;
        // 8.1234567890E10 gives 81234567890; no leading zero is added at this level.
        QTest::newRow("exponent") << u"8.1234567890E10"_s << u"81234567890"_s;
        QTest::newRow("fraction") << u"0.5"_s << u"0.5"_s;
        // The long binary fraction is kept exactly as written, not rounded to 0.3.
        QTest::newRow("binary fraction noise") << u"0.30000000000000004"_s << u"0.30000000000000004"_s;
        QTest::newRow("negative") << u"-12"_s << u"-12"_s;
    }
    void numberText()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(XlsxFile::numberText(value), text);
    }

    // Shared strings and, from a writer that streams its rows, inline strings read the same.
    void xlsx_data()
    {
        QTest::addColumn<bool>("constantMemory");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    // Builds the workbook with shared or inline strings and checks that both read the same.
    void xlsx()
    {
        QFETCH(bool, constantMemory);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"siswa.xlsx"_s);
        writeWorkbook(path, constantMemory);
        // writeWorkbook cannot stop this slot itself, so a failure there has to end the test here,
        // before a missing file is opened.
        if (QTest::currentTestFailed())
            return;

        const XlsxFile workbook(path);
        // Sheet names come back in workbook order.
        QCOMPARE(workbook.sheetNames(), (QStringList{u"Daftar Siswa"_s, u"Catatan"_s}));
        const TextRows rows = workbook.rows(0);
        // Empty rows 2 and 6 are skipped, and each line is the row index plus one.
        QCOMPARE(linesOf(rows), (QList<int>{1, 3, 4, 5, 7}));
        // The empty D cell is kept, and the numeric cells read as plain digits.
        QCOMPARE(rows.at(2).cells, (QStringList{u"Adi Pratama"_s, u"1001"_s, u"VII A"_s, QString(), u"81234567890"_s}));
        QCOMPARE(rows.at(3).cells.at(0), u"Siti\nNurhaliza"_s);

        const RosterFile file = Roster::read(path);
        QCOMPARE(problemTexts(file), QStringList());
        // Workbook input counts in rows, and that word is what messages use.
        QCOMPARE(file.lineWord, u"row"_s);
        QStringList found;
        for (const RosterEntry &e : file.entries)
            found << u"%1|%2|%3|%4|%5"_s.arg(e.line).arg(e.number, e.className, e.name, e.phone);
        // The expected entries show the fixes from writeWorkbook: the lost zero restored, the text
        // formula unwrapped, the line break in the name turned into a blank, and the international
        // phone kept with its plus.
        QCOMPARE(found,
                 (QStringList{u"4|1001|VII A|Adi Pratama|081234567890"_s, u"5|0042|VII B|Siti Nurhaliza|081311112222"_s,
                              u"7|1003|VIII A|Budi Ma'ruf|+6281233334444"_s}));
    }

    // What a roster may not carry in: each refused with its line, nothing written.
    void hostileRoster_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("problem");
        // Built with QByteArray concatenation because a literal would end at the NUL byte.
        QTest::newRow("a NUL in the number")
            << QByteArray("10") + '\0' + QByteArray("01;Adi;VII A") << u"control or direction"_s;
        QTest::newRow("escape and bell in the name")
            << QByteArray("1001;Adi\x1b[2J\x07;VII A") << u"control or direction"_s;
        QTest::newRow("a right-to-left override") << QByteArray("1001;Adi \xE2\x80\xAE"
                                                                "amtarP;VII A")
                                                  << u"control or direction"_s;
        // The number is refused for holding characters outside the ones allowed.
        QTest::newRow("a path as the number") << QByteArray("../../etc/passwd;Adi;VII A") << u"may hold only"_s;
        QTest::newRow("a tab in the name") << QByteArray("1001;\"Adi\tPratama\";VII A") << u"a tab or an invisible"_s;
        QTest::newRow("a zero-width space in the name")
            << QByteArray("1001;Adi\xE2\x80\x8BPratama;VII A") << u"a tab or an invisible"_s;
        QTest::newRow("a zero-width joiner in the class")
            << QByteArray("1001;Adi;VII\xE2\x80\x8D A") << u"a tab or an invisible"_s;
        // 60 characters go past the 50 allowed for a number, and 200 go past the 150 allowed for a
        // name.
        QTest::newRow("a number of 60 characters") << QByteArray(60, '7') + ";Adi;VII A" << u"longer than 50"_s;
        QTest::newRow("a name of 200 characters") << "1001;" + QByteArray(200, 'a') + ";VII A" << u"longer than 150"_s;
    }
    void hostileRoster()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, problem);
        const RosterFile file = Roster::interpret(CsvFile::parse("No. Induk;Nama;Kelas\n" + row + "\n"));
        const QStringList problems = problemTexts(file);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(u"2: "_s) && problems.first().contains(problem),
                 qPrintable(problems.first()));
        // A problem shorter than 200 characters shows that the 200-character name was not echoed
        // whole.
        QVERIFY(problems.first().size() < 200); // the note never prints a huge cell
    }

    // A device, a pipe or a file larger than any school's roster is refused before it is read.
    void notARosterFile()
    {
        // A device and a directory are both refused by type before anything is read; the paths
        // assume a Unix-like system.
        for (const QString &path : {u"/dev/zero"_s, u"/tmp"_s}) {
            try {
                Roster::read(path);
                QFAIL("the file was taken");
            } catch (const AppError &e) {
                QVERIFY2(e.message().contains(u"is not a file"_s), qPrintable(e.message()));
            }
        }
        QTemporaryDir dir;
        const QString big = dir.filePath(u"siswa.csv"_s);
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The 40 MiB size alone must trigger the size refusal, so the file's content never
        // matters.
        QVERIFY(f.resize(40 * 1024 * 1024)); // sparse: no disk is spent
        f.close();
        try {
            Roster::read(big);
            QFAIL("the file was taken");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(u"larger than a roster can be"_s), qPrintable(e.message()));
        }
    }

    // What a file is, said when it is no roster: an old workbook, one cut short while it was saved
    // or copied, the lock file Excel keeps beside an open workbook.
    void unreadableFiles_data()
    {
        // The name column matters too: a lock file is recognised by its "~$" prefix as well as its
        // content.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // "half": a real workbook cut in half
        QTest::addColumn<QString>("says");
        QTest::newRow("an old .xls") << u"siswa.xlsx"_s << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and more")
                                     << u"(.xls)"_s;
        QTest::newRow("a damaged workbook") << u"siswa.xlsx"_s << QByteArray("PK\x03\x04 and nothing else")
                                            << u"siswa.xlsx is an XLSX workbook "
                                               "that is not whole"_s;
        QTest::newRow("a workbook cut short")
            << u"siswa.xlsx"_s << QByteArray("half") << u"is an XLSX workbook that is not whole"_s;
        QTest::newRow("Excel's lock file") << u"~$siswa.xlsx"_s << QByteArray("\x05Admin    \0\0\0\xff\xfe")
                                           << u"the lock file Excel keeps while siswa.xlsx is open"_s;
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The "half" marker stands for a real workbook written first, then cut to its first half.
        if (content == "half") {
            writeWorkbook(path, false);
            QFile whole(path);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            // Integer division, so an odd size drops its last byte.
            content = whole.read(whole.size() / 2);
            whole.close();
        }
        // WriteOnly truncates the file, so the cut bytes replace the whole workbook.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        try {
            Roster::read(path);
            QFAIL("the file was taken");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
    }
};

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestRosterFile)
#include "tst_rosterfile.moc"
