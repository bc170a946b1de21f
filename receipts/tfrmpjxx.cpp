/*
 * Lists the stock ranges that a voucher screen may draw on and copies the selected ones into that
 * screen. The mode given to the constructor decides which table is read and how it is filtered;
 * FormShow runs the query and fills the grid, with codes in hidden columns beside the visible
 * texts. Selecting rows enables the OK button, and btnOKClick rebuilds a StockVoucherRow from the
 * cells of each selected row and passes it to the caller, so the query is not needed after the
 * grid is filled.
 */
#include "tfrmpjxx.h"

#include "ui_tfrmpjxx.h"

#include <QHeaderView>
#include <QSet>

#include "datamodule.h"
#include "publicfunctions.h"
#include "stockvoucherform.h"

TFrmPJXX *FrmPJXX = nullptr;

namespace {
// Column order of the grid. The header labels cover the first five, the columns from cKind on are
// hidden, and the cells list in FormShow must follow the same order.
enum { cName, cSeriesName, cCount, cFirst, cLast, cKind, cSeries, cStore, cStoreKind, cColumns };
}

TFrmPJXX::TFrmPJXX(StockVoucherForm *caller, int mode, const QString &issuer, QWidget *parent)
    : QDialog(parent), caller_(caller), mode_(mode), issuer_(issuer)
{
    ui = new Ui::TFrmPJXX;
    ui->setupUi(this);
    ui->grdKC->setColumnCount(cColumns);
    ui->grdKC->setHorizontalHeaderLabels({QStringLiteral("票据名称"), QStringLiteral("字轨"), QStringLiteral("份数"),
                                          QStringLiteral("起始号码"), QStringLiteral("终止号码")});
    for (int c = cKind; c < cColumns; ++c)
        ui->grdKC->setColumnHidden(c, true);
    ui->grdKC->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->grdKC->setSelectionMode(QAbstractItemView::MultiSelection);
    ui->grdKC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->grdKC, &QTableWidget::itemSelectionChanged, this, &TFrmPJXX::grdKCClick);
    connect(ui->grdKC, &QTableWidget::cellDoubleClicked, this, &TFrmPJXX::btnOKClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmPJXX::btnOKClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

TFrmPJXX::~TFrmPJXX()
{
    delete ui;
    if (FrmPJXX == this)
        FrmPJXX = nullptr;
}

void TFrmPJXX::FormShow()
{
    const int cls = StockVoucherClass(mode_);
    const StockVoucherOp op = StockVoucherOperation(mode_);
    const QString seriesName = cls == 1 ? QStringLiteral("Z.PJDM") : QStringLiteral("Z.PJZGMC");
    QString sql;
    // A return lists the segments held by one issuer, from BDC_PJDT; the constant zeros for CKBM
    // and CKLX let the loop below read both result sets alike. The other operations read BDC_PJJC:
    // an issue is held to store 10 of kind 1, while a write-off sees the ranges of every store.
    if (op == StockVoucherOp::Return)
        sql = QStringLiteral("select S.PJBM, S.ZGBM, S.PJSL as SL, S.QSHM, S.ZZHM, 0 as CKBM, 0 as CKLX, P.PJMC, %1 as ZGMC "
                             "from BDC_PJDT S left join BM_PJBM P on P.PJLX = S.PJLX and P.PJBM = S.PJBM left join BM_PZZGB Z "
                             "on Z.PJLXBM = S.PJLX and Z.PJBM = S.PJBM and Z.PJZGBM = S.ZGBM where S.PJLX = :PJLX and "
                             "S.KPYBM = :KPYBM order by S.PJBM, S.ZGBM, S.QSHM");
    else
        sql = QStringLiteral("select S.PJBM, S.ZGBM, S.JCSJ as SL, S.QSHM, S.ZZHM, S.CKBM, S.CKLX, P.PJMC, %1 as ZGMC "
                             "from BDC_PJJC S left join BM_PJBM P on P.PJLX = S.PJLX and P.PJBM = S.PJBM left join BM_PZZGB Z "
                             "on Z.PJLXBM = S.PJLX and Z.PJBM = S.PJBM and Z.PJZGBM = S.ZGBM where S.PJLX = :PJLX%2 "
                             "order by S.CKLX, S.CKBM, S.PJBM, S.ZGBM, S.QSHM")
                  .arg(QStringLiteral("%1"), op == StockVoucherOp::Issue ? QStringLiteral(" and S.CKBM = 10 and S.CKLX = 1")
                                                                          : QString());
    // The series column is filled in here for both statements. The stock statement has already
    // been through arg once, where %1 was replaced by the text "%1" so that this placeholder
    // survived while %2 took the store filter.
    sql = sql.arg(seriesName);
    TMySQLQuery &q = DM->mysqlqryh1;
    q.Close();
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("PJLX"), cls);
    // Only the return statement has a KPYBM placeholder.
    if (op == StockVoucherOp::Return)
        q.SetParam(QStringLiteral("KPYBM"), issuer_);
    ui->grdKC->setRowCount(0);
    if (OpenSql(q, sql) > 0) {
        for (q.First(); !q.Eof(); q.Next()) {
            const int r = ui->grdKC->rowCount();
            ui->grdKC->insertRow(r);
            // Numbers are padded to ten digits for display, so 1234 shows as 0000001234;
            // btnOKClick strips the zeros again.
            const QStringList cells{q.FieldByName(QStringLiteral("PJMC")).AsString(), q.FieldByName(QStringLiteral("ZGMC")).AsString(),
                                    q.FieldByName(QStringLiteral("SL")).AsString(),
                                    QStringLiteral("%1").arg(q.FieldByName(QStringLiteral("QSHM")).AsLargeInt(), 10, 10, QLatin1Char('0')),
                                    QStringLiteral("%1").arg(q.FieldByName(QStringLiteral("ZZHM")).AsLargeInt(), 10, 10, QLatin1Char('0')),
                                    q.FieldByName(QStringLiteral("PJBM")).AsString(), q.FieldByName(QStringLiteral("ZGBM")).AsString(),
                                    q.FieldByName(QStringLiteral("CKBM")).AsString(), q.FieldByName(QStringLiteral("CKLX")).AsString()};
            for (int c = 0; c < cColumns; ++c)
                ui->grdKC->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    }
    q.Close();
    // Nothing is selected after a fill, so OK stays disabled until grdKCClick sees a selected row.
    ui->btnOK->setEnabled(false);
    ui->btnExit->setFocus();
    ui->lblCount->setText(QStringLiteral("共选中了 0 行"));
}

void TFrmPJXX::grdKCClick()
{
    QSet<int> rows;
    for (const QModelIndex &i : ui->grdKC->selectionModel()->selectedRows())
        rows.insert(i.row());
    ui->lblCount->setText(QStringLiteral("共选中了") + QString::number(rows.size()) + QStringLiteral("行"));
    ui->btnOK->setEnabled(!rows.isEmpty());
}

void TFrmPJXX::btnOKClick()
{
    QList<int> rows;
    for (const QModelIndex &i : ui->grdKC->selectionModel()->selectedRows())
        rows.append(i.row());
    // Qt does not promise selected rows in grid order. Sorting makes the voucher follow the list:
    // rows clicked as 5, then 2, are appended as 2, 5.
    std::sort(rows.begin(), rows.end());
    // The item pointer is used unchecked because FormShow sets an item in every column of each row
    // it inserts.
    const auto cell = [this](int r, int c) { return ui->grdKC->item(r, c)->text(); };
    for (int r : rows) {
        StockVoucherRow row;
        row.PJMC = cell(r, cName);
        row.PJZGMC = cell(r, cSeriesName);
        row.count = cell(r, cCount);
        // Going through a number drops the padding, so 0000001234 reaches the voucher as 1234.
        row.first = QString::number(cell(r, cFirst).toLongLong());
        row.last = QString::number(cell(r, cLast).toLongLong());
        row.PJBM = cell(r, cKind).toInt();
        row.ZGBM = cell(r, cSeries).toInt();
        // Only a write-off can draw on different stores, so only there does the row carry the
        // store it came from; in the other modes both fields keep the defaults of StockVoucherRow.
        if (StockVoucherOperation(mode_) == StockVoucherOp::WriteOff) {
            row.CKBM = cell(r, cStore).toInt();
            row.CKLX = cell(r, cStoreKind).toInt();
        }
        caller_->AppendRow(row);
    }
    accept();
}
