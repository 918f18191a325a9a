/*
 * Runs one broadcast from loading its list to its single end. start asks for a holiday, loads the
 * list, narrows it to the --only students and hands it to a Broadcast that sends through the
 * session's outbox. The outbox's signals, watched from construction on, fill m_sentAgain with rows
 * that went back to waiting, and once sending starts they write each final failure or
 * may-have-gone row to the journal. The Broadcast's finished signal sets the status and leads to
 * settleUncertain, which polls once a second until reports are in or the deadline passes, then
 * names what is still uncertain. m_ended keeps start and settleUncertain from ending a run twice.
 */
#include "smscentre/broadcastrun.h"

#include "common/apperror.h"
#include "common/valueforms.h"
#include "smscentre/sentlog.h"
#include "smscentre/smscentresession.h"
#include "smscentre/smstexts.h"

#include <QTimer>

using namespace Qt::StringLiterals;

BroadcastRun::BroadcastRun(Broadcast::Kind kind, const QString &connectionName, const Clock &clock,
                           std::function<SignOff()> signOff, SmsCentreSession &session, QTextStream &log,
                           QObject *parent)
    : QObject(parent), m_kind(kind), m_connection(connectionName), m_clock(clock), m_signOff(std::move(signOff)),
      m_session(session), m_log(log)
{
    // Rows the outbox puts back to wait for delivery reports are remembered by kode, so
    // settleUncertain keeps waiting while any of them has not had its next try.
    connect(&m_session.outbox(), &Outbox::unreported, this, [this](const QList<SentLog::Pending> &rows) {
        for (const SentLog::Pending &one : rows)
            m_sentAgain.insert(one.kode);
    });
    // A try that ends without going back to waiting takes the row out again, whether or not the
    // modem accepted it.
    connect(&m_session.outbox(), &Outbox::sendFinished, this, [this](const SentLog::Pending &row, bool, bool again) {
        if (!again)
            m_sentAgain.remove(row.kode);
    });
}

void BroadcastRun::setOnly(const QStringList &noinduk)
{
    m_only = noinduk;
    // A non-empty --only also sends again to those already sent to, so a named parent is not
    // skipped as already done.
    if (!noinduk.isEmpty())
        m_sendAgain = true;
}

void BroadcastRun::start()
{
    // A run already started or already ended does nothing, so a second start neither sends twice
    // nor emits a second end.
    if (m_broadcast || m_ended)
        return;
    QString holiday;
    RowSet list;
    try {
        // The list is loaded only when no holiday is recorded; an error from either read ends the
        // run with NothingSent.
        holiday = Broadcast::holidayToday(m_kind, m_connection, m_clock);
        if (holiday.isEmpty())
            list = Broadcast::load(m_kind, m_connection, m_clock, u"broadcastList"_s);
    } catch (const AppError &e) {
        m_log << "cannot load the list: " << ValueForms::forLog(e.message()) << '\n';
        m_log.flush();
        m_ended = true;
        emit gaveUp(NothingSent);
        return;
    }
    if (!holiday.isEmpty()) {
        // a holiday the office recorded: a scheduled daily broadcast has nothing to tell
        m_log << "today is a holiday (" << ValueForms::forLog(holiday) << "): no daily notices are sent\n";
        m_log.flush();
        m_ended = true;
        // A holiday counts as Done: nothing was due today.
        emit gaveUp(Done);
        return;
    }
    // Only the daily kind treats an empty list as a fault; an empty monthly list goes on to
    // keepOnly and the Broadcast.
    if (m_kind == Broadcast::Kind::Daily && list.isEmpty()) {
        // a school day on which the station never made the sheets must not pass as "nothing to do"
        m_log << "no day sheets for today: nothing was sent\n";
        m_log.flush();
        m_ended = true;
        emit gaveUp(NoDaySheets);
        return;
    }
    // keepOnly has already written its reason to the journal.
    if (!keepOnly(list)) {
        m_ended = true;
        emit gaveUp(NothingSent);
        return;
    }
    // The Broadcast is a child of this run, so it is deleted with it; a non-null m_broadcast is
    // also what isStarted reports.
    m_broadcast = new Broadcast(m_kind, m_connection, m_clock, m_signOff, this);
    m_broadcast->setList(list);
    m_broadcast->setOutbox(&m_session.outbox());
    m_broadcast->setSkipAlreadySent(!m_sendAgain);
    m_broadcast->setResendUncertain(!m_only.isEmpty());
    // This second handler is connected only once sending starts, so only rows finished from then
    // on are written to this journal.
    connect(&m_session.outbox(), &Outbox::sendFinished, this,
            [this](const SentLog::Pending &row, bool accepted, bool again) {
                // Only a final failure is written: not accepted, not going back to wait, and not
                // already told. A row that may have gone gets its own line and is not called
                // failed.
                if (!accepted && !again && !row.toldAlready && row.mayHaveGone) {
                    m_log << "may have gone: " << ValueForms::forLog(row.number)
                          << " (the modem had it and did not answer; not sent again)\n";
                    m_log.flush();
                } else if (!accepted && !again && !row.toldAlready && !SentLog::Kind::isForOneEvent(row.jenis)) {
                    // a row the running centre's modem sent is not this program's modem's to explain
                    const SmsModem *modem =
                        m_session.outbox().isFollowing() ? nullptr : m_session.modemNamed(row.modem);
                    // The reason is the first of: the number's own reason it cannot be dialled,
                    // the named modem's last error, or a fixed text when there is no modem to ask,
                    // as while following another centre.
                    const QString why = !row.undialable.isEmpty() ? row.undialable
                                        : modem                   ? modem->lastError()
                                                                  : u"the modem did not take it"_s;
                    // A reason of only blanks is replaced, so the line never ends in empty
                    // brackets.
                    m_log << "failed: " << ValueForms::forLog(row.number) << " ("
                          << (why.trimmed().isEmpty() ? u"the modem gave no reason"_s : ValueForms::forLog(why))
                          << ")\n";
                    m_log.flush();
                }
            });
    // The Broadcast's end is not yet the run's end: delivery reports may still be awaited in
    // settleUncertain before this run emits finished.
    connect(m_broadcast, &Broadcast::finished, this, [this] {
        m_log << m_broadcast->summary() << '\n';
        m_log.flush();
        // a broadcast that did not reach its end, or in which a send failed, is not a success
        m_status = m_broadcast->failedCount() > 0 || m_broadcast->notSent() > 0 ? NotAllSent : Done;
        settleUncertain();
    });
    // A stopped broadcast ends the run at once with NothingSent, after its summary, without
    // waiting for reports.
    connect(m_broadcast, &Broadcast::stopped, this, [this](const QString &message) {
        m_log << "error: " << ValueForms::forLog(message) << '\n' << m_broadcast->summary() << '\n';
        m_log.flush();
        m_ended = true;
        emit gaveUp(NothingSent);
    });
    // Started last, after every handler is connected, so no signal from the first sends is missed.
    m_broadcast->start();
}

// With --only, the students named alone, each known to the list; false, said in the journal, when
// one is not on it.
bool BroadcastRun::keepOnly(RowSet &list)
{
    // No --only: every row is kept.
    if (m_only.isEmpty())
        return true;
    // Names are matched trimmed and case-folded on both sides, so " ab12 " and "AB12" are the same
    // student.
    QSet<QString> wanted;
    for (const QString &noinduk : std::as_const(m_only))
        wanted.insert(noinduk.trimmed().toCaseFolded());
    const qsizetype column = list.fields.indexOf(u"noinduk"_s);
    // First every row of a student not named is dropped; then each name still on a kept row is
    // struck off, so wanted ends with the names that have no row. Example: wanted {a, b, c}, rows
    // for a and c: b is left, logged, and nothing is sent.
    list.rows.removeIf([&](const QVariantList &row) {
        return !wanted.contains(row.value(column).toString().trimmed().toCaseFolded());
    });
    for (const QVariantList &row : std::as_const(list.rows))
        wanted.remove(row.value(column).toString().trimmed().toCaseFolded());
    if (wanted.isEmpty())
        return true;
    // Sorted so the journal line does not follow the set's hash order.
    QStringList missing(wanted.cbegin(), wanted.cend());
    missing.sort();
    m_log << "--only: not on the list: " << ValueForms::forLog(missing.join(u", "_s)) << "; nothing was sent\n";
    m_log.flush();
    return false;
}

void BroadcastRun::stopSending()
{
    // Before start, or once the Broadcast is no longer running, there is nothing to stop.
    if (isRunning())
        m_broadcast->stop(); // its summary and status follow the SMS with the modem
}

void BroadcastRun::stop()
{
    // Set before the stop, so settleUncertain, when the Broadcast's end reaches it, neither reads
    // nor waits for reports.
    m_stopping = true;
    stopSending();
}

// The broadcast is over: what may have gone waits a while for the network's word where the modems
// ask for reports and sent something after it.
void BroadcastRun::settleUncertain()
{
    // A run already ended, by gaveUp or by an earlier pass here, is not ended again.
    if (m_ended)
        return;
    const QString jenis = m_kind == Broadcast::Kind::Daily ? SentLog::Kind::Daily : SentLog::Kind::Monthly;
    try {
        // When stopping, the database is not asked and awaiting stays 0.
        const int awaiting = m_stopping ? 0 : SentLog::awaitingReports(m_connection, m_clock, jenis);
        // The deadline is set once, on the first pass that finds reports awaited and a wait given;
        // the timer's later passes keep it. Example: a modem wait of 60 s gives a deadline 90 s
        // off, 30 s added above the modem's own wait.
        if (!m_stopping && m_settleDeadline.isForever()) {
            const int wait = m_reportWait ? m_reportWait() : 0;
            if (wait > 0 && awaiting > 0) {
                m_settleDeadline.setRemainingTime((wait + 30) * 1000LL);
                m_log << "waiting up to " << wait + 30
                      << " s for the delivery reports that settle the SMS that may have gone\n";
                m_log.flush();
            }
        }
        const bool waiting = !m_settleDeadline.isForever() && !m_settleDeadline.hasExpired() && !m_stopping;
        // Polling goes on, one pass a second, while the deadline runs and either a row went back
        // to waiting or reports are awaited; with no deadline set the end comes at once.
        if (waiting && (!m_sentAgain.isEmpty() || awaiting > 0)) {
            QTimer::singleShot(1000, this, &BroadcastRun::settleUncertain);
            return;
        }
        // Once the wait is over or needless, what is still unconfirmed today is named.
        nameUncertain(jenis);
    } catch (const AppError &e) {
        m_log << "the SMS that may have gone could not be read: " << ValueForms::forLog(e.message()) << '\n';
    }
    m_log.flush();
    // The run ends here with the status the Broadcast's end set.
    m_ended = true;
    emit finished(m_status);
}

// What is still uncertain, named with the way to send to those parents alone.
void BroadcastRun::nameUncertain(const QString &jenis)
{
    // Nothing is written when no row of this kind is left unconfirmed today.
    const QList<SentLog::Uncertain> uncertain = SentLog::unconfirmedOfDay(m_connection, m_clock, jenis);
    if (uncertain.isEmpty())
        return;
    QStringList who, noinduk;
    for (const SentLog::Uncertain &u : uncertain) {
        who << u"%1 to %2 (%3)"_s.arg(ValueForms::forLog(u.noinduk), ValueForms::forLog(u.number), u.modem);
        noinduk << ValueForms::forLog(u.noinduk);
    }
    // A student reached at two numbers is named once in the --only command, though each send is
    // counted and listed before it.
    noinduk.removeDuplicates();
    m_log << uncertain.size() << " may have gone (tidak pasti: the modem had it, no answer and no delivery "
          << "report says more), not sent again: " << who.join(u", "_s) << '\n'
          << "to send to them alone: pesanara --headless --broadcast "
          << (jenis == SentLog::Kind::Daily ? "daily" : "monthly") << " --only " << noinduk.join(u',') << '\n';
}
