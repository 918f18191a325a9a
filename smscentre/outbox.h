#pragma once

#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class Clock;
class CentreDatabase;
struct StartMark;

// The sender every SMS of the centre goes through: it claims the waiting rows of the sent log by
// priority (a parent's reply, then live arrival notices, then broadcasts) for the modems that are
// free, hands each to its modem and keeps the result. A failed SMS waits again for a pause that
// grows with each try (up to SentLog::maxAttempts of its kind), and any free modem may take it. A
// modem that fails while another can send rests for a while (15 s, doubling with each failure in a
// row up to 5 minutes, or until it reports that it is back) and the others take its rows. Delivery reports the modems
// give are matched to their rows. The database work runs on the centre database's thread.
class Outbox : public QObject
{
    Q_OBJECT

public:
    struct Modem
    {
        QString name; // kept with every row it sends
        QPointer<SmsModem> modem;
        bool up = false;        // connected
        bool busy = false;      // a row is with it
        bool reopening = false; // back from its rest, being opened afresh before it sends again
        int pauseMs = 0;        // the least time between two sends (an operator's limit on the SIM)
        int sent = 0;           // accepted since the start
        int failed = 0;         // refused or run out of time
        int delivered = 0;      // reported delivered
        int failuresInRow = 0;
        QDeadlineTimer outUntil{0}; // taken out until then
        QElapsedTimer lastSend;
        QString lastError;
        bool isOut() const { return !outUntil.hasExpired(); }
        // Working again: no rest, no failures counted, no error.
        void clearTrouble()
        {
            outUntil = QDeadlineTimer(0);
            failuresInRow = 0;
            lastError.clear();
        }
    };

    Outbox(const Clock &clock, CentreDatabase &database, QObject *parent = nullptr);

    // Adds a modem; it sends once setModemUp says it is connected. Its reports are matched to
    // rows by name.
    void addModem(const QString &name, SmsModem *modem, int pauseMs = 0);
    void removeModem(SmsModem *modem);
    void setModemUp(SmsModem *modem, bool up);
    // The least time between two sends of a modem.
    void setPause(SmsModem *modem, int pauseMs);
    const QList<Modem> &modems() const { return m_modems; }
    // The pause before the second try of a failed SMS (each later try waits longer).
    void setRetryPause(int ms) { m_retryPauseMs = ms; }
    // How often the log is looked at for rows that became due (a retry's pause over, a row another
    // program queued) besides the wake-ups.
    void setPollInterval(int ms) { m_poll.setInterval(ms); }
    // How long a modem that failed rests first (it doubles with each failure in a row).
    void setFirstRest(int ms) { m_firstRestMs = ms; }
    // Following: the modems of another SMS centre running on the database send what is queued;
    // this outbox has none, and gives the result of each row queued here (follow) once that
    // centre's modem is done with it, by looking at the sent log every second. Following off
    // again (that centre stopped), its own modems claim what still waits, and the rows that
    // centre had are still looked at until their try is over.
    void setFollowing(bool following);
    bool isFollowing() const { return m_following; }
    // A row queued here that the outbox is to report on (when following; else its own modems
    // report).
    void follow(qint64 kode);
    // Stopped: nothing more is claimed; what is with a modem finishes.
    void setStopped(bool stopped);

    // Something was queued: free modems claim it now.
    void wake();
    int inFlight() const;
    // Whether a modem is connected (it may be busy or resting).
    bool canSend() const;
    bool isIdle() const { return inFlight() == 0 && !m_claiming && m_unkept == 0 && m_followed.isEmpty(); }

signals:
    // A row's try is over and its result kept: result as the modem gave it; willRetry when it waits
    // for another try.
    void sendFinished(const SentLog::Pending &row, bool accepted, bool willRetry);
    // A modem's state or counts changed (for the modem page).
    void modemsChanged();
    void modemTakenOut(const QString &name, int seconds, const QString &reason);
    // A delivery report matched to its row, or to none (kode 0).
    void reported(qint64 kode, const QString &modem, int reference, const QString &number, bool delivered);
    // Waiting rows whose day was over: never sent.
    void expired(const QList<SentLog::Pending> &rows);
    // SMS that may have gone and that no delivery report said went: waiting again.
    void unreported(const QList<SentLog::Pending> &rows);
    // Rows an earlier run left, read at the first claim: those that go again, those that may have
    // gone and are not sent again.
    void resent(const QList<SentLog::Pending> &rows);
    void unconfirmed(const QList<SentLog::Pending> &rows);
    // Nothing is with a modem and no claim is running.
    void idle();

private:
    void claimed(const QList<SentLog::Pending> &rows);
    void send(const SentLog::Pending &row, Modem &modem);
    void finished(const SentLog::Pending &row, const QString &modemName, bool accepted, int reference,
                  const QList<int> &partReferences, bool notBegun, bool mayHaveGone);
    SmsModem::Starting startMark(qint64 kode, const std::shared_ptr<StartMark> &mark) const;
    void tryOver(const SentLog::Pending &row, bool accepted, bool willRetry);
    Modem *find(const QString &name);
    Modem *find(const SmsModem *modem);
    QStringList freeModems(int *waitMs) const;
    void restOver(const QString &name);
    void lookAtFollowed();
    void takeOut(Modem &m);

    const Clock &m_clock;
    CentreDatabase &m_database;
    QList<Modem> m_modems;
    QTimer m_poll;
    QTimer m_pauseOver; // a modem's pause between sends is over
    bool m_claiming = false;
    int m_unkept = 0; // results with the database thread, sendFinished not emitted yet
    bool m_wakeAgain = false;
    bool m_stopped = false;
    QString m_claimTrouble; // why the last claim failed, until one goes through
    int m_retryPauseMs = SentLog::DefaultRetryPauseMs;
    int m_firstRestMs = 15000;
    bool m_following = false;
    QList<qint64> m_followed;
    bool m_looking = false;
};
