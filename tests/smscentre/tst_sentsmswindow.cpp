/*
 * Checks the window that lists logged outgoing SMS. Each test seeds the log through SentLog, and
 * some walk an SMS through claim, keep and a delivery report. The test then opens SentSmsWindow on
 * the same connection and reads its table, footer and filter fields. The clock fixed at 09.00 on
 * 12 December decides which day the window opens on, and the recording prompter collects any error
 * the window would show.
 */
#include "common/clock.h"
#include "smscentre/sentlog.h"
#include "smscentre/windows/sentsmswindow.h"
#include "support/recordingprompter.h"
#include "support/tablecells.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using SmsCentre::SentSmsWindow;

// Saturday 12 December 2026: a reply sent, a live notice refused, a notice that may have gone, a
// summary yesterday.
class TestSentSmsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    // Only the date counts for the opening range, so yesterday's summary lies outside it.
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 0))};
    RecordingPrompter prompter;
    // tableRows is given this count so the later columns (state, modem, report time) stay out of
    // the comparison.
    static constexpr int Basic = 7; // the columns up to "Percobaan"

    qint64 sent(const QDateTime &at, const QString &number, const QString &text, const QString &jenis,
                const QVariant &hasil, int attempts)
    {
        // The FixedClock built from at stamps the record, so each seeded SMS gets its own chosen
        // date and time whatever the class clock says.
        const qint64 kode = SentLog::record(db->connectionName(), FixedClock(at), number, text, jenis);
        // An invalid hasil leaves the SMS without a result and still waiting, which the later
        // tests need so they can claim it.
        if (hasil.isValid())
            SentLog::recordResult(db->connectionName(), kode, hasil.toInt(), attempts);
        return kode;
    }

private slots:
    void init()
    {
        // Reset so questions and errors from one test never reach the next.
        prompter = RecordingPrompter();
        // A fresh database for each test, so the counts and kode values below start from the same
        // four seeds.
        db = std::make_unique<TestDatabase>();
        const QDate today(2026, 12, 12);
        // Yesterday at 14.00 with result 1: only the range check of listsWhatWasSent sees it.
        sent(QDateTime(today.addDays(-1), QTime(14, 0)), u"08123"_s, u" Putra-Putri Anda Nama Budi\r\nMasuk=20"_s,
             u"rekap"_s, 1, 1);
        // Result 0 after 3 attempts is listed as "gagal" with 3 in the attempts column.
        sent(QDateTime(today, QTime(6, 55)), u"08121"_s, u" Putra-Putri Anda Nama Adi Masuk Pukul 06.55.10"_s,
             u"langsung"_s, 0, 3);
        sent(QDateTime(today, QTime(7, 20)), u"+628122"_s, u"Kata Kunci Tidak Ditemukan\r\nTerima kasih"_s,
             u"balasan"_s, 1, 1);
        // Unconfirmed is listed as "tidak pasti" and is not counted as sent in the footer.
        sent(QDateTime(today, QTime(7, 40)), u"08124"_s, u" Putra-Putri Anda Nama Citra Belum melakukan Absensi"_s,
             u"harian"_s, SentLog::Unconfirmed, 1);
    }
    void cleanup() { db.reset(); }

    // Today's SMS newest first with what became of each; a kind, a range; the footer counts them.
    // (The outbox's columns after the attempts are looked at below.)
    void listsWhatWasSent()
    {
        SentSmsWindow w(db->connectionName(), prompter, clock);
        // The replace strips the space after the first bar, because the listed text loses its
        // leading space. Messages with "\r\n" show only their first line.
        QCOMPARE(tableRows(*w.list, Basic),
                 (QStringList{u"12/12/2026|07.40.00|08124|Harian| Putra-Putri Anda Nama Citra Belum melakukan "
                              "Absensi|tidak pasti|1"_s.replace(u"| "_s, u"|"_s),
                              u"12/12/2026|07.20.00|+628122|Balasan|Kata Kunci Tidak Ditemukan|terkirim|1"_s,
                              u"12/12/2026|06.55.00|08121|Langsung|Putra-Putri Anda Nama Adi Masuk Pukul "
                              "06.55.10|gagal|3"_s}));
        // Three rows today, and only the reply has result 1.
        QCOMPARE(w.footer->text(), u"3 SMS, 1 terkirim"_s);

        w.kindField->setCurrentIndex(1); // Balasan
        QTest::mouseClick(w.viewButton, Qt::LeftButton);
        QCOMPARE(tableRows(*w.list, Basic).size(), 1);

        w.kindField->setCurrentIndex(0);
        w.fromField->setDate(QDate(2026, 12, 11));
        w.toField->setDate(QDate(2026, 12, 11));
        QTest::mouseClick(w.viewButton, Qt::LeftButton);
        // Kind back to index 0 and a range of the 11th alone leaves only yesterday's summary.
        QCOMPARE(tableRows(*w.list, Basic),
                 QStringList{u"11/12/2026|14.00.00|08123|Rekap|Putra-Putri Anda Nama Budi|terkirim|1"_s});
        QVERIFY(prompter.errors.isEmpty());
    }

    // Each SMS's state, the modem that sent it and when the network reported it; the list narrowed
    // to one state.
    void statesModemsAndReports()
    {
        const QString c = db->connectionName();
        const qint64 reply =
            sent(QDateTime(QDate(2026, 12, 12), QTime(8, 0)), u"08125"_s, u"Balas"_s, u"balasan"_s, QVariant(), 0);
        const qint64 waiting =
            sent(QDateTime(QDate(2026, 12, 12), QTime(8, 1)), u"08126"_s, u"Tunggu"_s, u"harian"_s, QVariant(), 0);
        // Of the two waiting SMS, the claim hands out the 08.00 reply first.
        QCOMPARE(SentLog::claim(c, clock, {u"Modem 2"_s}).first().kode, reply);
        SentLog::keep(c, clock, {reply, 1, 1, 17, {}, {}});
        // The report gives the modem, the reference 17 passed to keep and the number in +62 form,
        // yet it finds the reply stored as 08125 and returns its kode.
        QCOMPARE(SentLog::recordReport(c, FixedClock(QDateTime(QDate(2026, 12, 12), QTime(8, 0, 9))), u"Modem 2"_s, 17,
                                       u"+628125"_s, true),
                 reply);
        SentSmsWindow w(db->connectionName(), prompter, clock);
        const QStringList rows = tableRows(*w.list);
        // From column 7 on come state, modem and report time. The unclaimed 08.01 SMS is newest,
        // so it is listed first with neither modem nor report.
        QCOMPARE(rows.at(0).section(u'|', 7), u"menunggu||"_s);
        QCOMPARE(rows.at(1).section(u'|', 7), u"diterima|Modem 2|08.00.09"_s);
        Q_UNUSED(waiting)

        w.stateField->setCurrentText(SentLog::Delivered);
        QTest::mouseClick(w.viewButton, Qt::LeftButton);
        QCOMPARE(tableRows(*w.list, 3), QStringList{u"12/12/2026|08.00.00|08125"_s});
    }

    // An SMS to a number no network takes failed without a modem; the list says why.
    void saysWhyANumberWasNotDialled()
    {
        const qint64 kode =
            sent(QDateTime(QDate(2026, 12, 12), QTime(8, 5)), u"TU-SEKOLAH"_s, u"Balas"_s, u"balasan"_s, QVariant(), 0);
        // After this claim the row shows the reason after "gagal", one attempt and a "gagal"
        // state.
        QCOMPARE(SentLog::claim(db->connectionName(), clock, {u"Modem 1"_s}).first().kode, kode);
        SentSmsWindow w(db->connectionName(), prompter, clock);
        QCOMPARE(tableRows(*w.list, 8).first(),
                 u"12/12/2026|08.05.00|TU-SEKOLAH|Balasan|Balas|gagal: Nomor HP \"TU-SEKOLAH\" tidak dapat "
                 "dihubungi|1|gagal"_s);
    }
};

QTEST_MAIN(TestSentSmsWindow)
#include "tst_sentsmswindow.moc"
