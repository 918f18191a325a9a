/*
 * Simulates a modem with plain files. open() creates the inbox folder and starts a directory
 * watcher and a poll timer, and both of them run readInbox. readInbox turns each new inbox file
 * into an IncomingSms and marks it delivered until reportHandled removes the file, moves it, or
 * lets the next read deliver it again. send() appends one escaped line to sent.txt. Every result
 * reaches its callback on a later event-loop turn, never inside the call.
 */
#include "demomodem.h"

#include "gsmalphabet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
QString escaped(QString text)
{
    // Backslashes are doubled first so that the ones added below are not doubled again.
    text.replace(u"\\"_s, u"\\\\"_s);
    // CRLF is folded before the single-character replacements, so "x\r\ny" gives one \n and not
    // two.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u"\n"_s, u"\\n"_s);
    text.replace(u"\r"_s, u"\\n"_s);
    text.replace(u"\t"_s, u"\\t"_s);
    return text;
}

QString isoTime(const QDateTime &time)
{
    // Re-expressing the time at its own offset makes ISODate end in that offset, such as +02:00.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

bool ignoredName(const QString &name)
{
    return name.startsWith(u'.') || name.endsWith(u".tmp"_s) || name.endsWith(u'~');
}
} // namespace

DemoModem::DemoModem(const QString &home, QObject *parent)
    : SmsModem(parent), m_home(home), m_watcher(new QFileSystemWatcher(this)), m_pollTimer(new QTimer(this))
{
    // Neither the timer nor the watcher does anything until open() starts the one and adds the
    // inbox to the other.
    m_pollTimer->setInterval(2000);
    connect(m_pollTimer, &QTimer::timeout, this, &DemoModem::readInbox);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DemoModem::readInbox);
}

QString DemoModem::manufacturer() const
{
    return m_connected ? u"Hadirama"_s : QString();
}

QString DemoModem::model() const
{
    return m_connected ? u"Demo modem"_s : QString();
}

QString DemoModem::imei() const
{
    return m_connected ? u"000000000000000"_s : QString();
}

QString DemoModem::inboxPath() const
{
    return QDir(m_home).filePath(u"Modem/inbox"_s);
}

QString DemoModem::sentPath() const
{
    return QDir(m_home).filePath(u"Modem/sent.txt"_s);
}

void DemoModem::setPollInterval(int ms)
{
    m_pollTimer->setInterval(ms);
}

void DemoModem::open(Result done)
{
    const bool ok = QDir().mkpath(inboxPath());
    if (ok) {
        m_connected = true;
        // Calling open() a second time must not watch the same folder twice.
        if (!m_watcher->directories().contains(inboxPath()))
            m_watcher->addPath(inboxPath());
        m_pollTimer->start();
    } else {
        m_lastError = u"Folder modem demo %1 tidak dapat dibuat."_s.arg(QDir::toNativeSeparators(inboxPath()));
    }
    // The first read follows done, so the caller has seen the success before any received()
    // arrives.
    QTimer::singleShot(0, this, [this, ok, done] {
        if (done)
            done(ok);
        if (ok)
            readInbox();
    });
}

void DemoModem::send(const QString &number, const QString &text, Result done)
{
    const Starting starting = takeStarting();
    // The starting check is made only when connected; when it returns false nothing is written and
    // done(false) follows on the next turn.
    if (m_connected && starting && !starting()) {
        m_lastError = notMarkedText();
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(false);
        });
        return;
    }
    const Handed handed = takeHanded();
    QFile file(sentPath());
    bool ok = m_connected && file.open(QIODevice::WriteOnly | QIODevice::Append);
    if (ok) {
        if (handed)
            handed();
        const QString line =
            isoTime(QDateTime::currentDateTime()) + u'\t' + escaped(number) + u'\t' + escaped(text) + u'\n';
        // write returns -1 on failure, and the flush must also succeed for the line to count as
        // sent.
        ok = file.write(line.toUtf8()) >= 0 && file.flush();
        file.close();
    }
    if (!ok) {
        m_lastError = m_connected ? u"%1 tidak dapat ditulis."_s.arg(QDir::toNativeSeparators(sentPath()))
                                  : u"Modem belum tersambung."_s;
    }
    // Successful sends are numbered modulo 256, so the 257th gets 0 again; a failed send gets -1.
    const int reference = ok ? (m_nextReference++ % 256) : -1;
    QTimer::singleShot(0, this, [this, ok, done, reference, number] {
        // Set just before done so that the callback reads this send's reference.
        messageReference = reference;
        if (done)
            done(ok);
        if (ok && requestStatusReport) {
            // the demo's recipients always get their SMS, a moment later
            QTimer::singleShot(1000, this, [this, reference, number] {
                emit statusReport(reference, number, true, isoTime(QDateTime::currentDateTime()));
            });
        }
    });
}

void DemoModem::reportError()
{
    emit errorReported(m_lastError);
}

void DemoModem::reportHandled(const IncomingSms &sms, bool ok)
{
    // Only a message that was delivered and not yet reported is acted on, so an unknown or
    // repeated report is ignored.
    if (!m_delivered.remove(sms.location))
        return;
    if (!ok)
        return; // stays in the inbox for the next read
    // Both maps drop the file, so a later file with the same name gets a location again and is
    // read as a new SMS.
    const QString name = m_files.take(sms.location);
    m_locations.remove(name);
    const QString path = QDir(inboxPath()).filePath(name);
    if (deleteHandled) {
        QFile::remove(path);
    } else {
        QDir(inboxPath()).mkpath(u"handled"_s);
        const QString target = QDir(inboxPath()).filePath(u"handled/"_s + name);
        // QFile::rename does not overwrite, so an earlier handled file with the same name is
        // removed first.
        QFile::remove(target);
        QFile::rename(path, target);
    }
}

// A file keeps its place across runs (derived from its name), as a message keeps its location in a
// real modem: the same file read again after a restart is the same SMS, another file another one.
int DemoModem::locationOf(const QString &fileName)
{
    const auto it = m_locations.constFind(fileName);
    if (it != m_locations.cend())
        return it.value();
    // The hash is folded into 1..2000000000.
    int location = int(qHash(fileName, 0) % 2000000000u) + 1;
    // On a clash the next location is tried, wrapping from 2000000000 back to 1.
    while (m_files.contains(location))
        location = location % 2000000000 + 1;
    m_locations.insert(fileName, location);
    m_files.insert(location, fileName);
    return location;
}

void DemoModem::readInbox()
{
    if (!m_connected)
        return;
    // QDir::Time sorts newest first, and Reversed turns that around so the oldest file is
    // delivered first.
    const QFileInfoList files = QDir(inboxPath()).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : files) {
        if (ignoredName(info.fileName()))
            continue;
        const int location = locationOf(info.fileName());
        if (m_delivered.contains(location))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString content = QString::fromUtf8(file.readAll());
        content.replace(u"\r\n"_s, u"\n"_s);
        const qsizetype lineEnd = content.indexOf(u'\n');
        IncomingSms sms;
        sms.folder = 1;
        sms.location = location;
        sms.number = (lineEnd < 0 ? content : content.left(lineEnd)).trimmed();
        // A file whose first line is blank is neither delivered nor marked, so every read looks at
        // it again.
        if (sms.number.isEmpty())
            continue;
        // Everything after the first line is the text: "123\nHi\n\n" gives "Hi", and a file
        // holding only a number gives an empty text.
        sms.text = lineEnd < 0 ? QString() : content.mid(lineEnd + 1);
        while (sms.text.endsWith(u'\n'))
            sms.text.chop(1);
        sms.time = info.lastModified().toString(Qt::ISODateWithMs); // to the millisecond: it names the file
        sms.coding = GsmAlphabet::fits(sms.text) ? 0 : 1;
        m_delivered.insert(location);
        emit received(sms);
    }
    // Forget files that are gone.
    for (auto it = m_locations.begin(); it != m_locations.end();) {
        // Only locations that are neither delivered nor backed by a file are dropped, so a pending
        // message keeps its mapping until reportHandled.
        if (!m_delivered.contains(it.value()) && !QFile::exists(QDir(inboxPath()).filePath(it.key()))) {
            m_files.remove(it.value());
            it = m_locations.erase(it);
        } else {
            ++it;
        }
    }
}
