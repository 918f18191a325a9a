#include "common/databaselanguage.h"
#include "common/valueforms.h"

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

    // The database's language decides the texts, whatever the machine's own settings say.
    void databaseLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("clock");
        QTest::newRow("indonesian on an english machine")
            << u"id"_s << u"en_US"_s << QDate(2026, 12, 12) << QTime(7, 15, 32) << u"Desember-2026"_s << u"07.15.32"_s;
        QTest::newRow("english on an indonesian machine")
            << u"en"_s << u"id_ID"_s << QDate(2026, 12, 12) << QTime(7, 15, 32) << u"December-2026"_s << u"07:15:32"_s;
        QTest::newRow("indonesian, midnight")
            << u"ID"_s << u"de_DE"_s << QDate(2024, 8, 1) << QTime(0, 0, 0) << u"Agustus-2024"_s << u"00.00.00"_s;
        QTest::newRow("english, last second")
            << u"en"_s << u"C"_s << QDate(2024, 5, 31) << QTime(23, 59, 59) << u"May-2024"_s << u"23:59:59"_s;
    }
    void databaseLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, machine);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, month);
        QFETCH(QString, clock);
        const QLocale saved;
        QLocale::setDefault(QLocale(machine));
        const auto chosen = DatabaseLanguage::fromName(language);
        const QString monthWritten = chosen ? chosen->monthKey(date) : QString();
        const QString timeWritten = chosen ? chosen->timeText(time) : QString();
        QLocale::setDefault(saved);
        QCOMPARE(monthWritten, month);
        QCOMPARE(timeWritten, clock);
        QVERIFY(!DatabaseLanguage::fromName(u"de"_s));
    }

    void dayNumber()
    {
        QCOMPARE(ValueForms::dayNumber(QDate(2024, 6, 5)), 5);
        QCOMPARE(ValueForms::dayNumber(QDate(2024, 1, 31)), 31);
    }

    void trim_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("plain") << u"1001"_s << u"1001"_s;
        QTest::newRow("apostrophe") << u" Ma'ruf "_s << u"Ma'ruf"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks and controls") << u"\t 12 34\r\n\x01"_s << u"12 34"_s;
    }
    void trim()
    {
        QFETCH(QString, input);
        QFETCH(QString, trimmed);
        QCOMPARE(ValueForms::trimBlanks(input), trimmed);
    }

    // What an SMS may carry reaches the database, the reply and the log safely.
    void smsText_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << u"REKAP 1005"_s << u"REKAP 1005"_s << u"REKAP 1005"_s;
        QTest::newRow("line breaks stay")
            << u"1005\r\nterima kasih"_s << u"1005\r\nterima kasih"_s << u"1005 | terima kasih"_s;
        QTest::newRow("NUL") << QString(u"10"_s + QChar(0) + u"05"_s) << u"10\uFFFD05"_s << u"10\\x0005"_s;
        QTest::newRow("escape and bell") << u"1005\x1b[2J\x07"_s << u"1005\uFFFD[2J\uFFFD"_s << u"1005\\x1b[2J\\x07"_s;
        QTest::newRow("C1 control") << u"a\u0085b"_s << u"a\uFFFDb"_s << u"a\\x85b"_s;
        QTest::newRow("emoji and Arabic stay") << u"Hadir 😀 حضر"_s << u"Hadir 😀 حضر"_s << u"Hadir 😀 حضر"_s;
    }
    void smsText()
    {
        QFETCH(QString, received);
        QFETCH(QString, stored);
        QFETCH(QString, logged);
        QCOMPARE(ValueForms::storableText(received), stored);
        QCOMPARE(ValueForms::forLog(received), logged);
    }

    void senders_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("answered");
        QTest::newRow("international") << u"+6281230000000"_s << true;
        QTest::newRow("national with dashes") << u"0812-3000-0000"_s << true;
        QTest::newRow("an operator's short code") << u"3636"_s << true;
        QTest::newRow("a name") << u"TU-SEKOLAH"_s << false;
        QTest::newRow("sixteen digits") << u"1234567890123456"_s << false;
        QTest::newRow("fifteen digits") << u"+123456789012345"_s << true;
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("a plus inside") << u"0812+3000"_s << false;
    }
    void senders()
    {
        QFETCH(QString, sender);
        QFETCH(bool, answered);
        QCOMPARE(ValueForms::isPhoneNumber(sender), answered);
    }
};

QTEST_GUILESS_MAIN(TestValueForms)
#include "tst_valueforms.moc"
