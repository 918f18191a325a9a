#include "admin/monthlyform.h"

#include "admin/formreport.h"
#include "admin/schoolyears.h"
#include "common/apperror.h"
#include "common/databaselanguage.h"
#include "common/schoolcalendar.h"
#include "common/sqlstatement.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;

int FormClass::count(const QString &gender) const
{
    return int(
        std::count_if(students.cbegin(), students.cend(), [&](const FormStudent &s) { return s.gender == gender; }));
}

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

double FormClass::percent() const
{
    int days = 0;
    int present = 0;
    for (const FormStudent &s : students) {
        days += s.days;
        present += s.present;
    }
    return days > 0 ? 100.0 * present / days : 0.0;
}

QList<QStringList> MonthlyForm::summary() const
{
    QList<QStringList> rows;
    int male = 0, female = 0, students = 0, days = 0;
    FormDayTotals all;
    const auto figures = [](int l, int p, qsizetype n, const FormDayTotals &t, double percent) {
        QStringList cells;
        for (const qsizetype v : {qsizetype(l), qsizetype(p), n, qsizetype(t.present), qsizetype(t.sick),
                                  qsizetype(t.excused), qsizetype(t.absent), qsizetype(t.late)})
            cells << QString::number(v);
        return cells << FormReport::percentText(percent);
    };
    for (qsizetype i = 0; i < classes.size(); ++i) {
        const FormClass &k = classes.at(i);
        const FormDayTotals t = k.totals();
        for (const FormStudent &s : k.students)
            days += s.days;
        male += k.count(u"L"_s);
        female += k.count(u"P"_s);
        students += int(k.students.size());
        all.present += t.present;
        all.sick += t.sick;
        all.excused += t.excused;
        all.absent += t.absent;
        all.late += t.late;
        rows << QStringList{QString::number(i + 1), k.name, k.teacher.isEmpty() ? u"-"_s : k.teacher} +
                    figures(k.count(u"L"_s), k.count(u"P"_s), k.students.size(), t, k.percent());
    }
    rows << QStringList{QString(), u"Jumlah"_s, QString()} +
                figures(male, female, students, all, days > 0 ? 100.0 * all.present / days : 0.0);
    return rows;
}

QString MonthlyForm::monthTitle() const
{
    return QLocale(QLocale::Indonesian).standaloneMonthName(firstDay.month()).toUpper() + u' ' +
           QString::number(firstDay.year());
}

QString MonthlyForm::semesterTitle() const
{
    return firstDay.month() >= 7 ? u"Semester Ganjil (1)"_s : u"Semester Genap (2)"_s;
}

QString MonthlyForm::signatureLine(const QDate &signedOn) const
{
    const QString date = QLocale(QLocale::Indonesian).toString(signedOn, u"d MMMM yyyy"_s);
    return office.place.isEmpty() ? date : office.place + u", "_s + date;
}

QString noSuchClass(const QString &connectionName, const QString &className)
{
    QStringList names;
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
    const int first = month.month() >= 7 ? month.year() : month.year() - 1;
    return u"%1/%2"_s.arg(first).arg(first + 1);
}

namespace {

// The enrolment year the form is of: the month's own, else the current one.
std::pair<int, QString> yearOf(const QString &c, const QDate &month)
{
    const QString name = schoolYearOf(month);
    if (const std::optional<int> year = SchoolYears::find(c, name))
        return {*year, name};
    const std::optional<int> current = SchoolYears::current(c);
    if (!current)
        throw AppError(u"the database has no school year %1 and no current one"_s.arg(name));
    return {*current, SchoolYears::name(c, *current)};
}

// The effective days: the days with sheets that are not holidays; a month without sheets yet,
// Monday to Saturday without the holidays.
QList<int> effectiveDays(const QString &c, const MonthlyForm &form, const QString &monthKey)
{
    QList<int> days;
    QSqlQuery q = SqlStatement::run(c, u"SELECT DISTINCT tgl FROM tabsenharian WHERE bulanthn = :b ORDER BY tgl"_s,
                                    {{u"b"_s, monthKey}});
    while (q.next()) {
        const int day = q.value(0).toInt();
        if (day >= 1 && day <= form.days() && !form.holidays.contains(day))
            days << day;
    }
    if (!days.isEmpty())
        return days;
    for (int day = 1; day <= form.days(); ++day) {
        if (form.firstDay.addDays(day - 1).dayOfWeek() != Qt::Sunday && !form.holidays.contains(day))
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

void count(const MonthlyForm &form, const DayRow &row, int day, FormStudent &student, FormDayTotals &dayTotals)
{
    ++student.days;
    QString &mark = student.marks[day - 1];
    if (row.present) {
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
    if (!row.note.trimmed().isEmpty())
        student.notes << u"%1 %2: %3"_s.arg(day).arg(mark, row.note.trimmed());
}

} // namespace

MonthlyForm read(const QString &c, const QDate &month, const QString &className)
{
    MonthlyForm form;
    form.firstDay = QDate(month.year(), month.month(), 1);
    const QString monthKey = DatabaseLanguage::read(c).monthKey(form.firstDay);
    form.schoolName = SchoolIdentity::read(c).name;
    form.office = SchoolOffice::read(c);
    form.final = SchoolCalendar::isFinal(c, form.firstDay);
    const QDate last = form.firstDay.addDays(form.days() - 1);
    for (const SchoolCalendar::Holiday &h : SchoolCalendar::holidays(c, form.firstDay, last)) {
        for (QDate d = qMax(h.from, form.firstDay); d <= qMin(h.to, last); d = d.addDays(1))
            form.holidays.insert(d.day(), h.name);
    }
    form.effectiveDays = effectiveDays(c, form, monthKey);
    const auto [year, yearName] = yearOf(c, form.firstDay);
    form.schoolYear = yearName;

    if (!className.isEmpty() &&
        !SqlStatement::scalar(c, u"SELECT 1 FROM tkelas WHERE namakelas = :k"_s, {{u"k"_s, className}}).isValid())
        throw AppError(noSuchClass(c, className));
    QVariantMap bindings{{u"y"_s, year}};
    if (!className.isEmpty())
        bindings.insert(u"k"_s, className);
    const QString onlyClass = className.isEmpty() ? QString() : u" AND k.namakelas = :k"_s;
    QSqlQuery students = SqlStatement::run(
        c,
        u"SELECT p.kodeperiode, s.noinduk, coalesce(s.nisn, ''), s.nama, coalesce(s.jk, ''), k.namakelas, "
        "coalesce(k.walikelas, ''), coalesce(k.nipwali, '') FROM tperiode p JOIN tsiswa s ON s.kodesiswa = "
        "p.kodesiswa JOIN tkelas k ON k.kodekelas = p.kodekelas WHERE p.kodethnpelajaran = :y"_s +
            onlyClass + u" ORDER BY k.namakelas, s.nama, s.noinduk"_s,
        bindings);
    QHash<int, std::pair<qsizetype, qsizetype>> at; // kodeperiode -> class, student
    while (students.next()) {
        const QString kelas = students.value(5).toString();
        if (form.classes.isEmpty() || form.classes.constLast().name != kelas)
            form.classes.append({kelas,
                                 students.value(6).toString(),
                                 students.value(7).toString(),
                                 {},
                                 QList<FormDayTotals>(form.days())});
        FormStudent student;
        student.number = students.value(1).toString();
        student.nisn = students.value(2).toString();
        student.name = students.value(3).toString();
        student.gender = students.value(4).toString();
        student.marks = QStringList(form.days(), QString());
        for (auto it = form.holidays.cbegin(); it != form.holidays.cend(); ++it)
            student.marks[it.key() - 1] = u"L"_s;
        form.classes.last().students.append(student);
        at.insert(students.value(0).toInt(), {form.classes.size() - 1, form.classes.constLast().students.size() - 1});
    }
    students.finish();
    if (form.classes.isEmpty())
        throw AppError(className.isEmpty() ? u"the school year %1 has no students"_s.arg(yearName)
                                           : u"the class %1 has no students in %2"_s.arg(className, yearName));

    QSqlQuery rows = SqlStatement::run(c,
                                       u"SELECT h.kodeperiode, h.tgl, coalesce(h.masuk, 0), coalesce(h.sakit, 0), "
                                       "coalesce(h.izin, 0), coalesce(h.alpha, 0), coalesce(h.jam_masuk, ''), "
                                       "coalesce(h.ket, '') FROM tabsenharian h WHERE h.bulanthn = :b"_s,
                                       {{u"b"_s, monthKey}});
    while (rows.next()) {
        const auto where = at.constFind(rows.value(0).toInt());
        const int day = rows.value(1).toInt();
        if (where == at.cend() || !form.effectiveDays.contains(day))
            continue;
        DayRow row;
        row.arrival = rows.value(6).toString().trimmed();
        row.present = rows.value(2).toInt() == 1 || !row.arrival.isEmpty();
        row.sick = rows.value(3).toInt() == 1;
        row.excused = rows.value(4).toInt() == 1;
        row.absent = rows.value(5).toInt() == 1;
        row.note = rows.value(7).toString();
        FormClass &kelas = form.classes[where->first];
        count(form, row, day, kelas.students[where->second], kelas.days[day - 1]);
    }
    for (FormClass &kelas : form.classes) {
        for (FormStudent &s : kelas.students) {
            std::sort(s.notes.begin(), s.notes.end(), [](const QString &a, const QString &b) {
                return a.section(u' ', 0, 0).toInt() < b.section(u' ', 0, 0).toInt();
            });
        }
    }
    return form;
}

} // namespace MonthlyFormReader
