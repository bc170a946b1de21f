/*
 * Voucher window for issuing receipts or invoices to an operator, or taking them back. Its
 * constructor copies the mode from the global FormStockOpKind, so that must be set before the
 * window is made; it then loads the enabled operators and calls FormShow to set the wording for
 * the mode. btnOK turns the operator's name into an id, books the grid rows through
 * BookStockVoucher and clears the input only if the booking succeeded.
 */
#include "tfrmpjff.h"

#include "ui_tfrmpjff.h"

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "tfrmpjxx.h"

TfrmPJFF *frmPJFF = nullptr;

TfrmPJFF::TfrmPJFF(QWidget *parent) : StockVoucherForm(parent)
{
    ui = new Ui::TfrmPJFF;
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    // Closing the window also frees it, so it must be created with new, and pointers to it are
    // invalid after btnExitClick.
    setAttribute(Qt::WA_DeleteOnClose);
    Mode = FormStockOpKind;
    ui->lblCK->hide();
    ui->cmbCK->hide();
    setupGrid(ui->grdPJ, ui->edtPZHM, ui->edtRQ);
    TMySQLQuery &q = DM->mysqlqryh1;
    if (OpenSql(q, QStringLiteral("SELECT * FROM BM_CZY WHERE QYBJ=1 ")) > 0) {
        for (q.First(); !q.Eof(); q.Next()) {
            ui->cmbKPY->addItem(q.FieldByName(QStringLiteral("CZYNAME")).AsString());
            // IssuerIds runs parallel to the items of the box: item 3 has its id at position 3.
            // Sorting the box or adding items elsewhere would book vouchers to the wrong operator.
            IssuerIds << q.FieldByName(QStringLiteral("CZYID")).AsString();
        }
    }
    ui->cmbKPY->setEditable(true);
    ui->cmbKPY->setCurrentIndex(-1);
    // Connected after the box is filled and reset, so the setup above does not run cmbKPYChange.
    connect(ui->cmbKPY, &QComboBox::currentTextChanged, this, &TfrmPJFF::cmbKPYChange);
    connect(ui->btnKC, &QPushButton::clicked, this, &TfrmPJFF::btnKCClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmPJFF::btnOKClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmPJFF::btnClearClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TfrmPJFF::btnExitClick);
    FormShow();
}

TfrmPJFF::~TfrmPJFF()
{
    delete ui;
    if (frmPJFF == this)
        frmPJFF = nullptr;
}

void TfrmPJFF::FormShow()
{
    // Modes 1 and 2 are worded as receipts, any other mode as invoices. Combined with issue or
    // return, this gives four headings.
    const bool receipts = Mode == 1 || Mode == 2;
    const bool issue = StockVoucherOperation(Mode) == StockVoucherOp::Issue;
    const QString heading = receipts ? (issue ? QStringLiteral("税 票 发 放 凭 证") : QStringLiteral("税 票 退 回 凭 证"))
                                     : (issue ? QStringLiteral("发 票 发 放 凭 证") : QStringLiteral("发 票 退 回 凭 证"));
    ui->lblTitle->setText(heading);
    ui->lblRQ->setText(issue ? QStringLiteral("发放日期：") : QStringLiteral("退回日期："));
    setWindowTitle((receipts ? QStringLiteral("税票") : QStringLiteral("发票")) + (issue ? QStringLiteral("发放") : QStringLiteral("退回")));
    ui->grdPJ->setHorizontalHeaderLabels({receipts ? QStringLiteral("税票名称") : QStringLiteral("发票名称"),
                                          receipts ? QStringLiteral("字轨") : QStringLiteral("发票代码"), QStringLiteral("份数"),
                                          QStringLiteral("起始号码"), QStringLiteral("终止号码")});
    ui->lblKPY->setText(QStringLiteral("开票员： "));
    if (issue)
        ui->lblPZHM->setText(QStringLiteral("凭证号码："));
    ui->btnKC->setText(issue ? QStringLiteral("票据仓库结存") : QStringLiteral("开票员结存"));
    // For a return, the button stays disabled until cmbKPYChange finds an operator, because the
    // balance it offers is that operator's. An issue offers the warehouse balance and needs no
    // operator.
    ui->btnKC->setEnabled(issue);
}

void TfrmPJFF::cmbKPYChange()
{
    if (StockVoucherOperation(Mode) != StockVoucherOp::Return)
        return;
    // The box is editable, so this slot also runs while a name is being typed; a partial name that
    // matches no item is ignored.
    const int i = ui->cmbKPY->findText(ui->cmbKPY->currentText(), Qt::MatchExactly);
    if (i < 0)
        return;
    ChosenIssuer = IssuerIds.value(i);
    ui->btnKC->setEnabled(true);
}

void TfrmPJFF::btnKCClick()
{
    if (FrmPJXX)
        return;
    FrmPJXX = new TFrmPJXX(this, Mode, ChosenIssuer, this);
    FrmPJXX->exec();
    delete FrmPJXX;
}

void TfrmPJFF::btnOKClick()
{
    // The operator is looked up again here because ChosenIssuer is filled only for returns.
    const int i = ui->cmbKPY->findText(ui->cmbKPY->currentText(), Qt::MatchExactly);
    if (ui->cmbKPY->currentText().isEmpty() || i < 0) {
        ShowInfo(QStringLiteral("请选择开票员！"));
        ui->cmbKPY->setFocus();
        return;
    }
    const StockVoucherResult r = BookStockVoucher(DM->mysqlqryh1, StockVoucherOperation(Mode), StockVoucherClass(Mode),
                                                  IssuerIds.value(i), 0, CZSJ.toInt(), Rows());
    // The result is shown for success and failure alike. After a failure the rows and the operator
    // stay in place for another attempt.
    showResult(r);
    if (!r.booked)
        return;
    showVoucherNo();
    // In an editable box the text can differ from the selected item, so both are cleared. The next
    // voucher then needs a new choice of operator, which the check above enforces.
    ui->cmbKPY->setCurrentIndex(-1);
    ui->cmbKPY->setEditText(QString());
    btnClearClick();
}

void TfrmPJFF::btnExitClick()
{
    close();
}
