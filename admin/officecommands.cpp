// The office's commands that change the school's days and settings: school, holiday, remove-day,
// excuse.

#include "admin/commandsupport.h"

#include "admin/databasebackup.h"
#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "admin/monthlyrecap.h"
#include "admin/officereports.h"
#include "admin/recapreport.h"
#include "admin/rosterexport.h"
#include "admin/rosterfile.h"
#include "admin/schoollogo.h"
#include "admin/schoolyears.h"
#include "admin/studentcards.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace AdminCommands {

// Checks the school command's options before anything runs and returns the first problem as a
// message, or an empty string when all checks pass; an option left empty passes every check here.
QString checkSchool(const Arguments &a)
{
    const QHash<QString, QString> office = a.office(); // the school's options given
    if (!a.value(u"days"_s).isEmpty() && a.value(u"days"_s) != u"5"_s && a.value(u"days"_s) != u"6"_s)
        return u"--days takes 5 (Monday to Friday) or 6 (Monday to Saturday), not '%1'"_s.arg(a.value(u"days"_s));
    // A start is refused when timeOfDay can't make a time of it, which it shows by returning an
    // empty string.
    if (office.contains(u"start"_s) && !office.value(u"start"_s).isEmpty() &&
        SchoolOffice::timeOfDay(office.value(u"start"_s)).isEmpty())
        return u"--start takes a time of day, e.g. 07:00, not '%1'"_s.arg(office.value(u"start"_s));
    if (office.contains(u"grace"_s) && !office.value(u"grace"_s).isEmpty()) {
        bool ok = false;
        const int grace = office.value(u"grace"_s).toInt(&ok);
        // toInt fails on text such as "ten", and the range is inclusive, so "180" passes and "181"
        // is refused.
        if (!ok || grace < 0 || grace > 180)
            return u"--grace takes minutes from 0 to 180, not '%1'"_s.arg(office.value(u"grace"_s));
    }
    return {};
}

// remove-day needs a valid --date and a --backup folder; removeDay takes the backup itself.
QString checkRemoveDay(const Arguments &a)
{
    if (a.value(u"date"_s).isEmpty() || !isDate(a.value(u"date"_s)))
        return a.value(u"date"_s).isEmpty() ? u"remove-day needs --date"_s : notADate(a.value(u"date"_s));
    if (a.value(u"backup"_s).isEmpty())
        return u"remove-day needs --backup FOLDER: a backup is taken first"_s;
    return {};
}

// Checks run in order and the first failure is returned; the dates' shape and order come before
// kind and number, so each later isoDate call works on a date already checked.
QString checkExcuse(const Arguments &a)
{
    if (a.value(u"from"_s).isEmpty() != a.value(u"to"_s).isEmpty())
        return u"excuse takes --from and --to together"_s;
    if (!a.value(u"from"_s).isEmpty() && !a.value(u"date"_s).isEmpty())
        return u"excuse takes --date or --from and --to"_s;
    for (const QString &d : {a.value(u"from"_s), a.value(u"to"_s)}) {
        if (!d.isEmpty() && !isDate(d))
            return notADate(d);
    }
    if (!a.value(u"from"_s).isEmpty() &&
        ValueForms::isoDate(a.value(u"to"_s)) < ValueForms::isoDate(a.value(u"from"_s)))
        return u"--to comes before --from"_s;
    // daysTo counts the days between the two ends, so 2026-01-01 to 2026-03-04 (62) passes while
    // 2026-01-01 to 2026-03-05 (63) is refused.
    if (!a.value(u"from"_s).isEmpty() &&
        ValueForms::isoDate(a.value(u"from"_s)).daysTo(ValueForms::isoDate(a.value(u"to"_s))) > 62)
        return u"an excuse covers at most two months (62 days)"_s;
    // More than one kind is refused before a missing kind is, so --sakit --izin gets the matching
    // message.
    if (a.excuseKinds() > 1)
        return u"excuse takes one of --sakit, --izin and --clear"_s;
    if (a.values(u"number"_s).size() != 1)
        return u"excuse needs one --number"_s;
    if (a.excuseKind().isEmpty())
        return u"excuse needs --sakit, --izin or --clear"_s;
    if (!a.value(u"date"_s).isEmpty() && !isDate(a.value(u"date"_s)))
        return notADate(a.value(u"date"_s));
    if (a.value(u"note"_s).size() > Excuses::NoteLength)
        return u"--note has %1 characters; an excuse's note holds at most %2"_s.arg(a.value(u"note"_s).size())
            .arg(Excuses::NoteLength);
    return {};
}

// The school's options as the office's settings: the name of each, and its field.
const QList<std::pair<QString, QString SchoolOffice::*>> &officeOptions()
{
    // Built once on the first call. school() walks this list both to store the given options and
    // to print the stored ones, so an entry added here is handled in both places, in this order.
    static const QList<std::pair<QString, QString SchoolOffice::*>> options{
        {u"government"_s, &SchoolOffice::government},
        {u"office"_s, &SchoolOffice::office},
        {u"npsn"_s, &SchoolOffice::npsn},
        {u"address"_s, &SchoolOffice::address},
        {u"place"_s, &SchoolOffice::place},
        {u"principal"_s, &SchoolOffice::principal},
        {u"principal-nip"_s, &SchoolOffice::principalNip},
    };
    return options;
}

// Writes each group of settings only when it was given, in this order: identity, office, week
// days, then logo, each group on its own. It then prints everything as stored, so with no options
// the command only prints.
int school(const Context &c, const Arguments &a)
{
    const QHash<QString, QString> given = a.office(); // the school's options given
    const QString &connection = c.connection;
    QTextStream &out = c.out;
    SchoolIdentity identity = SchoolIdentity::read(connection);
    if (!a.value(u"name"_s).isEmpty() || !a.value(u"sign-off"_s).isEmpty()) {
        if (!a.value(u"name"_s).isEmpty())
            identity.name = a.value(u"name"_s);
        if (!a.value(u"sign-off"_s).isEmpty())
            identity.signOff = a.value(u"sign-off"_s);
        // When the identity still isn't set after the changes, such as a sign-off with no name
        // stored or given, the command throws before writing the identity.
        if (!identity.isSet())
            throw AppError(u"a sign-off needs the school's name: give --name too"_s);
        identity.write(connection);
    }
    SchoolOffice office = SchoolOffice::read(connection);
    if (!given.isEmpty()) {
        for (const auto &[name, field] : officeOptions()) {
            // Each given option is trimmed; an empty value stores an empty field.
            if (given.contains(name))
                office.*field = given.value(name).trimmed();
        }
        // The start is stored as timeOfDay returns it. An empty --grace stores 0, since toInt of
        // an empty string gives 0.
        if (given.contains(u"start"_s))
            office.start = SchoolOffice::timeOfDay(given.value(u"start"_s));
        if (given.contains(u"grace"_s))
            office.graceMinutes = given.value(u"grace"_s).toInt();
        office.write(connection);
    }
    if (!a.value(u"days"_s).isEmpty()) {
        // The lambda commits its own transaction, and its return value is what
        // WriteTransaction::retrying returns.
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            SchoolCalendar::setWeekDays(connection, a.value(u"days"_s).toInt());
            transaction.commit();
            return 0;
        });
    }
    if (given.contains(u"logo"_s)) {
        const QString file = given.value(u"logo"_s);
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            // An empty --logo removes the stored logo; any other value is taken as a file to
            // store.
            if (file.isEmpty())
                SchoolLogo::remove(connection);
            else
                SchoolLogo::store(connection, file);
            transaction.commit();
            return 0;
        });
    }
    // The report reads back what is stored, so it also shows settings this call left untouched.
    if (!identity.isSet())
        out << "no name set: SMS to parents end without the school's name (set it with --name)\n";
    else
        out << "name\t" << identity.name << '\n' << "sign-off\t" << identity.signOffLine() << '\n';
    for (const auto &[name, field] : officeOptions()) {
        if (!(office.*field).isEmpty())
            out << name << '\t' << office.*field << '\n';
    }
    if (!office.start.isEmpty())
        out << "start\t" << office.start << " (late after " << office.graceMinutes << " minutes' grace)\n";
    // Any week-day count other than 5 is shown as the six-day week.
    out << "days\t" << (SchoolCalendar::weekDays(connection) == 5 ? "5 (Monday to Friday)" : "6 (Monday to Saturday)")
        << '\n';
    if (SchoolLogo::exists(connection))
        out << "logo\tset\n";
    return 0;
}

// Three modes, checked in this order: --remove DATE removes a holiday; a positional DATE, --from
// or --name adds one; and none of these lists them all.
int holiday(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const QString day = c.call.positional.value(1);
    QTextStream &out = c.out;
    if (!a.value(u"remove"_s).isEmpty()) {
        if (!isDate(a.value(u"remove"_s)))
            throw AppError(notADate(a.value(u"remove"_s)));
        const QDate day = ValueForms::isoDate(a.value(u"remove"_s));
        // Each holiday covering that day is passed to refuseFinal before anything is removed.
        for (const SchoolCalendar::Holiday &h : SchoolCalendar::holidays(connection, day, day))
            SchoolCalendar::refuseFinal(connection, h.from, h.to, u"removing a holiday"_s);
        const int removed = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            const int n = SchoolCalendar::removeHoliday(connection, day);
            transaction.commit();
            return n;
        });
        // When removeHoliday reports no rows removed, the command fails with a message rather than
        // printing success.
        if (removed == 0)
            throw AppError(u"%1 is no holiday"_s.arg(a.value(u"remove"_s)));
        out << "removed the holiday of " << a.value(u"remove"_s) << '\n';
        return 0;
    }
    const bool adding = !day.isEmpty() || !a.value(u"from"_s).isEmpty() || !a.value(u"name"_s).isEmpty();
    if (adding) {
        // A positional DATE stands for both ends and wins over --from and --to. With --from alone,
        // --to stays empty, gives an invalid date and the holiday is refused.
        const QDate from = ValueForms::isoDate(day.isEmpty() ? a.value(u"from"_s) : day);
        const QDate to = ValueForms::isoDate(day.isEmpty() ? a.value(u"to"_s) : day);
        if (!from.isValid() || !to.isValid())
            throw AppError(u"give the holiday's DATE, or --from DATE --to DATE (as 2026-12-25)"_s);
        if (to < from)
            throw AppError(u"--to comes before --from"_s);
        if (a.value(u"name"_s).trimmed().isEmpty())
            throw AppError(u"give the holiday a --name, e.g. --name \"Hari Raya Natal\""_s);
        // Only daysTo above 366 is refused, so 2028-01-01 to 2029-01-01 (366) still passes.
        if (from.daysTo(to) > 366)
            throw AppError(u"a holiday is at most a year long"_s);
        SchoolCalendar::refuseFinal(connection, from, to, u"a new holiday"_s);
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            SchoolCalendar::addHoliday(connection, from, to, a.value(u"name"_s).trimmed());
            transaction.commit();
            return 0;
        });
        // Day rows already made inside the new holiday are counted but left in place; the message
        // points to remove-day for them.
        const qint64 rows =
            SqlStatement::scalar(connection,
                                 u"SELECT count(*) FROM tabsenharian WHERE tanggal >= :f AND tanggal <= :t"_s,
                                 {{u"f"_s, from.toString(Qt::ISODate)}, {u"t"_s, to.toString(Qt::ISODate)}})
                .toLongLong();
        out << "recorded " << a.value(u"name"_s).trimmed() << ": " << from.toString(Qt::ISODate)
            << (from == to ? QString() : u" to "_s + to.toString(Qt::ISODate)) << '\n';
        if (rows > 0)
            out << "these days already have " << rows
                << " day rows; the forms count them out, remove-day removes them\n";
        return 0;
    }
    // The range 1900 to 9999 stands for every recorded holiday.
    const QList<SchoolCalendar::Holiday> list =
        SchoolCalendar::holidays(connection, QDate(1900, 1, 1), QDate(9999, 12, 31));
    if (list.isEmpty())
        out << "no holidays recorded\n";
    for (const SchoolCalendar::Holiday &h : list)
        out << h.from.toString(Qt::ISODate) << '\t' << h.to.toString(Qt::ISODate) << '\t' << h.name << '\n';
    return 0;
}

int removeDay(const Context &c, const Arguments &a)
{
    const QString &path = c.path;
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    const QDate date = ValueForms::isoDate(a.value(u"date"_s));
    QTextStream &out = c.out;
    {
        // Checks and counts run first, so nothing is backed up when the day has no rows. The
        // connection is removed before the backup copies the file, then opened anew for the
        // removal, which runs only after the backup returns.
        DatabaseFile::open(path, connection);
        SchoolCalendar::refuseFinal(connection, date, date, u"removing a day"_s);
        const qint64 rows = SqlStatement::scalar(connection, u"SELECT count(*) FROM tabsenharian WHERE tanggal = :d"_s,
                                                 {{u"d"_s, date.toString(Qt::ISODate)}})
                                .toLongLong();
        if (rows == 0)
            throw AppError(u"%1 has no day sheets; nothing to remove"_s.arg(a.value(u"date"_s)));
        // Rows with a non-empty jam_masuk are counted apart and shown as arrivals that the removal
        // will take with it.
        const qint64 arrived = SqlStatement::scalar(connection,
                                                    u"SELECT count(*) FROM tabsenharian WHERE tanggal = :d AND "
                                                    "jam_masuk IS NOT NULL AND jam_masuk <> ''"_s,
                                                    {{u"d"_s, date.toString(Qt::ISODate)}})
                                   .toLongLong();
        out << a.value(u"date"_s) << " has " << rows << " day rows, " << arrived << " with an arrival\n";
        DatabaseConnection::remove(connection);
    }
    const DatabaseBackup::Made made = DatabaseBackup::backup(path, a.value(u"backup"_s), 0, clock.now());
    out << "backed up " << DatabaseConnection::shown(path) << " to " << made.file << '\n';
    DatabaseFile::open(path, connection);
    const int removed = WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        // DayRemoval::remove also clears the day from the recap rows and resets that date's
        // excuses, all within this one transaction.
        const int n = DayRemoval::remove(connection, date);
        transaction.commit();
        return n;
    });
    out << "removed the " << removed << " day rows of " << a.value(u"date"_s) << '\n';
    return 0;
}

QList<QDate> excuseDays(const QString &connection, const Arguments &a, const QDate &today)
{
    // Without --from the list is one day, --date or today when none is given, otherwise the --from
    // to --to range; either way Excuses::staffDays makes the list and is given today as well.
    if (a.value(u"from"_s).isEmpty()) {
        const QDate day = a.value(u"date"_s).isEmpty() ? today : ValueForms::isoDate(a.value(u"date"_s));
        return Excuses::staffDays(connection, day, day, today);
    }
    return Excuses::staffDays(connection, ValueForms::isoDate(a.value(u"from"_s)),
                              ValueForms::isoDate(a.value(u"to"_s)), today);
}

int excuse(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    // Days are worked out from the clock's date, so an excuse without --date falls on today.
    const QList<QDate> days = excuseDays(connection, a, clock.now().date());
    const QString number = a.values(u"number"_s).constFirst();
    // The student is looked up in qrdaftarsiswa, so a number with no enrolment there is refused
    // before any write.
    const QVariant kodeperiode = SqlStatement::scalar(
        connection, u"select kodeperiode from qrdaftarsiswa where noinduk = :n"_s, {{u"n"_s, number}});
    if (!kodeperiode.isValid())
        throw AppError(u"no student %1 in the current school year"_s.arg(number));
    QTextStream &out = c.out;
    if (a.excuseKind() == u"clear"_s) {
        // All days are cleared in one transaction; each entry of had says whether that day had an
        // excuse, in the order of days.
        const QList<bool> had = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            QList<bool> cleared;
            for (const QDate &d : days)
                cleared << Excuses::clear(connection, kodeperiode.toInt(), d);
            transaction.commit();
            return cleared;
        });
        for (qsizetype i = 0; i < days.size(); ++i)
            out << (had.at(i) ? u"took away the excuse of %1 on %2: the day is as it was before"_s
                              : u"%1 had no excuse on %2; nothing changed"_s)
                       .arg(number, days.at(i).toString(Qt::ISODate))
                << '\n';
        return 0;
    }
    const Excuses::Kind kind = a.excuseKind() == u"sakit"_s ? Excuses::Kind::Sakit : Excuses::Kind::Izin;
    // All days are recorded in one transaction, and their outcomes are read only after it commits,
    // in day order.
    const QList<Excuses::Outcome> outcomes = WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        QList<Excuses::Outcome> recorded;
        for (const QDate &d : days)
            recorded << Excuses::record(connection, kodeperiode.toInt(), d, kind, a.value(u"note"_s),
                                        Excuses::Source::Staff, clock);
        transaction.commit();
        return recorded;
    });
    for (qsizetype i = 0; i < days.size(); ++i) {
        const Excuses::Outcome &outcome = outcomes.at(i);
        const QString day = days.at(i).toString(Qt::ISODate);
        // A DayOff outcome throws at that day, so the outcomes of later days are not printed.
        if (outcome.result == Excuses::Outcome::DayOff)
            throw AppError(u"%1 is no school day (%2): nothing was recorded"_s.arg(day, outcome.dayOff));
        // A student already present is an error when only one day was asked for; in a range that
        // day is reported and the rest go on.
        if (outcome.result == Excuses::Outcome::AlreadyPresent) {
            if (days.size() == 1)
                throw AppError(u"%1 arrived on %2 at %3; nothing was recorded"_s.arg(number, day, outcome.arrival));
            out << number << " arrived on " << day << " at " << outcome.arrival << "; that day stays present\n";
            continue;
        }
        // Waiting means the excuse is kept for a day whose sheets don't exist yet.
        out << number << " is " << Excuses::name(kind) << " on " << day
            << (outcome.result == Excuses::Outcome::Waiting ? ": kept until that day's sheets are made" : "") << '\n';
    }
    return 0;
}

} // namespace AdminCommands
