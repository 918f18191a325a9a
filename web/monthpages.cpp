// The pages of the month and the school: Rekap with its PDF and XLSX, Peringatan and its
// thresholds, Sekolah.

#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/schoolidentity.h"
#include "web/schoolview.h"
#include "web/webapp.h"
#include "web/webpage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace WebPage;

namespace {

// The month the request names (bulan=yyyy-MM), this month when none or a month that cannot be.
QDate monthOf(const WebRequest &r, const QDate &today)
{
    const QDate asked = QDate::fromString(r.query.value(u"bulan"_s) + u"-01"_s, Qt::ISODate);
    const QDate first(today.year(), today.month(), 1);
    // The bulan value, of the form yyyy-MM, gets -01 appended to make the month's first day in ISO
    // form; a missing bulan leaves only -01, which is invalid. The asked month is kept only when
    // it parsed, is not after this month (first days compared) and its year is 2000 or later; a
    // future month, an earlier year or an unreadable value all fall back to this month's first
    // day.
    return asked.isValid() && asked <= first && asked.year() >= 2000 ? asked : first;
}

// A GET form back to action that carries bulan as yyyy-MM; a non-empty kelas rides along as a
// hidden field, so changing the month keeps the class. The warnings page passes no class.
QString monthChooser(const QString &action, const QDate &month, const QString &kelas)
{
    return u"<form class=\"chooser\" method=\"get\" action=\"%1\">%2<label>Bulan <input type=\"month\" name=\"bulan\" "
           "value=\"%3\"></label><button type=\"submit\">Buka</button></form>"_s.arg(
               action, kelas.isEmpty() ? QString() : hidden(u"kelas"_s, kelas), month.toString(u"yyyy-MM"_s));
}

} // namespace

// When classOf refuses the class, its refusal is returned unchanged. Otherwise the page shows one
// stacked bar per effective day, one table row per student, and links to the PDF and XLSX for the
// same class and month.
WebResponse WebApp::recap(const Visit &v)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate now = m_clock.now().date();
    const QDate month = monthOf(v.request, now);
    const MonthlyForm form = MonthlyFormReader::read(v.connection, month, *kelas, now);
    const QStringList mine = classesOf(v);
    QString body = u"<h1>Rekap %1</h1>"_s.arg(escaped(monthText(month)));
    body += classChooser(u"/rekap"_s, mine, *kelas, hidden(u"bulan"_s, month.toString(u"yyyy-MM"_s)));
    body += monthChooser(u"/rekap"_s, month, *kelas);
    if (form.classes.isEmpty()) {
        body += u"<p>Belum ada data bulan ini.</p>"_s;
        return page(v, u"Rekap"_s, u"/rekap"_s, body);
    }
    // The form was asked for this one class, so only its first entry is shown.
    const FormClass &c = form.classes.constFirst();
    QList<WebPage::Bar> bars;
    for (int day : form.effectiveDays) {
        const FormDayTotals &t = c.days.value(day - 1);
        // Days are 1-based and the list 0-based; QList::value gives a default-constructed total
        // for a day past the list's end. present includes the late arrivals, so the first segment
        // is the on-time count: 30 present with 4 late draw 26 and 4. The five values follow the
        // five labels below, in order.
        bars << WebPage::Bar{QString::number(day), {t.present - t.late, t.late, t.sick, t.excused, t.absent}};
    }
    body += WebPage::stackedBars(bars, {u"Hadir"_s, u"Terlambat"_s, u"Sakit"_s, u"Izin"_s, u"Alpha"_s});
    QList<QStringList> rows;
    int n = 0;
    for (const FormStudent &s : c.students)
        rows << QStringList{QString::number(++n),       escaped(s.name),
                            QString::number(s.present), QString::number(s.late),
                            QString::number(s.sick),    QString::number(s.excused),
                            QString::number(s.absent),  FormReport::percentText(s.percent())};
    body += WebPage::table(
        {u"No"_s, u"Nama"_s, u"Hadir"_s, u"Terlambat"_s, u"Sakit"_s, u"Izin"_s, u"Alpha"_s, u"% Hadir"_s}, rows);
    // The separator is written &amp; because the query goes inside an href attribute, and the
    // class is encoded so that spaces and symbols survive. recapFile reads both values back
    // through classOf and monthOf.
    const QString query = u"kelas=%1&amp;bulan=%2"_s.arg(WebPage::encoded(*kelas), month.toString(u"yyyy-MM"_s));
    body += u"<p class=\"downloads\"><a href=\"/rekap.pdf?%1\">Unduh PDF</a> <a href=\"/rekap.xlsx?%1\">Unduh XLSX</a>"
            "</p>"_s.arg(query);
    return page(v, u"Rekap"_s, u"/rekap"_s, body);
}

// The PDF or XLSX download for the same class and month as recap. FormReport::write puts the
// report on disk, and the whole file is then read back into the response body.
WebResponse WebApp::recapFile(const Visit &v, bool pdf)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate now = m_clock.now().date();
    const QDate month = monthOf(v.request, now);
    const MonthlyForm form = MonthlyFormReader::read(v.connection, month, *kelas, now);
    // written in a folder of this request's own, read back whole and gone with the folder
    const QTemporaryDir folder(QDir::tempPath() + u"/hadirama-web-XXXXXX"_s);
    const QString path = folder.filePath(pdf ? u"rekap.pdf"_s : u"rekap.xlsx"_s);
    if (!folder.isValid())
        throw AppError(u"the report's temporary folder cannot be made"_s);
    FormReport::write(form, pdf ? FormReport::Format::Pdf : FormReport::Format::Xlsx, now, path);
    QFile file(path);
    // A report that cannot be read back raises an AppError, which handle turns into a 503 page
    // instead of an empty download.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"the report %1 cannot be read back"_s.arg(path));
    WebResponse r;
    r.contentType = pdf ? "application/pdf" : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    r.body = file.readAll();
    QString name = u"Rekap-%1-%2.%3"_s.arg(*kelas, month.toString(u"yyyy-MM"_s), pdf ? u"pdf"_s : u"xlsx"_s);
    // Only ASCII letters, digits, dot, underscore and hyphen stay; every other character, spaces
    // and quotes included, becomes an underscore. A class named X IPA 1 therefore downloads as
    // Rekap-X_IPA_1-yyyy-MM.pdf, and nothing in the name can end the quoted filename early.
    name.replace(QRegularExpression(u"[^A-Za-z0-9._-]"_s), u"_"_s);
    r.headers.append({"Content-Disposition", u"attachment; filename=\"%1\""_s.arg(name).toUtf8()});
    return r;
}

WebResponse WebApp::warnings(const Visit &v)
{
    const QDate now = m_clock.now().date();
    const QDate month = monthOf(v.request, now);
    const SchoolView::Thresholds t = SchoolView::Thresholds::read(v.connection);
    QList<SchoolView::Warning> found;
    // An account that sees every class gets one form, read with an empty class. Any other account
    // gets one form per class of its own, and their warnings are appended in the order of its
    // class list.
    if (v.account.seesEveryClass()) {
        found = SchoolView::warnings(MonthlyFormReader::read(v.connection, month, {}, now), t);
    } else {
        for (const QString &kelas : v.account.classes)
            found += SchoolView::warnings(MonthlyFormReader::read(v.connection, month, kelas, now), t);
    }
    // Each .arg fills the lowest placeholder still left: the month text, then %2, %3 and %4. The %
    // right after %3 is a literal percent sign, because no digit follows it.
    QString body = u"<h1>Peringatan %1</h1><p>Siswa yang perlu diperhatikan: alpha %2 hari sekolah berturut-turut "
                   "atau lebih, kehadiran di bawah %3%, atau terlambat %4 kali atau lebih. Dihitung pada hari sekolah "
                   "saja; siswa yang sudah keluar tidak dihitung.</p>"_s.arg(escaped(monthText(month)))
                       .arg(t.absentInRow)
                       .arg(t.percentBelow)
                       .arg(t.lateTimes);
    body += monthChooser(u"/peringatan"_s, month, {});
    QList<QStringList> rows;
    for (const SchoolView::Warning &w : found)
        rows << QStringList{escaped(w.className), escaped(w.number), escaped(w.name), escaped(w.reasons.join(u"; "_s))};
    body += rows.isEmpty() ? u"<p>Tidak ada siswa yang melewati batas.</p>"_s
                           : WebPage::table({u"Kelas"_s, u"No. Induk"_s, u"Nama"_s, u"Alasan"_s}, rows);
    // Only the Kepala role sees this form, and saveThresholds refuses the POST from anyone else
    // too. Each input's min and max match the ranges Thresholds::valid checks. The csrf field is
    // what route compares on every POST.
    if (v.account.role == Accounts::Role::Kepala) {
        body += u"<h2>Batas peringatan</h2><form class=\"thresholds\" method=\"post\" action=\"/peringatan\">%1"
                "<label>Alpha berturut-turut (hari)<input name=\"alpha\" type=\"number\" min=\"1\" max=\"31\" "
                "value=\"%2\"></label><label>Kehadiran di bawah (%)<input name=\"persen\" type=\"number\" min=\"1\" "
                "max=\"100\" value=\"%3\"></label><label>Terlambat (kali)<input name=\"terlambat\" type=\"number\" "
                "min=\"1\" max=\"31\" value=\"%4\"></label><button type=\"submit\">Simpan batas</button></form>"_s
                    .arg(hidden(u"csrf"_s, v.session.csrf))
                    .arg(t.absentInRow)
                    .arg(t.percentBelow)
                    .arg(t.lateTimes);
    }
    return page(v, u"Peringatan"_s, u"/peringatan"_s, body);
}

WebResponse WebApp::saveThresholds(const Visit &v)
{
    if (v.account.role != Accounts::Role::Kepala)
        return refusal(403, u"Hanya kepala sekolah yang mengatur batas peringatan."_s);
    SchoolView::Thresholds t;
    // A missing or non-numeric field leaves its flag false, so bad input becomes a 400 before
    // anything is written. persen=0 parses but fails valid(), so it is refused the same way. On
    // success the redirect shows the warnings page, so a reload does not post again.
    bool a = false, p = false, l = false;
    t.absentInRow = v.request.form.value(u"alpha"_s).toInt(&a);
    t.percentBelow = v.request.form.value(u"persen"_s).toInt(&p);
    t.lateTimes = v.request.form.value(u"terlambat"_s).toInt(&l);
    if (!a || !p || !l || !t.valid())
        return refusal(400, u"Batas harus angka: alpha 1–31 hari, kehadiran 1–100%, terlambat 1–31 kali."_s);
    t.write(v.connection);
    return redirect(u"/peringatan"_s);
}

// This page is only for accounts that see every class. It shows one row per class with today's
// counts, the sum of all classes above the table, and a line of this month's daily attendance
// share up to yesterday.
WebResponse WebApp::school(const Visit &v)
{
    if (!v.account.seesEveryClass())
        return refusal(403, u"Halaman ini untuk kepala sekolah dan staf."_s);
    const QDate now = m_clock.now().date();
    const QList<SchoolView::ClassDay> classes =
        SchoolView::schoolDay(v.connection, now, SchoolOffice::read(v.connection));
    QList<QStringList> rows;
    SchoolView::ClassDay all;
    for (const SchoolView::ClassDay &c : classes) {
        // late is part of present, so it is not added again: 20 present (3 of them late), 1 sick,
        // 1 excused and 2 not here make 24 students.
        const int total = c.present + c.sick + c.excused + c.notHere;
        rows << QStringList{u"<a href=\"/hari-ini?kelas=%1\">%2</a>"_s.arg(WebPage::encoded(c.name), escaped(c.name)),
                            QString::number(total),
                            QString::number(c.present),
                            QString::number(c.late),
                            QString::number(c.sick),
                            QString::number(c.excused),
                            QString::number(c.notHere)};
        all.present += c.present;
        all.late += c.late;
        all.sick += c.sick;
        all.excused += c.excused;
        all.notHere += c.notHere;
    }
    QString body = u"<h1>Sekolah</h1><p>%1</p>"_s.arg(escaped(dayText(now))) +
                   dayCounts(all.present, all.late, all.sick, all.excused, all.notHere);
    body += WebPage::table(
        {u"Kelas"_s, u"Siswa"_s, u"Hadir"_s, u"Terlambat"_s, u"Sakit"_s, u"Izin"_s, u"Belum datang"_s}, rows);
    const MonthlyForm form = MonthlyFormReader::read(v.connection, QDate(now.year(), now.month(), 1), {}, now);
    QList<QPair<QString, double>> trend;
    for (int day : form.effectiveDays) {
        if (day >= now.day())
            break; // today is not over: its share is that of those marked so far
        // Late pupils count among the present, and the absent go in the denominator: 90 present, 5
        // sick, 3 excused and 2 absent give 90 of 100, which is 90.0.
        int present = 0, rowsOfDay = 0;
        for (const FormClass &c : form.classes) {
            const FormDayTotals &t = c.days.value(day - 1);
            present += t.present;
            rowsOfDay += t.present + t.sick + t.excused + t.absent;
        }
        // A day with no rows in any class is left out, which also keeps the division from dividing
        // by zero.
        if (rowsOfDay > 0)
            trend.append({QString::number(day), 100.0 * present / rowsOfDay});
    }
    body += u"<h2>Tren kehadiran %1</h2><p>Persentase hadir per hari sekolah, sampai kemarin.</p>"_s.arg(
        escaped(monthText(now)));
    body += trend.isEmpty() ? u"<p>Belum ada hari sekolah bulan ini.</p>"_s : WebPage::percentLine(trend);
    return page(v, u"Sekolah"_s, u"/sekolah"_s, body);
}
