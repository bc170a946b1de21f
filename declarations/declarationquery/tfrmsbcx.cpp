/*
 * Shows stored tax declarations as a tree of years and declarations beside a grid of tax lines,
 * and opens schedules, a settlement line or a print window from the selection. The first show sets
 * the date range and runs the query, which rebuilds the tree and loads the period summary. Each
 * tree node carries its record as item data; a click copies it to CurrentNode, and the
 * double-click and print handlers work from that copy. The summary and the single declaration
 * share one query and one model, and showLines then fills the header boxes that printing later
 * reads.
 */
#include "tfrmsbcx.h"

#include <QDateTime>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QTreeWidget>

#include "datamodule.h"
#include "formopeners.h"
#include "declarationpage.h"
#include "declarationquerysql.h"
#include "drilldown.h"
#include "messages.h"
#include "mysqlserver.h"
#include "scheduleviews.h"
#include "tfrmdjbbcx.h"
#include "ui_tfrmsbcx.h"

// Null while no window exists; the destructor resets it, since the window deletes itself on
// closing.
Tfrmsbcx *frmsbcx = nullptr;

namespace {

// Columns with an empty field name have no data behind them, and dbgrdhWare_BDCDblClick ignores
// clicks on them.
QList<QueryGridColumn> declarationColumns()
{
    using C = QueryGridColumn;
    const QString grouped = QStringLiteral("#,##0.00");
    const QString plain = QStringLiteral("0.00");
    const QString sumHash = QStringLiteral("###,###.00");
    return {
        C{QStringLiteral("sz"), QStringLiteral("税(费)种"), {}, QStringLiteral("合计：")},
        C{QStringLiteral("sm"), QStringLiteral("税(费)目")},
        C{QStringLiteral("ssqsrq"), QStringLiteral("所属时期|起始日期")},
        C{QStringLiteral("sszzrq"), QStringLiteral("所属时期|终止日期")},
        C{QStringLiteral("sr"), QStringLiteral("应税收入"), grouped, {}, grouped},
        C{QStringLiteral("JCXMS"), QStringLiteral("应税减除项目金额"), plain},
        C{QStringLiteral("SR"), QStringLiteral("计税依据(金额或数量)"), grouped, {}, sumHash},
        C{QStringLiteral("JMS"), QStringLiteral("免税收入"), plain, {}, sumHash},
        C{QStringLiteral("SL"), QStringLiteral("税(费)率或单位税(费)额"), QStringLiteral("#,##0.000000")},
        C{QStringLiteral("BQYNSE"), QStringLiteral("本期应纳税(费)额"), grouped, {}, sumHash},
        C{QStringLiteral("BKJSE"), QStringLiteral("被扣缴税额"), grouped, {}, sumHash},
        C{QString(), QStringLiteral("减免税(费)额|无需审批"), plain},
        C{QString(), QStringLiteral("减免税(费)额|审批类"), plain},
        C{QString(), QStringLiteral("批准缓缴税额"), plain},
        C{QString(), QStringLiteral("前期多缴税额"), plain},
        C{QStringLiteral("BQYNSE"), QStringLiteral("本期应补(退)税额"), grouped, {}, QStringLiteral(",###.00")},
        C{QString(), QStringLiteral("缴费人数")},
    };
}

// Any value other than 1, 2 or 3 gets the zero-declaration text. Button2Click searches the node
// caption for that text to refuse printing, so the two must change together. The result is raw
// UTF-8 and needs fromUtf8 before it joins a QString.
const char *kindCaption(const QString &kind)
{
    if (kind == QLatin1String("1"))
        return "[综合申报]";
    if (kind == QLatin1String("2"))
        return "[结算申报]";
    if (kind == QLatin1String("3"))
        return "[补录]";
    return "[零申报]";
}

// Without a parent the node becomes a top-level item. The parent or the tree owns the new item, so
// callers must not delete it.
QTreeWidgetItem *addNode(QTreeWidget *tree, QTreeWidgetItem *parent, const TTreeNodeDate_ZB &record)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, record.Caption);
    // The whole record travels with the item, so a click needs no lookup by caption or position.
    item->setData(0, Qt::UserRole, QVariant::fromValue(record));
    return item;
}

}  // namespace

// A null item, or one without a stored record, yields empty strings, and an empty Level matches
// neither root, year nor declaration.
TTreeNodeDate_ZB NodeRecord(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).value<TTreeNodeDate_ZB>() : TTreeNodeDate_ZB{};
}

// Nodes are added to whatever the tree already holds, so the caller clears it first, as
// Button1Click does.
bool FillDeclarationTree(QTreeWidget *tree, const QString &start, const QString &end, QString *error)
{
    const QString zero = QStringLiteral("0");
    QTreeWidgetItem *root =
        addNode(tree, nullptr, {QStringLiteral("申报查询"), zero, zero, zero, zero, zero, zero});
    QList<DeclarationTreeRow> rows;
    try {
        rows = LoadDeclarationTreeRows(DM->mysqlsrvrTotal, start, end);
    } catch (const DbError &e) {
        if (error)
            *error = e.Message();
        return false;
    }
    QString previousYear;
    QTreeWidgetItem *yearNode = nullptr;
    for (const DeclarationTreeRow &row : rows) {
        const QString year = row.year.isEmpty() ? QStringLiteral("未知") : row.year;
        // A year node starts whenever the year differs from the row before, so rows must arrive
        // grouped by year: 2023, 2023, 2024 gives two nodes, but 2023, 2024, 2023 would give
        // three.
        if (!yearNode || year != previousYear) {
            yearNode = addNode(tree, root, {year, QStringLiteral("1"), root->text(0), zero, zero, zero, zero});
            previousYear = year;
        }
        // A row without a date contributes at most its year node. With date 20240131 and kind 2
        // the caption becomes "20240131[结算申报]".
        if (!row.date.isEmpty())
            addNode(tree, yearNode,
                    {row.date + QString::fromUtf8(kindCaption(row.kind)), QStringLiteral("2"), year, row.date, row.unit,
                     row.serial, row.kind});
    }
    return true;
}

// The query is bound to the server of DM while the members are initialised, so DM must exist
// before this window is made.
Tfrmsbcx::Tfrmsbcx(QWidget *parent) : QWidget(parent), ui(new Ui::Tfrmsbcx), qryZHSB(&DM->mysqlsrvrTotal)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    Model = new QueryGridModel(declarationColumns(), this);
    BindQueryGrid(ui->dbgrdhWare_BDC, ui->dbgrdhWare_BDCFooter, Model);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrmsbcx::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tfrmsbcx::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &Tfrmsbcx::Button3Click);
    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TreeView1Click(item); });
    connect(ui->dbgrdhWare_BDC, &QAbstractItemView::doubleClicked, this, [this] { dbgrdhWare_BDCDblClick(); });
}

Tfrmsbcx::~Tfrmsbcx()
{
    // Only the window the global still points to may clear it; otherwise a closing window would
    // drop the pointer to a newer one.
    if (frmsbcx == this)
        frmsbcx = nullptr;
    delete ui;
}

void Tfrmsbcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also come when a hidden window reappears; the flag keeps the chosen dates and
    // loaded lines from being reset then. It is set before the window state changes, so a show
    // event raised by that change cannot start a second query.
    if (shown_)
        return;
    shown_ = true;
    if (!ShowMaximizedChild(this))
        setWindowState(windowState() | Qt::WindowMaximized);
    FormShow();
}

void Tfrmsbcx::FormShow()
{
    const QDate today = QDate::currentDate();
    ui->dtQSRQ->setDate(today.addDays(-365));
    ui->dtZZRQ->setDate(today);
    Button1Click();
}

void Tfrmsbcx::Button1Click()
{
    // The record of the old tree is dropped with its nodes, so double-click and print do nothing
    // with a declaration until a node is clicked again.
    CurrentNode.reset();
    ui->TreeView1->clear();
    const QString start = ui->dtQSRQ->date().toString(QStringLiteral("yyyyMMdd"));
    const QString end = ui->dtZZRQ->date().toString(QStringLiteral("yyyyMMdd"));
    QString error;
    // A failed tree read only warns; the period summary below is still attempted.
    if (!FillDeclarationTree(ui->TreeView1, start, end, &error))
        ShowWarning(QStringLiteral("读取申报记录出错：") + error);
    ui->TreeView1->expandAll();
    // The tree query takes the dates as text, the summary as numbers: 31 January 2024 is
    // "20240131" and 20240131.
    LoadPeriodSummary(start.toInt(), end.toInt());
}

// Expects qryZHSB to be open, as both loaders leave it. The header boxes come from the first row
// alone, even when the summary covers several rows.
void Tfrmsbcx::showLines()
{
    Model->Load(qryZHSB);
    RefreshQueryGridFooter(ui->dbgrdhWare_BDCFooter, Model);
    const auto first = [this](const char *field) { return Model->Value(0, QLatin1String(field)).trimmed(); };
    ui->edtdsbm->setText(first("QYID"));
    ui->edtyydz->setText(first("DZ"));
    ui->edtjjlx->setText(first("ZCLX"));
    ui->edtnsrqc->setText(first("QYMC"));
    // The bank lines of the declaring enterprise, as the declaration page shows them.
    QString banks, accounts;
    const QString unit = first("QYNM");
    // Without an enterprise code both texts stay empty, which clears the bank boxes of the
    // previous result.
    if (!unit.isEmpty())
        LoadUnitBankTexts(unit, banks, accounts);
    ui->edtkhyh->setText(banks);
    ui->edtzh->setText(accounts);
}

void Tfrmsbcx::LoadPeriodSummary(int start, int end)
{
    qryZHSB.Close();
    Model->Clear();
    qryZHSB.SetServer(&DM->mysqlsrvrTotal);
    qryZHSB.SetSQL(PeriodSummarySql());
    qryZHSB.SetParam(QStringLiteral("KSSJ"), start);
    qryZHSB.SetParam(QStringLiteral("JSSJ"), end);
    qryZHSB.Open();
    showLines();
}

void Tfrmsbcx::LoadDeclarationLines(const QString &date, const QString &unit, const QString &kind,
                                    const QString &serial)
{
    qryZHSB.Close();
    Model->Clear();
    qryZHSB.SetServer(&DM->mysqlsrvrTotal);
    qryZHSB.SetSQL(DeclarationLinesSql(kind));
    qryZHSB.SetParam(QStringLiteral("CZRQ"), date);
    // The statement depends on the kind, and so do its parameters: supplementary declarations are
    // selected by date alone, the others also by unit and serial.
    if (kind != QLatin1String("3")) {
        qryZHSB.SetParam(QStringLiteral("QYNM"), unit);
        qryZHSB.SetParam(QStringLiteral("SBH"), serial);
    }
    qryZHSB.Open();
    showLines();
}

void Tfrmsbcx::TreeView1Click(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const TTreeNodeDate_ZB node = NodeRecord(item);
    // Root and year nodes are remembered too, so that Button2Click can tell them from a
    // declaration by their Level.
    CurrentNode = node;
    if (node.Level != QLatin1String("2"))
        return;
    // Text that is not a number converts to 0 and is rejected by the range check.
    const int kind = node.DeclKind.toInt();
    if (kind < 1 || kind > 4)
        return;
    CurrentDeclKind = node.DeclKind;
    // A zero declaration has no tax lines to query; the grid is emptied and the footer refreshed
    // so that no earlier sums remain.
    if (kind == 4) {
        qryZHSB.Close();
        Model->Clear();
        RefreshQueryGridFooter(ui->dbgrdhWare_BDCFooter, Model);
        return;
    }
    LoadDeclarationLines(node.DeclDate, node.DeclUnit, node.DeclKind, node.DeclSerial);
}

// Chooses the detail view from the declaration kind and the levy item code of the clicked row. The
// period summary has no current node after a fresh query, so its rows open nothing.
void Tfrmsbcx::dbgrdhWare_BDCDblClick()
{
    const QModelIndex current = ui->dbgrdhWare_BDC->currentIndex();
    if (!CurrentNode || !Model->IsOpen() || !current.isValid() || Model->FieldOf(current.column()).isEmpty())
        return;
    // A copy keeps the values stable while a modal view runs.
    const TTreeNodeDate_ZB node = *CurrentNode;
    const int row = current.row();
    const QString itemCode = Model->Value(row, QStringLiteral("ZSPMBM"));
    const int item = itemCode.toInt();
    // Upper-casing the field name lets both the sr and the SR column open a schedule.
    if (node.DeclKind == QLatin1String("1") && Model->FieldOf(current.column()).toUpper() == QLatin1String("SR")) {
        // Takes the global by reference so that a newly made view is stored there, and calls make
        // only when it is null. The key fields are set on every use, before the view is shown,
        // because its load depends on them.
        const auto open = [&node](auto *&global, auto make) {
            if (!global)
                global = make();
            global->DeclDate = node.DeclDate;
            global->DeclUnit = node.DeclUnit;
            global->DeclSerial = node.DeclSerial;
            return global;
        };
        // Integer division compares code prefixes: 1020401 / 100 is 10204 and opens schedule 2,
        // 1080100 / 10000 is 108 and opens schedule 3. Schedule 1 needs the exact code, and a code
        // outside these groups opens nothing.
        if (item == 1020900) {
            ExecScheduleView(open(FormFB1, [] { return new TFormFB1; }));
        } else if (item / 100 == 10204) {
            ExecScheduleView(open(FormFB2, [] { return new TFormFB2; }));
        } else if (item / 10000 == 108) {
            TFormFB3 *view = open(FormFB3, [] { return new TFormFB3; });
            view->PeriodStart = Model->Value(row, QStringLiteral("ssqsrq"));
            view->PeriodEnd = Model->Value(row, QStringLiteral("sszzrq"));
            ExecScheduleView(view);
        } else if (item / 10000 == 115) {
            ExecScheduleView(open(FormFB4, [] { return new TFormFB4; }));
        } else if (item / 10000 == 114) {
            ExecScheduleView(open(FormFB5, [] { return new TFormFB5; }));
        }
        return;
    }
    if (CurrentDeclKind == QLatin1String("2") && item / 10000 == 108) {
        // The clicked line itself names the project and the levy line.
        const QString project = Model->Value(row, QStringLiteral("XMNM"));
        // Project kinds from 200 up are construction projects, which have no view here.
        if (Model->Value(row, QStringLiteral("XMLB")).toInt() >= 200)
            return;
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral("select BDCXMMC from bdc_bdcxmdjb where BDCXMNM = :XMNM"));
        q.SetParam(QStringLiteral("XMNM"), project);
        q.Open();
        LatLineRequest line;
        line.projectCode = project;
        // A project missing from the register still opens, with an empty name.
        line.projectName = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("BDCXMMC")).AsString();
        line.date = node.DeclDate;
        line.serial = node.DeclSerial;
        line.operatorCode = Model->Value(row, QStringLiteral("CZYBM"));
        line.lineNo = Model->Value(row, QStringLiteral("XH"));
        line.periodStart = Model->Value(row, QStringLiteral("ssqsrq"));
        line.periodEnd = Model->Value(row, QStringLiteral("sszzrq"));
        OpenLatLineView(nullptr, line);
        return;
    }
    if (CurrentDeclKind == QLatin1String("3")) {
        if (!FormBL)
            FormBL = new TFormBL;
        FormBL->Value1->setText(node.DeclDate);
        FormBL->LoadLines(node.DeclDate);
        ExecScheduleView(FormBL);
    }
}

// Prints one declaration; the header texts are taken from the boxes showLines filled, not read
// again.
void Tfrmsbcx::Button2Click()
{
    if (!CurrentNode || CurrentNode->Level != QLatin1String("2")) {
        ShowInfo(QStringLiteral("请选择具体的月份申报！"));
        return;
    }
    if (CurrentNode->Caption.contains(QStringLiteral("零申报"))) {
        ShowInfo(QStringLiteral("零申报无法打印！"));
        return;
    }
    // An existing report window is left as it is, with the declaration it was given.
    if (frmdjbbcx)
        return;
    frmdjbbcx = new Tfrmdjbbcx;
    // This global is shared with the registration report, which sets a project code; here the
    // declaration keys identify what to print.
    frmdjbbcx->ProjectCode.clear();
    frmdjbbcx->PrintKind = 4;
    frmdjbbcx->DeclKind = CurrentNode->DeclKind;
    frmdjbbcx->DeclDate = CurrentNode->DeclDate;
    frmdjbbcx->DeclUnit = CurrentNode->DeclUnit;
    frmdjbbcx->DeclSerial = CurrentNode->DeclSerial;
    frmdjbbcx->TaxRegNo = ui->edtdsbm->text();
    frmdjbbcx->BusinessAddress = ui->edtyydz->text();
    frmdjbbcx->TaxpayerFullName = ui->edtnsrqc->text();
    frmdjbbcx->EconomicType = ui->edtjjlx->text();
    frmdjbbcx->BankName = ui->edtkhyh->text();
    frmdjbbcx->AccountNo = ui->edtzh->text();
    frmdjbbcx->show();
}

void Tfrmsbcx::Button3Click()
{
    CloseFormWindow(this);
}
