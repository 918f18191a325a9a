// The school office's month: the monthly form's figures against the day rows, the school's week and
// holidays, excuses taken back, students who leave and join, a final month kept as signed, the
// form's pages, the promotion to a new school year, a day removed, the semester's totals.

#include "admin/demoschool.h"
#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "admin/officereports.h"
#include "admin/promotion.h"
#include "admin/schoollogo.h"
#include "admin/schoolroll.h"
#include "admin/xlsxfile.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/excuses.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/transaction.h"
#include "smscentre/broadcast.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "support/testdatabase.h"
#include "widgets/artwork.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A demo school of 60 students with the sheets of December 2026 up to Friday the 18th.
void fillDemo(TestDatabase &db, const Clock &clock)
{
    db.exec(u"DELETE FROM tsthnpelajaran"_s);
    db.exec(u"DELETE FROM tthnpelajaran"_s);
    DemoOptions options;
    options.students = 60;
    options.historyDays = 14;
    options.photos = false;
    DemoSchool(db.connectionName(), clock).fill(options);
}

template <typename Work> void written(const QString &connection, Work work)
{
    WriteTransaction transaction(connection);
    work();
    transaction.commit();
}

// A day row of December 2026 for the enrolment p: "H" present at 06.50, "T" present at 07.20, "A"
// alpha, "S" sakit, "I" izin.
void dayRow(const TestDatabase &db, int p, int day, const QString &mark, const QString &note = {})
{
    const bool present = mark == u"H"_s || mark == u"T"_s;
    db.exec(u"INSERT INTO tabsenharian (kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, sakit, izin, alpha, "
            "ket) VALUES (?, ?, 'Desember-2026', ?, ?, ?, ?, ?, ?, ?)"_s,
            {p, day, QDate(2026, 12, day).toString(Qt::ISODate),
             present ? QVariant(mark == u"H"_s ? u"06.50.00"_s : u"07.20.00"_s) : QVariant(), present ? 1 : 0,
             mark == u"S"_s ? 1 : 0, mark == u"I"_s ? 1 : 0, mark == u"A"_s ? 1 : 0, note});
}

// The weekdays of December 2026 but Christmas: a five-day school's days of the month.
QList<int> decemberWeekdays(int from = 1, int to = 31)
{
    QList<int> days;
    for (int d = from; d <= to; ++d) {
        if (QDate(2026, 12, d).dayOfWeek() <= 5 && d != 25)
            days << d;
    }
    return days;
}

const FormStudent &studentOf(const MonthlyForm &form, const QString &number)
{
    for (const FormClass &k : form.classes) {
        for (const FormStudent &s : k.students) {
            if (s.number == number)
                return s;
        }
    }
    static const FormStudent none;
    return none;
}

int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(u"/Type\\s*/Page[^s]"_s);
    return int(QString::fromLatin1(f.readAll()).count(page));
}

} // namespace

class TestSchoolOffice : public QObject
{
    Q_OBJECT

private slots:
    // Every figure of the form is the count of the day rows of the effective days, the school's days:
    // a holiday with rows (sheets made by mistake) counts out, a late arrival is present and late.
    void formFiguresAreTheDayRows()
    {
        TestDatabase db;
        const FixedClock clock(QDateTime(QDate(2026, 12, 19), QTime(9, 0)));
        fillDemo(db, clock);
        const QString c = db.connectionName();
        written(c, [&] {
            SchoolCalendar::addHoliday(c, QDate(2026, 12, 4), QDate(2026, 12, 4), u"Libur sekolah"_s);
            SchoolCalendar::addHoliday(c, QDate(2026, 12, 24), QDate(2026, 12, 26), u"Natal"_s);
            SchoolOffice office;
            office.start = u"07:00"_s;
            office.graceMinutes = 5;
            office.write(c);
        });
        db.exec(u"UPDATE tabsenharian SET ket = 'demam' WHERE sakit = 1"_s);

        const MonthlyForm form = MonthlyFormReader::read(c, QDate(2026, 12, 1), {}, clock.now().date());
        const QList<int> sheetDays = [&] {
            QList<int> days;
            for (const QString &d : db.joined(u"SELECT DISTINCT tgl FROM tabsenharian ORDER BY tgl"_s).split(u','))
                days << d.toInt();
            return days;
        }();
        QVERIFY(sheetDays.contains(4));
        // the school's days up to the last day with sheets (the 18th): the holiday and Sundays out
        QList<int> schoolDays;
        for (int d = 1; d <= 18; ++d) {
            if (d != 4 && QDate(2026, 12, d).dayOfWeek() != Qt::Sunday)
                schoolDays << d;
        }
        QCOMPARE(form.effectiveDays, schoolDays);
        QCOMPARE(form.holidays.value(25), u"Natal"_s);

        // the day rows, counted here in SQL and strings
        QSqlQuery q(db.db());
        QVERIFY(q.exec(u"SELECT s.noinduk, h.masuk, h.sakit, h.izin, h.alpha, coalesce(h.jam_masuk, '') FROM "
                       "tabsenharian h JOIN tperiode p ON p.kodeperiode = h.kodeperiode JOIN tsiswa s ON s.kodesiswa "
                       "= p.kodesiswa WHERE h.bulanthn = 'Desember-2026' AND h.tgl <> 4"_s));
        QHash<QString, QList<int>> expected; // present, sick, excused, absent, late, days
        while (q.next()) {
            QList<int> &e = expected[q.value(0).toString()];
            if (e.isEmpty())
                e = QList<int>(6, 0);
            for (int i = 0; i < 4; ++i)
                e[i] += q.value(1 + i).toInt();
            e[4] += q.value(5).toString() > u"07.05.00"_s ? 1 : 0;
            e[5] += 1;
        }
        QCOMPARE(expected.size(), 60);
        int students = 0;
        int late = 0;
        for (const FormClass &k : form.classes) {
            FormDayTotals byDay;
            for (const FormDayTotals &d : k.days) {
                byDay.present += d.present;
                byDay.absent += d.absent;
            }
            QCOMPARE(byDay.present, k.totals().present);
            QCOMPARE(byDay.absent, k.totals().absent);
            QCOMPARE(k.count(u"L"_s) + k.count(u"P"_s), int(k.students.size()));
            for (const FormStudent &s : k.students) {
                ++students;
                late += s.late;
                const QList<int> got{s.present, s.sick, s.excused, s.absent, s.late, s.days};
                QCOMPARE(got, expected.value(s.number));
                QCOMPARE(s.marks.at(3), u"L"_s);
                QCOMPARE(s.marks.count(u"H"_s) + s.marks.count(u"T"_s), s.present);
                // every sick day's note, with its days: a run of sick days is one note ("7–9 S: demam")
                int noted = 0;
                for (const QString &note : s.notes) {
                    const QString days = note.section(u' ', 0, 0);
                    const int from = days.section(u'\u2013', 0, 0).toInt();
                    const int to = days.contains(u'\u2013') ? days.section(u'\u2013', 1).toInt() : from;
                    for (int d = from; d <= to; ++d)
                        noted += s.marks.at(d - 1) == u"S"_s ? 1 : 0;
                }
                QCOMPARE(noted, s.sick);
                if (s.sick > 0)
                    QVERIFY2(s.notes.constFirst().contains(u"S: demam"_s), qPrintable(s.notes.constFirst()));
            }
        }
        QCOMPARE(students, 60);
        QVERIFY(late > 0);
        // the school's summary: a row a class, a subtotal a grade (three grades), the total row the
        // sum of the classes', and each grade's subtotal the sum of its classes'
        const QList<QStringList> summary = form.summary();
        QCOMPARE(summary.size(), form.classes.size() + 3 + 1);
        QCOMPARE(summary.constLast().at(1), u"Jumlah"_s);
        QCOMPARE(summary.constLast().at(5), u"60"_s);
        for (const int column : {5, 6, 7, 8, 9, 10}) {
            int sum = 0;
            int grade = 0;
            for (qsizetype i = 0; i + 1 < summary.size(); ++i) {
                if (summary.at(i).at(0).isEmpty()) { // a grade's subtotal
                    QCOMPARE(summary.at(i).at(column).toInt(), grade);
                    grade = 0;
                    continue;
                }
                sum += summary.at(i).at(column).toInt();
                grade += summary.at(i).at(column).toInt();
            }
            QCOMPARE(summary.constLast().at(column).toInt(), sum);
        }
        QCOMPARE(summary.constLast().at(10).toInt(), late);
    }

    // A day the school does not work (a Sunday, a Saturday of a five-day school, a holiday) offers
    // no sheets, sends no daily broadcast and takes no excuse, by every way in; the reason is named.
    void schoolDays_data()
    {
        QTest::addColumn<int>("week");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("off");
        QTest::newRow("a Saturday of a five-day school") << 5 << QDate(2026, 12, 19) << u"hari Sabtu"_s;
        QTest::newRow("a Saturday of a six-day school") << 6 << QDate(2026, 12, 19) << QString();
        QTest::newRow("a Sunday") << 6 << QDate(2026, 12, 20) << u"hari Minggu"_s;
        QTest::newRow("a holiday on a weekday") << 5 << QDate(2026, 12, 24) << u"Natal"_s;
        QTest::newRow("a holiday on a Sunday keeps its name") << 5 << QDate(2026, 12, 27) << u"Natal"_s;
        QTest::newRow("a Monday") << 5 << QDate(2026, 12, 21) << QString();
    }
    void schoolDays()
    {
        QFETCH(int, week);
        QFETCH(QDate, day);
        QFETCH(QString, off);
        TestDatabase db;
        const QString c = db.connectionName();
        const int adi = db.addStudent(u"1001"_s, u"Adi"_s);
        written(c, [&] {
            SchoolCalendar::setWeekDays(c, week);
            SchoolCalendar::addHoliday(c, QDate(2026, 12, 24), QDate(2026, 12, 27), u"Natal"_s);
        });
        QCOMPARE(SchoolCalendar::weekDays(c), week);
        QCOMPARE(SchoolCalendar::dayOff(c, day), off);
        const FixedClock clock(QDateTime(day, QTime(6, 30)));
        StationQueries queries(c);
        const SheetCreator::Missing missing = SheetCreator(queries, clock).missingSheets();
        QCOMPARE(missing.holiday, off);
        QCOMPARE(missing.any(), off.isEmpty());
        QCOMPARE(Broadcast::holidayToday(Broadcast::Kind::Daily, c, clock), off);
        Excuses::Outcome outcome;
        written(c, [&] {
            outcome = Excuses::record(c, adi, day, Excuses::Kind::Sakit, u"demam"_s, Excuses::Source::Staff, clock);
        });
        QCOMPARE(outcome.result == Excuses::Outcome::DayOff, !off.isEmpty());
        QCOMPARE(outcome.dayOff, off);
        QCOMPARE(db.count(u"tabsenharian"_s), off.isEmpty() ? 1 : 0);
        if (off.isEmpty()) {
            QCOMPARE(Excuses::staffDays(c, day, day, day), QList<QDate>{day});
        } else {
            try {
                Excuses::staffDays(c, day, day, day);
                QFAIL("an excuse for a day off was taken");
            } catch (const AppError &e) {
                QVERIFY2(e.message().contains(off), qPrintable(e.message()));
            }
        }
    }

    // The form counts the school's days, not the days with rows: a Saturday's sheets in a five-day
    // school count for nothing, an excuse over a weekend is two school days and one note, and a
    // month not over counts up to its last day with sheets. The semester totals agree.
    void effectiveDaysAreSchoolDays()
    {
        TestDatabase db;
        const QString c = db.connectionName();
        const int adi = db.addStudent(u"1001"_s, u"Adi"_s);
        const int budi = db.addStudent(u"1002"_s, u"Budi"_s);
        written(c, [&] {
            SchoolCalendar::setWeekDays(c, 5);
            SchoolCalendar::addHoliday(c, QDate(2026, 12, 25), QDate(2026, 12, 25), u"Natal"_s);
        });
        for (const int d : decemberWeekdays()) {
            dayRow(db, adi, d, u"H"_s);
            dayRow(db, budi, d, d == 3 ? u"A"_s : u"H"_s);
        }
        dayRow(db, adi, 5, u"A"_s); // a Saturday's sheets made by mistake
        dayRow(db, budi, 5, u"A"_s);
        db.exec(u"UPDATE tabsenharian SET jam_masuk = NULL, masuk = 0, alpha = 1 WHERE kodeperiode = ? AND tgl IN "
                "(11, 14)"_s,
                {adi});
        const QDate today(2026, 12, 14);
        const FixedClock clock(QDateTime(today, QTime(9, 0)));
        const QList<QDate> days = Excuses::staffDays(c, QDate(2026, 12, 11), QDate(2026, 12, 14), today);
        QCOMPARE(days, (QList<QDate>{QDate(2026, 12, 11), QDate(2026, 12, 14)}));
        written(c, [&] {
            for (const QDate &d : days)
                Excuses::record(c, adi, d, Excuses::Kind::Sakit, u"surat dokter"_s, Excuses::Source::Staff, clock);
        });
        QVERIFY_THROWS_EXCEPTION(AppError, Excuses::staffDays(c, QDate(2026, 12, 12), QDate(2026, 12, 13), today));

        const MonthlyForm form = MonthlyFormReader::read(c, QDate(2026, 12, 1), {}, QDate(2027, 1, 4));
        QCOMPARE(form.effectiveDays, decemberWeekdays());
        QCOMPARE(form.effectiveDays.size(), 22);
        const FormStudent &a = studentOf(form, u"1001"_s);
        QCOMPARE((QList<int>{a.present, a.sick, a.excused, a.absent, a.days}), (QList<int>{20, 2, 0, 0, 22}));
        QCOMPARE(a.marks.at(4), u"L"_s); // the Saturday: shaded, not an A
        QCOMPARE(a.notes, QStringList{u"11\u201314 S: surat dokter"_s});
        const FormStudent &b = studentOf(form, u"1002"_s);
        QCOMPARE((QList<int>{b.present, b.absent, b.days}), (QList<int>{21, 1, 22}));
        QCOMPARE(b.percent(), 100.0 * 21 / 22);

        const QList<SemesterRow> semester = SemesterTotals::read(c, u"2026/2027"_s, 1);
        QCOMPARE(semester.size(), 2);
        QCOMPARE((QList<int>{semester.at(0).sick, semester.at(0).absent}), (QList<int>{2, 0}));
        QCOMPARE(semester.at(1).absent, 1);

        // the month while it runs: its school days up to the last day with sheets
        db.exec(u"DELETE FROM tabsenharian WHERE tgl > 15"_s);
        const MonthlyForm running = MonthlyFormReader::read(c, QDate(2026, 12, 1), {}, QDate(2026, 12, 16));
        QCOMPARE(running.effectiveDays, decemberWeekdays(1, 15));
    }

    // A student who leaves is off the roll from that day, a student who joins counts from his day:
    // the form, its movement, the absentees, the semester totals, the promotion, the station.
    void leaversAndJoiners()
    {
        TestDatabase db;
        const QString c = db.connectionName();
        const int adi = db.addStudent(u"1001"_s, u"Adi"_s);
        const int budi = db.addStudent(u"1002"_s, u"Budi"_s);
        const int citra = db.addStudent(u"1003"_s, u"Citra"_s);
        const int dewi = db.addStudent(u"1004"_s, u"Dewi"_s);
        db.exec(u"UPDATE tsiswa SET jk = CASE WHEN noinduk = '1001' THEN 'L' ELSE 'P' END"_s);
        written(c, [&] { SchoolCalendar::setWeekDays(c, 5); });
        for (const int d : decemberWeekdays()) {
            dayRow(db, adi, d, u"H"_s);
            dayRow(db, budi, d, u"H"_s);
            dayRow(db, citra, d, u"A"_s); // she stopped coming; the sheets kept counting her
            dayRow(db, dewi, d, d < 15 ? u"A"_s : u"H"_s);
        }
        db.exec(u"INSERT INTO tmutasi (kodeperiode, masuk) VALUES (?, '2026-12-15')"_s, {dewi});
        written(c, [&] {
            SchoolRoll::leave(c, SchoolRoll::find(c, u"1003"_s), QDate(2026, 12, 10), u"pindah sekolah"_s,
                              QDate(2026, 12, 14));
        });
        QVERIFY_THROWS_EXCEPTION(AppError, SchoolRoll::leave(c, SchoolRoll::find(c, u"1003"_s), QDate(2026, 12, 11), {},
                                                             QDate(2026, 12, 14))); // left already
        // her rows from the 10th without an arrival went with her leaving
        QCOMPARE(db.count(u"tabsenharian"_s, u"kodeperiode = ? AND tgl >= 10"_s, {citra}), 0);
        dayRow(db, citra, 16, u"A"_s); // a sheet a station made all the same

        const MonthlyForm form = MonthlyFormReader::read(c, QDate(2026, 12, 1), {}, QDate(2027, 1, 4));
        const FormStudent &left = studentOf(form, u"1003"_s);
        QCOMPARE((QList<int>{left.absent, left.days}), (QList<int>{7, 7}));
        QCOMPARE(left.marks.at(15), QString()); // off the roll: blank, not A
        QCOMPARE(left.notes.constLast(), u"keluar 10/12"_s);
        const FormStudent &joined = studentOf(form, u"1004"_s);
        QCOMPARE((QList<int>{joined.present, joined.absent, joined.days}), (QList<int>{12, 0, 12}));
        QCOMPARE(joined.marks.at(0), QString());
        QCOMPARE(joined.notes.constFirst(), u"masuk 15/12"_s);
        const FormClass &k = form.classes.constFirst();
        const auto roll = [](const RollCount &r) { return QList<int>{r.male, r.female}; };
        QCOMPARE(roll(k.atStart), (QList<int>{1, 2}));
        QCOMPARE(roll(k.joined), (QList<int>{0, 1}));
        QCOMPARE(roll(k.left), (QList<int>{0, 1}));
        QCOMPARE(roll(k.atEnd), (QList<int>{1, 2}));
        QCOMPARE(form.summary().constLast().at(5), u"3"_s);
        QCOMPARE(
            MonthlyFormReader::read(c, QDate(2027, 1, 1), {}, QDate(2027, 1, 4)).classes.constFirst().students.size(),
            3);

        const AbsenteeList on16th = Absentees::read(c, QDate(2026, 12, 16), {}, QDate(2026, 12, 16));
        QCOMPARE(on16th.classes.constFirst().alpha.size(), 0);
        const AbsenteeList on14th = Absentees::read(c, QDate(2026, 12, 14), {}, QDate(2026, 12, 16));
        QCOMPARE(on14th.classes.constFirst().alpha.size(), 0); // Dewi had not joined
        QCOMPARE(on14th.classes.constFirst().students, 2);
        QVERIFY(Absentees::read(c, QDate(2026, 12, 2), {}, QDate(2026, 12, 16)).text().contains(u"1003 Citra"_s));

        const QList<SemesterRow> semester = SemesterTotals::read(c, u"2026/2027"_s, 1);
        QCOMPARE(semester.size(), 4);
        for (const SemesterRow &r : semester)
            QCOMPARE(r.absent, r.number == u"1003"_s ? 7 : 0);

        const Promotion::Plan plan = Promotion::plan(c, u"2026/2027"_s, u"2027/2028"_s, {});
        QCOMPARE(plan.promoted(), 3);

        // the station: she is no longer registered, and says since when
        QCOMPARE(db.count(u"qrdaftarsiswa"_s), 3);
        StationQueries queries(c);
        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(6, 40)));
        const Marking::Outcome scan = Marking(queries, clock).mark(u"1003"_s);
        QCOMPARE(scan.kind, Marking::Outcome::NotFound);
        QCOMPARE(scan.name, u"Citra"_s);
        QCOMPARE(scan.leftOn, QDate(2026, 12, 10));
        QCOMPARE(Marking(queries, clock).mark(u"9999"_s).leftOn, QDate());

        written(c, [&] { SchoolRoll::undo(c, SchoolRoll::find(c, u"1003"_s), QDate(2026, 12, 14)); });
        QCOMPARE(db.count(u"qrdaftarsiswa"_s), 4);
    }

    // A final month is printed as it was signed and refuses changes, naming how to reopen it: no
    // holiday, no leaving, no excuse; a move to another class and next year's homeroom teacher
    // leave it as it was. Reopened, it changes again.
    void finalMonthStaysFinal()
    {
        TestDatabase db;
        const QString c = db.connectionName();
        const int adi = db.addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s);
        db.addStudent(u"1002"_s, u"Budi"_s, u"VII B"_s);
        db.exec(u"INSERT INTO tthnpelajaran (kodethnpelajaran, namathnpelajaran) VALUES (3, '2027/2028')"_s);
        db.exec(u"INSERT INTO twalikelas (kodekelas, kodethnpelajaran, walikelas) SELECT kodekelas, 2, 'Bu Sri' FROM "
                "tkelas WHERE namakelas = 'VII A'"_s);
        const QDate november(2026, 11, 1);
        written(c, [&] { SchoolCalendar::makeFinal(c, november, QDateTime(QDate(2026, 12, 2), QTime(8, 0))); });

        const auto refused = [&](const std::function<void()> &change) {
            try {
                written(c, change);
            } catch (const AppError &e) {
                return e.message().contains(u"November 2026"_s) && e.message().contains(u"--reopen"_s);
            }
            return false;
        };
        QVERIFY(refused(
            [&] { SchoolCalendar::refuseFinal(c, QDate(2026, 11, 20), QDate(2026, 11, 20), u"a new holiday"_s); }));
        QVERIFY(refused([&] {
            SchoolRoll::leave(c, SchoolRoll::find(c, u"1001"_s), QDate(2026, 11, 23), {}, QDate(2026, 12, 2));
        }));
        QVERIFY(refused([&] { Excuses::staffDays(c, QDate(2026, 11, 30), QDate(2026, 11, 30), QDate(2026, 12, 2)); }));
        QVERIFY(!refused(
            [&] { SchoolCalendar::refuseFinal(c, QDate(2026, 12, 1), QDate(2026, 12, 1), u"a new holiday"_s); }));

        // the office moves him and names the teachers anew
        db.exec(u"UPDATE tperiode SET kodekelas = (SELECT kodekelas FROM tkelas WHERE namakelas = 'VII B') WHERE "
                "kodeperiode = ?"_s,
                {adi});
        db.exec(u"UPDATE twalikelas SET walikelas = 'Pak Budi' WHERE kodethnpelajaran = 2"_s);
        db.exec(u"INSERT INTO twalikelas (kodekelas, kodethnpelajaran, walikelas) SELECT kodekelas, 3, 'Bu Ani' FROM "
                "tkelas WHERE namakelas = 'VII A'"_s);
        const MonthlyForm signedForm = MonthlyFormReader::read(c, november, {}, QDate(2026, 12, 2));
        QCOMPARE(signedForm.classes.size(), 2);
        QCOMPARE(signedForm.classes.at(0).name, u"VII A"_s);
        QCOMPARE(signedForm.classes.at(0).teacher, u"Bu Sri"_s);
        QCOMPARE(signedForm.classes.at(0).students.constFirst().number, u"1001"_s);
        const MonthlyForm december = MonthlyFormReader::read(c, QDate(2026, 12, 1), {}, QDate(2026, 12, 2));
        QCOMPARE(december.classes.size(), 1);
        QCOMPARE(december.classes.constFirst().name, u"VII B"_s);
        QCOMPARE(december.classes.constFirst().students.size(), 2);

        written(c, [&] { QVERIFY(SchoolCalendar::reopen(c, november)); });
        QVERIFY(!refused(
            [&] { SchoolCalendar::refuseFinal(c, QDate(2026, 11, 20), QDate(2026, 11, 20), u"a new holiday"_s); }));
        QCOMPARE(MonthlyFormReader::read(c, november, {}, QDate(2026, 12, 2)).classes.size(), 1);
    }

    // The pages a principal signs: a class of up to 45 on one page; a larger one on two, each page
    // signed; grade subtotals on the summary; the workbook's figures are numbers.
    void formPages_data()
    {
        QTest::addColumn<int>("students");
        QTest::addColumn<int>("pages"); // the class's pages and the summary
        QTest::newRow("a class of 40") << 40 << 2;
        QTest::newRow("a class of 45") << 45 << 2;
        QTest::newRow("a class of 46 signs both its pages") << 46 << 3;
    }
    void formPages()
    {
        QFETCH(int, students);
        QFETCH(int, pages);
        TestDatabase db;
        const QString c = db.connectionName();
        written(c, [&] {
            SchoolOffice office;
            office.government = u"Pemerintah Kabupaten Sleman"_s;
            office.office = u"Dinas Pendidikan"_s;
            office.npsn = u"20401234"_s;
            office.address = u"Jl. Kaliurang Km 5"_s;
            office.write(c);
        });
        for (int i = 0; i < students; ++i) {
            const int p = db.addStudent(QString::number(1001 + i),
                                        u"Muhammad Rizky Ramadhan Pratama Putra Wijaya %1"_s.arg(i), u"VII A"_s);
            for (const int d : decemberWeekdays(1, 4))
                dayRow(db, p, d, d == 2 ? u"S"_s : u"H"_s,
                       u"surat dokter dari Puskesmas Depok III, demam tinggi dan harus istirahat di rumah"_s);
        }
        db.addStudent(u"2001"_s, u"Adi"_s, u"VII B"_s);
        db.addStudent(u"3001"_s, u"Budi"_s, u"VIII A"_s);
        QTemporaryDir dir;
        QImage logo(900, 900, QImage::Format_RGB32); // larger than a letterhead needs: stored smaller
        logo.fill(Qt::darkBlue);
        QVERIFY(logo.save(dir.filePath(u"logo.png"_s)));
        written(c, [&] { SchoolLogo::store(c, dir.filePath(u"logo.png"_s)); });
        QCOMPARE(SchoolLogo::read(c).height(), 600);
        const MonthlyForm form = MonthlyFormReader::read(c, QDate(2026, 12, 1), {}, QDate(2027, 1, 4));
        QVERIFY(!form.logo.isNull());
        const QString pdf = dir.filePath(u"form.pdf"_s);
        MonthlyForm oneClass = form;
        oneClass.classes = {form.classes.constFirst()};
        FormReport::write(oneClass, FormReport::Format::Pdf, QDate(2026, 12, 31), pdf);
        QCOMPARE(pdfPages(pdf), pages);

        QStringList labels;
        for (const QStringList &row : form.summary())
            labels << row.at(1);
        QCOMPARE(labels, (QStringList{u"VII A"_s, u"VII B"_s, u"Jumlah kelas 7"_s, u"VIII A"_s, u"Jumlah kelas 8"_s,
                                      u"Jumlah"_s}));
        QCOMPARE(form.summary().at(2).at(5), QString::number(students + 1));

        const QString xlsx = dir.filePath(u"form.xlsx"_s);
        FormReport::write(form, FormReport::Format::Xlsx, QDate(2026, 12, 31), xlsx);
        const XlsxFile book(xlsx);
        const TextRows rows = book.rows(0);
        const auto first =
            std::find_if(rows.cbegin(), rows.cend(), [](const TextRow &r) { return r.cells.value(1) == u"1001"_s; });
        QVERIFY(first != rows.cend());
        QCOMPARE(first->cells.value(0), u"1"_s);                // No: a number
        const QString percent = first->cells.value(5 + 31 + 5); // % Hadir
        QVERIFY2(!percent.contains(u','), qPrintable(percent));
        QCOMPARE(percent.toDouble(), 75.0);
    }

    // The absentees of a day without sheets: today's are not made yet; a past day's never were (not
    // "today's sheets are not made"); a day off says why.
    void absenteesOfADayWithoutSheets_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("says");
        QTest::newRow("today") << QDate(2026, 12, 15) << u"Lembar absensi hari ini belum dibuat."_s;
        QTest::newRow("a past day") << QDate(2026, 12, 8) << u"Tidak ada lembar absensi pada hari itu."_s;
        QTest::newRow("a Sunday") << QDate(2026, 12, 13) << u"Libur: hari Minggu"_s;
    }
    void absenteesOfADayWithoutSheets()
    {
        QFETCH(QDate, day);
        QFETCH(QString, says);
        TestDatabase db;
        db.addStudent(u"1001"_s, u"Adi"_s);
        const QString text = Absentees::read(db.connectionName(), day, {}, QDate(2026, 12, 15)).text();
        QVERIFY2(text.contains(says), qPrintable(text));
    }

    // The office's start and grace: an arrival after both is late.
    void lateness_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("grace");
        QTest::addColumn<QString>("arrival");
        QTest::addColumn<bool>("late");
        QTest::newRow("on the minute of the grace") << u"07:00"_s << 5 << u"07.05.00"_s << false;
        QTest::newRow("a second after") << u"07:00"_s << 5 << u"07.05.01"_s << true;
        QTest::newRow("English times") << u"07:00"_s << 0 << u"07:00:30"_s << true;
        QTest::newRow("early") << u"07:00"_s << 5 << u"06.40.00"_s << false;
        QTest::newRow("no arrival") << u"07:00"_s << 5 << QString() << false;
        QTest::newRow("no start set") << QString() << 0 << u"09.00.00"_s << false;
    }
    void lateness()
    {
        QFETCH(QString, start);
        QFETCH(int, grace);
        QFETCH(QString, arrival);
        QFETCH(bool, late);
        SchoolOffice office;
        office.start = start;
        office.graceMinutes = grace;
        QCOMPARE(office.isLate(arrival), late);
    }

    // Taking an excuse back puts the day row back as it was before it; a row the excuse made goes,
    // with the month's recap row when nothing else of the month is in it.
    void excuseTakenBack_data()
    {
        QTest::addColumn<QString>("before"); // the day row before the excuses: "sakit izin alpha masuk ket", or none
        QTest::addColumn<QStringList>("excuses"); // sakit / izin, one after another
        QTest::addColumn<QString>("after");       // the row after --clear, empty: no row
        QTest::newRow("a row the excuse made") << QString() << QStringList{u"sakit"_s} << QString();
        QTest::newRow("an absent day") << u"0 0 1 0 "_s << QStringList{u"izin"_s} << u"0 0 1 0 "_s;
        QTest::newRow("a present-by-default day keeps its mark")
            << u"0 0 0 1 "_s << QStringList{u"sakit"_s} << u"0 0 0 1 "_s;
        QTest::newRow("a note of its own")
            << u"0 0 1 0 surat menyusul"_s << QStringList{u"izin"_s} << u"0 0 1 0 surat menyusul"_s;
        QTest::newRow("two excuses, the first state comes back")
            << u"0 0 1 0 "_s << QStringList{u"izin"_s, u"sakit"_s} << u"0 0 1 0 "_s;
    }
    void excuseTakenBack()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, excuses);
        QFETCH(QString, after);
        TestDatabase db;
        const QString c = db.connectionName();
        const FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        const int adi = db.addStudent(u"1001"_s, u"Adi"_s);
        const int budi = db.addStudent(u"1002"_s, u"Budi"_s);
        db.exec(u"INSERT INTO tabsenrekap (kodeperiode, bulanthn) VALUES (?, 'Desember-2026')"_s, {budi});
        if (!before.isNull()) {
            const QStringList v = before.split(u' ');
            db.exec(u"INSERT INTO tabsenrekap (kodeperiode, bulanthn) VALUES (?, 'Desember-2026')"_s, {adi});
            db.exec(u"INSERT INTO tabsenharian (kodeperiode, tgl, bulanthn, tanggal, sakit, izin, alpha, masuk, ket) "
                    "VALUES (?, 14, 'Desember-2026', '2026-12-14', ?, ?, ?, ?, ?)"_s,
                    {adi, v.at(0).toInt(), v.at(1).toInt(), v.at(2).toInt(), v.at(3).toInt(), v.mid(4).join(u' ')});
        }
        for (const QString &kind : excuses)
            written(c, [&] {
                Excuses::record(c, adi, QDate(2026, 12, 14),
                                kind == u"sakit"_s ? Excuses::Kind::Sakit : Excuses::Kind::Izin, u"surat"_s,
                                Excuses::Source::Staff, clock);
            });
        QCOMPARE(db.count(u"tabsenharian"_s, u"kodeperiode = ? AND sakit + izin = 1"_s, {adi}), 1);
        written(c, [&] { QVERIFY(Excuses::clear(c, adi, QDate(2026, 12, 14))); });
        const QString row = db.scalar(u"SELECT sakit || ' ' || izin || ' ' || alpha || ' ' || masuk || ' ' || "
                                      "coalesce(ket, '') FROM tabsenharian WHERE kodeperiode = ?"_s,
                                      {adi})
                                .toString();
        QCOMPARE(row, after);
        QCOMPARE(db.count(u"tabsenrekap"_s, u"kodeperiode = ?"_s, {adi}), after.isEmpty() ? 0 : 1);
        QCOMPARE(db.count(u"tabsenrekap"_s, u"kodeperiode = ?"_s, {budi}), 1); // another's stays
        QCOMPARE(db.count(u"tizin"_s), 0);
    }

    // On a holiday the station offers no sheets and says why, the daily broadcast does not run, the
    // monthly summary still may; the day after is a school day again.
    void holidays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("holiday");
        QTest::newRow("Christmas") << QDate(2026, 12, 25) << u"Natal dan cuti bersama"_s;
        QTest::newRow("the range's last day") << QDate(2026, 12, 26) << u"Natal dan cuti bersama"_s;
        QTest::newRow("the day after") << QDate(2026, 12, 28) << QString();
    }
    void holidays()
    {
        QFETCH(QDate, day);
        QFETCH(QString, holiday);
        TestDatabase db;
        const QString c = db.connectionName();
        db.addStudent(u"1001"_s, u"Adi"_s);
        written(c, [&] {
            SchoolCalendar::addHoliday(c, QDate(2026, 12, 24), QDate(2026, 12, 26), u"Natal dan cuti bersama"_s);
        });
        const FixedClock clock(QDateTime(day, QTime(6, 30)));
        StationQueries queries(c);
        SheetCreator creator(queries, clock);
        const SheetCreator::Missing missing = creator.missingSheets();
        QCOMPARE(missing.holiday, holiday);
        QCOMPARE(missing.any(), holiday.isEmpty());
        QCOMPARE(missing.dayRows, 1); // counted all the same: a scan still marks
        QCOMPARE(Broadcast::holidayToday(Broadcast::Kind::Daily, c, clock), holiday);
        QCOMPARE(Broadcast::holidayToday(Broadcast::Kind::Monthly, c, clock), QString());
        written(c, [&] { QCOMPARE(SchoolCalendar::removeHoliday(c, day), holiday.isEmpty() ? 0 : 1); });
        QVERIFY(!SchoolCalendar::holidayOn(c, day));
    }

    // The next class of a class by its grade, written as it was; the last grades leave.
    void nextClass_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to"); // empty: leaves; "?": no grade in the name
        QTest::newRow("7A") << u"7A"_s << u"8A"_s;
        QTest::newRow("Kelas 7A") << u"Kelas 7A"_s << u"Kelas 8A"_s;
        QTest::newRow("VII A") << u"VII A"_s << u"VIII A"_s;
        QTest::newRow("VIII B") << u"VIII B"_s << u"IX B"_s;
        QTest::newRow("X IPA 1: the Roman grade, not the group's number") << u"X IPA 1"_s << u"XI IPA 1"_s;
        QTest::newRow("XII TAB 1 leaves") << u"XII TAB 1"_s << QString();
        QTest::newRow("9B leaves") << u"9B"_s << QString();
        QTest::newRow("Kelas 6 leaves") << u"Kelas 6"_s << QString();
        QTest::newRow("1 Mawar") << u"1 Mawar"_s << u"2 Mawar"_s;
        QTest::newRow("no grade") << u"Olahraga"_s << u"?"_s;
        QTest::newRow("a Roman grade run into its group") << u"VIIA"_s << u"?"_s;
    }
    void nextClass()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const std::optional<QString> next = Promotion::nextClass(from);
        QCOMPARE(next.value_or(u"?"_s), to);
    }

    // The plan read first, then written: the year left keeps its enrolments and attendance, a
    // student enrolled in the new year already is left, a second run enrols nobody twice.
    void promotion()
    {
        TestDatabase db;
        const QString c = db.connectionName();
        const int adi = db.addStudent(u"1001"_s, u"Adi"_s, u"VII A"_s);
        db.addStudent(u"1002"_s, u"Budi"_s, u"VII A"_s);
        db.addStudent(u"1003"_s, u"Citra"_s, u"IX A"_s);
        db.addStudent(u"1004"_s, u"Dewi"_s, u"Olahraga"_s);
        db.exec(u"INSERT INTO tabsenharian (kodeperiode, tgl, bulanthn, tanggal, masuk) VALUES (?, 1, "
                "'Juni-2027', '2027-06-01', 1)"_s,
                {adi});
        Promotion::Plan plan = Promotion::plan(c, u"2026/2027"_s, u"2027/2028"_s, {});
        QCOMPARE(plan.problems.size(), 1);
        QVERIFY2(plan.problems.first().contains(u"Olahraga"_s), qPrintable(plan.problems.first()));
        QVERIFY_THROWS_EXCEPTION(AppError, Promotion::apply(c, plan));
        QCOMPARE(db.count(u"tperiode"_s), 4);

        plan = Promotion::plan(c, u"2026/2027"_s, u"2027/2028"_s, {{u"olahraga"_s, QString()}, {u"IX A"_s, u"X"_s}});
        QVERIFY(plan.problems.isEmpty());
        QVERIFY(plan.newYear);
        QCOMPARE(plan.promoted(), 3);
        QCOMPARE(plan.leaving(), 1);
        QCOMPARE(Promotion::apply(c, plan), 3);
        QCOMPARE(db.joined(u"SELECT s.noinduk || ' ' || k.namakelas FROM tperiode p JOIN tsiswa s ON s.kodesiswa = "
                           "p.kodesiswa JOIN tkelas k ON k.kodekelas = p.kodekelas JOIN tthnpelajaran y ON "
                           "y.kodethnpelajaran = p.kodethnpelajaran WHERE y.namathnpelajaran = '2027/2028' ORDER BY "
                           "s.noinduk"_s),
                 u"1001 VIII A,1002 VIII A,1003 X"_s);
        QCOMPARE(db.count(u"tperiode"_s), 7);                                  // the year left keeps its four
        QCOMPARE(db.count(u"tabsenharian"_s, u"kodeperiode = ?"_s, {adi}), 1); // and its attendance
        const Promotion::Plan again =
            Promotion::plan(c, u"2026/2027"_s, u"2027/2028"_s, {{u"olahraga"_s, QString()}, {u"IX A"_s, u"X"_s}});
        QCOMPARE(again.alreadyEnrolled, 3);
        QCOMPARE(Promotion::apply(c, again), 0);
        QCOMPARE(db.count(u"tperiode"_s), 7);
    }

    // A day's sheets made by mistake go; the other days and the other months stay as they were.
    void dayRemoved()
    {
        TestDatabase db;
        const QString c = db.connectionName();
        const FixedClock clock(QDateTime(QDate(2026, 12, 19), QTime(9, 0)));
        fillDemo(db, clock);
        const int before = db.count(u"tabsenharian"_s);
        const int onThe18th = db.count(u"tabsenharian"_s, u"tgl = 18"_s);
        const int presentOn17th = db.count(u"tabsenrekap"_s, u"t17 = 1"_s);
        QVERIFY(onThe18th == 60 && presentOn17th > 0);
        written(c, [&] { QCOMPARE(DayRemoval::remove(c, QDate(2026, 12, 18)), 60); });
        QCOMPARE(db.count(u"tabsenharian"_s), before - 60);
        QCOMPARE(db.count(u"tabsenrekap"_s, u"t18 = 1"_s), 0);
        QCOMPARE(db.count(u"tabsenrekap"_s, u"t17 = 1"_s), presentOn17th);
        QCOMPARE(db.count(u"tabsenrekap"_s), 60);
    }

    // The semester's S, I and A per student are the day rows of its months, holidays out.
    void semesterTotals()
    {
        TestDatabase db;
        const QString c = db.connectionName();
        const FixedClock clock(QDateTime(QDate(2026, 12, 19), QTime(9, 0)));
        fillDemo(db, clock);
        written(c, [&] { SchoolCalendar::addHoliday(c, QDate(2026, 12, 4), QDate(2026, 12, 4), u"Libur"_s); });
        const QList<SemesterRow> rows = SemesterTotals::read(c, u"2026/2027"_s, 1);
        QCOMPARE(rows.size(), 60);
        int sick = 0, excused = 0, absent = 0;
        for (const SemesterRow &r : rows) {
            sick += r.sick;
            excused += r.excused;
            absent += r.absent;
        }
        const QString where = u"tanggal <> '2026-12-04' AND (jam_masuk IS NULL OR jam_masuk = '')"_s;
        QCOMPARE(sick, db.count(u"tabsenharian"_s, where + u" AND sakit = 1"_s));
        QCOMPARE(excused, db.count(u"tabsenharian"_s, where + u" AND izin = 1"_s));
        QCOMPARE(absent, db.count(u"tabsenharian"_s, where + u" AND alpha = 1"_s));
        QCOMPARE(SemesterTotals::read(c, u"2026/2027"_s, 2).constFirst().absent, 0); // January to June: none yet
    }

    // The initials a card or the station shows without a photo: apostrophes are no initials.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << u"Adi Pratama"_s << u"AP"_s;
        QTest::newRow("apostrophes") << u"'ABDULLAH 'AZZAM"_s << u"AA"_s;
        QTest::newRow("a bracket and a dot") << u"(M.) Rizky Nur"_s << u"MRN"_s;
        QTest::newRow("at most three") << u"Ni Made Ayu Kartika"_s << u"NMA"_s;
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(Artwork::initials(name), initials);
    }
};

QTEST_MAIN(TestSchoolOffice)
#include "tst_schooloffice.moc"
