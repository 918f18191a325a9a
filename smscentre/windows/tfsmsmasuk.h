#pragma once

#include "widgets/firstshowing.h"

#include <QDate>
#include <QDialog>

class Clock;
class LazyTableModel;
class Prompter;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace SmsCentre {

// The viewer of incoming SMS for a range of dates: the SMS parents sent, as the SMS centre logged
// them in tisipesan, with deleting and printing. The range includes both end days; an emptied date
// field leaves that end of the range open.
class Tfsmsmasuk : public QDialog
{
    Q_OBJECT

public:
    Tfsmsmasuk(const QString &connectionName, Prompter &prompter, const Clock &clock, QWidget *parent = nullptr);

    LazyTableModel *ADOQuery1 = nullptr; // the listed SMS behind cxGrid1

    QLabel *Label1;         // "Tanggal :" above the start
    QLabel *Label2;         // "Tanggal :" above the end
    QLabel *Label3;         // "S/D"
    QDateEdit *cxDateEdit1; // the first day of the range; empty: from the first SMS
    QDateEdit *cxDateEdit2; // the last day of the range; empty: up to the last SMS
    QTableView *cxGrid1;
    QPushButton *RzBitBtn4; // View
    QPushButton *RzBitBtn1; // Hapus SMS
    QPushButton *RzBitBtn3; // Print
    QPushButton *RzBitBtn2; // Keluar

    // The date a field holds; invalid when it was emptied.
    static QDate fieldDate(const QDateEdit *field);

    // The listed SMS as a document to print: the title, the range listed and the rows as a table.
    QString printableHtml() const;

public slots:
    void FormShow();
    void RzBitBtn4Click();
    void RzBitBtn1Click();
    void RzBitBtn3Click();
    void RzBitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void loadRange();
    void deleteRows(const QList<int> &rows); // throws AppError

    QString m_connectionName;
    Prompter &m_prompter;
    const Clock &m_clock;
    QDate m_from, m_to; // the range listed; invalid for an open end
    FirstShowing m_firstShowing;
};

} // namespace SmsCentre
