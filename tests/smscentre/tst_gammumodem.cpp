/*
 * Tests the modem class that works through gammu, run against a simulated serial modem that logs
 * the commands it receives, the parts it sends, the places it empties and the reports it gives as
 * JSON events. init builds a temporary directory, the simulator and the modem. connectModem opens
 * the modem on the simulator's device, and each test then sends text or has the simulator deliver
 * SMS, checking the events and the received or statusReport signals. Rows of send and incoming
 * share one open connection, tracked by m_sharedBy and m_connected, which cleanup keeps unless a
 * row failed. A failed test prints the tail of the simulator's transcript and gammu's log.
 */
#include "smscentre/modem/gammumodem.h"
#include "smscentre/modem/gsmalphabet.h"
#include "support/modemresult.h"
#include "tools/modemsim/simulatedmodem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// gammu takes some 3.5 s to open the modem (it writes slowly until it knows the model), and a
// send after a failure opens it again first.
constexpr int timeLimitMs = 7000;
// Every send goes to this number; the sent parts and the delivery reports are checked against it.
const QString recipient = u"+628123456789"_s;
// The sender the simulator puts on the SMS it delivers.
const QString senderNumber = u"+6285712345678"_s;

// The SMS the simulator received, put together from its parts.
struct Received
{
    QString number;
    QString text;
    QString coding;
    int parts = 0;
    // Stays true only while each part's concat array names the same reference, the right part
    // count and its own position.
    bool partsConsistent = true;
};

Received joinParts(const QList<QJsonObject> &sent)
{
    Received joined;
    QList<QJsonObject> parts = sent;
    // Parts are sorted by the third concat entry, their sequence number, so the text joins in
    // order whatever order the simulator logged them in; a lone part without concat reads as 0.
    std::sort(parts.begin(), parts.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(u"concat"_s).toArray().at(2).toInt() < b.value(u"concat"_s).toArray().at(2).toInt();
    });
    joined.parts = int(parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QJsonObject &part = parts.at(i);
        // Number and coding come from the last part and are assumed the same in every part; the
        // texts are joined in order.
        joined.number = part.value(u"number"_s).toString();
        joined.coding = part.value(u"coding"_s).toString();
        joined.text += part.value(u"text"_s).toString();
        const QJsonArray concat = part.value(u"concat"_s).toArray();
        if (parts.size() > 1) {
            const QJsonArray first = parts.constFirst().value(u"concat"_s).toArray();
            // For three sorted parts the second must carry [its reference, 3, 2], with the
            // reference equal to the first part's.
            joined.partsConsistent = joined.partsConsistent && concat.size() == 3 && concat.at(0) == first.at(0) &&
                                     concat.at(1).toInt() == parts.size() && concat.at(2).toInt() == i + 1;
        } else {
            // A single SMS counts as consistent only when it carries no concat array at all.
            joined.partsConsistent = concat.isEmpty();
        }
    }
    return joined;
}

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}
} // namespace

class TestGammuModem : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimulatedModem> m_sim;
    std::unique_ptr<GammuModem> m_modem;

    // The rows of these tables share one simulated modem and one connection, as opening a modem costs
    // gammu some 3.5 s of identification; a row that fails starts the next one afresh.
    static bool sharesConnection()
    {
        const QByteArray function = QTest::currentTestFunction();
        // Only these two data tables reuse one connection across their rows.
        return function == "send" || function == "incoming";
    }
    // Empty when the current test does not share a connection.
    QByteArray m_sharedBy; // the table whose rows use the open connection
    bool m_connected = false;

    int connectModem(int pollMs)
    {
        m_modem->setPollInterval(pollMs);
        // A later row of a sharing table that already connected skips the costly open and only
        // takes the new poll interval.
        if (m_connected && !m_sharedBy.isEmpty())
            return 1;
        // The parameter takes the "device, speed" form that parseParameter reads in the parameter
        // test.
        m_modem->connectionParameter = m_sim->device() + u", 115200"_s;
        const int result = awaitModem([this](SmsModem::Result done) { m_modem->open(std::move(done)); }, 30000);
        // Any result of 1 or more counts as connected, so the next row of a sharing table reuses
        // it.
        m_connected = result >= 1;
        return result;
    }
    void tearDown()
    {
        // The modem is destroyed before the simulator that provides its device, and the sharing
        // state is cleared so the next init starts afresh.
        m_modem.reset();
        m_sim.reset();
        m_connected = false;
        m_sharedBy.clear();
    }
    int send(const QString &text)
    {
        return awaitModem([&](SmsModem::Result done) { m_modem->send(recipient, text, std::move(done)); }, 30000);
    }
    // Waits until the modem's folders have been listed count more times.
    bool waitForReads(int count)
    {
        // Counts AT+CMGL commands, the AT command that lists stored messages, so each count is one
        // read of the modem's folders.
        const auto reads = [this] {
            const QList<QJsonObject> commands = m_sim->events(u"command"_s);
            return std::count_if(commands.cbegin(), commands.cend(), [](const QJsonObject &c) {
                return c.value(u"line"_s).toString().startsWith(u"AT+CMGL"_s);
            });
        };
        // The target is relative to now: with 5 listings so far and count 2, it waits until there
        // are 7.
        const auto target = reads() + count;
        // Gives up after 20 s and returns false, so a stalled poll fails the QVERIFY instead of
        // hanging.
        QDeadlineTimer deadline(20000);
        while (reads() < target && !deadline.hasExpired())
            QTest::qWait(10);
        return reads() >= target;
    }

private slots:
    void init()
    {
        // Keeps the simulator and open modem when the same table's next row starts.
        if (m_modem && sharesConnection() && m_sharedBy == QTest::currentTestFunction())
            return; // the table's next row on the same modem
        tearDown();
        // Records the table's name so its following rows find the connection theirs.
        if (sharesConnection())
            m_sharedBy = QTest::currentTestFunction();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_sim = std::make_unique<SimulatedModem>(m_dir->filePath(u"transcript.txt"_s));
        // A simulator that cannot start fails the test with its own error text.
        QVERIFY2(m_sim->start(), qPrintable(m_sim->error()));
        m_modem = std::make_unique<GammuModem>();
        // The limit bounds how long one modem operation may take; failedSend checks a failure
        // returns within it plus 500 ms.
        m_modem->setTimeLimit(timeLimitMs);
        m_modem->setLogFile(m_dir->filePath(u"gammu.log"_s));
    }

    void cleanup()
    {
        // A passing row of a sharing table keeps everything for the next row; a different table
        // then fails the check in init and tears down.
        if (sharesConnection() && !QTest::currentTestFailed())
            return; // kept for the table's next row; the next table starts afresh
        tearDown();
        // HADIRAMA_MODEM_TRACE=1 shows the conversation of passing cases too.
        if (QTest::currentTestFailed() || qEnvironmentVariableIsSet("HADIRAMA_MODEM_TRACE")) {
            for (const QString &name : {u"transcript.txt"_s, u"gammu.log"_s}) {
                QFile file(m_dir->filePath(name));
                if (file.open(QIODevice::ReadOnly))
                    qWarning().noquote() << name << ":\n" << QString::fromUtf8(file.readAll().right(6000));
            }
        }
        m_dir.reset();
    }

    // Releases the connection the last shared row left open.
    void cleanupTestCase() { tearDown(); }

    void parameter_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QByteArray>("connection");
        // A device with an optional speed is valid; a missing or empty speed gives at115200, and
        // the speed is written as "at" followed by its number.
        QTest::newRow("device and speed")
            << u"/dev/ttyUSB0, 115200"_s << true << QByteArray("/dev/ttyUSB0") << QByteArray("at115200");
        QTest::newRow("blanks trimmed") << u"  /dev/ttyS1 ,9600 "_s << true << QByteArray("/dev/ttyS1")
                                        << QByteArray("at9600");
        QTest::newRow("no speed") << u"/dev/ttyACM0"_s << true << QByteArray("/dev/ttyACM0") << QByteArray("at115200");
        QTest::newRow("empty speed") << u"/dev/ttyACM0, "_s << true << QByteArray("/dev/ttyACM0")
                                     << QByteArray("at115200");
        // No device, empty text, a speed that is not a number or a third field are refused.
        QTest::newRow("no device") << u", 115200"_s << false << QByteArray() << QByteArray();
        QTest::newRow("empty") << QString() << false << QByteArray() << QByteArray();
        QTest::newRow("speed not a number") << u"/dev/ttyUSB0, fast"_s << false << QByteArray() << QByteArray();
        QTest::newRow("three fields") << u"/dev/ttyUSB0, 115200, 8N1"_s << false << QByteArray() << QByteArray();
    }
    void parameter()
    {
        QFETCH(QString, parameter);
        QFETCH(bool, valid);
        GammuSettings settings;
        QString error;
        QCOMPARE(GammuModem::parseParameter(parameter, &settings, &error), valid);
        // An error text is set exactly when the parameter is refused.
        QCOMPARE(error.isEmpty(), valid);
        if (valid) {
            QFETCH(QByteArray, device);
            QFETCH(QByteArray, connection);
            QCOMPARE(settings.device, device);
            QCOMPARE(settings.connection, connection);
        }
    }

    void identify()
    {
        QVERIFY(m_modem->imei().isEmpty());
        // The identity is read from the modem during open.
        QCOMPARE(connectModem(60000), 1);
        QCOMPARE(m_modem->manufacturer(), u"Hadirama Test"_s);
        QCOMPARE(m_modem->model(), u"SIM-900 Sim"_s);
        QCOMPARE(m_modem->imei(), u"356938035643809"_s);
        // connecting again closes the open connection first
        QCOMPARE(connectModem(60000), 1);
        QCOMPARE(m_modem->imei(), u"356938035643809"_s);
        // A send on the reopened connection proves it works, not merely that it opened.
        QVERIFY2(send(u"x"_s) == 1, qPrintable(m_modem->lastError()));
    }

    void connectFailureIsReported()
    {
        // A path in the temporary directory that does not exist, so the open has to fail.
        m_modem->connectionParameter = m_dir->filePath(u"no-such-tty"_s) + u", 115200"_s;
        QCOMPARE(awaitModem([this](SmsModem::Result done) { m_modem->open(std::move(done)); }, 30000), 0);
        QVERIFY(!m_modem->lastError().isEmpty());
        QSignalSpy reported(m_modem.get(), &SmsModem::errorReported);
        m_modem->reportError();
        QCOMPARE(reported.size(), 1);
        // reportError emits the same text that lastError holds.
        QCOMPARE(reported.constFirst().constFirst().toString(), m_modem->lastError());
        // and a send without a connection fails at once instead of waiting
        QCOMPARE(send(u"x"_s), 0);
    }

    void send_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("coding");
        QTest::addColumn<int>("parts");
        QTest::newRow("single") << u"Ananda hadir pukul 07.05."_s << u"gsm7"_s << 1;
        QTest::newRow("extension characters") << u"Biaya {buku} [2] ~ 5€ | ^"_s << u"gsm7"_s << 1;
        // 160 GSM-7 characters fill one part exactly.
        QTest::newRow("160 characters, one part") << repeated(u"abcdefghij"_s, 16) << u"gsm7"_s << 1;
        // 29 characters times 14 is 406 characters; at 153 per part of a multipart SMS that needs
        // 3 parts.
        QTest::newRow("multipart") << repeated(u"Ananda tidak hadir hari ini. "_s, 14) << u"gsm7"_s << 3;
        // ç has no place in the GSM alphabet (only Ç has), nor has the backtick
        QTest::newRow("one character outside the alphabet") << u"Français"_s << u"ucs2"_s << 1;
        QTest::newRow("backtick") << u"`ok`"_s << u"ucs2"_s << 1;
        QTest::newRow("ucs2") << u"Ananda hadir 😀 — حضر"_s << u"ucs2"_s << 1;
        // "Hadir ✓ " times 19 is 152 UTF-16 units; UCS-2 parts hold 67 units each, so 3 parts.
        QTest::newRow("ucs2 multipart") << repeated(u"Hadir ✓ "_s, 19) << u"ucs2"_s << 3;
    }
    void send()
    {
        QFETCH(QString, text);
        QFETCH(QString, coding);
        QFETCH(int, parts);
        QCOMPARE(connectModem(60000), 1);
        // Earlier rows on the shared modem have sent already, so only the events after this count
        // are this row's.
        const qsizetype before = m_sim->events(u"sent"_s).size(); // the earlier rows' SMS
        QVERIFY2(send(text) == 1, qPrintable(m_modem->lastError()));
        // Waits until all the parts of this SMS have reached the simulator.
        QVERIFY(m_sim->waitFor(u"sent"_s, before + parts));
        const QList<QJsonObject> sent = m_sim->events(u"sent"_s).mid(before);
        const Received received = joinParts(sent);
        QCOMPARE(received.parts, parts);
        QVERIFY(received.partsConsistent);
        QCOMPARE(received.number, recipient);
        QCOMPARE(received.coding, coding);
        QCOMPARE(received.text, text);
        // the centre's number read from the modem goes with every part
        for (const QJsonObject &part : sent)
            QCOMPARE(part.value(u"smsc"_s).toString(), u"+6281100000"_s);
    }

    // Each SMS asks for a delivery report when told to; the network's report comes back with the
    // message reference the send answered, the recipient and whether it arrived, and leaves the
    // modem. A report that is not final is not given.
    void deliveryReport_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QString>("network");
        QTest::addColumn<int>("reports");
        QTest::newRow("delivered") << true << u"delivered"_s << 1;
        QTest::newRow("not delivered") << true << u"failed"_s << 1;
        QTest::newRow("no report asked") << false << u"delivered"_s << 0;
    }
    void deliveryReport()
    {
        QFETCH(bool, ask);
        QFETCH(QString, network);
        QFETCH(int, reports);
        QCOMPARE(connectModem(1000), 1);
        // Tells the simulator how the network answers the reports it asks for.
        QVERIFY(m_sim->command({{u"cmd"_s, u"reports"_s}, {u"mode"_s, network}}));
        QSignalSpy given(m_modem.get(), &SmsModem::statusReport);
        // Set before the send, since each SMS asks for a report or not when it is sent.
        m_modem->requestStatusReport = ask;
        const qsizetype before = m_sim->events(u"sent"_s).size();
        QCOMPARE(send(u"Laporan"_s), 1);
        QVERIFY(m_sim->waitFor(u"sent"_s, before + 1));
        const QJsonObject sent = m_sim->events(u"sent"_s).at(before);
        QCOMPARE(sent.value(u"report"_s).toBool(), ask);
        // The modem keeps the reference the modem gave this send, which the report later names.
        QCOMPARE(m_modem->messageReference, sent.value(u"reference"_s).toInt());
        if (reports == 0) {
            // With no report asked, two more folder listings pass without any statusReport.
            QVERIFY(waitForReads(2));
            QCOMPARE(given.count(), 0);
            return;
        }
        // The signal's arguments are the reference, the recipient and whether the SMS arrived.
        QTRY_COMPARE_WITH_TIMEOUT(given.count(), 1, 20000);
        QCOMPARE(given.at(0).at(0).toInt(), sent.value(u"reference"_s).toInt());
        QCOMPARE(given.at(0).at(1).toString(), recipient);
        QCOMPARE(given.at(0).at(2).toBool(), network == u"delivered"_s);
        // The place the simulator stored the report in, which the modem has to empty.
        const int index = m_sim->events(u"report"_s).last().value(u"index"_s).toInt();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<QJsonObject> deleted = m_sim->events(u"deleted"_s);
                return std::any_of(deleted.cbegin(), deleted.cend(),
                                   [index](const QJsonObject &d) { return d.value(u"index"_s).toInt() == index; });
            }(),
            20000);
        // One more listing after the deletion brings no second signal for the same report.
        QVERIFY(waitForReads(1));
        QCOMPARE(given.count(), 1); // once
    }

    // A text beyond the parts an SMS of the centre may take never reaches gammu's encoder (a fixed
    // buffer of its own: 39,000 characters crashed the centre); one at the bound goes whole.
    void partsBound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("parts"); // 0: refused
        // 10 characters times 153 is 1530 GSM-7 characters, exactly 10 parts of 153.
        QTest::newRow("ten parts, the bound") << repeated(u"abcdefghi "_s, 153) << 10;
        QTest::newRow("39,000 characters") << repeated(u"A"_s, 39000) << 0;
        QTest::newRow("UCS-2 with emoji, 20,000 units") << repeated(u"Hadir 😀 ✓ "_s, 2000) << 0;
    }
    void partsBound()
    {
        QFETCH(QString, text);
        QFETCH(int, parts);
        // The part count check must agree with the row's expectation before anything is sent.
        QCOMPARE(GsmAlphabet::parts(text) <= GsmAlphabet::MaxParts, parts > 0);
        QCOMPARE(connectModem(60000), 1);
        const qsizetype before = m_sim->events(u"sent"_s).size();
        QVERIFY2(send(text) == (parts > 0 ? 1 : 0), qPrintable(m_modem->lastError()));
        if (parts == 0) {
            // The refusal is told by the start of the error text, which goes on with the sizes.
            QVERIFY2(m_modem->lastError().startsWith(u"SMS terlalu panjang ("_s), qPrintable(m_modem->lastError()));
            // After a refusal a short SMS still goes, so the expected parts and text are switched
            // to it.
            QVERIFY2(send(u"Ananda hadir."_s) == 1, qPrintable(m_modem->lastError())); // the modem works on
            parts = 1;
            text = u"Ananda hadir."_s;
        }
        QVERIFY(m_sim->waitFor(u"sent"_s, before + parts));
        const Received received = joinParts(m_sim->events(u"sent"_s).mid(before));
        QCOMPARE(received.parts, parts);
        QCOMPARE(received.text, text);
    }

    void failedSend_data()
    {
        QTest::addColumn<QJsonObject>("trouble");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("mayHaveGone"); // the modem had the whole text
        // A rejection shows the modem's error code; a lost final answer may mean the SMS went; a
        // missing prompt means it cannot have.
        QTest::newRow("rejected") << QJsonObject{{u"cmd"_s, u"reject_next_send"_s}, {u"error"_s, 500}}
                                  << u"Modem menolak SMS (kesalahan 500)."_s << false;
        QTest::newRow("never answered") << QJsonObject{{u"cmd"_s, u"mute_next_send"_s}, {u"stage"_s, u"result"_s}}
                                        << u"Modem tidak menjawab tepat waktu."_s << true;
        // gammu itself waits far longer for the prompt than the time limit
        QTest::newRow("no prompt") << QJsonObject{{u"cmd"_s, u"mute_next_send"_s},
                                                  {u"stage"_s, u"prompt"_s},
                                                  {u"seconds"_s, timeLimitMs / 1000 + 2}}
                                   << u"Modem tidak menjawab tepat waktu."_s << false;
    }
    void failedSend()
    {
        QFETCH(QJsonObject, trouble);
        QFETCH(QString, error);
        QFETCH(bool, mayHaveGone);
        // Counts the process's open descriptors through /proc/self/fd to see that a given-up
        // connection is closed.
        const auto openFiles = [] { return QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size(); };
        const qsizetype filesBefore = openFiles();
        QCOMPARE(connectModem(60000), 1);
        QVERIFY(m_sim->command(trouble));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(send(u"Ananda hadir."_s), 0);
        // The failure must come back within the time limit plus 500 ms.
        QVERIFY2(clock.elapsed() < timeLimitMs + 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_modem->lastError(), error);
        // True only when the modem had the whole text, as for the lost answer.
        QCOMPARE(m_modem->lastSendMayHaveGone, mayHaveGone);
        QSignalSpy reported(m_modem.get(), &SmsModem::errorReported);
        m_modem->reportError();
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.constFirst().constFirst().toString(), error);
        // the modem is usable again for the next SMS, once it answers
        if (trouble.contains(u"seconds"_s))
            QVERIFY(m_sim->waitFor(u"awake"_s, 1, 20000));
        QVERIFY2(send(u"Ananda pulang."_s) == 1, qPrintable(m_modem->lastError()));
        // failedSend does not share the simulator, so the first sent event follows this test's
        // second send.
        QVERIFY(m_sim->waitFor(u"sent"_s, 1));
        QCOMPARE(m_sim->events(u"sent"_s).constLast().value(u"text"_s).toString(), u"Ananda pulang."_s);
        // the connection given up was closed, not leaked (a file of the process's own, such as a
        // descriptor the test library let go meanwhile, may be fewer)
        m_modem.reset();
        QVERIFY2(openFiles() <= filesBefore,
                 qPrintable(u"%1 files open, %2 before"_s.arg(openFiles()).arg(filesBefore)));
    }

    void incoming_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("coding");
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<int>("expectedCoding");
        // Parts 0 delivers one SMS without concatenation; expectedCoding is 1 for UCS-2 text and 0
        // for GSM-7.
        QTest::newRow("notified") << u"HADIR 1234"_s << u"gsm7"_s << 0 << true << 0;
        QTest::newRow("found by polling") << u"IZIN 1234 sakit"_s << u"gsm7"_s << 0 << false << 0;
        QTest::newRow("multipart") << repeated(u"Mohon izin, anak saya sakit. "_s, 11) << u"gsm7"_s << 3 << true << 0;
        QTest::newRow("ucs2") << u"Terima kasih 🙏 شكرا"_s << u"ucs2"_s << 0 << true << 1;
        QTest::newRow("ucs2 multipart") << repeated(u"Sakit 🤒 "_s, 20) << u"ucs2"_s << 3 << false << 1;
    }
    void incoming()
    {
        QFETCH(QString, text);
        QFETCH(QString, coding);
        QFETCH(int, parts);
        QFETCH(bool, notify);
        QFETCH(int, expectedCoding);
        // Without a notification only the poll can find it; with one the poll is too slow to.
        QCOMPARE(connectModem(notify ? 60000 : 1000), 1);
        QSignalSpy received(m_modem.get(), &SmsModem::received);
        const QList<int> indexes = m_sim->deliver(senderNumber, text, coding, notify, parts);
        // The simulator returns the places it stored the SMS in, one for each part.
        QCOMPARE(indexes.size(), qMax(parts, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
        QCOMPARE(received.size(), 1);
        const auto sms = received.constFirst().constFirst().value<IncomingSms>();
        QCOMPARE(sms.number, senderNumber);
        QCOMPARE(sms.text, text);
        QCOMPARE(sms.coding, expectedCoding);
        // Status 0 and the fixed timestamp are what the simulator stamps on each delivery.
        QCOMPARE(sms.status, 0);
        QCOMPARE(sms.time, u"2024-05-02T07:15:30+07:00"_s);
        // Only multipart SMS carry concatenation info, ending in the total number of parts, e.g.
        // "/3".
        QCOMPARE(sms.concatenatedInfo.isEmpty(), parts == 0);
        if (parts > 0)
            QVERIFY2(sms.concatenatedInfo.endsWith(u"/%1"_s.arg(parts)), qPrintable(sms.concatenatedInfo));
    }

    void storedBeforeConnect()
    {
        // Stored without notification before open, so only the first read after connecting can
        // find it.
        m_sim->deliver(senderNumber, u"HADIR 42"_s, u"gsm7"_s, false);
        QSignalSpy received(m_modem.get(), &SmsModem::received);
        QCOMPARE(connectModem(60000), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
        QCOMPARE(received.constFirst().constFirst().value<IncomingSms>().text, u"HADIR 42"_s);
    }

    // Two SMS of one parent stamped with the same second come to the same place on the modem in
    // turn (the first is deleted before the second arrives): both are delivered.
    void sameSenderSameSecond_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("another text") << u"REKAP 1005"_s;
        QTest::newRow("the same text") << u"1005"_s;
    }
    void sameSenderSameSecond()
    {
        QFETCH(QString, second);
        QCOMPARE(connectModem(60000), 1);
        QSignalSpy received(m_modem.get(), &SmsModem::received);
        const QList<int> first = m_sim->deliver(senderNumber, u"1005"_s, u"gsm7"_s, true);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        // Accepting the first SMS has its place emptied before the second arrives.
        m_modem->reportHandled(received.constFirst().constFirst().value<IncomingSms>(), true);
        QVERIFY(m_sim->waitFor(u"deleted"_s, 1));
        const QList<int> next = m_sim->deliver(senderNumber, second, u"gsm7"_s, true);
        // The second SMS lands in the very place the first left.
        QCOMPARE(next, first); // the same place on the modem
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 10000);
        QCOMPARE(received.constLast().constFirst().value<IncomingSms>().text, second);
        // the place was emptied by the modem since: what it holds now is new whatever it says
        QVERIFY(!received.constFirst().constFirst().value<IncomingSms>().knownNew);
        QVERIFY(received.constLast().constFirst().value<IncomingSms>().knownNew);
    }

    void handled_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("autoDelete");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("deliveredAgain");
        QTest::newRow("ok, deleted") << true << 1 << true << false;
        QTest::newRow("ok, left on the modem") << true << 0 << false << false;
        QTest::newRow("not ok") << false << 1 << false << true;
    }
    void handled()
    {
        QFETCH(bool, ok);
        QFETCH(int, autoDelete);
        QFETCH(bool, deleted);
        QFETCH(bool, deliveredAgain);
        // Set before connecting, so it applies to every read of this row.
        m_modem->deleteHandled = autoDelete == 1;
        QCOMPARE(connectModem(500), 1);
        QSignalSpy received(m_modem.get(), &SmsModem::received);
        // 25 times "IZIN 77 " is 200 characters, more than 160, so the simulator stores 2 parts.
        const QList<int> indexes = m_sim->deliver(senderNumber, repeated(u"IZIN 77 "_s, 25), u"gsm7"_s, true, 2);
        QCOMPARE(indexes.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);

        // Read again and again while the handler is busy: neither delivered twice nor deleted.
        QVERIFY(waitForReads(3));
        // Still one delivery and no deletion after three listings while the handler has not
        // answered.
        QCOMPARE(received.size(), 1);
        QVERIFY(m_sim->events(u"deleted"_s).isEmpty());

        m_modem->reportHandled(received.constFirst().constFirst().value<IncomingSms>(), ok);
        // Two more listings give the modem time to delete or deliver again after the answer.
        QVERIFY(waitForReads(2));
        QList<int> gone;
        for (const QJsonObject &event : m_sim->events(u"deleted"_s))
            gone.append(event.value(u"index"_s).toInt());
        std::sort(gone.begin(), gone.end());
        // The emptied places, sorted, must be exactly those the parts were stored in, or none.
        QCOMPARE(gone, deleted ? indexes : QList<int>());
        QCOMPARE(received.size(), deliveredAgain ? 2 : 1);
        if (deliveredAgain) {
            const auto again = received.constLast().constFirst().value<IncomingSms>();
            // A refused SMS comes back whole, its two parts joined again.
            QCOMPARE(again.text, repeated(u"IZIN 77 "_s, 25));
        }
    }
};

QTEST_GUILESS_MAIN(TestGammuModem)
#include "tst_gammumodem.moc"
