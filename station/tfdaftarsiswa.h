#pragma once

#include "queryobject.h"

#include <QDialog>

class PictureButton;
class Prompter;
class QLabel;
class QLineEdit;
class QTableView;
class QueryTableModel;
class TFMain;
class TranslucentPanel;

// The student search: finds students by part of the number or the name and hands the chosen
// number to the main window's number box. Choosing does not mark; Enter in the box does.
class TFDaftarSiswa : public QDialog
{
    Q_OBJECT

public:
    TFDaftarSiswa(const QString &connectionName, TFMain &FMain, Prompter &prompter, QWidget *parent = nullptr);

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

    TFMain &m_FMain;
    Prompter &m_prompter;
};
