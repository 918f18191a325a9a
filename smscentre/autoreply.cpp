#include "smscentre/autoreply.h"

#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"
#include "smscentre/daynotice.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"
#include "smscentre/smscentrequeries.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

AutoReply::AutoReply(SmsCentreQueries &queries, const Clock &clock, std::function<SignOff()> signOff)
    : m_queries(queries), m_clock(clock), m_signOff(std::move(signOff))
{
}

// The modem delivers an SMS again when it was not yet deleted (a failed delete, a restart): the
// same number, modem timestamp and text at the same place of the modem say it is already logged,
// and answered. Two alike at two places are two SMS (a parent pressing send twice). The kode of the
// logged one, or an invalid value.
QVariant AutoReply::loggedBefore(const IncomingSms &sms, const QVariant &place) const
{
    if (sms.time.isEmpty() || sms.knownNew)
        return {};
    QVariantMap same{{u"nohp"_s, sms.number}, {u"waktu"_s, sms.time}, {u"pesan"_s, sms.text}};
    QString where = u"nohp = :nohp and waktusms = :waktu and pesan = :pesan"_s;
    if (!place.isNull()) {
        where += u" and (lokasimodem is null or lokasimodem = :lokasi)"_s;
        same.insert(u"lokasi"_s, place);
    }
    return SqlStatement::scalar(m_queries.connectionName(), u"select kode from tisipesan where "_s + where, same);
}

// Logs the SMS (tisipesan); returns its kode.
qint64 AutoReply::log(const IncomingSms &sms, const QVariant &place, const QDateTime &now,
                      const DatabaseLanguage &language) const
{
    return SqlStatement::scalar(
               m_queries.connectionName(),
               u"insert into tisipesan (tgl, jam, nohp, pesan, waktusms, lokasimodem) values (:tgl, :jam, :nohp, "
               ":pesan, :waktu, :lokasi) returning kode"_s,
               {{u"tgl"_s, now.date().toString(Qt::ISODate)},
                {u"jam"_s, language.timeText(now.time())},
                {u"nohp"_s, sms.number},
                {u"pesan"_s, sms.text},
                {u"waktu"_s, sms.time.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(sms.time)},
                {u"lokasi"_s, place}})
        .toLongLong();
}

AutoReply::Outcome AutoReply::process(const IncomingSms &received)
{
    // what a database cannot keep (a NUL) is marked, so the SMS is logged and answered once
    IncomingSms sms = received;
    sms.text = ValueForms::storableText(received.text);
    sms.number = ValueForms::storableText(received.number);
    const QString connection = m_queries.connectionName();
    Outcome outcome;
    WriteTransaction transaction(connection);
    const QVariant place = sms.location > 0 ? QVariant(u"%1:%2"_s.arg(sms.folder).arg(sms.location))
                                            : QVariant(QMetaType(QMetaType::QString));
    if (const QVariant logged = loggedBefore(sms, place); logged.isValid()) {
        outcome.duplicate = true;
        outcome.logKode = logged.toLongLong();
        return outcome;
    }
    const QDateTime now = m_clock.now();
    const DatabaseLanguage language = DatabaseLanguage::read(connection);
    outcome.logKode = log(sms, place, now, language);
    if (!ValueForms::isPhoneNumber(sms.number)) {
        // a reply to a sender's name or a string of digits would go nowhere, or somewhere wrong
        outcome.kind = Kind::NotAnswered;
        outcome.number = sms.number;
        transaction.commit();
        return outcome;
    }
    answer(sms, now, language, outcome);
    outcome.sentKode =
        SentLog::record(connection, m_clock, outcome.number, outcome.text, SentLog::Kind::Reply, outcome.logKode);
    transaction.commit();
    return outcome;
}

// The reply to a parent's SMS: an excuse recorded, today's arrival, the month's summary, or why
// there is none.
void AutoReply::answer(const IncomingSms &sms, const QDateTime &now, const DatabaseLanguage &language, Outcome &outcome)
{
    const SignOff signOff = m_signOff();
    const QString number = ValueForms::trimBlanks(sms.number);
    const QString keyword = ValueForms::trimBlanks(sms.text);
    const int schoolYear = m_queries.currentYear();
    // The sender and the stored numbers meet in their canonical form: the modem writes +62…, the
    // school 08…, a spreadsheet 8…; neither is rewritten, and a reply to the sender goes to the
    // number as received.
    const QString sender = ValueForms::canonicalPhone(number);
    const bool registered =
        !sender.isEmpty() &&
        !m_queries
             .read(u"sender"_s, u"select * from qrdaftarsiswa where kodethnpelajaran=:thn and hpkanonik=:hp"_s,
                   {{u"thn"_s, schoolYear}, {u"hp"_s, sender}})
             .isEmpty();
    if (!registered) {
        outcome.kind = Kind::Unregistered;
        outcome.number = sms.number; // as received, blanks and all
        outcome.text = SmsTexts::unregisteredNumberReply(signOff);
    } else if (answerExcuse(keyword, sender, now.date(), signOff, schoolYear, outcome)) {
        outcome.number = sms.number; // the parent who wrote, as received
    } else if (!answerToday(keyword, now.date(), language, signOff, schoolYear, outcome)) {
        const QVariantMap row =
            m_queries
                .read(u"recapRow"_s, u"select * from QRHitungRekap where pesan=:pesan and bulanthn=:bulanthn"_s,
                      {{u"pesan"_s, keyword}, {u"bulanthn"_s, language.monthKey(now.date())}})
                .record(0);
        if (!row.isEmpty()) {
            outcome.kind = Kind::Monthly;
            outcome.number = row.value(u"hpsms"_s).toString();
            outcome.text =
                SmsTexts::monthlySummary(row.value(u"nama"_s), row.value(u"bulanthn"_s).toString(),
                                         row.value(u"totalabsen"_s), row.value(u"sakit"_s), row.value(u"izin"_s),
                                         row.value(u"alpha"_s), language.decimalSeparator(), signOff);
        } else {
            outcome.kind = Kind::KeywordNotFound;
            outcome.number = sms.number;
            outcome.text = SmsTexts::keywordNotFoundReply(signOff);
        }
    }
}

// "SAKIT <No. Induk> [dd/mm] [keterangan]" or "IZIN …" from the student's own parent (the sender's
// number, in its canonical form, is the student's): the excuse for today, or for one of the next
// days, is recorded and confirmed; anything else is refused with its reason and writes nothing.
// False when the text is no such keyword.
bool AutoReply::answerExcuse(const QString &keyword, const QString &sender, const QDate &today, const SignOff &signOff,
                             int schoolYear, Outcome &outcome)
{
    static const QRegularExpression form(
        u"^(sakit|izin)\\s+(\\S+)(?:\\s+(\\d{1,2})[/.-](\\d{1,2})(?:[/.-](\\d{2}|\\d{4}))?(?=\\s|$))?\\s*(.*)$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(keyword);
    if (!match.hasMatch())
        return false;
    outcome.kind = Kind::Excuse;
    const Excuses::Kind kind =
        match.captured(1).compare(u"sakit"_s, Qt::CaseInsensitive) == 0 ? Excuses::Kind::Sakit : Excuses::Kind::Izin;
    const QString kindWord = kind == Excuses::Kind::Sakit ? u"Sakit"_s : u"Izin"_s;
    const QString noinduk = match.captured(2);
    const QString connection = m_queries.connectionName();
    QSqlQuery student = SqlStatement::run(connection,
                                          u"select kodeperiode, nama, hpkanonik from qrdaftarsiswa where "
                                          "kodethnpelajaran = :thn and noinduk = :noinduk"_s,
                                          {{u"thn"_s, schoolYear}, {u"noinduk"_s, noinduk}});
    if (!student.next()) {
        outcome.text = SmsTexts::excuseUnknownStudent(noinduk, signOff);
        return true;
    }
    const int kodeperiode = student.value(0).toInt();
    const QVariant nama = student.value(1);
    if (student.value(2).toString() != sender) {
        outcome.text = SmsTexts::excuseNotParent(noinduk, signOff);
        return true;
    }
    student.finish();
    QDate date = today;
    if (!match.captured(3).isEmpty()) {
        // a day and month without a year: the next such day from today
        const int day = match.captured(3).toInt();
        const int month = match.captured(4).toInt();
        int year = today.year();
        if (!match.captured(5).isEmpty())
            year = match.captured(5).size() == 2 ? 2000 + match.captured(5).toInt() : match.captured(5).toInt();
        date = QDate(year, month, day);
        if (match.captured(5).isEmpty() && date.isValid() && date < today.addDays(-31))
            date = date.addYears(1); // "02/01" sent on 30 December
        const QString given = match.captured(3) + u'/' + match.captured(4) +
                              (match.captured(5).isEmpty() ? QString() : u'/' + match.captured(5));
        if (!date.isValid() || date < today || date > today.addDays(Excuses::MaxDaysAhead)) {
            outcome.text = SmsTexts::excuseBadDate(given, Excuses::MaxDaysAhead, signOff);
            return true;
        }
    }
    const Excuses::Outcome recorded =
        Excuses::record(connection, kodeperiode, date, kind, match.captured(6), Excuses::Source::Sms, m_clock);
    if (recorded.result == Excuses::Outcome::DayOff)
        outcome.text = SmsTexts::excuseNoSchool(date, recorded.dayOff, signOff);
    else if (recorded.result == Excuses::Outcome::AlreadyPresent)
        outcome.text = SmsTexts::excuseAlreadyArrived(nama, recorded.arrival, signOff);
    else
        outcome.text = SmsTexts::excuseRecorded(nama, kindWord, date, date == today, signOff);
    return true;
}

// The daily keyword answers from today's day row only: an earlier day's arrival, read today, would
// tell a parent his child came in. A student of this school year without a row for today (the
// station has not made the day's sheets yet, a Sunday) has not arrived.
bool AutoReply::answerToday(const QString &keyword, const QDate &today, const DatabaseLanguage &language,
                            const SignOff &signOff, int schoolYear, Outcome &outcome)
{
    const QVariantMap row =
        m_queries
            .read(u"dayRow"_s, u"select * from qrabsenharian where pesan=:pesan and tgl=:tgl and bulanthn=:bulanthn"_s,
                  {{u"pesan"_s, keyword},
                   {u"tgl"_s, ValueForms::dayNumber(today)},
                   {u"bulanthn"_s, language.monthKey(today)}})
            .record(0);
    // a day without school: nobody is expected, whatever rows a mistaken sheet left
    const QString off = SchoolCalendar::dayOff(m_queries.connectionName(), today);
    const bool arrived = !row.isEmpty() && !ValueForms::trimBlanks(row.value(u"jam_masuk"_s).toString()).isEmpty();
    if (!off.isEmpty() && !arrived) {
        QSqlQuery student = SqlStatement::run(
            m_queries.connectionName(),
            u"select nama, hpsms from qrdaftarsiswa where kodethnpelajaran = :thn and noinduk = :noinduk"_s,
            {{u"thn"_s, schoolYear}, {u"noinduk"_s, keyword}});
        if (!student.next())
            return false;
        outcome.kind = Kind::NotArrived;
        outcome.number = student.value(1).toString();
        outcome.text = SmsTexts::noSchoolToday(student.value(0), today, off, signOff);
        return true;
    }
    if (!row.isEmpty()) {
        // what the day row says now: the arrival, the excuse recorded for today, or not yet
        const DayNotice::Notice notice =
            DayNotice::compose(row.value(u"nama"_s), row.value(u"jam_masuk"_s), row.value(u"sakit"_s),
                               row.value(u"izin"_s), today, signOff);
        outcome.kind = notice.told == DayNotice::Arrived ? Kind::Arrival : Kind::NotArrived;
        outcome.number = row.value(u"hpsms"_s).toString();
        outcome.text = notice.text;
        return true;
    }
    QSqlQuery student = SqlStatement::run(
        m_queries.connectionName(),
        u"select nama, hpsms from qrdaftarsiswa where kodethnpelajaran = :thn and noinduk = :noinduk"_s,
        {{u"thn"_s, schoolYear}, {u"noinduk"_s, keyword}});
    if (!student.next())
        return false;
    outcome.kind = Kind::NotArrived;
    outcome.number = student.value(1).toString();
    outcome.text = SmsTexts::notArrivedNotice(student.value(0), signOff);
    return true;
}
