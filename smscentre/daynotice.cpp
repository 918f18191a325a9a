/*
 * Composes one student's notice for a day from his attendance row. read looks the row up in
 * qrabsenharian by student number, month key and day number, then passes its four values to
 * compose. compose picks the text and the kind told. An arrival time wins over a sick mark, a sick
 * mark over an excused one, and no mark means not arrived.
 */
#include "smscentre/daynotice.h"

#include "common/databaselanguage.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"
#include "smscentre/smstexts.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace DayNotice {

Notice compose(const QVariant &nama, const QVariant &jamMasuk, const QVariant &sakit, const QVariant &izin,
               const QDate &day, const SignOff &signOff)
{
    // a student who came in after all is present: his arrival wins over the excuse
    if (!ValueForms::trimBlanks(jamMasuk.toString()).isEmpty())
        return {SmsTexts::arrivalNotice(nama, jamMasuk, signOff), Arrived};
    // QVariant::toInt gives 0 for a null or non-numeric value, so a missing mark counts as none.
    if (sakit.toInt() >= 1)
        return {SmsTexts::excuseRecorded(nama, u"Sakit"_s, day, true, signOff), Sick};
    if (izin.toInt() >= 1)
        return {SmsTexts::excuseRecorded(nama, u"Izin"_s, day, true, signOff), Excused};
    return {SmsTexts::notArrivedNotice(nama, signOff), NotArrived};
}

std::optional<Notice> read(const QString &connectionName, const QString &noinduk, const QDate &day,
                           const SignOff &signOff)
{
    QSqlQuery q = SqlStatement::run(
        connectionName,
        u"select nama, jam_masuk, sakit, izin from qrabsenharian where noinduk = :n and bulanthn = :b and tgl = :t"_s,
        {{u"n"_s, noinduk},
         {u"b"_s, DatabaseLanguage::read(connectionName).monthKey(day)},
         {u"t"_s, ValueForms::dayNumber(day)}});
    // A missing row yields nullopt rather than a not-arrived notice.
    if (!q.next())
        return std::nullopt;
    return compose(q.value(0), q.value(1), q.value(2), q.value(3), day, signOff);
}

} // namespace DayNotice
