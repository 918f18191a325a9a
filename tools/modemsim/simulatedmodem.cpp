/*
 * Runs the AT modem simulator as a Python child process and talks to it in newline-delimited JSON.
 * Commands go to its standard input as one compact object per line, and readOutput appends each
 * output line that parses as a JSON object to m_events. Every wait (start, command, deliver,
 * waitFor) polls m_events by counting events of one kind while QTest::qWait spins the event loop,
 * which is what lets readOutput run. A command counts as finished when the number of "done" events
 * grows by one, so commands go one at a time. The destructor asks the process to quit and kills it
 * if it does not finish.
 */
#include "tools/modemsim/simulatedmodem.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

SimulatedModem::SimulatedModem(const QString &transcript, QObject *parent) : QObject(parent), m_transcript(transcript)
{
    // Standard error goes straight to the test's own, so only standard output carries the JSON
    // events.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SimulatedModem::readOutput);
}

SimulatedModem::~SimulatedModem()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Quit is written before the write channel closes; waiting three seconds, then killing and
    // waiting again, keeps a hung simulator from outliving the fixture.
    m_process.write(QJsonDocument(QJsonObject{{u"cmd"_s, u"quit"_s}}).toJson(QJsonDocument::Compact) + '\n');
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SimulatedModem::start()
{
    QStringList arguments{QStringLiteral(HADIRAMA_AT_MODEM_SIMULATOR)};
    if (!m_transcript.isEmpty())
        arguments << u"--transcript"_s << m_transcript;
    arguments << u"--echo-commands"_s;
    if (m_sendSeconds > 0)
        arguments << u"--send-seconds"_s << QString::number(m_sendSeconds);
    if (!m_link.isEmpty())
        arguments << u"--link"_s << m_link;
    m_process.start(QStringLiteral(HADIRAMA_PYTHON), arguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = u"cannot start the simulated modem (%1): %2"_s.arg(QStringLiteral(HADIRAMA_PYTHON),
                                                                     m_process.errorString());
        return false;
    }
    // start blocks until the first ready event; if none comes within ten seconds, the message of
    // the last error event, when there is one, says why.
    if (!waitFor(u"ready"_s, 1, 10000)) {
        const QList<QJsonObject> errors = events(u"error"_s);
        m_error = errors.isEmpty() ? u"the simulated modem did not become ready"_s
                                   : errors.constLast().value(u"message"_s).toString();
        return false;
    }
    // A ready event without a device also counts as failure.
    m_device = events(u"ready"_s).constFirst().value(u"device"_s).toString();
    return !m_device.isEmpty();
}

bool SimulatedModem::command(const QJsonObject &command)
{
    // Counting done events before writing means a done event left over from an earlier command
    // cannot end this wait.
    const qsizetype before = events(u"done"_s).size();
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    return waitFor(u"done"_s, before + 1);
}

QList<int> SimulatedModem::deliver(const QString &sender, const QString &text, const QString &coding, bool notify,
                                   int parts)
{
    const qsizetype before = events(u"stored"_s).size();
    const bool done = command(QJsonObject{{u"cmd"_s, u"deliver"_s},
                                          {u"sender"_s, sender},
                                          {u"text"_s, text},
                                          {u"coding"_s, coding},
                                          {u"notify"_s, notify},
                                          {u"parts"_s, parts}});
    // Only events already read when done arrives are looked at, so the indexes come from the
    // simulator reporting stored before done; the newest stored event is the one used.
    if (!done || events(u"stored"_s).size() <= before)
        return {};
    QList<int> indexes;
    for (const QJsonValue index : events(u"stored"_s).constLast().value(u"indexes"_s).toArray())
        indexes.append(index.toInt());
    return indexes;
}

QList<QJsonObject> SimulatedModem::events(const QString &kind) const
{
    QList<QJsonObject> result;
    for (const QJsonObject &event : m_events) {
        if (event.value(u"event"_s).toString() == kind)
            result.append(event);
    }
    return result;
}

bool SimulatedModem::waitFor(const QString &kind, qsizetype count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (events(kind).size() < count) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        // qWait processes events, which is how readOutput appends new lines while this loop waits;
        // a process that has stopped ends the wait at once.
        QTest::qWait(10);
    }
    return true;
}

void SimulatedModem::readOutput()
{
    // Output may arrive in pieces: bytes stay in m_pending until a newline completes a line, and
    // lines that are not a JSON object are dropped.
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            m_events.append(document.object());
    }
}
