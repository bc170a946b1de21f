#pragma once

#include <QDialog>

#include "vehicletaxsummary.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class VehicleTaxSheet;

namespace Ui {
class TFrmCCDKDJHZ;
}

// "车船税代收代缴汇总": a batch's withholding report laid out as the paper
// form, printed as it is shown (without the buttons). The report scrolls
// where the screen is lower than the form. Only an uploaded batch prints.
// Frees itself when closed.
class TFrmCCDKDJHZ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCCDKDJHZ(QWidget *parent = nullptr);
    ~TFrmCCDKDJHZ() override;

    QString UnitQYID, UnitQYNM, UnitSWJBM, BatchCZRQ, BatchSBH;

    QScrollArea *scrlReport = nullptr;  // holds pnlReport
    QFrame *pnlReport = nullptr;
    QFrame *pnlButtons = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnPrint = nullptr;
    QLabel *lblNsrsbh = nullptr, *lblMc = nullptr, *lblSbrq = nullptr, *lblKhyh = nullptr, *lblYhzh = nullptr;
    QLabel *lblQsrq = nullptr, *lblZzrq = nullptr;
    // The ruled tables with their captions; each grid lies over its figures.
    VehicleTaxSheet *sheetTax = nullptr, *sheetRelief = nullptr, *sheetDeclaration = nullptr;
    QTableWidget *gridTax = nullptr;
    QTableWidget *gridRelief = nullptr;

    static constexpr int kPrintShift = 45;

    void FormShow();
    void btnPrintClick();
    void btnCloseClick();
    // Prints the report as it looks, through the program's print path; false
    // with the reason when nothing was printed (no printer or file, cancelled).
    bool PrintForm(QString &error);

private:
    void fitScreen();

    Ui::TFrmCCDKDJHZ *ui;
};

extern TFrmCCDKDJHZ *FrmCCDKDJHZ;

void RegisterVehicleTaxSummaryWindow();
