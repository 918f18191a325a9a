/*
 * Fills a new database with a made-up school: two school years with the later one current, the
 * school's name, six classes, and the students. Each student gets a name, phone number, identity
 * number and an optional drawn photo, and is enrolled in a class of the current year. When history
 * days are asked for, it also writes a daily sheet per student for each past weekday of this
 * month, plus that month's recap marks. fill() checks the counts and runs everything in one write
 * transaction. addHistory reads the database's language, so that language must be written before
 * fill runs. The marks come from options.seed, so the same seed gives the same history.
 */
#include "admin/demoschool.h"

#include "admin/studentphoto.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"
#include "widgets/artwork.h"

#include <QColor>
#include <QImage>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

const char *const FirstNames[] = {"Adi",   "Ayu",   "Bagus", "Citra", "Dewi",   "Dimas", "Eka",     "Fajar",
                                  "Fitri", "Galih", "Hana",  "Indra", "Intan",  "Joko",  "Kartika", "Lestari",
                                  "Made",  "Nanda", "Nur",   "Putri", "Rahmat", "Rina",  "Rizky",   "Sari",
                                  "Siti",  "Teguh", "Utami", "Wahyu", "Wulan",  "Yoga",  "Yusuf",   "Zahra"};
// The first names' sex, in the same order: L (laki-laki) or P (perempuan).
const char FirstNameSex[] = "LPLPPLLLPLPLPLPPLPLPLPLPPLPLPLLP";
const char *const LastNames[] = {"Pratama",  "Saputra",   "Wijaya",    "Lestari",  "Hidayat",    "Kusuma",
                                 "Setiawan", "Nugroho",   "Rahmawati", "Permata",  "Santoso",    "Purnama",
                                 "Suryadi",  "Anggraini", "Utomo",     "Maharani", "Firmansyah", "Ramadhan"};
const char *const Classes[] = {"VII A", "VII B", "VIII A", "VIII B", "IX A", "IX B"};

// The school year (July to June) that holds date, e.g. "2026/2027".
QString schoolYearOf(const QDate &date)
{
    // Months from July keep the year as the first one: 1 July 2026 and 15 March 2027 both give
    // "2026/2027".
    const int first = date.month() >= 7 ? date.year() : date.year() - 1;
    return u"%1/%2"_s.arg(first).arg(first + 1);
}

} // namespace

DemoSchool::DemoSchool(QString connectionName, const Clock &clock)
    : m_connectionName(std::move(connectionName)), m_clock(clock)
{
}

// The first name cycles every 32 students, and the last name index is (n / 32 + 7n) mod 18. For
// example, n = 33 gives FirstNames[1] and (1 + 231) % 18 = 16, so "Ayu Firmansyah".
QString DemoSchool::studentName(int n)
{
    // One student carries an apostrophe, as many Indonesian names do.
    if (n == 3)
        return u"Ma'ruf Hidayat"_s;
    constexpr int firstCount = int(std::size(FirstNames));
    constexpr int lastCount = int(std::size(LastNames));
    const QString first = QString::fromLatin1(FirstNames[n % firstCount]);
    const QString last = QString::fromLatin1(LastNames[(n / firstCount + n * 7) % lastCount]);
    return first + u' ' + last;
}

QByteArray DemoSchool::drawPhoto(const QString &name, int index)
{
    return StudentPhoto::encode(Artwork::portrait(name, index));
}

void DemoSchool::fill(const DemoOptions &options)
{
    if (options.students < 0)
        throw AppError(u"the number of students cannot be negative"_s);
    if (options.historyDays < 0)
        throw AppError(u"the number of history days cannot be negative"_s);
    const QDate today = m_clock.now().date();
    WriteTransaction transaction(m_connectionName);
    addYearsAndClasses(today);
    addStudents(options);
    // Past school days (Monday to Friday) of this month, the latest ones, oldest first.
    QList<QDate> days;
    // The loop walks back from yesterday and stops at the month's start or once historyDays
    // weekdays are found. For example, on Wednesday the 10th with 5 days, it skips the weekend and
    // keeps the 3rd, 4th, 5th, 8th and 9th. On the 1st it finds none.
    for (QDate d = today.addDays(-1); d.month() == today.month() && days.size() < options.historyDays;
         d = d.addDays(-1)) {
        if (d.dayOfWeek() <= 5)
            days.prepend(d);
    }
    // No sheets or recap rows are written when there are no students or no days.
    if (!days.isEmpty() && options.students > 0)
        addHistory(options, today, days);
    transaction.commit();
}

// School years: last year's and the current one, which tsthnpelajaran names; the school's name; the
// classes.
void DemoSchool::addYearsAndClasses(const QDate &today)
{
    const QString &c = m_connectionName;
    SqlStatement year(c, u"INSERT INTO tthnpelajaran (kodethnpelajaran, namathnpelajaran) VALUES (:kode, :nama)"_s);
    year.exec({{u"kode"_s, 1}, {u"nama"_s, schoolYearOf(today.addYears(-1))}});
    year.exec({{u"kode"_s, 2}, {u"nama"_s, schoolYearOf(today)}});
    SqlStatement::run(c, u"INSERT INTO tsthnpelajaran (kode, kodethnpelajaran) VALUES (1, 2)"_s);
    // a demo school has a name of its own, so its SMS end as a real school's do
    SchoolIdentity{DemoName, {}}.write(c);
    SqlStatement kelas(c, u"INSERT INTO tkelas (kodekelas, namakelas) VALUES (:kode, :nama)"_s);
    for (int i = 0; i < int(std::size(Classes)); ++i)
        kelas.exec({{u"kode"_s, i + 1}, {u"nama"_s, QString::fromLatin1(Classes[i])}});
}

void DemoSchool::addStudents(const DemoOptions &options)
{
    const QString &c = m_connectionName;
    SqlStatement student(c, u"INSERT INTO tsiswa (kodesiswa, noinduk, nama, hpsms, nisn, jk, photo_masuk) "
                            "VALUES (:kode, :noinduk, :nama, :hpsms, :nisn, :jk, :photo)"_s);
    SqlStatement enrol(c, u"INSERT INTO tperiode (kodeperiode, kodesiswa, kodekelas, kodethnpelajaran) "
                          "VALUES (:kode, :kodesiswa, :kelas, 2)"_s);
    const int classCount = int(std::size(Classes));
    for (int i = 0; i < options.students; ++i) {
        const QString name = studentName(i);
        student.exec({{u"kode"_s, i + 1},
                      {u"noinduk"_s, QString::number(1001 + i)},
                      {u"nama"_s, name},
                      {u"hpsms"_s, u"0812%1"_s.arg(30000000 + i * 7919 % 60000000, 8, 10, QLatin1Char('0'))},
                      {u"nisn"_s, u"00%1"_s.arg(12340000 + i * 37, 8, 10, QLatin1Char('0'))},
                      {u"jk"_s, QString(QLatin1Char(FirstNameSex[i % int(std::size(FirstNames))]))},
                      {u"photo"_s, options.photos ? drawPhoto(name, i) : QByteArray()}});
        // The class is 1 + i × 6 / students, which splits students into six nearly equal blocks.
        // For example, with 10 students, i = 0 and 1 go to class 1, i = 2 to class 2, and i = 9 to
        // class 6.
        enrol.exec({{u"kode"_s, i + 1},
                    {u"kodesiswa"_s, i + 1},
                    {u"kelas"_s, 1 + i * classCount / qMax(1, options.students)}});
    }
}

// The month's recap rows and the sheets and marks of the days given.
void DemoSchool::addHistory(const DemoOptions &options, const QDate &today, const QList<QDate> &days)
{
    const QString &c = m_connectionName;
    QRandomGenerator random(options.seed);
    const DatabaseLanguage language = DatabaseLanguage::read(c);
    const QString month = language.monthKey(today);
    // Each student gets one recap row for the month, with kode and kodeperiode both i + 1; the
    // marks below update it.
    SqlStatement recap(c, u"INSERT INTO tabsenrekap (kode, kodeperiode, bulanthn) VALUES (:kode, :p, :bulanthn)"_s);
    for (int i = 0; i < options.students; ++i)
        recap.exec({{u"kode"_s, i + 1}, {u"p"_s, i + 1}, {u"bulanthn"_s, month}});

    SqlStatement day(c, u"INSERT INTO tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, izin, "
                        "sakit, alpha, ket) VALUES (:kode, :p, :tgl, :bulanthn, :tanggal, :jam, :masuk, :izin, :sakit, "
                        ":alpha, '')"_s);
    int kode = 0;
    for (const QDate &d : days) {
        const int dayNumber = ValueForms::dayNumber(d);
        // Each day marks presence in the recap column named after ValueForms::dayNumber of its
        // date; for example, a day number of 9 sets t9.
        SqlStatement mark(
            c, u"UPDATE tabsenrekap SET t%1 = 1 WHERE kodeperiode = :p AND bulanthn = :bulanthn"_s.arg(dayNumber));
        for (int i = 0; i < options.students; ++i) {
            // About nine in ten arrive; the rest are ill, excused or simply absent.
            const int roll = int(random.bounded(100));
            const bool present = roll < 90;
            QVariant arrival;
            if (present) {
                // The arrival is 06:15 plus up to 3599 seconds; for example, 1800 gives 06:45,
                // written in the language's time form.
                const int seconds = 6 * 3600 + 15 * 60 + int(random.bounded(60 * 60)); // 06:15 .. 07:15
                arrival = language.timeText(QTime(0, 0).addSecs(seconds));
            }
            // kode counts across all days, so the sheets' keys run from 1 to days × students.
            day.exec({{u"kode"_s, ++kode},
                      {u"p"_s, i + 1},
                      {u"tgl"_s, dayNumber},
                      {u"bulanthn"_s, month},
                      {u"tanggal"_s, d.toString(Qt::ISODate)},
                      {u"jam"_s, arrival},
                      {u"masuk"_s, present ? 1 : 0},
                      {u"izin"_s, roll >= 93 && roll < 96 ? 1 : 0},
                      {u"sakit"_s, roll >= 90 && roll < 93 ? 1 : 0},
                      {u"alpha"_s, roll >= 96 ? 1 : 0}});
            if (present)
                mark.exec({{u"p"_s, i + 1}, {u"bulanthn"_s, month}});
        }
    }
}
