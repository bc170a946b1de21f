/*
 * Lets the user enter the parties of one side of an invoice with their shares and hands them over
 * in a global array. The constructor takes one fixed row per side from the form; the caption, read
 * at the first show, decides which side is visible. Rows are identified by their row widget.
 * Lookups go through the shared SelectParams, and the picked text comes back into the row. OK
 * checks the shares, reads the parties from the database and only then replaces the global array.
 */
#include "tfrmselectfskf.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include "datamodule.h"
#include "formopeners.h"
#include "messages.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "texthelpers.h"
#include "tfrmcheckbox.h"
#include "tfrmselect.h"
#include "ui_tfrmselectfskf.h"

TFrmselectfskf *Frmselectfskf = nullptr;

const QString TFrmselectfskf::kPayeeCaption = QStringLiteral("选择收款方信息");

namespace {

constexpr int kRowHeight = 22;

}  // namespace

TFrmselectfskf::TFrmselectfskf(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmselectfskf)
{
    ui->setupUi(this);
    // The dialog is deleted once it closes, so its rows cannot be read afterwards; btnOKClick
    // stores its entries in the global array before accept().
    setAttribute(Qt::WA_DeleteOnClose);

    // Neither list is ever empty: btnAddClick copies the look of a list's last row, and
    // btnRemoveClick refuses to take out these two. The final 1 or 2 is the mark that readEntries
    // passes on.
    payeeRows_.append({ui->rowPayee, ui->lblPayee, ui->edtPayee, ui->lblPayeeShare, ui->edtPayeeShare,
                       ui->udPayeeShare, ui->btnPayeeLookup, ui->btnPayeeAdd, {}, 0, {}, 1});
    payerRows_.append({ui->rowPayer, ui->lblPayer, ui->edtPayer, ui->lblPayerShare, ui->edtPayerShare,
                       ui->udPayerShare, ui->btnPayerLookup, ui->btnPayerAdd, {}, 0, {}, 2});
    for (const TPartyRow &r : {payeeRows_.first(), payerRows_.first()}) {
        QWidget *row = r.row;
        QLineEdit *share = r.share;
        connect(r.lookup, &QToolButton::clicked, this, [this, row] { btnLookupClick(row); });
        connect(r.updown, &QScrollBar::valueChanged, share, [share](int v) { share->setText(QString::number(v)); });
    }
    connect(ui->btnPayeeAdd, &QToolButton::clicked, this, [this] { btnAddClick(true); });
    connect(ui->btnPayerAdd, &QToolButton::clicked, this, [this] { btnAddClick(false); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmselectfskf::btnOKClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmselectfskf::btnExitClick);
    // Only the first payer share takes the money key filter.
    ui->edtPayerShare->installEventFilter(this);
}

TFrmselectfskf::~TFrmselectfskf()
{
    // The global pointer may already belong to another dialog, so it is cleared only while it
    // points to this one.
    if (Frmselectfskf == this)
        Frmselectfskf = nullptr;
    delete ui;
}

void TFrmselectfskf::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    // The caption has to be set before the first show; showing the dialog again does not read it
    // anew.
    shown_ = true;
    FormShow();
}

void TFrmselectfskf::FormShow()
{
    payeeMode_ = windowTitle() == kPayeeCaption;
    ui->pnlPayee->setVisible(payeeMode_);
    ui->pnlPayer->setVisible(!payeeMode_);
    keepCentre(geometry().center());
}

bool TFrmselectfskf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtPayerShare && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Keys without text, such as the arrows, pass through. A 0 from FilterMoneyKey swallows
        // the key; any other result lets the original event go on.
        if (!text.isEmpty() && FilterMoneyKey(ui->edtPayerShare, text.at(0)) == QChar(0))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The returned pointer leads into a QList and holds only until that list is changed. A row that is
// unknown or already removed gives null and leaves *payee untouched.
TFrmselectfskf::TPartyRow *TFrmselectfskf::findRow(QWidget *row, bool *payee)
{
    for (bool side : {true, false}) {
        QList<TPartyRow> &rows = side ? payeeRows_ : payerRows_;
        for (TPartyRow &r : rows) {
            if (r.row == row) {
                if (payee)
                    *payee = side;
                return &r;
            }
        }
    }
    return nullptr;
}

void TFrmselectfskf::keepCentre(const QPoint &centre)
{
    // The layout is brought up to date first, so that adjustSize() counts rows just added, removed
    // or hidden. With centre (400,300) and a new size of 300 by 200 the dialog moves to (250,200).
    layout()->activate();
    adjustSize();
    if (isVisible())
        move(centre - QPoint(width() / 2, height() / 2));
}

void TFrmselectfskf::btnAddClick(bool payee)
{
    QList<TPartyRow> &rows = payee ? payeeRows_ : payerRows_;
    // This refers into the list, so it may be used only before rows.append(r) below, which can
    // move the elements.
    const TPartyRow &above = rows.last();
    QWidget *panel = payee ? ui->pnlPayee : ui->pnlPayer;
    // Taken before the new row makes the dialog grow, so that keepCentre can put the middle back
    // where it was.
    const QPoint centre = geometry().center();

    TPartyRow r;
    r.row = new QWidget(panel);
    r.row->setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(r.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(above.row->layout()->spacing());
    r.label = new QLabel(above.label->text(), r.row);
    r.label->setMinimumWidth(above.label->minimumWidth());
    r.name = new QLineEdit(r.row);
    r.name->setMinimumWidth(above.name->minimumWidth());
    r.name->setReadOnly(above.name->isReadOnly());
    r.shareLabel = new QLabel(above.shareLabel->text(), r.row);
    r.share = new QLineEdit(QStringLiteral("0"), r.row);
    r.share->setMaximumWidth(above.share->maximumWidth());
    r.updown = new QScrollBar(Qt::Vertical, r.row);
    r.updown->setMaximumSize(above.updown->maximumSize());
    // Inverted, the bar has its minimum at the bottom, so the upper arrow raises the share: one
    // click takes 0 to 10.
    r.updown->setInvertedAppearance(true);
    r.updown->setRange(0, 100);
    r.updown->setSingleStep(10);
    r.updown->setPageStep(10);
    r.updown->setValue(0);
    r.lookup = new QToolButton(r.row);
    r.lookup->setText(above.lookup->text());
    r.addRemove = new QToolButton(r.row);
    r.addRemove->setText(QStringLiteral("X"));
    r.addRemove->setMinimumWidth(above.addRemove->minimumWidth());
    for (QWidget *w : std::initializer_list<QWidget *>{r.label, r.name, r.shareLabel, r.share, r.updown, r.lookup,
                                                      r.addRemove})
        layout->addWidget(w);

    // The buttons know their row itself, not its index: indices shift when a
    // row above is removed.
    QWidget *row = r.row;
    QLineEdit *share = r.share;
    connect(r.updown, &QScrollBar::valueChanged, share, [share](int v) { share->setText(QString::number(v)); });
    connect(r.lookup, &QToolButton::clicked, this, [this, row] { btnLookupClick(row); });
    connect(r.addRemove, &QToolButton::clicked, this, [this, row] { btnRemoveClick(row); });

    rows.append(r);
    panel->layout()->addWidget(row);
    keepCentre(centre);
}

void TFrmselectfskf::btnRemoveClick(QWidget *row)
{
    bool payee = true;
    if (!findRow(row, &payee) || row == ui->rowPayee || row == ui->rowPayer)
        return;
    QList<TPartyRow> &rows = payee ? payeeRows_ : payerRows_;
    const QPoint centre = geometry().center();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].row == row) {
            rows.removeAt(i);
            break;
        }
    }
    // The click comes from a button inside this row, so deleteLater() frees the row only after the
    // handler has returned. Clearing the parent takes it out of the panel's layout now, and
    // keepCentre can shrink the dialog at once.
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
    keepCentre(centre);
}

void TFrmselectfskf::btnLookupClick(QWidget *row)
{
    bool payee = true;
    if (!findRow(row, &payee))
        return;
    if (!frmcheckbox)
        frmcheckbox = new Tfrmcheckbox(this);
    const bool person = frmcheckbox->exec() == QDialog::Accepted;

    // SelectParams is shared between lookups, so both branches set the same fields; a Where left
    // over from an enterprise lookup would otherwise filter the persons.
    SelectParams.ShowTempHouse = 0;
    SelectParams.KeepAddButton = 0;
    if (person) {
        SelectParams.Title = payee ? QStringLiteral("选择收款人") : QStringLiteral("选择付款人");
        SelectParams.TableName = QStringLiteral("BDC_ZRRXXB");
        SelectParams.SearchCaptions = QStringLiteral("证件号,姓名");
        SelectParams.SearchCount = 2;
        SelectParams.Fields = QStringLiteral("ZJH,XM,ZJLXBM");
        SelectParams.Where.clear();
    } else {
        SelectParams.Title = payee ? QStringLiteral("选择收款企业") : QStringLiteral("选择付款企业");
        SelectParams.TableName = QStringLiteral("BDC_SWDJZB");
        SelectParams.SearchCaptions = QStringLiteral("企业名称,地税编码,纳税人识别号");
        SelectParams.SearchCount = 3;
        SelectParams.Fields = QStringLiteral("QYID,QYMC,NSRSBH,DZ,MZHBJ");
        // A second-hand house may be sold by any enterprise.
        SelectParams.Where = payee && InvoiceFormMode != 3 ? QStringLiteral(" (MZHBJ=4 or MZHBJ=2) ") : QString();
    }
    if (!Frmselect)
        Frmselect = new TFrmselect;
    // The condition groups as (person || payee), so only a payer enterprise gets 100102.
    Frmselect->PageId = person || payee ? 100101 : 100102;
    // The row is searched again because the dialogs ran their own event loops and the lists may
    // have changed meanwhile.
    if (ShowSelectForm() != QDialog::Accepted || SelectParams.Result.isEmpty() || !findRow(row))
        return;
    if (person)
        PersonChosen(row, SelectParams.Result);
    else
        EnterpriseChosen(row, SelectParams.Result);
}

void TFrmselectfskf::PersonChosen(QWidget *row, const QString &result)
{
    TPartyRow *r = findRow(row);
    if (!r)
        return;
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    QString name, type, number;
    GetNamedValue(QStringLiteral("XM"), values, name);
    GetNamedValue(QStringLiteral("ZJLXBM"), values, type);
    GetNamedValue(QStringLiteral("ZJH"), values, number);
    r->name->setText(name);
    // Text that is no number becomes 0 here; isPerson() is then false and readEntries treats the
    // row as an enterprise.
    r->ZJLXBM = type.trimmed().toInt();
    r->ZJH = number;
    r->QYNM.clear();
}

void TFrmselectfskf::EnterpriseChosen(QWidget *row, const QString &result)
{
    TPartyRow *r = findRow(row);
    if (!r)
        return;
    const TDynamicString values = SplitString(result, QStringLiteral("|"));
    QString name, key;
    GetNamedValue(QStringLiteral("QYMC"), values, name);
    GetNamedValue(QStringLiteral("QYNM"), values, key);
    r->name->setText(name);
    r->QYNM = key;
    // The row now holds an enterprise; a person chosen before must not win.
    r->ZJLXBM = 0;
    r->ZJH.clear();
}

// Builds one entry per row, in row order, from the record found by the party's key. An error can
// leave entries half filled, so they count only when the result is true.
bool TFrmselectfskf::readEntries(const QList<TPartyRow> &rows, Tjyfinfoarr &entries)
{
    entries.clear();
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        for (const TPartyRow &r : rows) {
            Tjyfinfo e;
            e.mark = r.mark;
            Rate percent;
            ParseSharePercent(r.share->text(), percent);
            e.BL = ShareFractionText(percent);
            if (r.isPerson()) {
                const QString sql = QStringLiteral("select XM from BDC_ZRRXXB where ZJLXBM=:ZJLXBM and ZJH=:ZJH");
                q.SetSQL(QStringLiteral("set names gbk;") + sql);
                q.SetParam(QStringLiteral("ZJLXBM"), r.ZJLXBM);
                q.SetParam(QStringLiteral("ZJH"), r.ZJH);
                // The name in the database wins over the one shown in the row, which serves only
                // when no record is found.
                e.XM = OpenSqlGbk(q, sql, false) > 0 ? q.FieldByName(QStringLiteral("XM")).AsString() : r.name->text();
                e.ZJLXBM = QString::number(r.ZJLXBM);
                e.ZJH = r.ZJH;
            } else {
                const QString sql = QStringLiteral("select QYMC, NSRSBH, DZ from BDC_SWDJZB where QYNM=:QYNM");
                q.SetSQL(QStringLiteral("set names gbk;") + sql);
                q.SetParam(QStringLiteral("QYNM"), r.QYNM);
                e.QYNM = r.QYNM;
                if (OpenSqlGbk(q, sql, false) > 0) {
                    e.QYMC = q.FieldByName(QStringLiteral("QYMC")).AsString();
                    e.NSRSBH = q.FieldByName(QStringLiteral("NSRSBH")).AsString();
                    e.DZ = q.FieldByName(QStringLiteral("DZ")).AsString();
                } else {
                    e.QYMC = r.name->text();
                }
                // A type of "0" marks an enterprise; a person's entry carries another number,
                // since isPerson() requires it.
                e.ZJLXBM = QStringLiteral("0");
            }
            entries.append(e);
        }
        return true;
    } catch (const DbError &error) {
        ShowError(SqlErrorText(error));
        return false;
    }
}

void TFrmselectfskf::btnOKClick()
{
    const QList<TPartyRow> &rows = payeeMode_ ? payeeRows_ : payerRows_;
    // Both lists follow the order of rows, so check.row can index rows when the focus is set.
    QStringList names, shares;
    for (const TPartyRow &r : rows) {
        names.append(r.name->text());
        shares.append(r.share->text());
    }
    const TShareCheck check = CheckPartyShares(!payeeMode_, names, shares);
    if (!check.ok) {
        ShowInfo(check.message);
        const TPartyRow &r = rows.at(check.row);
        (check.onName ? r.name : r.share)->setFocus();
        return;
    }
    // A local array keeps the global one unchanged after a database error; the dialog then stays
    // open for another try.
    Tjyfinfoarr entries;
    if (!readEntries(rows, entries))
        return;
    (payeeMode_ ? InvoicePayees : InvoicePayers) = entries;
    accept();
}

void TFrmselectfskf::btnExitClick()
{
    reject();
}
