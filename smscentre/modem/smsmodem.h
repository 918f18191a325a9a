#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

// One SMS as the modem reports it. folder and location say where the modem keeps it; time is the
// modem's own timestamp of the message (the service centre's time), as text "yyyy-MM-ddTHH:mm:ss"
// with the zone when known. A long SMS sent in parts arrives as one message with the whole text;
// concatenatedInfo then describes the parts ("ref/parts"), empty for a single SMS.
struct IncomingSms
{
    int folder = 0;
    int location = 0;
    QString number;
    QString text;
    QString time;
    QString concatenatedInfo;
    int coding = 0; // 0: GSM 7-bit default alphabet, 1: UCS-2, 2: 8-bit data
    int status = 0; // 0: unread, 1: read
    // The modem deleted what it held at this place since it last delivered from there: this is a new
    // message, even one alike in sender, timestamp and text (a parent pressing send twice).
    bool knownNew = false;
};
Q_DECLARE_METATYPE(IncomingSms)

// What a modem says when another program holds its port (an SMS centre of its own, maybe frozen).
inline QString modemHeldText()
{
    return QStringLiteral("Modem tidak dapat dibuka: sedang dipakai program lain.");
}

// The SMS centre's GSM modem: the operations the windows call and the event of a received SMS.
// Every operation that talks to the modem is asynchronous: it returns at once, and its result
// reaches the callback later on the thread that owns this object (the GUI thread), so the window
// keeps repainting while the modem works: whether it succeeded, and lastError() when it did not.
class SmsModem : public QObject
{
    Q_OBJECT

public:
    using Result = std::function<void(bool ok)>;

    explicit SmsModem(QObject *parent = nullptr) : QObject(parent) {}

    // Settings written before every open(). connectionParameter is "DEVICE, SPEED"
    // ("/dev/ttyUSB0, 115200"); the backend decides what the two 1s of mode and protocol mean.
    int connectionMode = 1;
    int connectionProtocol = 1;
    QString connectionParameter;
    // True: a received SMS is deleted from the modem once its handler has reported it handled
    // (reportHandled with ok); false: it is left on the modem.
    bool deleteHandled = true;
    // True: each SMS sent asks the network for a delivery report (statusReport follows).
    bool requestStatusReport = true;
    // The modem's message reference of the last SMS it accepted (of its last part), which its
    // delivery report names; -1 when the modem gave none. Set before send()'s done is called.
    int messageReference = -1;
    // The message references of every part of that SMS, in order (one for a single SMS; empty
    // when the modem gave none): a long SMS is delivered when each part's report says so.
    QList<int> partReferences;
    // The last send failed after the modem was given the whole text (or some of its parts) and
    // did not answer: the SMS may have reached the phone. Set before send()'s done is called.
    bool lastSendMayHaveGone = false;

    // Opens the modem with the settings above (closing an open connection first) and reads its
    // identity. done gets true when SMS can be sent and received.
    virtual void open(Result done) = 0;
    // The identity read by the last successful open(); empty before one.
    virtual QString manufacturer() const = 0;
    virtual QString model() const = 0;
    virtual QString imei() const = 0;
    // Sends one SMS; a text longer than one SMS goes as a multipart SMS, a text outside the GSM
    // alphabet as UCS-2. done gets true when the modem accepted every part, false on a failure or
    // when the modem does not answer within the time limit.
    virtual void send(const QString &number, const QString &text, Result done) = 0;

    // Called on the thread that talks to the modem at the moment the SMS's first part is about to
    // go out, after anything the modem did before; the SMS goes only when it returns true (else done
    // gets false and lastError() says the record could not be kept). The outbox makes sure there
    // that the row is still this modem's. May block briefly.
    using Starting = std::function<bool()>;
    // Called on that thread once the modem has the whole text of the SMS's first part: from this
    // moment on the SMS may reach the phone whatever happens next (before it, a stop leaves the SMS
    // as never sent). Must not block.
    using Handed = std::function<void()>;
    // send() with starting called first and handed once the modem has the text.
    void sendMarked(const QString &number, const QString &text, Starting starting, Handed handed, Result done)
    {
        m_starting = std::move(starting);
        m_handed = std::move(handed);
        send(number, text, std::move(done));
        m_starting = {};
        m_handed = {};
    }
    // Reports the last modem error: emits errorReported with its text. Opens no dialog.
    virtual void reportError() = 0;
    virtual QString lastError() const = 0;

    // The handler of received tells the modem how it went. ok: the SMS is logged and may
    // leave the modem (deleted when deleteHandled). Not ok: it stays on the modem and is
    // delivered again at the next read of the modem's folders.
    virtual void reportHandled(const IncomingSms &sms, bool ok) = 0;

protected:
    // The starting callback of the send() under way (none: the SMS goes at once); each
    // implementation takes it in send() and calls it when the send really begins.
    Starting takeStarting() { return std::exchange(m_starting, Starting{}); }
    Handed takeHanded() { return std::exchange(m_handed, Handed{}); }
    // The operator's text when starting said no.
    static QString notMarkedText() { return QStringLiteral("Catatan SMS keluar belum tersimpan; SMS belum dikirim."); }

signals:
    // One event per received SMS, on the thread that owns this object.
    void received(const IncomingSms &sms);
    // reportError's report, for the status bar and the program's log.
    void errorReported(const QString &text);
    // The modem went away after it worked (up false, with the reason for the operator) and, once
    // it is open again by itself, came back (up true).
    void linkChanged(bool up, const QString &reason);
    // The network's delivery report of an SMS this modem sent: its message reference, the recipient
    // as the network writes it, delivered or finally not, and the network's time of it.
    void statusReport(int reference, const QString &number, bool delivered, const QString &time);

private:
    Starting m_starting;
    Handed m_handed;
};
