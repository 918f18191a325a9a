#pragma once

#include "smscentre/sentlog.h"

#include "common/databaselanguage.h"

#include <QDialog>

class Clock;
class Prompter;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace SmsCentre {

// "SMS Keluar": the SMS the centre sent (replies, live notices, daily notices, monthly summaries)
// on a range of days, of one kind or of all, newest first, with what became of each.
class SentSmsWindow : public QDialog
{
    Q_OBJECT

public:
    SentSmsWindow(const QString &connectionName, Prompter &prompter, const Clock &clock, QWidget *parent = nullptr);

    // At most this many rows are listed; the footer says when there were more.
    static constexpr int MaxRows = 5000;

    QDateEdit *fromField;
    QDateEdit *toField;
    QComboBox *kindField;  // Semua, Balasan, Langsung, Harian, Rekap
    QComboBox *stateField; // Semua, or one state of the outbox
    QTableWidget *list;    // Tanggal, Jam, No. HP, Jenis, Isi, Hasil, Percobaan, Keadaan, Modem, Laporan
    QLabel *footer;
    QPushButton *viewButton;
    QPushButton *closeButton;

public slots:
    void reload();

private:
    QString reportTime(const QString &moment) const;

    DatabaseLanguage m_language; // how the database writes times
    QString m_connectionName;
    Prompter &m_prompter;
};

} // namespace SmsCentre
