#include "smscentre/outbox.h"

#include "common/clock.h"
#include "smscentre/centredatabase.h"

#include <QDebug>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int LongestTakeOutMs = 5 * 60 * 1000;
} // namespace

Outbox::Outbox(const Clock &clock, CentreDatabase &database, QObject *parent)
    : QObject(parent), m_clock(clock), m_database(database)
{
    connect(&m_database, &CentreDatabase::claimed, this, &Outbox::claimed);
    connect(&m_database, &CentreDatabase::leftoversRead, this,
            [this](const QList<SentLog::Pending> &pending, const QList<SentLog::Pending> &expiredRows,
                   const QList<SentLog::Pending> &maybeGone) {
                if (!expiredRows.isEmpty())
                    emit expired(expiredRows);
                if (!maybeGone.isEmpty())
                    emit unconfirmed(maybeGone);
                if (!pending.isEmpty())
                    emit resent(pending); // the claim under way sends them
            });
    connect(&m_database, &CentreDatabase::reported, this,
            [this](qint64 kode, const QString &name, int reference, const QString &number, bool delivered) {
                if (Modem *m = find(name); m && kode > 0 && delivered) {
                    ++m->delivered;
                    emit modemsChanged();
                }
                emit reported(kode, name, reference, number, delivered);
            });
    connect(&m_database, &CentreDatabase::expired, this, &Outbox::expired);
    connect(&m_database, &CentreDatabase::unreported, this, [this](const QList<SentLog::Pending> &rows) {
        emit unreported(rows);
        wake();
    });
    connect(&m_database, &CentreDatabase::settled, this, [this](const QList<SentLog::Settled> &rows) {
        m_looking = false;
        for (const SentLog::Settled &done : rows) {
            m_followed.removeAll(done.row.kode);
            emit sendFinished(done.row, done.accepted, false);
        }
        if (isIdle())
            emit idle();
    });
    connect(&m_database, &CentreDatabase::claimFailed, this, [this](const QString &reason, const QString &detail) {
        // the rows stay queued; the next look tries again. Said once per episode.
        if (m_claimTrouble == reason)
            return;
        m_claimTrouble = reason;
        qWarning().noquote() << "outbox: the waiting SMS cannot be read:" << reason << detail;
    });
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        lookAtFollowed();
        wake();
    });
    m_pauseOver.setSingleShot(true);
    connect(&m_pauseOver, &QTimer::timeout, this, &Outbox::wake);
}

void Outbox::addModem(const QString &name, SmsModem *modem, int pauseMs)
{
    Modem m;
    m.name = name;
    m.modem = modem;
    m.pauseMs = std::max(0, pauseMs);
    m_modems.append(m);
    connect(modem, &SmsModem::statusReport, this, [this, modem](int reference, const QString &number, bool delivered) {
        const Modem *m = find(modem);
        if (!m)
            return;
        m_database.report(m->name, reference, number, delivered);
    });
    connect(modem, &SmsModem::linkChanged, this, [this, modem](bool up, const QString &reason) {
        if (Modem *m = find(modem)) {
            m->lastError = up ? QString() : reason;
            // gone: the others send until it is back, and then it may at once
            m->outUntil = QDeadlineTimer(up ? 0 : LongestTakeOutMs);
            m->failuresInRow = 0;
            emit modemsChanged();
            if (up)
                wake();
        }
    });
    connect(modem, &QObject::destroyed, this, [this, modem] { removeModem(modem); });
    if (!m_poll.isActive())
        m_poll.start();
    emit modemsChanged();
}

void Outbox::removeModem(SmsModem *modem)
{
    const auto gone = std::remove_if(m_modems.begin(), m_modems.end(),
                                     [modem](const Modem &m) { return m.modem == modem || m.modem.isNull(); });
    if (gone == m_modems.end())
        return;
    m_modems.erase(gone, m_modems.end());
    if (m_modems.isEmpty() && !m_following && m_followed.isEmpty())
        m_poll.stop();
    emit modemsChanged();
}

void Outbox::setModemUp(SmsModem *modem, bool up)
{
    if (Modem *m = find(modem)) {
        m->up = up;
        if (up)
            m->clearTrouble();
        emit modemsChanged();
        if (up)
            wake();
    }
}

void Outbox::setPause(SmsModem *modem, int pauseMs)
{
    if (Modem *m = find(modem))
        m->pauseMs = std::max(0, pauseMs);
}

void Outbox::setStopped(bool stopped)
{
    m_stopped = stopped;
    if (!stopped)
        wake();
}

Outbox::Modem *Outbox::find(const QString &name)
{
    for (Modem &m : m_modems) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

Outbox::Modem *Outbox::find(const SmsModem *modem)
{
    for (Modem &m : m_modems) {
        if (m.modem == modem)
            return &m;
    }
    return nullptr;
}

int Outbox::inFlight() const
{
    return int(std::count_if(m_modems.cbegin(), m_modems.cend(), [](const Modem &m) { return m.busy; }));
}

void Outbox::setFollowing(bool following)
{
    m_following = following;
    if (following)
        m_poll.start();
}

void Outbox::follow(qint64 kode)
{
    if (m_following)
        m_followed.append(kode);
}

void Outbox::lookAtFollowed()
{
    if (m_looking || m_followed.isEmpty())
        return;
    m_looking = true;
    m_database.follow(m_followed);
}

bool Outbox::canSend() const
{
    if (m_following)
        return true; // the running centre's modems send
    return std::any_of(m_modems.cbegin(), m_modems.cend(), [](const Modem &m) { return m.modem && m.up; });
}

// The modems that may take a row now; *waitMs: when the first one still in its pause between sends
// is free, 0 when none is.
QStringList Outbox::freeModems(int *waitMs) const
{
    QStringList names;
    *waitMs = 0;
    for (const Modem &m : m_modems) {
        if (!m.modem || !m.up || m.busy || m.isOut() || m.reopening)
            continue;
        if (m.pauseMs > 0 && m.lastSend.isValid() && m.lastSend.elapsed() < m.pauseMs) {
            const int left = int(m.pauseMs - m.lastSend.elapsed());
            *waitMs = *waitMs == 0 ? left : std::min(*waitMs, left);
            continue;
        }
        names.append(m.name);
    }
    return names;
}

void Outbox::wake()
{
    if (m_stopped || m_following)
        return;
    if (m_claiming) {
        m_wakeAgain = true; // what was queued meanwhile is looked for after this claim
        return;
    }
    int waitMs = 0;
    const QStringList names = freeModems(&waitMs);
    if (waitMs > 0 && (!m_pauseOver.isActive() || m_pauseOver.remainingTime() > waitMs))
        m_pauseOver.start(waitMs);
    if (names.isEmpty())
        return;
    m_claiming = true;
    m_wakeAgain = false;
    m_database.claim(names);
}

void Outbox::claimed(const QList<SentLog::Pending> &rows)
{
    m_claiming = false;
    if (!rows.isEmpty())
        m_claimTrouble.clear(); // the log reads again
    for (const SentLog::Pending &row : rows) {
        m_followed.removeAll(row.kode); // a row another centre left, now this one's to report
        if (row.settled()) {
            // the claim settled it without a modem (told already, a number no network takes)
            if (!row.undialable.isEmpty())
                qWarning().noquote() << "outbox: SMS" << row.kode << "not sent:" << row.undialable;
            emit sendFinished(row, false, false);
            continue;
        }
        Modem *m = find(row.modem);
        if (!m || !m->modem || m->busy) {
            // the modem went meanwhile: the row waits again, its try not counted, for another
            SentLog::SendResult back;
            back.kode = row.kode;
            back.attempt = row.attempts - 1;
            back.retryAt = m_clock.now();
            m_database.keep(back);
            continue;
        }
        send(row, *m);
    }
    // more may wait than there were modems, or something came during the claim
    if (m_wakeAgain || (!rows.isEmpty() && !m_stopped))
        wake();
    if (isIdle())
        emit idle();
}

// Whether a row was still the modem's when it was about to go: asked when the modem called,
// allowed when the row was still claimed.
struct StartMark
{
    std::atomic<bool> asked{false};
    std::atomic<bool> stillClaimed{false};
};

// What the modem calls on its own thread just before the row goes out: the database thread says
// whether the row is still this modem's (another program's restart takes back claimed rows no
// modem had).
SmsModem::Starting Outbox::startMark(qint64 kode, const std::shared_ptr<StartMark> &mark) const
{
    return [check = m_database.stillClaimedCheck(kode), mark]() {
        mark->asked = true;
        mark->stillClaimed = check();
        return mark->stillClaimed.load();
    };
}

void Outbox::send(const SentLog::Pending &row, Modem &m)
{
    m.busy = true;
    m.lastSend.start();
    SmsModem *modem = m.modem;
    const QString name = m.name;
    const auto mark = std::make_shared<StartMark>();
    modem->sendMarked(row.number, row.text, startMark(row.kode, mark), m_database.handedMark(row.kode),
                      [this, row, name, mark, modem = QPointer<SmsModem>(modem)](bool accepted) {
                          const bool notBegun = !accepted && mark->asked && !mark->stillClaimed;
                          finished(row, name, accepted, modem && accepted ? modem->messageReference : -1,
                                   modem && accepted ? modem->partReferences : QList<int>{}, notBegun,
                                   !accepted && modem && modem->lastSendMayHaveGone);
                      });
}

void Outbox::finished(const SentLog::Pending &row, const QString &modemName, bool accepted, int reference,
                      const QList<int> &partReferences, bool notBegun, bool mayHaveGone)
{
    if (notBegun) {
        // the mark could not be written, so the modem never sent it: it waits again, this try not
        // counted, and the modem is not to blame
        qWarning().noquote() << "outbox: SMS" << row.kode << "waits again: its sending could not be recorded";
        SentLog::SendResult back;
        back.kode = row.kode;
        back.attempt = row.attempts - 1;
        back.retryAt = m_clock.now().addMSecs(m_retryPauseMs);
        if (Modem *m = find(modemName))
            m->busy = false;
        ++m_unkept;
        m_database.keep(back, this, [this, row] { tryOver(row, false, true); });
        emit modemsChanged();
        return;
    }
    // a modem that had the whole text and did not answer may have sent it: a broadcast's notice is
    // left as "tidak pasti" (not sent again by another modem, so no parent is told twice); a reply
    // or a live notice goes again, as after a restart, since the parent waits for it now
    const bool uncertain = mayHaveGone && SentLog::priorityOf(row.jenis) == SentLog::Priority::Broadcast;
    if (mayHaveGone)
        qWarning().noquote()
            << u"outbox: SMS %1 to %2 may have gone: modem %3 had it and did not answer; %4"_s.arg(row.kode).arg(
                   row.number, modemName, uncertain ? u"it is not sent again"_s : u"it goes again"_s);
    const bool willRetry = !accepted && !uncertain && row.attempts < SentLog::maxAttempts(row.jenis);
    SentLog::SendResult kept;
    kept.kode = row.kode;
    kept.accepted = accepted;
    kept.mayHaveGone = uncertain;
    kept.attempt = row.attempts;
    kept.reference = reference;
    kept.partReferences = partReferences;
    if (willRetry)
        kept.retryAt = m_clock.now().addMSecs(qint64(m_retryPauseMs) * row.attempts);
    // the try is said to be over once its result is kept: a broadcast that ends, a window that says
    // "Proses Selesai", finds every result in the sent log
    SentLog::Pending over = row;
    over.mayHaveGone = uncertain;
    m_database.keep(kept, this, [this, over, accepted, willRetry] { tryOver(over, accepted, willRetry); });

    if (Modem *m = find(modemName)) {
        m->busy = false;
        if (accepted) {
            ++m->sent;
            m->failuresInRow = 0;
        } else {
            ++m->failed;
            if (m->modem) {
                m->lastError = m->modem->lastError();
                // a broadcast reports its failures itself, at its end
                if (SentLog::priorityOf(row.jenis) != SentLog::Priority::Broadcast)
                    m->modem->reportError();
            }
            // while another modem can send, one that failed rests, longer at each failure in a row,
            // and what it failed goes with the others; a modem alone is never set aside
            const bool another = std::any_of(m_modems.cbegin(), m_modems.cend(), [m](const Modem &other) {
                return &other != m && other.modem && other.up && !other.isOut();
            });
            ++m->failuresInRow;
            if (another)
                takeOut(*m);
        }
        emit modemsChanged();
    }
    ++m_unkept;
    wake();
}

// A modem that failed rests, longer at each failure in a row; then it is opened afresh before it
// is given a row again.
void Outbox::takeOut(Modem &m)
{
    const int ms = std::min(LongestTakeOutMs, m_firstRestMs << std::min(m.failuresInRow - 1, 5));
    m.outUntil = QDeadlineTimer(ms);
    emit modemTakenOut(m.name, ms / 1000, m.lastError);
    QTimer::singleShot(ms, this, [this, name = m.name] { restOver(name); });
}

void Outbox::restOver(const QString &name)
{
    Modem *m = find(name);
    if (!m || !m->modem || m->reopening || m->isOut())
        return; // gone, already being opened, or its rest was made longer meanwhile
    if (!m->up) {
        wake();
        return; // not connected: the session connects it, and it sends once it is up
    }
    m->reopening = true;
    emit modemsChanged();
    m->modem->open([this, name, modem = m->modem](bool up) {
        Modem *back = find(name);
        if (!back || back->modem != modem)
            return;
        back->reopening = false;
        if (up) {
            back->clearTrouble();
            emit modemsChanged();
            wake();
            return;
        }
        // still failing: it rests again, longer, while another can send
        back->lastError = modem ? modem->lastError() : QString();
        ++back->failuresInRow;
        const bool another = std::any_of(m_modems.cbegin(), m_modems.cend(), [back](const Modem &other) {
            return &other != back && other.modem && other.up && !other.isOut();
        });
        if (another)
            takeOut(*back);
        else
            back->outUntil = QDeadlineTimer(0); // alone, it sends (and opens itself afresh) as before
        emit modemsChanged();
        wake();
    });
}

void Outbox::tryOver(const SentLog::Pending &row, bool accepted, bool willRetry)
{
    --m_unkept;
    emit sendFinished(row, accepted, willRetry);
    if (isIdle())
        emit idle();
}
