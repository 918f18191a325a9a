#pragma once

#include "widgets/firstshowing.h"
#include "widgets/queryobject.h"

#include <QDialog>

class PictureButton;
class Prompter;
class QLabel;
class QLineEdit;
class QTableView;
class QueryTableModel;
class TranslucentPanel;

namespace Station {

// The student search: finds students by part of the number or the name; "Ok" or a double click
// accepts the dialog with the chosen number, which the caller puts into its number box.
class TFDaftarSiswa : public QDialog
{
    Q_OBJECT

public:
    TFDaftarSiswa(const QString &connectionName, Prompter &prompter, QWidget *parent = nullptr);

    // The number of the student chosen with "Ok"; empty when the list had no current row.
    const QString &chosenNumber() const { return m_chosenNumber; }

    QueryObject ADOQuery1;
    QueryTableModel *DataSource1;
    QLabel *Image1;
    TranslucentPanel *AdvSmoothPanel4;
    QLabel *EllipsLabel3;
    QLineEdit *cxTextEdit1;
    PictureButton *RzBitBtn1;
    QTableView *cxGrid1;
    PictureButton *AdvSmoothButton1;
    PictureButton *AdvSmoothButton2;

public slots:
    void FormShow();
    void RzBitBtn1Click();
    void cxTextEdit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void btntambahClick();
    void cxGrid1DBTableView1DblClick();
    void btneditClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(const QString &text);

    Prompter &m_prompter;
    QString m_chosenNumber;
    FirstShowing m_firstShowing;
};

} // namespace Station
