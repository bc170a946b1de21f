/*
 * Supplies the construction side of the shared paper invoice form: the base class calls the
 * overrides here to read, draw, check and store the lines. lines_ is the working copy. A typed
 * amount or a chosen project is written there first and the grid is then redrawn from it, so a
 * save takes its lines from lines_ and not from the cells.
 */
#include "tfrmjzfppy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include "datamodule.h"
#include "dictionary.h"
#include "messages.h"
#include "mysqlquery.h"
#include "partylists.h"
#include "publicfunctions.h"
#include "texthelpers.h"
#include "ui_tfrmjzfppy.h"

Tfrmjzfppy *frmjzfppy = nullptr;

namespace {
// The order must match the header labels. ColProjectKey and ColItemCode are hidden and hold the
// codes behind the names shown; ColumnCount stays last, because its value, 5, is the number of
// columns.
enum Column { ColProject, ColProjectKey, ColItem, ColAmount, ColItemCode, ColumnCount };

TPaperFormKind constructionKind()
{
    TPaperFormKind k;
    k.dictionarySql = QStringLiteral("select * from BM_JSXM where qybj=1 order by jsxmbm");
    k.dictionaryCode = QStringLiteral("jsxmbm");
    k.dictionaryName = QStringLiteral("jsxm");
    // The integer division leaves out the codes 80000 to 89999: 81234 div 10000 is 8, while 71234
    // gives 7 and passes.
    k.kindWhere = QStringLiteral("(PJBM div 10000)<>8 and PJLX=1 ");
    return k;
}
}  // namespace

Tfrmjzfppy::Tfrmjzfppy(QWidget *parent) : TPaperInvoiceForm(constructionKind(), parent), ui(new Ui::Tfrmjzfppy)
{
    ui->setupUi(this);
    QTableWidget *grid = ui->dgeWare_BDC;
    // The grid exists only after setupUi, so the base class cannot be given it earlier.
    attachControls(grid);
    grid->setColumnCount(ColumnCount);
    grid->setHorizontalHeaderLabels({QStringLiteral("工程项目名称"), QStringLiteral("工程项目编号"),
                                     QStringLiteral("结算项目"), QStringLiteral("金额(元)"), QString()});
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setColumnHidden(ColProjectKey, true);
    grid->setColumnHidden(ColItemCode, true);
    grid->setColumnWidth(ColProject, 420);
    grid->setColumnWidth(ColItem, 220);
    grid->setColumnWidth(ColAmount, 200);
    // Lets eventFilter see the grid's key presses before the grid acts on them.
    grid->installEventFilter(this);
    connect(grid, &QTableWidget::cellDoubleClicked, this, &Tfrmjzfppy::dgeWare_BDCEditButtonClick);
}

Tfrmjzfppy::~Tfrmjzfppy()
{
    if (frmjzfppy == this)
        frmjzfppy = nullptr;
    delete ui;
}

bool Tfrmjzfppy::eventFilter(QObject *watched, QEvent *event)
{
    // Down is the frame's (no line from the keyboard); Enter in the amount
    // column is swallowed too.
    if (watched == ui->dgeWare_BDC && event->type() == QEvent::KeyPress) {
        // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so
        // both are tested.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->dgeWare_BDC->currentColumn() == ColAmount)
            return true;
    }
    return TPaperInvoiceForm::eventFilter(watched, event);
}

// ---- Showing ---------------------------------------------------------------------------

void Tfrmjzfppy::readLines(TMySQLQuery &q, const TInvoiceKeys &k)
{
    // The joins are inner ones: a line appears only when its work and its settlement item are both
    // found. The alias XMCZRQ keeps the work's date apart from a CZRQ that A.* may bring. XH fixes
    // the order of the rows.
    q.SetSQL(QStringLiteral(
        "SELECT B.JZXMMC,C.JSXM,A.*,B.JZXMNM,B.CZRQ AS XMCZRQ FROM FP_BDC_PMMX A,BDC_JZXMDJB B,BM_JSXM C WHERE "
        "A.FPHM=:FPHM AND A.FPBM=:FPBM AND A.ZGBM=:ZGBM AND A.XMNM=B.JZXMNM AND A.JSXMBM=C.JSXMBM ORDER BY A.XH "));
    bindInvoiceKeys(q, k);
    q.Open();
    // Lines are added to lines_ without clearing it first.
    for (q.First(); !q.Eof(); q.Next()) {
        auto f = [&](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
        TJzLedgerLine l;
        l.JZXMNM = f("JZXMNM");
        l.JZXMMC = f("JZXMMC");
        l.XMCZRQ = f("XMCZRQ");
        l.JSXMBM = f("JSXMBM");
        l.JSXM = f("JSXM");
        l.JE = f("JE");
        l.KXXZBM = f("KXXZBM");
        lines_.append(l);
    }
}

int Tfrmjzfppy::natureButton() const
{
    // Only the first line decides. Code 91 gives button 1 and 92 gives button 2; no lines, text
    // that is not a number or another code gives 0.
    const int nature = lines_.isEmpty() ? 0 : lines_.first().KXXZBM.trimmed().toInt();
    return nature == 91 ? 1 : nature == 92 ? 2 : 0;
}

void Tfrmjzfppy::describeParty(const LoadedParty &p, QString &name, QString &id) const
{
    // Without a QYNM there is no key to look up, so the name and the number come from the party
    // record itself.
    if (p.QYNM.isEmpty()) {
        name = personName(p);
        id = p.ZJH;
        return;
    }
    name = GetFieldValue(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), p.QYNM, QStringLiteral("QYMC"),
                         QStringLiteral("VARCHAR"));
    // Only a party with FKFBJ 1 falls back on its stored name; for the others the name stays empty
    // when the lookup finds none.
    if (name.isEmpty() && p.FKFBJ == 1)
        name = p.MC;
    id = GetFieldValue(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), p.QYNM, QStringLiteral("NSRSBH"),
                       QStringLiteral("VARCHAR"));
}

void Tfrmjzfppy::afterShowLoaded()
{
    // A line on a sub-contracted work (its prime project is another one; an
    // empty prime key names none).
    TMySQLQuery q(&DM->mysqlsrvrTotal);
    q.SetSQL(QStringLiteral(
        "SELECT 1 FROM BDC_JZXMDJB A,FP_BDC_PMMX B WHERE A.JZXMNM_ZBGC<>'' AND A.JZXMNM_ZBGC<>A.JZXMNM AND "
        "A.JZXMNM=B.XMNM AND "
        "B.FPHM=:FPHM AND B.FPBM=:FPBM AND B.ZGBM=:ZGBM"));
    bindInvoiceKeys(q, keys());
    q.Open();
    // One such line is enough. The boxes are only ticked here, never cleared, so without a match
    // they keep their state.
    if (!q.IsEmpty()) {
        ui->ChkZBR->setChecked(true);
        ui->chkFBR->setChecked(true);
    }
}

// ---- Grid --------------------------------------------------------------------------------

void Tfrmjzfppy::fillRow(int r)
{
    QTableWidget *grid = ui->dgeWare_BDC;
    const TJzLedgerLine &l = lines_.at(r);
    Money je;
    // An amount that cannot be parsed is shown as stored instead of being replaced.
    const QString amount = Money::tryParse(RemoveCommas(l.JE), je) ? GroupedMoneyText(je) : l.JE;
    grid->setItem(r, ColProject, cell(l.JZXMMC, false));
    grid->setItem(r, ColProjectKey, cell(l.JZXMNM, false));
    grid->setItem(r, ColItem, cell(dictionaryName(l.JSXMBM, l.JSXM), false));
    grid->setItem(r, ColAmount, cell(amount, editable(), true));
    grid->setItem(r, ColItemCode, cell(l.JSXMBM, false));
    // The combo hands back the row and the code picked, and SetSettlementItem carries them into
    // lines_.
    if (editable())
        dictionaryCombo(r, ColItem, l.JSXMBM, [this](int row, const QString &code) { SetSettlementItem(row, code); });
}

// Changes in other columns are ignored here: the project and the item reach lines_ through the
// pick list and the combo.
void Tfrmjzfppy::cellEdited(int row, int column, const QString &text)
{
    if (column == ColAmount)
        dgeWare_BDCColumns3UpdateData(row, text);
}

void Tfrmjzfppy::dgeWare_BDCColumns3UpdateData(int row, const QString &text)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].JE = numberOrZero(text);
    // Redrawing from lines_ shows the value that was kept, not the text as typed.
    refreshGrid();
}

// Code and name change together so that the line stays consistent. The grid is not redrawn here,
// so lines_, not the hidden code cell, holds the current code.
void Tfrmjzfppy::SetSettlementItem(int row, const QString &code)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].JSXMBM = code;
    lines_[row].JSXM = dictionaryName(code, QString());
}

void Tfrmjzfppy::dgeWare_BDCEditButtonClick(int row, int column)
{
    if (!editable() || column != ColProject || row < 0 || row >= lines_.size())
        return;
    // The condition leaves out works with xmztbm 4 and keeps the others when CSBJ is 0 or GCLXBM
    // is 2: CSBJ 1 with GCLXBM 2 is listed, CSBJ 1 with GCLXBM 1 is not.
    const QString result = pickFromList(
        {QStringLiteral("建筑工程项目列表"), QStringLiteral("BDC_JZXMDJB"), QStringLiteral("建筑项目名称,工程类型"), 2,
         QStringLiteral("JZXMMC,XMDZ,QYNM_SGDW,GCLXBM"),
         ownUnitProjects(QStringLiteral("BDC_JZXMDJB.xmztbm <> 4 AND (BDC_JZXMDJB.CSBJ=0 OR BDC_JZXMDJB.GCLXBM=2)"),
                         QStringLiteral("QYNM_SGDW")),
         2001, {}});
    // An empty result leaves the line's project unchanged.
    if (!result.isEmpty())
        ProjectChosen(row, result);
}

void Tfrmjzfppy::ProjectChosen(int row, const QString &result)
{
    if (row < 0 || row >= lines_.size())
        return;
    // takeProject gets references to fields inside this line, so lines_ must not grow or shrink
    // until it returns.
    TJzLedgerLine &l = lines_[row];
    takeProject(result, QStringLiteral("BDC_JZXMDJB"), QStringLiteral("JZXMMC"), QStringLiteral("JZXMNM"), l.JZXMMC,
                l.JZXMNM, l.XMCZRQ);
    refreshGrid();
}

// ---- Save --------------------------------------------------------------------------------

TSaveRefusal Tfrmjzfppy::checkForSave(TMySQLQuery &, const QDateTime &serverNow, const QString &blzq)
{
    // The check covers the lines held in memory, unsaved edits included; it makes no use of the
    // query passed in.
    TJzSaveInput in;
    fillSaveInput(in, serverNow, blzq, lines_);
    return CheckJzInvoiceForSave(in);
}

bool Tfrmjzfppy::removeInvoice(TMySQLQuery &q)
{
    // A replacement keeps the stored parties: the lists stay empty when an
    // invoice is loaded, so none are written again.
    return RemoveJzSupplementaryInvoice(q, keys(), true);
}

bool Tfrmjzfppy::insertInvoice(TMySQLQuery &q)
{
    TJzSupplementaryInvoice inv;
    fillInvoice(inv, lines_);
    // Set after fillInvoice, from the box as it stands at the save, whether afterShowLoaded or the
    // user ticked it.
    inv.primeContractor = ui->ChkZBR->isChecked();
    return InsertJzSupplementaryInvoice(q, inv);
}
