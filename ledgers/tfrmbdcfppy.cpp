/*
 * Shows, edits and saves an invoice whose lines are houses, supplying the line-specific steps to
 * TPaperInvoiceForm. The lines live in lines_: readLines and appendLine add to it, while cell
 * edits, combos and pick lists change it. The grid is only a view that fillRow rebuilds from
 * lines_, so a change must go into lines_ and not just into a cell. Edits and picks also set
 * linesChanged_, without which saveLinesOnly writes nothing. A full save goes through
 * checkForSave, refuseSave, removeInvoice and insertInvoice, which use the same lines.
 */
#include "tfrmbdcfppy.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include "dictionary.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "partylists.h"
#include "publicfunctions.h"
#include "texthelpers.h"
#include "ui_tfrmbdcfppy.h"

Tfrmbdcfppy *frmbdcfppy = nullptr;

namespace {
// The values are grid positions, so the header labels and the widths in the constructor must
// follow the same order. The 4 and 6 in the two UpdateData method names match ColArea and
// ColAmount.
enum Column { ColProject, ColProjectKey, ColHouse, ColAreaKind, ColArea, ColPrice, ColAmount, ColNature, ColNatureCode,
              ColKind, ColumnCount };

// Parallel to kAreaKindCodes: an index into one is used in the other, so the second combo entry
// stands for code "2". Both lists must keep the same length and order.
const QStringList kAreaKindNames = {QStringLiteral("建筑面积"), QStringLiteral("套内面积")};
const QStringList kAreaKindCodes = {QStringLiteral("1"), QStringLiteral("2")};

// Compares text, not numbers: after trimming, an empty text, "0" and "0.00" count as zero, while
// another spelling such as "0.0" does not.
bool isZeroText(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("0.00");
}

// A free function, because its result goes to the base constructor before this form's own members
// exist.
TPaperFormKind realEstateKind()
{
    TPaperFormKind k;
    // Only codes divisible by 10 are offered: 20 passes, 21 does not.
    k.dictionarySql = QStringLiteral("select * from  bm_kxxz where kxxzbm mod 10  = 0 and qybj=1 order by kxxzbm");
    k.dictionaryCode = QStringLiteral("kxxzbm");
    k.dictionaryName = QStringLiteral("kxxz");
    // The division is integral, so codes from 30000 to 39999 are left out.
    k.kindWhere = QStringLiteral("(PJBM div 10000)<>3 and PJLX=1 ");
    k.entryOnlyExtras = {QStringLiteral("lblczfs"), QStringLiteral("cbbczfs")};
    k.drawIncomplete = true;
    k.partiesIntoLists = true;
    k.payerNamesOnce = true;
    k.issueMarkInModification = true;
    return k;
}
}  // namespace

Tfrmbdcfppy::Tfrmbdcfppy(QWidget *parent) : TPaperInvoiceForm(realEstateKind(), parent), ui(new Ui::Tfrmbdcfppy)
{
    ui->setupUi(this);
    QTableWidget *grid = ui->dbgrdhWare_BDC;
    // The grid is created by setupUi, so it can be handed to the base class only after that call.
    attachControls(grid);
    grid->setColumnCount(ColumnCount);
    grid->setHorizontalHeaderLabels({QStringLiteral("不动产项目名称"), QStringLiteral("不动产项目编号"),
                                     QStringLiteral("销售的不动产楼牌号"), QStringLiteral("面积类型属性"),
                                     QStringLiteral("面积\n(单位: m2)"), QStringLiteral("单价\n(单位:元/m2)"),
                                     QStringLiteral("金额(元)"),
                                     QStringLiteral("款 1.预售定金\n项 2.预售购房款\n性 3.售房款\n质 4.其他(请注明)"),
                                     QString(), QString()});
    // The payment nature heading has four lines of text and needs the extra height.
    grid->horizontalHeader()->setMinimumHeight(64);
    grid->verticalHeader()->hide();
    grid->setColumnHidden(ColProjectKey, true);
    grid->setColumnHidden(ColNatureCode, true);
    grid->setColumnHidden(ColKind, true);
    // Covers the columns up to ColNature. The 0 belongs to the hidden project key and is skipped,
    // and the last two columns are hidden and need no entry. The loop bound must match the length
    // of this array.
    const int widths[] = {170, 0, 130, 90, 90, 100, 110, 180};
    for (int c = 0; c < 8; ++c)
        if (widths[c] > 0)
            grid->setColumnWidth(c, widths[c]);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(grid, &QTableWidget::cellDoubleClicked, this, &Tfrmbdcfppy::dbgrdhWare_BDCEditButtonClick);
}

Tfrmbdcfppy::~Tfrmbdcfppy()
{
    // The global is cleared only by the form it points to, so destroying another instance leaves
    // it alone.
    if (frmbdcfppy == this)
        frmbdcfppy = nullptr;
    delete ui;
}

// ---- Showing ---------------------------------------------------------------------------

void Tfrmbdcfppy::prepareEntry()
{
    // The condition admits codes from 100 to 399: 215 div 100 is 2 and passes, 400 gives 4 and
    // does not.
    FillCodeNameCombos(QStringLiteral("BM_HDFS"), QStringLiteral("HDFS"), QStringLiteral("HDFSBM"),
                       QStringLiteral("HDFSBM"), ui->cbbczfs, ui->cbbczfsBM, false,
                       QStringLiteral("where (HDFSBM div 100) in (1,2,3) and QYBJ=1 "));
}

void Tfrmbdcfppy::readLines(TMySQLQuery &q, const TInvoiceKeys &k)
{
    // A line is shown only when its house, the house's project and its
    // address exist.
    q.SetSQL(QStringLiteral(
        "SELECT B.CZRQ AS XMCZRQ,B.BDCXMNM,B.BDCXMMC,C.FH AS BDCLPH,A.* FROM FP_BDC_PMMX A,BDC_BDCXMDJB B,"
        "BDC_FCDJB C,BM_DZ D WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM AND A.FCNM=C.FCNM AND "
        "C.BDCXMNM=B.BDCXMNM AND C.DZBM=D.DZBM  ORDER BY A.XH"));
    // The statement names its three invoice keys as parameters, which have to be bound before
    // Open.
    bindInvoiceKeys(q, k);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TBdcInvoiceLine l;
        // Captures the query by reference, so each call reads the row the loop is currently on.
        auto f = [&](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
        l.XMCZRQ = f("XMCZRQ");
        l.BDCXMNM = f("BDCXMNM");
        l.BDCXMMC = f("BDCXMMC");
        l.BDCLPH = f("BDCLPH");
        l.FCNM = f("FCNM");
        l.XH = q.FieldByName(QStringLiteral("XH")).AsInteger();
        l.KXXZBM = f("KXXZBM");
        l.MJLXSX = f("MJLXSX");
        l.MJ = f("MJ");
        l.DJ = f("DJ");
        l.JE = f("JE");
        l.FCSX = f("FCSX");
        if (l.MJLXSX.trimmed() == QLatin1String("0")) {
            // Shown as a building area; the line counts as changed.
            l.MJLXSX = QStringLiteral("1");
            // Set without any user action, so saveLinesOnly will store the replaced code even if
            // nothing else is edited.
            linesChanged_ = true;
        }
        lines_.append(l);
    }
    // refuseSave compares this count with the stored one to detect lines that the joins above
    // dropped.
    shownLineCount_ = int(lines_.size());
}

// The first line decides for the whole invoice: 11 or 91 gives 1, 12 or 93 gives 2. No lines, a
// code that is not a number and other codes all give 0.
int Tfrmbdcfppy::natureButton() const
{
    const int nature = lines_.isEmpty() ? 0 : lines_.first().KXXZBM.toInt();
    if (nature == 11 || nature == 91)
        return 1;
    if (nature == 12 || nature == 93)
        return 2;
    return 0;
}

// The identifier differs by side. A payer gets the key stored in the row, or ZJH when there is
// none, whereas another enterprise gets the QYID looked up from BDC_SWDJZB.
void Tfrmbdcfppy::describeParty(const LoadedParty &p, QString &name, QString &id) const
{
    if (p.FKFBJ == 1) {
        // Every payer row stores all payers' names: the frame shows them once.
        name = p.MC;
        id = p.QYNM.isEmpty() ? p.ZJH : p.QYNM;
    } else if (!p.QYNM.isEmpty()) {
        name = GetFieldValue(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), p.QYNM, QStringLiteral("QYMC"),
                             QStringLiteral("VARCHAR"));
        id = GetFieldValue(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), p.QYNM, QStringLiteral("QYID"),
                           QStringLiteral("VARCHAR"));
    } else {
        name = personName(p);
        id = p.ZJH;
    }
}

// ---- Grid --------------------------------------------------------------------------------

void Tfrmbdcfppy::fillRow(int r)
{
    QTableWidget *grid = ui->dbgrdhWare_BDC;
    const TBdcInvoiceLine &l = lines_.at(r);
    // An unknown code gives -1, which leaves the cell blank and the combo without a selection.
    const int areaKind = int(kAreaKindCodes.indexOf(l.MJLXSX.trimmed()));
    Money je;
    // An amount that cannot be parsed is shown as it stands instead of being replaced by a zero.
    const QString amount = Money::tryParse(RemoveCommas(l.JE), je) ? GroupedMoneyText(je) : l.JE;
    // When only the area may be corrected, the amount and both combos are locked, but the area
    // cell depends on editable() alone and stays open. The price is never typed, as it is derived
    // from amount and area.
    const bool full = editable() && !areaOnly();
    grid->setItem(r, ColProject, cell(l.BDCXMMC, false));
    grid->setItem(r, ColProjectKey, cell(l.BDCXMNM, false));
    grid->setItem(r, ColHouse, cell(l.BDCLPH, false));
    grid->setItem(r, ColAreaKind, cell(areaKind >= 0 ? kAreaKindNames.at(areaKind) : QString(), false));
    grid->setItem(r, ColArea, cell(l.MJ, editable(), true));
    grid->setItem(r, ColPrice, cell(l.DJ, false, true));
    grid->setItem(r, ColAmount, cell(amount, full, true));
    grid->setItem(r, ColNature, cell(dictionaryName(l.KXXZBM, l.KXXZBM), false));
    grid->setItem(r, ColNatureCode, cell(l.KXXZBM, false));
    grid->setItem(r, ColKind, cell(QStringLiteral("100"), false));
    if (!full)
        return;
    auto *kind = new QComboBox;
    kind->addItems(kAreaKindNames);
    kind->setCurrentIndex(areaKind);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so filling the
    // grid does not mark the lines as changed. The row number is captured by value and is valid
    // for this filling of the grid.
    connect(kind, &QComboBox::activated, this, [this, r](int i) { SetAreaKind(r, kAreaKindCodes.value(i)); });
    grid->setCellWidget(r, ColAreaKind, kind);
    dictionaryCombo(r, ColNature, l.KXXZBM, [this](int row, const QString &code) { SetPaymentNature(row, code); });
}

void Tfrmbdcfppy::cellEdited(int row, int column, const QString &text)
{
    if (column == ColArea)
        dbgrdhWare_BDCColumns4UpdateData(row, text);
    else if (column == ColAmount)
        dbgrdhWare_BDCColumns6UpdateData(row, text);
}

// The amount stays fixed and the price follows the area. With an amount of "1,000" and an area of
// 50, the price comes from 1000 and 50. An area of 0 sets the price to 0, and a zero amount with a
// nonzero area leaves the old price.
void Tfrmbdcfppy::dbgrdhWare_BDCColumns4UpdateData(int row, const QString &text)
{
    if (row < 0 || row >= lines_.size())
        return;
    TBdcInvoiceLine &l = lines_[row];
    const QString area = numberOrZero(text);
    l.MJ = area;
    if (!isZeroText(l.JE) && !isZeroText(area))
        l.DJ = UnitPriceText(RemoveCommas(l.JE), area);
    else if (area == QLatin1String("0"))
        l.DJ = QStringLiteral("0");
    linesChanged_ = true;
    refreshGrid();
}

// The counterpart of the area edit: the area stays fixed and the price is derived again. If the
// area is missing, unreadable or zero, or the new amount is zero, the previous price remains.
void Tfrmbdcfppy::dbgrdhWare_BDCColumns6UpdateData(int row, const QString &text)
{
    if (row < 0 || row >= lines_.size())
        return;
    TBdcInvoiceLine &l = lines_[row];
    const QString amount = numberOrZero(text);
    l.JE = amount;
    Money mj;
    if (Money::tryParse(l.MJ, mj) && !mj.isZero() && !isZeroText(amount))
        l.DJ = UnitPriceText(amount, l.MJ);
    linesChanged_ = true;
    refreshGrid();
}

// Needs no refreshGrid, because the combo already shows the choice and no other cell depends on
// this code.
void Tfrmbdcfppy::SetAreaKind(int row, const QString &code)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].MJLXSX = code;
    linesChanged_ = true;
}

// The redraw also brings the hidden code column in line with the chosen nature.
void Tfrmbdcfppy::SetPaymentNature(int row, const QString &code)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].KXXZBM = code;
    linesChanged_ = true;
    refreshGrid();
}

void Tfrmbdcfppy::appendLine()
{
    TBdcInvoiceLine l;
    // Numbered before it is appended, so numbering starts at 1: with two lines present the new one
    // gets 3.
    l.XH = int(lines_.size()) + 1;
    lines_.append(l);
}

void Tfrmbdcfppy::dbgrdhWare_BDCEditButtonClick(int row, int column)
{
    if (!editable() || areaOnly() || row < 0 || row >= lines_.size())
        return;
    if (column == ColProject) {
        const QString result = pickFromList(
            {QStringLiteral("不动产项目列表"), QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("不动产项目名称"), 1,
             QStringLiteral("BDCXMMC,XMDZ,QYNM_KFDW"),
             ownUnitProjects(QStringLiteral("BDC_BDCXMDJB.CSBJ=0 AND BDC_BDCXMDJB.XMZTBM<>4"),
                             QStringLiteral("QYNM_KFDW")),
             3001, {}});
        // An empty result means nothing was picked, and the line keeps its values.
        if (!result.isEmpty())
            ProjectChosen(row, result);
    } else if (column == ColHouse) {
        TPickList list;
        list.title = QStringLiteral("房产列表");
        list.table = QStringLiteral("BDC_FCDJB");
        list.captions = QStringLiteral("房号");
        list.fields = QStringLiteral("FH,DZBM,BDCXMNM");
        list.where = QStringLiteral(
            "( BDC_FCDJB.ZXRQ>=99991231 AND (BDC_FCDJB.CSBJ=0 OR BDC_FCDJB.CSBJ=2) AND BDC_FCDJB.fcsx=1 and "
            "BDC_FCDJB.BDCXMNM=:LINEPROJECTKEY)");
        // The houses are limited to those of the line's own project, so the project has to be
        // picked first. Its key travels as a bound value and needs no quoting in the condition.
        list.whereValues.insert(QStringLiteral("LINEPROJECTKEY"), lines_.at(row).BDCXMNM);
        list.pageId = 3002;
        const QString result = pickFromList(list);
        if (!result.isEmpty())
            HouseChosen(row, result);
    }
}

void Tfrmbdcfppy::ProjectChosen(int row, const QString &result)
{
    if (row < 0 || row >= lines_.size())
        return;
    TBdcInvoiceLine &l = lines_[row];
    takeProject(result, QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("BDCXMMC"), QStringLiteral("BDCXMNM"),
                l.BDCXMMC, l.BDCXMNM, l.XMCZRQ);
    // The former house belongs to the former project, so it is replaced by placeholders until a
    // house of the new project is picked.
    l.BDCLPH = QStringLiteral("空");
    l.FCNM = QStringLiteral("0");
    linesChanged_ = true;
    refreshGrid();
}

void Tfrmbdcfppy::HouseChosen(int row, const QString &result)
{
    if (row < 0 || row >= lines_.size())
        return;
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    TBdcInvoiceLine &l = lines_[row];
    GetNamedValue(QStringLiteral("FH"), values, l.BDCLPH);
    GetNamedValue(QStringLiteral("FCNM"), values, l.FCNM);
    QString area, state;
    // Area and state are overwritten only if the picked record carries them; otherwise the line
    // keeps what it had.
    if (GetNamedValue(QStringLiteral("JZMJ"), values, area))
        l.MJ = area;
    if (GetNamedValue(QStringLiteral("FCSX"), values, state))
        l.FCSX = state;
    linesChanged_ = true;
    refreshGrid();
}

// ---- Save --------------------------------------------------------------------------------

TSaveRefusal Tfrmbdcfppy::checkForSave(TMySQLQuery &check, const QDateTime &serverNow, const QString &blzq)
{
    TInvoiceSaveInput in;
    fillSaveInput(in, serverNow, blzq, lines_);
    // Taken from the combo as it stands on screen, so the check sees the user's current choice.
    in.issueMark = ui->cbbkpbj->currentText();
    in.entryMode = EntryMode;
    in.modifyMode = ModifyMode;
    in.supplementaryMark = SupplementaryMark;
    in.keys = keys();
    return CheckInvoiceForSave(check, in);
}

// An empty text lets the save continue. With three stored lines and two shown, a modification with
// SupplementaryMark 1 is refused.
QString Tfrmbdcfppy::refuseSave() const
{
    // A replacement writes only the lines on screen: an invoice with lines
    // that cannot be shown (their house lacks its project or address) would
    // lose them.
    if (ModifyMode && SupplementaryMark == 1 && storedLineCount_ > shownLineCount_)
        return QStringLiteral("发票有明细无法显示（房产信息不全），不允许修改！");
    return QString();
}

// Works on the caller's query, as insertInvoice does, so that removing the old invoice and writing
// the new one can share a transaction.
bool Tfrmbdcfppy::removeInvoice(TMySQLQuery &q)
{
    return RemoveSupplementaryInvoice(q, keys());
}

bool Tfrmbdcfppy::insertInvoice(TMySQLQuery &q)
{
    TSupplementaryInvoice inv;
    fillInvoice(inv, lines_);
    return InsertSupplementaryInvoice(q, inv);
}

void Tfrmbdcfppy::saveLinesOnly()
{
    // Without a change there is no transaction and no message.
    if (!linesChanged_)
        return;
    const bool saved = inTransaction([this](TMySQLQuery &q) {
        SaveAreaCorrection(q, keys(), lines_, LoadedTransferState == 0);
        return true;
    });
    if (!saved)
        return;
    // Cleared only after the transaction has succeeded, so a failed save can be tried again.
    linesChanged_ = false;
    ShowInfo(QStringLiteral("保存成功！"));
}
