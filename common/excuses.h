#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Clock;

// Excuses for a student's absence: sick (sakit) or excused (izin), reported by the parent's SMS or
// recorded by the school's staff (tizin). An excuse for today or a past day goes into the student's
// day row at once (sakit or izin 1, alpha and masuk 0, the note in ket), making the day row, and the
// month's recap row, when the sheets are not made yet; one for a coming day waits until that day's
// row is made. A student who arrives that day after all is present: his arrival wins and the note
// stays. Every function runs inside the caller's write transaction and throws AppError.
namespace Excuses {

// The longest note an excuse keeps (tabsenharian.ket, tizin.ket); a parent's longer text is cut.
constexpr int NoteLength = 255;

enum class Kind { Sakit, Izin };
enum class Source { Sms, Staff };

// "sakit" or "izin", as the day rows' columns and tizin name them.
QString name(Kind kind);

// How many days ahead an excuse may be given.
inline constexpr int MaxDaysAhead = 7;

// The days the school's staff may record: this month's past days (the note a child brings the day
// after), today and the next MaxDaysAhead days.
inline QDate staffFirstDay(const QDate &today)
{
    return QDate(today.year(), today.month(), 1);
}
inline QDate staffLastDay(const QDate &today)
{
    return today.addDays(MaxDaysAhead);
}

// The days a staff's excuse covers: the day from (when to is from), refused with the reason when it
// is no school day; or each school day of from..to (the week's days off and holidays left out),
// refused when there is none. Every day must be one the staff may still change: from the first of
// last month (of this month once last month's form is final) to MaxDaysAhead days ahead; a day of a
// final month is refused. Throws AppError naming the day and why.
QList<QDate> staffDays(const QString &connectionName, const QDate &from, const QDate &to, const QDate &today);

struct Outcome
{
    enum Result {
        Written,        // the day row says so now
        Waiting,        // kept for its coming day
        Repeated,       // the same excuse was there already: nothing written
        AlreadyPresent, // the student arrived that day: nothing written
        DayOff,         // the day is no school day (a Sunday, a holiday, ...): nothing written
    };
    Result result = Written;
    QString arrival; // the arrival time, for AlreadyPresent
    QString dayOff;  // why the day is no school day, for DayOff
};

// Records the excuse of the enrolment kodeperiode for date (today, a past day, or a coming day up
// to MaxDaysAhead; the caller checks the range it allows). note is cut to the column's length; by
// names the web page's account that recorded it (tizin.oleh), empty for any other way in.
Outcome record(const QString &connectionName, int kodeperiode, const QDate &date, Kind kind, const QString &note,
               Source source, const Clock &clock, const QString &by = {});

// Takes the excuse of the enrolment for date away: a written one puts the day row back as it was
// before the excuse (a row the excuse made goes), a waiting one is removed. False when there was none.
bool clear(const QString &connectionName, int kodeperiode, const QDate &date);

// Writes the waiting excuses of date into the day rows that exist now (after the day's sheets were
// made). Returns how many.
int applyWaiting(const QString &connectionName, const QDate &date);

// One excuse of a day, as the SMS centre lists them.
struct Listed
{
    int kodeperiode = 0;
    QString noinduk;
    QString nama;
    QString kelas;
    QString jenis; // "sakit" or "izin"
    QString note;
    QString sumber; // "sms" or "staf"
    QDateTime dicatat;
    bool waiting = false; // for a coming day, not in its day row yet
    QString arrival;      // the child came in after all: his arrival time that day
    QString by;           // the web page's account that recorded it, or empty
};

// The excuses of date, by class and name.
QList<Listed> listFor(const QString &connectionName, const QDate &date);

// The student of the enrolment arrived on date: a waiting excuse of that day gives his day row its
// note and is done with.
void arrived(const QString &connectionName, int kodeperiode, const QDate &date);

} // namespace Excuses
