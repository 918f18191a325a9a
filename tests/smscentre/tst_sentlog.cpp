// The sent log: the rows the outbox claims and keeps, what a restart finds of them, the live
// arrival notices, the day's notice composed when it is claimed, the numbers dialled, and the
// delivery reports that settle what may have gone.

#include "smscentrefixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSentLog : public SmsCentreFixture
{
    Q_OBJECT

private slots:
    void init() { setUpSchool(); }
    void cleanup() { tearDownSchool(); }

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
};

QTEST_GUILESS_MAIN(TestSentLog)
#include "tst_sentlog.moc"
