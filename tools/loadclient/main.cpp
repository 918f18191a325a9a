// hadirama-loadclient: one program writing to an attendance database as fast as it can, for the
// concurrency test and the benchmarks. A station marks students and makes each new day's sheets;
// an SMS centre logs incoming SMS and records its replies. Every write the database acknowledged
// is printed, so the caller can check that it is there at the end:
//   MARK <noinduk> <yyyy-MM-dd> <microseconds>     a committed marking and how long it took
//   SHEETS <yyyy-MM-dd> <recap rows> <day rows>    sheets made for a day
//   SMS <log kode> <number> <text> <microseconds>  a logged SMS whose reply was recorded and answered
//   EXCUSE <noinduk> <yyyy-MM-dd> <result> <note>  a staff's excuse recorded (result: written, waiting,
//                                                  repeated, present, dayoff)
//   SPAN <first ms> <last ms>                      when the first write began and the last ended
//                                                  (milliseconds since 1970), for the rate
//   ERROR <text>                                   a failed write (the exit status is then 1)
// The role floor marks as station does but with hand-written SQL doing the same work and nothing
// else (on a server one statement that finds the student and sets both rows; on an SQLite file one
// transaction), the benchmarks' measure of what the engine itself costs.
// usage: hadirama-loadclient station|floor|smscentre|excuses DATABASE --students N
//        [--seconds S | --count N] [--seed K] [--date yyyy-MM-dd]
//        [--day-every N | --day-ms MS --epoch MSECS-SINCE-1970]

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/home.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "smscentre/autoreply.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"
#include "smscentre/smscentrequeries.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

struct Options
{
    QString role;
    QString database;
    int students = 0;
    int seconds = 0;
    int count = 0;
    quint32 seed = 1;
    int dayEvery = 25;
    // With dayMs, the school day moves on every dayMs milliseconds after epoch (milliseconds since
    // 1970) instead of every dayEvery markings: clients given one epoch make each day's sheets at
    // the same moment.
    int dayMs = 0;
    qint64 epoch = 0;
    QDate firstDay = QDate(2026, 11, 2); // the school day of the first write
};

// The parent's phone of the demo school's student i (0-based), as hadirama-admin demo makes it.
QString demoPhone(int i)
{
    return u"0812%1"_s.arg(30000000 + i * 7919 % 60000000, 8, 10, QLatin1Char('0'));
}

bool more(const Options &o, const QElapsedTimer &clock, int done)
{
    return o.count > 0 ? done < o.count : clock.elapsed() < qint64(o.seconds) * 1000;
}

// The school day of the i-th write: moved on every dayMs milliseconds after the epoch, or every
// dayEvery writes.
QDate schoolDay(const Options &o, int i)
{
    const qint64 dayIndex =
        o.dayMs > 0 ? qMax<qint64>(0, QDateTime::currentMSecsSinceEpoch() - o.epoch) / o.dayMs : i / o.dayEvery;
    return o.firstDay.addDays(dayIndex);
}

void writeSpan(QTextStream &out, qint64 first, qint64 last)
{
    out << "SPAN " << first << ' ' << last << Qt::endl;
}

int runStation(const Options &o, QTextStream &out)
{
    StationQueries queries(u"load"_s);
    FixedClock clock(QDateTime(o.firstDay, QTime(6, 0)));
    QRandomGenerator random(o.seed);
    QElapsedTimer running;
    running.start();
    int errors = 0;
    QDate sheetsMade;
    qint64 first = 0;
    for (int i = 0; more(o, running, i); ++i) {
        const QDate day = schoolDay(o, i);
        clock.set(QDateTime(day, QTime(6, 0).addSecs(i % o.dayEvery * 60)));
        try {
            if (day != sheetsMade) {
                const SheetCreator::Created created = SheetCreator(queries, clock).create(SheetKind::AbsentByDefault);
                sheetsMade = day;
                out << "SHEETS " << day.toString(Qt::ISODate) << ' ' << created.recapRows << ' ' << created.dayRows
                    << Qt::endl;
            }
            const QString number = QString::number(1001 + int(random.bounded(o.students)));
            if (first == 0)
                first = QDateTime::currentMSecsSinceEpoch();
            QElapsedTimer took;
            took.start();
            const Marking::Outcome outcome = Marking(queries, clock).mark(number);
            const qint64 us = took.nsecsElapsed() / 1000;
            if (outcome.kind != Marking::Outcome::Marked)
                throw AppError(u"student %1 not found"_s.arg(number));
            out << "MARK " << number << ' ' << day.toString(Qt::ISODate) << ' ' << us << Qt::endl;
        } catch (const AppError &e) {
            ++errors;
            out << "ERROR " << e.message().simplified() << Qt::endl;
        }
    }
    writeSpan(out, first, QDateTime::currentMSecsSinceEpoch());
    return errors == 0 ? 0 : 1;
}

int runSmsCentre(const Options &o, QTextStream &out)
{
    SmsCentreQueries queries(u"load"_s);
    SystemClock clock;
    AutoReply autoReply(queries, clock, [] { return SignOff{u"Kepala Sekolah"_s, u"Hadirama"_s}; });
    QRandomGenerator random(o.seed);
    QElapsedTimer running;
    running.start();
    int errors = 0;
    for (int i = 0; more(o, running, i); ++i) {
        const int student = int(random.bounded(o.students));
        IncomingSms sms;
        sms.number = demoPhone(student);
        sms.text = random.bounded(2) == 0 ? QString::number(1001 + student) : u"REKAP %1"_s.arg(1001 + student);
        sms.time = u"%1 #%2-%3"_s.arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)).arg(o.seed).arg(i);
        try {
            QElapsedTimer took;
            took.start();
            const AutoReply::Outcome outcome = autoReply.process(sms);
            if (outcome.duplicate || outcome.logKode <= 0 || outcome.sentKode <= 0)
                throw AppError(u"SMS %1 was not logged with its reply"_s.arg(sms.time));
            SentLog::recordResult(u"load"_s, outcome.sentKode, 1); // the modem took the reply
            out << "SMS " << outcome.logKode << ' ' << sms.number << ' ' << sms.text.replace(u' ', u'_') << ' '
                << took.nsecsElapsed() / 1000 << Qt::endl;
        } catch (const AppError &e) {
            ++errors;
            out << "ERROR " << e.message().simplified() << Qt::endl;
        }
    }
    return errors == 0 ? 0 : 1;
}

// The floor: a marking with hand-written SQL, prepared once. On a server one statement finds the
// student (his name and photo, as the station shows them) and sets his recap column and day row;
// on an SQLite file a transaction runs the lookup and the two updates. The day's rows exist.
int runFloor(const Options &o, QTextStream &out)
{
    const QString c = u"load"_s;
    const bool server = QSqlDatabase::database(c, false).driverName() == u"QPSQL"_s;
    const QDate day = o.firstDay;
    const QString month = DatabaseLanguage::read(c).monthKey(day);
    const QString listed = u"from tperiode p join tsiswa t on t.kodesiswa = p.kodesiswa where t.noinduk = :n and "
                           "p.kodethnpelajaran = (select kodethnpelajaran from tsthnpelajaran where kode = 1)"_s;
    const QString recap = u"update tabsenrekap set t%1 = 1 where kodeperiode = %2 and bulanthn = :b"_s;
    const QString dayRow =
        u"update tabsenharian set jam_masuk = :j, masuk = 1, alpha = 0 where kodeperiode = %1 and bulanthn = :b "
        "and tgl = %2"_s;
    std::unique_ptr<SqlStatement> whole, student, setRecap, setDay;
    if (server) {
        whole = std::make_unique<SqlStatement>(
            c, u"with s as (select p.kodeperiode, t.nama, t.photo_masuk "_s + listed + u"), r as ("_s +
                   recap.arg(day.day()).arg(u"(select kodeperiode from s)"_s) + u" returning 1), d as ("_s +
                   dayRow.arg(u"(select kodeperiode from s)"_s).arg(day.day()) +
                   u" returning 1) select s.nama, s.photo_masuk, (select count(*) from r), (select count(*) from "
                   "d) from s"_s);
    } else {
        student = std::make_unique<SqlStatement>(c, u"select p.kodeperiode, t.nama, t.photo_masuk "_s + listed);
        setRecap = std::make_unique<SqlStatement>(c, recap.arg(day.day()).arg(u":p"_s));
        setDay = std::make_unique<SqlStatement>(c, dayRow.arg(u":p"_s).arg(day.day()));
    }
    QRandomGenerator random(o.seed);
    QElapsedTimer running;
    running.start();
    int errors = 0;
    const qint64 first = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; more(o, running, i); ++i) {
        const QString number = QString::number(1001 + int(random.bounded(o.students)));
        const QString time = QTime(6, 0).addSecs(i % 3600).toString(u"hh.mm.ss"_s);
        try {
            QElapsedTimer took;
            took.start();
            bool found = false;
            if (server) {
                QSqlQuery &q = whole->exec({{u"n"_s, number}, {u"b"_s, month}, {u"j"_s, time}});
                found = q.next() && q.value(3).toInt() == 1;
                q.finish();
            } else {
                WriteTransaction::retrying([&] {
                    WriteTransaction transaction(c);
                    QSqlQuery &q = student->exec({{u"n"_s, number}});
                    found = q.next();
                    const int p = q.value(0).toInt();
                    q.finish();
                    setRecap->exec({{u"p"_s, p}, {u"b"_s, month}}).finish();
                    setDay->exec({{u"p"_s, p}, {u"b"_s, month}, {u"j"_s, time}}).finish();
                    transaction.commit();
                });
            }
            const qint64 us = took.nsecsElapsed() / 1000;
            if (!found)
                throw AppError(u"student %1 not marked"_s.arg(number));
            out << "MARK " << number << ' ' << day.toString(Qt::ISODate) << ' ' << us << Qt::endl;
        } catch (const AppError &e) {
            ++errors;
            out << "ERROR " << e.message().simplified() << Qt::endl;
        }
    }
    writeSpan(out, first, QDateTime::currentMSecsSinceEpoch());
    return errors == 0 ? 0 : 1;
}

// The school's staff recording excuses for students of the day as it goes, each its own write
// transaction, while the stations mark them.
int runExcuses(const Options &o, QTextStream &out)
{
    const QString c = u"load"_s;
    FixedClock clock(QDateTime(o.firstDay, QTime(6, 0)));
    QRandomGenerator random(o.seed);
    QElapsedTimer running;
    running.start();
    int errors = 0;
    for (int i = 0; more(o, running, i); ++i) {
        const QDate day = schoolDay(o, i);
        clock.set(QDateTime(day, QTime(6, 30)));
        const QString number = QString::number(1001 + int(random.bounded(o.students)));
        const Excuses::Kind kind = random.bounded(2) == 0 ? Excuses::Kind::Sakit : Excuses::Kind::Izin;
        const QString note = u"catatan-%1-%2"_s.arg(o.seed).arg(i);
        try {
            const int kodeperiode =
                SqlStatement::scalar(c, u"select kodeperiode from qrdaftarsiswa where noinduk = :n"_s,
                                     {{u"n"_s, number}})
                    .toInt();
            const Excuses::Outcome outcome = WriteTransaction::retrying([&] {
                WriteTransaction transaction(c);
                const Excuses::Outcome recorded =
                    Excuses::record(c, kodeperiode, day, kind, note, Excuses::Source::Staff, clock);
                transaction.commit();
                return recorded;
            });
            static const char *const results[] = {"written", "waiting", "repeated", "present", "dayoff"};
            out << "EXCUSE " << number << ' ' << day.toString(Qt::ISODate) << ' ' << results[outcome.result] << ' '
                << note << Qt::endl;
        } catch (const AppError &e) {
            ++errors;
            out << "ERROR " << e.message().simplified() << Qt::endl;
        }
    }
    return errors == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    Home::provideRuntimeFolder();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"hadirama-loadclient"_s);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.addPositionalArgument(u"ROLE"_s, u"station, floor, smscentre or excuses"_s);
    parser.addOption(QCommandLineOption(u"date"_s, QString(), u"yyyy-MM-dd"_s));
    parser.addPositionalArgument(u"DATABASE"_s, u"the database file or URI"_s);
    const QStringList numbers{u"students"_s,  u"seconds"_s, u"count"_s, u"seed"_s,
                              u"day-every"_s, u"day-ms"_s,  u"epoch"_s};
    for (const QString &name : numbers)
        parser.addOption(QCommandLineOption(name, QString(), u"N"_s));
    Options o;
    if (!parser.parse(app.arguments()) || parser.positionalArguments().size() != 2 ||
        !QStringList{u"station"_s, u"floor"_s, u"smscentre"_s, u"excuses"_s}.contains(
            parser.positionalArguments().at(0))) {
        err << "usage: hadirama-loadclient station|floor|smscentre|excuses DATABASE --students N [--seconds S | "
               "--count N] "
               "[--seed K] [--day-every N]\n";
        return 2;
    }
    o.role = parser.positionalArguments().at(0);
    o.database = parser.positionalArguments().at(1);
    const auto number = [&](const QString &name, qint64 fallback) {
        return parser.isSet(name) ? parser.value(name).toLongLong() : fallback;
    };
    o.students = int(number(u"students"_s, o.students));
    o.seconds = int(number(u"seconds"_s, o.seconds));
    o.count = int(number(u"count"_s, o.count));
    o.seed = quint32(number(u"seed"_s, o.seed));
    o.dayEvery = int(qMax<qint64>(1, number(u"day-every"_s, o.dayEvery)));
    o.dayMs = int(number(u"day-ms"_s, o.dayMs));
    o.epoch = number(u"epoch"_s, o.epoch);
    if (parser.isSet(u"date"_s))
        o.firstDay = QDate::fromString(parser.value(u"date"_s), Qt::ISODate);
    if (o.students <= 0 || (o.seconds <= 0 && o.count <= 0) || !o.firstDay.isValid()) {
        err << "hadirama-loadclient: --students and --seconds or --count are needed\n";
        return 2;
    }
    DatabaseConnection::Options options;
    options.requireOurs = true;
    QString error;
    if (!DatabaseConnection::open(u"load"_s, o.database, options, &error)) {
        err << "hadirama-loadclient: " << error << '\n';
        return 1;
    }
    QTextStream out(stdout);
    const int status = o.role == u"station"_s   ? runStation(o, out)
                       : o.role == u"floor"_s   ? runFloor(o, out)
                       : o.role == u"excuses"_s ? runExcuses(o, out)
                                                : runSmsCentre(o, out);
    DatabaseConnection::remove(u"load"_s);
    return status;
}
