/*
 * Lets the user search tax receipts and open one of them as a filled-in form. The list window
 * gathers dates, project keys and a receipt number into a ReceiptQueryFilter, runs the query and
 * loads the rows into a QueryRowsModel. A double-click copies the three identifying values of a
 * row into the modal receipt dialog, which runs its own query when it is shown. Both windows query
 * through DM->mysqlsrvrTotal, so DM must exist first. Both delete themselves on close, and their
 * destructors reset the global pointers.
 */
#include "taxreceiptquery.h"
#include "ui_tformdkdj.h"
#include "ui_tfrmsppy.h"

#include <QDate>
#include <QKeyEvent>

#include "datamodule.h"
#include "dictionary.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "texthelpers.h"
#include "tfrmselect.h"

TFormDKDJ *FormDKDJ = nullptr;
Tfrmsppy *frmsppy = nullptr;

namespace {

// The construction project chooser of both project filters; false when
// nothing was chosen.
bool chooseWorks(const QString &where, QString &key, QString &name)
{
    // SelectParams is global and carries both the request and the answer, so the old Result and
    // WhereValues are cleared before the chooser opens.
    SelectParams.Title = QStringLiteral("选择建筑项目");
    SelectParams.TableName = QStringLiteral("BDC_JZXMDJB");
    SelectParams.SearchCaptions = QStringLiteral("建筑项目名称");
    SelectParams.SearchCount = 1;
    SelectParams.Fields = QStringLiteral("JZXMMC,XMLXBM,XMZTBM,DZ");
    SelectParams.Where = where;
    SelectParams.WhereValues.clear();
    SelectParams.ShowTempHouse = 0;
    SelectParams.Result.clear();
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = 1010;
    // key and name are written only after this check, so a cancelled choice leaves the caller's
    // strings untouched.
    if (ShowSelectForm() != QDialog::Accepted || SelectParams.Result.isEmpty())
        return false;
    const TDynamicString row = SplitString(SelectParams.Result, QStringLiteral("|"));
    GetNamedValue(QStringLiteral("JZXMNM"), row, key);
    GetNamedValue(QStringLiteral("JZXMMC"), row, name);
    return true;
}

}  // namespace

// Model is a child of the form and goes with it, while ui has no parent and is deleted in the
// destructor.
TFormDKDJ::TFormDKDJ(QWidget *parent) : QWidget(parent), ui(new Ui::TFormDKDJ), Model(new QueryRowsModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->Memo1->setPlainText(QStringLiteral("操作说明：1、按退格(Backspace)键删除当前选择项目！2、双击任何一列钻取该发票的式样。"));
    Model->SetColumns(ReceiptListColumns());
    SetUpQueryGrid(ui->dbgrdhfpxx, Model);
    for (QWidget *w : {ui->edtZBMC, ui->edtFBMC, ui->edtSPH})
        w->installEventFilter(this);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFormDKDJ::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TFormDKDJ::SpeedButton2Click);
    connect(ui->edtSPH, &QLineEdit::editingFinished, this, &TFormDKDJ::edtSPHExit);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormDKDJ::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->dbgrdhfpxx, &QTableView::doubleClicked, this, &TFormDKDJ::dbgrdhfpxxDblClick);
}

TFormDKDJ::~TFormDKDJ()
{
    delete ui;
    if (FormDKDJ == this)
        FormDKDJ = nullptr;
}

void TFormDKDJ::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event again when a hidden window reappears; shown_ keeps that from resetting
    // the dates the user picked.
    if (!shown_)
        FormShow();
}

void TFormDKDJ::FormShow()
{
    shown_ = true;
    LoadMzhbjFilters();
    ui->dtpstate->setDate(QDate::currentDate());
    ui->dtpend->setDate(QDate::currentDate());
}

// Returning true swallows the key press and returning false passes it on to the box.
bool TFormDKDJ::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == ui->edtSPH) {
        // Digits and Backspace only; navigation keys stay usable.
        if (key->key() == Qt::Key_Backspace || key->text().isEmpty())
            return false;
        // With "7" this returns false and the digit is entered; with "a" it returns true and the
        // letter is dropped.
        return !(key->text().size() == 1 && key->text()[0].isDigit());
    }
    if (key->key() == Qt::Key_Backspace) {
        if (watched == ui->edtZBMC) {
            ui->edtZBMC->clear();
            // The query filters by the key, not by the visible name, so both are cleared together.
            MainProjectKey.clear();
        } else if (watched == ui->edtFBMC) {
            ui->edtFBMC->clear();
            SubProjectKey.clear();
        }
    }
    // The project boxes take no typing, so a name in them comes from the chooser and stays in step
    // with its key.
    return true;
}

void TFormDKDJ::SpeedButton1Click()
{
    QString key, name;
    // Offers projects that are their own main project and that at least one other project names as
    // its main.
    if (!chooseWorks(QStringLiteral("(BDC_JZXMDJB.GCLXBM in (1,3) and BDC_JZXMDJB.JZXMNM_ZBGC=BDC_JZXMDJB.JZXMNM  and "
                                    "exists (select 1 from BDC_JZXMDJB bdc where bdc.jzxmnm<>jzxmnm_zbgc and "
                                    "bdc.jzxmnm_zbgc=BDC_JZXMDJB.jzxmnm) )"),
                     key, name))
        return;
    MainProjectKey = key;
    ui->edtZBMC->setText(name);
}

void TFormDKDJ::SpeedButton2Click()
{
    QString key, name;
    // Offers projects that hang under another one, provided the QYNM_SGDW of that main project has
    // a BDC_SWDJZB row with MZHBJ 5.
    if (!chooseWorks(QStringLiteral("(BDC_JZXMDJB.GCLXBM = 3 and BDC_JZXMDJB.JZXMNM_ZBGC<>BDC_JZXMDJB.JZXMNM  AND "
                                    "EXISTS(SELECT 1 FROM BDC_JZXMDJB BDC,BDC_SWDJZB DJ WHERE BDC.QYNM_SGDW=DJ.QYNM AND  "
                                    "BDC.JZXMNM=BDC_JZXMDJB.JZXMNM_ZBGC AND DJ.MZHBJ=5) )"),
                     key, name))
        return;
    SubProjectKey = key;
    ui->edtFBMC->setText(name);
}

void TFormDKDJ::edtSPHExit() { Number = ParseReceiptNumber(ui->edtSPH->text()); }

void TFormDKDJ::Button1Click()
{
    // Parses the number again so the filter matches the text in the box even if editingFinished
    // has not fired.
    edtSPHExit();
    ReceiptQueryFilter f;
    f.dateFrom = DateToInt(ui->dtpstate->date());
    f.dateTo = DateToInt(ui->dtpend->date());
    f.mainProject = MainProjectKey;
    f.subProject = SubProjectKey;
    f.number = Number;
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        PrepareReceiptQuery(q, f);
        q.Open();
        Model->Load(q);
    } catch (const DbError &e) {
        // After a failed query the grid is emptied, so earlier rows can't pass for the result of
        // the new filter.
        Model->Clear();
        ShowInfo(QStringLiteral("查询错误！错误信息：") + e.Message());
    }
    SetUpQueryGrid(ui->dbgrdhfpxx, Model);
}

void TFormDKDJ::dbgrdhfpxxDblClick(const QModelIndex &index)
{
    if (!index.isValid() || Model->Rows() == 0)
        return;
    if (!frmsppy)
        frmsppy = new Tfrmsppy;
    // These fields must be set before exec(), because showing the dialog starts the query that
    // uses them.
    frmsppy->ReceiptNo = Model->Value(index.row(), QStringLiteral("SPH"));
    frmsppy->ReceiptKind = Model->Value(index.row(), QStringLiteral("PZBM"));
    frmsppy->ReceiptSeries = Model->Value(index.row(), QStringLiteral("ZGBM"));
    // exec() blocks until the dialog closes and, with WA_DeleteOnClose, deletes it before
    // returning, so frmsppy must not be used after this call.
    frmsppy->exec();
}

// ---- Tfrmsppy --------------------------------------------------------------------

Tfrmsppy::Tfrmsppy(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmsppy), Model(new QueryRowsModel(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->cbbPjlx->setEnabled(false);
    ui->cbNSRSBH->setEnabled(true);
    // lineEdit() is null unless the combo box is editable, so the .ui form must keep it editable.
    ui->cbNSRSBH->lineEdit()->setReadOnly(true);
    ui->dtpSKSSSQ_Begin->setEnabled(false);
    ui->dtpSKSSSQ_End->setEnabled(false);
    Model->SetColumns(ReceiptLineColumns());
    SetUpQueryGrid(ui->dgeWare, Model);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::close);
}

Tfrmsppy::~Tfrmsppy()
{
    delete ui;
    if (frmsppy == this)
        frmsppy = nullptr;
}

void Tfrmsppy::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tfrmsppy::FormShow()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(ReceiptViewSql());
        // Text that is not a number, including an empty one, converts to 0.
        q.SetParam(QStringLiteral("SPH"), ReceiptNo.toLongLong());
        q.SetParam(QStringLiteral("PZBM"), ReceiptKind.toInt());
        q.SetParam(QStringLiteral("ZGBM"), ReceiptSeries.toInt());
        q.Open();
        Model->Load(q);
    } catch (const DbError &e) {
        Model->Clear();
        ShowInfo(e.Message());
    }
    SetUpQueryGrid(ui->dgeWare, Model);
    FillQueryFooter(ui->Footer, ui->dgeWare, Model);
    // Rows() is tested first so row 0 is read only when it exists.
    ui->Panel4->setVisible(Model->Rows() > 0 && Model->Value(0, QStringLiteral("ZT")).toInt() == 1);
    if (Model->Rows() > 0) {
        // Clearing first keeps a repeated show from piling up entries; the one item added to the
        // empty box becomes the current one.
        ui->cbNSRSBH->clear();
        ui->cbNSRSBH->addItem(Model->Value(0, QStringLiteral("NSRSBH")));
        ui->edt_Date->setText(Model->Value(0, QStringLiteral("KPRQ")));
        ui->edtNSRMC->setText(Model->Value(0, QStringLiteral("QYMC")));
        ui->edtSPHM->setText(Model->Value(0, QStringLiteral("SPH")));
        ui->edt_ZCLX->setText(Model->Value(0, QStringLiteral("ZCLX")));
        ui->edtZSJG->setText(Model->Value(0, QStringLiteral("SWBM")));
        ui->edtNSR_DZ->setText(Model->Value(0, QStringLiteral("DZ")));
        // A value that IntToDate rejects leaves the date box as it was; if the start date fails,
        // the end date is not tried.
        try {
            ui->dtpSKSSSQ_Begin->setDate(IntToDate(Model->Value(0, QStringLiteral("SSQSRQ")).toInt()));
            ui->dtpSKSSSQ_End->setDate(IntToDate(Model->Value(0, QStringLiteral("SSZZRQ")).toInt()));
        } catch (const std::invalid_argument &) {
        }
    }
    // Runs without rows as well, so both total boxes are rewritten on each show.
    const ReceiptTotalTexts totals = ReceiptTotals(Model->Sum(QStringLiteral("YZSJ")));
    ui->edtHJDX->setText(totals.capitals);
    ui->edtKPJE_BDC->setText(totals.plain);
}
