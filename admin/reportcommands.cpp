// The office's reports and forms: report, form, late, absent, semester, cards.

#include "admin/commandsupport.h"

#include "admin/databasebackup.h"
#include "admin/databasefile.h"
#include "admin/demoschool.h"
#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "admin/monthlyrecap.h"
#include "admin/officereports.h"
#include "admin/outputfile.h"
#include "admin/promotion.h"
#include "admin/recapreport.h"
#include "admin/rosterexport.h"
#include "admin/rosterfile.h"
#include "admin/schoollogo.h"
#include "admin/schoolroll.h"
#include "admin/schoolyears.h"
#include "admin/studentcards.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/transaction.h"
#include "common/valueforms.h"

#include <QFile>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace AdminCommands {

// Returns an empty string when the arguments will do, else the message. An explicit --format wins
// over the suffix, so "--format pdf -o recap.dat" passes while "-o recap.ods" alone fails.
QString checkReport(const Arguments &a)
{
    if (const QString error = checkMonth(u"report"_s, a.value(u"month"_s)); !error.isEmpty())
        return error;
    if (a.value(u"o"_s).isEmpty())
        return u"report needs -o FILE"_s;
    if (!a.value(u"format"_s).isEmpty() && !RecapReport::formatNamed(a.value(u"format"_s)))
        return u"--format takes csv, xlsx or pdf, not '%1'"_s.arg(a.value(u"format"_s));
    if (a.value(u"format"_s).isEmpty() && !RecapReport::formatOf(a.value(u"o"_s)))
        return u"give --format csv, xlsx or pdf, or a FILE ending in one of them"_s;
    return {};
}

QString checkForm(const Arguments &a)
{
    if (const QString error = checkMonth(u"form"_s, a.value(u"month"_s)); !error.isEmpty())
        return error;
    // --reopen writes no form, so it refuses -o and --final and skips the file checks below.
    if (a.isSet(u"reopen"_s) && (a.isSet(u"final"_s) || !a.value(u"o"_s).isEmpty()))
        return u"--reopen goes alone with --month: it writes no form"_s;
    if (a.isSet(u"reopen"_s))
        return {};
    // Also fails when -o is missing, since an empty value ends in neither suffix.
    if (!a.value(u"o"_s).endsWith(u".pdf"_s, Qt::CaseInsensitive) &&
        !a.value(u"o"_s).endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return u"form needs -o FILE.pdf or -o FILE.xlsx"_s;
    if (!a.value(u"signed"_s).isEmpty() && !isDate(a.value(u"signed"_s)))
        return notADate(a.value(u"signed"_s));
    return {};
}

QString checkLate(const Arguments &a)
{
    if (const QString error = checkMonth(u"late"_s, a.value(u"month"_s)); !error.isEmpty())
        return error;
    // -o is optional here: an empty value skips the suffix test.
    if (!a.value(u"o"_s).isEmpty() && !a.value(u"o"_s).endsWith(u".csv"_s, Qt::CaseInsensitive))
        return u"late writes -o FILE.csv (without -o it prints the list)"_s;
    return {};
}

// Both --date and -o are optional; a given date must parse and a given file must end in .pdf or
// .txt.
QString checkAbsent(const Arguments &a)
{
    if (!a.value(u"date"_s).isEmpty() && !isDate(a.value(u"date"_s)))
        return notADate(a.value(u"date"_s));
    if (!a.value(u"o"_s).isEmpty() && !a.value(u"o"_s).endsWith(u".pdf"_s, Qt::CaseInsensitive) &&
        !a.value(u"o"_s).endsWith(u".txt"_s, Qt::CaseInsensitive))
        return u"absent writes -o FILE.pdf or FILE.txt (without -o it prints the list)"_s;
    return {};
}

QString checkSemester(const Arguments &a)
{
    if (a.value(u"year"_s).isEmpty())
        return u"semester needs --year, e.g. --year 2026/2027"_s;
    // Compared as strings, so only exactly "1" or "2" pass; "01" fails.
    if (a.value(u"semester"_s) != u"1"_s && a.value(u"semester"_s) != u"2"_s)
        return u"semester needs --semester 1 (July to December) or 2 (January to June)"_s;
    if (!a.value(u"o"_s).endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return u"semester needs -o FILE.xlsx"_s;
    return checkYear(a.value(u"year"_s));
}

QString checkCards(const Arguments &a)
{
    if (const QString error = checkYear(a.value(u"year"_s)); !error.isEmpty())
        return error;
    if (!a.value(u"o"_s).endsWith(u".pdf"_s, Qt::CaseInsensitive))
        return u"cards needs -o FILE.pdf"_s;
    return {};
}

int form(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    // parseMonth's result is dereferenced unchecked, so the month must already have passed
    // checkForm.
    const QDate month = *MonthlyRecapReader::parseMonth(a.value(u"month"_s));
    // lastDay is month moved forward by daysInMonth() - 1 days, 29 days for a 30-day month.
    const QDate lastDay = month.addDays(month.daysInMonth() - 1);
    const QDate today = clock.now().date();
    // Without --signed the form is signed today, but never after the month's last day: a form
    // written after the month ends carries that last day.
    const QDate signedOn = !a.value(u"signed"_s).isEmpty() ? ValueForms::isoDate(a.value(u"signed"_s))
                                                           : (today < lastDay ? today : lastDay);
    if (a.isSet(u"reopen"_s)) {
        // The lambda's bool comes back from retrying: false means the month was not final, which
        // is reported as an error.
        const bool was = WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            const bool reopened = SchoolCalendar::reopen(connection, month);
            transaction.commit();
            return reopened;
        });
        if (!was)
            throw AppError(u"%1 is not final; nothing to reopen"_s.arg(SchoolCalendar::monthName(month)));
        // After a reopen the command stops here: no form is read or written.
        c.out << SchoolCalendar::monthName(month)
              << " is open again: its days may be changed; make it final again with --final\n";
        return 0;
    }
    if (a.isSet(u"final"_s)) {
        // Refused on the last day itself too, since only a later day passes; once final, the form
        // is written below like any other.
        if (today <= lastDay)
            throw AppError(u"%1 is not over yet: a month is made final once its last day has passed"_s.arg(
                QLocale(QLocale::Indonesian).standaloneMonthName(month.month()).toUpper() + u' ' +
                QString::number(month.year())));
        WriteTransaction::retrying([&] {
            WriteTransaction transaction(connection);
            // makeFinal is given the current time, not only the date.
            SchoolCalendar::makeFinal(connection, month, clock.now());
            transaction.commit();
            return 0;
        });
    }
    const MonthlyForm read = MonthlyFormReader::read(connection, month, a.value(u"class"_s), today);
    // Only the .pdf suffix picks Pdf; every other -o is written as XLSX.
    FormReport::write(read,
                      a.value(u"o"_s).endsWith(u".pdf"_s, Qt::CaseInsensitive) ? FormReport::Format::Pdf
                                                                               : FormReport::Format::Xlsx,
                      signedOn, a.value(u"o"_s));
    // Counts the students of every class read, for the summary line.
    qsizetype students = 0;
    for (const FormClass &k : read.classes)
        students += k.students.size();
    c.out << "wrote the form of " << read.monthTitle() << " (" << read.classes.size()
          << (read.classes.size() == 1 ? " class, " : " classes, ") << students << " students, "
          << read.effectiveDays.size() << " effective days" << (read.final ? ", final" : "") << ") to "
          << a.value(u"o"_s) << '\n';
    return 0;
}

int late(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const QList<LateStudent> list =
        Lateness::read(connection, *MonthlyRecapReader::parseMonth(a.value(u"month"_s)), a.value(u"class"_s));
    // Without -o the list goes to the output as text, with SchoolOffice::read passed to
    // Lateness::text.
    if (a.value(u"o"_s).isEmpty()) {
        c.out << Lateness::text(list, SchoolOffice::read(connection));
        return 0;
    }
    // With -o the same list goes to a CSV file instead.
    Lateness::writeCsv(list, a.value(u"o"_s));
    c.out << "wrote " << list.size() << " students who came late to " << a.value(u"o"_s) << '\n';
    return 0;
}

int absent(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    const Clock &clock = c.clock;
    // The date defaults to today, and today is passed to read separately as well.
    const QDate date = a.value(u"date"_s).isEmpty() ? clock.now().date() : ValueForms::isoDate(a.value(u"date"_s));
    const AbsenteeList list = Absentees::read(connection, date, a.value(u"class"_s), clock.now().date());
    if (a.value(u"o"_s).isEmpty()) {
        c.out << list.text();
        return 0;
    }
    // Anything not ending in .pdf is written as text.
    if (a.value(u"o"_s).endsWith(u".pdf"_s, Qt::CaseInsensitive)) {
        Absentees::writePdf(list, a.value(u"o"_s));
    } else {
        // The text is written into writeOutputFile's partial file; the error names the final path
        // the user gave.
        writeOutputFile(a.value(u"o"_s), [&](const QString &partial) {
            QFile file(partial);
            const QByteArray bytes = list.text().toUtf8();
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
                throw AppError(u"cannot write %1: %2"_s.arg(a.value(u"o"_s), file.errorString()));
        });
    }
    c.out << "wrote the absentees of " << date.toString(Qt::ISODate) << " to " << a.value(u"o"_s) << '\n';
    return 0;
}

int semester(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    // 1 is labelled ganjil in the title, any other number genap.
    const int number = a.value(u"semester"_s).toInt();
    const QList<SemesterRow> rows = SemesterTotals::read(connection, a.value(u"year"_s), number);
    // The semester's first and last day, printed in the sheet's title.
    const auto [from, to] = SemesterTotals::range(a.value(u"year"_s), number);
    SemesterTotals::writeXlsx(rows,
                              u"Rekap kehadiran semester %1 (%2) tahun pelajaran %3, %4 s.d. %5"_s.arg(
                                  a.value(u"semester"_s), number == 1 ? u"ganjil"_s : u"genap"_s, a.value(u"year"_s),
                                  from.toString(Qt::ISODate), to.toString(Qt::ISODate)),
                              a.value(u"o"_s));
    c.out << "wrote the totals of semester " << number << " of " << a.value(u"year"_s) << " (" << rows.size()
          << " students) to " << a.value(u"o"_s) << '\n';
    return 0;
}

int cards(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    // Without --year the current year is used; either way a missing year stops the command before
    // any card is selected.
    const std::optional<int> year = a.value(u"year"_s).isEmpty() ? SchoolYears::current(connection)
                                                                 : SchoolYears::find(connection, a.value(u"year"_s));
    if (!year)
        throw AppError(a.value(u"year"_s).isEmpty() ? u"the database has no current school year; name one with --year"_s
                                                    : u"the database has no school year %1"_s.arg(a.value(u"year"_s)));
    const QList<StudentCards::Card> chosen =
        StudentCards::select(connection, *year, a.value(u"class"_s), a.values(u"number"_s));
    // --qr is passed to sheetFor together with the year.
    StudentCards::writePdf(chosen, StudentCards::sheetFor(connection, *year, a.isSet(u"qr"_s)), a.value(u"o"_s));
    // Rounded up to whole pages; no cards give no pages.
    const qsizetype pages = (chosen.size() + StudentCards::CardsPerPage - 1) / StudentCards::CardsPerPage;
    c.out << "wrote " << chosen.size() << (chosen.size() == 1 ? " card" : " cards") << " on " << pages
          << (pages == 1 ? " page" : " pages") << " to " << a.value(u"o"_s) << '\n';
    return 0;
}

int report(const Context &c, const Arguments &a)
{
    const QString &connection = c.connection;
    // --format wins over the suffix of -o; both dereferences rely on checkReport's tests.
    const RecapReport::Format format = a.value(u"format"_s).isEmpty() ? *RecapReport::formatOf(a.value(u"o"_s))
                                                                      : *RecapReport::formatNamed(a.value(u"format"_s));
    const MonthlyRecap recap =
        MonthlyRecapReader::read(connection, *MonthlyRecapReader::parseMonth(a.value(u"month"_s)), a.value(u"class"_s));
    RecapReport::write(recap, format, a.value(u"o"_s));
    qsizetype students = 0;
    // This c is the class and hides the Context only inside the loop.
    for (const RecapClass &c : recap.classes)
        students += c.students.size();
    // The blank note goes out before the summary line.
    if (recap.blank)
        c.out << "no attendance is recorded for " << recap.monthKey << " yet: a blank form\n";
    c.out << "wrote the recap of " << recap.monthKey << " (" << recap.classes.size()
          << (recap.classes.size() == 1 ? " class, " : " classes, ") << students
          << (students == 1 ? " student) to " : " students) to ") << a.value(u"o"_s) << '\n';
    return 0;
}

} // namespace AdminCommands
