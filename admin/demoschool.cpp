#include "demoschool.h"

#include "apperror.h"
#include "clock.h"
#include "transaction.h"
#include "valueforms.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

const char *const FirstNames[] = {
    "Adi",   "Ayu",     "Bagus", "Citra",  "Dewi",  "Dimas", "Eka",  "Fajar",  "Fitri", "Galih", "Hana",
    "Indra", "Intan",   "Joko",  "Kartika", "Lestari", "Made", "Nanda", "Nur",   "Putri", "Rahmat", "Rina",
    "Rizky", "Sari",    "Siti",  "Teguh",  "Utami", "Wahyu", "Wulan", "Yoga",  "Yusuf", "Zahra"};
const char *const LastNames[] = {
    "Pratama",  "Saputra", "Wijaya",  "Lestari", "Hidayat", "Kusuma",  "Setiawan", "Nugroho", "Rahmawati",
    "Permata",  "Santoso", "Purnama", "Suryadi", "Anggraini", "Utomo", "Maharani", "Firmansyah", "Ramadhan"};
const char *const Classes[] = {"VII A", "VII B", "VIII A", "VIII B", "IX A", "IX B"};

void exec(QSqlQuery &q)
{
    if (!q.exec())
        throw AppError(q.lastError().text());
}

void exec(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw AppError(q.lastError().text());
}

void prepare(QSqlQuery &q, const QString &sql)
{
    if (!q.prepare(sql))
        throw AppError(q.lastError().text());
}

// The school year (July to June) that holds date, e.g. "2026/2027".
QString schoolYearOf(const QDate &date)
{
    const int first = date.month() >= 7 ? date.year() : date.year() - 1;
    return u"%1/%2"_s.arg(first).arg(first + 1);
}

} // namespace

DemoSchool::DemoSchool(QString connectionName, const Clock &clock, QLocale locale)
    : m_connectionName(std::move(connectionName)), m_clock(clock), m_locale(std::move(locale))
{
}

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
    QImage image(120, 150, QImage::Format_RGB32);
    const QColor background = QColor::fromHsv((index * 47) % 360, 90, 230);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shoulders and head in a darker tone of the card.
    const QColor figure = background.darker(160);
    p.setPen(Qt::NoPen);
    p.setBrush(figure);
    p.drawEllipse(QRectF(15, 100, 90, 90));
    p.setBrush(QColor(0xf1, 0xd3, 0xb5).darker(100 + (index % 4) * 12));
    p.drawEllipse(QRectF(35, 28, 50, 60));
    // Initials on a band at the bottom.
    QString initials;
    for (const QString &part : name.split(u' ', Qt::SkipEmptyParts))
        initials += part.at(0).toUpper();
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRect(QRectF(0, 122, 120, 28));
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(figure.darker(130));
    p.drawText(QRectF(0, 122, 120, 28), Qt::AlignCenter, initials.left(3));
    p.end();

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 85))
        throw AppError(u"cannot encode a JPEG photo (is the Qt JPEG plugin installed?)"_s);
    return jpeg;
}

void DemoSchool::fill(const DemoOptions &options)
{
    if (options.students < 0)
        throw AppError(u"the number of students cannot be negative"_s);
    if (options.historyDays < 0)
        throw AppError(u"the number of history days cannot be negative"_s);

    const QDateTime now = m_clock.now();
    const QDate today = now.date();
    QRandomGenerator random(options.seed);
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    WriteTransaction transaction(m_connectionName);
    QSqlQuery q(db);

    // School years: last year's and the current one, which tsthnpelajaran names.
    const QString current = schoolYearOf(today);
    const QString previous = schoolYearOf(today.addYears(-1));
    prepare(q, u"INSERT INTO tthnpelajaran (kodethnpelajaran, namathnpelajaran) VALUES (?, ?)"_s);
    q.addBindValue(1);
    q.addBindValue(previous);
    exec(q);
    q.addBindValue(2);
    q.addBindValue(current);
    exec(q);
    exec(q, u"INSERT INTO tsthnpelajaran (kode, kodethnpelajaran) VALUES (1, 2)"_s);

    prepare(q, u"INSERT INTO tkelas (kodekelas, namakelas) VALUES (?, ?)"_s);
    for (int i = 0; i < int(std::size(Classes)); ++i) {
        q.addBindValue(i + 1);
        q.addBindValue(QString::fromLatin1(Classes[i]));
        exec(q);
    }

    QSqlQuery student(db);
    prepare(student, u"INSERT INTO tsiswa (kodesiswa, noinduk, nama, hpsms, photo_masuk) VALUES (?, ?, ?, ?, ?)"_s);
    QSqlQuery enrol(db);
    prepare(enrol, u"INSERT INTO tperiode (kodeperiode, kodesiswa, kodekelas, kodethnpelajaran) VALUES (?, ?, ?, 2)"_s);
    const int classCount = int(std::size(Classes));
    for (int i = 0; i < options.students; ++i) {
        const QString name = studentName(i);
        student.addBindValue(i + 1);
        student.addBindValue(QString::number(1001 + i));
        student.addBindValue(name);
        student.addBindValue(u"0812%1"_s.arg(30000000 + i * 7919 % 60000000, 8, 10, QLatin1Char('0')));
        student.addBindValue(options.photos ? drawPhoto(name, i) : QByteArray());
        exec(student);
        enrol.addBindValue(i + 1);
        enrol.addBindValue(i + 1);
        enrol.addBindValue(1 + i * classCount / qMax(1, options.students));
        exec(enrol);
    }

    // Past school days (Monday to Friday) of this month, the latest ones, oldest first.
    QList<QDate> days;
    for (QDate d = today.addDays(-1); d.month() == today.month() && days.size() < options.historyDays;
         d = d.addDays(-1)) {
        if (d.dayOfWeek() <= 5)
            days.prepend(d);
    }
    if (days.isEmpty() || options.students == 0) {
        transaction.commit();
        return;
    }

    const QString month = ValueForms::monthKey(today, m_locale);
    QSqlQuery recap(db);
    prepare(recap, u"INSERT INTO tabsenrekap (kode, kodeperiode, bulanthn) VALUES (?, ?, ?)"_s);
    for (int i = 0; i < options.students; ++i) {
        recap.addBindValue(i + 1);
        recap.addBindValue(i + 1);
        recap.addBindValue(month);
        exec(recap);
    }

    QSqlQuery day(db);
    prepare(day, u"INSERT INTO tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, izin, "
                 "sakit, alpha, ket) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')"_s);
    int kode = 0;
    for (const QDate &d : std::as_const(days)) {
        const int dayNumber = ValueForms::dayNumber(d);
        QSqlQuery mark(db);
        prepare(mark, u"UPDATE tabsenrekap SET t%1 = 1 WHERE kodeperiode = ? AND bulanthn = ?"_s.arg(dayNumber));
        for (int i = 0; i < options.students; ++i) {
            // About nine in ten arrive; the rest are ill, excused or simply absent.
            const int roll = int(random.bounded(100));
            const bool present = roll < 90;
            QVariant arrival;
            if (present) {
                const int seconds = 6 * 3600 + 15 * 60 + int(random.bounded(60 * 60)); // 06:15 .. 07:15
                arrival = ValueForms::timeText(QTime(0, 0).addSecs(seconds));
            }
            day.addBindValue(++kode);
            day.addBindValue(i + 1);
            day.addBindValue(dayNumber);
            day.addBindValue(month);
            day.addBindValue(d.toString(Qt::ISODate));
            day.addBindValue(arrival);
            day.addBindValue(present ? 1 : 0);
            day.addBindValue(roll >= 93 && roll < 96 ? 1 : 0); // izin
            day.addBindValue(roll >= 90 && roll < 93 ? 1 : 0); // sakit
            day.addBindValue(roll >= 96 ? 1 : 0);              // alpha
            exec(day);
            if (present) {
                mark.addBindValue(i + 1);
                mark.addBindValue(month);
                exec(mark);
            }
        }
    }
    transaction.commit();
}
