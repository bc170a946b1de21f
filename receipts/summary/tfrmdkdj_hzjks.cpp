/*
 * Shows unsent withholding receipts as groups with totals, and hands staging and write-back to
 * shared functions. The constructor runs the load; it also stores WithholdingCondition, which
 * lives outside the window, and Ready tells the upload whether the load got through.
 */
#include "tfrmdkdj_hzjks.h"

#include "datamodule.h"
#include "globals.h"
#include "publicfunctions.h"
#include "summarygrid.h"
#include "tfrmxxjh_spxxjh.h"
#include "ui_tfrmdkdj_hzjks.h"

TfrmDKDJ_HZJKS *frmDKDJ_HZJKS = nullptr;

TfrmDKDJ_HZJKS::TfrmDKDJ_HZJKS(QWidget *parent) : QWidget(parent), ui(new Ui::TfrmDKDJ_HZJKS)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->lblTPR->setText(OperatorName);
    connect(ui->btnViewDetails, &QPushButton::clicked, this, &TfrmDKDJ_HZJKS::btnViewDetailsClick);
    LoadWithholdingLines();
    // The date is display only, so a failed time query still lets the window open.
    try {
        ui->lblDate->setText(GetServerTimeText(4));
    } catch (const std::exception &) {
    }
}

TfrmDKDJ_HZJKS::~TfrmDKDJ_HZJKS()
{
    // Closing deletes the window; the comparison spares a pointer already naming another instance.
    if (frmDKDJ_HZJKS == this)
        frmDKDJ_HZJKS = nullptr;
    delete ui;
}

void TfrmDKDJ_HZJKS::LoadWithholdingLines()
{
    Ready = false;
    try {
        WithholdingCondition = WithholdingConditionFor(LastDayOfLastMonth().date());
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        int count = 0;
        const QList<SummaryGroup> groups = LoadWithholdingGroups(q, WithholdingCondition, count);
        ShowSummaryGroups(ui->dbgrdhWare, groups, ui->lblDXValue, ui->lblXXValue);
        ReceiptCount = QString::number(count);
        ui->lblSPZS->setText(ReceiptCount);
        // Set last: a query that throws leaves ReceiptCount and the labels unchanged.
        Ready = true;
    } catch (const std::exception &) {
        Ready = false;  // the upload of this kind then stages nothing
    }
}

void TfrmDKDJ_HZJKS::btnViewDetailsClick()
{
    ShowSummaryReceipts(2, ReceiptCount);
}

bool TfrmDKDJ_HZJKS::StageUploadRows()
{
    return StageWithholdingRows();
}

bool TfrmDKDJ_HZJKS::WriteBackUploadState(const QString &state, TMySQLQuery &query)
{
    return WriteBackWithholding(state, query);
}
