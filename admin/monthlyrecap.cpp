/*
 * Reads one month's attendance into a MonthlyRecap. readMarks builds each student's day marks,
 * first from the recap rows' day columns and then from the day sheets. readStudents takes names
 * and totals from the saved query QRHitungRekap and attaches those marks. read ties these steps
 * together, using the month key in the database's language. When the month yields no rows, read
 * either refuses an unknown class or falls back to a blank form of the current roll, and
 * parseMonth turns a month given as text into that month's first day.
 */
#include "admin/monthlyrecap.h"

#include "admin/monthlyform.h"

#include "common/apperror.h"
#include "common/databaselanguage.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Joins a student number and a class name with a tab, so the pairs ("1", "23A") and ("12", "3A")
// give different keys as long as neither part holds a tab; readMarks stores under this key and
// readStudents looks up with it.
QString key(const QString &number, const QString &className)
{
    return number + u'\t' + className;
}

// Always lists all 31 day columns, r.t1 to r.t31, whatever the month's length; readMarks reads
// only the first days() of them.
QString dayColumns()
{
    QStringList columns;
    for (int d = 1; d <= 31; ++d)
        columns << u"r.t%1"_s.arg(d);
    return columns.join(u", "_s);
}

// The joins from a sheet table to its enrolment, student and class; %1 is the alias of the table
// they hang on, "r" for tabsenrekap or "h" for tabsenharian.
const char EnrolmentJoins[] = "JOIN tperiode p ON p.kodeperiode = %1.kodeperiode "
                              "JOIN tsiswa s ON s.kodesiswa = p.kodesiswa "
                              "JOIN tkelas k ON k.kodekelas = p.kodekelas ";

} // namespace

namespace MonthlyRecapReader {

std::optional<QDate> parseMonth(const QString &text)
{
    static const QRegularExpression numeric(u"^([0-9]{4})-([0-9]{1,2})$"_s);
    static const QRegularExpression named(u"^(\\S+)-([0-9]{4})$"_s);
    const QString t = text.trimmed();
    // The numeric form is tried first: "2026-12" gives 2026-12-01, while "2026-13" builds an
    // invalid date and gives nullopt rather than rolling over.
    if (const QRegularExpressionMatch m = numeric.match(t); m.hasMatch()) {
        const QDate first(m.captured(1).toInt(), m.captured(2).toInt(), 1);
        return first.isValid() ? std::optional(first) : std::nullopt;
    }
    // Otherwise the whole trimmed text is compared, ignoring case, with the month key each
    // language builds for each month of the captured year, Indonesian before English; a text that
    // matches neither, such as a misspelt month, gives nullopt.
    const QRegularExpressionMatch m = named.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(2).toInt();
    for (const auto code : {DatabaseLanguage::Code::Indonesian, DatabaseLanguage::Code::English}) {
        const DatabaseLanguage language(code);
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            if (language.monthKey(first).compare(t, Qt::CaseInsensitive) == 0)
                return first;
        }
    }
    return std::nullopt;
}

namespace {

// A month without sheets (a school just imported, a month to come): the current school year's
// classes and students with empty days, a form to print and fill in by hand.
void readBlankForm(const QString &c, const QString &className, MonthlyRecap &recap)
{
    recap.blank = true;
    // The :kelas binding is added only when a class is given, matching the WHERE clause that is
    // appended only then.
    QVariantMap bindings;
    if (!className.isEmpty())
        bindings.insert(u"kelas"_s, className);
    QSqlQuery q = SqlStatement::run(c,
                                    u"SELECT d.noinduk, d.nama, d.kelas, y.namathnpelajaran FROM qrdaftarsiswa d "
                                    "JOIN tthnpelajaran y ON y.kodethnpelajaran = d.kodethnpelajaran"_s +
                                        (className.isEmpty() ? QString() : u" WHERE d.kelas = :kelas"_s) +
                                        u" ORDER BY d.kelas, d.nama, d.noinduk"_s,
                                    bindings);
    while (q.next()) {
        RecapStudent student;
        student.number = q.value(0).toString();
        student.name = q.value(1).toString();
        // Each student gets one empty mark per day of the month, e.g. 31 for December.
        student.marks = QStringList(recap.days(), QString());
        const QString kelas = q.value(2).toString();
        // Every row carries the school year, so the last row read sets it.
        recap.schoolYear = q.value(3).toString();
        // A new class starts whenever the class name changes from the row before, which relies on
        // ORDER BY d.kelas keeping a class's rows together.
        if (recap.classes.isEmpty() || recap.classes.constLast().name != kelas)
            recap.classes.append({kelas, {}});
        recap.classes.last().students.append(student);
    }
    // No rows at all means there is nothing even to print by hand, so the read fails with a
    // message naming the month and, if one was given, the class.
    if (recap.classes.isEmpty())
        throw AppError(
            className.isEmpty()
                ? u"no attendance is recorded for %1 and the current school year has no students"_s.arg(recap.monthKey)
                : u"no attendance of %1 is recorded for %2 and the class has no students this school "
                  "year"_s.arg(className, recap.monthKey));
}

// What a read asks for: the month, and the class or (empty) every class.
struct Selection
{
    // Holds :bulan, the month key, and :kelas only when one class is asked for.
    QVariantMap bindings;
    QString onlyClass; // the condition on the class name, appended to a query's WHERE
    // The month's length, which is the number of marks per student.
    int days = 0;
};

// The day marks of every student of the month: present from the recap row's day columns, the rest
// from the day sheets; and the school years the recap rows belong to.
QHash<QString, QStringList> readMarks(const QString &c, const Selection &selection, QStringList *years)
{
    const int days = selection.days;
    QHash<QString, QStringList> marks;
    // The first pass goes over the recap rows: columns 0 to 2 are number, class and school year,
    // so day d is column 2 + d, e.g. day 1 at column 3.
    QSqlQuery recapRows = SqlStatement::run(
        c,
        u"SELECT s.noinduk, k.namakelas, y.namathnpelajaran, %1 FROM tabsenrekap r "_s.arg(dayColumns()) +
            QString::fromLatin1(EnrolmentJoins).arg(u"r"_s) +
            u"JOIN tthnpelajaran y ON y.kodethnpelajaran = p.kodethnpelajaran "
            "WHERE r.bulanthn = :bulan"_s +
            selection.onlyClass,
        selection.bindings);
    while (recapRows.next()) {
        // A second recap row for the same number and class starts its marks afresh and so replaces
        // the first.
        QStringList &row = marks[key(recapRows.value(0).toString(), recapRows.value(1).toString())];
        row = QStringList(days, QString());
        for (int d = 1; d <= days; ++d) {
            // Only a day column holding 1 becomes "H"; any other value, null included, leaves the
            // day blank for the sheets to fill.
            if (recapRows.value(2 + d).toInt() == 1)
                row[d - 1] = u"H"_s;
        }
        // Collects each distinct school year once.
        if (!years->contains(recapRows.value(2).toString()))
            *years << recapRows.value(2).toString();
    }
    // The recap query is finished before the day-sheet query runs on the same connection.
    recapRows.finish();
    QSqlQuery dayRows = SqlStatement::run(c,
                                          u"SELECT s.noinduk, k.namakelas, h.tgl, h.sakit, h.izin, h.alpha "
                                          "FROM tabsenharian h "_s +
                                              QString::fromLatin1(EnrolmentJoins).arg(u"h"_s) +
                                              u"WHERE h.bulanthn = :bulan"_s + selection.onlyClass,
                                          selection.bindings);
    while (dayRows.next()) {
        const auto it = marks.find(key(dayRows.value(0).toString(), dayRows.value(1).toString()));
        const int day = dayRows.value(2).toInt();
        // A sheet row is skipped when its student has no recap row, when its day lies outside
        // 1..days, or when that day is already marked. So a day the recap row counts as present
        // stays "H" whatever its sheet says.
        if (it == marks.end() || day < 1 || day > days || !it->at(day - 1).isEmpty())
            continue;
        (*it)[day - 1] = dayRows.value(3).toInt() == 1   ? u"S"_s
                         : dayRows.value(4).toInt() == 1 ? u"I"_s
                         : dayRows.value(5).toInt() == 1 ? u"A"_s
                                                         : u"-"_s;
    }
    return marks;
}

// The rows and totals, as the saved query gives them, in its order (class, then name).
void readStudents(const QString &c, const QString &className, const Selection &selection,
                  const QHash<QString, QStringList> &marks, MonthlyRecap &recap)
{
    // Rows come in the saved query's order and are grouped into classes as readBlankForm does; the
    // class filter here is on skelas, the query's own column, rather than on the Selection's
    // k.namakelas.
    QSqlQuery q = SqlStatement::run(c,
                                    u"SELECT noinduk, nama, skelas, totalabsen, sakit, izin, alpha FROM QRHitungRekap "
                                    "WHERE bulanthn = :bulan"_s +
                                        (className.isEmpty() ? QString() : u" AND skelas = :kelas"_s),
                                    selection.bindings);
    while (q.next()) {
        RecapStudent student;
        student.number = q.value(0).toString();
        student.name = q.value(1).toString();
        const QString kelas = q.value(2).toString();
        // A student the recap rows gave no marks for gets a blank mark for each day.
        student.marks = marks.value(key(student.number, kelas), QStringList(selection.days, QString()));
        student.present = q.value(3).toInt();
        // The absence totals are read as numbers that may be fractional and are rounded, e.g. 2.5
        // becomes 3; the present count is taken as an integer directly.
        student.sick = qRound(q.value(4).toDouble());
        student.excused = qRound(q.value(5).toDouble());
        student.absent = qRound(q.value(6).toDouble());
        if (recap.classes.isEmpty() || recap.classes.constLast().name != kelas)
            recap.classes.append({kelas, {}});
        recap.classes.last().students.append(student);
    }
}

} // namespace

MonthlyRecap read(const QString &connectionName, const QDate &month, const QString &className)
{
    const QString &c = connectionName;
    MonthlyRecap recap;
    // Any day of the month is accepted and moved to its first day, e.g. 2026-12-17 becomes
    // 2026-12-01.
    recap.firstDay = QDate(month.year(), month.month(), 1);
    // The key is built in the database's language because every query below matches bulanthn
    // against it.
    recap.monthKey = DatabaseLanguage::read(c).monthKey(recap.firstDay);
    Selection selection;
    selection.days = recap.days();
    selection.bindings = {{u"bulan"_s, recap.monthKey}};
    if (!className.isEmpty()) {
        selection.bindings.insert(u"kelas"_s, className);
        selection.onlyClass = u" AND k.namakelas = :kelas"_s;
    }

    QStringList years;
    const QHash<QString, QStringList> marks = readMarks(c, selection, &years);
    // The years are sorted and joined, e.g. recap rows of 2026/2027 and 2025/2026 give "2025/2026,
    // 2026/2027".
    years.sort();
    recap.schoolYear = years.join(u", "_s);
    recap.schoolName = SchoolIdentity::read(connectionName).name;
    readStudents(c, className, selection, marks, recap);
    // With no rows at all, a named class that tkelas lacks is refused outright; otherwise the
    // month gets a blank form, whose own query sets schoolYear again from the roll.
    if (recap.classes.isEmpty()) {
        if (!className.isEmpty() &&
            !SqlStatement::scalar(c, u"SELECT 1 FROM tkelas WHERE namakelas = :kelas"_s, {{u"kelas"_s, className}})
                 .isValid())
            throw AppError(noSuchClass(c, className));
        readBlankForm(c, className, recap);
    }
    return recap;
}

} // namespace MonthlyRecapReader

QString MonthlyRecap::subtitle(const QString &className) const
{
    // This gives "Tahun Pelajaran 2026/2027" and the class label with five spaces between, and the
    // school's name and five spaces in front when a name is set.
    const QString line = u"Tahun Pelajaran %1     %2"_s.arg(schoolYear, ValueForms::classLabel(className));
    return schoolName.isEmpty() ? line : schoolName + u"     "_s + line;
}
