/*
 * Edits the owners of one house with their shares, a price and a disposal method, and stores them
 * together as one set. rows_ keeps the widgets of each row beside the hidden keys of the picked
 * owner, and a row is addressed by its position in that list. The caller sets the public fields
 * first, because the first show event fills the form from them. Picking an owner runs through two
 * modal dialogs and the shared SelectParams; saving checks the entries and passes an OwnerSet to
 * SaveOwnerSet. A database error is shown in a message and leaves the dialog open.
 */
#include "tfrmesfcqbl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "datamodule.h"
#include "dictionary.h"
#include "messages.h"
#include "money.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "texthelpers.h"
#include "tfrmcheckbox.h"
#include "tfrmselect.h"
#include "ui_tfrmesfcqbl.h"

TFrmesfcqbl *Frmesfcqbl = nullptr;

namespace {
constexpr int kRowStep = 22;
}

TFrmesfcqbl::TFrmesfcqbl(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmesfcqbl)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    // Row 0 uses the designer's widgets and is the first pattern for the geometry and captions
    // that AddOwnerRow copies. Its last button is the "+", so there is nothing on it that removes
    // the row.
    OwnerRow first{ui->lblcqr, ui->edtcqr, ui->lblbl, ui->edtbl, ui->UpDown1, ui->btnfkfcx, ui->btn4, {}, {}, {}};
    rows_.append(first);
    wireRow(rows_.last());
    connect(ui->btn4, &QToolButton::clicked, this, &TFrmesfcqbl::btn4Click);
    connect(ui->btnsave, &QPushButton::clicked, this, &TFrmesfcqbl::btnsaveClick);
    connect(ui->btnquit, &QPushButton::clicked, this, &TFrmesfcqbl::btnquitClick);
    ui->edtjg->installEventFilter(this);
}

TFrmesfcqbl::~TFrmesfcqbl()
{
    // Cleared only while it points at this dialog, so destroying one instance does not drop the
    // pointer to another.
    if (Frmesfcqbl == this)
        Frmesfcqbl = nullptr;
    delete ui;
}

QWidget *TFrmesfcqbl::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

// For a row out of range value() returns a value-initialised OwnerRow, so the result is nullptr.
// ShareEdit and RowButton work the same way.
QLineEdit *TFrmesfcqbl::NameEdit(int row) const
{
    return rows_.value(row).name;
}

QLineEdit *TFrmesfcqbl::ShareEdit(int row) const
{
    return rows_.value(row).share;
}

QToolButton *TFrmesfcqbl::RowButton(int row) const
{
    return rows_.value(row).button;
}

void TFrmesfcqbl::wireRow(OwnerRow &row)
{
    // The lambdas below capture widget pointers, not the row reference: the elements of rows_ move
    // when the list grows or shrinks, the widgets do not.
    QLineEdit *share = row.share;
    QSpinBox *upDown = row.upDown;
    upDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    upDown->setRange(0, 100);
    upDown->setSingleStep(10);
    // The arrows step the share; the edit may hold any text until the save checks it.
    if (auto *inner = upDown->findChild<QLineEdit *>())
        inner->setVisible(false);
    connect(upDown, &QSpinBox::valueChanged, share, [share](int value) {
        if (share->text() != QString::number(value))
            share->setText(QString::number(value));
    });
    connect(share, &QLineEdit::textChanged, upDown, [upDown](const QString &text) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (ok && value != upDown->value()) {
            // Without the blocker valueChanged would write the number back while the user is
            // typing: "050" would become "50", and "150", which the spin box clamps to 100, would
            // be replaced by "100".
            const QSignalBlocker block(upDown);
            upDown->setValue(value);
        }
    });
    QToolButton *pick = row.pick;
    // The row number is looked up at the click, since removing a row shifts the numbers of those
    // below it.
    connect(pick, &QToolButton::clicked, this, [this, pick] {
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i].pick == pick)
                btnfkfcxClick(i);
    });
}

void TFrmesfcqbl::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A window can receive further show events, for example when it is restored. A second FormShow
    // would add rows again: with three stored owners, two more each time.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TFrmesfcqbl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtjg && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Only keys that yield a printable character are judged, so Backspace and the arrow keys
        // pass. The minus is refused before FilterNumberKey is asked.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const QChar c = text.at(0);
            if (c == QLatin1Char('-') || FilterNumberKey(ui->edtjg, 2, c).isNull())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Makes room for one row more or less. With a delta of 22 the window grows by 22 and moves up by
// 11, so its middle stays in place; a delta of -22 undoes both.
void TFrmesfcqbl::resizeBy(int delta)
{
    ui->pnlcqr->resize(ui->pnlcqr->width(), ui->pnlcqr->height() + delta);
    ui->pnlbottom->move(ui->pnlbottom->x(), ui->pnlbottom->y() + delta);
    setFixedSize(width(), height() + delta);
    move(x(), y() - delta / 2);
}

void TFrmesfcqbl::FormShow()
{
    // The names in cbbczfs and the codes in cbbczfsBM are used as parallel lists: one index must
    // mean the same entry in both, here and in btnsaveClick.
    FillCodeNameCombos(QStringLiteral("BM_HDFS"), QStringLiteral("HDFS"), QStringLiteral("HDFSBM"),
                       QStringLiteral("HDFS"), ui->cbbczfs, ui->cbbczfsBM, false,
                       QStringLiteral("where (HDFSBM div 100) in (1,2,3) and QYBJ=1 "));
    // No preselection, so btnsaveClick can tell that nothing was chosen.
    ui->cbbczfs->setCurrentIndex(-1);
    ui->edtjg->clear();
    ui->edtfh->setText(HouseNo);
    if (EditMode != 2)
        return;
    try {
        const auto server = OpenOwnConnection();
        TMySQLQuery q(server.get());
        const OwnerSetRows set = ReadOwnerSet(q, HouseKey, ChangeDate);
        // Row 0 already exists, so three stored owners need only two added rows.
        for (int i = 0; i < set.owners.size(); ++i) {
            if (i > 0)
                AddOwnerRow();
            SetOwner(i, set.owners[i]);
        }
        if (!set.owners.isEmpty()) {
            ui->edtjg->setText(set.price);
            for (int i = 0; i < ui->cbbczfsBM->count(); ++i)
                if (ui->cbbczfsBM->itemText(i) == set.disposalCode)
                    ui->cbbczfs->setCurrentIndex(i);
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void TFrmesfcqbl::btn4Click()
{
    AddOwnerRow();
}

void TFrmesfcqbl::AddOwnerRow()
{
    // This reference points into rows_ and must not be used after the append at the end of the
    // method.
    const OwnerRow &last = rows_.last();
    QWidget *panel = ui->pnlcqr;
    resizeBy(kRowStep);
    auto place = [](QWidget *w, const QWidget *like) {
        w->setGeometry(like->x(), like->y() + kRowStep, like->width(), like->height());
        // A child created after its parent was shown stays hidden until it is shown itself.
        w->show();
    };
    OwnerRow row{new QLabel(last.ownerLabel->text(), panel), new QLineEdit(panel),
                 new QLabel(last.shareLabel->text(), panel), new QLineEdit(panel), new QSpinBox(panel),
                 new QToolButton(panel), new QToolButton(panel), {}, {}, {}};
    place(row.ownerLabel, last.ownerLabel);
    place(row.name, last.name);
    row.name->setReadOnly(true);
    place(row.shareLabel, last.shareLabel);
    place(row.share, last.share);
    // Agrees with the new spin box, which starts at 0, before wireRow links the two.
    row.share->setText(QStringLiteral("0"));
    place(row.upDown, last.upDown);
    place(row.pick, last.pick);
    row.pick->setText(QStringLiteral("..."));
    place(row.button, last.button);
    row.button->setText(QStringLiteral("X"));
    QToolButton *button = row.button;
    connect(button, &QToolButton::clicked, this, [this, button] {
        // Row 0 is left out of the search. The return is needed because the list has just changed
        // under the loop.
        for (int i = 1; i < rows_.size(); ++i)
            if (rows_[i].button == button) {
                RemoveOwnerRow(i);
                return;
            }
    });
    rows_.append(row);
    wireRow(rows_.last());
}

void TFrmesfcqbl::RemoveOwnerRow(int row)
{
    if (row < 1 || row >= rows_.size())
        return;
    const OwnerRow gone = rows_.takeAt(row);
    // Removed from the list first: the buttons of the rows below answer by row.
    for (QWidget *w : std::initializer_list<QWidget *>{gone.ownerLabel, gone.name, gone.shareLabel, gone.share,
                                                       gone.upDown, gone.pick, gone.button}) {
        w->hide();
        // The call usually comes from the clicked signal of one of these widgets, so deleting it
        // at once would destroy the sender while it is still emitting.
        w->deleteLater();
    }
    // After the removal, index row is the one that followed: taking row 1 out of four leaves the
    // former rows 2 and 3 as 1 and 2, each moved up one step.
    for (int i = row; i < rows_.size(); ++i)
        for (QWidget *w : std::initializer_list<QWidget *>{rows_[i].ownerLabel, rows_[i].name, rows_[i].shareLabel,
                                                           rows_[i].share, rows_[i].upDown, rows_[i].pick,
                                                           rows_[i].button})
            w->move(w->x(), w->y() - kRowStep);
    resizeBy(-kRowStep);
}

// Shares are handed over as typed, not as numbers; judging them is left to CheckOwnerShares. The
// order is that of rows_.
QList<OwnerEntry> TFrmesfcqbl::Owners() const
{
    QList<OwnerEntry> owners;
    for (const OwnerRow &r : rows_)
        owners.append({r.name->text(), r.share->text(), r.QYNM, r.ZJLXBM, r.ZJH});
    return owners;
}

// Overwrites an existing row and ignores a number out of range, so a caller adds the row first.
// Setting the share text also moves the spin box through wireRow.
void TFrmesfcqbl::SetOwner(int row, const OwnerEntry &owner)
{
    if (row < 0 || row >= rows_.size())
        return;
    OwnerRow &r = rows_[row];
    r.name->setText(owner.name);
    r.share->setText(owner.share);
    r.QYNM = owner.QYNM;
    r.ZJLXBM = owner.ZJLXBM;
    r.ZJH = owner.ZJH;
}

// Builds the condition for the selection dialog from the owners already listed; btnfkfcxClick
// passes kind 2 for persons and 1 for enterprises.
QString TFrmesfcqbl::ExcludeListed(int kind)
{
    return ExcludeListedOwners(Owners(), kind, DM->mysqlsrvrSelect);
}

void TFrmesfcqbl::btnfkfcxClick(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    if (!frmcheckbox)
        frmcheckbox = new Tfrmcheckbox(this);
    // Accepted stands for a person, any other result for an enterprise.
    const bool person = frmcheckbox->exec() == QDialog::Accepted;
    QString where;
    try {
        where = ExcludeListed(person ? 2 : 1);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    if (person) {
        SelectParams.Title = QStringLiteral("选择产权人");
        SelectParams.TableName = QStringLiteral("BDC_ZRRXXB");
        SelectParams.SearchCaptions = QStringLiteral("证件号,姓名");
        SelectParams.SearchCount = 2;
        SelectParams.Fields = QStringLiteral("ZJH,XM,ZJLXBM");
    } else {
        SelectParams.Title = QStringLiteral("选择产权企业");
        SelectParams.TableName = QStringLiteral("BDC_SWDJZB");
        SelectParams.SearchCaptions = QStringLiteral("企业名称,地税编码,纳税人识别号");
        SelectParams.SearchCount = 3;
        SelectParams.Fields = QStringLiteral("QYID,QYMC,NSRSBH,DZ");
    }
    SelectParams.Where = where;
    SelectParams.ShowTempHouse = 0;
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = 0;
    const int result = ShowSelectForm();
    // SelectParams is shared, so the condition built for these owners must not remain for the next
    // selection, even when this one was cancelled.
    SelectParams.Where.clear();
    if (result != QDialog::Accepted || SelectParams.Result.isEmpty())
        return;
    const TDynamicString chosen = SplitString(SelectParams.Result, QStringLiteral("|"));
    auto value = [&chosen](const char *name) {
        QString v;
        GetNamedValue(QString::fromLatin1(name), chosen, v);
        return v;
    };
    OwnerRow &r = rows_[row];
    if (person) {
        // The keys of the other kind are reset in both branches, so a row changed from enterprise
        // to person keeps no enterprise key, and the reverse. The share stays as it was.
        r.QYNM = QStringLiteral("0");
        r.name->setText(value("XM"));
        r.ZJLXBM = value("ZJLXBM");
        r.ZJH = value("ZJH");
    } else {
        r.ZJLXBM = QStringLiteral("0");
        r.ZJH.clear();
        r.name->setText(value("QYMC"));
        r.QYNM = value("QYNM");
    }
}

bool TFrmesfcqbl::CheckShares()
{
    const ShareCheck check = CheckOwnerShares(Owners());
    if (check.message.isEmpty())
        return true;
    ShowInfo(check.message);
    // A negative row means that the message concerns no single row; otherwise it indexes rows_
    // directly, as Owners() keeps the order.
    if (check.row >= 0) {
        QLineEdit *edit = check.field == ShareCheck::Field::Name ? rows_[check.row].name : rows_[check.row].share;
        edit->setFocus();
    }
    return false;
}

void TFrmesfcqbl::btnsaveClick()
{
    if (!CheckShares())
        return;
    Money price;
    // The parsed amount serves only as a check; the set receives the trimmed text.
    if (ui->edtjg->text().trimmed().isEmpty() || !Money::tryParse(ui->edtjg->text(), price)) {
        ShowInfo(QStringLiteral("金额不能为空！"));
        ui->edtjg->setFocus();
        return;
    }
    if (ui->cbbczfs->currentIndex() < 0) {
        ShowInfo(QStringLiteral("请选择处置方式！"));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认保存数据?")))
        return;
    OwnerSet set;
    set.mode = EditMode;
    set.houseKey = HouseKey;
    set.changeDate = ChangeDate;
    set.disposalCode = ui->cbbczfsBM->itemText(ui->cbbczfs->currentIndex());
    set.price = ui->edtjg->text().trimmed();
    // The keys of each owner travel with name and share, so the set needs nothing further from the
    // widgets.
    set.owners = Owners();
    try {
        const auto server = OpenOwnConnection();
        TMySQLQuery q(server.get());
        SaveOwnerSet(q, set);
    } catch (const DbError &e) {
        // The save was rolled back; the entries stay for another try.
        ShowError(SqlErrorText(e));
        return;
    }
    ShowInfo(QStringLiteral("保存成功！"));
    accept();
}

void TFrmesfcqbl::btnquitClick()
{
    reject();
}
