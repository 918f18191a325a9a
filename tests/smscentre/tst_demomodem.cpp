/*
 * Tests a modem that takes SMS from files dropped into an inbox folder under a temporary home and
 * appends each send as a line of a text file, along with the factory that picks it by port name.
 * Each test gets a fresh home and modem from init and opens the modem with connectModem. It then
 * writes inbox files and waits, through a QSignalSpy on received, for the modem's next read.
 * Handled messages go back through reportHandled, whose answer and deleteHandled decide whether a
 * file stays, moves into a handled subfolder or disappears.
 */
#include "smscentre/modem/demomodem.h"
#include "smscentre/modem/gammumodem.h"
#include "smscentre/modem/smsmodemfactory.h"
#include "support/modemresult.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// True only when the file opens and every byte is written, so a short write fails the QVERIFY
// around it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QStringList readLines(const QString &path)
{
    // A missing or unreadable file gives an empty list, so the size checks fail instead of reading
    // garbage.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Blank lines are skipped, so the trailing newline of the last record adds no entry.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The SMS of one inbox file among those received.
QList<IncomingSms> fromNumber(const QSignalSpy &received, const QString &number)
{
    QList<IncomingSms> found;
    // Each spy entry is the argument list of one received signal; its first argument holds the
    // IncomingSms.
    for (const QList<QVariant> &arguments : received) {
        const auto sms = arguments.constFirst().value<IncomingSms>();
        if (sms.number == number)
            found.append(sms);
    }
    return found;
}
} // namespace

class TestDemoModem : public QObject
{
    Q_OBJECT

private:
    // A new temporary home per test, so inbox files and sent.txt never carry over between tests.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<DemoModem> m_modem;

    // With no name this gives the inbox folder itself; "a.sms" gives a file in it, "handled/a.sms"
    // one in its handled subfolder.
    QString inbox(const QString &name = {}) const { return QDir(m_home->filePath(u"Modem/inbox"_s)).filePath(name); }
    int connectModem()
    {
        // The tests expect 1 from awaitModem when open succeeds and 0 when an operation fails.
        return awaitModem([this](SmsModem::Result done) { m_modem->open(std::move(done)); });
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_modem = std::make_unique<DemoModem>(m_home->path());
        // A 100 ms poll keeps each QTRY wait for a new file short.
        m_modem->setPollInterval(100);
    }
    void cleanup()
    {
        // The modem is destroyed before the directory it reads, the reverse of their creation in
        // init.
        m_modem.reset();
        m_home.reset();
    }

    void connectCreatesFoldersAndAnswersWithItsIdentity()
    {
        // The identity stays empty until open has answered.
        QVERIFY(m_modem->manufacturer().isEmpty());
        QCOMPARE(connectModem(), 1);
        QVERIFY(QFileInfo(inbox()).isDir());
        QCOMPARE(m_modem->manufacturer(), u"Hadirama"_s);
        QCOMPARE(m_modem->model(), u"Demo modem"_s);
        QCOMPARE(m_modem->imei(), u"000000000000000"_s);
    }

    // Delivered rows expect exactly one SMS with the given number, text and coding (1 for text
    // outside the GSM alphabet, else 0); empty, .tmp and dot-named files are never delivered.
    void inboxFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("coding");
        QTest::newRow("number and text") << u"1.sms"_s << QByteArray("+62812\nHADIR 123\n") << true << u"+62812"_s
                                         << u"HADIR 123"_s << 0;
        // CRLF endings read as LF, inner line breaks are kept, and the blank last line is dropped.
        QTest::newRow("lines kept, CRLF read") << u"2.txt"_s << QByteArray("+62812\r\nBaris 1\r\nBaris 2\r\n\r\n")
                                               << true << u"+62812"_s << u"Baris 1\nBaris 2"_s << 0;
        QTest::newRow("UTF-8 outside the GSM alphabet")
            << u"3"_s << u"0812\nTerima kasih 🙏"_s.toUtf8() << true << u"0812"_s << u"Terima kasih 🙏"_s << 1;
        // The number is trimmed, and a file holding only a number is still delivered, with empty
        // text.
        QTest::newRow("number trimmed, no text")
            << u"4.sms"_s << QByteArray("  +62812 ") << true << u"+62812"_s << QString() << 0;
        QTest::newRow("empty file") << u"5.sms"_s << QByteArray() << false << QString() << QString() << 0;
        QTest::newRow("being written (.tmp)")
            << u"6.tmp"_s << QByteArray("+62812\nx") << false << QString() << QString() << 0;
        QTest::newRow("hidden") << u".7.sms"_s << QByteArray("+62812\nx") << false << QString() << QString() << 0;
    }
    void inboxFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, delivered);
        QCOMPARE(connectModem(), 1);
        QSignalSpy received(m_modem.get(), &SmsModem::received);
        QVERIFY(writeFile(inbox(name), content));
        // a file that is read for sure comes after it
        QVERIFY(writeFile(inbox(u"zz-last.sms"_s), "+000\nlast"));
        // Waiting for the +000 file bounds the wait for the file under test, whichever way it
        // turns out.
        QTRY_VERIFY(!fromNumber(received, u"+000"_s).isEmpty());
        // With the +000 SMS counted, 2 means the tested file was delivered as well and 1 means it
        // was passed over.
        QCOMPARE(received.size(), delivered ? 2 : 1);
        if (!delivered)
            return;
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(int, coding);
        const QList<IncomingSms> sms = fromNumber(received, number);
        QCOMPARE(sms.size(), 1);
        QCOMPARE(sms.constFirst().text, text);
        QCOMPARE(sms.constFirst().coding, coding);
        // The time of a file SMS is an ISO date-time string.
        QVERIFY(QDateTime::fromString(sms.constFirst().time, Qt::ISODate).isValid());
    }

    void fileWaitingAtConnectIsDelivered()
    {
        // The inbox is made before open, so the file is already waiting when the modem first
        // reads.
        QVERIFY(QDir().mkpath(inbox()));
        QVERIFY(writeFile(inbox(u"old.sms"_s), "+62812\nsent while the program was off"));
        QSignalSpy received(m_modem.get(), &SmsModem::received);
        QCOMPARE(connectModem(), 1);
        QTRY_COMPARE(received.size(), 1);
    }

    void handled_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("autoDelete");
        QTest::addColumn<bool>("inInbox");
        QTest::addColumn<bool>("inHandled");
        QTest::addColumn<int>("deliveries");
        // Accepted with deleteHandled, the file goes; accepted without it, it moves into handled/;
        // refused, it stays in the inbox and is delivered once more.
        QTest::newRow("ok, deleted") << true << 1 << false << false << 1;
        QTest::newRow("ok, kept") << true << 0 << false << true << 1;
        QTest::newRow("not ok") << false << 1 << true << false << 2;
    }
    void handled()
    {
        QFETCH(bool, ok);
        QFETCH(int, autoDelete);
        QFETCH(bool, inInbox);
        QFETCH(bool, inHandled);
        QFETCH(int, deliveries);
        m_modem->deleteHandled = autoDelete == 1;
        QCOMPARE(connectModem(), 1);
        QSignalSpy received(m_modem.get(), &SmsModem::received);
        QVERIFY(writeFile(inbox(u"a.sms"_s), "+111\nIZIN 5"));
        QTRY_COMPARE(received.size(), 1);

        // Later reads leave it alone while its handler has not answered.
        QVERIFY(writeFile(inbox(u"b.sms"_s), "+222\nHADIR 6"));
        QTRY_COMPARE(fromNumber(received, u"+222"_s).size(), 1);
        // After b.sms has been read, a.sms is still counted once: a file whose handler has not
        // answered is not delivered again.
        QCOMPARE(fromNumber(received, u"+111"_s).size(), 1);

        m_modem->reportHandled(fromNumber(received, u"+111"_s).constFirst(), ok);
        // The file's place is checked straight after reportHandled, without waiting for another
        // read.
        QCOMPARE(QFile::exists(inbox(u"a.sms"_s)), inInbox);
        QCOMPARE(QFile::exists(inbox(u"handled/a.sms"_s)), inHandled);

        QVERIFY(writeFile(inbox(u"c.sms"_s), "+333\nHADIR 7"));
        QTRY_COMPARE(fromNumber(received, u"+333"_s).size(), 1);
        // c.sms marks a later read; by then a refused a.sms has been delivered a second time.
        QCOMPARE(fromNumber(received, u"+111"_s).size(), deliveries);
    }

    void send_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"+62812"_s << u"Ananda hadir."_s << u"Ananda hadir."_s;
        // Both LF and CRLF are written as a backslash and n, so each send stays one line of the
        // file.
        QTest::newRow("line breaks") << u"+62812"_s << u"Baris 1\nBaris 2\r\nBaris 3"_s
                                     << u"Baris 1\\nBaris 2\\nBaris 3"_s;
        // A tab becomes backslash-t and a backslash is doubled, keeping the three tab-separated
        // fields apart.
        QTest::newRow("tab and backslash") << u"0812"_s << u"a\tb\\n"_s << u"a\\tb\\\\n"_s;
        QTest::newRow("UTF-8") << u"0812"_s << u"Sakit 🤒"_s << u"Sakit 🤒"_s;
    }
    void send()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(connectModem(), 1);
        const QString sent = m_home->filePath(u"Modem/sent.txt"_s);
        // The first send makes the file exist already, so the test also checks the second send
        // appends rather than overwrites.
        QCOMPARE(awaitModem([&](SmsModem::Result done) { m_modem->send(u"+000"_s, u"first"_s, std::move(done)); }), 1);
        QCOMPARE(awaitModem([&](SmsModem::Result done) { m_modem->send(number, text, std::move(done)); }), 1);
        const QStringList lines = readLines(sent);
        QCOMPARE(lines.size(), 2);
        // Fields are an ISO timestamp, the number as given, and the escaped text.
        const QStringList fields = lines.constLast().split(u'\t');
        QCOMPARE(fields.size(), 3);
        QVERIFY(QDateTime::fromString(fields.at(0), Qt::ISODate).isValid());
        QCOMPARE(fields.at(1), number);
        QCOMPARE(fields.at(2), written);
    }

    void sendBeforeConnectFails()
    {
        // Sending before open fails with 0, reports a non-empty error and writes no sent file.
        QCOMPARE(awaitModem([&](SmsModem::Result done) { m_modem->send(u"+000"_s, u"x"_s, std::move(done)); }), 0);
        QSignalSpy reported(m_modem.get(), &SmsModem::errorReported);
        m_modem->reportError();
        QCOMPARE(reported.size(), 1);
        QVERIFY(!reported.constFirst().constFirst().toString().isEmpty());
        QVERIFY(!QFile::exists(m_home->filePath(u"Modem/sent.txt"_s)));
    }

    void factory_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("demo");
        QTest::newRow("demo") << u"demo"_s << true;
        // The port name is matched case-insensitively after trimming; anything else, even a device
        // path containing demo, gets the gammu modem.
        QTest::newRow("any case, blanks") << u" Demo "_s << true;
        QTest::newRow("serial port") << u"/dev/ttyUSB0, 115200"_s << false;
        QTest::newRow("demo-like device") << u"/dev/demo"_s << false;
    }
    void factory()
    {
        QFETCH(QString, port);
        QFETCH(bool, demo);
        QObject owner;
        SmsModem *modem = createSmsModem(port, m_home->path(), &owner);
        // The factory parents the modem to owner, which deletes it when the test returns.
        QCOMPARE(modem->parent(), &owner);
        QCOMPARE(qobject_cast<DemoModem *>(modem) != nullptr, demo);
        QCOMPARE(qobject_cast<GammuModem *>(modem) != nullptr, !demo);
    }
};

QTEST_GUILESS_MAIN(TestDemoModem)
#include "tst_demomodem.moc"
