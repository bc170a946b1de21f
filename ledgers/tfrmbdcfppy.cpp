#include "tfrmbdcfppy.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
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
#include "ui_tfrmbdcfppy.h"

Tfrmbdcfppy *frmbdcfppy = nullptr;

namespace {
enum Column { ColProject, ColProjectKey, ColHouse, ColAreaKind, ColArea, ColPrice, ColAmount, ColNature, ColNatureCode,
              ColKind, ColumnCount };

const QStringList kAreaKindNames = {QStringLiteral("建筑面积"), QStringLiteral("套内面积")};
const QStringList kAreaKindCodes = {QStringLiteral("1"), QStringLiteral("2")};

bool isNumberText(const QString &text)
{
    Money m;
    return Money::tryParse(RemoveCommas(text), m);
}

bool isZeroText(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("0.00");
}
}  // namespace

Tfrmbdcfppy::Tfrmbdcfppy(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmbdcfppy)
{
    ui->setupUi(this);
    FormCreate();
}

Tfrmbdcfppy::~Tfrmbdcfppy()
{
    if (frmbdcfppy == this)
        frmbdcfppy = nullptr;
    delete ui;
}

void Tfrmbdcfppy::FormCreate()
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    QTableWidget *grid = ui->dbgrdhWare_BDC;
    grid->setColumnCount(ColumnCount);
    grid->setHorizontalHeaderLabels({QStringLiteral("不动产项目名称"), QStringLiteral("不动产项目编号"),
                                     QStringLiteral("销售的不动产楼牌号"), QStringLiteral("面积类型属性"),
                                     QStringLiteral("面积\n(单位: m2)"), QStringLiteral("单价\n(单位:元/m2)"),
                                     QStringLiteral("金额(元)"),
                                     QStringLiteral("款 1.预售定金\n项 2.预售购房款\n性 3.售房款\n质 4.其他(请注明)"),
                                     QString(), QString()});
    grid->horizontalHeader()->setMinimumHeight(64);
    grid->verticalHeader()->hide();
    grid->setColumnHidden(ColProjectKey, true);
    grid->setColumnHidden(ColNatureCode, true);
    grid->setColumnHidden(ColKind, true);
    const int widths[] = {170, 0, 130, 90, 90, 100, 110, 180};
    for (int c = 0; c < 8; ++c)
        if (widths[c] > 0)
            grid->setColumnWidth(c, widths[c]);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Queued: the handlers rebuild the grid, which must not happen while the
    // grid is still finishing the edit.
    connect(grid, &QTableWidget::cellChanged, this, &Tfrmbdcfppy::gridItemChanged, Qt::QueuedConnection);
    connect(grid, &QTableWidget::cellDoubleClicked, this, &Tfrmbdcfppy::dbgrdhWare_BDCEditButtonClick);
    connect(ui->btn1, &QToolButton::clicked, this, &Tfrmbdcfppy::btn1Click);
    connect(ui->btn2, &QToolButton::clicked, this, &Tfrmbdcfppy::btn2Click);
    connect(ui->btnxzfp, &QToolButton::clicked, this, &Tfrmbdcfppy::btnxzfpClick);
    connect(ui->btnaddmx, &QPushButton::clicked, this, &Tfrmbdcfppy::btnaddmxClick);
    connect(ui->btndelmx, &QPushButton::clicked, this, &Tfrmbdcfppy::btndelmxClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmbdcfppy::btnsaveClick);
    connect(ui->Button3, &QPushButton::clicked, this, &Tfrmbdcfppy::Button3Click);
    // A code is only picked from the list, never typed.
    ui->cbbfpdm->setEditable(false);
    ui->cbbfpdm->installEventFilter(this);
    ui->cbbkpbj->setCurrentIndex(0);
    LoadMzhbjFilters();
}

void Tfrmbdcfppy::showEvent(QShowEvent *event)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

bool Tfrmbdcfppy::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->cbbfpdm && event->type() == QEvent::KeyPress)
        return true;
    return QDialog::eventFilter(watched, event);
}

QWidget *Tfrmbdcfppy::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

QString Tfrmbdcfppy::Text(const char *name) const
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

QTableWidget *Tfrmbdcfppy::Grid() const
{
    return ui->dbgrdhWare_BDC;
}

TInvoiceKeys Tfrmbdcfppy::keys() const
{
    return {InvoiceNo, InvoiceKind, InvoiceSeries};
}

// ---- Showing ---------------------------------------------------------------------------

void Tfrmbdcfppy::FormShow()
{
    PayeeList.clear();
    PayerList.clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        q.SetSQL(QStringLiteral("select * from  bm_kxxz where kxxzbm mod 10  = 0 and qybj=1 order by kxxzbm"));
        q.Open();
        natureCodes_.clear();
        natureNames_.clear();
        for (q.First(); !q.Eof(); q.Next()) {
            natureCodes_ << q.FieldByName(QStringLiteral("kxxzbm")).AsString();
            natureNames_ << q.FieldByName(QStringLiteral("kxxz")).AsString();
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }

    const QList<QWidget *> entryOnly = {ui->btnxzfp, ui->cbbkpbj, ui->lblkpbj, ui->lblczfs, ui->cbbczfs,
                                        ui->btnaddmx, ui->btndelmx, ui->btnsave};
    if (EntryMode) {
        for (QWidget *w : entryOnly)
            w->setVisible(true);
        ui->cbbfpdm->setEnabled(true);
        ui->dtpkprq->setEnabled(true);
        ui->btn1->setEnabled(true);
        ui->btn2->setEnabled(true);
        ui->edtFPHM->setReadOnly(false);
        lines_.clear();
        loadedTotal_ = Money();
        FillCodeNameCombos(QStringLiteral("BM_HDFS"), QStringLiteral("HDFS"), QStringLiteral("HDFSBM"),
                           QStringLiteral("HDFSBM"), ui->cbbczfs, ui->cbbczfsBM, false,
                           QStringLiteral("where (HDFSBM div 100) in (1,2,3) and QYBJ=1 "));
        SetOwnUnitAsPayee();
        setEditable(true, false);
        refreshTotals();
        return;
    }

    for (QWidget *w : entryOnly)
        w->setVisible(false);
    ui->cbbfpdm->setEnabled(false);
    ui->dtpkprq->setEnabled(false);
    ui->btn1->setEnabled(false);
    ui->btn2->setEnabled(false);
    ui->edtFPHM->setReadOnly(true);
    if (LoadInvoiceHeader(keys()) && LoadInvoiceLines(keys()) && LoadInvoiceParties(keys()))
        ShowLoadedInvoice();
    setEditable(false, false);
    if (!ModifyMode)
        return;
    ui->btnsave->setVisible(true);
    if (SupplementaryMark == 1) {
        ui->cbbkpbj->setVisible(true);
        ui->lblkpbj->setVisible(true);
        ui->dtpkprq->setEnabled(true);
        ui->btndelmx->setVisible(true);
        ui->btnaddmx->setVisible(true);
        setEditable(true, false);
    } else {
        ui->cbbkpbj->setEnabled(false);
        setEditable(true, true);
    }
}

bool Tfrmbdcfppy::LoadInvoiceHeader(const TInvoiceKeys &k)
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral(
            "SELECT A.*,B.PJMC,C.PJDM FROM FP_BDC_ZB A,BM_PJBM B,BM_PZZGB C WHERE FPHM=:FPHM AND FPBM=:FPBM AND "
            "ZGBM=:ZGBM AND A.FPBM=B.PJBM AND B.PJLX=1 AND A.FPBM=C.PJBM AND A.ZGBM=C.PJZGBM AND C.PJLXBM=1"));
        q.SetParam(QStringLiteral("FPHM"), k.FPHM);
        q.SetParam(QStringLiteral("FPBM"), k.FPBM);
        q.SetParam(QStringLiteral("ZGBM"), k.ZGBM);
        q.Open();
        if (!q.IsEmpty()) {
            LoadedTransferState = q.FieldByName(QStringLiteral("csbj")).AsInteger();
            loadedKindName_ = q.FieldByName(QStringLiteral("PJMC")).AsString();
            loadedCode_ = q.FieldByName(QStringLiteral("PJDM")).AsString();
            loadedDate_ = q.FieldByName(QStringLiteral("CZRQ")).AsString();
            loadedIssueMark_ = q.FieldByName(QStringLiteral("KPBJ")).AsInteger();
            const int index = loadedIssueMark_ == 1 ? 0 : loadedIssueMark_ - 2;
            ui->cbbkpbj->setCurrentIndex(qBound(0, index, ui->cbbkpbj->count() - 1));
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    return true;
}

bool Tfrmbdcfppy::LoadInvoiceLines(const TInvoiceKeys &k)
{
    lines_.clear();
    loadedTotal_ = Money();
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral("SELECT SUM(JE) AS JE, COUNT(*) AS LINECOUNT FROM FP_BDC_PMMX WHERE FPHM=:FPHM AND "
                                "FPBM=:FPBM AND ZGBM=:ZGBM"));
        q.SetParam(QStringLiteral("FPHM"), k.FPHM);
        q.SetParam(QStringLiteral("FPBM"), k.FPBM);
        q.SetParam(QStringLiteral("ZGBM"), k.ZGBM);
        q.Open();
        if (!q.IsEmpty()) {
            loadedTotal_ = Money::parseOrZero(q.FieldByName(QStringLiteral("JE")).AsString());
            storedLineCount_ = q.FieldByName(QStringLiteral("LINECOUNT")).AsInteger();
        }
        // A line is shown only when its house, the house's project and its
        // address exist.
        q.SetSQL(QStringLiteral(
            "SELECT B.CZRQ AS XMCZRQ,B.BDCXMNM,B.BDCXMMC,C.FH AS BDCLPH,A.* FROM FP_BDC_PMMX A,BDC_BDCXMDJB B,"
            "BDC_FCDJB C,BM_DZ D WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM AND A.FCNM=C.FCNM AND "
            "C.BDCXMNM=B.BDCXMNM AND C.DZBM=D.DZBM  ORDER BY A.XH"));
        q.SetParam(QStringLiteral("FPHM"), k.FPHM);
        q.SetParam(QStringLiteral("FPBM"), k.FPBM);
        q.SetParam(QStringLiteral("ZGBM"), k.ZGBM);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            TBdcInvoiceLine l;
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
                linesChanged_ = true;
            }
            lines_.append(l);
        }
        shownLineCount_ = int(lines_.size());
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    refreshGrid();
    return true;
}

bool Tfrmbdcfppy::LoadInvoiceParties(const TInvoiceKeys &k)
{
    loadedParties_.clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        q.SetSQL(QStringLiteral("SELECT * FROM FP_BDC_JYFXX WHERE FPHM=:FPHM AND FPBM=:FPBM AND ZGBM=:ZGBM order by XH"));
        q.SetParam(QStringLiteral("FPHM"), k.FPHM);
        q.SetParam(QStringLiteral("FPBM"), k.FPBM);
        q.SetParam(QStringLiteral("ZGBM"), k.ZGBM);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            LoadedParty lp;
            lp.FKFBJ = q.FieldByName(QStringLiteral("fkfbj")).AsInteger();
            lp.QYNM = q.FieldByName(QStringLiteral("QYNM_FKF")).AsString();
            lp.ZJH = q.FieldByName(QStringLiteral("ZJH_FKF")).AsString();
            lp.ZJLXBM = q.FieldByName(QStringLiteral("ZJLXBM_FKF")).AsString();
            lp.MC = q.FieldByName(QStringLiteral("MC")).AsString();
            loadedParties_.append(lp);
            Tkjlist p;
            p.QYNM = lp.QYNM.isEmpty() ? QStringLiteral("0") : lp.QYNM;
            p.ZJLXBM = lp.ZJLXBM.toInt();
            p.ZJH = lp.ZJH;
            p.Name = lp.MC;
            p.Share = PercentOfFraction(q.FieldByName(QStringLiteral("BL")).AsString());
            (lp.FKFBJ == 1 ? PayerList : PayeeList).append(p);
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
    return true;
}

void Tfrmbdcfppy::ShowLoadedInvoice()
{
    const int d = loadedDate_.toInt();
    ui->dtpkprq->setDate(QDate(d / 10000, d / 100 % 100, d % 100));
    if (ui->cbbfpdm->findText(loadedCode_) < 0)
        ui->cbbfpdm->addItem(loadedCode_);
    ui->cbbfpdm->setCurrentIndex(ui->cbbfpdm->findText(loadedCode_));
    ui->lbl_FPMC_BDC->setText(loadedKindName_);
    ui->lbl_FPMC_BDC->adjustSize();
    ui->lbl_FPMC_BDC->move((ui->Panel1->width() - ui->lbl_FPMC_BDC->width()) / 2, ui->lbl_FPMC_BDC->y());
    ui->edtFPHM->setText(InvoiceNo);
    ui->edtHJDX_BDC->setText(MoneyToCapitalDigits(loadedTotal_) + QStringLiteral("整"));
    ui->edtKPJE_BDC->setText(PlainMoneyText(loadedTotal_));
    const int nature = lines_.isEmpty() ? 0 : lines_.first().KXXZBM.toInt();
    if (nature == 11 || nature == 91)
        ui->rb2->setChecked(true);
    else if (nature == 12 || nature == 93)
        ui->rb3->setChecked(true);
    else
        ui->rb1->setChecked(true);

    QString payerNames, payerIds, payeeNames, payeeIds;
    QStringList shownPayerNames;
    try {
        for (const LoadedParty &p : loadedParties_) {
            if (p.FKFBJ == 1) {
                // Every payer row stores all payers' names: shown once.
                if (!shownPayerNames.contains(p.MC)) {
                    shownPayerNames << p.MC;
                    payerNames += p.MC + QLatin1Char(',');
                }
                payerIds += (p.QYNM.isEmpty() ? p.ZJH : p.QYNM) + QLatin1Char(',');
            } else if (!p.QYNM.isEmpty()) {
                payeeNames += GetFieldValue(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), p.QYNM,
                                            QStringLiteral("QYMC"), QStringLiteral("VARCHAR")) + QLatin1Char(',');
                payeeIds += GetFieldValue(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYNM"), p.QYNM,
                                          QStringLiteral("QYID"), QStringLiteral("VARCHAR")) + QLatin1Char(',');
            } else {
                payeeNames += GetFieldValue(QStringLiteral("BDC_ZRRXXB"), QStringLiteral("ZJLXBM"), p.ZJLXBM,
                                            QStringLiteral("XM"), QStringLiteral("INT"), QStringLiteral("ZJH"), p.ZJH,
                                            QStringLiteral("VARCHAR")) + QLatin1Char(',');
                payeeIds += p.ZJH + QLatin1Char(',');
            }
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

void Tfrmbdcfppy::SetOwnUnitAsPayee()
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

void Tfrmbdcfppy::setEditable(bool editable, bool areaOnly)
{
    editable_ = editable;
    areaOnly_ = areaOnly;
    ui->dbgrdhWare_BDC->setEnabled(editable);
    refreshGrid();
}

void Tfrmbdcfppy::refreshGrid()
{
    QTableWidget *grid = ui->dbgrdhWare_BDC;
    filling_ = true;
    grid->clearContents();
    grid->setRowCount(int(lines_.size()));
    for (int r = 0; r < lines_.size(); ++r) {
        const TBdcInvoiceLine &l = lines_.at(r);
        const int areaKind = int(kAreaKindCodes.indexOf(l.MJLXSX.trimmed()));
        const int nature = int(natureCodes_.indexOf(l.KXXZBM.trimmed()));
        Money je;
        const QString amount = Money::tryParse(RemoveCommas(l.JE), je) ? GroupedMoneyText(je) : l.JE;
        const QStringList texts = {l.BDCXMMC, l.BDCXMNM, l.BDCLPH,
                                   areaKind >= 0 ? kAreaKindNames.at(areaKind) : QString(), l.MJ, l.DJ, amount,
                                   nature >= 0 ? natureNames_.at(nature) : l.KXXZBM, l.KXXZBM, QStringLiteral("100")};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts.at(c));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable_ && (c == ColArea || (c == ColAmount && !areaOnly_)))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            if (c == ColAmount || c == ColArea || c == ColPrice)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, item);
        }
        if (editable_ && !areaOnly_) {
            auto *kind = new QComboBox;
            kind->addItems(kAreaKindNames);
            kind->setCurrentIndex(areaKind);
            connect(kind, &QComboBox::activated, this,
                    [this, r](int i) { SetAreaKind(r, kAreaKindCodes.value(i)); });
            grid->setCellWidget(r, ColAreaKind, kind);
            auto *natures = new QComboBox;
            natures->addItems(natureNames_);
            natures->setCurrentIndex(nature);
            connect(natures, &QComboBox::activated, this,
                    [this, r](int i) { SetPaymentNature(r, natureCodes_.value(i)); });
            grid->setCellWidget(r, ColNature, natures);
        }
    }
    filling_ = false;
    refreshTotals();
}

void Tfrmbdcfppy::refreshTotals()
{
    QStringList amounts;
    for (const TBdcInvoiceLine &l : lines_)
        amounts << l.JE;
    Money sum;
    for (const QString &a : amounts)
        sum += Money::parseOrZero(isNumberText(a) ? RemoveCommas(a) : QString());
    ui->lblFooterJE->setText(GroupedMoneyText(sum));
    // A view keeps the total of all lines, also of those not shown.
    const bool amountsEditable = EntryMode || (ModifyMode && SupplementaryMark == 1);
    if (amountsEditable && sum > Money()) {
        try {
            ui->edtHJDX_BDC->setText(MoneyToCapitalDigits(sum) + QStringLiteral("整"));
        } catch (const std::out_of_range &e) {
            ShowInfo(QString::fromUtf8(e.what()));
        }
        ui->edtKPJE_BDC->setText(PlainMoneyText(sum));
    }
}

void Tfrmbdcfppy::gridItemChanged(int row, int column)
{
    if (filling_)
        return;
    const QTableWidgetItem *item = ui->dbgrdhWare_BDC->item(row, column);
    if (!item)
        return;
    const QString text = item->text();
    if (column == ColArea)
        dbgrdhWare_BDCColumns4UpdateData(row, text);
    else if (column == ColAmount)
        dbgrdhWare_BDCColumns6UpdateData(row, text);
}

void Tfrmbdcfppy::dbgrdhWare_BDCColumns4UpdateData(int row, const QString &text)
{
    if (row < 0 || row >= lines_.size())
        return;
    TBdcInvoiceLine &l = lines_[row];
    const QString area = isNumberText(text) ? RemoveCommas(text).trimmed() : QStringLiteral("0");
    l.MJ = area;
    if (!isZeroText(l.JE) && !isZeroText(area))
        l.DJ = UnitPriceText(RemoveCommas(l.JE), area);
    else if (area == QLatin1String("0"))
        l.DJ = QStringLiteral("0");
    linesChanged_ = true;
    refreshGrid();
}

void Tfrmbdcfppy::dbgrdhWare_BDCColumns6UpdateData(int row, const QString &text)
{
    if (row < 0 || row >= lines_.size())
        return;
    TBdcInvoiceLine &l = lines_[row];
    const QString amount = isNumberText(text) ? RemoveCommas(text).trimmed() : QStringLiteral("0");
    l.JE = amount;
    Money mj;
    if (Money::tryParse(l.MJ, mj) && !mj.isZero() && !isZeroText(amount))
        l.DJ = UnitPriceText(amount, l.MJ);
    linesChanged_ = true;
    refreshGrid();
}

void Tfrmbdcfppy::SetAreaKind(int row, const QString &code)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].MJLXSX = code;
    linesChanged_ = true;
}

void Tfrmbdcfppy::SetPaymentNature(int row, const QString &code)
{
    if (row < 0 || row >= lines_.size())
        return;
    lines_[row].KXXZBM = code;
    linesChanged_ = true;
    refreshGrid();
}

void Tfrmbdcfppy::btnaddmxClick()
{
    TBdcInvoiceLine l;
    l.XH = int(lines_.size()) + 1;
    lines_.append(l);
    linesChanged_ = true;
    refreshGrid();
    ui->dbgrdhWare_BDC->setCurrentCell(int(lines_.size()) - 1, ColProject);
}

void Tfrmbdcfppy::btndelmxClick()
{
    if (lines_.isEmpty())
        return;
    int row = ui->dbgrdhWare_BDC->currentRow();
    if (row < 0 || row >= lines_.size())
        row = int(lines_.size()) - 1;
    if (!ConfirmOkCancel(QStringLiteral("是否删除当前记录?")))
        return;
    lines_.removeAt(row);
    linesChanged_ = true;
    refreshGrid();
}

void Tfrmbdcfppy::dbgrdhWare_BDCEditButtonClick(int row, int column)
{
    if (!editable_ || areaOnly_ || row < 0 || row >= lines_.size())
        return;
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    SelectParams.WhereValues.clear();
    if (column == ColProject) {
        SelectParams.Title = QStringLiteral("不动产项目列表");
        SelectParams.TableName = QStringLiteral("BDC_BDCXMDJB");
        SelectParams.SearchCaptions = QStringLiteral("不动产项目名称");
        SelectParams.SearchCount = 1;
        SelectParams.Fields = QStringLiteral("BDCXMMC,XMDZ,QYNM_KFDW");
        SelectParams.Where = QStringLiteral(
                                 "( BDC_BDCXMDJB.CSBJ=0 AND BDC_BDCXMDJB.XMZTBM<>4 AND  EXISTS (select 1 from "
                                 "bdc_swdjzb where QYNM_KFDW=QYNM and MZHBJ in (")
                             + MzhbjFilterList + QStringLiteral(")))");
        if (!Frmselect)
            Frmselect = new TFrmselect;
        Frmselect->PageId = 3001;
        if (ShowSelectForm() == QDialog::Accepted && !SelectParams.Result.isEmpty())
            ProjectChosen(row, SelectParams.Result);
    } else if (column == ColHouse) {
        SelectParams.Title = QStringLiteral("房产列表");
        SelectParams.TableName = QStringLiteral("BDC_FCDJB");
        SelectParams.SearchCaptions = QStringLiteral("房号");
        SelectParams.SearchCount = 1;
        SelectParams.Fields = QStringLiteral("FH,DZBM,BDCXMNM");
        SelectParams.Where = QStringLiteral(
            "( BDC_FCDJB.ZXRQ>=99991231 AND (BDC_FCDJB.CSBJ=0 OR BDC_FCDJB.CSBJ=2) AND BDC_FCDJB.fcsx=1 and "
            "BDC_FCDJB.BDCXMNM=:LINEPROJECTKEY)");
        SelectParams.WhereValues.insert(QStringLiteral("LINEPROJECTKEY"), lines_.at(row).BDCXMNM);
        if (!Frmselect)
            Frmselect = new TFrmselect;
        Frmselect->PageId = 3002;
        const int result = ShowSelectForm();
        SelectParams.WhereValues.clear();
        if (result == QDialog::Accepted && !SelectParams.Result.isEmpty())
            HouseChosen(row, SelectParams.Result);
    }
}

void Tfrmbdcfppy::ProjectChosen(int row, const QString &result)
{
    if (row < 0 || row >= lines_.size())
        return;
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    TBdcInvoiceLine &l = lines_[row];
    GetNamedValue(QStringLiteral("BDCXMMC"), values, l.BDCXMMC);
    GetNamedValue(QStringLiteral("BDCXMNM"), values, l.BDCXMNM);
    QString date;
    if (!GetNamedValue(QStringLiteral("CZRQ"), values, date)) {
        try {
            date = GetFieldValue(QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("BDCXMNM"), l.BDCXMNM,
                                 QStringLiteral("CZRQ"), QStringLiteral("VARCHAR"));
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
        }
    }
    l.XMCZRQ = date;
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
    if (GetNamedValue(QStringLiteral("JZMJ"), values, area))
        l.MJ = area;
    if (GetNamedValue(QStringLiteral("FCSX"), values, state))
        l.FCSX = state;
    linesChanged_ = true;
    refreshGrid();
}

// ---- Kind and parties --------------------------------------------------------------------

void Tfrmbdcfppy::btnxzfpClick()
{
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    SelectParams.WhereValues.clear();
    SelectParams.Title = QStringLiteral("选择发票");
    SelectParams.TableName = QStringLiteral("BM_PJBM");
    SelectParams.SearchCaptions = QStringLiteral("票据名称");
    SelectParams.SearchCount = 1;
    SelectParams.Fields = QStringLiteral(",PJMC,");
    SelectParams.Where = QStringLiteral("(PJBM div 10000)<>3 and PJLX=1 ");
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = 2003;
    if (ShowSelectForm() == QDialog::Accepted && !SelectParams.Result.isEmpty())
        KindChosen(SelectParams.Result);
}

void Tfrmbdcfppy::KindChosen(const QString &result)
{
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    QString name, kind;
    GetNamedValue(QStringLiteral("PJMC"), values, name);
    GetNamedValue(QStringLiteral("PJBM"), values, kind);
    ui->lbl_FPMC_BDC->setText(name);
    InvoiceKind = kind;
    FillFormCodeCombos(ui->cbbfpdm, ui->cbbfpzgbm, kind);
    ui->lbl_FPMC_BDC->adjustSize();
    ui->lbl_FPMC_BDC->move((width() - ui->lbl_FPMC_BDC->width()) / 2, ui->lbl_FPMC_BDC->y());
}

void Tfrmbdcfppy::btn1Click()
{
    if (!frmfkfxz)
        frmfkfxz = new Tfrmfkfxz;
    if (frmfkfxz->exec() == QDialog::Accepted)
        ShowParties(true);
}

void Tfrmbdcfppy::btn2Click()
{
    if (!frmskfxz)
        frmskfxz = new Tfrmskfxz;
    if (frmskfxz->exec() == QDialog::Accepted)
        ShowParties(false);
}

void Tfrmbdcfppy::ShowParties(bool payers)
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

void Tfrmbdcfppy::btnsaveClick()
{
    TInvoiceSaveInput in;
    try {
        in.serverNow = GetServerNow();
        in.blzq = GetSysParam(QStringLiteral("700"), QStringLiteral("blzq"));
        if (in.blzq.isEmpty())
            in.blzq = QStringLiteral("0");
        in.lines = lines_;
        in.issueMark = ui->cbbkpbj->currentText();
        in.entryMode = EntryMode;
        in.modifyMode = ModifyMode;
        in.supplementaryMark = SupplementaryMark;
        in.keys = keys();
        in.invoiceDate = ui->dtpkprq->date();
        in.payerNames = ui->edtFKFMC_BDC->text();
        in.payeeNames = ui->edtSKFMC_BDC->text();
        TMySQLQuery check(&DM->mysqlsrvrUpdate);
        const TSaveRefusal refusal = CheckInvoiceForSave(check, in);
        if (!refusal.message.isEmpty()) {
            if (refusal.warning)
                ShowWarning(refusal.message);
            else
                ShowInfo(refusal.message);
            if (refusal.line >= 0)
                ui->dbgrdhWare_BDC->setCurrentCell(refusal.line, ColProject);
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
        // A replacement writes only the lines on screen: an invoice with
        // lines that cannot be shown (their house lacks its project or
        // address) would lose them.
        if (ModifyMode && SupplementaryMark == 1 && storedLineCount_ > shownLineCount_) {
            ShowInfo(QStringLiteral("发票有明细无法显示（房产信息不全），不允许修改！"));
            return;
        }
        // An invoice on its way to the bureau is not changed under it.
        if (ModifyMode && InvoiceTransferState(check, keys()) == 1) {
            ShowInfo(QStringLiteral("发票在传送状态，不允许修改！"));
            return;
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    if (EntryMode)
        saveEntry(keys(), false);
    else if (ModifyMode && SupplementaryMark == 1)
        saveEntry(keys(), true);
    else if (ModifyMode && linesChanged_)
        saveAreaCorrection();
}

void Tfrmbdcfppy::saveEntry(const TInvoiceKeys &k, bool replace)
{
    TSupplementaryInvoice inv;
    inv.keys = k;
    inv.issueIndex = ui->cbbkpbj->currentIndex();
    inv.invoiceDate = ui->dtpkprq->date();
    inv.lines = lines_;
    inv.payers = PayerList;
    inv.payees = PayeeList;
    inv.payerNames = ui->edtFKFMC_BDC->text();
    inv.payeeNames = ui->edtSKFMC_BDC->text();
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
        const bool ok = (!replace || RemoveSupplementaryInvoice(q, k)) && InsertSupplementaryInvoice(q, inv);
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
    linesChanged_ = false;
    ShowInfo(QStringLiteral("保存成功！"));
    if (!replace) {
        ui->btnaddmx->setEnabled(false);
        ui->btndelmx->setEnabled(false);
        ui->btnsave->setEnabled(false);
        ui->Panel2->setEnabled(false);
        ui->Panel1->setEnabled(false);
    }
}

void Tfrmbdcfppy::saveAreaCorrection()
{
    TMySQLQuery q(&DM->mysqlsrvrUpdate);
    try {
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        SaveAreaCorrection(q, keys(), lines_, LoadedTransferState == 0);
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
    } catch (const DbError &e) {
        try {
            q.SetSQL(QStringLiteral("rollback;"));
            q.ExecSQL();
        } catch (const DbError &) {
            // the connection is gone; the server drops the open transaction itself
        }
        ShowInfo(QStringLiteral("保存失败！") + e.Message());
        return;
    }
    linesChanged_ = false;
    ShowInfo(QStringLiteral("保存成功！"));
}

void Tfrmbdcfppy::Button3Click()
{
    close();
}
