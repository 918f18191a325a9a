#include "common/clock.h"
#include "common/excuses.h"
#include "common/transaction.h"
#include "smscentre/windows/excuseswindow.h"
#include "support/recordingprompter.h"
#include "support/tablecells.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using SmsCentre::ExcuseDialog;
using SmsCentre::ExcusesWindow;

// Saturday 12 December 2026, 07:30: Adi (1001) arrived at 06.55.10; Ma'ruf (A'01) has not; his
// mother reported him sick by SMS.
class TestExcusesWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(7, 30))};
    RecordingPrompter prompter;
    int adi = 0, maruf = 0, budi = 0;

    // A student's day row of the 12th: "sakit izin alpha ket".
    QString dayRow(int kodeperiode)
    {
        return db
            ->scalar(u"select sakit || ' ' || izin || ' ' || alpha || ' ' || coalesce(ket, '') from tabsenharian "
                     "where kodeperiode = ? and tgl = 12"_s,
                     {kodeperiode})
            .toString()
            .trimmed();
    }

private slots:
    void init()
    {
        prompter = RecordingPrompter();
        db = std::make_unique<TestDatabase>();
        adi = db->addStudent(u"1001"_s, u"Adi Pratama"_s, u"VII A"_s, u"08121"_s);
        maruf = db->addStudent(u"A'01"_s, u"Ma'ruf"_s, u"VII A"_s, u"08122"_s);
        budi = db->addStudent(u"1002"_s, u"Budi Santoso"_s, u"VII B"_s, u"08123"_s);
        db->exec(u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, alpha, "
                 "sakit, izin) values (1, ?, 12, 'Desember-2026', '2026-12-12', '06.55.10', 1, 0, 0, 0), (2, ?, 12, "
                 "'Desember-2026', '2026-12-12', null, 0, 1, 0, 0)"_s,
                 {adi, maruf});
        WriteTransaction transaction(db->connectionName());
        const FixedClock sent(QDateTime(QDate(2026, 12, 12), QTime(6, 5)));
        Excuses::record(db->connectionName(), maruf, QDate(2026, 12, 12), Excuses::Kind::Sakit, u"demam"_s,
                        Excuses::Source::Sms, sent);
        transaction.commit();
    }
    void cleanup() { db.reset(); }

    // Today's list; a note a child brings is added for today (the day row made for a student
    // without one), for a coming day (waiting), or refused for a child who arrived; "Hapus" makes
    // the student absent again, and says so when no row is chosen.
    void addAndRemove()
    {
        ExcusesWindow w(db->connectionName(), prompter, clock);
        QCOMPARE(tableRows(*w.list), QStringList{u"VII A|Ma'ruf|A'01|Sakit|demam|SMS|12/12 06.05"_s});

        ExcuseDialog dialog(db->connectionName(), prompter, clock);
        dialog.searchField->setText(u"santoso"_s); // as the station's search finds students
        dialog.search();
        QCOMPARE(dialog.students->count(), 1);
        dialog.kindField->setCurrentIndex(1); // Izin
        dialog.noteField->setText(u"lomba"_s);
        QVERIFY(w.recordFrom(dialog));
        w.reload();
        QCOMPARE(tableRows(*w.list).size(), 2);
        QCOMPARE(tableRows(*w.list).at(1), u"VII B|Budi Santoso|1002|Izin|lomba|Staf|12/12 07.30"_s);
        QCOMPARE(dayRow(budi), u"0 1 0 lomba"_s);

        dialog.dateField->setDate(QDate(2026, 12, 14));
        QVERIFY(w.recordFrom(dialog));
        QCOMPARE(w.dateField->date(), QDate(2026, 12, 14)); // the day it was given for is shown
        QCOMPARE(tableRows(*w.list), QStringList{u"VII B|Budi Santoso|1002|Izin (menunggu)|lomba|Staf|12/12 07.30"_s});
        QCOMPARE(dialog.dateField->maximumDate(), QDate(2026, 12, 19));
        QCOMPARE(dialog.dateField->minimumDate(), QDate(2026, 12, 1));

        dialog.searchField->setText(u"1001"_s);
        dialog.search();
        dialog.dateField->setDate(QDate(2026, 12, 12));
        QVERIFY(!w.recordFrom(dialog));
        QVERIFY2(prompter.informations.last().contains(u"sudah Masuk Pukul 06.55.10"_s),
                 qPrintable(prompter.informations.last()));

        w.dateField->setDate(QDate(2026, 12, 12));
        w.list->clearSelection();
        w.list->setCurrentCell(-1, -1);
        QTest::mouseClick(w.removeButton, Qt::LeftButton);
        QCOMPARE(prompter.informations.last(), u"Pilih baris yang akan dihapus."_s);
        w.list->selectRow(0); // Ma'ruf
        QTest::mouseClick(w.removeButton, Qt::LeftButton);
        QCOMPARE(dayRow(maruf), u"0 0 1"_s);
        QCOMPARE(tableRows(*w.list).size(), 1);
        QVERIFY(prompter.errors.isEmpty());
    }

    // Enter in the search box searches; it never saves. With several matches nothing is chosen
    // until the operator chooses, and "Simpan" says so.
    void enterSearchesOnly()
    {
        db->addStudent(u"2001"_s, u"Permata Sari"_s, u"VIII A"_s);
        db->addStudent(u"2002"_s, u"Permata Dewi"_s, u"VIII B"_s);
        db->addStudent(u"2003"_s, u"Intan Permata"_s, u"IX A"_s);
        ExcuseDialog dialog(db->connectionName(), prompter, clock);
        dialog.show();
        QSignalSpy done(&dialog, &QDialog::finished);
        dialog.searchField->setText(u"Permata"_s);
        QTest::keyClick(dialog.searchField, Qt::Key_Return);
        QCOMPARE(dialog.students->count(), 3);
        QVERIFY(done.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.chosenEnrolment(), 0);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        QCOMPARE(prompter.informations, QStringList{u"Pilih siswa lebih dahulu."_s});
        QVERIFY(done.isEmpty());
        dialog.students->setCurrentRow(1);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        QCOMPARE(done.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A child recorded sick who came in after all is listed as present, with his time.
    void excusedChildWhoCameIn()
    {
        db->exec(u"update tabsenharian set jam_masuk = '09.10.00', masuk = 1 where kodeperiode = ?"_s, {maruf});
        ExcusesWindow w(db->connectionName(), prompter, clock);
        QCOMPARE(tableRows(*w.list),
                 QStringList{u"VII A|Ma'ruf|A'01|Masuk Pukul 09.10.00 (Sakit)|demam|SMS|12/12 06.05"_s});
    }
};

QTEST_MAIN(TestExcusesWindow)
#include "tst_excuseswindow.moc"
