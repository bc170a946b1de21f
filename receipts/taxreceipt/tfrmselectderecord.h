#pragma once

#include <QDialog>
#include <QStringList>

#include "mysqlquery.h"

namespace Ui {
class TfrmSelectDERecord;
}
class QAction;

// "选择定额税信息": the month of a fixed-amount payer's pending assessments
// to receipt. The combo lists each pending batch as "yyyy年mm月".
class TfrmSelectDERecord : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDERecord(QWidget *parent = nullptr);
    ~TfrmSelectDERecord() override;

    Ui::TfrmSelectDERecord *ui;
    QAction *Act_OK, *Act_Cancel;
    TMySQLQuery qry_KJBGB;

    QString DYQYNM;               // the payer's code at the bureau, handed in
    QStringList CZRQList, QYNMList;  // parallel to cbb1's items
    QString CZRQ, QYNM, SBH;      // the chosen batch
    bool Confirmed = false;

    void FormShow();
    void cbb1Change();
    void Act_OKExecute();
    void Act_CancelExecute();
    void ActionList1Update();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;  // FormClose
};

extern TfrmSelectDERecord *frmSelectDERecord;

// Shows the dialog for the payer's DYQYNM; true with the chosen batch when it
// was confirmed.
bool SelectFixedAmountBatch(QString &CZRQ, QString &QYNM, QString &SBH, const QString &DYQYNM);
