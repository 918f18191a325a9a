#pragma once

#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "widgets/prompter.h"

#include <QWidget>

class Clock;
class PictureButton;
class QLabel;
class QLineEdit;
class Tfmodul;
class TranslucentPanel;

// The station's kiosk window: three stacked panels (connect, create sheets, mark students).
// Handlers read the controls, call the logic classes and show the outcome.
class TFMain : public QWidget
{
    Q_OBJECT

public:
    TFMain(Tfmodul &fmodul, const Clock &clock, Prompter &prompter, QWidget *parent = nullptr);

    static constexpr const char *SettingsFile = "inifile.ini";

    QLabel *Image2;
    TranslucentPanel *pcreate;
    TranslucentPanel *pconnect;
    TranslucentPanel *pabsen;
    // pconnect
    QLabel *EllipsLabel1;
    QLineEdit *cxTextEdit1;
    PictureButton *RzBitBtn1;
    PictureButton *RzBitBtn2;
    // pcreate
    PictureButton *btn_presensi;
    PictureButton *btn_absensi;
    PictureButton *AdvSmoothButton2;
    // pabsen
    PictureButton *RzBitBtn3;
    QLabel *cxImage1;
    QLineEdit *cxTextEdit2;
    QLabel *cxDBImage1;
    QLabel *ElDBLabel1;
    QLabel *lblpesan; // a notice about the last marking (not found, no sheet yet), until the next one

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void AdvSmoothButton2Click();
    void btn_presensiClick();
    void btn_absensiClick();
    void cxTextEdit2KeyDown(int key, Qt::KeyboardModifiers shift);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The number chosen in the student search goes into the number box, which gets the focus.
    void setNumber(const QString &noinduk);
    void FormCreate();
    void buildWindow();
    void createSheets(SheetKind kind);
    void emptyStudentDisplay();
    void showMarkingPanel(bool offerCreation);
    void showStudent();
    void showNotice(const QString &text);
    template <typename Work> bool reportErrors(Work &&work) { return ::reportErrors(m_prompter, this, work); }

    Tfmodul &m_fmodul;
    Prompter &m_prompter;
    StationQueries m_queries;
    SheetCreator m_creator;
    Marking m_marking;
};
