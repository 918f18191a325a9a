#pragma once

#include "smscentre/smstexts.h"

#include <QMetaType>
#include <QString>

#include <functional>

class Clock;
class DatabaseLanguage;
class QDate;
class SmsCentreQueries;
struct IncomingSms;

// The processing of one received SMS: it is logged, its sender is looked up among the parents of
// the current school year (numbers compared in their canonical form), its keyword among today's
// attendance, the students of the year and then this month's totals, and
// exactly one reply is composed. A text is logged as the database can keep it (control characters
// other than line breaks marked), the same on both engines. The log row and the reply, recorded as not yet sent, are
// written in one transaction, so a crash leaves either neither or both (the reply is then sent at the next start). An
// SMS already logged (the modem delivered it again) is neither logged nor answered.
class AutoReply
{
public:
    AutoReply(SmsCentreQueries &queries, const Clock &clock, std::function<SignOff()> signOff);

    // NotAnswered: the sender is no phone number (a name such as "TU-SEKOLAH", too many digits):
    // logged, and no reply is recorded.
    // Excuse: a parent's SAKIT or IZIN, recorded or refused (the reply says which).
    enum class Kind { Arrival, NotArrived, Monthly, Unregistered, KeywordNotFound, NotAnswered, Excuse };
    struct Outcome
    {
        bool duplicate = false; // already logged: nothing written, nothing to send
        qint64 logKode = 0;     // the log row
        qint64 sentKode = 0;    // the reply's row in the sent log; 0: no reply
        Kind kind = Kind::KeywordNotFound;
        QString number; // where the reply goes
        QString text;
    };

    // Throws AppError; nothing is written then.
    Outcome process(const IncomingSms &sms);

private:
    QVariant loggedBefore(const IncomingSms &sms, const QVariant &place) const;
    qint64 log(const IncomingSms &sms, const QVariant &place, const QDateTime &now,
               const DatabaseLanguage &language) const;
    void answer(const IncomingSms &sms, const QDateTime &now, const DatabaseLanguage &language, Outcome &outcome);
    bool answerExcuse(const QString &keyword, const QString &sender, const QDate &today, const SignOff &signOff,
                      int schoolYear, Outcome &outcome);
    bool answerToday(const QString &keyword, const QDate &today, const DatabaseLanguage &language,
                     const SignOff &signOff, int schoolYear, Outcome &outcome);

    SmsCentreQueries &m_queries;
    const Clock &m_clock;
    std::function<SignOff()> m_signOff;
};

Q_DECLARE_METATYPE(AutoReply::Outcome)
