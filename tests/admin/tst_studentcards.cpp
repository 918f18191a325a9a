#include "admin/studentcards.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "support/testdatabase.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray photo(QColor colour)
{
    QImage image(240, 300, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

// Twelve students of 2026/2027 in two classes, numbers of the forms a roster may hold; some with a
// photo, some without.
class TestStudentCards : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    QStringList numbers;

    // Page of the cards drawn as a printer at 300 dpi would, and what zbarimg reads from it, one
    // decoded text per line ("" when zbarimg is missing).
    QStringList scan(const QList<StudentCards::Card> &cards, int page, bool qr, const QString &png)
    {
        const QImage sheet =
            StudentCards::pageImage(cards, page, {u"SMP Negeri 1 Contoh"_s, u"2026/2027"_s, qr}, 300 / 25.4);
        if (!sheet.save(png))
            return {u"cannot save"_s};
        QProcess zbar;
        zbar.start(u"zbarimg"_s, {u"--quiet"_s, u"--raw"_s, png});
        zbar.waitForFinished(30000);
        QStringList texts = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        texts.sort();
        return texts;
    }

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>();
        numbers = {u"1001"_s, u"1002"_s, u"2024/007"_s, u"A-15"_s, u"0099"_s, u"12.345"_s,
                   u"1007"_s, u"1008"_s, u"1009"_s,     u"1010"_s, u"1011"_s, u"1012"_s};
        for (int i = 0; i < numbers.size(); ++i)
            db->addStudent(numbers.at(i), u"Siswa Nomor %1"_s.arg(i + 1), i < 6 ? u"VII A"_s : u"VIII B"_s, {},
                           i % 2 == 0 ? photo(QColor::fromHsv(i * 30, 120, 220)) : QByteArray());
    }
    void cleanup() { db.reset(); }

    // The cards of a class, of some numbers, or of the whole year; an unknown class or number is
    // refused by name.
    void select_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("refused");
        QTest::newRow("the year") << QString() << QStringList() << 12 << QString();
        QTest::newRow("a class") << u"viii b"_s << QStringList() << 6 << QString();
        QTest::newRow("numbers") << QString() << QStringList{u"2024/007"_s, u"a-15"_s} << 2 << QString();
        QTest::newRow("a number of another class") << u"VIII B"_s << QStringList{u"1001"_s} << 0 << u"1001"_s;
        QTest::newRow("an unknown class") << u"IX C"_s << QStringList() << 0 << u"IX C"_s;
    }
    void select()
    {
        QFETCH(QString, className);
        QFETCH(QStringList, wanted);
        QFETCH(int, cards);
        QFETCH(QString, refused);
        try {
            QCOMPARE(StudentCards::select(db->connectionName(), 2, className, wanted).size(), cards);
            QVERIFY(refused.isEmpty());
        } catch (const AppError &e) {
            QVERIFY2(!refused.isEmpty() && e.message().contains(refused), qPrintable(e.message()));
        }
    }

    // A printed page read back by a barcode reader gives exactly the numbers of its cards, and the
    // station marks each student from what it read.
    void barcodesReadBack_data()
    {
        QTest::addColumn<bool>("qr");
        QTest::newRow("Code 128") << false;
        QTest::newRow("Code 128 and QR") << true;
    }
    void barcodesReadBack()
    {
        QFETCH(bool, qr);
        if (QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty())
            QSKIP("zbarimg is not installed (Debian package zbar-tools)");
        const QList<StudentCards::Card> cards = StudentCards::select(db->connectionName(), 2);
        QTemporaryDir dir;
        QStringList expected;
        for (int i = 0; i < StudentCards::CardsPerPage; ++i) {
            expected << cards.at(i).number;
            if (qr)
                expected << cards.at(i).number; // once from each symbol
        }
        expected.sort();
        const QStringList read = scan(cards, 0, qr, dir.filePath(u"page1.png"_s));
        QCOMPARE(read, expected);
        QCOMPARE(scan(cards, 1, qr, dir.filePath(u"page2.png"_s)).size(), qr ? 4 : 2);

        StationQueries queries(db->connectionName());
        const FixedClock at(QDateTime(QDate(2026, 12, 14), QTime(6, 50)));
        SheetCreator(queries, at).create(SheetKind::AbsentByDefault);
        for (const QString &text : read)
            QCOMPARE(Marking(queries, at).mark(text).kind, Marking::Outcome::Marked);
        QCOMPARE(db->count(u"tabsenharian"_s, u"jam_masuk is not null"_s), StudentCards::CardsPerPage);
    }

    // A long name takes a smaller type and, when even that does not hold it, ends with "…" at a
    // word: never a line cut through by the edge of its box over the class line.
    void longNameKeepsToItsBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        QTest::newRow("a short name") << u"ADI PRATAMA"_s << true;
        QTest::newRow("76 characters")
            << u"MUHAMMAD ABDURRAHMAN AL-FAATIH 'ABDULLAH 'AZZAM PRATAMA WIJAYAKUSUMA NUGROHO"_s << true;
        QTest::newRow("120 characters")
            << u"MUHAMMAD ABDURRAHMAN AL-FAATIH 'ABDULLAH 'AZZAM PRATAMA WIJAYAKUSUMA NUGROHO SETIAWAN RAMADHAN "
               "FIRMANSYAH HIDAYATULLAH"_s
            << false;
    }
    void longNameKeepsToItsBox()
    {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        QImage page(100, 100, QImage::Format_RGB32);
        page.setDotsPerMeterX(11811); // 300 dpi
        page.setDotsPerMeterY(11811);
        const double mm = 300 / 25.4;
        const QRectF box(0, 0, (85.6 - 29) * mm, 10 * mm); // the name's room on a card
        const auto height = [&](const QFont &font, const QString &text) {
            return QFontMetricsF(font, &page)
                .boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                .height();
        };
        const StudentCards::FittedName fitted = StudentCards::fitName(name, box, &page);
        QVERIFY2(height(fitted.font, fitted.text) <= box.height(), qPrintable(fitted.text));
        QCOMPARE(fitted.text == name, whole);
        if (!whole) {
            QVERIFY(fitted.text.endsWith(u"\u2026"_s));
            QVERIFY(name.startsWith(fitted.text.chopped(1) + u' '));
        }
        if (name.size() >= 76) // the card's type of before: the box cut its last line
            QVERIFY(height(QFont(u"DejaVu Sans"_s, 9, QFont::Bold), name) > box.height());
    }

    // The PDF: a page per ten cards, written whole or not at all.
    void pdf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"kartu.pdf"_s);
        const QList<StudentCards::Card> cards = StudentCards::select(db->connectionName(), 2);
        StudentCards::writePdf(cards, {u"SMP Negeri 1 Contoh"_s, u"2026/2027"_s, false}, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
        QVERIFY_THROWS_EXCEPTION(AppError, StudentCards::writePdf({}, {}, dir.filePath(u"none.pdf"_s)));
        QVERIFY(!QFile::exists(dir.filePath(u"none.pdf"_s)));
    }
};

QTEST_MAIN(TestStudentCards)
#include "tst_studentcards.moc"
