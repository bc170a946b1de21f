/*
 * Replaces existing houses by new ones on a form with two grids. One grid shows the source houses,
 * reread from the database by SourceKeys; the other holds drafts that live only in its cells until
 * they are saved. Starting a split or a merge copies a source row into the drafts, unlocks them
 * and switches off the buttons that no longer fit. Name lists laid over the draft cells write
 * names, which btnsaveClick turns into codes, checks and passes with the source keys to
 * SaveSplitMerge. Cancelling empties both grids.
 */
#include "tfrmfccb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QTableWidget>

#include "datamodule.h"
#include "dictionary.h"
#include "gridrows.h"
#include "gridcells.h"
#include "housesplit.h"
#include "messages.h"
#include "publicfunctions.h"
#include "registrationform.h"
#include "tfrmselect.h"
#include "ui_tfrmfccb.h"

Tfrmfccb *frmfccb = nullptr;

namespace {

// the columns of both grids
enum Column { ColDZ, ColFH, ColFCLX, ColJZMJ, ColBDCXMMC };
// Column, kCaptions, kFields and the values in appendNewRow share one order, so a column moved in
// one of them must move in all four.
const QStringList kCaptions{QStringLiteral("地址"), QStringLiteral("房号"), QStringLiteral("房产类型"),
                            QStringLiteral("面积"), QStringLiteral("不动产项目")};
const QStringList kFields{QStringLiteral("DZ"), QStringLiteral("FH"), QStringLiteral("FCLX"), QStringLiteral("JZMJ"),
                          QStringLiteral("BDCXMMC")};

// The two boxes run parallel: a name found at index 2 of names has its code at index 2 of codes.
// An unknown name or an empty code gives a null QVariant, not an empty string.
QVariant codeOf(QComboBox *names, QComboBox *codes, const QString &name)
{
    const int index = ComboIndexOf(names, name);
    const QString code = index >= 0 ? codes->itemText(index) : QString();
    return code.isEmpty() ? QVariant() : QVariant(code);
}

}  // namespace

Tfrmfccb::Tfrmfccb(QWidget *parent) : QWidget(parent), ui(new Ui::Tfrmfccb)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->btnxz, &QPushButton::clicked, this, &Tfrmfccb::btnxzClick);
    connect(ui->btncf, &QPushButton::clicked, this, &Tfrmfccb::btncfClick);
    connect(ui->btnhb, &QPushButton::clicked, this, &Tfrmfccb::btnhbClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &Tfrmfccb::btnsaveClick);
    connect(ui->btncan, &QPushButton::clicked, this, &Tfrmfccb::btncanClick);
    connect(ui->btnquit, &QPushButton::clicked, this, [this] { CloseFormWindow(this); });
    ui->dbgrdhyfc->setSelectionBehavior(QAbstractItemView::SelectRows);
    QTableWidget *grid = ui->dbgrdhxfc;
    grid->setColumnCount(int(kCaptions.size()));
    grid->setHorizontalHeaderLabels(kCaptions);
    grid->installEventFilter(this);
    // The new houses come from the split and merge, not from the grid's keys.
    TGridRows::Attach(grid, TGridRows::Rows::NoAppend, {});
    // The three lists are laid over the cell of their column while it is current.
    for (QComboBox *c : {ui->cbbfclx, ui->cbbdz, ui->cbbbdcxm}) {
        // visualItemRect answers in viewport coordinates, so as children of the viewport the lists
        // can take that rectangle unchanged.
        c->setParent(grid->viewport());
        c->hide();
        c->installEventFilter(this);
        // activated fires on a choice by the user and not on setCurrentIndex, so placing a list
        // over a cell does not write to it.
        connect(c, &QComboBox::activated, this, [this, c](int) {
            QTableWidget *g = ui->dbgrdhxfc;
            if (QTableWidgetItem *item = g->currentItem(); item && comboForColumn(g->currentColumn()) == c)
                item->setText(c->currentText());
        });
    }
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int previousRow, int) {
                // placeCellCombo may return early and leave the list of the current column where
                // it was, so a change of row hides all three first.
                if (row != previousRow)
                    hideCellCombos();
                placeCellCombo(row, column);
            });
}

Tfrmfccb::~Tfrmfccb()
{
    // By now the pointer may already belong to a newer form, which must keep it.
    if (frmfccb == this)
        frmfccb = nullptr;
    delete ui;
}

QWidget *Tfrmfccb::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

QTableWidget *Tfrmfccb::SourceGrid() const
{
    return ui->dbgrdhyfc;
}

QTableWidget *Tfrmfccb::NewHouseGrid() const
{
    return ui->dbgrdhxfc;
}

// Show events come again whenever the form is hidden and shown; without shown_ each would run
// FormShow and throw away the chosen houses and the drafts.
void Tfrmfccb::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrmfccb::FormShow()
{
    SourceKeys.clear();
    ui->dbgrdhxfc->setRowCount(0);
    FillCodeNameCombos(QStringLiteral("BM_FCLX"), QStringLiteral("FCLX"), QStringLiteral("FCLXBM"),
                       QStringLiteral("FCLXBM"), ui->cbbfclx, ui->cbbfclxbm, false);
    FillCodeNameCombos(QStringLiteral("BDC_BDCXMDJB"), QStringLiteral("BDCXMMC"), QStringLiteral("BDCXMNM"),
                       QStringLiteral("BDCXMMC"), ui->cbbbdcxm, ui->cbbbdcxmNM, false);
    FillCodeNameCombos(QStringLiteral("BM_DZ"), QStringLiteral("DZ"), QStringLiteral("DZBM"), QStringLiteral("DZ"),
                       ui->cbbdz, ui->cbbdzbm, false);
    openSources();
}

// Rebuilds the source grid from SourceKeys, so callers change the list first and then call this. A
// database error is reported here and not passed on; the caller carries on.
void Tfrmfccb::openSources()
{
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    try {
        query.SetSQL(QStringLiteral("set names gbk;") + SourceHousesSql(SourceKeys));
        query.Open();
        FillGrid(ui->dbgrdhyfc, query, kCaptions, kFields, {});
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmfccb::btnxzClick()
{
    SelectParams.Title = QStringLiteral("房产列表");
    SelectParams.TableName = QStringLiteral("BDC_FCDJB");
    SelectParams.SearchCaptions = QStringLiteral("房产类型,房号,地址,不动产项目");
    SelectParams.SearchCount = 4;
    SelectParams.Fields = QStringLiteral("DZBM,FCLXBM,FH,JZMJ,BDCXMNM");
    SelectParams.ShowTempHouse = 0;
    SelectParams.Where = SplitSourceWhere(SourceKeys);
    // The dialog is made on first use and kept, so its page is set again for each opening.
    if (!Frmselect)
        Frmselect = new TFrmselect;
    Frmselect->PageId = 0;
    if (ShowSelectForm() == QDialog::Accepted)
        SourceChosen(SelectParams.Result);
}

// The result is one row of named fields parted by "|", of which FCNM alone is kept. A blank key
// adds nothing, but the grid is still reread.
void Tfrmfccb::SourceChosen(const QString &result)
{
    QString key;
    GetNamedValue(QStringLiteral("FCNM"), SplitString(result, QStringLiteral("|")), key);
    key = key.trimmed();
    if (!key.isEmpty())
        SourceKeys << key;
    openSources();
}

// Copies address, type and project of a source row and sets number and area to "0". A source with
// number 301 and area 120 thus gives a draft with 0 and 0. A missing source cell counts as empty
// text.
void Tfrmfccb::appendNewRow(int sourceRow)
{
    QTableWidget *src = ui->dbgrdhyfc;
    QTableWidget *grid = ui->dbgrdhxfc;
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto text = [src, sourceRow](int column) {
        const QTableWidgetItem *item = src->item(sourceRow, column);
        return item ? item->text() : QString();
    };
    const QStringList values{text(ColDZ), QStringLiteral("0"), text(ColFCLX), QStringLiteral("0"), text(ColBDCXMMC)};
    for (int c = 0; c < values.size(); ++c) {
        auto *item = new QTableWidgetItem(values.at(c));
        if (c != ColFH && c != ColJZMJ)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);  // chosen from the lists only
        grid->setItem(row, c, item);
    }
}

// The edit triggers govern typing in the cells, editable_ governs the lists in placeCellCombo;
// both have to change together.
void Tfrmfccb::setNewGridEditable(bool editable)
{
    editable_ = editable;
    ui->dbgrdhxfc->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

void Tfrmfccb::btncfClick()
{
    // The chosen keys and the rows loaded for them must both number one, so a key that the query
    // finds no house for stops the split too.
    if (SourceKeys.size() != 1 || ui->dbgrdhyfc->rowCount() != 1) {
        ShowWarning(QStringLiteral("只能对一个房产做拆分操作！"));
        return;
    }
    appendNewRow(0);
    // The first click makes two drafts, since a split needs at least two; later clicks add one
    // each: 0, 2, 3, 4.
    if (ui->dbgrdhxfc->rowCount() == 1)
        appendNewRow(0);
    ui->btnhb->setEnabled(false);
    ui->btnxz->setEnabled(false);
    setNewGridEditable(true);
}

void Tfrmfccb::btnhbClick()
{
    if (ui->dbgrdhyfc->rowCount() < 2) {
        ShowWarning(QStringLiteral("只能对多个房产做合并操作！"));
        return;
    }
    // currentRow is -1 while no row is current; the first source then serves as the pattern.
    appendNewRow(qMax(0, ui->dbgrdhyfc->currentRow()));
    ui->btnhb->setEnabled(false);
    ui->btncf->setEnabled(false);
    ui->btnxz->setEnabled(false);
    setNewGridEditable(true);
}

void Tfrmfccb::btnsaveClick()
{
    QTableWidget *grid = ui->dbgrdhxfc;
    if (grid->rowCount() == 0)
        return;
    hideCellCombos();
    QList<NewHouse> houses;
    for (int r = 0; r < grid->rowCount(); ++r) {
        auto text = [grid, r](int column) {
            const QTableWidgetItem *item = grid->item(r, column);
            return item ? item->text() : QString();
        };
        NewHouse h;
        h.DZ = text(ColDZ);
        h.FH = text(ColFH);
        h.FCLX = text(ColFCLX);
        h.JZMJ = text(ColJZMJ);
        h.BDCXMMC = text(ColBDCXMMC);
        h.DZBM = codeOf(ui->cbbdz, ui->cbbdzbm, h.DZ);
        h.FCLXBM = codeOf(ui->cbbfclx, ui->cbbfclxbm, h.FCLX);
        h.BDCXMNM = codeOf(ui->cbbbdcxm, ui->cbbbdcxmNM, h.BDCXMMC);
        houses << h;
    }
    QString warning = CheckNewHouseEntries(houses);
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    try {
        // The number check needs the database and runs only once the entries have passed; the
        // first warning ends the save with the drafts untouched.
        if (warning.isEmpty())
            warning = CheckNewHouseNumbers(query, houses);
        if (!warning.isEmpty()) {
            ShowWarning(warning);
            return;
        }
        // sources in the order of the source list
        QStringList sources;
        TMySQLQuery list(&DM->mysqlsrvrSelect);
        list.SetSQL(SourceHousesSql(SourceKeys));
        list.Open();
        for (list.First(); !list.Eof(); list.Next())
            sources << list.FieldByName(QStringLiteral("FCNM")).AsString();
        SaveSplitMerge(query, sources, houses);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    ShowInfo(QStringLiteral("保存成功！"));
    // Keeps the drafts just stored from being saved a second time.
    for (QWidget *b : {static_cast<QWidget *>(ui->btnxz), static_cast<QWidget *>(ui->btncf),
                       static_cast<QWidget *>(ui->btnhb), static_cast<QWidget *>(ui->btnsave)})
        b->setEnabled(false);
}

void Tfrmfccb::btncanClick()
{
    if (ui->dbgrdhyfc->rowCount() == 0 || !ConfirmYesNo(QStringLiteral("是否确认放弃！")))
        return;
    SourceKeys.clear();
    openSources();
    // The lists belong to the viewport and not to the rows, so removing the rows would not take
    // them away.
    hideCellCombos();
    ui->dbgrdhxfc->setRowCount(0);
    setNewGridEditable(false);
    for (QWidget *b : {static_cast<QWidget *>(ui->btnxz), static_cast<QWidget *>(ui->btncf),
                       static_cast<QWidget *>(ui->btnhb)})
        b->setEnabled(true);
}

// Gives null for the number and area columns, which are typed, and for -1 when no cell is current.
QComboBox *Tfrmfccb::comboForColumn(int column) const
{
    switch (column) {
    case ColFCLX: return ui->cbbfclx;
    case ColDZ: return ui->cbbdz;
    case ColBDCXMMC: return ui->cbbbdcxm;
    default: return nullptr;
    }
}

void Tfrmfccb::hideCellCombos()
{
    for (QComboBox *c : {ui->cbbfclx, ui->cbbdz, ui->cbbbdcxm})
        c->hide();
}

void Tfrmfccb::placeCellCombo(int row, int column)
{
    for (QComboBox *c : {ui->cbbfclx, ui->cbbdz, ui->cbbbdcxm})
        if (c != comboForColumn(column))
            c->hide();
    QComboBox *combo = comboForColumn(column);
    QTableWidgetItem *item = row >= 0 ? ui->dbgrdhxfc->item(row, column) : nullptr;
    if (!editable_ || !combo || !item)
        return;
    combo->setGeometry(ui->dbgrdhxfc->visualItemRect(item));
    // A name that is not in the list gives a negative index: the list shows blank and the cell
    // keeps its text until something is chosen.
    combo->setCurrentIndex(ComboIndexOf(combo, item->text()));
    combo->show();
    combo->raise();
}

void Tfrmfccb::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    // the menu may make the form again right away, before this one is gone
    if (frmfccb == this)
        frmfccb = nullptr;
}

bool Tfrmfccb::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgrdhxfc) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // rows are chosen with the mouse
            if (key == Qt::Key_Tab || key == Qt::Key_Up || key == Qt::Key_Down)
                return true;
        } else if (event->type() == QEvent::FocusOut && !ui->dbgrdhxfc->isAncestorOf(QApplication::focusWidget())) {
            // Focus that went to a child of the grid, such as a list or a cell editor, does not
            // get here, or the list would vanish on being clicked.
            hideCellCombos();
        }
    } else if (event->type() == QEvent::FocusOut && qobject_cast<QComboBox *>(watched)) {
        static_cast<QWidget *>(watched)->hide();
    }
    return QWidget::eventFilter(watched, event);
}
