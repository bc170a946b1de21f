#include "tfrmjzfppy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include "datamodule.h"
#include "dictionary.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "partylists.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "servertime.h"
#include "sysparams.h"
#include "texthelpers.h"
#include "tfrmfkfxz.h"
#include "tfrmselect.h"
#include "tfrmskfxz.h"
#include "ui_tfrmjzfppy.h"

Tfrmjzfppy *frmjzfppy = nullptr;

namespace {
enum Column { ColProject, ColProjectKey, ColItem, ColAmount, ColItemCode, ColumnCount };

bool isNumberText(const QString &text)
{
    Money m;
    return Money::tryParse(RemoveCommas(text).trimmed(), m);
}

void bindKeys(TMySQLQuery &q, const TInvoiceKeys &k)
{
    q.SetParam(QStringLiteral("FPHM"), k.FPHM);
    q.SetParam(QStringLiteral("FPBM"), k.FPBM);
    q.SetParam(QStringLiteral("ZGBM"), k.ZGBM);
}
}  // namespace

Tfrmjzfppy::Tfrmjzfppy(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmjzfppy)
{
    ui->setupUi(this);
    FormCreate();
}

Tfrmjzfppy::~Tfrmjzfppy()
{
    if (frmjzfppy == this)
        frmjzfppy = nullptr;
    delete ui;
}

void Tfrmjzfppy::FormCreate()
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    QTableWidget *grid = ui->dgeWare_BDC;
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
    grid->installEventFilter(this);
    // Queued: the handler rebuilds the grid, which must not happen while the
    // grid is still finishing the edit.
    connect(grid, &QTableWidget::cellChanged, this, &Tfrmjzfppy::gridItemChanged, Qt::QueuedConnection);
    connect(grid, &QTableWidget::cellDoubleClicked, this, &Tfrmjzfppy::dgeWare_BDCEditButtonClick);
    connect(ui->btn1, &QToolButton::clicked, this, &Tfrmjzfppy::btn1Click);
    connect(ui->btn2, &QToolButton::clicked, this, &Tfrmjzfppy::btn2Click);
    connect(ui->btnxzfp, &QToolButton::clicked, this, &Tfrmjzfppy::btnxzfpClick);
    connect(ui->btnaddmx, &QPushButton::clicked, this, &Tfrmjzfppy::btnaddmxClick);
    connect(ui->btndelmx, &QPushButton::clicked, this, &Tfrmjzfppy::btndelmxClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmjzfppy::btnsaveClick);
    connect(ui->Button3, &QPushButton::clicked, this, &Tfrmjzfppy::Button3Click);
    // A code is only picked from the list, never typed.
    ui->cbbfpdm->setEditable(false);
    ui->cbbfpdm->installEventFilter(this);
    ui->cbbkpbj->setCurrentIndex(0);
    LoadMzhbjFilters();
}

void Tfrmjzfppy::showEvent(QShowEvent *event)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

bool Tfrmjzfppy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        if (watched == ui->cbbfpdm)
            return true;
        // Lines come only from "新增", never from the keyboard.
        if (watched == ui->dgeWare_BDC) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Down)
                return true;
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->dgeWare_BDC->currentColumn() == ColAmount)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QWidget *Tfrmjzfppy::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

QString Tfrmjzfppy::Text(const char *name) const
{
    QWidget *w = Control(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    return QString();
}

QTableWidget *Tfrmjzfppy::Grid() const
{
    return ui->dgeWare_BDC;
}

TInvoiceKeys Tfrmjzfppy::keys() const
{
    return {InvoiceNo, InvoiceKind, InvoiceSeries};
}

// ---- Showing ---------------------------------------------------------------------------

void Tfrmjzfppy::FormShow()
{
    PayeeList.clear();
    PayerList.clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        q.SetSQL(QStringLiteral("select * from BM_JSXM where qybj=1 order by jsxmbm"));
        q.Open();
        itemCodes_.clear();
        itemNames_.clear();
        for (q.First(); !q.Eof(); q.Next()) {
            itemCodes_ << q.FieldByName(QStringLiteral("jsxmbm")).AsString();
            itemNames_ << q.FieldByName(QStringLiteral("jsxm")).AsString();
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }

    const QList<QWidget *> entryOnly = {ui->btnxzfp, ui->cbbkpbj, ui->lblkpbj, ui->btnaddmx, ui->btndelmx,
                                        ui->btnsave};
    if (EntryMode) {
        for (QWidget *w : entryOnly)
            w->setVisible(true);
        ui->cbbfpdm->setEnabled(true);
        ui->dtpkprq->setEnabled(true);
        ui->btn1->setEnabled(true);
        ui->btn2->setEnabled(true);
        ui->edtFPHM->setReadOnly(false);
        ui->edtFPHM->setStyleSheet(QStringLiteral("QLineEdit { background: palette(base); }"));
        LoadInvoiceLines({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        SetOwnUnitAsPayee();
        setEditable(true);
        return;
    }

    for (QWidget *w : entryOnly)
        w->setVisible(false);
    ui->cbbfpdm->setEnabled(false);
    ui->dtpkprq->setEnabled(false);
    ui->btn1->setEnabled(false);
    ui->btn2->setEnabled(false);
    ui->edtFPHM->setReadOnly(true);
    // All three are read; an invoice without header, lines or parties is
    // not drawn at all.
    const bool header = LoadInvoiceHeader(keys());
    const bool lines = LoadInvoiceLines(keys());
    const bool parties = LoadInvoiceParties(keys());
    if (header && lines && parties)
        ShowLoadedInvoice();
    setEditable(false);
    if (!ModifyMode)
        return;
    ui->btnsave->setVisible(true);
    ui->btndelmx->setVisible(true);
    ui->btnaddmx->setVisible(true);
    ui->dtpkprq->setEnabled(true);
    setEditable(true);
}

bool Tfrmjzfppy::LoadInvoiceHeader(const TInvoiceKeys &k)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral(
            "SELECT A.*,B.PJMC,C.PJDM FROM FP_BDC_ZB A,BM_PJBM B,BM_PZZGB C WHERE FPHM=:FPHM AND FPBM=:FPBM AND "
            "ZGBM=:ZGBM AND A.FPBM=B.PJBM AND B.PJLX=1 AND A.FPBM=C.PJBM AND A.ZGBM=C.PJZGBM AND C.PJLXBM=1"));
        bindKeys(q, k);
        q.Open();
        if (q.IsEmpty())
            return false;
        loadedKindName_ = q.FieldByName(QStringLiteral("PJMC")).AsString();
        loadedCode_ = q.FieldByName(QStringLiteral("PJDM")).AsString();
        loadedDate_ = q.FieldByName(QStringLiteral("CZRQ")).AsString();
        const int mark = q.FieldByName(QStringLiteral("KPBJ")).AsInteger();
        const int index = mark == 1 ? 0 : mark - 2;
        ui->cbbkpbj->setCurrentIndex(qBound(0, index, ui->cbbkpbj->count() - 1));
        return true;
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    return false;
}

bool Tfrmjzfppy::LoadInvoiceLines(const TInvoiceKeys &k)
{
    lines_.clear();
    loadedTotal_ = Money();
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral("SELECT SUM(JE) AS JE FROM FP_BDC_PMMX WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM"));
        bindKeys(q, k);
        q.Open();
        if (!q.IsEmpty())
            loadedTotal_ = Money::parseOrZero(q.FieldByName(QStringLiteral("JE")).AsString());
        q.SetSQL(QStringLiteral(
            "SELECT B.JZXMMC,C.JSXM,A.*,B.JZXMNM,B.CZRQ AS XMCZRQ FROM FP_BDC_PMMX A,BDC_JZXMDJB B,BM_JSXM C WHERE "
            "A.FPHM=:FPHM AND A.FPBM=:FPBM AND A.ZGBM=:ZGBM AND A.XMNM=B.JZXMNM AND A.JSXMBM=C.JSXMBM ORDER BY A.XH "));
        bindKeys(q, k);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            auto f = [&](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
            TJzInvoiceLine l;
            l.JZXMNM = f("JZXMNM");
            l.JZXMMC = f("JZXMMC");
            l.XMCZRQ = f("XMCZRQ");
            l.JSXMBM = f("JSXMBM");
            l.JSXM = f("JSXM");
            l.JE = f("JE");
            l.KXXZBM = f("KXXZBM");
            lines_.append(l);
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    refreshGrid();
    return !lines_.isEmpty();
}

bool Tfrmjzfppy::LoadInvoiceParties(const TInvoiceKeys &k)
{
    // The party lists stay empty: a replacement keeps the stored parties.
    loadedParties_.clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral("SELECT * FROM FP_BDC_JYFXX WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM order by XH"));
        bindKeys(q, k);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            LoadedParty lp;
            lp.FKFBJ = q.FieldByName(QStringLiteral("FKFBJ")).AsInteger();
            lp.QYNM = q.FieldByName(QStringLiteral("QYNM_FKF")).AsString();
            lp.ZJH = q.FieldByName(QStringLiteral("ZJH_FKF")).AsString();
            lp.ZJLXBM = q.FieldByName(QStringLiteral("ZJLXBM_FKF")).AsString();
            lp.MC = q.FieldByName(QStringLiteral("MC")).AsString();
            loadedParties_.append(lp);
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    return !loadedParties_.isEmpty();
}

void Tfrmjzfppy::centreTitle(int width)
{
    ui->lbl_FPMC_BDC->adjustSize();
    ui->lbl_FPMC_BDC->move((width - ui->lbl_FPMC_BDC->width()) / 2, ui->lbl_FPMC_BDC->y());
}

void Tfrmjzfppy::ShowLoadedInvoice()
{
    const int d = loadedDate_.toInt();
    ui->dtpkprq->setDate(QDate(d / 10000, d / 100 % 100, d % 100));
    if (ui->cbbfpdm->findText(loadedCode_) < 0)
        ui->cbbfpdm->addItem(loadedCode_);
    ui->cbbfpdm->setCurrentIndex(ui->cbbfpdm->findText(loadedCode_));
    ui->lbl_FPMC_BDC->setText(loadedKindName_);
    centreTitle(width());
    ui->edtFPHM->setText(InvoiceNo);
    ui->edtHJDX_BDC->setText(MoneyToCapitalDigits(loadedTotal_) + QStringLiteral("整"));
    ui->edtKPJE_BDC->setText(PlainMoneyText(loadedTotal_));
    const int nature = lines_.isEmpty() ? 0 : lines_.first().KXXZBM.trimmed().toInt();
    if (nature == 91)
        ui->rb2->setChecked(true);
    else if (nature == 92)
        ui->rb3->setChecked(true);
    else
        ui->rb1->setChecked(true);

    QString payerNames, payerIds, payeeNames, payeeIds;
    try {
        for (const LoadedParty &p : loadedParties_) {
            QString name, id;
            if (!p.QYNM.isEmpty()) {
                name = GetFieldValue(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), p.QYNM,
                                     QStringLiteral("QYMC"), QStringLiteral("VARCHAR"));
                if (name.isEmpty() && p.FKFBJ == 1)
                    name = p.MC;
                id = GetFieldValue(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), p.QYNM,
                                   QStringLiteral("NSRSBH"), QStringLiteral("VARCHAR"));
            } else {
                name = GetFieldValue(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("ZJLXBM"), p.ZJLXBM,
                                     QStringLiteral("XM"), QStringLiteral("INT"), QStringLiteral("ZJH"), p.ZJH,
                                     QStringLiteral("VARCHAR"));
                id = p.ZJH;
            }
            if (p.FKFBJ == 1) {
                payerNames += name + QLatin1Char(',');
                payerIds += id + QLatin1Char(',');
            } else {
                payeeNames += name + QLatin1Char(',');
                payeeIds += id + QLatin1Char(',');
            }
        }
        // A line on a sub-contracted work (its prime project is another one).
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral(
            "SELECT 1 FROM BDC_JZXMDJB A,FP_BDC_PMMX B WHERE A.JZXMNM_ZBGC<>A.JZXMNM AND A.JZXMNM=B.XMNM AND "
            "B.FPHM=:FPHM AND B.FPBM=:FPBM AND B.ZGBM=:ZGBM"));
        bindKeys(q, keys());
        q.Open();
        if (!q.IsEmpty()) {
            ui->ChkZBR->setChecked(true);
            ui->chkFBR->setChecked(true);
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    auto chop = [](QString t) {
        if (t.endsWith(QLatin1Char(',')))
            t.chop(1);
        return t;
    };
    ui->edtFKFMC_BDC->setText(chop(payerNames));
    ui->edt_NSRSBH_FKF_BDC->setText(chop(payerIds));
    ui->edtSKFMC_BDC->setText(chop(payeeNames));
    ui->edt_NSRSBH_SKF_BDC->setText(chop(payeeIds));
}

void Tfrmjzfppy::SetOwnUnitAsPayee()
{
    const TDynamicString values =
        SplitString(GetQueryRowText(QStringLiteral("SELECT * FROM BDC_SWDJZB WHERE MZHBJ=5;")), QStringLiteral("|"));
    QString key, name, number;
    GetNamedValue(QStringLiteral("QYNM"), values, key);
    GetNamedValue(QStringLiteral("QYMC"), values, name);
    GetNamedValue(QStringLiteral("NSRSBH"), values, number);
    PayeeList.clear();
    if (values.isEmpty())
        return;
    Tkjlist own;
    own.QYNM = key;
    own.ZJLXBM = 80;  // the taxpayer number serves as a certificate of type 80
    own.ZJH = number;
    own.NSRSBH = number;
    own.Name = name;
    own.Share = Rate::fromInt(100);
    own.FirstRow = 1;
    PayeeList.append(own);
    ui->edtSKFMC_BDC->setText(name);
    ui->edt_NSRSBH_SKF_BDC->setText(number);
}

// ---- Grid --------------------------------------------------------------------------------

void Tfrmjzfppy::setEditable(bool editable)
{
    editable_ = editable;
    ui->dgeWare_BDC->setEnabled(editable);
    refreshGrid();
}

void Tfrmjzfppy::refreshGrid()
{
    QTableWidget *grid = ui->dgeWare_BDC;
    filling_ = true;
    grid->clearContents();
    grid->setRowCount(int(lines_.size()));
    for (int r = 0; r < lines_.size(); ++r) {
        const TJzInvoiceLine &l = lines_.at(r);
        Money je;
        const QString amount = Money::tryParse(RemoveCommas(l.JE), je) ? GroupedMoneyText(je) : l.JE;
        const int item = int(itemCodes_.indexOf(l.JSXMBM.trimmed()));
        const QStringList texts = {l.JZXMMC, l.JZXMNM, item >= 0 ? itemNames_.at(item) : l.JSXM, amount, l.JSXMBM};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *cell = new QTableWidgetItem(texts.at(c));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable_ && c == ColAmount)
                flags |= Qt::ItemIsEditable;
            cell->setFlags(flags);
            if (c == ColAmount)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, cell);
        }
        if (editable_) {
            auto *items = new QComboBox;
            items->addItems(itemNames_);
            items->setCurrentIndex(item);
            connect(items, &QComboBox::activated, this,
                    [this, r](int i) { SetSettlementItem(r, itemCodes_.value(i)); });
            grid->setCellWidget(r, ColItem, items);
        }
    }
    filling_ = false;
    refreshTotals();
}

void Tfrmjzfppy::refreshTotals()
{
    Money sum;
    for (const TJzInvoiceLine &l : lines_)
        sum += Money::parseOrZero(isNumberText(l.JE) ? RemoveCommas(l.JE).trimmed() : QString());
    ui->lblFooterJE->setText(GroupedMoneyText(sum));
    if ((EntryMode || ModifyMode) && sum > Money()) {
        try {
            ui->edtHJDX_BDC->setText(MoneyToCapitalDigits(sum) + QStringLiteral("整"));
        } catch (const std::out_of_range &e) {
            ShowInfo(QString::fromUtf8(e.what()));
        }
        ui->edtKPJE_BDC->setText(PlainMoneyText(sum));
    }
}

void Tfrmjzfppy::gridItemChanged(int row, int column)
{
    if (filling_ || column != ColAmount)
        return;
    if (const QTableWidgetItem *cell = ui->dgeWare_BDC->item(row, column))
        dgeWare_BDCColumns3UpdateData(row, cell->text());
}

void Tfrmjzfppy::dgeWare_BDCColumns3UpdateData(int row, const QString &text)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].JE = isNumberText(text) ? RemoveCommas(text).trimmed() : QStringLiteral("0");
    refreshGrid();
}

void Tfrmjzfppy::SetSettlementItem(int row, const QString &code)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].JSXMBM = code;
    lines_[row].JSXM = itemNames_.value(int(itemCodes_.indexOf(code)));
}

void Tfrmjzfppy::btnaddmxClick()
{
    lines_.append(TJzInvoiceLine());
    refreshGrid();
    ui->dgeWare_BDC->setCurrentCell(int(lines_.size()) - 1, ColProject);
}

void Tfrmjzfppy::btndelmxClick()
{
    if (lines_.isEmpty())
        return;
    int row = ui->dgeWare_BDC->currentRow();
    if (row < 0 || row >= lines_.size())
        row = int(lines_.size()) - 1;
    if (!ConfirmOkCancel(QStringLiteral("是否删除当前记录?")))
        return;
    lines_.removeAt(row);
    refreshGrid();
}

void Tfrmjzfppy::dgeWare_BDCEditButtonClick(int row, int column)
{
    if (!editable_ || column != ColProject || row < 0 || row >= lines_.size())
        return;
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    SelectParams.WhereValues.clear();
    SelectParams.Title = QStringLiteral("建筑工程项目列表");
    SelectParams.TableName = QStringLiteral("BDC_JZXMDJB");
    SelectParams.SearchCaptions = QStringLiteral("建筑项目名称,工程类型");
    SelectParams.SearchCount = 2;
    SelectParams.Fields = QStringLiteral("JZXMMC,XMDZ,QYNM_SGDW,GCLXBM");
    SelectParams.Where = QStringLiteral(
                             "( BDC_JZXMDJB.xmztbm <> 4 AND (BDC_JZXMDJB.CSBJ=0 OR BDC_JZXMDJB.GCLXBM=2) AND EXISTS "
                             "(select 1 from bdc_swdjzb where QYNM_SGDW=QYNM and MZHBJ in (")
                         + MzhbjFilterList + QStringLiteral(")))");
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = 2001;
    if (ShowSelectForm() == QDialog::Accepted && !SelectParams.Result.isEmpty())
        ProjectChosen(row, SelectParams.Result);
}

void Tfrmjzfppy::ProjectChosen(int row, const QString &result)
{
    if (row < 0 || row >= lines_.size())
        return;
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    TJzInvoiceLine &l = lines_[row];
    GetNamedValue(QStringLiteral("JZXMMC"), values, l.JZXMMC);
    GetNamedValue(QStringLiteral("JZXMNM"), values, l.JZXMNM);
    QString date;
    if (!GetNamedValue(QStringLiteral("CZRQ"), values, date)) {
        try {
            date = GetFieldValue(QStringLiteral("BDC_JZXMDJB"), QStringLiteral("JZXMNM"), l.JZXMNM,
                                 QStringLiteral("CZRQ"), QStringLiteral("VARCHAR"));
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
        }
    }
    l.XMCZRQ = date;
    refreshGrid();
}

// ---- Kind and parties --------------------------------------------------------------------

void Tfrmjzfppy::btnxzfpClick()
{
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    SelectParams.WhereValues.clear();
    SelectParams.Title = QStringLiteral("选择发票");
    SelectParams.TableName = QStringLiteral("BM_PJBM");
    SelectParams.SearchCaptions = QStringLiteral("票据名称");
    SelectParams.SearchCount = 1;
    SelectParams.Fields = QStringLiteral(",PJMC,");
    SelectParams.Where = QStringLiteral("(PJBM div 10000)<>8 and PJLX=1 ");
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = 2003;
    if (ShowSelectForm() == QDialog::Accepted && !SelectParams.Result.isEmpty())
        KindChosen(SelectParams.Result);
}

void Tfrmjzfppy::KindChosen(const QString &result)
{
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    QString name, kind;
    GetNamedValue(QStringLiteral("PJMC"), values, name);
    GetNamedValue(QStringLiteral("PJBM"), values, kind);
    ui->lbl_FPMC_BDC->setText(name);
    InvoiceKind = kind;
    FillFormCodeCombos(ui->cbbfpdm, ui->cbbfpzgbm, kind);
    centreTitle(width());
}

void Tfrmjzfppy::btn1Click()
{
    if (!frmfkfxz)
        frmfkfxz = new Tfrmfkfxz;
    if (frmfkfxz->exec() == QDialog::Accepted)
        ShowParties(true);
}

void Tfrmjzfppy::btn2Click()
{
    if (!frmskfxz)
        frmskfxz = new Tfrmskfxz;
    if (frmskfxz->exec() == QDialog::Accepted)
        ShowParties(false);
}

void Tfrmjzfppy::ShowParties(bool payers)
{
    const Tkjlistarr &list = payers ? PayerList : PayeeList;
    QStringList names, ids;
    for (const Tkjlist &p : list) {
        names << p.Name;
        ids << (p.IsEnterprise() ? p.NSRSBH : p.ZJH);
    }
    const QString sep = QStringLiteral(",");
    (payers ? ui->edtFKFMC_BDC : ui->edtSKFMC_BDC)->setText(TrimSeparator(names.join(sep), sep));
    (payers ? ui->edt_NSRSBH_FKF_BDC : ui->edt_NSRSBH_SKF_BDC)->setText(TrimSeparator(ids.join(sep), sep));
}

// ---- Save --------------------------------------------------------------------------------

void Tfrmjzfppy::btnsaveClick()
{
    TJzSaveInput in;
    try {
        in.serverNow = GetServerNow();
        in.blzq = GetSysParam(QStringLiteral("700"), QStringLiteral("blzq"));
        if (in.blzq.isEmpty())
            in.blzq = QStringLiteral("0");
        in.lines = lines_;
        in.invoiceDate = ui->dtpkprq->date();
        in.payerNames = ui->edtFKFMC_BDC->text();
        in.payeeNames = ui->edtSKFMC_BDC->text();
        const TSaveRefusal refusal = CheckJzInvoiceForSave(in);
        if (!refusal.message.isEmpty()) {
            if (refusal.warning)
                ShowWarning(refusal.message);
            else
                ShowInfo(refusal.message);
            if (refusal.line >= 0)
                ui->dgeWare_BDC->setCurrentCell(refusal.line, ColProject);
            return;
        }
        if (EntryMode) {
            if (ui->cbbfpdm->currentText().isEmpty()) {
                ShowInfo(QStringLiteral("发票代码不能为空!"));
                return;
            }
            if (ui->edtFPHM->text().isEmpty()) {
                ShowInfo(QStringLiteral("发票号码不能为空!"));
                return;
            }
            InvoiceNo = ui->edtFPHM->text();
            InvoiceSeries = ui->cbbfpzgbm->itemText(ui->cbbfpdm->currentIndex());
        }
        for (const QString &k : {InvoiceNo, InvoiceKind, InvoiceSeries}) {
            if (k.trimmed().isEmpty() || k.trimmed() == QLatin1String("0")) {
                ShowInfo(QStringLiteral("票据号码、票据编码、字轨编码不允许为 空 或者 零 ，请重新选择！"));
                return;
            }
        }
        // An invoice on its way to the bureau is not changed under it.
        if (ModifyMode) {
            TMySQLQuery check(&DM->mysqlsrvrUpdate);
            if (InvoiceTransferState(check, keys()) == 1) {
                ShowInfo(QStringLiteral("发票在传送状态，不允许修改！"));
                return;
            }
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    if (EntryMode || ModifyMode)
        save();
}

void Tfrmjzfppy::save()
{
    TJzSupplementaryInvoice inv;
    inv.keys = keys();
    inv.issueIndex = ui->cbbkpbj->currentIndex();
    inv.invoiceDate = ui->dtpkprq->date();
    inv.lines = lines_;
    inv.payers = PayerList;
    inv.payees = PayeeList;
    inv.payerNames = ui->edtFKFMC_BDC->text();
    inv.payeeNames = ui->edtSKFMC_BDC->text();
    inv.primeContractor = ui->ChkZBR->isChecked();
    TMySQLQuery q(&DM->mysqlsrvrUpdate);
    auto rollback = [&q] {
        try {
            q.SetSQL(QStringLiteral("rollback;set autocommit=1;"));
            q.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone; the server drops the open transaction itself
        }
    };
    try {
        q.SetSQL(QStringLiteral("set autocommit=0;begin;"));
        q.ExecSQL();
        // A replacement keeps the stored parties: the lists stay empty when
        // an invoice is loaded, so none are written again.
        const bool ok = (!ModifyMode || RemoveJzSupplementaryInvoice(q, inv.keys, true))
                        && InsertJzSupplementaryInvoice(q, inv);
        if (!ok) {
            rollback();
            return;
        }
        q.SetSQL(QStringLiteral("commit;set autocommit=1;"));
        q.ExecSQL();
    } catch (const DbError &e) {
        rollback();
        ShowInfo(QStringLiteral("保存失败！") + e.Message());
        return;
    }
    ShowInfo(QStringLiteral("保存成功！"));
    if (EntryMode) {
        ui->btnaddmx->setEnabled(false);
        ui->btndelmx->setEnabled(false);
        ui->btnsave->setEnabled(false);
        ui->Panel2->setEnabled(false);
        ui->Panel1->setEnabled(false);
    }
}

void Tfrmjzfppy::Button3Click()
{
    close();
}
