#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>

class Tfmodul;
class TVKey;

// The two lines that end every SMS the centre sends. A machine may set its own in
// Config/Config.ini, section "SMS", keys "Penutup1" and "Penutup2"; else the first is the built-in
// line and the second the school's name kept in its database (hadirama-admin school). While a
// school has no name the second is the built-in placeholder, which no SMS carries: the texts end
// with the first line then. Read at each composition, so a change needs no restart.
struct SignOff
{
    QString first;
    QString second;
    bool schoolUnnamed = false; // second is the placeholder, left out of every SMS

    // schoolLine: the school's own line from its database; empty when it has none.
    static SignOff read(const TVKey &vkey, const QString &configFile, const QString &schoolLine = {});
    // Reads the lines afresh at each call, from the home of fmodul and the database on the
    // connection (fmodul's own when none is named).
    static std::function<SignOff()> reader(const Tfmodul &fmodul, const QString &connectionName = {});
};

// The texts the SMS centre sends: the arrival notice, the monthly summary and the keyword replies.
// Lines are joined with CR LF; the text ends with the second sign-off line.
namespace SmsTexts {

QString arrivalNotice(const QVariant &nama, const QVariant &jamMasuk, const SignOff &signOff);
QString notArrivedNotice(const QVariant &nama, const SignOff &signOff);
// monthPart as it appears after "Periode Bulan " (the broadcast quotes the month key, a reply
// does not); totals in the general floating-point form with the database's decimal separator.
QString monthlySummary(const QVariant &nama, const QString &monthPart, const QVariant &totalabsen,
                       const QVariant &sakit, const QVariant &izin, const QVariant &alpha, QChar decimalSeparator,
                       const SignOff &signOff);
QString unregisteredNumberReply(const SignOff &signOff);
QString keywordNotFoundReply(const SignOff &signOff);

// The replies to a parent's SAKIT or IZIN: the excuse recorded for today (dated) or for a coming
// day; refused because the sender is not the student's parent, the student arrived already, the
// number is no student's, or the date is not today or one of the next days.
QString excuseRecorded(const QVariant &nama, const QString &kind, const QDate &date, bool today,
                       const SignOff &signOff);
QString excuseNotParent(const QString &noinduk, const SignOff &signOff);
QString excuseAlreadyArrived(const QVariant &nama, const QString &jamMasuk, const SignOff &signOff);
QString excuseUnknownStudent(const QString &noinduk, const SignOff &signOff);
QString excuseBadDate(const QString &dateText, int daysAhead, const SignOff &signOff);
// The date of a SAKIT or IZIN is no school day (why: "hari Minggu", a holiday's name).
QString excuseNoSchool(const QDate &date, const QString &why, const SignOff &signOff);
// A keyword asking for today's arrival on a day without school.
QString noSchoolToday(const QVariant &nama, const QDate &today, const QString &why, const SignOff &signOff);

// A number to 15 significant digits: no separator for a whole number (2), the decimal separator
// otherwise (1,5), scientific notation below 0.00001 or beyond 15 digits before the separator.
// A null value reads as 0.
QString generalFloat(const QVariant &value, QChar decimalSeparator);

// A text as an SQL string literal: enclosed in single quotes, each embedded quote doubled. The
// broadcast's monthly summary shows the month key this way.
QString quoted(const QString &text);

} // namespace SmsTexts
