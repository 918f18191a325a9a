// The pages of a class's day: Hari ini, and Izin/Sakit with its two forms.

#include "common/apperror.h"
#include "common/clock.h"
#include "common/excuses.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "web/schoolview.h"
#include "web/webapp.h"
#include "web/webpage.h"

#include <QDebug>

using namespace Qt::StringLiterals;
using namespace WebPage;

namespace {

// "Sakit" or "Izin", for the excuse's kind as the database names it.
QString kindShown(const QString &jenis)
{
    // Any value other than "sakit", including an empty one, is shown as Izin.
    return jenis == u"sakit"_s ? u"Sakit"_s : u"Izin"_s;
}

// Who recorded an excuse: the page's account, else the parent's SMS or the office.
QString recordedBy(const QString &by, const QString &source)
{
    // A non-empty by wins; otherwise a source of "sms" names the parent's SMS, and any other
    // source, empty included, gives "kantor".
    return !by.isEmpty() ? by : source == u"sms"_s ? u"SMS orang tua"_s : u"kantor"_s;
}

// Returns empty when the pupil has no excuse. For example, kind "sakit", note "demam", empty by
// and source "sms" give "Sakit: demam" followed by the small "dicatat oleh SMS orang tua".
QString excuseText(const SchoolView::Pupil &p)
{
    if (p.excuse.isEmpty())
        return {};
    QString text = kindShown(p.excuse);
    if (!p.note.isEmpty())
        text += u": "_s + escaped(p.note);
    return text + u" <small>(dicatat oleh %1)</small>"_s.arg(escaped(recordedBy(p.by, p.source)));
}

QString todayRows(const SchoolView::ClassDay &day)
{
    QList<QStringList> rows;
    int n = 0;
    for (const SchoolView::Pupil &p : day.pupils) {
        QString state;
        // Presence is tested first, so a pupil who arrived shows Hadir or Terlambat with the
        // arrival time even if an excuse is on record. The excuse shows only for pupils who are
        // absent.
        if (p.present())
            state = p.late ? u"<span class=\"late\">Terlambat %1</span>"_s.arg(escaped(p.arrival))
                           : u"<span class=\"here\">Hadir %1</span>"_s.arg(escaped(p.arrival));
        else if (!p.excuse.isEmpty())
            state = u"<span class=\"excused\">%1</span>"_s.arg(excuseText(p));
        else
            state = u"<span class=\"away\">Belum datang</span>"_s;
        // Rows are numbered from 1 in the order of day.pupils; the number, name and state text are
        // escaped or built from escaped parts.
        rows << QStringList{QString::number(++n), escaped(p.number), escaped(p.name), state};
    }
    return WebPage::table({u"No"_s, u"No. Induk"_s, u"Nama"_s, u"Keterangan"_s}, rows, u"today"_s);
}

} // namespace

WebResponse WebApp::today(const Visit &v)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    // When classOf refuses the visit, its own response is returned unchanged.
    if (!kelas)
        return refused;
    const QDate date = m_clock.now().date();
    const SchoolView::ClassDay day = SchoolView::classDay(v.connection, *kelas, date, SchoolOffice::read(v.connection));
    const QString live = u"<div id=\"live\" data-refresh=\"3\">%1%2</div>"_s.arg(
        dayCounts(day.present, day.late, day.sick, day.excused, day.notHere), todayRows(day));
    // With bagian=tabel in the query, only the live div (counts and table) is answered, with no
    // page around it.
    if (v.request.query.value(u"bagian"_s) == u"tabel"_s)
        return html(200, live); // the page's own refresh
    const QStringList mine = classesOf(v);
    QString body = u"<h1>Hari ini</h1><p>%1</p>"_s.arg(escaped(dayText(date)));
    // A day off adds a note, but the class's table is still shown.
    if (!day.dayOff.isEmpty())
        body += u"<p class=\"note\">Hari ini bukan hari sekolah (%1).</p>"_s.arg(escaped(day.dayOff));
    body += classChooser(u"/hari-ini"_s, mine, *kelas) + live;
    return page(v, u"Hari ini"_s, u"/hari-ini"_s, body, u"hadirama.js"_s);
}

WebResponse WebApp::excuses(const Visit &v)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate date = m_clock.now().date();
    const SchoolView::ClassDay day = SchoolView::classDay(v.connection, *kelas, date, SchoolOffice::read(v.connection));
    QString students;
    for (const SchoolView::Pupil &p : day.pupils)
        students +=
            u"<option value=\"%1\">%2 (%3)</option>"_s.arg(p.kodeperiode).arg(escaped(p.name), escaped(p.number));
    QString days;
    // Lists today and every day through MaxDaysAhead inclusive; if MaxDaysAhead were 7, that would
    // be eight options.
    for (int i = 0; i <= Excuses::MaxDaysAhead; ++i) {
        const QDate d = date.addDays(i);
        days += u"<option value=\"%1\">%2</option>"_s.arg(d.toString(Qt::ISODate), escaped(dayText(d)));
    }
    QList<QStringList> rows;
    for (int i = 0; i <= Excuses::MaxDaysAhead; ++i) {
        const QDate d = date.addDays(i);
        // Excuses are fetched per day for all classes and filtered here to the chosen class.
        for (const Excuses::Listed &e : Excuses::listFor(v.connection, d)) {
            if (e.kelas != *kelas)
                continue;
            // Each row's remove form posts the session's csrf, the class, the enrolment and the
            // ISO date, which is exactly what changeExcuse reads.
            const QString remove =
                u"<form method=\"post\" action=\"/izin/hapus\">%1%2%3%4<button type=\"submit\">Hapus</button></form>"_s
                    .arg(hidden(u"csrf"_s, v.session.csrf), hidden(u"kelas"_s, *kelas),
                         hidden(u"siswa"_s, QString::number(e.kodeperiode)),
                         hidden(u"tanggal"_s, d.toString(Qt::ISODate)));
            rows << QStringList{escaped(dayText(d)),
                                escaped(e.nama),
                                kindShown(e.jenis),
                                escaped(e.note) + (e.arrival.isEmpty()
                                                       ? QString()
                                                       : u" <small>(datang %1)</small>"_s.arg(escaped(e.arrival))),
                                escaped(recordedBy(e.by, e.sumber)),
                                remove};
        }
    }
    // pesan carries the outcome sent back by changeExcuse's redirect; it is cut to 300 characters
    // and escaped before it is shown.
    const QString message = v.request.query.value(u"pesan"_s);
    const QStringList mine = classesOf(v);
    QString body = u"<h1>Izin/Sakit</h1>"_s + classChooser(u"/izin"_s, mine, *kelas);
    if (!message.isEmpty())
        body += u"<p class=\"note\">%1</p>"_s.arg(escaped(message.left(300)));
    body += u"<form class=\"excuse\" method=\"post\" action=\"/izin\">%1%2"
            "<label>Siswa<select name=\"siswa\" required>%3</select></label>"
            "<label>Tanggal<select name=\"tanggal\">%4</select></label>"
            "<fieldset><legend>Keterangan</legend><label><input type=\"radio\" name=\"jenis\" value=\"sakit\" checked> "
            "Sakit</label><label><input type=\"radio\" name=\"jenis\" value=\"izin\"> Izin</label></fieldset>"
            "<label>Catatan<input name=\"catatan\" maxlength=\"255\"></label>"
            "<button type=\"submit\">Simpan</button></form>"_s.arg(hidden(u"csrf"_s, v.session.csrf),
                                                                   hidden(u"kelas"_s, *kelas), students, days);
    body += u"<h2>Izin dan sakit tercatat</h2>"_s;
    // Without any listed excuse, a sentence replaces the table.
    body +=
        rows.isEmpty()
            ? u"<p>Belum ada untuk hari ini dan 7 hari ke depan.</p>"_s
            : WebPage::table({u"Tanggal"_s, u"Nama"_s, u"Jenis"_s, u"Catatan"_s, u"Dicatat oleh"_s, QString()}, rows);
    return page(v, u"Izin/Sakit"_s, u"/izin"_s, body);
}

namespace {

// The student of the form, when he is in the class: his enrolment, else 0.
int pupilOf(const QString &connection, const QString &kelas, const QString &field)
{
    bool ok = false;
    const int kodeperiode = field.toInt(&ok);
    // Text that is not a number gives 0, and so does a number whose enrolment is not in this
    // class; 0 means "refuse".
    if (!ok)
        return 0;
    const QVariant in = SqlStatement::scalar(
        connection, u"select kodeperiode from qrdaftarsiswa where kodeperiode = :p and kelas = :k"_s,
        {{u"p"_s, kodeperiode}, {u"k"_s, kelas}});
    return in.isValid() && !in.isNull() ? kodeperiode : 0;
}

// The day of the form, when it is today or one of the next days an excuse may be given for.
QDate dayOf(const QString &field, const QDate &today)
{
    const QDate d = QDate::fromString(field, Qt::ISODate);
    // Yesterday, an unparsable text, or a day past today plus MaxDaysAhead gives an invalid QDate,
    // which the caller refuses; today and tomorrow pass.
    if (!d.isValid() || d < today || d > today.addDays(Excuses::MaxDaysAhead))
        return {};
    return d;
}

// Why the office's rule refuses an excuse on that day, in the teacher's words.
QString whyNot(const QString &connection, const QDate &date)
{
    // Checks run in order: a day off first, then a final month's recap, and otherwise a general
    // refusal.
    if (const QString off = SchoolCalendar::dayOff(connection, date); !off.isEmpty())
        return u"%1 bukan hari sekolah (%2)"_s.arg(dayText(date), off);
    if (SchoolCalendar::isFinal(connection, date))
        return u"rekap bulan %1 sudah final; hanya kantor yang dapat membukanya lagi"_s.arg(monthText(date));
    return u"hari itu tidak dapat diubah lagi"_s;
}

QString outcomeText(const Excuses::Outcome &outcome)
{
    switch (outcome.result) {
    // A first write and a repeat of the same excuse both report success.
    case Excuses::Outcome::Written:
    case Excuses::Outcome::Repeated:
        return u"Tersimpan."_s;
    case Excuses::Outcome::Waiting:
        return u"Tersimpan; masuk ke lembar hari itu begitu lembarnya dibuat."_s;
    case Excuses::Outcome::AlreadyPresent:
        return u"Tidak disimpan: siswa itu sudah datang pukul %1."_s.arg(outcome.arrival);
    case Excuses::Outcome::DayOff:
        return u"Tidak disimpan: hari itu bukan hari sekolah (%1)."_s.arg(outcome.dayOff);
    }
    // A result outside the cases above gives an empty message.
    return {};
}

} // namespace

// Both excuse forms: the class, the student and the day checked, then the change by the office's
// rule (Excuses::staffDays: a school day of a month not final) in one write, and the page again
// with what came of it.
WebResponse WebApp::changeExcuse(const Visit &v, bool remove)
{
    WebResponse refused;
    const std::optional<QString> kelas = classOf(v, &refused);
    if (!kelas)
        return refused;
    const QDate now = m_clock.now().date();
    // All fields are parsed first, then checked in order: student, then date, then kind, and the
    // kind only when adding.
    const int kodeperiode = pupilOf(v.connection, *kelas, v.request.form.value(u"siswa"_s));
    const QDate date = dayOf(v.request.form.value(u"tanggal"_s), now);
    const QString jenis = v.request.form.value(u"jenis"_s);
    if (kodeperiode == 0)
        return refusal(400, u"Siswa itu tidak ada di kelas ini."_s);
    if (!date.isValid())
        return refusal(400, u"Tanggal harus hari ini atau 7 hari ke depan."_s);
    if (!remove && jenis != u"sakit"_s && jenis != u"izin"_s)
        return refusal(400, u"Pilih Sakit atau Izin."_s);
    QString message;
    try {
        // staffDays throws an AppError when the office's rule refuses the day. An empty code marks
        // that refusal, which is logged and turned into the message. A non-empty code is rethrown.
        Excuses::staffDays(v.connection, date, date, now);
    } catch (const AppError &e) {
        if (!e.code().isEmpty())
            throw; // the database's failure, not the rule's
        qInfo().noquote() << "web:" << v.account.name << "refused an excuse on" << date.toString(Qt::ISODate) << "-"
                          << e.message();
        message = (remove ? u"Tidak dihapus: %1."_s : u"Tidak disimpan: %1."_s).arg(whyNot(v.connection, date));
    }
    // Only an unrefused change is written. Each call of the lambda opens and commits its own
    // WriteTransaction, and its returned text becomes the message.
    if (message.isEmpty()) {
        message = WriteTransaction::retrying([&] {
            WriteTransaction transaction(v.connection);
            QString done;
            if (remove) {
                // clear's result separates an actual removal from a date that had no excuse.
                done = Excuses::clear(v.connection, kodeperiode, date) ? u"Dihapus."_s : u"Tidak ada yang dihapus."_s;
            } else {
                done = outcomeText(Excuses::record(
                    v.connection, kodeperiode, date, jenis == u"sakit"_s ? Excuses::Kind::Sakit : Excuses::Kind::Izin,
                    v.request.form.value(u"catatan"_s), Excuses::Source::Staff, m_clock, v.account.name));
            }
            transaction.commit();
            return done;
        });
        qInfo().noquote() << "web:" << v.account.name << (remove ? "removed the excuse of" : "recorded an excuse for")
                          << kodeperiode << "on" << date.toString(Qt::ISODate);
    }
    // Both outcomes and refusals return to the excuses page, with the class and message
    // percent-encoded for its kelas and pesan fields.
    return redirect(u"/izin?kelas=%1&pesan=%2"_s.arg(WebPage::encoded(*kelas), WebPage::encoded(message)));
}
