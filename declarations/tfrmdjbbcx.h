#pragma once

#include <memory>

#include <QWidget>

class QBPrinterControl;
class QBReportEngine;

namespace Ui {
class Tfrmdjbbcx;
}

// The registration table of one project (print kinds 1-3) or the printed
// comprehensive declaration (kind 4), with the parameters its caller puts into
// the public fields before showing it.
class Tfrmdjbbcx : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmdjbbcx(QWidget *parent = nullptr);
    ~Tfrmdjbbcx() override;

    void FormCreate();
    void FormShow();
    void QBPrinter1Close();

    int PrintKind = 0;
    QString ProjectCode;       // XMNM, kinds 1-3
    QString DeclKind;          // SBLX
    QString DeclDate;          // CZRQ
    QString DeclUnit;          // QYNM
    QString DeclSerial;        // SBH
    QString TaxRegNo;          // DSBM
    QString BusinessAddress;   // YYDZ
    QString TaxpayerFullName;  // NSRQC
    QString EconomicType;      // JJLX
    QString BankName;          // KHYH
    QString AccountNo;         // ZH

    Ui::Tfrmdjbbcx *ui;
    QBPrinterControl *QBPrinter1;
    std::unique_ptr<QBReportEngine> Engine;

protected:
    void showEvent(QShowEvent *event) override;
    // FormClose: the window is freed and the global cleared.
    void closeEvent(QCloseEvent *event) override;

private:
    bool shown_ = false;
};

extern Tfrmdjbbcx *frmdjbbcx;
