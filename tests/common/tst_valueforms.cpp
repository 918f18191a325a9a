#include "valueforms.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestValueForms : public QObject
{
    Q_OBJECT

private slots:
    void monthKey_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("indonesian june") << u"id_ID"_s << QDate(2024, 6, 1) << u"Juni-2024"_s;
        QTest::newRow("indonesian december") << u"id_ID"_s << QDate(2026, 12, 31) << u"Desember-2026"_s;
        QTest::newRow("english june") << u"en_US"_s << QDate(2024, 6, 30) << u"June-2024"_s;
        QTest::newRow("four-digit year") << u"id_ID"_s << QDate(987, 8, 3) << u"Agustus-0987"_s;
    }
    void monthKey()
    {
        QFETCH(QString, locale);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(ValueForms::monthKey(date, QLocale(locale)), expected);
    }

    void monthKeyFollowsDefaultLocale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(u"id_ID"_s));
        const QString indonesian = ValueForms::monthKey(QDate(2024, 6, 5));
        QLocale::setDefault(QLocale(u"en_GB"_s));
        const QString english = ValueForms::monthKey(QDate(2024, 6, 5));
        QLocale::setDefault(saved);
        QCOMPARE(indonesian, u"Juni-2024"_s);
        QCOMPARE(english, u"June-2024"_s); // rows written under other settings are not found
    }

    void dayAndTime()
    {
        QCOMPARE(ValueForms::dayNumber(QDate(2024, 6, 5)), 5);
        QCOMPARE(ValueForms::dayNumber(QDate(2024, 1, 31)), 31);
        QCOMPARE(ValueForms::timeText(QTime(7, 5, 9)), u"07:05:09"_s);
        QCOMPARE(ValueForms::timeText(QTime(23, 59, 0)), u"23:59:00"_s);
    }

    void sqlQuoteAndTrim_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("plain") << u"1001"_s << u"'1001'"_s << u"1001"_s;
        QTest::newRow("apostrophe") << u"Ma'ruf"_s << u"'Ma''ruf'"_s << u"Ma'ruf"_s;
        QTest::newRow("empty") << QString() << u"''"_s << QString();
        QTest::newRow("blanks and controls") << u"\t 12 34\r\n\x01"_s << u"'\t 12 34\r\n\x01'"_s << u"12 34"_s;
    }
    void sqlQuoteAndTrim()
    {
        QFETCH(QString, input);
        QFETCH(QString, quoted);
        QFETCH(QString, trimmed);
        QCOMPARE(ValueForms::sqlQuote(input), quoted);
        QCOMPARE(ValueForms::trimBlanks(input), trimmed);
    }
};

QTEST_GUILESS_MAIN(TestValueForms)
#include "tst_valueforms.moc"
