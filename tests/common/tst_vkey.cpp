/*
 * Checks that TVKey::Unscramble turns each character of ScrambledAlphabet into the character at
 * the same index of PlainAlphabet, leaves every other byte where it stands, and keeps the length.
 * QTest runs each _data function to build rows, then runs its slot once per row. The literal rows
 * tie each stored caption and sign-off line to the readable text it must unscramble to.
 */
#include "common/vkeysecure.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestVKey : public QObject
{
    Q_OBJECT

private slots:
    void alphabetsAreDistinctAndPrintable()
    {
        const QByteArray scrambled(TVKey::ScrambledAlphabet);
        // Both alphabets hold 68 bytes, so every index in the scrambled one has a partner in the
        // plain one.
        QCOMPARE(scrambled.size(), 68);
        QCOMPARE(QByteArray(TVKey::PlainAlphabet).size(), 68);
        for (int i = 0; i < scrambled.size(); ++i) {
            QVERIFY(scrambled.at(i) >= 0x20 && scrambled.at(i) < 0x7f);
            // indexOf finding i itself means no earlier copy exists, so each scrambled character
            // maps to exactly one plain character.
            QCOMPARE(scrambled.indexOf(scrambled.at(i)), i);
        }
    }

    void unscramble_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray s(TVKey::ScrambledAlphabet);
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("whole alphabet") << s << QByteArray(TVKey::PlainAlphabet);
        QTest::newRow("outside the alphabet") << QByteArray("-/:!\"?\\\t") << QByteArray("-/:!\"?\\\t");
        // 0xe9 and 0xff lie outside the alphabet and pass through unchanged, while the middle
        // byte, index 0 of the scrambled alphabet, becomes 'a'.
        QTest::newRow("8-bit characters keep their place") << QByteArray("\xe9") + s.mid(0, 1) + QByteArray("\xff")
                                                           << QByteArray("\xe9"
                                                                         "a"
                                                                         "\xff");
        // 'a' and 'A' are looked up separately: their scrambled forms are unrelated
        QTest::newRow("case distinct") << s.mid(0, 1) + s.mid(26, 1) << QByteArray("aA");
    }
    void unscramble()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const QByteArray result = TVKey().Unscramble(input);
        QCOMPARE(result, expected);
        // Each input byte yields exactly one output byte, including bytes outside the alphabet.
        QCOMPARE(result.size(), input.size());
    }

    void literals_data()
    {
        QTest::addColumn<QByteArray>("scrambled");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("station caption") << QByteArray(ScrambledLiterals::StationCaption)
                                         << QByteArray("Hadirama - Presensi Siswa");
        QTest::newRow("sms centre caption")
            << QByteArray(ScrambledLiterals::SmsCentreCaption) << QByteArray("Pesanara - Pusat SMS Orang Tua");
        QTest::newRow("status bar") << QByteArray(ScrambledLiterals::SmsCentreStatus)
                                    << QByteArray("Pesanara | Layanan SMS Kehadiran Siswa");
        QTest::newRow("first sign-off") << QByteArray(ScrambledLiterals::SignOffFirst)
                                        << QByteArray("Terima kasih atas perhatian Bapak/Ibu.");
        QTest::newRow("second sign-off") << QByteArray(ScrambledLiterals::SignOffSecond)
                                         << QByteArray("[Nama Sekolah]");
    }
    void literals()
    {
        QFETCH(QByteArray, scrambled);
        QFETCH(QByteArray, plain);
        // Fails if a literal is stored as its readable text rather than in scrambled form.
        QVERIFY(scrambled != plain);
        QCOMPARE(TVKey().Unscramble(scrambled), plain);
    }
};

// Runs the tests under a QCoreApplication, since none of them needs a GUI.
QTEST_GUILESS_MAIN(TestVKey)
#include "tst_vkey.moc"
