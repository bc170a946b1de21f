/*
 * Turns a chosen project into an editable grid of tax lines with a running total beneath it. The
 * project choice sets the codes and period, runs the land appreciation tax chain, loads the lines
 * into the model, prepares the tax sheet unseen and merges its result into the lines. Later steps
 * read what earlier ones left in the page's public fields, so their order matters. Edits go
 * through the model, which recomputes the row and signals the page to redo the footer. Land
 * appreciation tax lines stay closed to typing and open the tax sheet on a double click instead.
 */
#include "tfrmbdcjzyjs.h"

#include "ui_tfrmbdcjzyjs.h"

#include <exception>
#include <stdexcept>

#include <QCloseEvent>
#include <QHeaderView>

#include "datamodule.h"
#include "dictionary.h"
#include "errorguard.h"
#include "latengine.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "servertime.h"
#include "tfrmbdctdzzjs_.h"
#include "tfrmjacbcjb.h"
#include "tfrmselect.h"

TFrmbdcjzyjs *Frmbdcjzyjs = nullptr;

// ---- The lines -------------------------------------------------------------------

namespace {

// Display and edit roles both get this text, so the editor opens with exactly what the cell shows,
// and RecalcLine can feed it back to setData.
QString amountText(const Money &m)
{
    return PlainMoneyText(m);
}

}  // namespace

// Replaces the whole list under a model reset. The view loses its current cell with it, so a
// caller that wants to keep the operator's place must save and restore it, as ApplyLatResult does.
// The reset also refreshes the footer.
void SettlementLinesModel::SetLines(const QList<SettlementLine> &lines)
{
    beginResetModel();
    lines_ = lines;
    endResetModel();
}

QVariant SettlementLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lines_.size())
        return {};
    const SettlementLine &l = lines_.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case YSSR: case SL: case YNSE: case YINSE: case YBTSE: case ZNJJE:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case SZ: return l.SZ;
    case ZSPM: return l.ZSPM;
    case YSSR: return amountText(l.YSSR);
    case SL: return l.SL.toText(2);
    case YNSE: return amountText(l.YNSE);
    case YINSE: return amountText(l.YINSE);
    case YBTSE: return amountText(l.YBTSE);
    case ZNJJE: return amountText(l.ZNJJE);
    case YYKKRQ: return l.YYKKRQ;
    case BZ: return l.BZ;
    case ZSPMBM: return l.ZSPMBM;
    default: return {};
    }
}

QVariant SettlementLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles follow the order of enum Column, and a new column needs its title at the same
    // position. With too few titles the last entries would be null pointers, which show as empty
    // headings.
    static const char *const titles[ColumnCount] = {"税(费)种", "税(费)目",     "应税收入",     "税率",
                                                    "应纳税额", "已纳税额",     "应补(退)税额", "滞纳金金额",
                                                    "预约扣款日期", "备注", "ZSPMBM"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

// Decides which cells can be typed into, and setData asks it again, so code that writes through
// the model meets the same limits as the operator. On an ordinary line the income and remark are
// open; the paid tax is open only while paidEditable_ is set.
Qt::ItemFlags SettlementLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.row() >= lines_.size() || IsLatLine(lines_.at(index.row()).ZSPMBM))
        return f;  // the land appreciation tax lines come from the tax sheet only
    if (index.column() == YSSR || index.column() == BZ || (index.column() == YINSE && paidEditable_))
        f |= Qt::ItemIsEditable;
    return f;
}

bool SettlementLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    SettlementLine &l = lines_[index.row()];
    const QString text = value.toString();
    if (index.column() == BZ) {
        l.BZ = text.isEmpty() ? QStringLiteral("无") : text;
    } else {
        Money amount;
        QString message;
        if (!CheckTypedAmount(text, amount, message))
            ShowInfo(message);
        // A refused text stores 0, and the line follows what is stored.
        const bool income = index.column() == YSSR;
        (income ? l.YSSR : l.YINSE) = amount;
        // The field passed on tells the recomputation which amount was just stored, the income or
        // the paid tax.
        RecalcSettlementLine(l, income ? SettlementField::Income : SettlementField::Paid);
    }
    // The whole row is reported, not just the edited cell, because one typed amount can change the
    // computed columns beside it. The page's footer is redone on the same signal.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

// ---- The page --------------------------------------------------------------------

TFrmbdcjzyjs::TFrmbdcjzyjs(QWidget *parent) : QWidget(parent)
{
    ui = new Ui::TFrmbdcjzyjs;
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    model_ = new SettlementLinesModel(this);
    ui->dbgrdhWare_BDC->setModel(model_);
    ui->dbgrdhWare_BDC->setColumnHidden(SettlementLinesModel::ZSPMBM, true);
    ui->dbgrdhWare_BDC->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(ui->btn3, &QPushButton::clicked, this, &TFrmbdcjzyjs::btn3Click);
    connect(ui->btn_sfjs_dc, &QPushButton::clicked, this, &TFrmbdcjzyjs::btn_sfjs_dcClick);
    connect(ui->btn_tdzzs, &QPushButton::clicked, this, [this] { btn_tdzzsClick(ui->btn_tdzzs); });
    connect(ui->cbb1, &QComboBox::currentIndexChanged, this, &TFrmbdcjzyjs::cbb1Change);
    // The button and the grid both end in btn_tdzzsClick with a sender that is not null, which is
    // what makes the sheet appear.
    connect(ui->dbgrdhWare_BDC, &QTableView::doubleClicked, this, &TFrmbdcjzyjs::dbgrdhWare_BDCDblClick);
    // setModel gives the view a new selection model, so this connection has to come after it; made
    // earlier, it would listen to an object the view no longer uses.
    connect(ui->dbgrdhWare_BDC->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmbdcjzyjs::LockLatLines);
    connect(model_, &QAbstractItemModel::dataChanged, this, &TFrmbdcjzyjs::updateFooter);
    connect(model_, &QAbstractItemModel::modelReset, this, &TFrmbdcjzyjs::updateFooter);
    // No model signal has fired yet, so the zero totals are written by hand.
    updateFooter();
}

TFrmbdcjzyjs::~TFrmbdcjzyjs()
{
    delete ui;
    // The global is cleared only if it still points here, since a newer page may have taken its
    // place before this one is destroyed.
    if (Frmbdcjzyjs == this)
        Frmbdcjzyjs = nullptr;
}

// Searches all nested children by object name and returns null when no widget has that name, so
// callers must check the result.
QWidget *TFrmbdcjzyjs::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void TFrmbdcjzyjs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrmbdcjzyjs::FormShow()
{
    // Shown again after the tax sheet's "返回" as well: the lines of the
    // chosen project stay.
    if (ProjectCode.isEmpty()) {
        clearLines();
        ProjectKind = QStringLiteral("100");
    }
    ui->btn_tdzzs->setEnabled(false);
}

// With WA_DeleteOnClose, Qt deletes the page later, from the event loop. Clearing the global
// already here keeps other code from reaching a closed page in between. A refused close leaves it
// set.
void TFrmbdcjzyjs::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && Frmbdcjzyjs == this)
        Frmbdcjzyjs = nullptr;
}

void TFrmbdcjzyjs::clearLines()
{
    model_->SetPaidEditable(false);
    model_->SetLines({});
}

// Adds up the model's current lines from scratch each time, so it cannot drift from the grid after
// edits. An empty list gives zero totals. The late-payment column is not part of the footer.
void TFrmbdcjzyjs::updateFooter()
{
    Money income, due, paid, balance;
    for (const SettlementLine &l : model_->Lines()) {
        income += l.YSSR;
        due += l.YNSE;
        paid += l.YINSE;
        balance += l.YBTSE;
    }
    ui->lblFooter->setText(QStringLiteral("合计(元):  应税收入 %1  应纳税额 %2  已纳税额 %3  应补(退)税额 %4")
                               .arg(PlainMoneyText(income), PlainMoneyText(due), PlainMoneyText(paid),
                                    PlainMoneyText(balance)));
}

// The project shown belongs to the former kind, so a change of kind drops it. With the name empty,
// btn_sfjs_dcClick returns at once until a new project is chosen.
void TFrmbdcjzyjs::cbb1Change(int)
{
    ui->edtkhyh->clear();
    ProjectCode.clear();
    OwnEnterpriseCode.clear();
    clearLines();
}

void TFrmbdcjzyjs::btn3Click()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        q.SetSQL(QStringLiteral("SELECT 1 FROM BM_KCXM WHERE KCXMBM=11010811;"));
        q.Open();
        // This check stands before any clearing: if the row is missing, the earlier project and
        // its lines stay as they were. Past this point, cancelling the selection leaves the page
        // empty.
        if (q.IsEmpty()) {
            ShowInfo(QStringLiteral("扣除项目已经变更，请进行基础信息下载！"));
            return;
        }

        ProjectCode.clear();
        OwnEnterpriseCode.clear();
        ui->edtkhyh->clear();
        clearLines();

        const TDynamicString own = SplitString(GetRowByKeys(QStringLiteral("bdc_swdjzb"), QStringLiteral("mzhbj"),
                                                            QStringLiteral("5")),
                                               QStringLiteral("|"));
        GetNamedValue(QStringLiteral("qynm"), own, OwnEnterpriseCode);

        const bool realEstate = ui->cbb1->currentIndex() == 0;
        SelectParams.Title = realEstate ? QStringLiteral("不动产项目列表") : QStringLiteral("建筑项目列表");
        SelectParams.TableName = realEstate ? QStringLiteral("BDC_BDCXMDJB") : QStringLiteral("BDC_JZXMDJB");
        SelectParams.SearchCaptions = realEstate ? QStringLiteral("不动产项目名称") : QStringLiteral("建筑项目名称");
        SelectParams.SearchCount = 1;
        SelectParams.Fields = realEstate ? QStringLiteral("BDCXMMC,XMDZ,QYNM_KFDW") : QStringLiteral("JZXMMC,XMLXBM,XMZTBM,DZ");
        // The own unit's code is a value of the condition, never part of its text.
        SelectParams.Where = realEstate ? QStringLiteral("QYNM_KFDW = :OWNQYNM") : QStringLiteral("QYNM_SGDW = :OWNQYNM");
        SelectParams.WhereValues = {{QStringLiteral("OWNQYNM"), OwnEnterpriseCode}};
        SelectParams.ShowTempHouse = 0;
        SelectParams.Result.clear();
        if (!Frmselect)
            Frmselect = new TFrmselect;
        Frmselect->PageId = realEstate ? 401 : 411;
        const int answer = ShowSelectForm();
        // SelectParams is shared with other users of the selection form, so the bound value is
        // removed before the answer is looked at, on a cancelled choice too.
        SelectParams.WhereValues.clear();
        if (answer != QDialog::Accepted || SelectParams.Result.isEmpty())
            return;

        ProjectRow = SplitString(SelectParams.Result, QStringLiteral("|"));
        QString name, code, czfpbm;
        GetNamedValue(realEstate ? QStringLiteral("BDCXMMC") : QStringLiteral("JZXMMC"), ProjectRow, name);
        GetNamedValue(realEstate ? QStringLiteral("BDCXMNM") : QStringLiteral("JZXMNM"), ProjectRow, code);
        GetNamedValue(QStringLiteral("CZFPBM"), ProjectRow, czfpbm);
        ui->edtkhyh->setText(name);
        ProjectCode = code;
        ProjectCzfpbm = czfpbm;
        ServerToday = GetServerDate();
        ProjectKind = realEstate ? QStringLiteral("100") : QStringLiteral("200");
        // Reset for both kinds, so that a "1" from an earlier construction project does not carry
        // over.
        IsSubcontract = QStringLiteral("0");
        if (!realEstate) {
            QString main;
            GetNamedValue(QStringLiteral("JZXMNM_ZBGC"), ProjectRow, main);
            // A construction project whose main project code is its own code is not a
            // sub-contract. For example, code 7 with main code 7 keeps "0", while code 7 with main
            // code 3 gives "1" and later opens the paid tax column.
            if (main != code)
                IsSubcontract = QStringLiteral("1");
        }

        // Period: the months of the project's invoices, else this month.
        TMySQLQuery period(&DM->mysqlsrvrSelect);
        QString first, last;
        try {
            ReadInvoiceSpan(period, ProjectCode, ProjectKind, first, last);
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
            return;
        }
        // The throw ends in the catch at the bottom of this method, so a bad date is reported
        // there and neither the tax chain nor the line loading runs.
        if (!SettlementPeriod(first, last, ServerToday, PeriodStart, PeriodEnd))
            throw std::invalid_argument("invalid invoice date");

        RebuildLatProjectList(q);
        if (!runLatChain())
            return;

        // The order is fixed: the lines must be in the model before the sheet's result can be
        // merged into them, and the sheet must be loaded before it has a result. The null sender
        // loads it without showing it.
        btn_sfjs_dcClick();
        btn_tdzzsClick(nullptr);
        ApplyLatResult();
    } catch (...) {
        ReportUncaughtError(std::current_exception(), "settlement project choice");
    }
}

// Runs the four steps in sequence and stops at the first that fails, with a warning that tells
// which one it was. PeriodEnd must already be set, as the second step takes it. On false the
// caller leaves the grid without lines.
bool TFrmbdcjzyjs::runLatChain()
{
    if (!PrepareLatDeductionItems()) {
        ShowWarning(QStringLiteral("准备土地增值税附表出错！"));
        return false;
    }
    if (!PrepareLatResults(PeriodEnd)) {
        ShowWarning(QStringLiteral("准备土地增值税附表(2)出错！"));
        return false;
    }
    if (!CalcLatDeductions(false)) {
        ShowWarning(QStringLiteral("准备土地增值税附表(3)出错！"));
        return false;
    }
    if (!AllocateLatDeductions(true)) {
        ShowWarning(QStringLiteral("更新土地增值税附表(3)出错！"));
        return false;
    }
    return true;
}

// Reloads the lines from the database for the project in ProjectRow and ProjectCode, so amounts
// and remarks typed before are lost. The grid is emptied before loading, and if the load throws,
// no old lines remain on view.
void TFrmbdcjzyjs::btn_sfjs_dcClick()
{
    if (ui->edtkhyh->text().isEmpty())
        return;
    TMySQLQuery work(&DM->mysqlsrvrSelect);
    work.SetSQL(QStringLiteral("delete from temp_tdfxmnsmx"));
    work.ExecSQL();
    clearLines();

    QString mbbm;
    GetNamedValue(QStringLiteral("XMMBBM"), ProjectRow, mbbm);
    const QList<SettlementLine> lines = LoadSettlementLines(DM->Cxg_qrycommon, mbbm, ProjectKind, ProjectCode, ServerToday);
    // Set before SetLines because the setter sends no signal; the reset that follows makes the
    // view ask for the flags again.
    model_->SetPaidEditable(ProjectKind == QLatin1String("200") && IsSubcontract == QLatin1String("1"));
    model_->SetLines(lines);
    // A model reset clears the current row without emitting currentRowChanged, so the edit
    // triggers are brought up to date by hand.
    LockLatLines();
}

// Creates both tax forms on first use and reuses them afterwards, so the heading, period, mode and
// project are overwritten on each call, before LoadSheet runs.
void TFrmbdcjzyjs::btn_tdzzsClick(QObject *sender)
{
    QString qyid, qymc;
    DM->GetEnterpriseIdName(OwnEnterpriseCode, qyid, qymc);

    if (!frmjacbcjb)
        frmjacbcjb = new Tfrmjacbcjb;
    frmjacbcjb->Mode = 1;
    frmjacbcjb->ProjectCode = ProjectCode;

    if (!Frmbdctdzzjs_)
        Frmbdctdzzjs_ = new TFrmbdctdzzjs_;
    TFrmbdctdzzjs_ *sheet = Frmbdctdzzjs_;
    sheet->SetHeading(qyid, qymc, ui->edtkhyh->text());
    sheet->PeriodStart = PeriodStart;
    sheet->PeriodEnd = PeriodEnd;
    sheet->SheetMode = 1;
    sheet->ProjectCode = ProjectCode;
    sheet->LoadSheet();
    if (sender)
        sheet->exec();
}

// Merges the sheet's result into a copy of the lines and hands it to the model only when that
// succeeded. If the merge throws, the grid keeps its former lines and the method returns false
// after a message. Without a sheet, a default result is merged.
bool TFrmbdcjzyjs::ApplyLatResult()
{
    bool ok = true;
    const int current = ui->dbgrdhWare_BDC->currentIndex().row();
    const int column = qMax(0, ui->dbgrdhWare_BDC->currentIndex().column());
    try {
        QList<SettlementLine> lines = model_->Lines();
        LatSheetResult result;
        if (Frmbdctdzzjs_)
            result = Frmbdctdzzjs_->Result();
        ApplyLatResultToLines(lines, result);
        model_->SetLines(lines);
    } catch (const std::exception &e) {
        ShowInfo(QStringLiteral("更新数据出错！\r") + QString::fromUtf8(e.what()));
        ok = false;
    }
    // The row is restored only if it still exists: row 5 is dropped when just 4 lines remain.
    // Setting it also triggers LockLatLines through the selection signal.
    if (current >= 0 && current < model_->rowCount())
        ui->dbgrdhWare_BDC->setCurrentIndex(model_->index(current, column));
    show();
    return ok;
}

// Has no effect on a cell the model holds closed, such as the paid tax outside a sub-contract,
// because setData refuses it there.
void TFrmbdcjzyjs::RecalcLine(int row, SettlementField field)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const int column = field == SettlementField::Income ? SettlementLinesModel::YSSR : SettlementLinesModel::YINSE;
    const QModelIndex index = model_->index(row, column);
    // storing the value again runs the line's recomputation
    model_->setData(index, model_->data(index, Qt::EditRole));
}

// Switches editing for the whole view according to the current row. With no current row the normal
// triggers apply. On a land appreciation tax line they are off, so a double click there is left to
// open the sheet.
void TFrmbdcjzyjs::LockLatLines()
{
    const int row = ui->dbgrdhWare_BDC->currentIndex().row();
    const bool lat = row >= 0 && row < model_->rowCount() && IsLatLine(model_->Lines().at(row).ZSPMBM);
    ui->dbgrdhWare_BDC->setEditTriggers(lat ? QAbstractItemView::NoEditTriggers
                                            : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                  | QAbstractItemView::AnyKeyPressed);
}

void TFrmbdcjzyjs::dbgrdhWare_BDCDblClick(const QModelIndex &index)
{
    if (index.isValid() && index.row() < model_->rowCount() && IsLatLine(model_->Lines().at(index.row()).ZSPMBM))
        btn_tdzzsClick(ui->dbgrdhWare_BDC);
}
