/*
 * Lets the user list, edit, add and cancel the houses of one project through a grid and a detail
 * panel. SetProject loads the rows into ds1_, and a click on a row fills the panel and puts that
 * row in edit state. The text, combo and date handlers write to the current row only while
 * editing() is true and showing_ is false, the flag that marks the panel being filled by code.
 * Such edits stay pending in ds1_ until SaveHouses writes them together. Switching the house use
 * and changing the owners go to the database at once, and the rows are then loaded again.
 */
#include "housestab.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>

#include "datamodule.h"
#include "datasetgrid.h"
#include "dictionary.h"
#include "globals.h"
#include "housesave.h"
#include "messages.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "servertime.h"
#include "tepdatetimepickerfornull.h"
#include "tfrmdzbmxz.h"
#include "tfrmesfcqbl.h"
#include "ui_housestab.h"

namespace {

// Each name combo has a twin holding the codes in the same order, so the index found in the twin
// selects the matching name. With codes 10, 20, 30 the code "20" gives 1. An unknown code gives
// -1, which as a current index shows no selection.
int comboIndexOfCode(QComboBox *codes, const QString &code)
{
    for (int i = 0; i < codes->count(); ++i)
        if (codes->itemText(i) == code)
            return i;
    return -1;
}

}  // namespace

// Gives the address and type columns their code-to-text lists. It can be called again after the
// code tables change, because each list is emptied before it is filled. False means the lists
// could not be loaded; the grid is then not refreshed and no message is shown.
bool FillHouseGridPickLists(TDataSetGrid *grid)
{
    if (!grid || grid->Columns.size() < 3 || !DM)
        return false;
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        // Both lists are appended to in the same pass, so entry i of KeyList belongs to entry i of
        // PickList.
        auto fill = [&q](TDataSetGridColumn &column, const QString &sql, const char *key, const char *pick) {
            column.KeyList.clear();
            column.PickList.clear();
            q.Close();
            q.SetSQL(sql);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                column.KeyList.append(q.FieldByName(QString::fromLatin1(key)).AsString());
                column.PickList.append(q.FieldByName(QString::fromLatin1(pick)).AsString());
            }
        };
        // Columns are addressed by position: 0 is DZBM and 2 is FCLXBM in the order set by the
        // constructor. Reordering the columns there means changing these indexes too.
        fill(grid->Columns[0], QStringLiteral("SELECT DZBM,DZ FROM BM_DZ order by DZBM"), "DZBM", "DZ");
        fill(grid->Columns[2], QStringLiteral("SELECT FCLXBM,FCLX FROM BM_FCLX ORDER BY FCLXBM"), "FCLXBM", "FCLX");
    } catch (const DbError &) {
        return false;
    }
    grid->Refresh();
    return true;
}

THousesTab::THousesTab(QWidget *parent) : QWidget(parent), ui(new Ui::THousesTab)
{
    ui->setupUi(this);
    ds1_.TableName = QStringLiteral("BDC_FCDJB");
    ds1_.KeyFields = {QStringLiteral("FCNM")};
    ui->dbgrdhfc->Columns = {{QStringLiteral("DZBM"), QStringLiteral("房屋座落"), {}, {}},
                             {QStringLiteral("FH"), QStringLiteral("房号"), {}, {}},
                             {QStringLiteral("FCLXBM"), QStringLiteral("房产类型"), {}, {}}};
    ui->dbgrdhfc->SetDataSet(&ds1_);
    FillHouseGridPickLists(ui->dbgrdhfc);
    // The combos are filled before any signal is connected, so filling them runs none of the
    // change handlers.
    FillCodeNameCombosSilent(QStringLiteral("BM_FCLX"), QStringLiteral("FCLX"), QStringLiteral("FCLXBM"),
                             QStringLiteral("FCLXBM"), ui->cbbfclx, ui->cbbfclxBM, false);
    FillCodeNameCombosSilent(QStringLiteral("BM_DZ"), QStringLiteral("DZ"), QStringLiteral("DZBM"),
                             QStringLiteral("DZBM"), ui->cbbfwzl, ui->cbbfwzlBM, false);
    FillCodeNameCombosSilent(QStringLiteral("BM_HDFS"), QStringLiteral("HDFS"), QStringLiteral("HDFSBM"),
                             QStringLiteral("HDFSBM"), ui->cbbczfs, ui->cbbczfsBM, true);
    FillCodeNameCombosSilent(QStringLiteral("BM_FCLX"), QStringLiteral("FCLX"), QStringLiteral("FCLXBM"),
                             QStringLiteral("FCLXBM"), ui->cbbfclx_cx, ui->cbbfclx_cxBM, true);
    ui->cbbfclx->setCurrentIndex(-1);

    // A click on another row can arrive here after currentRowChanged has already moved the
    // dataset; goToRow then sees the same record number and does nothing. Grid rows count from 0
    // and records from 1, hence the + 1.
    connect(ui->dbgrdhfc, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        goToRow(index.row() + 1);
        dbgrdhfcCellClick();
    });
    // Moving by keyboard changes the current record but does not refill the panel or start an
    // edit; that takes a click.
    connect(ui->dbgrdhfc->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    goToRow(current.row() + 1);
            });
    connect(ui->edtfh, &QLineEdit::editingFinished, this, &THousesTab::edtfhExit);
    connect(ui->edtfcjzmj, &QLineEdit::editingFinished, this, &THousesTab::edtfcjzmjExit);
    connect(ui->cbbfclx, &QComboBox::currentIndexChanged, this, [this] { cbbfclxChange(); });
    connect(ui->cbbfwzl, &QComboBox::currentIndexChanged, this, [this] { cbbfwzlChange(); });
    connect(ui->btn5, &QToolButton::clicked, this, &THousesTab::btn5Click);
    connect(ui->dtpffczxsj, &TepDateTimePickerForNull::checkedChanged, this, &THousesTab::dtpffczxsjChange);
    connect(ui->dtpffczxsj, &QDateEdit::dateChanged, this, &THousesTab::dtpffczxsjChange);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &THousesTab::SpeedButton1Click);
    connect(ui->btn11, &QPushButton::clicked, this, &THousesTab::btn11Click);
    connect(ui->lv1, &QTreeWidget::itemDoubleClicked, this, [this] { lv1DblClick(); });
    connect(ui->lv1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        QAction *add = menu.addAction(QStringLiteral("新增"));
        add->setObjectName(QStringLiteral("N1"));
        if (menu.exec(ui->lv1->viewport()->mapToGlobal(pos)) == add)
            N1Click();
    });
    ui->edtfh->installEventFilter(this);
    ui->edtfcjzmj->installEventFilter(this);
    ui->cbbczfs->installEventFilter(this);
}

THousesTab::~THousesTab()
{
    delete ui;
}

TDataSetGrid *THousesTab::Grid() const
{
    return ui->dbgrdhfc;
}

// Finds a child widget by its object name; the result is null when there is none.
QWidget *THousesTab::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

// Filters key presses for the three watched controls. Returning true swallows the key, so the
// control does not see it.
bool THousesTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == ui->cbbczfs)
        return true;  // the disposal mode is shown, never chosen here
    // Enter acts like Tab. The loss of focus makes the line edit emit editingFinished, and that is
    // what stores the typed value in the row.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        focusNextChild();
        return true;
    }
    // Keys without text, such as the arrows, pass through. A minus sign is refused before the
    // number filter is asked, so no negative area can be typed.
    if (watched == ui->edtfcjzmj && !key->text().isEmpty()) {
        const QChar c = key->text().at(0);
        if (c == QLatin1Char('-') || FilterNumberKey(ui->edtfcjzmj, 4, c).isNull())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Loads the rows again and returns to the given house by its key, since record numbers may shift.
// If the key is gone, the last row stays current. SetRecNo is used instead of goToRow, so no type
// or location is carried over on the way.
void THousesTab::reloadAt(const QString &fcnm)
{
    reload();
    for (int r = 1; r <= ds1_.RecordCount(); ++r) {
        ds1_.SetRecNo(r);
        if (ds1_.FieldString(QStringLiteral("FCNM")) == fcnm)
            break;
    }
    ui->dbgrdhfc->Refresh();
}

void THousesTab::setSaveEnabled(bool enabled)
{
    saveEnabled_ = enabled;
    emit SaveEnabledChanged(enabled);
}

// True between the start of an edit or insert and its Post or Cancel; the field handlers rely on
// it to know that a row may be written.
bool THousesTab::editing() const
{
    return open_ && ds1_.GetState() != TClientDataSet::State::Browse;
}

// Asking has a side effect: a row still being edited is posted first, so that its values are
// counted among the changes.
bool THousesTab::HasPendingChanges()
{
    if (!open_)
        return false;
    if (ds1_.GetState() != TClientDataSet::State::Browse)
        ds1_.Post();  // an unchanged row leaves nothing pending
    return ds1_.ChangeCount() > 0;
}

// Called when the address table has changed. The selection is kept by code, not by index, because
// a new address can shift the positions.
void THousesTab::ReloadAddresses()
{
    // Refilling moves the combo's index; with showing_ up, cbbfwzlChange does not write those
    // passing selections to the current house.
    showing_ = true;
    const QString picked = ui->cbbfwzlBM->currentText();
    FillCodeNameCombosSilent(QStringLiteral("BM_DZ"), QStringLiteral("DZ"), QStringLiteral("DZBM"),
                             QStringLiteral("DZBM"), ui->cbbfwzl, ui->cbbfwzlBM, false);
    ui->cbbfwzl->setCurrentIndex(comboIndexOfCode(ui->cbbfwzlBM, picked));
    showing_ = false;
    FillHouseGridPickLists(ui->dbgrdhfc);
}

// Switches the tab to another project. An empty key closes the tab: the rows are emptied, saving
// is switched off, and the open_ checks make the other actions return early. It asks nothing about
// pending changes, which HasPendingChanges reports.
void THousesTab::SetProject(const QString &key, const QString &name, const QString &csbj, bool ownProject)
{
    projectKey_ = key;
    projectCsbj_ = csbj.trimmed();
    ownProject_ = ownProject;
    ui->edtfxmmc->setText(name);
    ClearHousePanel();
    if (key.isEmpty()) {
        open_ = false;
        ds1_.EmptyDataSet();
        ui->dbgrdhfc->Refresh();
        setSaveEnabled(false);
        return;
    }
    reload();
}

// Replaces the grid's rows with the project's houses, narrowed by the number part and type code.
// On a database error the tab counts as closed and holds no rows, so nobody goes on working with
// the rows of another project.
void THousesTab::reload(const QString &numberPart, const QString &typeCode)
{
    try {
        OpenProjectHouses(DM->mysqldtstfc, projectKey_, numberPart, typeCode);
        ds1_.LoadFrom(DM->mysqldtstfc);
        DM->mysqldtstfc.Close();
        open_ = true;
    } catch (const DbError &e) {
        open_ = false;
        ds1_.EmptyDataSet();
        ShowError(SqlErrorText(e));
    }
    // The remembered type and location belong to the rows just replaced and must not be handed to
    // a new house in the fresh list.
    leftType_.clear();
    leftLocation_.clear();
    ui->dbgrdhfc->Refresh();
}

// First half of a row change: remembers the type and location of the row being left. It must run
// while that row is still current, and it keeps the earlier values when there is no row to read.
void THousesTab::beforeScroll()
{
    if (!open_ || ds1_.RecordCount() == 0 || ds1_.RecNo() > ds1_.RecordCount())
        return;
    leftType_ = ds1_.FieldString(QStringLiteral("FCLXBM"));
    leftLocation_ = ds1_.FieldString(QStringLiteral("DZBM"));
}

// Second half of a row change. If the row left had type 12 and location 5, a row arriving with 0
// in both gets 12 and 5. Each code is tested by itself, so one already chosen is kept.
void THousesTab::afterScroll()
{
    if (!open_ || ds1_.RecordCount() == 0)
        return;
    // A new house takes the type and location of the house selected before it.
    if (ds1_.FieldString(QStringLiteral("FCLXBM")) == QLatin1String("0") && !leftType_.isEmpty()) {
        ds1_.SetFieldValue(QStringLiteral("FCLXBM"), leftType_.toLongLong());
        ds1_.Post();
    }
    if (ds1_.FieldString(QStringLiteral("DZBM")) == QLatin1String("0") && !leftLocation_.isEmpty()) {
        ds1_.SetFieldValue(QStringLiteral("DZBM"), leftLocation_.toLongLong());
        ds1_.Post();
    }
}

// Wraps the move in beforeScroll and afterScroll. Record numbers run from 1 to RecordCount;
// others, and the current one, are ignored.
void THousesTab::goToRow(int recNo)
{
    if (!open_ || recNo < 1 || recNo > ds1_.RecordCount() || recNo == ds1_.RecNo())
        return;
    beforeScroll();
    ds1_.SetRecNo(recNo);
    afterScroll();
    ui->dbgrdhfc->viewport()->update();
}

// Empties the panel without touching the row: showing_ keeps the change handlers quiet while the
// controls are cleared. It ends with showing_ false, so a caller that needs the flag raises it
// afterwards.
void THousesTab::ClearHousePanel()
{
    showing_ = true;
    ui->cbbfclx->setCurrentIndex(-1);
    ui->edtdz->clear();
    ui->edtfh->clear();
    ui->edtfcjzmj->clear();
    ui->edtzt->clear();
    ui->cbbczfs->setCurrentIndex(-1);
    ui->edthtbh->clear();
    ui->edtjg->clear();
    ui->lv1->clear();
    showing_ = false;
}

// Pending changes are dealt with first, since btncanClick may move to the first row; the panel is
// then filled from whichever row is current.
void THousesTab::ts2Show()
{
    btncanClick();
    dbgrdhfcCellClick();
    showing_ = true;
    ui->dtpffczxsj->setDate(QDate::currentDate());
    ui->dtpffczxsj->setChecked(false);
    showing_ = false;
}

// Fills the panel from the current row and starts its edit. The address, invoice and owner lookups
// read the database, so a failure can leave the panel partly filled; the error is shown and
// showing_ is still lowered at the end.
void THousesTab::dbgrdhfcCellClick()
{
    if (!open_ || ds1_.RecordCount() == 0)
        return;
    showing_ = true;
    try {
        // Puts the row in edit state, which makes editing() true, so that later input in the panel
        // is accepted.
        ds1_.Edit();
        setSaveEnabled(true);
        const QString type = ds1_.FieldString(QStringLiteral("FCLXBM"));
        ui->cbbfclx->setCurrentIndex(comboIndexOfCode(ui->cbbfclxBM, type));
        const QString dzbm = ds1_.FieldString(QStringLiteral("DZBM"));
        const int location = comboIndexOfCode(ui->cbbfwzlBM, dzbm);
        // An address added since the list was filled is read by its code.
        ui->edtdz->setText(location >= 0 ? ui->cbbfwzl->itemText(location)
                           : dzbm.isEmpty() || dzbm == QLatin1String("0")
                               ? QString()
                               : GetFieldValue(QStringLiteral("BM_DZ"), QStringLiteral("DZBM"), dzbm,
                                               QStringLiteral("DZ"), QStringLiteral("INT")));
        ui->edtfh->setText(ds1_.FieldString(QStringLiteral("FH")));
        ui->edtfcjzmj->setText(ds1_.FieldString(QStringLiteral("JZMJ")));
        ui->cbbczfs->setCurrentIndex(-1);
        ui->edthtbh->clear();
        ui->edtjg->clear();
        ui->lv1->clear();

        const int fcsx = ds1_.FieldValue(QStringLiteral("FCSX")).toInt();
        const QString fcnm = ds1_.FieldString(QStringLiteral("FCNM"));
        const QString zxrq = ds1_.FieldString(QStringLiteral("ZXRQ"));
        const QString czrqFcbgb = ds1_.FieldString(QStringLiteral("CZRQ_FCBGB"));
        ui->SpeedButton1->setText(fcsx == kHouseOwnUse ? QStringLiteral("转商品房") : QStringLiteral("转自用房"));
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        const bool invoiced = HouseInvoiced(q, fcnm);
        // A house on valid invoice lines can be neither cancelled nor switched here, so both
        // controls follow the same result.
        ui->dtpffczxsj->setEnabled(!invoiced);
        // A sold house is never switched: the switch would make it unsold.
        ui->SpeedButton1->setEnabled(!invoiced && fcsx != kHouseSecondHand);
        ui->edtzt->setText(HouseStateText(fcsx, zxrq, czrqFcbgb, invoiced));
        SetNullDatePicker(ui->dtpffczxsj, zxrq);

        // Only a second-hand house with a real CZRQ_FCBGB has an owner set to show; for others the
        // owner list stays empty.
        if (fcsx == kHouseSecondHand && IsRealDate(czrqFcbgb)) {
            q.Close();
            // Left joins keep an owner row even when its person or enterprise is not registered.
            // The name is then null, which the tests below use to choose the kind of line.
            q.SetSQL(QStringLiteral(
                "select a.*, p.XM, c.QYMC, c.NSRSBH from BDC_FCBGB a"
                " left join BDC_ZRRXXB p on p.ZJH=a.ZJH and p.ZJLXBM=a.ZJLXBM"
                " left join BDC_SWDJZB c on c.QYNM=a.QYNM"
                " where a.ZRFBJ=2 and a.CZRQ=:CZRQ and a.FCNM=:FCNM order by a.XH"));
            q.SetParam(QStringLiteral("CZRQ"), czrqFcbgb.toInt());
            q.SetParam(QStringLiteral("FCNM"), fcnm);
            q.Open();
            if (!q.IsEmpty()) {
                q.First();
                // Disposal mode, contract number and price are taken from the first row of the
                // set, for the whole set.
                ui->cbbczfs->setCurrentIndex(
                    comboIndexOfCode(ui->cbbczfsBM, q.FieldByName(QStringLiteral("HDCZFSBM")).AsString()));
                ui->edthtbh->setText(q.FieldByName(QStringLiteral("HTBH")).AsString());
                ui->edtjg->setText(q.FieldByName(QStringLiteral("ZRJG")).AsString());
                // The number shown counts the rows of the query, including those without a line.
                // If the second of three owners has no registered name, the list shows 1 and 3.
                for (int row = 0; !q.Eof(); q.Next(), ++row) {
                    auto f = [&q](const char *name) { return q.FieldByName(QString::fromLatin1(name)); };
                    QStringList line;
                    // A row counts as a person when certificate number, type and name are all
                    // present; otherwise it is tried as an enterprise.
                    if (!f("ZJH").IsNull() && !f("ZJLXBM").IsNull() && !f("XM").IsNull())
                        line = {QString::number(row + 1), f("XM").AsString(), f("ZJH").AsString()};
                    else if (!f("QYNM").IsNull() && !f("QYMC").IsNull())
                        line = {QString::number(row + 1), f("QYMC").AsString(), f("NSRSBH").AsString()};
                    if (!line.isEmpty())
                        ui->lv1->addTopLevelItem(new QTreeWidgetItem(line));
                }
            }
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    } catch (const std::invalid_argument &) {
        // an impossible stored date leaves the picker as it was
    }
    showing_ = false;
}

void THousesTab::edtfhExit()
{
    if (editing() && !showing_)
        ds1_.SetFieldValue(QStringLiteral("FH"), ui->edtfh->text().trimmed());
}

void THousesTab::edtfcjzmjExit()
{
    if (editing() && !showing_)
        ds1_.SetFieldValue(QStringLiteral("JZMJ"), ui->edtfcjzmj->text().trimmed());
}

// Index -1 means the selection was cleared, not that a type was chosen, so the row keeps its code.
void THousesTab::cbbfclxChange()
{
    if (editing() && !showing_ && ui->cbbfclx->currentIndex() >= 0)
        ds1_.SetFieldValue(QStringLiteral("FCLXBM"), ui->cbbfclxBM->itemText(ui->cbbfclx->currentIndex()).toLongLong());
}

void THousesTab::cbbfwzlChange()
{
    if (editing() && !showing_ && ui->cbbfwzl->currentIndex() >= 0)
        ds1_.SetFieldValue(QStringLiteral("DZBM"), ui->cbbfwzlBM->itemText(ui->cbbfwzl->currentIndex()).toLongLong());
}

// The picked address shows in the panel even when the grid is empty; the row gets its code only if
// there is one.
void THousesTab::btn5Click()
{
    if (!open_)
        return;
    if (!Frmdzbmxz)
        Frmdzbmxz = new TFrmdzbmxz(this);
    if (Frmdzbmxz->exec() != QDialog::Accepted)
        return;
    ui->edtdz->setText(PickedAddressText);
    if (ds1_.RecordCount() > 0) {
        ds1_.SetFieldValue(QStringLiteral("DZBM"), PickedAddressCode.toLongLong());
        ui->dbgrdhfc->viewport()->update();
    }
}

// Stores the cancellation date as a number, 5 March 2024 becoming 20240305, with the operator who
// cancelled. Unchecking takes both back together, so a valid house carries no cancelling operator.
void THousesTab::dtpffczxsjChange()
{
    if (!editing() || showing_)
        return;
    if (ui->dtpffczxsj->isChecked()) {
        ds1_.SetFieldValue(QStringLiteral("ZXRQ"), ui->dtpffczxsj->date().toString(QStringLiteral("yyyyMMdd")).toInt());
        ds1_.SetFieldValue(QStringLiteral("CZYBM_ZX"), OperatorId.toInt());
    } else {
        ds1_.SetFieldValue(QStringLiteral("ZXRQ"), kNoDate);
        ds1_.SetFieldValue(QStringLiteral("CZYBM_ZX"), 0);
    }
}

// Appends a house with default values to the grid; it reaches the database only through
// SaveHouses. Houses can be added only while the project's CSBJ is "0".
void THousesTab::btnaddClick()
{
    if (!open_)
        return;
    if (projectCsbj_ != QLatin1String("0")) {
        ShowInfo(QStringLiteral("项目未上传税务端确认，不允许新增房产！"));
        return;
    }
    ClearHousePanel();
    try {
        // Two adds within one millisecond would make the same key: a key is
        // new only when no row of the grid has it either.
        QString key = NewHouseKey();
        auto inGrid = [this](const QString &k) {
            for (int r = 1; r <= ds1_.RecordCount(); ++r)
                if (ds1_.RowFieldValue(r, QStringLiteral("FCNM")).toString() == k)
                    return true;
            return false;
        };
        while (inGrid(key))
            key = NewHouseKey();
        // The key and the server date are fetched before Append, so a failure in either leaves the
        // grid as it was.
        const int today = GetServerDate().toInt();
        // The selected row must be remembered before Append makes the new one current; otherwise
        // the new row's own zeros would be carried over.
        beforeScroll();
        ds1_.Append();
        ds1_.SetFieldValue(QStringLiteral("FCNM"), key);
        // Type and location start at 0, the mark by which afterScroll knows that they are still to
        // be filled. A location left at 0 is refused when saving.
        ds1_.SetFieldValue(QStringLiteral("FCLXBM"), 0);
        ds1_.SetFieldValue(QStringLiteral("DZBM"), 0);
        ds1_.SetFieldValue(QStringLiteral("FH"), QStringLiteral("001"));
        ds1_.SetFieldValue(QStringLiteral("JZMJ"), QStringLiteral("0"));
        ds1_.SetFieldValue(QStringLiteral("ZXRQ"), kNoDate);
        ds1_.SetFieldValue(QStringLiteral("CZYBM"), OperatorId.toInt());
        ds1_.SetFieldValue(QStringLiteral("CZRQ"), today);
        ds1_.SetFieldValue(QStringLiteral("BDCXMNM"), projectKey_);
        // A house of the unit's own project starts as second-hand with CSBJ 0, one of another
        // project as commercial with CSBJ 2. ExportProjectHouses takes both values.
        ds1_.SetFieldValue(QStringLiteral("FCSX"), ownProject_ ? kHouseSecondHand : kHouseCommercial);
        ds1_.SetFieldValue(QStringLiteral("CSBJ"), ownProject_ ? 0 : 2);
        ds1_.Post();
        ds1_.SetRecNo(ds1_.RecordCount());
        afterScroll();
    } catch (const DbError &e) {
        // An insert begun but not posted is withdrawn, so no half-filled row stays in the grid.
        if (ds1_.GetState() == TClientDataSet::State::Insert)
            ds1_.Cancel();
        ShowError(SqlErrorText(e));
        return;
    }
    ui->dbgrdhfc->Refresh();
    dbgrdhfcCellClick();
}

// Posts the open edit so that it counts as a change, then asks before discarding. If the user
// declines, the changes and the current row stay, but the panel is cleared either way.
void THousesTab::btncanClick()
{
    if (open_) {
        if (ds1_.GetState() != TClientDataSet::State::Browse)
            ds1_.Post();  // an unchanged row leaves nothing pending
        if (ds1_.ChangeCount() == 0) {
            ds1_.First();
        } else if (ConfirmYesNo(QStringLiteral("是否放弃修改！"))) {
            ds1_.CancelUpdates();
            ds1_.First();
            setSaveEnabled(false);
        }
        ui->dbgrdhfc->Refresh();
    }
    ClearHousePanel();
}

// Removes only a row that was added and not yet saved. Saved houses are never deleted; they get a
// cancellation date instead.
void THousesTab::btndeleteClick()
{
    if (!open_ || ds1_.RecordCount() == 0)
        return;
    if (ds1_.RowUpdateStatus() != TClientDataSet::UpdateStatus::Inserted) {
        ShowInfo(QStringLiteral("已经保存的数据不允许删除！"));
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否确认删除该条数据！")))
        return;
    ds1_.Delete();
    ClearHousePanel();
    ui->dbgrdhfc->Refresh();
}

// True means that nothing is left to save, also when there was nothing to begin with. False means
// a required field is missing, the user declined, or the save was refused or failed; the changes
// then stay pending.
bool THousesTab::SaveHouses()
{
    if (!open_)
        return true;
    // The required fields are checked only while a row is being edited, since the panel then shows
    // that row's values.
    if (ds1_.GetState() != TClientDataSet::State::Browse) {
        if (!CheckRequiredFields(this, ui->grp3))
            return false;
        ds1_.Post();
    }
    if (ds1_.ChangeCount() == 0)
        return true;
    if (ConfirmSave && !ConfirmYesNo(QStringLiteral("是否保存数据到数据库！")))
        return false;
    HouseSaveRefusal refusal;
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        refusal = SaveHouseRows(q, ds1_);
    } catch (const DbError &e) {
        ui->dbgrdhfc->Refresh();
        ShowError(SqlErrorText(e));
        return false;
    }
    ui->dbgrdhfc->Refresh();
    if (refusal.refused()) {
        ShowWarning(refusal.message);
        dbgrdhfcCellClick();
        return false;
    }
    return true;
}

// Switches between commercial (1) and own use (3) directly in the database, not as a pending
// change. A second-hand house is left alone.
void THousesTab::SpeedButton1Click()
{
    if (!open_ || ds1_.RecordCount() == 0)
        return;
    const int fcsx = ds1_.FieldValue(QStringLiteral("FCSX")).toInt();
    if (fcsx == kHouseSecondHand)
        return;
    const bool toOwnUse = fcsx == kHouseCommercial;
    if (!ConfirmYesNo(toOwnUse ? QStringLiteral("是否确认把[ 商品房 ]更改成[ 自用房 ] ？")
                               : QStringLiteral("是否确认把[ 自用房 ]更改成[ 商品房 ] ？")))
        return;
    const QString fcnm = ds1_.FieldString(QStringLiteral("FCNM"));
    try {
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        SetHouseUse(q, fcnm, toOwnUse ? kHouseOwnUse : kHouseCommercial);
    } catch (const DbError &) {
        ShowInfo(QStringLiteral("设置房产属性失败！"));
        return;
    }
    // The row in the grid still holds the old FCSX; it is loaded again first, so that the panel
    // shows the new state and button text.
    reloadAt(fcnm);
    dbgrdhfcCellClick();
    ShowInfo(QStringLiteral("设置房产属性成功！"));
}

void THousesTab::btn11Click()
{
    ClearHousePanel();
    if (projectKey_.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择不动产项目！"));
        return;
    }
    const int type = ui->cbbfclx_cx->currentIndex();
    // Index 0 or no selection gives an empty type code, which means no filter by type.
    reload(ui->edtfh_cx->text(), type > 0 ? ui->cbbfclx_cxBM->itemText(type) : QString());
    setSaveEnabled(false);
}

// Exports the project's houses as stored in the database, so pending changes are not in the sheet.
// A name from AskExportFileName, when set, replaces the file dialog.
void THousesTab::btnfcdcClick()
{
    QString fileName;
    if (AskExportFileName) {
        fileName = AskExportFileName();
    } else {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xls"));
        dialog.setNameFilter(QStringLiteral("Excel 文件(*.xls)"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            fileName = dialog.selectedFiles().constFirst();
    }
    if (fileName.isEmpty())
        return;
    // The suffix is compared in lower case: "list.XLS" passes, "list.xlsx" does not.
    if (QLatin1Char('.') + QFileInfo(fileName).suffix().toLower() != QLatin1String(".xls")) {
        ui::showMessage({QStringLiteral("提示"), QStringLiteral("错误的文件名或文件类型！"), ui::Icon::Warning});
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const auto server = OpenOwnConnection();
        TMySQLQuery q(server.get());
        ExportProjectHouses(q, projectKey_, fileName);
        // The wait cursor is taken back before the message box, here and in both handlers;
        // otherwise it would stay over the box and after it.
        QApplication::restoreOverrideCursor();
        ui::showMessage({QStringLiteral("提示"), QStringLiteral("数据成功导出！\n") + fileName, ui::Icon::Information});
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        ShowError(SqlErrorText(e));
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ShowError(QString::fromUtf8(e.what()));
    }
}

// Mode 1 enters a new owner set, mode 2 changes the one dated CZRQ_FCBGB. The dialog object is
// kept and used again, so house and mode are set before every run. The key is copied first because
// the reload replaces the row it came from.
void THousesTab::openOwnerDialog(int mode)
{
    const QString czrqFcbgb = ds1_.FieldString(QStringLiteral("CZRQ_FCBGB"));
    const QString fcnm = ds1_.FieldString(QStringLiteral("FCNM"));
    if (!Frmesfcqbl)
        Frmesfcqbl = new TFrmesfcqbl;
    Frmesfcqbl->HouseKey = fcnm;
    Frmesfcqbl->HouseNo = ds1_.FieldString(QStringLiteral("FH"));
    Frmesfcqbl->EditMode = mode;
    if (mode == 2)
        Frmesfcqbl->ChangeDate = czrqFcbgb;
    if (Frmesfcqbl->exec() != QDialog::Accepted)
        return;
    reloadAt(fcnm);
    if (mode == 2)
        dbgrdhfcCellClick();
}

// A first owner set can be entered only for a second-hand house without one; a real CZRQ_FCBGB
// shows that a set exists.
void THousesTab::N1Click()
{
    if (!open_ || ds1_.RecordCount() == 0)
        return;
    if (ds1_.FieldValue(QStringLiteral("FCSX")).toInt() != kHouseSecondHand) {
        ShowInfo(QStringLiteral("只有二手房才可以补录产权！"));
        return;
    }
    if (IsRealDate(ds1_.FieldString(QStringLiteral("CZRQ_FCBGB")))) {
        ShowInfo(QStringLiteral("已经存在产权，不能新增！"));
        return;
    }
    openOwnerDialog(1);
}

// With an empty owner list there is no set to change, so a double click does nothing.
void THousesTab::lv1DblClick()
{
    if (!open_ || ds1_.RecordCount() == 0 || ui->lv1->topLevelItemCount() == 0)
        return;
    if (ds1_.FieldValue(QStringLiteral("FCSX")).toInt() != kHouseSecondHand) {
        ShowInfo(QStringLiteral("只有二手房才可以修改产权！"));
        return;
    }
    openOwnerDialog(2);
}

// Decides whether the page may be left: true lets the change go on, false keeps the user here with
// the changes intact. The open edit is posted first, so that the last input counts as a change.
bool THousesTab::pgc1Changing()
{
    if (ds1_.GetState() != TClientDataSet::State::Browse)
        ds1_.Post();
    if (!open_ || ds1_.ChangeCount() == 0) {
        setSaveEnabled(false);
        return true;
    }
    if (!ConfirmYesNo(QStringLiteral("数据已经被修改,是否放弃修改！")))
        return false;
    ds1_.CancelUpdates();
    ui->dbgrdhfc->Refresh();
    setSaveEnabled(false);
    return true;
}
