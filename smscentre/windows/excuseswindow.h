#pragma once

#include "common/excuses.h"

#include <QDialog>

class Clock;
class Prompter;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace SmsCentre {

// "Tambah" of the "Izin/Sakit" window: a student found by number or name as the station's search
// finds him, sick or excused, a note, and the day: today, a past day of this month, or one of the
// next days.
class ExcuseDialog : public QDialog
{
    Q_OBJECT

public:
    ExcuseDialog(const QString &connectionName, Prompter &prompter, const Clock &clock, QWidget *parent = nullptr);

    QLineEdit *searchField;
    QListWidget *students; // the students found; each item's data is the enrolment (kodeperiode)
    QComboBox *kindField;  // Sakit, Izin
    QLineEdit *noteField;
    QDateEdit *dateField;
    QPushButton *okButton;
    QPushButton *cancelButton;

    int chosenEnrolment() const; // 0 when no student is chosen
    Excuses::Kind kind() const;

public slots:
    void search();

private:
    QString m_connectionName;
    Prompter &m_prompter;
};

// The "Izin/Sakit" window: the excused absences of a day (today unless another day is chosen),
// from parents' SMS and from the staff, with adding the notes children bring and taking one away.
class ExcusesWindow : public QDialog
{
    Q_OBJECT

public:
    ExcusesWindow(const QString &connectionName, Prompter &prompter, const Clock &clock, QWidget *parent = nullptr);

    QDateEdit *dateField;
    QTableWidget *list; // Kelas, Nama, No. Induk, Keterangan, Catatan, Dari, Dicatat
    QPushButton *addButton;
    QPushButton *removeButton;
    QPushButton *closeButton;

    // Records what dialog holds; false (said to the operator) when nothing was recorded.
    bool recordFrom(const ExcuseDialog &dialog);

public slots:
    void reload();
    void add();
    void removeSelected();

private:
    QString m_connectionName;
    Prompter &m_prompter;
    const Clock &m_clock;
    QList<Excuses::Listed> m_listed;
};

} // namespace SmsCentre
