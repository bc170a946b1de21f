/*
 * Lets the user choose one batch of a payer and hands its date and key back to the caller.
 * SelectFixedAmountBatch sets DYQYNM before exec(), because showing the dialog runs FormShow,
 * whose query needs it. FormShow fills the combo and two lists from one result, cbb1Change copies
 * the entry at the combo's index, and Confirmed decides whether the values leave the dialog.
 */
#include "tfrmselectderecord.h"

#include <QAction>

#include "ui_tfrmselectderecord.h"

#include "datamodule.h"
#include "publicfunctions.h"

TfrmSelectDERecord *frmSelectDERecord = nullptr;

TfrmSelectDERecord::TfrmSelectDERecord(QWidget *parent) : QDialog(parent), qry_KJBGB(&DM->mysqlsrvrSelect)
{
    ui = new Ui::TfrmSelectDERecord;
    ui->setupUi(this);
    Act_OK = new QAction(ui->btnOK->text(), this);
    Act_Cancel = new QAction(ui->btnCancel->text(), this);
    connect(ui->btnOK, &QPushButton::clicked, Act_OK, &QAction::trigger);
    connect(ui->btnCancel, &QPushButton::clicked, Act_Cancel, &QAction::trigger);
    connect(Act_OK, &QAction::triggered, this, &TfrmSelectDERecord::Act_OKExecute);
    connect(Act_Cancel, &QAction::triggered, this, &TfrmSelectDERecord::Act_CancelExecute);
    connect(Act_OK, &QAction::changed, this, [this] { ui->btnOK->setEnabled(Act_OK->isEnabled()); });
    connect(ui->cbb1, &QComboBox::activated, this, &TfrmSelectDERecord::cbb1Change);
}

TfrmSelectDERecord::~TfrmSelectDERecord()
{
    delete ui;
    if (frmSelectDERecord == this)
        frmSelectDERecord = nullptr;
}

void TfrmSelectDERecord::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfrmSelectDERecord::FormShow()
{
    qry_KJBGB.Close();
    const QString sql = QStringLiteral("select distinct CZRQ,QYNM from BDC_ZSQK where RKRQ = 99991231 and QYNM = :DYQYNM "
                                       "order by CZRQ");
    qry_KJBGB.SetSQL(sql);
    qry_KJBGB.SetParam(QStringLiteral("DYQYNM"), DYQYNM);
    OpenSql(qry_KJBGB, sql);
    // The combo and both lists are filled from the same result in the same order; cbb1Change
    // relies on one index fitting all three.
    FillComboYearMonth(ui->cbb1, qry_KJBGB, QStringLiteral("CZRQ"));
    FillStringsFromQuery(CZRQList, qry_KJBGB, QStringLiteral("CZRQ"));
    FillStringsFromQuery(QYNMList, qry_KJBGB, QStringLiteral("QYNM"));
    ui->cbb1->setCurrentIndex(ui->cbb1->count() > 0 ? 0 : -1);
    cbb1Change();
    ActionList1Update();
}

void TfrmSelectDERecord::ActionList1Update() { Act_OK->setEnabled(!CZRQList.isEmpty()); }

void TfrmSelectDERecord::cbb1Change()
{
    // The index is -1 when nothing is listed; value() then returns an empty string instead of
    // failing.
    const int at = ui->cbb1->currentIndex();
    CZRQ = CZRQList.value(at);
    QYNM = QYNMList.value(at);
    SBH = QStringLiteral("0");
}

void TfrmSelectDERecord::Act_OKExecute()
{
    if (CZRQList.isEmpty())
        return;
    cbb1Change();
    Confirmed = true;
    accept();
}

void TfrmSelectDERecord::Act_CancelExecute()
{
    Confirmed = false;
    reject();
}

void TfrmSelectDERecord::done(int r)
{
    // accept(), reject() and closing the dialog all end here, so the query is closed on each way
    // out.
    qry_KJBGB.Close();
    QDialog::done(r);
}

bool SelectFixedAmountBatch(QString &CZRQ, QString &QYNM, QString &SBH, const QString &DYQYNM)
{
    TfrmSelectDERecord dialog;
    frmSelectDERecord = &dialog;
    dialog.DYQYNM = DYQYNM;
    dialog.exec();
    frmSelectDERecord = nullptr;
    // On cancel the caller's strings stay untouched.
    if (!dialog.Confirmed)
        return false;
    CZRQ = dialog.CZRQ;
    QYNM = dialog.QYNM;
    SBH = dialog.SBH;
    return true;
}
