#include "smscentre/modem/gammusession.h"
#include "smscentre/modem/gsmalphabet.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The text of an SMS through gammu's encoder and back, thousands of times over: texts of the
// alphabet's own characters, its extension characters (two septets each), Indonesian names,
// characters that need UCS-2, emoji and flags (two and four UTF-16 units), letters with a
// combining mark, at and around every part's
// bound and beyond the last. Run under the sanitizers, a write past a buffer anywhere in the
// encoding stops the test; otherwise each text comes back whole in as many parts as the centre
// counts, and none beyond the bound reaches the encoder.
class TestGsmEncoding : public QObject
{
    Q_OBJECT

    static QString randomText(QRandomGenerator &random, int length)
    {
        static const QStringList pieces{u"a"_s,
                                        u"Z"_s,
                                        u"7"_s,
                                        u" "_s,
                                        u"@"_s,
                                        u"\n"_s,
                                        u"é"_s,
                                        u"€"_s,
                                        u"["_s,
                                        u"}"_s,
                                        u"^"_s,
                                        u"\\"_s,
                                        u"|"_s,
                                        u"~"_s,
                                        u"Siti Nur'aini "_s,
                                        u"Putra-Putri Anda "_s,
                                        u"✓"_s,
                                        u"ك"_s,
                                        u"😀"_s,
                                        u"🇮🇩"_s,
                                        u"“"_s,
                                        u"—"_s,
                                        u"\u00A0"_s,
                                        u"e\u0301"_s};
        // mostly one kind, so that texts that fit the 7-bit alphabet come up as often as not
        const bool wide = random.bounded(2) == 0;
        QString text;
        while (text.size() < length) {
            const qsizetype pick = random.bounded(qsizetype(wide ? pieces.size() : 16));
            text += pieces.at(pick);
        }
        text.truncate(length);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1); // a phone never sends half a character
        return text;
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    void roundTrip()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // lengths at the bounds: a single SMS (160 / 70), each part (153 / 67) up to the last
        // part allowed, and past it
        QList<int> lengths{0, 1};
        for (int parts = 1; parts <= GsmAlphabet::MaxParts + 2; ++parts)
            for (const int unit : {153, 160, 67, 70})
                for (const int off : {-2, -1, 0, 1, 2})
                    lengths << std::max(0, parts * unit + off);
        for (int i = 0; i < 150; ++i)
            lengths << random.bounded(1, 2000);
        lengths << 20000 << 39000;
        int encoded = 0;
        for (const int length : std::as_const(lengths)) {
            const QString text = randomText(random, length);
            const int counted = GsmAlphabet::parts(text);
            auto parts = std::make_unique<GSM_MultiSMSMessage>();
            QString error;
            const bool ok = GammuSession::encodeText(text, parts.get(), &error);
            QVERIFY2(ok == (counted <= GsmAlphabet::MaxParts), qPrintable(error));
            if (!ok) {
                QVERIFY2(error.startsWith(u"SMS terlalu panjang"_s), qPrintable(error));
                continue;
            }
            ++encoded;
            QCOMPARE(std::max(1, parts->Number), std::max(1, counted));
            QCOMPARE(GammuSession::decodedText(parts.get()), text);
        }
        QVERIFY(encoded > 100);
    }
};

QTEST_GUILESS_MAIN(TestGsmEncoding)
#include "tst_gsmencoding.moc"
