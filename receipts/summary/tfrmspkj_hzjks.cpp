/*
 * Builds summary payment documents from receipts chosen in a modal dialog. The selection leaves
 * its result in shared state (SummaryListCondition, SummaryReceiptCount, SummaryChosen); the build
 * reads the groups by that condition, shows them and writes them in one transaction. A failed
 * build withdraws SummaryChosen, so the upload page stops being ready.
 */
#include "tfrmspkj_hzjks.h"

#include "datamodule.h"
#include "globals.h"
#include "publicfunctions.h"
#include "summarygrid.h"
#include "tfrmspkj_hzjks_selectsp.h"
#include "tfrmxxjh_spxxjh.h"
#include "ui_tfrmspkj_hzjks.h"

TfrmSPKJ_HZJKS *frmSPKJ_HZJKS = nullptr;

TfrmSPKJ_HZJKS::TfrmSPKJ_HZJKS(QWidget *parent) : QWidget(parent), ui(new Ui::TfrmSPKJ_HZJKS)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    SummaryDate = QDate::currentDate();
    ui->lblDate->setText(SummaryDate.toString(QStringLiteral("yyyy年MM月dd日")));
    try {
        // A preview of the next number, padded to ten digits: 123 shows as 0000000123. The build
        // replaces it with the number really written.
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        ui->edtHM->setText(QString::number(NextSummaryNumber(q)).rightJustified(10, QLatin1Char('0')));
    } catch (const std::exception &) {
        ui->edtHM->clear();  // shown again by the next build
    }
    ui->lblTPR->setText(OperatorName);
    ui->btnPrint->setVisible(false);
    ui->btnViewDetails->setEnabled(false);
    ShowSummaryGroups(ui->dbgrdhWare, {}, ui->lblDXValue, ui->lblXXValue);
    connect(ui->btn_select, &QPushButton::clicked, this, &TfrmSPKJ_HZJKS::btn_selectClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(ui->btnViewDetails, &QPushButton::clicked, this, &TfrmSPKJ_HZJKS::btnViewDetailsClick);
}

TfrmSPKJ_HZJKS::~TfrmSPKJ_HZJKS()
{
    if (frmSPKJ_HZJKS == this)
        frmSPKJ_HZJKS = nullptr;
    delete ui;
}

void TfrmSPKJ_HZJKS::btn_selectClick()
{
    if (SelectSummaryConditions())
        btnPrintClick();
}

bool TfrmSPKJ_HZJKS::btnPrintClick()
{
    // The same query object runs begin, the writes and commit, so they share one connection and
    // one transaction.
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    QList<SummaryGroup> groups;
    try {
        groups = LoadSummaryGroups(q, SummaryListCondition);
    } catch (const std::exception &e) {
        ShowWarning(QString::fromUtf8(e.what()));
        SummaryChosen = false;
        return false;
    }
    ShowSummaryGroups(ui->dbgrdhWare, groups, ui->lblDXValue, ui->lblXXValue);
    ui->lblSPZS->setText(SummaryReceiptCount);
    try {
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        MadeNumbers = WriteSummaryRows(q, groups, SummaryDate);
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
    } catch (const std::exception &) {
        // The rollback may throw too, for instance on a lost connection; its own try lets the
        // cleanup and the warning below still run.
        try {
            q.Close();
            q.SetSQL(QStringLiteral("rollback;"));
            q.ExecSQL();
        } catch (const std::exception &) {
        }
        // The numbers belong to rows that were rolled back.
        MadeNumbers.clear();
        SummaryChosen = false;
        ShowWarning(QStringLiteral("写入数据库发生失败！请重新汇总！"));
        return false;
    }
    // With nothing written the list is empty, last() would be invalid, and the earlier number
    // stays.
    if (!MadeNumbers.isEmpty())
        ui->edtHM->setText(QString::number(MadeNumbers.last()).rightJustified(10, QLatin1Char('0')));
    ui->btnViewDetails->setEnabled(true);
    return true;
}

void TfrmSPKJ_HZJKS::btnViewDetailsClick()
{
    ShowSummaryReceipts(1);
}

bool TfrmSPKJ_HZJKS::IsReadyForUpload() const
{
    return SummaryChosen;
}

bool TfrmSPKJ_HZJKS::StageUploadRows()
{
    return StageAgentSummaryRows();
}

bool TfrmSPKJ_HZJKS::WriteBackUploadState(const QString &state, TMySQLQuery &query)
{
    return WriteBackAgentSummary(state, query);
}
