#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/transaction.h"
#include "common/vkeysecure.h"
#include "smscentre/autoreply.h"
#include "smscentre/modem/gsmalphabet.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"
#include "smscentre/smscentrequeries.h"
#include "smscentre/smstexts.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(AutoReply::Kind)

namespace {
const SignOff Lines{u"Terima kasih"_s, u"SMP Contoh"_s};
const QString End = u"\r\nTerima kasih\r\nSMP Contoh"_s;

IncomingSms sms(const QString &number, const QString &text, const QString &time = u"2026-12-12T07:20:00+07:00"_s)
{
    IncomingSms m;
    m.number = number;
    m.text = text;
    m.time = time;
    return m;
}
} // namespace

// Saturday 12 December 2026, 07:20:05, in an Indonesian database. Adi (1001) arrived at 06.55.10;
// Ma'ruf (A'01) has not arrived; Budi (1002) has only a recap row this month.
class TestAutoReply : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<SmsCentreQueries> queries;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(7, 20, 5))};
    int adi = 0, maruf = 0, budi = 0; // their enrolments

    // A student's day row of the day: "sakit izin alpha masuk ket", or "-" when there is none.
    QString dayRow(int kodeperiode, int day = 12)
    {
        const QVariant row = db->scalar(u"select sakit || ' ' || izin || ' ' || alpha || ' ' || masuk || ' ' || "
                                        "coalesce(ket, '') from tabsenharian where kodeperiode = ? and tgl = ? and "
                                        "bulanthn = 'Desember-2026'"_s,
                                        {kodeperiode, day});
        return row.isValid() ? row.toString().trimmed() : u"-"_s;
    }

    AutoReply autoReply()
    {
        return AutoReply(*queries, clock, [] { return Lines; });
    }

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>();
        queries = std::make_unique<SmsCentreQueries>(db->connectionName());
        adi = db->addStudent(u"1001"_s, u"Adi Pratama"_s, u"VII A"_s, u"08121"_s);
        maruf = db->addStudent(u"A'01"_s, u"Ma'ruf"_s, u"VII A"_s, u"08122"_s);
        budi = db->addStudent(u"1002"_s, u"Budi"_s, u"VII B"_s, u"08123"_s);
        db->exec(
            u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, alpha, sakit, "
            "izin) values (1, ?, 12, 'Desember-2026', '2026-12-12', '06.55.10', 1, 0, 0, 0), (2, ?, 12, "
            "'Desember-2026', '2026-12-12', null, 0, 1, 0, 0), (3, ?, 11, 'Desember-2026', '2026-12-11', "
            "null, 0, 0, 1, 0)"_s,
            {adi, maruf, budi});
        db->exec(u"delete from tabsenharian where kodeperiode = ? and tgl = 12"_s, {budi});
        db->exec(
            u"insert into tabsenrekap (kode, kodeperiode, bulanthn, t1, t2) values (1, ?, 'Desember-2026', 1, 1)"_s,
            {budi});
    }
    void cleanup()
    {
        queries.reset();
        db.reset();
    }

    void replies_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<AutoReply::Kind>("kind");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reply");
        QTest::newRow("arrival") << u"08121"_s << u"1001"_s << AutoReply::Kind::Arrival << u"08121"_s
                                 << u" Putra-Putri Anda Nama Adi Pratama Masuk Pukul 06.55.10"_s + End;
        QTest::newRow("blanks around number and keyword")
            << u" 08121 "_s << u"  1001\r\n"_s << AutoReply::Kind::Arrival << u"08121"_s
            << u" Putra-Putri Anda Nama Adi Pratama Masuk Pukul 06.55.10"_s + End;
        QTest::newRow("not arrived, quote in the keyword")
            << u"08121"_s << u"a'01"_s << AutoReply::Kind::NotArrived << u"08122"_s
            << u" Putra-Putri Anda Nama Ma'ruf Belum melakukan Absensi"_s + End;
        QTest::newRow("monthly, to the matched student's parent")
            << u"08121"_s << u"rekap 1002"_s << AutoReply::Kind::Monthly << u"08123"_s
            << u" Putra-Putri Anda Nama BudiPeriode Bulan Desember-2026\r\nMasuk=2\r\nSakit=1\r\nIzin=0\r\nAlpha=0"_s +
                   End;
        QTest::newRow("unregistered, to the number as received")
            << u" 0899 "_s << u"1001"_s << AutoReply::Kind::Unregistered << u" 0899 "_s
            << u"No.HP Anda Tidak Terdaftar Sebagai No. HP Siswa"_s + End;
        QTest::newRow("keyword not found") << u"08123 "_s << u"HALO"_s << AutoReply::Kind::KeywordNotFound
                                           << u"08123 "_s << u"Kata Kunci Tidak Ditemukan"_s + End;
    }
    // One log row as received, one reply recorded as not yet sent, in the same transaction.
    void replies()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(AutoReply::Kind, kind);
        QFETCH(QString, to);
        QFETCH(QString, reply);
        const AutoReply::Outcome outcome = autoReply().process(sms(number, text));
        QVERIFY(!outcome.duplicate);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.number, to);
        QCOMPARE(outcome.text, reply);
        QCOMPARE(db->scalar(u"select tgl || '|' || jam || '|' || nohp || '|' || pesan from tisipesan where kode = ?"_s,
                            {outcome.logKode})
                     .toString(),
                 u"2026-12-12|07.20.05|%1|%2"_s.arg(number, text));
        const QList<SentLog::Pending> pending = SentLog::pending(db->connectionName());
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.at(0).kode, outcome.sentKode);
        QCOMPARE(pending.at(0).number, to);
        QCOMPARE(pending.at(0).text, reply);
        QCOMPARE(db->scalar(u"select kodeisipesan from tsmskeluar"_s).toLongLong(), outcome.logKode);
        SentLog::recordResult(db->connectionName(), outcome.sentKode, 1);
        QVERIFY(SentLog::pending(db->connectionName()).isEmpty());
    }

    // A parent reports his child sick or excused by SMS: only the student's own parent, only for
    // today or one of the next seven days, and not for a child who arrived already. The reply says
    // what was recorded or why nothing was.
    void excuseBySms_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("marufToday"); // Ma'ruf's day row afterwards
        QTest::addColumn<QString>("budiToday");  // Budi's, who had no sheet today
        QTest::addColumn<QString>("waiting");    // the excuses kept for a coming day
        const QString absent = u"0 0 1 0"_s;
        QTest::newRow("the parent, today") << u"08122"_s << u"SAKIT A'01 demam tinggi"_s
                                           << u" Putra-Putri Anda Nama Ma'ruf tercatat Sakit hari ini (12/12/2026)"_s
                                           << u"1 0 0 0 demam tinggi"_s << u"-"_s << QString();
        QTest::newRow("the parent's modem form, lower case")
            << u"+628122"_s << u"  izin   a'01  acara keluarga "_s
            << u" Putra-Putri Anda Nama Ma'ruf tercatat Izin hari ini (12/12/2026)"_s << u"0 1 0 0 acara keluarga"_s
            << u"-"_s << QString();
        QTest::newRow("no sheet made yet today") << u"08123"_s << u"IZIN 1002 lomba"_s
                                                 << u" Putra-Putri Anda Nama Budi tercatat Izin hari ini (12/12/2026)"_s
                                                 << absent << u"0 1 0 0 lomba"_s << QString();
        QTest::newRow("a coming day") << u"08122"_s << u"SAKIT A'01 14/12 kontrol dokter"_s
                                      << u" Putra-Putri Anda Nama Ma'ruf tercatat Sakit pada 14/12/2026"_s << absent
                                      << u"-"_s << u"2026-12-14 sakit kontrol dokter"_s;
        QTest::newRow("another parent") << u"08121"_s << u"SAKIT A'01"_s
                                        << u"No. HP Anda bukan No. HP orang tua siswa A'01"_s << absent << u"-"_s
                                        << QString();
        QTest::newRow("an unknown sender")
            << u"0899"_s << u"SAKIT A'01"_s << u"No.HP Anda Tidak Terdaftar Sebagai No. HP Siswa"_s << absent << u"-"_s
            << QString();
        QTest::newRow("an unknown student")
            << u"08122"_s << u"SAKIT 9999"_s << u"No. Induk 9999 tidak terdaftar"_s << absent << u"-"_s << QString();
        QTest::newRow("arrived already") << u"08121"_s << u"SAKIT 1001"_s
                                         << u" Putra-Putri Anda Nama Adi Pratama sudah Masuk Pukul 06.55.10"_s << absent
                                         << u"-"_s << QString();
        const QString badDate = u"Tanggal %1 tidak dapat dicatat: hanya hari ini sampai 7 hari ke depan"_s;
        QTest::newRow("a past day") << u"08122"_s << u"SAKIT A'01 11/12"_s << badDate.arg(u"11/12"_s) << absent
                                    << u"-"_s << QString();
        QTest::newRow("too far ahead") << u"08122"_s << u"SAKIT A'01 21/12/2026"_s << badDate.arg(u"21/12/2026"_s)
                                       << absent << u"-"_s << QString();
        QTest::newRow("no such date") << u"08122"_s << u"SAKIT A'01 31/02"_s << badDate.arg(u"31/02"_s) << absent
                                      << u"-"_s << QString();
    }
    void excuseBySms()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, reply);
        QFETCH(QString, marufToday);
        QFETCH(QString, budiToday);
        QFETCH(QString, waiting);
        const AutoReply::Outcome outcome = autoReply().process(sms(number, text));
        QCOMPARE(outcome.text, reply + End);
        QCOMPARE(outcome.number, number); // to the sender, as received
        QCOMPARE(dayRow(maruf), marufToday);
        QCOMPARE(dayRow(budi), budiToday);
        QCOMPARE(db->joined(u"select tanggal || ' ' || jenis || ' ' || coalesce(ket, '') from tizin where diterapkan "
                            "= 0"_s),
                 waiting);
        QCOMPARE(db->count(u"tisipesan"_s), 1); // logged like any SMS
    }

    // The same report twice (a parent pressing send again) is confirmed twice and written once; the
    // month's summary then counts the day as Sakit, not Alpha.
    void excuseRepeatedAndCounted()
    {
        for (int i = 0; i < 2; ++i) {
            // a minute apart: two SMS, not one delivered twice
            const AutoReply::Outcome outcome =
                autoReply().process(sms(u"08123"_s, u"IZIN 1002 lomba"_s, u"2026-12-12T07:2%1:00+07:00"_s.arg(i)));
            QVERIFY2(outcome.text.contains(u"tercatat Izin hari ini"_s), qPrintable(outcome.text));
        }
        QCOMPARE(db->count(u"tizin"_s), 1);
        // Budi was sick yesterday and is excused today
        QCOMPARE(db->scalar(u"select cast(sakit as integer) || ' ' || cast(izin as integer) || ' ' || cast(alpha as "
                            "integer) from QRHitungRekap where noinduk = '1002' and bulanthn = 'Desember-2026'"_s)
                     .toString(),
                 u"1 1 0"_s);
        const AutoReply::Outcome summary = autoReply().process(sms(u"08123"_s, u"REKAP 1002"_s));
        QVERIFY2(summary.text.contains(u"Sakit=1\r\nIzin=1\r\nAlpha=0"_s), qPrintable(summary.text));
    }

    // Live arrival notices: each student marked today gets his notice recorded once (not again at
    // the next look, nor after a re-scan or a failed send), his day row says so once the modem took
    // it, and the day's broadcast then counts him as told.
    void liveNotices()
    {
        const auto queue = [&] {
            WriteTransaction transaction(db->connectionName());
            const QList<SentLog::Pending> queued =
                SentLog::queueLiveNotices(db->connectionName(), clock, [](const QVariant &nama, const QVariant &jam) {
                    return SmsTexts::arrivalNotice(nama, jam, Lines);
                });
            transaction.commit();
            return queued;
        };
        QList<SentLog::Pending> queued = queue();
        QCOMPARE(queued.size(), 1); // Adi; Ma'ruf has not arrived, Budi has no row today
        QCOMPARE(queued.at(0).number, u"08121"_s);
        QCOMPARE(queued.at(0).text, u" Putra-Putri Anda Nama Adi Pratama Masuk Pukul 06.55.10"_s + End);
        QVERIFY(queue().isEmpty()); // recorded, not again
        SentLog::recordResult(db->connectionName(), queued.at(0).kode, 1);
        SentLog::noticeAccepted(db->connectionName(), queued.at(0).kode);
        QCOMPARE(db->scalar(u"select issms from tabsenharian where kodeperiode = ? and tgl = 12"_s, {adi}).toInt(), 1);
        db->exec(u"update tabsenharian set jam_masuk = '07.31.00' where kodeperiode = ?"_s, {adi}); // a re-scan
        QVERIFY(queue().isEmpty());

        db->exec(u"update tabsenharian set jam_masuk = '07.25.00', alpha = 0, masuk = 1 where kodeperiode = ? and "
                 "tgl = 12"_s,
                 {maruf});
        queued = queue();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.at(0).number, u"08122"_s);
        SentLog::recordResult(db->connectionName(), queued.at(0).kode, 0, 3); // refused three times
        QVERIFY(queue().isEmpty());
        QCOMPARE(SentLog::alreadySent(db->connectionName(), clock, u"harian"_s), QSet<QString>{u"1001"_s});
    }

    // The daily keyword answers from today's day row only. A day without one (a Sunday, the
    // morning before the sheets are made, the first school day of a month) says the child has not
    // arrived, whatever an earlier day held; the monthly keyword is unchanged.
    void dailyKeywordOnlyToday_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<AutoReply::Kind>("kind");
        QTest::addColumn<QString>("body");
        const QDate saturday(2026, 12, 12);
        const QDate sunday(2026, 12, 13);
        QTest::newRow("today's row, arrived") << saturday << u"1001"_s << AutoReply::Kind::Arrival
                                              << u" Putra-Putri Anda Nama Adi Pratama Masuk Pukul 06.55.10"_s;
        QTest::newRow("only yesterday's row, arrived then") << saturday << u"1002"_s << AutoReply::Kind::NotArrived
                                                            << u" Putra-Putri Anda Nama Budi Belum melakukan Absensi"_s;
        QTest::newRow("a Sunday: no school, not 'not arrived'")
            << sunday << u"1001"_s << AutoReply::Kind::NotArrived
            << u"Hari ini (13/12/2026) bukan hari sekolah (hari Minggu): Putra-Putri Anda Nama Adi Pratama tidak "
               "dijadwalkan masuk"_s;
        QTest::newRow("first school day of the next month")
            << QDate(2027, 1, 4) << u"1001"_s << AutoReply::Kind::NotArrived
            << u" Putra-Putri Anda Nama Adi Pratama Belum melakukan Absensi"_s;
        QTest::newRow("the month's totals on a Sunday")
            << sunday << u"REKAP 1002"_s << AutoReply::Kind::Monthly
            << u" Putra-Putri Anda Nama BudiPeriode Bulan Desember-2026\r\nMasuk=2\r\nSakit=0\r\nIzin=0\r\nAlpha=0"_s;
        QTest::newRow("no such student on a Sunday")
            << sunday << u"9999"_s << AutoReply::Kind::KeywordNotFound << u"Kata Kunci Tidak Ditemukan"_s;
    }
    void dailyKeywordOnlyToday()
    {
        QFETCH(QDate, day);
        QFETCH(QString, keyword);
        QFETCH(AutoReply::Kind, kind);
        QFETCH(QString, body);
        // Budi came in yesterday at 06.35.22; nothing of that is today's arrival
        db->exec(u"update tabsenharian set jam_masuk = '06.35.22', masuk = 1, sakit = 0 where tgl = 11"_s);
        clock.set(QDateTime(day, QTime(7, 30)));
        const AutoReply::Outcome outcome = autoReply().process(sms(u"08121"_s, keyword));
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.text, body + End);
        clock.set(QDateTime(QDate(2026, 12, 12), QTime(7, 20, 5)));
    }

    // On a day without school (a Saturday of a five-day school, a holiday) a parent is told so, not
    // that his child has not arrived; a child scanned all the same is told as arrived. A SAKIT or
    // IZIN for such a day records nothing and says why.
    void noSchoolDay_data()
    {
        QTest::addColumn<int>("week");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        const QDate saturday(2026, 12, 12);
        const QDate holiday(2026, 12, 14);
        QTest::newRow("a five-day school's Saturday")
            << 5 << saturday << u"08122"_s << u"A'01"_s
            << u"Hari ini (12/12/2026) bukan hari sekolah (hari Sabtu): Putra-Putri Anda Nama Ma'ruf tidak "
               "dijadwalkan masuk"_s;
        QTest::newRow("scanned on a Saturday all the same")
            << 5 << saturday << u"08121"_s << u"1001"_s << u" Putra-Putri Anda Nama Adi Pratama Masuk Pukul 06.55.10"_s;
        QTest::newRow("a six-day school's Saturday")
            << 6 << saturday << u"08122"_s << u"A'01"_s << u" Putra-Putri Anda Nama Ma'ruf Belum melakukan Absensi"_s;
        QTest::newRow("a holiday") << 6 << holiday << u"08122"_s << u"A'01"_s
                                   << u"Hari ini (14/12/2026) bukan hari sekolah (Libur semester): Putra-Putri "
                                      "Anda Nama Ma'ruf tidak dijadwalkan masuk"_s;
        QTest::newRow("sick on a holiday") << 6 << holiday << u"08122"_s << u"SAKIT A'01 demam"_s
                                           << u"Tanggal 14/12/2026 bukan hari sekolah (Libur semester): izin/sakit "
                                              "tidak dicatat"_s;
        QTest::newRow("excused for a coming Saturday of a five-day school")
            << 5 << QDate(2026, 12, 11) << u"08122"_s << u"IZIN A'01 12/12 acara keluarga"_s
            << u"Tanggal 12/12/2026 bukan hari sekolah (hari Sabtu): izin/sakit tidak dicatat"_s;
    }
    void noSchoolDay()
    {
        QFETCH(int, week);
        QFETCH(QDate, day);
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, body);
        {
            WriteTransaction transaction(db->connectionName());
            SchoolCalendar::setWeekDays(db->connectionName(), week);
            SchoolCalendar::addHoliday(db->connectionName(), QDate(2026, 12, 14), QDate(2026, 12, 31),
                                       u"Libur semester"_s);
            transaction.commit();
        }
        clock.set(QDateTime(day, QTime(7, 30)));
        const AutoReply::Outcome outcome = autoReply().process(sms(number, text));
        clock.set(QDateTime(QDate(2026, 12, 12), QTime(7, 20, 5)));
        QCOMPARE(outcome.text, body + End);
        QCOMPARE(db->count(u"tizin"_s), 0);
    }

    // The modem writes the sender internationally, the school stores the number nationally or as a
    // spreadsheet left it: they meet in their canonical form. Stored numbers stay as typed.
    void senderNumberForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("registered");
        QTest::newRow("+62 against 0") << u"081230000000"_s << u"+6281230000000"_s << true;
        QTest::newRow("62 against 0") << u"081230000000"_s << u"6281230000000"_s << true;
        QTest::newRow("0 against 0") << u"081230000000"_s << u"081230000000"_s << true;
        QTest::newRow("+62 against dashes") << u"0812-3000-0000"_s << u"+6281230000000"_s << true;
        QTest::newRow("0 against a dropped 0") << u"81230000000"_s << u"081230000000"_s << true;
        QTest::newRow("0 against +62 with blanks") << u"+62 812 3000 0000"_s << u"081230000000"_s << true;
        QTest::newRow("+62 against brackets and dots") << u"(0812) 3000.0000"_s << u"+6281230000000"_s << true;
        QTest::newRow("+62 (0) against 0") << u"081230000000"_s << u"+62 (0)812 3000 0000"_s << true;
        QTest::newRow("another number") << u"081230000000"_s << u"+6281230000001"_s << false;
        QTest::newRow("no number stored") << QString() << u"0899"_s << false;
        QTest::newRow("no number stored, a sender of nothing but 0") << QString() << u"+620"_s << false;
    }
    void senderNumberForms()
    {
        QFETCH(QString, stored);
        QFETCH(QString, sender);
        QFETCH(bool, registered);
        db->exec(u"update tsiswa set hpsms = ? where noinduk = '1001'"_s, {stored.isEmpty() ? QVariant() : stored});
        const AutoReply::Outcome outcome = autoReply().process(sms(sender, u"1001"_s));
        QCOMPARE(outcome.kind, registered ? AutoReply::Kind::Arrival : AutoReply::Kind::Unregistered);
        // a known keyword is answered at the student's number as stored, anything else where it came from
        QCOMPARE(outcome.number, registered ? stored : sender);
        QCOMPARE(db->scalar(u"select hpsms from tsiswa where noinduk = '1001'"_s).toString(), stored);
    }

    // A reply or notice left without a result goes on its own day only (a monthly summary within
    // its month); an older one expires and is never sent.
    void pendingExpiresAfterItsDay_data()
    {
        QTest::addColumn<QString>("jenis");
        QTest::addColumn<QDate>("recorded");
        QTest::addColumn<bool>("expires");
        const QDate today(2026, 12, 12);
        QTest::newRow("reply of today") << u"balasan"_s << today << false;
        QTest::newRow("reply of yesterday") << u"balasan"_s << today.addDays(-1) << true;
        QTest::newRow("arrival notice of today") << u"harian"_s << today << false;
        QTest::newRow("Friday's arrival notice on Monday")
            << u"harian"_s << QDate(2026, 12, 11) << true; // 12 Dec is a Saturday; the same rule
        QTest::newRow("summary of earlier this month") << u"rekap"_s << QDate(2026, 12, 1) << false;
        QTest::newRow("summary of last month") << u"rekap"_s << QDate(2026, 11, 30) << true;
    }
    void pendingExpiresAfterItsDay()
    {
        QFETCH(QString, jenis);
        QFETCH(QDate, recorded);
        QFETCH(bool, expires);
        const FixedClock then(QDateTime(recorded, QTime(16, 0)));
        const qint64 kode = SentLog::record(db->connectionName(), then, u"08121"_s, u"teks"_s, jenis);
        const QList<SentLog::Pending> expired = SentLog::expireOld(db->connectionName(), clock);
        QCOMPARE(expired.size(), expires ? 1 : 0);
        QCOMPARE(SentLog::pending(db->connectionName()).size(), expires ? 0 : 1);
        const QVariant hasil = db->scalar(u"select hasil from tsmskeluar where kode = ?"_s, {kode});
        QCOMPARE(SentLog::resultText(hasil), expires ? u"kedaluwarsa"_s : u"belum terkirim"_s);
        QVERIFY(SentLog::expireOld(db->connectionName(), clock).isEmpty()); // once
    }

    // After a stop: an SMS never handed to the modem goes at once; one the modem may have been
    // sending goes again only when it is a reply or a live arrival notice of the last few minutes
    // (the operator's rule), else it is marked "tidak pasti" and left; a refused reply of today is
    // tried again.
    void afterAStop_data()
    {
        QTest::addColumn<QString>("jenis");
        QTest::addColumn<QVariant>("hasil");
        QTest::addColumn<QVariant>("percobaan");
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("begun"); // a modem began sending it (every row the upgrade found with one)
        const QVariant none;
        QTest::newRow("reply never handed to the modem") << u"balasan"_s << none << none << 30 << u"send"_s << true;
        QTest::newRow("notice never handed to the modem") << u"harian"_s << none << none << 30 << u"send"_s << true;
        QTest::newRow("reply maybe gone, 2 minutes ago")
            << u"balasan"_s << none << QVariant(1) << 2 << u"send"_s << true;
        QTest::newRow("reply maybe gone, 10 minutes ago")
            << u"balasan"_s << none << QVariant(1) << 10 << u"unconfirmed"_s << true;
        QTest::newRow("notice maybe gone, a minute ago")
            << u"harian"_s << none << QVariant(1) << 1 << u"unconfirmed"_s << true;
        QTest::newRow("live arrival notice maybe gone, a minute ago")
            << u"langsung"_s << none << QVariant(1) << 1 << u"send"_s << true;
        QTest::newRow("live arrival notice maybe gone, 10 minutes ago")
            << u"langsung"_s << none << QVariant(1) << 10 << u"unconfirmed"_s << true;
        QTest::newRow("reply refused once") << u"balasan"_s << QVariant(0) << QVariant(1) << 1 << u"send"_s << true;
        QTest::newRow("reply left unconfirmed before")
            << u"balasan"_s << QVariant(SentLog::Unconfirmed) << QVariant(1) << 1 << u"none"_s << true;
        // claimed for a modem that was still busy with the SMS before it when the program stopped
        QTest::newRow("notice claimed, never begun") << u"langsung"_s << none << QVariant(1) << 1 << u"send"_s << false;
        QTest::newRow("old reply claimed, never begun")
            << u"balasan"_s << none << QVariant(3) << 10 << u"send"_s << false;
    }
    void afterAStop()
    {
        QFETCH(QString, jenis);
        QFETCH(QVariant, hasil);
        QFETCH(QVariant, percobaan);
        QFETCH(int, minutesAgo);
        QFETCH(QString, outcome);
        QFETCH(bool, begun);
        const FixedClock then(clock.now().addSecs(-60 * minutesAgo));
        const qint64 kode = SentLog::record(db->connectionName(), then, u"08121"_s, u"teks"_s, jenis);
        // the row as the program before the outbox left it, its state as the layout upgrade reads it
        db->exec(u"update tsmskeluar set hasil = ?, percobaan = ? where kode = ?"_s, {hasil, percobaan, kode});
        db->exec(u"update tsmskeluar set status = case when hasil >= 1 then 'terkirim' when hasil = -9 then "
                 "'kedaluwarsa' when hasil = -8 then 'tidak pasti' when hasil is not null and jenis = 'balasan' and "
                 "coalesce(percobaan, 1) < 3 then 'menunggu' when hasil is not null then 'gagal' when percobaan >= 1 "
                 "then 'mengirim' else 'menunggu' end where kode = ?"_s,
                 {kode});
        if (begun)
            db->exec(u"update tsmskeluar set mulai = cast(tgl as text) where status = 'mengirim' and kode = ?"_s,
                     {kode});
        QList<SentLog::Pending> unconfirmed;
        const QList<SentLog::Pending> send = SentLog::toSend(db->connectionName(), clock, 5, &unconfirmed);
        QCOMPARE(send.size(), outcome == u"send"_s ? 1 : 0);
        QCOMPARE(unconfirmed.size(), outcome == u"unconfirmed"_s ? 1 : 0);
        if (!begun) // its try was never made: it is not counted
            QCOMPARE(db->scalar(u"select percobaan from tsmskeluar where kode = ?"_s, {kode}),
                     QVariant(percobaan.toInt() - 1));
        if (outcome == u"unconfirmed"_s) {
            QCOMPARE(SentLog::resultText(db->scalar(u"select hasil from tsmskeluar where kode = ?"_s, {kode})),
                     u"tidak pasti"_s);
            QVERIFY(SentLog::toSend(db->connectionName(), clock, 5, &unconfirmed).isEmpty()); // once
            QVERIFY(unconfirmed.isEmpty());
        }
    }

    // Arrivals of a day that no SMS told (marked at 23.59 while no centre ran) are named for the
    // journal the next day; one told, or whose parent has no number, is not.
    void arrivalsNeverTold()
    {
        const QDate day(2026, 12, 12);
        QCOMPARE(SentLog::untoldArrivals(db->connectionName(), day), QStringList{u"1001 at 06.55.10"_s});
        SentLog::record(db->connectionName(), FixedClock(QDateTime(day, QTime(6, 55, 20))), u"08121"_s, u"teks"_s,
                        u"langsung"_s, 0, u"1001"_s);
        QVERIFY(SentLog::untoldArrivals(db->connectionName(), day).isEmpty());
        QVERIFY(SentLog::untoldArrivals(db->connectionName(), day.addDays(-1)).isEmpty()); // Budi: sick, no arrival
    }

    // A row the program stopped on twice before its send began (one that crashes the program as it
    // is made ready) is set aside with the reason; it does not hold up the rows after it.
    void rowThatStopsTheProgramIsSetAside()
    {
        const qint64 poison = SentLog::record(db->connectionName(), clock, u"08121"_s, u"teks"_s, u"balasan"_s);
        const qint64 next = SentLog::record(db->connectionName(), clock, u"08122"_s, u"teks"_s, u"balasan"_s);
        const auto claimOnly = [&] {
            db->exec(u"update tsmskeluar set status = 'mengirim', percobaan = coalesce(percobaan, 0) + 1, mulai = "
                     "null where kode = ?"_s,
                     {poison});
        };
        QList<SentLog::Pending> unconfirmed;
        claimOnly(); // stopped before the first part went: given back
        QCOMPARE(SentLog::toSend(db->connectionName(), clock, 5, &unconfirmed).size(), 2);
        claimOnly(); // and again
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^sms: the program stopped twice while the balasan "
                                                              "SMS \\d+ to 08121 was made ready; it is set aside$"_s));
        const QList<SentLog::Pending> send = SentLog::toSend(db->connectionName(), clock, 5, &unconfirmed);
        QCOMPARE(send.size(), 1);
        QCOMPARE(send.constFirst().kode, next);
        QCOMPARE(db->scalar(u"select status || ': ' || keterangan from tsmskeluar where kode = ?"_s, {poison}),
                 QVariant(u"gagal: Disisihkan: program berhenti dua kali saat SMS ini disiapkan"_s));
    }

    // Every text the centre composes goes in at most ten SMS, whatever a name or a note held; a cut
    // ends at a word with "...".
    void composedTextsAreBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("a reply of one SMS") << u"Ananda hadir pukul 07.05."_s << false;
        QTest::newRow("ten parts exactly") << QString(1530, u'a') << false;
        QTest::newRow("a name of 3,000 characters")
            << (u"Putra-Putri Anda "_s + QString(3000, u'B') + u" hadir"_s) << true;
        QTest::newRow("UCS-2 words") << u"Hadir ✓ "_s.repeated(200) << true;
        QTest::newRow("emoji never split") << u"😀"_s.repeated(500) << true;
    }
    void composedTextsAreBounded()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        if (cut)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^sms: a balasan SMS to 08121 of \\d+ "
                                                                  "characters was cut to 10 SMS$"_s));
        const qint64 kode = SentLog::record(db->connectionName(), clock, u"08121"_s, text, u"balasan"_s);
        const QString stored = db->scalar(u"select pesan from tsmskeluar where kode = ?"_s, {kode}).toString();
        QVERIFY(GsmAlphabet::parts(stored) <= GsmAlphabet::MaxParts);
        QCOMPARE(stored == text, !cut);
        if (cut) {
            QVERIFY(stored.endsWith(u"..."_s));
            QVERIFY(!stored.chopped(3).back().isHighSurrogate());
            QVERIFY(text.startsWith(stored.chopped(3)));
        }
    }

    // The outbox hands out a parent's reply before a live notice before a broadcast, in the order
    // they were queued, one row per free modem; a failed reply waits for its pause, then goes again.
    void outboxOrder()
    {
        const QString c = db->connectionName();
        const auto queue = [&](const QString &jenis) { return SentLog::record(c, clock, u"0812"_s, jenis, jenis); };
        const qint64 broadcast1 = queue(u"rekap"_s);
        const qint64 live = queue(u"langsung"_s);
        const qint64 reply1 = queue(u"balasan"_s);
        const qint64 broadcast2 = queue(u"harian"_s);
        const qint64 reply2 = queue(u"balasan"_s);
        const auto kodes = [](const QList<SentLog::Pending> &rows) {
            QList<qint64> list;
            for (const SentLog::Pending &row : rows)
                list << row.kode;
            return list;
        };
        const QList<SentLog::Pending> first = SentLog::claim(c, clock, {u"A"_s, u"B"_s, u"C"_s});
        QCOMPARE(kodes(first), (QList<qint64>{reply1, reply2, live}));
        QCOMPARE(first.at(2).modem, u"C"_s);
        QCOMPARE(first.at(0).attempts, 1);
        QCOMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {reply1}).toString(), u"mengirim"_s);
        // reply1 refused: it waits 5 s; broadcasts go meanwhile
        SentLog::keep(c, clock, {reply1, 0, 1, -1, clock.now().addSecs(5), {}});
        QCOMPARE(kodes(SentLog::claim(c, clock, {u"A"_s})), QList<qint64>{broadcast1});
        const FixedClock later(clock.now().addSecs(6));
        const QList<SentLog::Pending> again = SentLog::claim(c, later, {u"A"_s, u"B"_s});
        QCOMPARE(kodes(again), (QList<qint64>{reply1, broadcast2}));
        QCOMPARE(again.first().attempts, 2);
        QVERIFY(SentLog::claim(c, later, {u"A"_s}).isEmpty());
        QVERIFY(!SentLog::anyDue(c, later));
    }

    // What a parent reads of a child recorded sick or excused today is what is recorded, in the
    // excuse's own words, from the keyword and from the day's notice alike; a child who came in
    // after all is present.
    void excusedChildIsToldWhatIsRecorded_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<AutoReply::Kind>("kind");
        QTest::addColumn<QString>("body");
        QTest::newRow("sick") << u"sakit = 1, alpha = 0"_s << AutoReply::Kind::NotArrived
                              << u" Putra-Putri Anda Nama Ma'ruf tercatat Sakit hari ini (12/12/2026)"_s;
        QTest::newRow("excused") << u"izin = 1, alpha = 0"_s << AutoReply::Kind::NotArrived
                                 << u" Putra-Putri Anda Nama Ma'ruf tercatat Izin hari ini (12/12/2026)"_s;
        QTest::newRow("sick, then came in")
            << u"sakit = 1, alpha = 0, masuk = 1, jam_masuk = '09.10.00'"_s << AutoReply::Kind::Arrival
            << u" Putra-Putri Anda Nama Ma'ruf Masuk Pukul 09.10.00"_s;
        QTest::newRow("absent") << u"alpha = 1"_s << AutoReply::Kind::NotArrived
                                << u" Putra-Putri Anda Nama Ma'ruf Belum melakukan Absensi"_s;
    }
    void excusedChildIsToldWhatIsRecorded()
    {
        QFETCH(QString, columns);
        QFETCH(AutoReply::Kind, kind);
        QFETCH(QString, body);
        const QString c = db->connectionName();
        // the day's notice was queued while the list still said nothing
        const qint64 notice = SentLog::record(c, clock, u"08122"_s, u"old"_s, u"harian"_s, 0, u"A'01"_s, u"belum"_s);
        db->exec(u"update tabsenharian set "_s + columns + u" where kodeperiode = ? and tgl = 12"_s, {maruf});

        const AutoReply::Outcome reply = autoReply().process(sms(u"08122"_s, u"A'01"_s));
        QCOMPARE(reply.kind, kind);
        QCOMPARE(reply.text, body + End);

        const QList<SentLog::Pending> claimed = SentLog::claim(c, clock, {u"A"_s, u"B"_s}, [] { return Lines; });
        QCOMPARE(claimed.size(), 2); // the reply first, then the notice
        QCOMPARE(claimed.at(1).kode, notice);
        QCOMPARE(claimed.at(1).text, body + End);
        QCOMPARE(db->scalar(u"select pesan from tsmskeluar where kode = ?"_s, {notice}).toString(), body + End);
    }

    // Only an SMS that told the arrival counts as the arrival told: a child marked after the day's
    // notice said he had not come gets his live arrival notice; one whose arrival a notice told,
    // or is telling, does not get a second.
    void arrivalAfterTheDaysNotice_data()
    {
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("liveNotices");
        QTest::newRow("told not arrived, sent") << u"belum"_s << u"terkirim"_s << 1;
        QTest::newRow("told sick, sent") << u"sakit"_s << u"terkirim"_s << 1;
        QTest::newRow("told arrived, sent") << u"masuk"_s << u"terkirim"_s << 0;
        QTest::newRow("told arrived, with a modem") << u"masuk"_s << u"mengirim"_s << 0;
        QTest::newRow("told arrived, may have gone") << u"masuk"_s << u"tidak pasti"_s << 0;
        QTest::newRow("told arrived, failed") << u"masuk"_s << u"gagal"_s << 1;
    }
    void arrivalAfterTheDaysNotice()
    {
        QFETCH(QString, told);
        QFETCH(QString, status);
        QFETCH(int, liveNotices);
        const QString c = db->connectionName();
        const qint64 daily = SentLog::record(c, clock, u"08122"_s, u"09.00"_s, u"harian"_s, 0, u"A'01"_s, told);
        db->exec(u"update tsmskeluar set status = ?, hasil = 1 where kode = ?"_s, {status, daily});
        SentLog::noticeAccepted(c, daily); // the day row says the notice went (issms)
        db->exec(u"update tabsenharian set jam_masuk = '09.40.00', alpha = 0, masuk = 1 where kodeperiode = ? and "
                 "tgl = 12"_s,
                 {maruf});
        WriteTransaction transaction(c);
        const QList<SentLog::Pending> queued =
            SentLog::queueLiveNotices(c, clock, [](const QVariant &nama, const QVariant &jam) {
                return SmsTexts::arrivalNotice(nama, jam, Lines);
            });
        transaction.commit();
        int forMaruf = 0;
        for (const SentLog::Pending &row : queued)
            forMaruf += row.number == u"08122"_s ? 1 : 0;
        QCOMPARE(forMaruf, liveNotices);
    }

    // A day's notice is composed when a modem is given it: a child who came in after the broadcast
    // queued it is told his arrival; when another notice tells it already, this one is set aside
    // and takes no modem.
    void daysNoticeComposedWhenClaimed()
    {
        const QString c = db->connectionName();
        const qint64 notice = SentLog::record(c, clock, u"08122"_s, u" … Belum melakukan Absensi"_s, u"harian"_s, 0,
                                              u"A'01"_s, u"belum"_s);
        db->exec(u"update tabsenharian set jam_masuk = '07.21.30', alpha = 0, masuk = 1 where kodeperiode = ? and "
                 "tgl = 12"_s,
                 {maruf});
        QList<SentLog::Pending> claimed = SentLog::claim(c, clock, {u"A"_s}, [] { return Lines; });
        QCOMPARE(claimed.size(), 1);
        QCOMPARE(claimed.at(0).text, u" Putra-Putri Anda Nama Ma'ruf Masuk Pukul 07.21.30"_s + End);
        QCOMPARE(db->scalar(u"select kabar from tsmskeluar where kode = ?"_s, {notice}).toString(), u"masuk"_s);

        // Adi's live notice waits; the broadcast's notice of his arrival would tell it twice
        SentLog::record(c, clock, u"08121"_s, u"live"_s, u"langsung"_s, 0, u"1001"_s, u"masuk"_s);
        const qint64 adiDaily = SentLog::record(c, clock, u"08121"_s, u"daily"_s, u"harian"_s, 0, u"1001"_s);
        claimed = SentLog::claim(c, clock, {u"A"_s, u"B"_s}, [] { return Lines; });
        QCOMPARE(claimed.size(), 2);
        QCOMPARE(claimed.at(0).jenis, u"langsung"_s);
        QCOMPARE(claimed.at(0).modem, u"A"_s);
        QCOMPARE(claimed.at(1).kode, adiDaily);
        QVERIFY(claimed.at(1).toldAlready);
        QVERIFY(claimed.at(1).modem.isEmpty());
        QCOMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {adiDaily}).toString(),
                 u"kedaluwarsa"_s);
    }

    // An SMS goes to the number as a modem dials it; one no network can deliver to fails at its
    // claim with the reason, takes no modem, and the stored number stays as typed.
    void dialledNumbers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("dialled"); // empty: cannot be dialled
        QTest::newRow("dashes") << u"0812-3004-7514"_s << u"081230047514"_s;
        QTest::newRow("blanks") << u"0812 3007 9190"_s << u"081230079190"_s;
        QTest::newRow("lost its 0") << u"81230071271"_s << u"081230071271"_s;
        QTest::newRow("lost its +") << u"6281230063352"_s << u"+6281230063352"_s;
        QTest::newRow("international, spaced") << u"+62 812-3000-0000"_s << u"+6281230000000"_s;
        QTest::newRow("as it should be") << u"081230000000"_s << u"081230000000"_s;
        QTest::newRow("a name") << u"TU-SEKOLAH"_s << QString();
        QTest::newRow("two numbers") << u"0812111 / 0813222"_s << QString();
        QTest::newRow("nothing") << u" "_s << QString();
        QTest::newRow("too long") << u"0812345678901234567"_s << QString();
    }
    void dialledNumbers()
    {
        QFETCH(QString, stored);
        QFETCH(QString, dialled);
        const QString c = db->connectionName();
        const qint64 kode = SentLog::record(c, clock, stored, u"teks"_s, u"balasan"_s);
        const QList<SentLog::Pending> claimed = SentLog::claim(c, clock, {u"A"_s});
        QCOMPARE(claimed.size(), 1);
        QCOMPARE(db->scalar(u"select nohp from tsmskeluar where kode = ?"_s, {kode}).toString(), stored);
        if (!dialled.isEmpty()) {
            QCOMPARE(claimed.at(0).number, dialled);
            QCOMPARE(claimed.at(0).modem, u"A"_s);
            return;
        }
        QVERIFY(claimed.at(0).modem.isEmpty());
        QVERIFY2(claimed.at(0).undialable.startsWith(u"Nomor HP"_s), qPrintable(claimed.at(0).undialable));
        QCOMPARE(
            db->scalar(u"select status || '|' || hasil || '|' || keterangan from tsmskeluar where kode = ?"_s, {kode})
                .toString(),
            u"gagal|0|"_s + claimed.at(0).undialable);
    }

    // A long SMS goes in parts, each with its own reference and report: every part's report
    // belongs to the row, which is delivered once each part is.
    void reportsOfALongSms_data()
    {
        QTest::addColumn<QList<int>>("reported"); // part references in the order their reports come
        QTest::addColumn<QList<bool>>("delivered");
        QTest::addColumn<QStringList>("states"); // the row's state after each
        QTest::newRow("both delivered") << QList<int>{12, 13} << QList<bool>{true, true}
                                        << QStringList{u"terkirim"_s, u"diterima"_s};
        QTest::newRow("last part first") << QList<int>{13, 12} << QList<bool>{true, true}
                                         << QStringList{u"terkirim"_s, u"diterima"_s};
        QTest::newRow("one part lost") << QList<int>{12, 13} << QList<bool>{true, false}
                                       << QStringList{u"terkirim"_s, u"tidak diterima"_s};
    }
    void reportsOfALongSms()
    {
        QFETCH(QList<int>, reported);
        QFETCH(QList<bool>, delivered);
        QFETCH(QStringList, states);
        const QString c = db->connectionName();
        const qint64 kode = SentLog::record(c, clock, u"08123456"_s, u"teks panjang"_s, u"rekap"_s);
        QCOMPARE(SentLog::claim(c, clock, {u"Modem 1"_s}).size(), 1);
        SentLog::SendResult result;
        result.kode = kode;
        result.accepted = true;
        result.reference = 13;
        result.partReferences = {12, 13};
        SentLog::keep(c, clock, result);
        for (int i = 0; i < reported.size(); ++i) {
            QCOMPARE(SentLog::recordReport(c, clock, u"Modem 1"_s, reported.at(i), u"+628123456"_s, delivered.at(i)),
                     kode);
            QCOMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {kode}).toString(), states.at(i));
        }
        QVERIFY(db->scalar(u"select waktulaporan from tsmskeluar where kode = ?"_s, {kode}).isValid());
    }

    // A delivery report finds its row by the modem, its message reference and the number in any of
    // its forms, among the last two days' SMS; anything else matches nothing.
    void reportMatching_data()
    {
        QTest::addColumn<QString>("modem");
        QTest::addColumn<int>("reference");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("matches");
        QTest::newRow("as sent") << u"Modem 1"_s << 9 << u"08123456"_s << 0 << true;
        QTest::newRow("international form") << u"Modem 1"_s << 9 << u"+628123456"_s << 0 << true;
        QTest::newRow("yesterday's SMS") << u"Modem 1"_s << 9 << u"628123456"_s << 1 << true;
        QTest::newRow("another modem's reference") << u"Modem 2"_s << 9 << u"08123456"_s << 0 << false;
        QTest::newRow("another reference") << u"Modem 1"_s << 10 << u"08123456"_s << 0 << false;
        QTest::newRow("another number") << u"Modem 1"_s << 9 << u"08123457"_s << 0 << false;
        QTest::newRow("three days old") << u"Modem 1"_s << 9 << u"08123456"_s << 3 << false;
    }
    void reportMatching()
    {
        QFETCH(QString, modem);
        QFETCH(int, reference);
        QFETCH(QString, number);
        QFETCH(int, daysAgo);
        QFETCH(bool, matches);
        const QString c = db->connectionName();
        const FixedClock then(clock.now().addDays(-daysAgo));
        const qint64 kode = SentLog::record(c, then, u"08123456"_s, u"teks"_s, u"langsung"_s);
        QCOMPARE(SentLog::claim(c, then, {u"Modem 1"_s}).size(), 1);
        SentLog::keep(c, then, {kode, 1, 1, 9, {}, {}});
        QCOMPARE(SentLog::recordReport(c, clock, modem, reference, number, false), matches ? kode : 0);
        QCOMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {kode}).toString(),
                 matches ? u"tidak diterima"_s : u"terkirim"_s);
    }

    // An SMS that may have gone (the modem had its whole text, no answer came) is settled by the
    // network: its own report, which no reference can match, says it went; the modem's later SMS
    // reported long enough ago and none for it says it did not, and it waits again.
    void uncertainSettledByTheNetwork_data()
    {
        QTest::addColumn<QString>("laterModem"); // the modem of an SMS sent after it (none: empty)
        QTest::addColumn<int>("laterReportedSecondsAgo");
        QTest::addColumn<bool>("ownReport");
        QTest::addColumn<QString>("state");
        QTest::newRow("its report came") << QString() << 0 << true << u"diterima"_s;
        QTest::newRow("later one reported long ago") << u"Modem 1"_s << 301 << false << u"menunggu"_s;
        QTest::newRow("later one reported just now") << u"Modem 1"_s << 30 << false << u"tidak pasti"_s;
        QTest::newRow("nothing sent after it") << QString() << 0 << false << u"tidak pasti"_s;
        QTest::newRow("another modem's report") << u"Modem 2"_s << 301 << false << u"tidak pasti"_s;
    }
    void uncertainSettledByTheNetwork()
    {
        QFETCH(QString, laterModem);
        QFETCH(int, laterReportedSecondsAgo);
        QFETCH(bool, ownReport);
        QFETCH(QString, state);
        const QString c = db->connectionName();
        const QDateTime start = clock.now().addSecs(-600);
        const FixedClock then(start);
        const qint64 kode = SentLog::record(c, then, u"08123456"_s, u"teks"_s, u"harian"_s);
        QCOMPARE(SentLog::claim(c, then, {u"Modem 1"_s}).size(), 1);
        SentLog::markHanded(c, start, kode);
        SentLog::SendResult silent;
        silent.kode = kode;
        silent.mayHaveGone = true;
        SentLog::keep(c, then, silent);
        QCOMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {kode}).toString(), u"tidak pasti"_s);
        if (!laterModem.isEmpty()) {
            const qint64 later = SentLog::record(c, then, u"08120000"_s, u"teks"_s, u"harian"_s);
            QCOMPARE(SentLog::claim(c, then, {laterModem}).size(), 1);
            SentLog::markHanded(c, start.addSecs(2), later);
            SentLog::keep(c, then, {later, true, 1, 5, {}, {}});
            const FixedClock reported(clock.now().addSecs(-laterReportedSecondsAgo));
            QCOMPARE(SentLog::recordReport(c, reported, laterModem, 5, u"+628120000"_s, true), later);
        }
        if (ownReport) // its reference never came: whatever the network numbered it
            QCOMPARE(SentLog::recordReport(c, clock, u"Modem 1"_s, 77, u"+628123456"_s, true), kode);
        const QList<SentLog::Pending> again = SentLog::settleByReports(c, clock, u"Modem 1"_s, 300);
        QCOMPARE(again.size(), state == u"menunggu"_s ? 1 : 0);
        QCOMPARE(db->scalar(u"select status from tsmskeluar where kode = ?"_s, {kode}).toString(), state);
        // went: counted as the modem's, as one it answered
        QCOMPARE(db->scalar(u"select hasil from tsmskeluar where kode = ?"_s, {kode}).toInt() == 1, ownReport);
    }

    // The same keyword twice is two SMS, answered twice; the same SMS delivered twice is one.
    void repeatsAndRedeliveries()
    {
        AutoReply a = autoReply();
        QVERIFY(!a.process(sms(u"08121"_s, u"1001"_s, u"2026-12-12T07:20:00+07:00"_s)).duplicate);
        QVERIFY(!a.process(sms(u"08121"_s, u"1001"_s, u"2026-12-12T07:21:00+07:00"_s)).duplicate);
        QVERIFY(!a.process(sms(u"08122"_s, u"1001"_s, u"2026-12-12T07:21:00+07:00"_s)).duplicate);
        const AutoReply::Outcome again = a.process(sms(u"08121"_s, u"1001"_s, u"2026-12-12T07:21:00+07:00"_s));
        QVERIFY(again.duplicate);
        QCOMPARE(db->count(u"tisipesan"_s), 3);
        QCOMPARE(db->count(u"tsmskeluar"_s), 3);
        // without the modem's timestamp nothing tells two SMS apart: each is processed
        QVERIFY(!a.process(sms(u"08121"_s, u"1001"_s, QString())).duplicate);
        QVERIFY(!a.process(sms(u"08121"_s, u"1001"_s, QString())).duplicate);
        QCOMPARE(db->count(u"tisipesan"_s), 5);
    }

    // A re-delivery is the same message at the same place of the modem; alike at another place, or
    // at a place the modem emptied since, it is a new SMS (a parent pressing send twice).
    void placesTellTwoSmsApart()
    {
        AutoReply a = autoReply();
        const auto at = [](int location, bool knownNew = false) {
            IncomingSms m = sms(u"08121"_s, u"1001"_s);
            m.folder = 1;
            m.location = location;
            m.knownNew = knownNew;
            return m;
        };
        QVERIFY(!a.process(at(1)).duplicate);
        QVERIFY(!a.process(at(2)).duplicate);
        QVERIFY(a.process(at(2)).duplicate);
        QVERIFY(!a.process(at(1, true)).duplicate);
        QCOMPARE(db->count(u"tisipesan"_s), 3);
        QCOMPARE(db->count(u"tsmskeluar"_s), 3);
        QCOMPARE(db->joined(u"select lokasimodem from tisipesan order by kode"_s), u"1:1,1:2,1:1"_s);
    }

    // What an SMS may carry: a NUL is logged as a mark on both engines and the SMS answered once;
    // a sender that is no phone number is logged and not answered.
    void hostileSms_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("answered");
        QTest::newRow("a NUL in the keyword")
            << u"08121"_s << QString(u"10"_s + QChar(0) + u"01"_s) << u"10\uFFFD01"_s << true;
        QTest::newRow("terminal escapes") << u"08121"_s << u"1001\x1b[2J\x07"_s << u"1001\uFFFD[2J\uFFFD"_s << true;
        QTest::newRow("quotes and SQL") << u"08121"_s << u"1001'; DROP TABLE tsiswa; --"_s
                                        << u"1001'; DROP TABLE tsiswa; --"_s << true;
        QTest::newRow("a sender's name") << u"TU-SEKOLAH"_s << u"1001"_s << u"1001"_s << false;
        QTest::newRow("twenty digits") << u"12345678901234567890"_s << u"1001"_s << u"1001"_s << false;
    }
    void hostileSms()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QFETCH(bool, answered);
        const AutoReply::Outcome outcome = autoReply().process(sms(number, text));
        QCOMPARE(db->scalar(u"select pesan from tisipesan where kode = ?"_s, {outcome.logKode}).toString(), logged);
        QCOMPARE(outcome.sentKode > 0, answered);
        QCOMPARE(db->count(u"tsmskeluar"_s), answered ? 1 : 0);
        if (!answered)
            QCOMPARE(outcome.kind, AutoReply::Kind::NotAnswered);
        QCOMPARE(db->count(u"tsiswa"_s), 3);
    }

    // A failure half-way writes nothing: the SMS stays on the modem and is processed whole later.
    void failureWritesNothing()
    {
        db->failWrites(u"fail"_s, u"insert"_s, u"tsmskeluar"_s, u"disk full"_s);
        QVERIFY_THROWS_EXCEPTION(AppError, autoReply().process(sms(u"08121"_s, u"1001"_s)));
        QCOMPARE(db->count(u"tisipesan"_s), 0);
        db->removeFailure(u"fail"_s, u"tsmskeluar"_s);
        QVERIFY(!autoReply().process(sms(u"08121"_s, u"1001"_s)).duplicate);
        QCOMPARE(db->count(u"tisipesan"_s), 1);
    }

    // An English database answers with its own month key and decimal point.
    void englishDatabase()
    {
        DatabaseLanguage(DatabaseLanguage::Code::English).write(db->connectionName());
        db->exec(u"update tabsenrekap set bulanthn = 'December-2026'"_s);
        db->exec(u"update tabsenharian set bulanthn = 'December-2026', sakit = 1"_s);
        const AutoReply::Outcome outcome = autoReply().process(sms(u"08121"_s, u"REKAP 1002"_s));
        QCOMPARE(outcome.kind, AutoReply::Kind::Monthly);
        QVERIFY2(outcome.text.contains(u"Periode Bulan December-2026\r\n"_s), qPrintable(outcome.text));
    }
};

// The texts byte for byte.
class TestSmsTexts : public QObject
{
    Q_OBJECT

private slots:
    void monthlySummaryOfSevenLines()
    {
        const QString text =
            SmsTexts::monthlySummary(u"BUDI"_s, SmsTexts::quoted(u"Juni-2024"_s), 20, 1.0, 0.0, 2.0, u',', Lines);
        QCOMPARE(text, u" Putra-Putri Anda Nama BUDIPeriode Bulan 'Juni-2024'\r\nMasuk=20\r\nSakit=1\r\nIzin=0\r\n"
                       "Alpha=2\r\nTerima kasih\r\nSMP Contoh"_s);
        QCOMPARE(text.split(u"\r\n"_s).size(), 7);
        const QString nulls =
            SmsTexts::monthlySummary(QVariant(), u"x"_s, QVariant(), QVariant(), QVariant(), QVariant(), u',', Lines);
        QVERIFY(nulls.contains(u"Masuk=0\r\nSakit=0\r\nIzin=0\r\nAlpha=0\r\n"_s));
    }

    void arrivalWithoutTime()
    {
        QCOMPARE(SmsTexts::arrivalNotice(u"Adi"_s, QVariant(), Lines),
                 u" Putra-Putri Anda Nama Adi Masuk Pukul \r\nTerima kasih\r\nSMP Contoh"_s);
    }

    void generalFloat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("comma");
        QTest::newRow("whole") << 2.0 << u"2"_s;
        QTest::newRow("half") << 1.5 << u"1,5"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
        QTest::newRow("a third") << 1.0 / 3.0 << u"0,333333333333333"_s;
        QTest::newRow("small but fixed") << 0.00001 << u"0,00001"_s;
        QTest::newRow("below fixed") << 0.000001 << u"1E-06"_s;
        QTest::newRow("negative") << -2.25 << u"-2,25"_s;
        QTest::newRow("sixteen digits") << 1234567890123456.0 << u"1,23456789012346E+15"_s;
    }
    void generalFloat()
    {
        QFETCH(double, value);
        QFETCH(QString, comma);
        QCOMPARE(SmsTexts::generalFloat(value, u','), comma);
        QCOMPARE(SmsTexts::generalFloat(value, u'.'), QString(comma).replace(u',', u'.'));
    }

    // A school's own lines from Config.ini, else the built-in ones; read afresh each time.
    void signOffLines()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"Config.ini"_s);
        const TVKey vkey;
        const SignOff builtIn = SignOff::read(vkey, ini);
        QCOMPARE(builtIn.first, QString::fromLatin1(vkey.Unscramble(ScrambledLiterals::SignOffFirst)));
        QCOMPARE(builtIn.second, QString::fromLatin1(vkey.Unscramble(ScrambledLiterals::SignOffSecond)));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[sms]\npenutup1=Terima kasih, Bapak/Ibu\n");
        f.close();
        const SignOff own = SignOff::read(vkey, ini);
        QCOMPARE(own.first, u"Terima kasih, Bapak/Ibu"_s);
        QCOMPARE(own.second, builtIn.second);
    }

    // The second line is the school's name from its database, unless the machine sets its own; a
    // school without a name gets no placeholder line in any SMS.
    void schoolNameEndsEverySms()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"Config.ini"_s);
        const TVKey vkey;
        const SignOff unnamed = SignOff::read(vkey, ini);
        QVERIFY(unnamed.schoolUnnamed);
        const QString notice = SmsTexts::notArrivedNotice(u"Adi"_s, unnamed);
        QCOMPARE(notice, u" Putra-Putri Anda Nama Adi Belum melakukan Absensi\r\n"_s + unnamed.first);
        QVERIFY(!notice.contains(u"[Nama Sekolah]"_s));

        const SignOff named = SignOff::read(vkey, ini, u"SMP Negeri 1 Contoh"_s);
        QVERIFY(!named.schoolUnnamed);
        QVERIFY(SmsTexts::unregisteredNumberReply(named).endsWith(u"\r\nSMP Negeri 1 Contoh"_s));

        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[SMS]\nPenutup2=SMPN 1 Contoh (Gerbang Utara)\n");
        f.close();
        QCOMPARE(SignOff::read(vkey, ini, u"SMP Negeri 1 Contoh"_s).second, u"SMPN 1 Contoh (Gerbang Utara)"_s);

        // a line of 39,000 characters written into the file by hand goes in cut to a name's length,
        // and the journal says so: no SMS carries it whole
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[SMS]\nPenutup1=" + QByteArray(39000, 'X') + "\n");
        f.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Penutup1 is 39000 characters"_s));
        QCOMPARE(SignOff::read(vkey, ini, u"SMP Negeri 1 Contoh"_s).first.size(), SchoolIdentity::MaxLength);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestAutoReply autoReply;
    TestSmsTexts texts;
    return QTest::qExec(&autoReply, argc, argv) | QTest::qExec(&texts, argc, argv);
}
#include "tst_autoreply.moc"
