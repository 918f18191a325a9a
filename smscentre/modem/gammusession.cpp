#include "gammusession.h"

#include "gsmalphabet.h"
#include "runningdeadline.h"

#include <QDateTime>
#include <QDebug>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// How often the port is read for notifications while nothing else happens.
constexpr int tickMs = 150;
constexpr int defaultPollMs = 5000;
// A long SMS with parts missing is held back this long for the rest to arrive, then delivered
// with what came.
constexpr int partsWaitMs = 10 * 60 * 1000;
// Replies gammu waits for before it repeats a command.
constexpr int replyAttempts = 3;
constexpr int statusPending = -2;

// gammu keeps text as UCS-2, big-endian, ended by two zero bytes; characters outside the BMP
// travel as their UTF-16 surrogate pairs, which is what phones send.
void toGammuText(QStringView text, unsigned char *dest, qsizetype capacityBytes)
{
    const qsizetype units = std::min<qsizetype>(text.size(), capacityBytes / 2 - 1);
    for (qsizetype i = 0; i < units; ++i) {
        dest[2 * i] = static_cast<unsigned char>(text[i].unicode() >> 8);
        dest[2 * i + 1] = static_cast<unsigned char>(text[i].unicode() & 0xff);
    }
    dest[2 * units] = 0;
    dest[2 * units + 1] = 0;
}

QString fromGammuText(const unsigned char *text)
{
    QString result;
    for (qsizetype i = 0; text[2 * i] != 0 || text[2 * i + 1] != 0; ++i)
        result.append(QChar(static_cast<char16_t>((text[2 * i] << 8) | text[2 * i + 1])));
    return result;
}

QString timeText(const GSM_DateTime &t)
{
    if (t.Year == 0)
        return {};
    const QDateTime when(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second), QTimeZone(t.Timezone));
    return when.toString(Qt::ISODate);
}

bool isMultipart(const GSM_SMSMessage &sms)
{
    return sms.UDH.Type == UDH_ConcatenatedMessages || sms.UDH.Type == UDH_ConcatenatedMessages16bit;
}

bool isTextEntry(EncodeMultiPartSMSID id)
{
    return id == SMS_Text || id == SMS_ConcatenatedTextLong || id == SMS_ConcatenatedAutoTextLong ||
           id == SMS_ConcatenatedTextLong16bit || id == SMS_ConcatenatedAutoTextLong16bit;
}

QString messageText(GSM_Debug_Info *di, GSM_MultiSMSMessage *message)
{
    if (message->SMS[0].Coding != SMS_Coding_8bit) {
        GSM_MultiPartSMSInfo info;
        GSM_ClearMultiPartSMSInfo(&info);
        QString text;
        bool decoded = false;
        if (GSM_DecodeMultiPartSMS(di, &info, message, FALSE) && info.EntriesNum >= 1 &&
            info.Entries[0].Buffer != nullptr && isTextEntry(info.Entries[0].ID)) {
            text = fromGammuText(info.Entries[0].Buffer);
            decoded = true;
        }
        GSM_FreeMultiPartSMSInfo(&info);
        if (decoded)
            return text;
    }
    // A plain single SMS, or data: the parts' own text one after the other.
    QString text;
    for (int i = 0; i < message->Number; ++i) {
        const GSM_SMSMessage &part = message->SMS[i];
        if (part.Coding == SMS_Coding_8bit)
            text += QString::fromLatin1(reinterpret_cast<const char *>(part.Text), part.Length);
        else
            text += fromGammuText(part.Text);
    }
    return text;
}

IncomingSms describe(GSM_Debug_Info *di, GSM_MultiSMSMessage *message)
{
    const GSM_SMSMessage &first = message->SMS[0];
    IncomingSms sms;
    sms.folder = first.Folder;
    sms.location = first.Location;
    sms.number = fromGammuText(first.Number);
    sms.text = messageText(di, message);
    sms.time = timeText(first.DateTime);
    if (isMultipart(first)) {
        const int reference = first.UDH.ID8bit != -1 ? first.UDH.ID8bit : first.UDH.ID16bit;
        sms.concatenatedInfo = u"%1/%2"_s.arg(reference).arg(first.UDH.AllParts);
    }
    sms.coding = first.Coding == SMS_Coding_Unicode_No_Compression ? 1 : first.Coding == SMS_Coding_8bit ? 2 : 0;
    sms.status = 1;
    for (int i = 0; i < message->Number; ++i) {
        if (message->SMS[i].State == SMS_UnRead)
            sms.status = 0;
    }
    return sms;
}

QString locationKey(int folder, int location)
{
    return QString::number(folder) + u':' + QString::number(location);
}

void replaceString(char *&field, const QByteArray &value)
{
    std::free(field);
    field = strdup(value.constData());
}
} // namespace

void GammuSession::StateDeleter::operator()(GSM_StateMachine *s) const
{
    GSM_FreeStateMachine(s);
}

GammuSession::GammuSession(QObject *parent)
    : QObject(parent), m_tickTimer(new QTimer(this)), m_pollTimer(new QTimer(this))
{
    m_tickTimer->setInterval(tickMs);
    m_pollTimer->setInterval(defaultPollMs);
    connect(m_tickTimer, &QTimer::timeout, this, &GammuSession::tick);
    connect(m_pollTimer, &QTimer::timeout, this, &GammuSession::poll);
}

GammuSession::~GammuSession()
{
    dropState();
}

QString GammuSession::timeoutText()
{
    return u"Modem tidak menjawab tepat waktu."_s;
}

void GammuSession::open(quint64 job, const GammuSettings &settings)
{
    if (!beginJob(job))
        return;
    m_haveSettings = false;
    m_settings = settings;
    QString error;
    QString manufacturer, model, imei;
    bool ok = connectState(settings, &error);
    if (ok) {
        char value[GSM_MAX_INFO_LENGTH + 1] = {};
        GSM_Error e = GSM_GetManufacturer(m_state.get(), value);
        manufacturer = e == ERR_NONE ? QString::fromUtf8(value).trimmed() : QString();
        std::memset(value, 0, sizeof value);
        if (e == ERR_NONE || e == ERR_NOTSUPPORTED || e == ERR_NOTIMPLEMENTED)
            e = GSM_GetModel(m_state.get(), value);
        model = e == ERR_NONE ? QString::fromUtf8(value).trimmed() : QString();
        std::memset(value, 0, sizeof value);
        if (e == ERR_NONE || e == ERR_NOTSUPPORTED || e == ERR_NOTIMPLEMENTED)
            e = GSM_GetIMEI(m_state.get(), value);
        imei = e == ERR_NONE ? QString::fromUtf8(value).trimmed() : QString();
        if (e != ERR_NONE && e != ERR_NOTSUPPORTED && e != ERR_NOTIMPLEMENTED) {
            error = failureText(e);
            ok = false;
        }
    }
    if (ok) {
        // The centre the modem itself would use; without it gammu refuses to send.
        m_smsc = GSM_SMSC{};
        m_smsc.Location = 1;
        if (GSM_GetSMSC(m_state.get(), &m_smsc) != ERR_NONE)
            m_smsc = GSM_SMSC{};
    }
    m_handed = {};
    if (endJob() && ok) {
        ok = false;
        error = timeoutText();
    }
    if (!ok) {
        dropState();
        emit opened(job, false, error, {}, {}, {});
        return;
    }
    m_haveSettings = true;
    m_tickTimer->start();
    m_pollTimer->start();
    emit opened(job, true, {}, manufacturer, model, imei);
    readFolders();
}

void GammuSession::send(quint64 job, const QString &number, const QString &text, int limitMs, bool report,
                        const SmsModem::Starting &starting, const SmsModem::Handed &handed)
{
    if (!beginJob(job))
        return;
    m_requestReport = report;
    m_references.clear();
    RunningDeadline deadline(limitMs);
    m_mayHaveGone = false;
    m_handed = handed;
    QString error;
    bool ok = false;
    const int parts = GsmAlphabet::parts(text);
    if (deadline.hasExpired())
        error = timeoutText();
    else if (parts > GsmAlphabet::MaxParts)
        // refused before the modem is opened for it (encodeText says why)
        encodeText(text, nullptr, &error);
    else if (ensureOpen(&error)) {
        // the sender's record says the SMS is going from here on, not before
        if (starting && !starting())
            error = u"Catatan SMS keluar belum tersimpan; SMS belum dikirim."_s;
        else
            ok = sendText(number, text, deadline, &error);
    }
    m_handed = {};
    if (endJob() && ok) {
        ok = false;
        error = timeoutText();
    }
    emit sent(job, ok, error, ok ? m_references : QList<int>{}, !ok && m_mayHaveGone);
    if (m_readRequested)
        readFolders();
    // the next send usually follows within milliseconds: the read for notifications, overdue after
    // a send, waits its interval instead of holding the port when the next send comes
    if (m_tickTimer->isActive())
        m_tickTimer->start();
}

bool GammuSession::encodeText(const QString &text, GSM_MultiSMSMessage *parts, QString *error)
{
    const int count = GsmAlphabet::parts(text);
    if (count > GsmAlphabet::MaxParts) {
        // gammu's encoder copies the text into a buffer of its own: a text beyond the parts an SMS
        // of the centre may take never reaches it (nor the modem)
        *error = u"SMS terlalu panjang (%1 bagian; paling banyak %2)."_s.arg(count).arg(GsmAlphabet::MaxParts);
        return false;
    }
    std::vector<unsigned char> buffer(static_cast<size_t>(text.size() + 1) * 2);
    toGammuText(text, buffer.data(), static_cast<qsizetype>(buffer.size()));
    GSM_MultiPartSMSInfo info;
    GSM_ClearMultiPartSMSInfo(&info);
    info.EntriesNum = 1;
    info.UnicodeCoding = GsmAlphabet::fits(text) ? FALSE : TRUE;
    info.Class = -1;
    info.Entries[0].ID = SMS_ConcatenatedTextLong;
    info.Entries[0].Buffer = buffer.data();
    const GSM_Error encoded = GSM_EncodeMultiPartSMS(GSM_GetGlobalDebug(), &info, parts);
    if (encoded != ERR_NONE) {
        qWarning().noquote() << u"modem: a text of %1 characters could not be encoded: %2 (gammu %3)"_s.arg(text.size())
                                    .arg(QString::fromUtf8(GSM_ErrorString(encoded)))
                                    .arg(int(encoded));
        *error = u"SMS tidak dapat disusun untuk modem."_s;
        return false;
    }
    return true;
}

QString GammuSession::decodedText(GSM_MultiSMSMessage *parts)
{
    return messageText(GSM_GetGlobalDebug(), parts);
}

bool GammuSession::sendText(const QString &number, const QString &text, RunningDeadline &deadline, QString *error)
{
    auto parts = std::make_unique<GSM_MultiSMSMessage>();
    if (!encodeText(text, parts.get(), error))
        return false;
    for (int i = 0; i < parts->Number; ++i) {
        GSM_SMSMessage &part = parts->SMS[i];
        part.SMSC = m_smsc;
        part.SMSC.Location = 0;
        // a submit asking for a delivery report is what gammu calls a status report PDU here
        part.PDU = m_requestReport ? SMS_Status_Report : SMS_Submit;
        toGammuText(number, part.Number, sizeof part.Number);
        if (!sendPart(&part, deadline, error)) {
            m_mayHaveGone = m_mayHaveGone || i > 0; // the parts before it went
            return false;
        }
    }
    return true;
}

bool GammuSession::sendPart(GSM_SMSMessage *part, RunningDeadline &deadline, QString *error)
{
    m_sendStatus = statusPending;
    const GSM_Error e = GSM_SendSMS(m_state.get(), part);
    if (e != ERR_NONE) {
        *error = noteFailure(e);
        return false;
    }
    // the modem has the whole part from here: without its answer the SMS may have gone
    if (!m_mayHaveGone && m_handed)
        m_handed();
    m_mayHaveGone = true;
    // gammu reports the modem's answer through sendStatus while the port is read.
    while (m_sendStatus == statusPending) {
        if (m_abortRequested || m_shuttingDown || deadline.hasExpired()) {
            m_broken = true;
            *error = timeoutText();
            return false;
        }
        const int read = GSM_ReadDevice(m_state.get(), FALSE);
        if (read < 0) {
            *error = noteFailure(ERR_NOTCONNECTED);
            return false;
        }
        if (read == 0)
            QThread::msleep(10);
    }
    if (m_sendStatus != 0) {
        m_mayHaveGone = false; // refused: this part did not go
        *error = u"Modem menolak SMS (kesalahan %1)."_s.arg(m_sendStatus);
        return false;
    }
    return true;
}

void GammuSession::handled(int folder, int location, bool ok, bool deleteIt)
{
    const auto it = m_delivered.constFind(locationKey(folder, location));
    if (it == m_delivered.cend())
        return;
    const Delivered message = it.value();
    m_delivered.erase(it);
    if (!ok)
        return; // still on the modem: the next read delivers it again
    m_kept.insert(message.fingerprint);
    if (deleteIt) {
        m_toDelete.append(message);
        if (m_state && m_connected && !m_broken)
            deleteHandled();
    }
}

void GammuSession::setPollInterval(int ms)
{
    m_pollTimer->setInterval(ms);
}

void GammuSession::close()
{
    m_tickTimer->stop();
    m_pollTimer->stop();
    dropState();
    m_haveSettings = false;
}

void GammuSession::cancel(quint64 job)
{
    // GSM_AbortOperation only raises a flag that gammu looks at between reads of the port; the
    // mutex keeps the state machine alive meanwhile.
    std::lock_guard lock(m_jobMutex);
    if (m_runningJob == job) {
        m_abortRequested = true;
        if (m_abortTarget != nullptr)
            GSM_AbortOperation(m_abortTarget);
    } else {
        m_cancelled.insert(job);
    }
}

void GammuSession::shutDown()
{
    m_shuttingDown = true;
    std::lock_guard lock(m_jobMutex);
    m_abortRequested = true;
    if (m_abortTarget != nullptr)
        GSM_AbortOperation(m_abortTarget);
}

bool GammuSession::beginJob(quint64 job)
{
    if (m_queuedJobs > 0)
        --m_queuedJobs;
    std::lock_guard lock(m_jobMutex);
    if (m_shuttingDown || m_cancelled.remove(job))
        return false;
    m_cancelled.removeIf([job](quint64 id) { return id < job; });
    m_runningJob = job;
    m_abortRequested = false;
    emit started(job);
    return true;
}

bool GammuSession::endJob()
{
    std::lock_guard lock(m_jobMutex);
    m_runningJob = 0;
    const bool aborted = m_abortRequested.exchange(false);
    if (aborted)
        m_broken = true; // gammu's abort flag stays set: only a fresh state machine works again
    return aborted;
}

bool GammuSession::connectState(const GammuSettings &settings, QString *error)
{
    dropState();
    State state(GSM_AllocStateMachine());
    if (!state) {
        *error = failureText(ERR_MOREMEMORY);
        return false;
    }
    GSM_Config *config = GSM_GetConfig(state.get(), 0);
    GSM_ReadConfig(nullptr, config, 0); // gammu's defaults for everything not set below
    replaceString(config->Device, settings.device);
    replaceString(config->Connection, settings.connection);
    replaceString(config->DebugFile, settings.logFile.toLocal8Bit());
    std::strcpy(config->DebugLevel, settings.logFile.isEmpty() ? "" : "textalldate");
    config->UseGlobalDebugFile = FALSE;
    config->LockDevice = FALSE;
    config->StartInfo = FALSE;
    config->SyncTime = FALSE;
    config->Model[0] = '\0';
    for (int &parameter : config->CNMIParams)
        parameter = -1;
    GSM_SetConfigNum(state.get(), 1);
    {
        std::lock_guard lock(m_jobMutex);
        m_state = std::move(state);
        m_abortTarget = m_state.get();
        if (m_abortRequested || m_shuttingDown)
            GSM_AbortOperation(m_abortTarget);
    }
    const GSM_Error e = GSM_InitConnection(m_state.get(), replyAttempts);
    if (e != ERR_NONE) {
        *error = failureText(e);
        dropState();
        return false;
    }
    GSM_SetSendSMSStatusCallback(m_state.get(), &GammuSession::sendStatus, this);
    GSM_SetIncomingSMSCallback(m_state.get(), &GammuSession::incomingSms, this);
    // Where notifications are not supported the poll finds the messages.
    GSM_SetIncomingSMS(m_state.get(), TRUE);
    m_connected = true;
    m_broken = false;
    return true;
}

void GammuSession::dropState()
{
    if (!m_state)
        return;
    GSM_TerminateConnection(m_state.get());
    State old;
    {
        std::lock_guard lock(m_jobMutex);
        m_abortTarget = nullptr;
        old = std::move(m_state);
    }
    m_connected = false;
    m_broken = false;
}

bool GammuSession::ensureOpen(QString *error)
{
    if (m_state && m_connected && !m_broken)
        return true;
    if (!m_haveSettings) {
        *error = u"Modem belum tersambung."_s;
        return false;
    }
    if (!connectState(m_settings, error))
        return false;
    if (m_lost) {
        m_lost = false;
        m_lastLogged = -1;
        emit linkChanged(true, {});
    }
    return true;
}

void GammuSession::tick()
{
    if (!m_state || !m_connected || m_broken || m_shuttingDown || m_queuedJobs > 0)
        return;
    if (GSM_ReadDevice(m_state.get(), FALSE) < 0) {
        backgroundFailure(ERR_DEVICEREADERROR);
        return;
    }
    if (m_readRequested)
        readFolders();
}

void GammuSession::poll()
{
    if (!m_haveSettings || m_shuttingDown)
        return;
    if (!m_state || !m_connected || m_broken) {
        QString error;
        if (!ensureOpen(&error)) {
            emit failed(error);
            // however it was noticed (a read, a delete, a send), a modem that cannot be opened
            // again is gone
            lostLink(error);
            return;
        }
    }
    readFolders();
}

void GammuSession::readFolders()
{
    if (!m_state || !m_connected || m_broken || m_shuttingDown)
        return;
    m_readRequested = false;
    deleteHandled();
    bool complete = false;
    std::vector<std::unique_ptr<GSM_MultiSMSMessage>> found = listFolders(&complete);
    if (found.empty() && !complete)
        return;

    std::vector<GSM_MultiSMSMessage *> input;
    for (const auto &m : found)
        input.push_back(m.get());
    input.push_back(nullptr);
    std::vector<GSM_MultiSMSMessage *> output(input.size() + 1, nullptr);
    const GSM_Error linked = GSM_LinkSMS(debugInfo(), input.data(), output.data(), TRUE);
    std::vector<std::unique_ptr<GSM_MultiSMSMessage, FreeDeleter>> messages;
    for (size_t i = 0; i < output.size() && output[i] != nullptr; ++i)
        messages.emplace_back(output[i]);
    if (linked != ERR_NONE) {
        emit failed(failureText(linked));
        return;
    }
    deliverLinked(messages, complete);
}

// Every received message the folders hold, part by part; a delivery report is given as it is
// met. *complete: the listing reached the end of the folders.
std::vector<std::unique_ptr<GSM_MultiSMSMessage>> GammuSession::listFolders(bool *complete)
{
    std::vector<std::unique_ptr<GSM_MultiSMSMessage>> found;
    auto message = std::make_unique<GSM_MultiSMSMessage>();
    *complete = false;
    for (gboolean start = TRUE;; start = FALSE) {
        const GSM_Error e = GSM_GetNextSMS(m_state.get(), message.get(), start);
        if (e == ERR_EMPTY || e == ERR_NOTSUPPORTED || e == ERR_NOTIMPLEMENTED) {
            *complete = true;
            break;
        }
        if (e != ERR_NONE) {
            backgroundFailure(e);
            break;
        }
        if (message->Number > 0 && message->SMS[0].PDU == SMS_Deliver)
            found.push_back(std::make_unique<GSM_MultiSMSMessage>(*message));
        else if (message->Number > 0 && message->SMS[0].PDU == SMS_Status_Report)
            statusReportRead(message->SMS[0]);
    }
    return found;
}

// Gives each whole message not given before to its handler; a multipart SMS with parts missing
// waits for them a while.
void GammuSession::deliverLinked(const std::vector<std::unique_ptr<GSM_MultiSMSMessage, FreeDeleter>> &messages,
                                 bool complete)
{
    QSet<QString> seen;
    QSet<QString> seenIncomplete;
    for (const auto &m : messages) {
        const GSM_SMSMessage &first = m->SMS[0];
        const IncomingSms sms = describe(debugInfo(), m.get());
        Delivered delivered;
        QStringList where;
        for (int i = 0; i < m->Number; ++i) {
            delivered.parts.append({m->SMS[i].Folder, m->SMS[i].Location});
            where.append(locationKey(m->SMS[i].Folder, m->SMS[i].Location));
        }
        delivered.fingerprint =
            where.join(u',') + u'|' + sms.number + u'|' + sms.time + u'|' + sms.concatenatedInfo + u'|' + sms.text;
        seen.insert(delivered.fingerprint);

        if (isMultipart(first) && m->Number < first.UDH.AllParts) {
            const QString partsKey = sms.number + u'|' + sms.concatenatedInfo;
            seenIncomplete.insert(partsKey);
            auto waiting = m_incomplete.find(partsKey);
            if (waiting == m_incomplete.end()) {
                m_incomplete.insert(partsKey, QDeadlineTimer(partsWaitMs));
                continue;
            }
            if (!waiting->hasExpired())
                continue;
        }
        const QString key = locationKey(first.Folder, first.Location);
        if (m_delivered.contains(key) || m_kept.contains(delivered.fingerprint))
            continue;
        m_delivered.insert(key, delivered);
        IncomingSms fresh = sms;
        fresh.knownNew = m_emptied.remove(key); // we emptied this place: what it holds now is new
        emit received(fresh);
    }
    if (complete) {
        // Forget what has left the modem.
        m_kept.intersect(seen);
        m_incomplete.removeIf([&](const auto &entry) { return !seenIncomplete.contains(entry.key()); });
    }
}

// A delivery report read from the modem is given once and deleted from it. Status 0x00-0x1F: the
// SMS reached the phone; 0x20-0x3F: the network still tries (the final report follows); above: it
// gave up.
void GammuSession::statusReportRead(const GSM_SMSMessage &report)
{
    const QString key = locationKey(report.Folder, report.Location);
    if (m_reportsGiven.contains(key))
        return; // given already, its deletion waits for the next read
    m_reportsGiven.insert(key);
    const int status = report.DeliveryStatus;
    if (status < 0x20 || status >= 0x40) {
        const GSM_DateTime &t = report.DateTime;
        const QString time = QDateTime(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second))
                                 .toString(u"yyyy-MM-ddTHH:mm:ss"_s);
        emit statusReport(report.MessageReference, fromGammuText(report.Number), status < 0x20, time);
    }
    Delivered gone;
    gone.parts.append({report.Folder, report.Location});
    m_toDelete.append(gone);
}

void GammuSession::deleteHandled()
{
    while (!m_toDelete.isEmpty()) {
        Delivered &message = m_toDelete.first();
        while (!message.parts.isEmpty()) {
            auto sms = std::make_unique<GSM_SMSMessage>();
            sms->Folder = message.parts.first().first;
            sms->Location = message.parts.first().second;
            const GSM_Error e = GSM_DeleteSMS(m_state.get(), sms.get());
            if (e != ERR_NONE && e != ERR_EMPTY && e != ERR_INVALIDLOCATION) {
                backgroundFailure(e);
                return; // tried again at the next read
            }
            const QString emptied = locationKey(message.parts.first().first, message.parts.first().second);
            m_emptied.insert(emptied);
            m_reportsGiven.remove(emptied);
            message.parts.removeFirst();
        }
        // Gone from the modem: a new SMS that comes to the same place is a new SMS, even from the
        // same sender in the same second.
        m_kept.remove(message.fingerprint);
        m_toDelete.removeFirst();
    }
}

QString GammuSession::noteFailure(GSM_Error error)
{
    const QString text = failureText(error);
    switch (error) {
    case ERR_DEVICEREADERROR:
    case ERR_DEVICEWRITEERROR:
    case ERR_DEVICENOTEXIST:
    case ERR_NOTCONNECTED:
        // the port itself failed, whatever the session was doing: the modem went away
        lostLink(text);
        [[fallthrough]];
    case ERR_TIMEOUT:
    case ERR_ABORTED:
    case ERR_DEVICEOPENERROR:
        m_broken = true;
        break;
    default:
        break;
    }
    return text;
}

void GammuSession::backgroundFailure(GSM_Error error)
{
    const QString text = noteFailure(error);
    emit failed(text);
    if (m_broken)
        lostLink(text);
}

void GammuSession::lostLink(const QString &reason)
{
    if (m_lost || m_shuttingDown)
        return;
    m_lost = true;
    emit linkChanged(false, reason);
}

// The operator reads what went wrong in his words; gammu's own text goes to the log (once while
// the port stays away, not at every try to open it again).
QString GammuSession::failureText(GSM_Error error) const
{
    if (error == ERR_ABORTED)
        return timeoutText();
    if (!m_lost || m_lastLogged != int(error))
        qWarning().noquote() << u"modem:"_s << QString::fromUtf8(GSM_ErrorString(error))
                             << u"(gammu %1)"_s.arg(int(error));
    if (m_lost)
        m_lastLogged = int(error);
    switch (error) {
    case ERR_DEVICENOTEXIST:
        return u"Modem tidak ditemukan: perangkatnya tidak ada (kabel USB terlepas?)."_s;
    case ERR_DEVICEOPENERROR:
    case ERR_DEVICEBUSY:
    case ERR_DEVICELOCKED:
        return modemHeldText();
    case ERR_DEVICENOPERMISSION:
        return u"Tidak ada izin membuka modem (anggota grup dialout?)."_s;
    case ERR_TIMEOUT:
        return u"Modem tidak menjawab."_s;
    case ERR_DEVICEREADERROR:
    case ERR_DEVICEWRITEERROR:
    case ERR_NOTCONNECTED:
        return u"Sambungan ke modem terputus."_s;
    case ERR_NOSIM:
        return u"Tidak ada kartu SIM di modem."_s;
    case ERR_SECURITYERROR:
        return u"Kartu SIM meminta PIN."_s;
    case ERR_MOREMEMORY:
        return u"Memori komputer habis."_s;
    case ERR_FULL:
        return u"Memori SMS di modem penuh."_s;
    case ERR_NETWORK_ERROR:
    case ERR_GETTING_SMSC:
        return u"Modem tidak terhubung ke jaringan seluler."_s;
    default:
        return u"Modem gagal (kesalahan gammu %1)."_s.arg(int(error));
    }
}

GSM_Debug_Info *GammuSession::debugInfo() const
{
    return m_state ? GSM_GetDebug(m_state.get()) : GSM_GetGlobalDebug();
}

void GammuSession::incomingSms(GSM_StateMachine *, GSM_SMSMessage *, void *user)
{
    // Only a note: gammu is in the middle of reading the port, the folders are read after it.
    static_cast<GammuSession *>(user)->m_readRequested = true;
}

void GammuSession::sendStatus(GSM_StateMachine *, int status, int reference, void *user)
{
    auto *session = static_cast<GammuSession *>(user);
    if (session->m_sendStatus == statusPending) {
        session->m_sendStatus = status;
        if (status == 0)
            session->m_references.append(reference);
    }
}
