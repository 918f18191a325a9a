#include "smscentre/autoreply.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"
#include "smscentre/smscentrequeries.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

AutoReply::AutoReply(SmsCentreQueries &queries, const Clock &clock, std::function<SignOff()> signOff)
    : m_queries(queries), m_clock(clock), m_signOff(std::move(signOff))
{
}

AutoReply::Outcome AutoReply::process(const IncomingSms &sms)
{
    const QString connection = m_queries.adosiswa.connectionName();
    Outcome outcome;
    WriteTransaction transaction(connection);

    // The modem delivers an SMS again when it was not yet deleted (a failed delete, a restart):
    // its number, the modem's timestamp and its text say it is already logged, and answered.
    if (!sms.Time.isEmpty()) {
        const QVariant logged = SqlStatement::scalar(
            connection, u"select kode from tisipesan where nohp = :nohp and waktusms = :waktu and pesan = :pesan"_s,
            {{u"nohp"_s, sms.Number}, {u"waktu"_s, sms.Time}, {u"pesan"_s, sms.Text}});
        if (logged.isValid()) {
            outcome.duplicate = true;
            outcome.logKode = logged.toLongLong();
            return outcome;
        }
    }

    const QDateTime now = m_clock.now();
    const DatabaseLanguage language = DatabaseLanguage::read(connection);
    outcome.logKode =
        SqlStatement::scalar(
            connection,
            u"insert into tisipesan (tgl, jam, nohp, pesan, waktusms) values (:tgl, :jam, :nohp, :pesan, :waktu) "
            "returning kode"_s,
            {{u"tgl"_s, now.date().toString(Qt::ISODate)},
             {u"jam"_s, language.timeText(now.time())},
             {u"nohp"_s, sms.Number},
             {u"pesan"_s, sms.Text},
             {u"waktu"_s, sms.Time.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(sms.Time)}})
            .toLongLong();

    const SignOff signOff = m_signOff();
    const QString number = ValueForms::trimBlanks(sms.Number);
    const QString keyword = ValueForms::trimBlanks(sms.Text);
    if (!m_queries.adosthnpelajaran.isOpen())
        RunQuery(m_queries.adosthnpelajaran, u"select * from tsthnpelajaran where kode=1"_s);
    RunQuery(m_queries.adosiswa, u"select * from qrdaftarsiswa where kodethnpelajaran=:thn and hpsms=:hpsms"_s,
             {{u"thn"_s, m_queries.adosthnpelajaran.value(u"kodethnpelajaran"_s).toInt()}, {u"hpsms"_s, number}});
    if (m_queries.adosiswa.isEmpty()) {
        outcome.kind = Kind::Unregistered;
        outcome.number = sms.Number; // as received, blanks and all
        outcome.text = SmsTexts::unregisteredNumberReply(signOff);
    } else {
        RunQuery(m_queries.adoabsen, u"select * from qrabsenharian where pesan=:pesan"_s, {{u"pesan"_s, keyword}});
        if (!m_queries.adoabsen.isEmpty()) {
            const QueryObject &row = m_queries.adoabsen;
            const bool arrived = !ValueForms::trimBlanks(row.value(u"jam_masuk"_s).toString()).isEmpty();
            outcome.kind = arrived ? Kind::Arrival : Kind::NotArrived;
            outcome.number = row.value(u"hpsms"_s).toString();
            outcome.text = arrived ? SmsTexts::arrivalNotice(row.value(u"nama"_s), row.value(u"jam_masuk"_s), signOff)
                                   : SmsTexts::notArrivedNotice(row.value(u"nama"_s), signOff);
        } else {
            RunQuery(m_queries.adorekap, u"select * from QRHitungRekap where pesan=:pesan and bulanthn=:bulanthn"_s,
                     {{u"pesan"_s, keyword}, {u"bulanthn"_s, language.monthKey(now.date())}});
            const QueryObject &row = m_queries.adorekap;
            if (!row.isEmpty()) {
                outcome.kind = Kind::Monthly;
                outcome.number = row.value(u"hpsms"_s).toString();
                outcome.text =
                    SmsTexts::monthlySummary(row.value(u"nama"_s), row.value(u"bulanthn"_s).toString(),
                                             row.value(u"totalabsen"_s), row.value(u"sakit"_s), row.value(u"izin"_s),
                                             row.value(u"alpha"_s), language.decimalSeparator(), signOff);
            } else {
                outcome.kind = Kind::KeywordNotFound;
                outcome.number = sms.Number;
                outcome.text = SmsTexts::keywordNotFoundReply(signOff);
            }
        }
    }
    outcome.sentKode =
        SentLog::record(connection, m_clock, outcome.number, outcome.text, u"balasan"_s, outcome.logKode);
    transaction.commit();
    return outcome;
}
