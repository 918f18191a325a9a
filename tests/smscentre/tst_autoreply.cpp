#include "smscentrefixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(AutoReply::Kind)

// The auto-reply: what a parent's SMS gets back, the excuses it records, the texts it composes.
class TestAutoReply : public SmsCentreFixture
{
    Q_OBJECT

private slots:
    void init() { setUpSchool(); }
    void cleanup() { tearDownSchool(); }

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
