/*
 * Lists the invoice lines of a number range for one of two kinds and lets the chosen line be
 * deleted or opened for modification. cbb1 picks the kind, and with it the query, the captions,
 * the grid and the entry form. runList fills the grid and rows_ from the same result, so a grid
 * row number is also the index of that line's keys. Changing the kind empties both, and a
 * successful delete or any closed entry form runs the query again.
 */
#include "tfrmfpblxg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "formopeners.h"
#include "datamodule.h"
#include "exchangesettings.h"  // LoadUnitKind, UnitKind
#include "gridcells.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"  // SqlErrorText
#include "supplementarylist.h"
#include "tfrmbdcfppy.h"
#include "tfrmjzfppy.h"
#include "ui_tfrmfpblxg.h"

TFrmfpblxg *Frmfpblxg = nullptr;

namespace {
// Captions and columns pair by position: the fifth caption, 开票金额, shows the field JE. An entry
// added to one list needs its partner at the same place in the other.
const QStringList kEstateCaptions = {QStringLiteral("房号"),     QStringLiteral("发票名称"), QStringLiteral("发票代码"),
                                     QStringLiteral("发票号码"), QStringLiteral("开票金额"), QStringLiteral("面积"),
                                     QStringLiteral("开票日期"), QStringLiteral("作废标记"), QStringLiteral("补录标记")};
const QStringList kEstateColumns = {QStringLiteral("FH"),   QStringLiteral("PJMC"), QStringLiteral("PJDM"),
                                    QStringLiteral("FPHM"), QStringLiteral("JE"),   QStringLiteral("MJ"),
                                    QStringLiteral("CZRQ"), QStringLiteral("zfbj"), QStringLiteral("blbjxs")};
const QStringList kWorksCaptions = {
    QStringLiteral("发票名称"), QStringLiteral("发票代码"),   QStringLiteral("发票号码"), QStringLiteral("项目名称"),
    QStringLiteral("收款方信息"), QStringLiteral("付款方信息"), QStringLiteral("结算项目"), QStringLiteral("开票时间"),
    QStringLiteral("开票金额"), QStringLiteral("开票标记"),   QStringLiteral("作废标记"), QStringLiteral("补录标记")};
const QStringList kWorksColumns = {QStringLiteral("PJMC"),   QStringLiteral("PJDM"),  QStringLiteral("FPHM"),
                                   QStringLiteral("JZXMMC"), QStringLiteral("skfxx"), QStringLiteral("fkfxx"),
                                   QStringLiteral("JSXM"),   QStringLiteral("CZRQ"),  QStringLiteral("JE"),
                                   QStringLiteral("kpbjxx"), QStringLiteral("ZFBJ"),  QStringLiteral("blbjxs")};
}  // namespace

TFrmfpblxg::TFrmfpblxg(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmfpblxg)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Numbers only; typed or pasted.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), this);
    ui->edtqsfphm->setValidator(digits);
    ui->edtjsfphm->setValidator(digits);
    for (QTableWidget *grid : {ui->dbgrdhfpxx, ui->dbgrdhjzfpxx}) {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
    }
    ui->dbgrdhfpxx->setColumnCount(int(kEstateCaptions.size()));
    ui->dbgrdhfpxx->setHorizontalHeaderLabels(kEstateCaptions);
    ui->dbgrdhjzfpxx->setColumnCount(int(kWorksCaptions.size()));
    ui->dbgrdhjzfpxx->setHorizontalHeaderLabels(kWorksCaptions);
    connect(ui->btn1, &QPushButton::clicked, this, &TFrmfpblxg::btn1Click);
    connect(ui->btndel, &QPushButton::clicked, this, &TFrmfpblxg::btndelClick);
    connect(ui->btnmod, &QPushButton::clicked, this, &TFrmfpblxg::btnmodClick);
    connect(ui->btn2, &QPushButton::clicked, this, &TFrmfpblxg::btn2Click);
    connect(ui->cbb1, &QComboBox::currentIndexChanged, this, &TFrmfpblxg::cbb1Change);
}

TFrmfpblxg::~TFrmfpblxg()
{
    if (Frmfpblxg == this)
        Frmfpblxg = nullptr;
    delete ui;
}

void TFrmfpblxg::showEvent(QShowEvent *event)
{
    // The kind is preset on the first show only; a later show keeps the kind and the list as the
    // user left them.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QWidget::showEvent(event);
}

QWidget *TFrmfpblxg::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

bool TFrmfpblxg::Construction() const
{
    // Index 1 is construction; 0, and also -1 for no selection, count as real estate.
    return ui->cbb1->currentIndex() == 1;
}

QTableWidget *TFrmfpblxg::Grid() const
{
    return Construction() ? ui->dbgrdhjzfpxx : ui->dbgrdhfpxx;
}

void TFrmfpblxg::FormShow()
{
    ShowMaximizedChild(this);
    QString error;
    // A failed load does not stop the form: the message appears if there is one, and UnitKind is
    // used with whatever value it holds.
    if (!LoadUnitKind(error) && !error.isEmpty())
        ShowInfo(error);
    const bool works = UnitKind == QLatin1String("3") || UnitKind == QLatin1String("4");
    ui->cbb1->setCurrentIndex(works ? 1 : 0);
    // The grids are switched here because cbb1Change, which runs when the index changes, only
    // empties them.
    ui->dbgrdhfpxx->setVisible(!works);
    ui->dbgrdhjzfpxx->setVisible(works);
}

// rows_ and both grids are emptied together, so no grid row outlives its keys. The buttons stay
// off until a query brings lines.
void TFrmfpblxg::clearList()
{
    rows_.clear();
    ui->dbgrdhfpxx->setRowCount(0);
    ui->dbgrdhjzfpxx->setRowCount(0);
    ui->btndel->setEnabled(false);
    ui->btnmod->setEnabled(false);
}

// The grid in view stays, empty, until the next query shows the one of the new kind, though Grid()
// already answers for the new kind.
void TFrmfpblxg::cbb1Change()
{
    clearList();
}

void TFrmfpblxg::btn1Click()
{
    runList();
}

void TFrmfpblxg::runList()
{
    // Cleared before the query, so an error on opening it leaves no lines of the former search
    // behind.
    clearList();
    const bool works = Construction();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(SupplementaryListSql(works));
        // The validator accepts an empty box too, so either bound can reach the query as an empty
        // string.
        q.SetParam(QStringLiteral("QSHM"), ui->edtqsfphm->text().trimmed());
        q.SetParam(QStringLiteral("JSHM"), ui->edtjsfphm->text().trimmed());
        q.Open();
        FillGrid(Grid(), q, works ? kWorksCaptions : kEstateCaptions, works ? kWorksColumns : kEstateColumns, {});
        // A second pass over the result FillGrid has just shown. The order must stay the same in
        // both, since the buttons look up the keys by grid row.
        for (q.First(); !q.Eof(); q.Next())
            rows_.append({{q.FieldByName(QStringLiteral("FPHM")).AsString(),
                           q.FieldByName(QStringLiteral("FPBM")).AsString(),
                           q.FieldByName(QStringLiteral("ZGBM")).AsString()},
                          q.FieldByName(QStringLiteral("blbj")).AsInteger()});
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    ui->dbgrdhfpxx->setVisible(!works);
    ui->dbgrdhjzfpxx->setVisible(works);
    // Choosing the first line at once gives the two buttons a row to act on.
    if (!rows_.isEmpty())
        Grid()->selectRow(0);
    ui->btndel->setEnabled(!rows_.isEmpty());
    ui->btnmod->setEnabled(!rows_.isEmpty());
}

// Returns -1 when no line is chosen or the current row has no entry in rows_: with three entries,
// rows 0 to 2 pass and 3 gives -1.
int TFrmfpblxg::chosenRow() const
{
    const int row = Grid()->currentRow();
    return row >= 0 && row < rows_.size() ? row : -1;
}

void TFrmfpblxg::btndelClick()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    bool deleted = false;
    try {
        deleted = DeleteListedInvoice(DM->mysqlsrvrUpdate, rows_.at(row).keys, rows_.at(row).blbj);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    // After a false answer or a database error the list and the chosen line stay as they were.
    if (deleted)
        runList();
}

void TFrmfpblxg::btnmodClick()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    // A copy, so the keys do not depend on rows_ while the dialog runs its own event loop.
    const Row chosen = rows_.at(row);
    if (Construction()) {
        // The form frees itself on close and its destructor clears the global, so a new one is
        // built here for the next edit.
        if (!frmjzfppy)
            frmjzfppy = new Tfrmjzfppy;
        QPointer<Tfrmjzfppy> form = frmjzfppy;
        // A form that already exists may carry the flags and keys of another use, so all of them
        // are set before exec().
        form->EntryMode = false;
        form->ModifyMode = true;
        form->InvoiceNo = chosen.keys.FPHM;
        form->InvoiceKind = chosen.keys.FPBM;
        form->InvoiceSeries = chosen.keys.ZGBM;
        form->exec();
    } else {
        if (!frmbdcfppy)
            frmbdcfppy = new Tfrmbdcfppy;
        QPointer<Tfrmbdcfppy> form = frmbdcfppy;
        form->EntryMode = false;
        form->ModifyMode = true;
        form->InvoiceNo = chosen.keys.FPHM;
        form->InvoiceKind = chosen.keys.FPBM;
        form->InvoiceSeries = chosen.keys.ZGBM;
        // Unlike the construction branch, this one passes on the mark of the line as well.
        form->SupplementaryMark = chosen.blbj;
        form->exec();
    }
    // Runs however the dialog was left, and the choice goes back to the first line.
    runList();
}

void TFrmfpblxg::btn2Click()
{
    close();
}
