/*
 * Drives the grid editor for one dictionary kind, from reading the rows through editing to saving.
 * The first show copies DictionaryKind into kind_, sets up the columns and buttons, and loads
 * rows_. The grid is only a view of rows_: cellChanged writes typed text back into it, and showRow
 * and showRows redraw from it under the filling_ flag, so that drawing is not taken for typing.
 * Kinds 6 and 16 can be typed in, added to and deleted from, kind 11 changes only through a pick
 * list, and other kinds are just shown. Saving passes rows_ to the database helpers.
 */
#include "tfrmxtwh_sjzd_xmzt.h"

#include <functional>

#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include "adminforms.h"
#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "popuppick.h"
#include "publicfunctions.h"
#include "ui_tfrmxtwh_sjzd_xmzt.h"

TFrmXTWH_SJZD_XMZT *FrmXTWH_SJZD_XMZT = nullptr;

namespace {

constexpr int kButtonWidth = 16;

// Cells of the editor's grid: a drop-down button drawn at the right of the
// cells that have one, and editors that keep texts within their columns.
class CellDelegate : public QStyledItemDelegate {
public:
    // Without hasButton no cell gets a button. buttonClicked is called without a test of its own,
    // so whoever sets hasButton must set it too.
    std::function<bool(int, int)> hasButton;
    std::function<void(int, int)> buttonClicked;
    // Gives the field name of a column, by which createEditor picks its limits; when unset,
    // editors keep their defaults.
    std::function<QString(int)> fieldOf;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cell is painted first so that the button lies on top of its text.
        QStyledItemDelegate::paint(painter, option, index);
        if (!hasButton || !hasButton(index.row(), index.column()))
            return;
        QStyleOption arrow;
        arrow.rect = buttonRect(option.rect);
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        // The style comes from the view, so an option without a widget gets no button drawn.
        QStyle *style = option.widget ? option.widget->style() : nullptr;
        if (style) {
            style->drawPrimitive(QStyle::PE_PanelButtonBevel, &arrow, painter, option.widget);
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
        }
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Acts on the release of the mouse, and only inside the button's own strip. Returning true
        // ends the event there; a click elsewhere in the cell goes on to the normal handling.
        if (event->type() == QEvent::MouseButtonRelease && hasButton && hasButton(index.row(), index.column())) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (buttonRect(option.rect).contains(mouse->position().toPoint())) {
                buttonClicked(index.row(), index.column());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line edits can take a length limit or a validator; another editor is handed back as
        // it came.
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit || !fieldOf)
            return editor;
        // The columns' sizes: a longer text would be cut by the server.
        static const QHash<QString, int> lengths{{QStringLiteral("YHMC"), 50}, {QStringLiteral("YHZH"), 50},
                                                 {QStringLiteral("DYSY"), 40}, {QStringLiteral("DYSYMS"), 100}};
        const QString field = fieldOf(index.column());
        if (lengths.contains(field))
            edit->setMaxLength(lengths.value(field));
        // At most nine digits keeps the value within a 32-bit integer; an empty text is accepted
        // too.
        if (field == QLatin1String("DYSYBM"))  // a whole number
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edit));
        return editor;
    }

    // Painting and hit testing share this rectangle, so the drawn button and the clickable area
    // cannot drift apart. QRect::right() is the last pixel inside the cell, hence the + 1: a cell
    // at left 100 and 80 wide has right 179, and the button covers 164 to 179.
    static QRect buttonRect(const QRect &cell)
    {
        return QRect(cell.right() - kButtonWidth + 1, cell.top(), kButtonWidth, cell.height());
    }
};

}  // namespace

TFrmXTWH_SJZD_XMZT::TFrmXTWH_SJZD_XMZT(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmXTWH_SJZD_XMZT)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // edt_Name is never typed in directly: it lends the pick list its position and carries the
    // text in and out.
    ui->edt_Name->hide();
    auto *delegate = new CellDelegate(ui->dbgrdh1);
    // The callbacks read kind_ when they are called, not here, so the delegate can be wired up
    // while kind_ is still 0.
    delegate->hasButton = [this](int row, int column) { return hasButton(row, column); };
    delegate->buttonClicked = [this](int row, int column) { dbgrdh1EditButtonClick(row, column); };
    // An unknown kind or a column past the kind's list gives an empty field name, which sets no
    // limit on the editor.
    delegate->fieldOf = [this](int column) {
        const DictionaryKindInfo *info = FindDictionaryKind(kind_);
        return info && column < info->columns.size() ? info->columns[column].field : QString();
    };
    ui->dbgrdh1->setItemDelegate(delegate);
    ui->dbgrdh1->installEventFilter(this);
    ui->footer->horizontalHeader()->hide();
    ui->footer->setRowCount(1);
    ui->footer->setVerticalHeaderLabels({QString()});
    // The footer is a separate table, so each resize in the grid has to be copied over or the
    // totals would slip out from under their columns.
    connect(ui->dbgrdh1->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { ui->footer->setColumnWidth(column, width); });
    connect(ui->dbgrdh1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { cellChanged(item); });
    // Moving within a row does nothing here; the defaults are filled in only once the row itself
    // is left.
    connect(ui->dbgrdh1, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                if (previousRow != row)
                    dbgrdh1ColExit(previousRow);
            });
    connect(ui->btn_Add, &QPushButton::clicked, this, [this] { btn_AddClick(); });
    connect(ui->btn_Del, &QPushButton::clicked, this, [this] { btn_DelClick(); });
    connect(ui->btn_XG, &QPushButton::clicked, this, [this] { btn_XGClick(); });
    connect(ui->btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
    connect(ui->btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
}

TFrmXTWH_SJZD_XMZT::~TFrmXTWH_SJZD_XMZT()
{
    // The global is cleared only if it points to this window, so destroying another instance
    // leaves it alone.
    if (FrmXTWH_SJZD_XMZT == this)
        FrmXTWH_SJZD_XMZT = nullptr;
    delete ui;
}

QTableWidget *TFrmXTWH_SJZD_XMZT::Grid() const
{
    return ui->dbgrdh1;
}

// A footer cell that was never filled has no item and reads as an empty text.
QString TFrmXTWH_SJZD_XMZT::FooterText(int column) const
{
    const QTableWidgetItem *item = ui->footer->item(0, column);
    return item ? item->text() : QString();
}

void TFrmXTWH_SJZD_XMZT::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and must not run the form's own show step.
    if (!e->spontaneous())
        FormShow();
}

bool TFrmXTWH_SJZD_XMZT::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves to the next cell, as the users of the old grid are used to.
    if (watched == ui->dbgrdh1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QTableWidget *grid = ui->dbgrdh1;
        // (while a cell is typed in, its editor gets the keys)
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid->currentRow() >= 0) {
            int row = grid->currentRow(), column = grid->currentColumn() + 1;
            while (column < grid->columnCount() && grid->isColumnHidden(column))
                ++column;
            if (column >= grid->columnCount()) {
                column = 0;
                row = qMin(row + 1, grid->rowCount() - 1);
            }
            grid->setCurrentCell(row, column);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmXTWH_SJZD_XMZT::FormShow()
{
    // Runs on each show, while the setup below runs once, so showing the window again keeps the
    // rows and unsaved edits.
    ShowMaximizedChild(this);
    // The kind is read once: the window keeps it until it closes.
    if (shown_)
        return;
    shown_ = true;
    kind_ = DictionaryKind;
    setupKind();
}

void TFrmXTWH_SJZD_XMZT::setupKind()
{
    // An unknown kind leaves the window without columns, rows or extra buttons.
    const DictionaryKindInfo *info = FindDictionaryKind(kind_);
    if (!info)
        return;
    setWindowTitle(info->caption);
    ui->lbl_Name->setText(info->label);
    QList<QPair<QString, int>> columns;
    // A negative width in the kind's description means the header's default width. The footer gets
    // the same resolved numbers further down.
    for (const DictionaryColumn &c : info->columns)
        columns.append({c.title, c.width < 0 ? ui->dbgrdh1->horizontalHeader()->defaultSectionSize() : c.width});
    SetGridColumns(ui->dbgrdh1, columns);
    ui->footer->setColumnCount(int(columns.size()));
    for (int i = 0; i < columns.size(); ++i)
        ui->footer->setColumnWidth(i, columns[i].second);

    // These two kinds are the only ones with typed cells. Which of their cells accept typing is
    // decided per cell by cellEditable, through the item flags.
    const bool editable = kind_ == 6 || kind_ == 16;
    ui->dbgrdh1->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                          : QAbstractItemView::NoEditTriggers);
    const QString save = QStringLiteral("保存(&S)");
    auto showButton = [](QPushButton *button, const QString &text = QString()) {
        if (!text.isEmpty())
            button->setText(text);
        button->show();
        button->setEnabled(true);
    };
    if (kind_ == 6 || kind_ == 16) {
        showButton(ui->btn_Add);
        showButton(ui->btn_Del);
        showButton(ui->btn_XG, save);
    }
    if (kind_ == 16)
        showButton(ui->btn2, QStringLiteral("编辑样式"));
    // Kind 11 has its own loader that depends on the current operator, so it returns before the
    // general loadRows.
    if (kind_ == 11) {
        ui->lbl_Name->hide();
        ui->lbl_SM->setText(QStringLiteral("修改当前操作员：") + OperatorName + QStringLiteral("的票据打印式样"));
        showButton(ui->btn_XG, save);
        LoadOperatorPrintStyles();
        return;
    }
    loadRows();
}

void TFrmXTWH_SJZD_XMZT::loadRows()
{
    // Fresh rows replace the whole list, so codes remembered from earlier deletions no longer
    // apply and are dropped with it.
    rows_ = LoadDictionaryRows(DM->mysqlqryh1, kind_);
    disabledCodes_.clear();
    showRows();
}

void TFrmXTWH_SJZD_XMZT::LoadOperatorPrintStyles()
{
    rows_ = LoadOperatorPrintStyleRows(DM->mysqlqryh1, OperatorId);
    showRows();
    // Has to follow showButton, which enables the button without looking at the rows; with no rows
    // there is nothing to save.
    ui->btn_XG->setEnabled(!rows_.isEmpty());
}

// Decides both where a button is painted and whether a click on it counts. For kind 6 only a row
// not yet stored has one, in column 0, so a stored account cannot be moved to another enterprise.
// For kind 11 each row has one in column 3.
bool TFrmXTWH_SJZD_XMZT::hasButton(int row, int column) const
{
    if (row < 0 || row >= rows_.size())
        return false;
    if (kind_ == 6)
        return column == 0 && !rows_[row].stored;
    return kind_ == 11 && column == 3;
}

bool TFrmXTWH_SJZD_XMZT::cellEditable(int row, int column) const
{
    if (kind_ == 6)
        return column == 2 || column == 3;  // the enterprise only through its pick list
    if (kind_ == 16)
        return column != 0 || !rows_[row].stored;  // a stored style keeps its code
    return false;
}

void TFrmXTWH_SJZD_XMZT::showRow(int row)
{
    const DictionaryKindInfo *info = FindDictionaryKind(kind_);
    if (!info)
        return;
    // The old value is put back at the end instead of false, because showRows calls this in a loop
    // with the flag already set; clearing it here would let the remaining items reach cellChanged
    // as edits.
    const bool wasFilling = filling_;
    filling_ = true;
    for (int c = 0; c < info->columns.size(); ++c) {
        // A new item is made each time; setItem takes ownership and deletes the one it replaces.
        auto *item = new QTableWidgetItem(rows_[row].value(info->columns[c].field));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (cellEditable(row, c))
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        ui->dbgrdh1->setItem(row, c, item);
    }
    filling_ = wasFilling;
}

void TFrmXTWH_SJZD_XMZT::showRows()
{
    filling_ = true;
    // Read before the row count changes, since shrinking the grid can move the current cell.
    const int current = ui->dbgrdh1->currentRow();
    ui->dbgrdh1->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r)
        showRow(r);
    // Keeps the cursor as near as possible to where it was: with row 5 current and 3 rows left it
    // lands on row 2. When nothing was current, -1 becomes row 0 and column 0.
    if (!rows_.isEmpty())
        ui->dbgrdh1->setCurrentCell(qBound(0, current, int(rows_.size()) - 1), qMax(0, ui->dbgrdh1->currentColumn()));
    filling_ = false;
    updateFooter();
}

void TFrmXTWH_SJZD_XMZT::updateFooter()
{
    // the footer's cells under the grid's columns
    ui->footer->verticalHeader()->setFixedWidth(qMax(0, ui->dbgrdh1->verticalHeader()->sizeHint().width()));
    ui->footer->clearContents();
    ui->footer->setItem(0, 0, new QTableWidgetItem(QStringLiteral("合计")));
    // Only kind 11 shows a row count; the other kinds get just the caption in the first cell.
    if (kind_ == 11 && ui->footer->columnCount() > 1)
        ui->footer->setItem(0, 1, new QTableWidgetItem(QString::number(rows_.size())));
}

// Gives -1 both when no cell is current and when the grid's row has no counterpart in rows_, so
// callers need a single test before indexing.
int TFrmXTWH_SJZD_XMZT::currentRow() const
{
    const int row = ui->dbgrdh1->currentRow();
    return row >= 0 && row < rows_.size() ? row : -1;
}

void TFrmXTWH_SJZD_XMZT::cellChanged(QTableWidgetItem *item)
{
    const DictionaryKindInfo *info = FindDictionaryKind(kind_);
    // Changes made while drawing are ignored; otherwise each redraw would mark its rows as edited.
    if (filling_ || !info || item->row() >= rows_.size() || item->column() >= info->columns.size())
        return;
    DictionaryRow &row = rows_[item->row()];
    row.values.insert(info->columns[item->column()].field, item->text());
    // The mark makes a stored row take part in the filling of defaults, on leaving it and again on
    // saving.
    row.edited = true;
}

void TFrmXTWH_SJZD_XMZT::dbgrdh1ColExit(int row)
{
    // The previous row is -1 when nothing was current before, and it can lie past the end of rows_
    // after the list has shrunk.
    if ((kind_ != 6 && kind_ != 16) || row < 0 || row >= rows_.size())
        return;
    // A stored row that was only passed through stays exactly as it was loaded.
    if (rows_[row].stored && !rows_[row].edited)
        return;
    DictionaryRow first;
    // Only an account not yet stored needs an enterprise to fall back on, so the query is spared
    // for the others.
    if (kind_ == 6 && !rows_[row].stored)
        FirstEnterpriseForAccount(DM->mysqlqryh2, first);
    ApplyRowDefaults(kind_, rows_[row], first);
    showRow(row);
}

void TFrmXTWH_SJZD_XMZT::dbgrdh1EditButtonClick(int row, int column)
{
    if (!hasButton(row, column))
        return;
    ui->dbgrdh1->setCurrentCell(row, column);
    // The pick list opens under the cell.
    QRect cell = ui->dbgrdh1->visualRect(ui->dbgrdh1->model()->index(row, column));
    // visualRect answers in the viewport's coordinates; they are converted to this window's before
    // edt_Name is placed over the cell.
    cell.moveTopLeft(ui->dbgrdh1->viewport()->mapTo(this, cell.topLeft()));
    ui->edt_Name->setGeometry(cell);
    TMySQLQuery &query = DM->mysqlqryh3;
    DictionaryRow &target = rows_[row];
    if (kind_ == 6) {
        // Neither an empty table nor a failed query opens a pick list.
        if (OpenSql(query, QStringLiteral("set names gbk;select QYID,QYMC,QYNM from BDC_SWDJZB order by QYID")) <= 0)
            return;
        ui->edt_Name->setText(target.value(QStringLiteral("QYID")));
        QLineEdit name;
        if (!PopupPickTwo(query, QStringLiteral("QYID"), QStringLiteral("QYMC"), QStringLiteral("地税编码"),
                          QStringLiteral("企业名称"), ui->edt_Name, &name, 200, 200, false))
            return;
        if (row >= rows_.size())
            return;
        target.values.insert(QStringLiteral("QYID"), ui->edt_Name->text());
        target.values.insert(QStringLiteral("QYMC"), name.text());
        // The list returns only two columns, so QYNM is read from the query itself, which has to
        // be standing on the picked record. The same holds for DYSYBM below.
        target.values.insert(QStringLiteral("QYNM"), query.FieldByName(QStringLiteral("QYNM")).AsString());
    } else {
        if (OpenSql(query, QStringLiteral("set names gbk;select DYSYBM,DYSY from BM_DYSY where QYBJ=1 "
                                          "order by DYSYBM"))
            <= 0)
            return;
        ui->edt_Name->setText(target.value(QStringLiteral("DYSY")));
        if (!PopupPickOne(query, QStringLiteral("DYSY"), QStringLiteral("打印样式"), ui->edt_Name, 200, false))
            return;
        if (row >= rows_.size())
            return;
        target.values.insert(QStringLiteral("DYSY"), ui->edt_Name->text());
        target.values.insert(QStringLiteral("DYSYBM"), query.FieldByName(QStringLiteral("DYSYBM")).AsString());
    }
    // The values went straight into rows_ and not through a cell, so cellChanged did not see them:
    // the mark and the redraw are done by hand.
    target.edited = true;
    showRow(row);
}

void TFrmXTWH_SJZD_XMZT::btn_AddClick()
{
    DictionaryRow row;
    // Being not stored is what opens the pick button of kind 6 and the code column of kind 16 for
    // this row.
    row.stored = false;
    row.edited = true;
    if (kind_ == 6) {
        // An account belongs to an enterprise: without one there is nothing to add to.
        if (!FirstEnterpriseForAccount(DM->mysqlqryh2, row))
            return;
        // Starting texts for the user to overwrite. Kind 16 starts with an empty row instead.
        row.values.insert(QStringLiteral("YHMC"), QStringLiteral("银行名称"));
        row.values.insert(QStringLiteral("YHZH"), QStringLiteral("0"));
    } else if (kind_ != 16) {
        return;
    }
    rows_.append(row);
    showRows();
    // Only after showRows does the grid have the new row, so the cursor moves last: with 3 rows
    // before, it goes to index 3.
    ui->dbgrdh1->setCurrentCell(int(rows_.size()) - 1, 0);
    ui->dbgrdh1->setFocus();
}

void TFrmXTWH_SJZD_XMZT::btn_DelClick()
{
    const int row = currentRow();
    if ((kind_ != 6 && kind_ != 16) || row < 0)
        return;
    const QString question =
        kind_ == 6 ? QStringLiteral("您要删除当前帐号信息吗？") : QStringLiteral("您要删除当前打印式样吗？");
    if (AskYesNo(question) != IDYES)
        return;
    // A stored account is deleted from the database at once, and if that fails the row stays in
    // the list. A row that was never stored just disappears.
    if (kind_ == 6 && rows_[row].stored && !DeleteBankAccount(DM->mysqlqryh1, rows_[row]))
        return;
    // Unlike an account, a stored style is only noted here, and the change reaches the database
    // with the next save. The code must be read before the row is removed.
    if (kind_ == 16 && rows_[row].stored)
        disabledCodes_.append(rows_[row].value(QStringLiteral("DYSYBM")));
    rows_.removeAt(row);
    showRows();
    if (!rows_.isEmpty())
        ui->dbgrdh1->setCurrentCell(int(rows_.size()) - 1, 0);
}

void TFrmXTWH_SJZD_XMZT::btn_XGClick()
{
    if (kind_ == 11) {
        if (AskYesNo(QStringLiteral("是否保存信息？")) != IDYES)
            return;
        SaveOperatorPrintStyles(DM->mysqlqryh1, OperatorId, rows_);
        return;
    }
    if (kind_ != 6 && kind_ != 16)
        return;
    // Only kind 6 stops on an empty list. For kind 16 the last style may just have been deleted,
    // and its code in disabledCodes_ still has to be saved.
    if (kind_ == 6 && rows_.isEmpty())
        return;
    // A cell still being typed in counts as left.
    ui->dbgrdh1->setCurrentCell(-1, -1);
    DictionaryRow first;
    if (kind_ == 6)
        FirstEnterpriseForAccount(DM->mysqlqryh2, first);
    // Leaving a cell covers one row only; this pass gives the defaults to each new or edited row
    // before writing.
    for (DictionaryRow &row : rows_)
        if (!row.stored || row.edited)
            ApplyRowDefaults(kind_, row, first);
    const bool saved = kind_ == 6 ? SaveBankAccounts(DM->mysqlqryh1, rows_)
                                  : SavePrintStyles(DM->mysqlqryh1, rows_, disabledCodes_);
    // After a failed save the codes are kept, so that the next attempt includes them again.
    if (saved)
        disabledCodes_.clear();
    // Redraws after a failure as well, since the defaults filled in above are so far only in
    // rows_.
    showRows();
}

void TFrmXTWH_SJZD_XMZT::btn2Click()
{
    if (kind_ != 16)
        return;
    // The style editor belongs to the receipts and registers its opener.
    const QString editorClass = QStringLiteral("TfrmSetStyle");
    const FormOpener *opener = FindFormOpener(editorClass);
    if (!opener) {
        ShowInfo(FormNotAvailableText(editorClass, ui->btn2->text()));
        return;
    }
    const int row = currentRow();
    // With no current row the code is empty, and the opener of the row is called with that.
    const QString code = row >= 0 ? rows_[row].value(QStringLiteral("DYSYBM")) : QString();
    const QString styleText = OpenPrintStyleRow(DM->mysqlqryh1, code);
    // An editor that already exists is reused; a new one is created only when there is none.
    QPointer<QWidget> editor = opener->instance();
    if (!editor)
        editor = opener->create(this);
    if (!editor)
        return;
    // Set before the editor is shown, so the style text is there from the start.
    editor->setProperty("StyleText", styleText);
    auto *dialog = qobject_cast<QDialog *>(editor.data());
    // A plain window is shown modally and left to live on, while a dialog blocks in exec() and is
    // deleted afterwards. The QPointer turns null if the dialog was already destroyed meanwhile,
    // and deleting null does nothing.
    if (!dialog) {
        editor->setWindowModality(Qt::ApplicationModal);
        editor->show();
        return;
    }
    dialog->exec();
    delete editor.data();  // the editor clears its global
}

void TFrmXTWH_SJZD_XMZT::btn1Click()
{
    CloseFormWindow(this);
}
