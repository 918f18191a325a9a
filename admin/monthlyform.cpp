/*
 * Builds the monthly attendance form from the database and turns it into printable figures.
 * MonthlyFormReader::read loads the month's calendar, picks the effective days and the enrolment
 * year, and queries that year's students ordered by class, so consecutive rows group into
 * FormClass entries. It then tallies each day row into per-student and per-day counts through
 * count, joins each student's notes into runs and sorts the classes by grade. FormClass and
 * RollCount add those tallies up, and MonthlyForm::summary turns the classes into rows with grade
 * subtotals and a school total.
 */
#include "admin/monthlyform.h"

#include "admin/formreport.h"
#include "admin/promotion.h"
#include "admin/schoollogo.h"
#include "admin/schoolroll.h"
#include "admin/schoolyears.h"
#include "common/apperror.h"
#include "common/databaselanguage.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;

// Matches the gender string exactly, so "L" and "l" are different values.
int FormClass::count(const QString &gender) const
{
    return int(
        std::count_if(students.cbegin(), students.cend(), [&](const FormStudent &s) { return s.gender == gender; }));
}

// Recomputed from the students on every call; nothing is cached.
FormDayTotals FormClass::totals() const
{
    FormDayTotals t;
    for (const FormStudent &s : students) {
        t.present += s.present;
        t.sick += s.sick;
        t.excused += s.excused;
        t.absent += s.absent;
        t.late += s.late;
    }
    return t;
}

// Each student's days are the effective days he has a row on, so this counts rows, not calendar
// days: 3 students with 20 rows each give 60.
int FormClass::rowDays() const
{
    int days = 0;
    for (const FormStudent &s : students)
        days += s.days;
    return days;
}

double FormClass::percent() const
{
    const int days = rowDays();
    // Example: 54 present over 60 rows gives 90.0. A class without rows gives 0 instead of
    // dividing by zero.
    return days > 0 ? 100.0 * totals().present / days : 0.0;
}

void RollCount::add(const QString &gender)
{
    // Only an exact "L" or "P" is counted by sex; empty, lowercase or any other value goes into
    // other.
    if (gender == u"L"_s)
        ++male;
    else if (gender == u"P"_s)
        ++female;
    else
        ++other;
}

RollCount &RollCount::operator+=(const RollCount &o)
{
    male += o.male;
    female += o.female;
    other += o.other;
    return *this;
}

QList<QStringList> MonthlyForm::summary() const
{
    // Sum gathers roll, totals and row days over any set of classes, so one class, one grade and
    // the whole school all get the same figures.
    struct Sum
    {
        RollCount roll;
        FormDayTotals t;
        int days = 0;
        void add(const FormClass &k)
        {
            roll += k.atEnd; // the roll at the month's end: a student who left is counted out
            const FormDayTotals own = k.totals();
            t.present += own.present;
            t.sick += own.sick;
            t.excused += own.excused;
            t.absent += own.absent;
            t.late += own.late;
            days += k.rowDays();
        }
        QStringList figures() const
        {
            QStringList cells;
            // The cell order must match the summary's columns: L, P, Jumlah Siswa, Hadir, Sakit,
            // Izin, Alpha, Terlambat.
            for (const int v : {roll.male, roll.female, roll.total(), t.present, t.sick, t.excused, t.absent, t.late})
                cells << QString::number(v);
            // Late students are already counted as present, so the absent share adds only sick,
            // excused and absent. Rows marked "-" count in days but in neither share, so the two
            // percentages can add up to less than 100. Example: 100 days, 90 present, 4 sick, 2
            // excused and 3 absent give 90% and 9%.
            return cells << FormReport::percentText(days > 0 ? 100.0 * t.present / days : 0.0)
                         << FormReport::percentText(days > 0 ? 100.0 * (t.sick + t.excused + t.absent) / days : 0.0);
        }
    };
    // Distinct grades, in order of first appearance; subtotal rows are written only when there is
    // more than one grade.
    QList<int> grades;
    for (const FormClass &k : classes) {
        if (!grades.contains(Promotion::gradeOf(k.name)))
            grades << Promotion::gradeOf(k.name);
    }
    const bool subtotals = grades.size() > 1;
    QList<QStringList> rows;
    Sum all;
    Sum grade;
    for (qsizetype i = 0; i < classes.size(); ++i) {
        const FormClass &k = classes.at(i);
        Sum own;
        own.add(k);
        all.add(k);
        grade.add(k);
        rows << QStringList{QString::number(i + 1), k.name, k.teacher.isEmpty() ? u"-"_s : k.teacher} + own.figures();
        const int g = Promotion::gradeOf(k.name);
        // A grade's subtotal closes when the next class has another grade or this is the last
        // class. This relies on read having sorted the classes so that each grade forms one run.
        if (subtotals && (i + 1 == classes.size() || Promotion::gradeOf(classes.at(i + 1).name) != g)) {
            rows << QStringList{QString(), g > 0 ? u"Jumlah kelas %1"_s.arg(g) : u"Jumlah kelas lain"_s, QString()} +
                        grade.figures();
            // Resets the running sum so the next grade starts from zero.
            grade = Sum();
        }
    }
    rows << QStringList{QString(), u"Jumlah"_s, QString()} + all.figures();
    return rows;
}

// The pointer to member lets one function sum any of the four roll fields, e.g.
// sum(&FormClass::left) adds every class's leavers.
RollCount MonthlyForm::sum(RollCount FormClass::*count) const
{
    RollCount all;
    for (const FormClass &k : classes)
        all += k.*count;
    return all;
}

QString movementText(const RollCount &atStart, const RollCount &joined, const RollCount &left, const RollCount &atEnd)
{
    // Shows each roll as its total, then males and females; students with no sex appear only in
    // the total.
    const auto bySex = [](const RollCount &r) { return u"%1 (L %2, P %3)"_s.arg(r.total()).arg(r.male).arg(r.female); };
    return u"Awal bulan %1   Masuk %2   Keluar %3   Akhir bulan %4"_s.arg(bySex(atStart), bySex(joined), bySex(left),
                                                                          bySex(atEnd));
}

QString MonthlyForm::monthTitle() const
{
    // Uses the Indonesian standalone month name in capitals: December 2026 gives "DESEMBER 2026".
    return QLocale(QLocale::Indonesian).standaloneMonthName(firstDay.month()).toUpper() + u' ' +
           QString::number(firstDay.year());
}

QString MonthlyForm::semesterTitle() const
{
    // July to December is the odd semester, January to June the even one.
    return firstDay.month() >= 7 ? u"Semester Ganjil (1)"_s : u"Semester Genap (2)"_s;
}

QString MonthlyForm::signatureLine(const QDate &signedOn) const
{
    const QString date = QLocale(QLocale::Indonesian).toString(signedOn, u"d MMMM yyyy"_s);
    // Without a place, the line is the date alone.
    return office.place.isEmpty() ? date : office.place + u", "_s + date;
}

QString noSuchClass(const QString &connectionName, const QString &className)
{
    QStringList names;
    // Every class name is listed in the error, so the user can choose one that exists.
    QSqlQuery q = SqlStatement::run(connectionName, u"SELECT namakelas FROM tkelas ORDER BY namakelas"_s);
    while (q.next())
        names << q.value(0).toString();
    if (names.isEmpty())
        return u"there is no class '%1'; the database has no classes yet (import a roster)"_s.arg(className);
    return u"there is no class '%1'; the classes are %2"_s.arg(className, names.join(u", "_s));
}

namespace MonthlyFormReader {

QString schoolYearOf(const QDate &month)
{
    return SchoolCalendar::schoolYearOf(month);
}

namespace {

// The enrolment year the form is of: the month's own, else the current one.
std::pair<int, QString> yearOf(const QString &c, const QDate &month)
{
    const QString name = schoolYearOf(month);
    if (const std::optional<int> year = SchoolYears::find(c, name))
        return {*year, name};
    // Falls back to the current enrolment year when the month's own year is not in the database,
    // and throws if neither exists.
    const std::optional<int> current = SchoolYears::current(c);
    if (!current)
        throw AppError(u"the database has no school year %1 and no current one"_s.arg(name));
    return {*current, SchoolYears::name(c, *current)};
}

// The effective days: the school's days of the month; in a month not over yet, those up to the
// last day with sheets (today's, once they are made).
QList<int> effectiveDays(const QString &c, const MonthlyForm &form, const QString &monthKey, const QDate &today)
{
    const QDate last = form.firstDay.addDays(form.days() - 1);
    // By default every day of the month counts. Only a month whose last day is today or later is
    // cut short; an invalid today skips the cut, so the whole month counts.
    int through = form.days();
    if (today.isValid() && today <= last) {
        through = 0;
        QSqlQuery q =
            SqlStatement::run(c, u"SELECT DISTINCT tgl FROM tabsenharian WHERE bulanthn = :b"_s, {{u"b"_s, monthKey}});
        while (q.next()) {
            const int day = q.value(0).toInt();
            // Sheets on a day off or outside the month do not extend the range, so a Saturday
            // sheet made by mistake does not count.
            if (day >= 1 && day <= form.days() && !form.isDayOff(day))
                through = qMax(through, day);
        }
        // Days before today count even without sheets, while today counts only once it has sheets.
        // Example: today is the 15th and sheets exist up to the 12th, so through is 14. On the
        // 1st, today.day() - 1 is 0, so only sheets count.
        if (today >= form.firstDay)
            through = qMax(through, today.day() - 1);
    }
    QList<int> days;
    // Days off inside the range are dropped, so the list holds only school days.
    for (int day = 1; day <= through; ++day) {
        if (!form.isDayOff(day))
            days << day;
    }
    return days;
}

struct DayRow
{
    bool present = false;
    bool sick = false;
    bool excused = false;
    bool absent = false;
    QString arrival;
    QString note;
};

struct Note
{
    int day;
    QString mark;
    QString text;
};

// Counts one row on one effective day, and the student's days rise whatever the mark. Present
// takes priority over the other flags, and a present row never adds a note. Otherwise the first
// set flag among sick, excused and absent decides the mark.
void count(const MonthlyForm &form, const DayRow &row, int day, FormStudent &student, FormDayTotals &dayTotals,
           QList<Note> &notes)
{
    ++student.days;
    QString &mark = student.marks[day - 1];
    if (row.present) {
        // Lateness is decided by the office's rule on the arrival string, turning H into T.
        const bool late = form.office.isLate(row.arrival);
        mark = late ? u"T"_s : u"H"_s;
        ++student.present;
        ++dayTotals.present;
        if (late) {
            ++student.late;
            ++dayTotals.late;
        }
        return;
    }
    if (row.sick) {
        mark = u"S"_s;
        ++student.sick;
        ++dayTotals.sick;
    } else if (row.excused) {
        mark = u"I"_s;
        ++student.excused;
        ++dayTotals.excused;
    } else if (row.absent) {
        mark = u"A"_s;
        ++student.absent;
        ++dayTotals.absent;
    } else {
        mark = u"-"_s;
    }
    // A note is kept only for a row that is not present and has non-blank trimmed text.
    if (!row.note.trimmed().isEmpty())
        notes.append({day, mark, row.note.trimmed()});
}

// The notes of a student, one a run of effective days with the same mark and note: "19–23 S: surat
// dokter" for an excuse over a week, "3 S: demam" for one day.
QStringList joinedNotes(QList<Note> notes, const QList<int> &effective)
{
    // Day rows arrive from the database in no set order, so the notes are sorted by day first.
    std::sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) { return a.day < b.day; });
    QStringList out;
    for (qsizetype i = 0; i < notes.size();) {
        qsizetype j = i;
        // A run continues while mark and text stay the same and the next note falls on the next
        // effective day. A weekend or holiday between two sick days therefore does not break it: S
        // on the 19th to 23rd gives "19–23 S: surat dokter".
        while (j + 1 < notes.size() && notes.at(j + 1).mark == notes.at(i).mark &&
               notes.at(j + 1).text == notes.at(i).text &&
               effective.indexOf(notes.at(j + 1).day) == effective.indexOf(notes.at(j).day) + 1)
            ++j;
        const QString days =
            j == i ? QString::number(notes.at(i).day) : u"%1\u2013%2"_s.arg(notes.at(i).day).arg(notes.at(j).day);
        out << u"%1 %2: %3"_s.arg(days, notes.at(i).mark, notes.at(i).text);
        i = j + 1;
    }
    return out;
}

} // namespace

// The steps run in a fixed order: the calendar first, then the effective days, the year, the
// students and roll, the day rows, the notes and finally the grade sort.
MonthlyForm read(const QString &c, const QDate &month, const QString &className, const QDate &today)
{
    MonthlyForm form;
    // Any date in the month is reduced to the month's first day.
    form.firstDay = QDate(month.year(), month.month(), 1);
    // The key's format depends on the database's language; it must match tabsenharian.bulanthn for
    // the day rows to be found.
    const QString monthKey = DatabaseLanguage::read(c).monthKey(form.firstDay);
    form.schoolName = SchoolIdentity::read(c).name;
    form.office = SchoolOffice::read(c);
    form.logo = SchoolLogo::read(c);
    form.final = SchoolCalendar::isFinal(c, form.firstDay);
    const QDate last = form.firstDay.addDays(form.days() - 1);
    const SchoolCalendar::SchoolDays schoolDays = SchoolCalendar::SchoolDays::read(c, form.firstDay, last);
    form.weekDays = schoolDays.weekDays();
    // Holidays and days off are kept separately, and a day can be in both maps.
    for (int day = 1; day <= form.days(); ++day) {
        const QDate d = form.firstDay.addDays(day - 1);
        if (const QString holiday = schoolDays.holidayName(d); !holiday.isEmpty())
            form.holidays.insert(day, holiday);
        if (const QString off = schoolDays.offBecause(d); !off.isEmpty())
            form.daysOff.insert(day, off);
    }
    // daysOff must be filled before this call, because effectiveDays asks form.isDayOff.
    form.effectiveDays = effectiveDays(c, form, monthKey, today);
    const auto [year, yearName] = yearOf(c, form.firstDay);
    form.schoolYear = yearName;

    // The class is checked before the students are queried, so a wrong name gets a list of the
    // existing classes instead of "no students".
    if (!className.isEmpty() &&
        !SqlStatement::scalar(c, u"SELECT 1 FROM tkelas WHERE namakelas = :k"_s, {{u"k"_s, className}}).isValid())
        throw AppError(noSuchClass(c, className));
    // y selects the enrolment year and b the final-month record; first and last bound the joined
    // and left dates, so someone who left on or before the first day is not on the form.
    QVariantMap bindings{{u"y"_s, year},
                         {u"b"_s, SchoolCalendar::monthOf(form.firstDay)},
                         {u"first"_s, form.firstDay.toString(Qt::ISODate)},
                         {u"last"_s, last.toString(Qt::ISODate)}};
    if (!className.isEmpty())
        bindings.insert(u"k"_s, className);
    const QString onlyClass = className.isEmpty() ? QString() : u" AND k.namakelas = :k"_s;
    // the class and teacher: a final month's as they were kept, else the enrolment's of its year
    QSqlQuery students = SqlStatement::run(
        c,
        u"SELECT p.kodeperiode, s.noinduk, coalesce(s.nisn, ''), s.nama, coalesce(s.jk, ''), k.namakelas, "
        "coalesce(CASE WHEN f.kodeperiode IS NOT NULL THEN f.walikelas ELSE w.walikelas END, ''), "
        "coalesce(CASE WHEN f.kodeperiode IS NOT NULL THEN f.nipwali ELSE w.nipwali END, ''), m.masuk, m.keluar "
        "FROM tperiode p JOIN tsiswa s ON s.kodesiswa = p.kodesiswa LEFT JOIN tbulanfinalkelas f ON f.bulan = :b "
        "AND f.kodeperiode = p.kodeperiode JOIN tkelas k ON k.kodekelas = coalesce(f.kodekelas, p.kodekelas) "
        "LEFT JOIN twalikelas w ON w.kodekelas = k.kodekelas AND w.kodethnpelajaran = p.kodethnpelajaran LEFT JOIN "
        "tmutasi m ON m.kodeperiode = p.kodeperiode "
        "WHERE p.kodethnpelajaran = :y AND (m.keluar IS NULL OR m.keluar > :first) AND (m.masuk IS NULL OR "
        "m.masuk <= :last)"_s +
            onlyClass + u" ORDER BY k.namakelas, s.nama, s.noinduk"_s,
        bindings);
    struct Roll
    {
        QDate joined;
        QDate left;
    };
    // Maps each kodeperiode to its class and student indices for the day-row pass. The indices
    // stay valid only because the classes are sorted after that pass.
    QHash<int, std::pair<qsizetype, qsizetype>> at; // kodeperiode -> class, student
    QHash<int, Roll> rollOf;
    while (students.next()) {
        const QString kelas = students.value(5).toString();
        // A new class starts whenever the name changes, which depends on the query's ORDER BY
        // k.namakelas.
        if (form.classes.isEmpty() || form.classes.constLast().name != kelas) {
            FormClass k;
            k.name = kelas;
            k.teacher = students.value(6).toString();
            k.teacherNip = students.value(7).toString();
            // One totals slot per day of the month, indexed by day - 1.
            k.days = QList<FormDayTotals>(form.days());
            form.classes.append(k);
        }
        FormClass &k = form.classes.last();
        FormStudent student;
        student.number = students.value(1).toString();
        student.nisn = students.value(2).toString();
        student.name = students.value(3).toString();
        student.gender = students.value(4).toString();
        student.marks = QStringList(form.days(), QString());
        // Days off are marked "L" up front. Day rows on days off are skipped later, so the L
        // stays.
        for (auto it = form.daysOff.cbegin(); it != form.daysOff.cend(); ++it)
            student.marks[it.key() - 1] = u"L"_s;
        const QDate joined = SchoolRoll::dateOf(students.value(8));
        const QDate left = SchoolRoll::dateOf(students.value(9));
        // A student who joined on the first day or earlier counts at the start; joining on 1
        // December counts in December's opening roll.
        if (joined.isValid() && joined > form.firstDay) {
            student.joined = joined;
            k.joined.add(student.gender);
        } else {
            k.atStart.add(student.gender);
        }
        // Only leaving within the month counts, because the query already excludes anyone who left
        // on or before the first day.
        if (left.isValid() && left <= last) {
            student.left = left;
            k.left.add(student.gender);
        }
        // The roll dates are kept per kodeperiode for the onRoll check of each day row.
        rollOf.insert(students.value(0).toInt(), {joined, left});
        k.students.append(student);
        at.insert(students.value(0).toInt(), {form.classes.size() - 1, k.students.size() - 1});
    }
    // Finishes the student query before the next query runs on the same connection.
    students.finish();
    for (FormClass &k : form.classes) {
        // the end is the start with those who joined and without those who left
        RollCount end = k.atStart;
        end += k.joined;
        end.male -= k.left.male;
        end.female -= k.left.female;
        end.other -= k.left.other;
        k.atEnd = end;
    }
    if (form.classes.isEmpty())
        throw AppError(className.isEmpty() ? u"the school year %1 has no students"_s.arg(yearName)
                                           : u"the class %1 has no students in %2"_s.arg(className, yearName));

    QHash<int, QList<Note>> notes;
    QSqlQuery rows = SqlStatement::run(c,
                                       u"SELECT h.kodeperiode, h.tgl, coalesce(h.masuk, 0), coalesce(h.sakit, 0), "
                                       "coalesce(h.izin, 0), coalesce(h.alpha, 0), coalesce(h.jam_masuk, ''), "
                                       "coalesce(h.ket, '') FROM tabsenharian h WHERE h.bulanthn = :b"_s,
                                       {{u"b"_s, monthKey}});
    while (rows.next()) {
        const int kodeperiode = rows.value(0).toInt();
        const auto where = at.constFind(kodeperiode);
        const int day = rows.value(1).toInt();
        // Skips rows of students not on this form (another year or class) and rows on days that
        // are not effective.
        if (where == at.cend() || !form.effectiveDays.contains(day))
            continue;
        const QDate date = form.firstDay.addDays(day - 1);
        const Roll roll = rollOf.value(kodeperiode);
        if (!SchoolRoll::onRoll(roll.joined, roll.left, date))
            continue; // not on the roll that day
        DayRow row;
        row.arrival = rows.value(6).toString().trimmed();
        // An arrival time alone makes the row present, even when masuk is 0.
        row.present = rows.value(2).toInt() == 1 || !row.arrival.isEmpty();
        row.sick = rows.value(3).toInt() == 1;
        row.excused = rows.value(4).toInt() == 1;
        row.absent = rows.value(5).toInt() == 1;
        row.note = rows.value(7).toString();
        FormClass &kelas = form.classes[where->first];
        // where->first is the class index and where->second the student index; the day's totals
        // slot is day - 1.
        count(form, row, day, kelas.students[where->second], kelas.days[day - 1], notes[kodeperiode]);
    }
    // Every student gets a notes list, empty if he has no notes; the joined note goes first and
    // the left note last, both as day/month.
    for (auto it = at.cbegin(); it != at.cend(); ++it) {
        FormStudent &s = form.classes[it->first].students[it->second];
        s.notes = joinedNotes(notes.value(it.key()), form.effectiveDays);
        if (s.joined.isValid())
            s.notes.prepend(u"masuk %1"_s.arg(s.joined.toString(u"d/M"_s)));
        if (s.left.isValid())
            s.notes.append(u"keluar %1"_s.arg(s.left.toString(u"d/M"_s)));
    }
    // grade by grade (VII before VIII before IX), then by name; classes without a grade last
    std::stable_sort(form.classes.begin(), form.classes.end(), [](const FormClass &a, const FormClass &b) {
        const int ga = Promotion::gradeOf(a.name);
        const int gb = Promotion::gradeOf(b.name);
        return (ga == 0 ? 99 : ga) < (gb == 0 ? 99 : gb);
    });
    return form;
}

} // namespace MonthlyFormReader
