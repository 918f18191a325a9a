// The school office's month: the monthly form's figures against the day rows, holidays, excuses
// taken back, the promotion to a new school year, a day removed, the semester's totals.

#include "admin/demoschool.h"
#include "admin/monthlyform.h"
#include "admin/officereports.h"
#include "admin/promotion.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/excuses.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/transaction.h"
#include "smscentre/broadcast.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "support/testdatabase.h"
#include "widgets/artwork.h"

#include <QHash>
#include <QSqlQuery>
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

} // namespace

class TestSchoolOffice : public QObject
{
    Q_OBJECT

private slots:
    // Every figure of the form is the count of the day rows of the effective days: a holiday with
    // rows (sheets made by mistake) counts out, a late arrival is present and late.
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

        const MonthlyForm form = MonthlyFormReader::read(c, QDate(2026, 12, 1));
        const QList<int> sheetDays = [&] {
            QList<int> days;
            for (const QString &d : db.joined(u"SELECT DISTINCT tgl FROM tabsenharian ORDER BY tgl"_s).split(u','))
                days << d.toInt();
            return days;
        }();
        QVERIFY(sheetDays.contains(4));
        QVERIFY(!form.effectiveDays.contains(4));
        QCOMPARE(form.effectiveDays.size(), sheetDays.size() - 1);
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
                QCOMPARE(s.notes.size(), s.sick); // every sick day's note, with its day
                if (s.sick > 0)
                    QVERIFY2(s.notes.constFirst().contains(u"S: demam"_s), qPrintable(s.notes.constFirst()));
            }
        }
        QCOMPARE(students, 60);
        QVERIFY(late > 0);
        // the school's summary: its total row is the sum of the classes'
        const QList<QStringList> summary = form.summary();
        QCOMPARE(summary.size(), form.classes.size() + 1);
        QCOMPARE(summary.constLast().at(1), u"Jumlah"_s);
        QCOMPARE(summary.constLast().at(5), u"60"_s);
        for (const int column : {6, 7, 8, 9, 10}) {
            int sum = 0;
            for (qsizetype i = 0; i + 1 < summary.size(); ++i)
                sum += summary.at(i).at(column).toInt();
            QCOMPARE(summary.constLast().at(column).toInt(), sum);
        }
        QCOMPARE(summary.constLast().at(10).toInt(), late);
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
