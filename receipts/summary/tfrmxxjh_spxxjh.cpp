/*
 * Shows receipts in an upper grid and the lines of the chosen one in a lower grid. LoadReceipts
 * fills the first grid and stores a three-part key in the first cell of each row; ShowLinesOfRow
 * reads that key back to query the lines. Kind selects the SQL of both queries, so the two grids
 * stay on the same sort of receipt.
 */
#include "tfrmxxjh_spxxjh.h"

#include <QApplication>

#include "datamodule.h"
#include "publicfunctions.h"
#include "summarydocuments.h"
#include "summarygrid.h"
#include "ui_tfrmxxjh_spxxjh.h"

// Kind and Count are set in the initializer list because LoadReceipts, called at the end of the
// body, already uses them.
TFrmXXJH_SPXXJH::TFrmXXJH_SPXXJH(int kind, const QString &count, QWidget *parent)
    : QDialog(parent), Kind(kind), Count(count), ui(new Ui::TFrmXXJH_SPXXJH)
{
    ui->setupUi(this);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->dbgrdhSP, &QTableWidget::cellClicked, this, [this](int row, int) { ShowLinesOfRow(row); });
    LoadReceipts();
}

TFrmXXJH_SPXXJH::~TFrmXXJH_SPXXJH()
{
    delete ui;
}

void TFrmXXJH_SPXXJH::LoadReceipts()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(DetailReceiptsSql(Kind));
        q.Open();
        FillSummaryGrid(ui->dbgrdhSP, q, {"SPH", "PJMC", "PJZGMC", "KPRQ", "QYMC", "QYID", "KPYMC", "KPJE"},
                 {QStringLiteral("税票号"), QStringLiteral("票证名称"), QStringLiteral("字轨名称"),
                  QStringLiteral("开票日期"), QStringLiteral("企业名称"), QStringLiteral("地税编码"),
                  QStringLiteral("开票人"), QStringLiteral("开票金额")},
                 {"KPJE"});
        // The key of each row for its lines.
        int r = 0;
        // The query is walked a second time from its first record, so row r must hold the r-th
        // record of the grid just filled.
        for (q.First(); !q.Eof(); q.Next(), ++r)
            ui->dbgrdhSP->item(r, 0)->setData(Qt::UserRole, QStringList{q.FieldByName(QStringLiteral("SPH")).AsString(),
                                                                        q.FieldByName(QStringLiteral("PZBM")).AsString(),
                                                                        q.FieldByName(QStringLiteral("ZGBM")).AsString()});
    } catch (const std::exception &e) {
        ShowWarning(QString::fromUtf8(e.what()));
    }
    ui->lblZS->setText(Count);
    // Shows the first receipt's lines without waiting for a click.
    ShowLinesOfRow(0);
}

void TFrmXXJH_SPXXJH::ShowLinesOfRow(int row)
{
    // Cleared first, so an empty receipt grid or a failed query does not leave another receipt's
    // lines on display.
    ui->dbgrdhMX->setRowCount(0);
    const QTableWidgetItem *item = ui->dbgrdhSP->item(row, 0);
    if (!item)
        return;
    const QStringList key = item->data(Qt::UserRole).toStringList();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(DetailLinesSql(Kind));
        // A receipt number alone is not enough: the form kind and series codes complete the key.
        q.SetParam(QStringLiteral("SPH"), key.value(0).toLongLong());
        q.SetParam(QStringLiteral("PZBM"), key.value(1).toLongLong());
        q.SetParam(QStringLiteral("ZGBM"), key.value(2).toLongLong());
        q.Open();
        FillSummaryGrid(ui->dbgrdhMX, q, {"XH", "SZMC", "ZSPMMC", "SSQSRQ", "SSZZRQ", "YSSR", "SL", "KJS", "YZSJ"},
                 {QStringLiteral("序号"), QStringLiteral("税种"), QStringLiteral("品目名称"),
                  QStringLiteral("税款所属起始时间"), QStringLiteral("税款所属终止时间"),
                  QStringLiteral("计税金额或销售收入"), QStringLiteral("税率或单位税额"),
                  QStringLiteral("已缴或扣除额"), QStringLiteral("应纳金额")},
                 {"YSSR", "KJS", "YZSJ"});
    } catch (const std::exception &e) {
        ShowWarning(QString::fromUtf8(e.what()));
    }
}

bool ShowSummaryReceipts(int kind, const QString &count)
{
    // The view lives on the stack, and exec returns once it is closed.
    TFrmXXJH_SPXXJH view(kind, count, qApp->activeWindow());
    view.exec();
    return true;
}
