/*
 * Books the write-off of stock ranges as one voucher. The window fixes its mode when it is built,
 * the stock pick appends ranges to its grid, and btnOKClick hands the rows and the chosen
 * write-off kind to BookStockVoucher. Kind names and KindCodes are filled in the same loop, so one
 * index serves both.
 */
#include "tfrmpjhx.h"

#include "ui_tfrmpjhx.h"

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "tfrmpjxx.h"

TfrmPJHX *frmPJHX = nullptr;

TfrmPJHX::TfrmPJHX(QWidget *parent) : StockVoucherForm(parent)
{
    ui = new Ui::TfrmPJHX;
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    Mode = FormStockOpKind;
    setupGrid(ui->grdPJ, ui->edtPZHM, ui->edtRQ);
    TMySQLQuery &q = DM->mysqlqryh1;
    if (OpenSql(q, QStringLiteral("SELECT * FROM BM_HXLX WHERE QYBJ=1")) > 0) {
        for (q.First(); !q.Eof(); q.Next()) {
            ui->cmbHXLX->addItem(q.FieldByName(QStringLiteral("MC")).AsString());
            KindCodes << q.FieldByName(QStringLiteral("BM")).AsString();
        }
    }
    // Qt selects the first entry when an empty combo box is filled; -1 undoes that, so btnOKClick
    // can tell that no kind was chosen.
    ui->cmbHXLX->setCurrentIndex(-1);
    connect(ui->btnKC, &QPushButton::clicked, this, &TfrmPJHX::btnKCClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmPJHX::btnOKClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmPJHX::btnClearClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TfrmPJHX::btnExitClick);
    FormShow();
}

TfrmPJHX::~TfrmPJHX()
{
    delete ui;
    if (frmPJHX == this)
        frmPJHX = nullptr;
}

void TfrmPJHX::FormShow()
{
    const bool receipts = Mode == 21;
    setWindowTitle(receipts ? QStringLiteral("税票核销") : QStringLiteral("发票核销"));
    ui->lblTitle->setText(receipts ? QStringLiteral("税票核销凭证") : QStringLiteral("发票核销凭证"));
    ui->grdPJ->setHorizontalHeaderLabels({receipts ? QStringLiteral("税票名称") : QStringLiteral("发票名称"),
                                          receipts ? QStringLiteral("字轨") : QStringLiteral("发票代码"), QStringLiteral("份数"),
                                          QStringLiteral("起始号码"), QStringLiteral("终止号码")});
}

void TfrmPJHX::btnKCClick()
{
    if (FrmPJXX)
        return;
    // The pick appends its rows to this form before exec returns, so the dialog result is not
    // needed. Deleting it resets FrmPJXX; otherwise the check above would refuse the next click.
    FrmPJXX = new TFrmPJXX(this, Mode, QString(), this);
    FrmPJXX->exec();
    delete FrmPJXX;
}

void TfrmPJHX::btnOKClick()
{
    const int i = ui->cmbHXLX->currentIndex();
    if (i < 0) {
        ShowInfo(QStringLiteral("请选择核销类型！"));
        ui->cmbHXLX->setFocus();
        return;
    }
    const StockVoucherResult r = BookStockVoucher(DM->mysqlqryh1, StockVoucherOp::WriteOff, StockVoucherClass(Mode),
                                                  QString(), KindCodes.value(i).toInt(), CZSJ.toInt(), Rows());
    showResult(r);
    // A voucher that was not booked returns before the kind is reset and btnClearClick runs, so
    // the entries stay for another try.
    if (!r.booked)
        return;
    showVoucherNo();
    ui->cmbHXLX->setCurrentIndex(-1);
    btnClearClick();
}

void TfrmPJHX::btnExitClick()
{
    if (AskYesNo(QStringLiteral("是否退出？")) == IDYES)
        close();
}
