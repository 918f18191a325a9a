/*
 * Runs one send over a loaded list. start() resets the counters, supersedes rows an interrupted
 * run left queued and may read who already had the notice. queueMore() then records rows in the
 * sent log until the window of outstanding rows is full. The outbox's sendFinished comes back into
 * rowFinished, which counts the row, rereads a daily row and schedules queueMore again through the
 * event loop. m_outstanding maps each queued sent-log kode to its list row, and finishIfDone waits
 * for it to empty.
 */
#include "smscentre/broadcast.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"
#include "smscentre/daynotice.h"
#include "smscentre/sentlog.h"

#include <QDebug>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

Broadcast::Broadcast(Kind kind, QString connectionName, const Clock &clock, std::function<SignOff()> signOff,
                     QObject *parent)
    : QObject(parent), m_kind(kind), m_connectionName(std::move(connectionName)), m_clock(clock),
      m_signOff(std::move(signOff))
{
}

QList<FieldDef> Broadcast::fields(Kind kind)
{
    // Only the daily list carries kode, which refreshRow uses to reread the day row, and issms,
    // which hadItAlready reads.
    if (kind == Kind::Daily)
        return {{u"kode"_s, FieldType::Integer},        {u"noinduk"_s, FieldType::Text, 50},
                {u"nama"_s, FieldType::Text, 150},      {u"skelas"_s, FieldType::Text, 255},
                {u"tgl"_s, FieldType::Integer},         {u"bulanthn"_s, FieldType::Text, 255},
                {u"hpsms"_s, FieldType::Text, 50},      {u"jam_masuk"_s, FieldType::Text, 50},
                {u"jam_keluar"_s, FieldType::Text, 50}, {u"masuk"_s, FieldType::Integer},
                {u"sakit"_s, FieldType::Integer},       {u"izin"_s, FieldType::Integer},
                {u"alpha"_s, FieldType::Integer},       {u"issms"_s, FieldType::Boolean}};
    return {{u"noinduk"_s, FieldType::Text, 50},   {u"nama"_s, FieldType::Text, 150},
            {u"skelas"_s, FieldType::Text, 255},   {u"hpsms"_s, FieldType::Text, 50},
            {u"totalabsen"_s, FieldType::Integer}, {u"sakit"_s, FieldType::Float},
            {u"izin"_s, FieldType::Float},         {u"alpha"_s, FieldType::Float},
            {u"bulanthn"_s, FieldType::Text, 255}};
}

RowSet Broadcast::load(Kind kind, const QString &connectionName, const Clock &clock, const QString &name)
{
    // Both kinds filter on the month key the database language makes of today; the daily one also
    // filters on today's day number, so no other day's rows appear.
    const QDate today = clock.now().date();
    const QString month = DatabaseLanguage::read(connectionName).monthKey(today);
    if (kind == Kind::Daily)
        return RowSet::read(connectionName, name, fields(kind),
                            u"select * from QRAbsenHarian where tgl=:tgl and bulanthn=:bulanthn"_s,
                            {{u"tgl"_s, ValueForms::dayNumber(today)}, {u"bulanthn"_s, month}});
    return RowSet::read(connectionName, name, fields(kind), u"select * from QRHitungRekap where bulanthn=:bulanthn"_s,
                        {{u"bulanthn"_s, month}});
}

void Broadcast::setList(RowSet rows, int currentRow)
{
    m_list = std::move(rows);
    // The clamp allows size() itself, a start past the last row, so a run has total 0 and finishes
    // at once. Example: 5 rows and currentRow 9 give m_current 5.
    m_current = std::clamp<qsizetype>(currentRow, 0, m_list.size());
}

void Broadcast::setCurrentRow(int row)
{
    // Ignored while running, because queueMore and rowFinished rely on m_current only moving
    // forward.
    if (!m_running)
        m_current = std::clamp<qsizetype>(row, 0, m_list.size());
}

QString Broadcast::holidayToday(Kind kind, const QString &connectionName, const Clock &clock)
{
    if (kind != Kind::Daily)
        return {};
    return SchoolCalendar::dayOff(connectionName, clock.now().date());
}

QString Broadcast::summary() const
{
    // m_sent counts every finished row, failed and uncertain ones included, so the plain sent
    // figure subtracts both. Example: 10 finished, 2 failed and 1 uncertain read "7 sent, 2
    // failed".
    QString text = u"%1 sent, %2 failed"_s.arg(m_sent - m_failed - m_uncertain).arg(m_failed);
    if (m_uncertain > 0)
        text += u", %1 may have gone (tidak pasti: the modem had it and did not answer)"_s.arg(m_uncertain);
    if (m_skipped > 0)
        text += u", %1 had it already"_s.arg(m_skipped);
    if (notSent() > 0)
        text += u", %1 not sent (stopped)"_s.arg(notSent());
    return text;
}

QString Broadcast::jenis() const
{
    return m_kind == Kind::Daily ? SentLog::Kind::Daily : SentLog::Kind::Monthly;
}

void Broadcast::setOutbox(Outbox *outbox)
{
    // Only this broadcast's connections to the previous outbox are dropped, so after a switch no
    // result reaches rowFinished from two outboxes.
    if (m_outbox)
        disconnect(m_outbox, nullptr, this, nullptr);
    m_outbox = outbox;
    if (!outbox)
        return;
    connect(outbox, &Outbox::sendFinished, this, &Broadcast::rowFinished);
    connect(outbox, &Outbox::reported, this,
            [this](qint64 kode, const QString &, int, const QString &, bool delivered) {
                // A report for an SMS this run did not queue is ignored, and so is a second report
                // for one already counted, because remove returns false.
                if (!m_queued.remove(kode))
                    return;
                ++(delivered ? m_delivered : m_notDelivered);
                emit reportsChanged(m_delivered, m_notDelivered);
            });
}

// How many rows wait in the outbox ahead of the modems: two per modem keeps each busy.
int Broadcast::window() const
{
    if (m_outbox && m_outbox->isFollowing())
        return 20; // another centre's modems send; its results are looked at once a second
    // Example: three modems give a window of 6. Without an outbox it is 1, so rows are recorded
    // and failed one at a time.
    return m_outbox ? std::max(2, 2 * int(m_outbox->modems().size())) : 1;
}

void Broadcast::start()
{
    if (m_running)
        return;
    m_running = true;
    m_stopRequested = false;
    // Counted from the current row, not the list's start, so sent, skipped and left-out rows add
    // up to this figure.
    m_total = int(m_list.size() - m_current);
    m_sent = 0;
    m_failed = 0;
    m_uncertain = 0;
    m_skipped = 0;
    m_lastAccepted = true;
    m_alreadySent.clear();
    m_outstanding.clear();
    m_queued.clear();
    m_delivered = 0;
    m_notDelivered = 0;
    // An empty run never touches the sent log, so it cannot fail here; it reports progress and
    // finishes inside queueMore.
    if (m_total > 0) {
        try {
            // notices an interrupted run queued and never sent: this run sends them anew
            SentLog::supersede(m_connectionName, m_clock, jenis());
            if (m_skipAlreadySent)
                m_alreadySent = SentLog::alreadySent(m_connectionName, m_clock, jenis());
        } catch (const AppError &e) {
            m_running = false;
            emit stopped(e.message());
            return;
        }
    }
    emit progress(0, m_total, 0);
    queueMore();
}

void Broadcast::stop()
{
    if (!m_running)
        return;
    // Set before cancelling so queueMore queues nothing more. Rows a modem already has stay
    // outstanding and finish through rowFinished.
    m_stopRequested = true;
    try {
        // Only the kodes cancel returns leave m_outstanding. Any it could not cancel are still
        // waited for, so finished() comes after their results.
        const QList<qint64> cancelled = SentLog::cancel(m_connectionName, m_outstanding.keys());
        for (const qint64 kode : cancelled)
            m_outstanding.remove(kode);
    } catch (const AppError &e) {
        qWarning().noquote() << "broadcast: the rows still waiting could not be cancelled:" << e.message();
    }
    finishIfDone();
}

bool Broadcast::hadItAlready() const
{
    if (!m_skipAlreadySent)
        return false;
    // For the daily kind the day row's issms alone decides. Otherwise the sent log's set decides,
    // matched on the case-folded noinduk.
    if (m_kind == Kind::Daily && m_list.value(m_current, u"issms"_s).toInt() >= 1)
        return true;
    return m_alreadySent.contains(m_list.value(m_current, u"noinduk"_s).toString().toCaseFolded());
}

void Broadcast::queueMore()
{
    bool queued = false;
    // The outer loop fills the window. The inner one steps over rows that had it already, counting
    // each as skipped and telling the grid.
    while (m_running && !m_stopRequested && m_outstanding.size() < window()) {
        while (m_current < m_list.size() && hadItAlready()) {
            ++m_skipped;
            emit currentRowChanged(int(++m_current));
        }
        if (m_current >= m_list.size())
            break;
        // False means a database failure already emitted stopped and ended the run, so
        // finishIfDone must not follow.
        if (!queueCurrent())
            return;
        queued = true;
    }
    if (queued && m_outbox)
        m_outbox->wake();
    finishIfDone();
}

// Queues the current row and moves to the next; false when the broadcast ended on a database
// failure.
bool Broadcast::queueCurrent()
{
    qint64 sentKode = 0;
    const int listRow = int(m_current);
    // value reads whatever m_current is at the moment of the call, so every read must come before
    // the increment below.
    const auto value = [&](const QString &field) { return m_list.value(m_current, field); };
    const QString number = value(u"hpsms"_s).toString();
    try {
        const QString connection = m_connectionName;
        const SignOff signOff = m_signOff();
        QString text;
        QString told;
        if (m_kind == Kind::Daily) {
            // as the list has it now; the claim composes it again from the day row as it is when a
            // modem is given it
            const DayNotice::Notice notice =
                DayNotice::compose(value(u"nama"_s), value(u"jam_masuk"_s), value(u"sakit"_s), value(u"izin"_s),
                                   m_clock.now().date(), signOff);
            text = notice.text;
            told = notice.told;
        } else {
            text =
                SmsTexts::monthlySummary(value(u"nama"_s), SmsTexts::quoted(value(u"bulanthn"_s).toString()),
                                         value(u"totalabsen"_s), value(u"sakit"_s), value(u"izin"_s), value(u"alpha"_s),
                                         DatabaseLanguage::read(connection).decimalSeparator(), signOff);
        }
        sentKode = SentLog::record(connection, m_clock, number, text, jenis(), 0, value(u"noinduk"_s).toString(), told,
                                   m_resendUncertain);
        // Without a modem the row is still recorded, then marked refused at once, so the sent log
        // shows it failed.
        if (!canSend())
            SentLog::recordResult(connection, sentKode, SentLog::Refused); // nothing to send it with
    } catch (const AppError &e) {
        m_running = false;
        emit stopped(e.message());
        return false;
    }
    emit currentRowChanged(int(++m_current)); // a grid follows the row to be queued next
    if (!canSend()) {
        // This row never enters m_outstanding. It is passed on with no modem set, and
        // rowFinished's no-sender branch counts such a row as sent and failed.
        SentLog::Pending failed;
        failed.kode = sentKode;
        failed.number = number;
        failed.jenis = jenis();
        failed.attempts = 1;
        rowFinished(failed, false, false);
        return true;
    }
    // m_queued keeps the kode after m_outstanding drops it, so the delivery report that comes
    // later is still counted.
    m_outstanding.insert(sentKode, listRow);
    m_queued.insert(sentKode);
    m_outbox->follow(sentKode);
    return true;
}

bool Broadcast::canSend() const
{
    return m_outbox && m_outbox->canSend();
}

void Broadcast::rowFinished(const SentLog::Pending &row, bool accepted, bool willRetry)
{
    if (row.toldAlready) {
        // his arrival was told by another notice meanwhile: had it already, and the grid shows it
        if (const auto it = m_outstanding.constFind(row.kode); it != m_outstanding.cend()) {
            const int listRow = it.value();
            m_outstanding.erase(it);
            if (m_kind == Kind::Daily)
                refreshRow(listRow, false);
            ++m_skipped;
            emit progress(m_sent, m_total, m_failed);
            QTimer::singleShot(0, this, &Broadcast::queueMore);
        }
        return;
    }
    if (!m_outbox || (row.modem.isEmpty() && row.undialable.isEmpty())) {
        // without a sender the row failed as it was recorded
        ++m_sent;
        ++m_failed;
        m_lastAccepted = accepted;
        emit sentOne(row.number, accepted);
        emit progress(m_sent, m_total, m_failed);
        return;
    }
    const auto it = m_outstanding.constFind(row.kode);
    if (it == m_outstanding.cend() || willRetry)
        return; // another's row, or it goes again later
    const int listRow = it.value();
    m_outstanding.erase(it);
    m_lastAccepted = accepted;
    ++m_sent;
    // A refused send the modem may still have sent counts as uncertain rather than failed; both
    // stay within m_sent.
    if (!accepted && row.mayHaveGone)
        ++m_uncertain;
    else if (!accepted)
        ++m_failed;
    emit sentOne(row.number, accepted);
    if (m_kind == Kind::Daily)
        refreshRow(listRow, accepted);
    emit progress(m_sent, m_total, m_failed);
    // the next rows once the window has had its turn
    QTimer::singleShot(0, this, &Broadcast::queueMore);
}

// The grid shows what the notice told: an arrival since the list was loaded, and the "SMS" column
// at once (also when another notice told him meanwhile).
void Broadcast::refreshRow(int listRow, bool accepted)
{
    QVariantMap changed;
    // issms is set only when the modem accepted. A refused notice leaves it alone unless the
    // reread row shows another notice set it.
    if (accepted)
        changed.insert(u"issms"_s, 1);
    try {
        QSqlQuery q = SqlStatement::run(m_connectionName,
                                        u"select jam_masuk, sakit, izin, issms from qrabsenharian where kode = :k"_s,
                                        {{u"k"_s, m_list.value(listRow, u"kode"_s)}});
        if (q.next()) {
            changed.insert(u"jam_masuk"_s, q.value(0));
            changed.insert(u"sakit"_s, q.value(1));
            changed.insert(u"izin"_s, q.value(2));
            // another notice that told him (a live one) counts as much as this one
            if (!accepted && q.value(3).toInt() >= 1)
                changed.insert(u"issms"_s, q.value(3));
        }
    } catch (const AppError &e) {
        qWarning().noquote() << "broadcast: the day row could not be read again:" << e.message();
    }
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // Only columns the list has are written back, but rowValuesChanged still carries every
        // changed value.
        const qsizetype column = m_list.fields.indexOf(it.key());
        if (column >= 0)
            m_list.rows[listRow][column] = it.value();
    }
    if (!changed.isEmpty())
        emit rowValuesChanged(listRow, changed);
}

void Broadcast::finishIfDone()
{
    if (!m_running || !m_outstanding.isEmpty())
        return;
    // Ends only when nothing is outstanding and either a stop was asked or the list is past its
    // end.
    if (!m_stopRequested && m_current < m_list.size())
        return;
    m_running = false;
    emit finished(m_lastAccepted);
}
