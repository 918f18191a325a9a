#include "smscentre/broadcast.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/queryobject.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"

#include <QTimer>

using namespace Qt::StringLiterals;

Broadcast::Broadcast(Kind kind, QueryObject &list, const Clock &clock, std::function<SignOff()> signOff,
                     QObject *parent)
    : QObject(parent), m_kind(kind), m_list(list), m_clock(clock), m_signOff(std::move(signOff))
{
}

void Broadcast::declareFields(Kind kind, QueryObject &list)
{
    if (kind == Kind::Daily) {
        list.declareField(u"kode"_s, FieldType::Integer);
        list.declareField(u"noinduk"_s, FieldType::Text, 50);
        list.declareField(u"nama"_s, FieldType::Text, 150);
        list.declareField(u"skelas"_s, FieldType::Text, 255);
        list.declareField(u"tgl"_s, FieldType::Integer);
        list.declareField(u"bulanthn"_s, FieldType::Text, 255);
        list.declareField(u"hpsms"_s, FieldType::Text, 50);
        list.declareField(u"jam_masuk"_s, FieldType::Text, 50);
        list.declareField(u"jam_keluar"_s, FieldType::Text, 50);
        list.declareField(u"masuk"_s, FieldType::Integer);
        list.declareField(u"sakit"_s, FieldType::Integer);
        list.declareField(u"izin"_s, FieldType::Integer);
        list.declareField(u"alpha"_s, FieldType::Integer);
        list.declareField(u"issms"_s, FieldType::Boolean);
        return;
    }
    list.declareField(u"noinduk"_s, FieldType::Text, 50);
    list.declareField(u"nama"_s, FieldType::Text, 150);
    list.declareField(u"skelas"_s, FieldType::Text, 255);
    list.declareField(u"hpsms"_s, FieldType::Text, 50);
    list.declareField(u"totalabsen"_s, FieldType::Integer);
    list.declareField(u"sakit"_s, FieldType::Float);
    list.declareField(u"izin"_s, FieldType::Float);
    list.declareField(u"alpha"_s, FieldType::Float);
    list.declareField(u"bulanthn"_s, FieldType::Text, 255);
}

void Broadcast::load(Kind kind, QueryObject &list, const Clock &clock)
{
    const QDate today = clock.now().date();
    const QString month = DatabaseLanguage::read(list.connectionName()).monthKey(today);
    if (kind == Kind::Daily)
        RunQuery(list, u"select * from QRAbsenHarian where tgl=:tgl and bulanthn=:bulanthn"_s,
                 {{u"tgl"_s, ValueForms::dayNumber(today)}, {u"bulanthn"_s, month}});
    else
        RunQuery(list, u"select * from QRHitungRekap where bulanthn=:bulanthn"_s, {{u"bulanthn"_s, month}});
}

QString Broadcast::summary() const
{
    QString text = u"%1 sent, %2 failed"_s.arg(m_sent - m_failed).arg(m_failed);
    if (m_skipped > 0)
        text += u", %1 had it already"_s.arg(m_skipped);
    if (notSent() > 0)
        text += u", %1 not sent (stopped)"_s.arg(notSent());
    return text;
}

QString Broadcast::jenis() const
{
    return m_kind == Kind::Daily ? u"harian"_s : u"rekap"_s;
}

void Broadcast::start()
{
    if (m_running)
        return;
    m_running = true;
    m_stopRequested = false;
    m_total = m_list.eof() ? 0 : m_list.recordCount() - (m_list.recNo() - 1);
    m_sent = 0;
    m_failed = 0;
    m_skipped = 0;
    m_lastResult = 1;
    m_alreadySent.clear();
    if (m_total > 0) {
        try {
            // notices an interrupted run recorded and never saw answered: this run sends them anew
            SentLog::supersede(m_list.connectionName(), m_clock, jenis());
            if (m_skipAlreadySent)
                m_alreadySent = SentLog::alreadySent(m_list.connectionName(), m_clock, jenis());
        } catch (const AppError &e) {
            m_running = false;
            emit stopped(e.message());
            return;
        }
    }
    emit progress(0, m_total, 0);
    sendCurrent();
}

bool Broadcast::hadItAlready() const
{
    if (!m_skipAlreadySent)
        return false;
    if (m_kind == Kind::Daily && m_list.value(u"issms"_s).toInt() >= 1)
        return true;
    return m_alreadySent.contains(m_list.value(u"noinduk"_s).toString().toCaseFolded());
}

void Broadcast::sendCurrent()
{
    while (!m_list.eof() && !m_stopRequested && hadItAlready()) {
        ++m_skipped;
        m_list.next();
    }
    if (m_list.eof() || m_stopRequested) {
        m_running = false;
        emit finished(m_lastResult);
        return;
    }
    qint64 sentKode = 0;
    QString number;
    QString text;
    QVariant dayRow;
    const int listRow = m_list.recNo() - 1;
    try {
        const QString connection = m_list.connectionName();
        const SignOff signOff = m_signOff();
        number = m_list.value(u"hpsms"_s).toString();
        if (m_kind == Kind::Daily) {
            // a student not marked today has not arrived: "Masuk Pukul" with no time would say he has
            const bool arrived = !ValueForms::trimBlanks(m_list.value(u"jam_masuk"_s).toString()).isEmpty();
            text = arrived ? SmsTexts::arrivalNotice(m_list.value(u"nama"_s), m_list.value(u"jam_masuk"_s), signOff)
                           : SmsTexts::notArrivedNotice(m_list.value(u"nama"_s), signOff);
            dayRow = m_list.value(u"kode"_s);
        } else {
            text = SmsTexts::monthlySummary(
                m_list.value(u"nama"_s), SmsTexts::quoted(m_list.value(u"bulanthn"_s).toString()),
                m_list.value(u"totalabsen"_s), m_list.value(u"sakit"_s), m_list.value(u"izin"_s),
                m_list.value(u"alpha"_s), DatabaseLanguage::read(connection).decimalSeparator(), signOff);
        }
        // handed to the modem at once: a stop before its result leaves it "may have gone"
        sentKode = SentLog::record(connection, m_clock, number, text, jenis(), 0, m_list.value(u"noinduk"_s).toString(),
                                   m_modem != nullptr);
    } catch (const AppError &e) {
        m_running = false;
        emit stopped(e.message());
        return;
    }
    if (!m_modem) {
        sent(sentKode, dayRow, listRow, 0);
        return;
    }
    m_modem->SendSMS(number, text,
                     [this, sentKode, dayRow, listRow](int result) { sent(sentKode, dayRow, listRow, result); });
}

void Broadcast::sent(qint64 sentKode, QVariant dayRow, int listRow, int result)
{
    m_lastResult = result;
    ++m_sent;
    if (result <= 0)
        ++m_failed;
    emit sentOne(m_list.value(u"hpsms"_s).toString(), result);
    try {
        SentLog::recordResult(m_list.connectionName(), sentKode, result);
        if (result >= 1 && dayRow.isValid()) {
            SqlStatement::run(m_list.connectionName(), u"update tabsenharian set issms=1 where kode=:kode"_s,
                              {{u"kode"_s, dayRow}})
                .finish();
            m_list.setValueAt(listRow, u"issms"_s, 1); // the grid's "SMS" column follows at once
        }
    } catch (const AppError &e) {
        m_running = false;
        emit stopped(e.message());
        return;
    }
    m_list.next(); // the grid follows the current row
    emit progress(m_sent, m_total, m_failed);
    // the next row once the window has had its turn
    QTimer::singleShot(0, this, &Broadcast::sendCurrent);
}
