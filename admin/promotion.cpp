/*
 * Plans and applies the move of a school year's classes into the next year. plan() counts each
 * class's current students in the source year and takes its next class from the office's choice or
 * from the grade in its name, using gradeOf and nextClass with Roman or Arabic numerals. Classes
 * it cannot place become problems. apply() refuses a plan that has problems; otherwise, in one
 * retried write transaction, it creates the year and any missing classes and enrols the students.
 */
#include "admin/promotion.h"

#include "admin/schoolyears.h"
#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"

#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace Promotion {

namespace {

// Index plus one is the grade, so Romans.at(grade) is the numeral of the next grade: "VII" is at
// 6, and at(7) is "VIII".
const QStringList Romans{u"I"_s,   u"II"_s,   u"III"_s, u"IV"_s, u"V"_s,  u"VI"_s,
                         u"VII"_s, u"VIII"_s, u"IX"_s,  u"X"_s,  u"XI"_s, u"XII"_s};

bool isLastGrade(int grade)
{
    return grade == 6 || grade == 9 || grade == 12;
}

} // namespace

namespace {
// a grade in Roman numerals as a word of its own ("VII A", "X IPA 1", "XII TAB 1") before
// Arabic digits, which may be the group's number
const QRegularExpression &romanGrade()
{
    // The \b boundaries take a numeral only as a whole word, so "VII A" and "X IPA 1" match;
    // "VIIA" does not, and it falls through to the Arabic digits.
    static const QRegularExpression roman(u"\\b(XII|XI|IX|X|VIII|VII|VI|IV|V|III|II|I)\\b"_s);
    return roman;
}
const QRegularExpression &arabicGrade()
{
    static const QRegularExpression arabic(u"([0-9]{1,2})"_s);
    return arabic;
}
} // namespace

int gradeOf(const QString &className)
{
    if (const QRegularExpressionMatch m = romanGrade().match(className); m.hasMatch())
        return int(Romans.indexOf(m.captured(1))) + 1;
    if (const QRegularExpressionMatch m = arabicGrade().match(className); m.hasMatch()) {
        const int grade = m.captured(1).toInt();
        return grade >= 1 && grade <= 12 ? grade : 0;
    }
    return 0;
}

// Only the matched numeral is replaced, so the rest of the name stays as written: "Kelas 7A"
// becomes "Kelas 8A". A grade of 6, 9 or 12 gives an empty string, and a name with no grade gives
// nullopt.
std::optional<QString> nextClass(const QString &className)
{
    const QRegularExpression &roman = romanGrade();
    const QRegularExpression &arabic = arabicGrade();
    if (const QRegularExpressionMatch m = roman.match(className); m.hasMatch()) {
        const int grade = int(Romans.indexOf(m.captured(1))) + 1;
        if (isLastGrade(grade))
            return QString();
        return QString(className).replace(m.capturedStart(1), m.capturedLength(1), Romans.at(grade));
    }
    if (const QRegularExpressionMatch m = arabic.match(className); m.hasMatch()) {
        const int grade = m.captured(1).toInt();
        // An Arabic number outside 1..12 counts as no grade, so the class becomes a problem in the
        // plan rather than leaving.
        if (grade < 1 || grade > 12)
            return std::nullopt;
        if (isLastGrade(grade))
            return QString();
        return QString(className).replace(m.capturedStart(1), m.capturedLength(1), QString::number(grade + 1));
    }
    return std::nullopt;
}

// Steps with a target class count as moving up, and those with an empty target count as leaving;
// together they cover every step.
int Plan::promoted() const
{
    int n = 0;
    for (const Step &s : steps)
        n += s.to.isEmpty() ? 0 : s.students;
    return n;
}

int Plan::leaving() const
{
    int n = 0;
    for (const Step &s : steps)
        n += s.to.isEmpty() ? s.students : 0;
    return n;
}

QString Plan::text() const
{
    QString out = u"from %1 to %2%3:\n"_s.arg(fromYear, toYear, newYear ? u" (a new school year)"_s : QString());
    for (const Step &s : steps) {
        if (s.to.isEmpty())
            out += u"  %1 -> leaves the school (%2 students)\n"_s.arg(s.from).arg(s.students);
        else
            out += u"  %1 -> %2%3 (%4 students)\n"_s.arg(s.from, s.to, s.newClass ? u" (new class)"_s : QString())
                       .arg(s.students);
    }
    out += u"%1 students move up, %2 leave"_s.arg(promoted()).arg(leaving());
    if (alreadyEnrolled > 0)
        out += u", %1 already enrolled in %2 stay as they are"_s.arg(alreadyEnrolled).arg(toYear);
    return out + u'\n';
}

Plan plan(const QString &c, const QString &fromYear, const QString &toYear, const QHash<QString, QString> &chosen)
{
    Plan plan;
    plan.fromYear = fromYear;
    plan.toYear = toYear;
    const std::optional<int> from = SchoolYears::find(c, fromYear);
    if (!from)
        throw AppError(u"the database has no school year %1"_s.arg(fromYear));
    const std::optional<int> to = SchoolYears::find(c, toYear);
    plan.newYear = !to;
    // Maps case-folded names to their stored spelling, so that a next class written "8a" reuses an
    // existing "8A" instead of being made new.
    QHash<QString, QString> known; // case-folded -> as written
    QSqlQuery classes = SqlStatement::run(c, u"SELECT namakelas FROM tkelas"_s);
    while (classes.next())
        known.insert(classes.value(0).toString().toCaseFolded(), classes.value(0).toString());
    classes.finish();
    QHash<QString, QString> chosenFolded;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        chosenFolded.insert(it.key().toCaseFolded(), it.value());
    // Works per class of the source year and skips students whose period has a mutasi with keluar
    // set. The third column counts those already enrolled in the target year. For 30 students with
    // 2 already enrolled, the step gets 28.
    QSqlQuery q = SqlStatement::run(
        c,
        u"SELECT k.namakelas, count(*), sum(CASE WHEN EXISTS (SELECT 1 FROM tperiode n "
        "WHERE n.kodesiswa = p.kodesiswa AND n.kodethnpelajaran = :to) THEN 1 ELSE 0 END) "
        "FROM tperiode p JOIN tkelas k ON k.kodekelas = p.kodekelas WHERE "
        "p.kodethnpelajaran = :from AND NOT EXISTS (SELECT 1 FROM tmutasi m WHERE m.kodeperiode = p.kodeperiode "
        "AND m.keluar IS NOT NULL) GROUP BY k.namakelas ORDER BY "
        "k.namakelas"_s,
        {{u"from"_s, *from}, {u"to"_s, to.value_or(-1)}});
    QStringList used;
    while (q.next()) {
        Step step;
        step.from = q.value(0).toString();
        step.students = q.value(1).toInt() - q.value(2).toInt();
        plan.alreadyEnrolled += q.value(2).toInt();
        used << step.from.toCaseFolded();
        // The office's choice wins over the derived next class; a blank choice trims to empty,
        // which makes the class leave.
        if (const auto own = chosenFolded.constFind(step.from.toCaseFolded()); own != chosenFolded.cend()) {
            step.to = own->trimmed();
        } else if (const std::optional<QString> next = nextClass(step.from)) {
            step.to = *next;
        } else {
            // The class gets no step, and apply() writes nothing while this problem stands.
            plan.problems << u"no next class for %1: give --map \"%1=NEXT\" or --leave \"%1\""_s.arg(step.from);
            continue;
        }
        if (!step.to.isEmpty()) {
            const auto it = known.constFind(step.to.toCaseFolded());
            step.newClass = it == known.cend();
            if (!step.newClass)
                step.to = *it;
        }
        plan.steps.append(step);
    }
    // A chosen class that had no step in the source year is reported, so a misspelt name in a
    // mapping is not silently ignored.
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        if (!used.contains(it.key().toCaseFolded()))
            plan.problems << u"%1 has no students in %2"_s.arg(it.key(), fromYear);
    }
    if (plan.steps.isEmpty() && plan.problems.isEmpty())
        plan.problems << u"%1 has no students"_s.arg(fromYear);
    return plan;
}

int apply(const QString &c, const Plan &plan)
{
    if (!plan.problems.isEmpty())
        throw AppError(plan.problems.join(u"; "_s));
    // enrolled is declared inside the lambda, so a retried attempt counts from zero again.
    const int written = WriteTransaction::retrying([&] {
        WriteTransaction transaction(c);
        const int from = *SchoolYears::find(c, plan.fromYear);
        const int to = SchoolYears::findOrCreate(c, plan.toYear);
        SqlStatement addClass(c, u"INSERT INTO tkelas (namakelas) VALUES (:nama) RETURNING kodekelas"_s);
        SqlStatement enrol(c,
                           u"INSERT INTO tperiode (kodesiswa, kodekelas, kodethnpelajaran) VALUES (:s, :kelas, :to)"_s);
        int enrolled = 0;
        for (const Step &step : plan.steps) {
            // A leaving class writes nothing; its students simply get no period in the target
            // year.
            if (step.to.isEmpty())
                continue;
            QVariant kelas =
                SqlStatement::scalar(c, u"SELECT kodekelas FROM tkelas WHERE namakelas = :k"_s, {{u"k"_s, step.to}});
            if (!kelas.isValid())
                kelas = addClass.execScalar({{u"nama"_s, step.to}});
            // Selects the same students the plan counted, so students already in the target year
            // are skipped. If the data changed after planning, the number enrolled can differ from
            // promoted().
            QSqlQuery q = SqlStatement::run(
                c,
                u"SELECT p.kodesiswa FROM tperiode p JOIN tkelas k ON k.kodekelas = p.kodekelas WHERE "
                "p.kodethnpelajaran = :from AND k.namakelas = :k AND NOT EXISTS (SELECT 1 FROM tmutasi m WHERE "
                "m.kodeperiode = p.kodeperiode AND m.keluar IS NOT NULL) AND NOT EXISTS (SELECT 1 FROM tperiode n "
                "WHERE "
                "n.kodesiswa = p.kodesiswa AND n.kodethnpelajaran = :to) ORDER BY p.kodeperiode"_s,
                {{u"to"_s, to}, {u"from"_s, from}, {u"k"_s, step.from}});
            QList<int> students;
            while (q.next())
                students << q.value(0).toInt();
            // All students are read and the query is finished before the inserts run on the same
            // connection.
            q.finish();
            for (const int kodesiswa : std::as_const(students)) {
                enrol.exec({{u"s"_s, kodesiswa}, {u"kelas"_s, kelas}, {u"to"_s, to}});
                ++enrolled;
            }
        }
        transaction.commit();
        return enrolled;
    });
    // Runs after the commit, over the two tables this write touched.
    DatabaseConnection::refreshStatistics(c, {u"tperiode"_s, u"tkelas"_s});
    return written;
}

} // namespace Promotion
