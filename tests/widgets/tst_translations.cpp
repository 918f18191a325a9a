/*
 * Checks that Translations::install, run once in initTestCase before the other slots, turns Qt's
 * own dialogs Indonesian. It covers the buttons of a question box and an information box, the
 * labels of Qt's widget-based file dialog, and the month and short day names that the calendar
 * widget's locale gives.
 */
#include "widgets/translations.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// The dialogs Qt draws for the programs read Indonesian: Debian has no Indonesian translation of
// Qt, the programs carry their own.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // Every other slot depends on this one: when install reports failure, QVERIFY fails
    // initTestCase and QtTest then skips the remaining checks.
    void initTestCase() { QVERIFY(Translations::install(*qApp)); }

    void messageBoxButtons()
    {
        QMessageBox box(QMessageBox::Question, u"Pesanara"_s, u"Anda Yakin Hapus SMS "_s,
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), u"&Ya"_s);
        QCOMPARE(box.button(QMessageBox::No)->text(), u"&Tidak"_s);
        QMessageBox ok(QMessageBox::Information, u"Pesanara"_s, u"Proses Selesai"_s, QMessageBox::Ok);
        // The expected Ok text is the same word in both languages.
        QCOMPARE(ok.button(QMessageBox::Ok)->text(), u"OK"_s);
    }

    void fileDialog()
    {
        QFileDialog dialog(nullptr, QString(), QDir::tempPath(), u"Database File (*.mdb)"_s);
        // The labels are read from Qt's widget-based dialog, whose QLabel children carry the
        // translated strings; on failure the message lists every label that was found.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY2(labels.contains(u"Cari di:"_s), qPrintable(labels.join(u" | "_s)));
        QVERIFY2(labels.contains(u"Jenis berkas:"_s), qPrintable(labels.join(u" | "_s)));
    }

    void calendarMonths()
    {
        QCalendarWidget calendar;
        calendar.setSelectedDate(QDate(2026, 12, 13));
        // monthName counts 1 to 12 and dayName counts 1 for Monday to 7 for Sunday, so these read
        // the last month and Sunday in the calendar's locale.
        QCOMPARE(calendar.locale().monthName(12), u"Desember"_s);
        QCOMPARE(calendar.locale().dayName(7, QLocale::ShortFormat), u"Min"_s);
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
