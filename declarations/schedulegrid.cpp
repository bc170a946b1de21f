/*
 * Puts a client data set behind a table view, with a one-row footer table for counts and sums and
 * an export through the progress form. Cells are read from the data set on demand; an edit goes
 * through setData to the CellEntered handler, which has to do the storing. The row count is
 * cached, so Refresh must follow when records are added or removed. The footer texts are rebuilt
 * by RefreshScheduleFooter, not by the model's signals.
 */
#include "schedulegrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>

#include "clientdataset.h"
#include "gridexport.h"
#include "money.h"
#include "scheduleloaders.h"
#include "tfrmprogressbar.h"

QString ScheduleAmountText(const QString &text)
{
    Money m;
    // Text that does not parse as money is shown as it stands instead of being turned into a zero.
    if (!Money::tryParse(text, m))
        return text;
    return PlainMoneyText(m);
}

ScheduleGridModel::ScheduleGridModel(TClientDataSet *dataSet, QList<ScheduleColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), columns_(std::move(columns))
{
    // The data set is used from here on and read at every paint, so it must not be null and must
    // outlive the model.
    rows_ = dataSet_->RecordCount();
}

void ScheduleGridModel::Refresh()
{
    // The cached count changes only between the two reset calls, so views never see a new row
    // count without being told. A reset also drops the view's selection and current cell.
    beginResetModel();
    rows_ = dataSet_->RecordCount();
    endResetModel();
}

void ScheduleGridModel::RowChanged(int row)
{
    if (row >= 0 && row < rows_)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QString ScheduleGridModel::FooterText(int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    const ScheduleColumn &c = columns_[column];
    // Tested before the empty field below, so a column without a field can still show the record
    // count.
    if (c.footer == ScheduleColumn::Footer::Count)
        return QString::number(dataSet_->RecordCount());
    if (c.footer == ScheduleColumn::Footer::None || c.field.isEmpty())
        return c.footerText;
    QStringList texts;
    // Records are numbered from 1 and model rows from 0: model row 0 is record 1, which is why
    // data() adds 1 to the row.
    for (int r = 1; r <= dataSet_->RecordCount(); ++r)
        texts << dataSet_->RowFieldValue(r, c.field).toString();
    return PlainMoneyText(SumAmountList(texts));
}

int ScheduleGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int ScheduleGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant ScheduleGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columns_.size())
        return {};
    const ScheduleColumn &c = columns_[index.column()];
    if (role == Qt::TextAlignmentRole && c.format == ScheduleColumn::Format::Amount)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == GridFieldValueRole) {
        const QString text = c.field.isEmpty() ? QString() : dataSet_->RowFieldValue(index.row() + 1, c.field).toString();
        // An empty field gives an invalid value, so a blank amount is not handed on as a number.
        if (text.isEmpty())
            return {};
        return c.format == ScheduleColumn::Format::Amount ? GridNumberValue(text) : QVariant(text);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (c.field.isEmpty())
        return QString();
    const QString text = dataSet_->RowFieldValue(index.row() + 1, c.field).toString();
    // Only the display is formatted; the edit role falls through to the stored text, so an editor
    // opens with what the field really holds.
    if (role == Qt::DisplayRole && c.format == ScheduleColumn::Format::Amount)
        return ScheduleAmountText(text);
    return text;
}

QVariant ScheduleGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[section].title;
    if (role == GridDisplayFormatRole && columns_[section].format == ScheduleColumn::Format::Amount)
        return QStringLiteral("0.00");
    if (role == GridFieldValueRole)
        return !columns_[section].field.isEmpty();
    if (role == GridFieldNumericRole)
        return columns_[section].format == ScheduleColumn::Format::Amount;
    return {};
}

Qt::ItemFlags ScheduleGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Both the model's Editable switch and the column's own flag are needed; setData asks flags()
    // too, so a locked grid also refuses values set from code.
    if (index.isValid() && Editable && columns_[index.column()].editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ScheduleGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The model stores nothing itself. The handler must write the text to the data set, because
    // data() reads the cell from there again.
    if (CellEntered)
        CellEntered(index.row(), index.column(), value.toString());
    // The whole row is announced because the handler may have changed other fields of it; changes
    // in other rows need RowChanged or Refresh.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QWidget *AmountKeyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The filter makes key presses in the editor pass through eventFilter below. The cast is
    // needed because createEditor is const while installEventFilter takes a non-const object.
    if (editor)
        editor->installEventFilter(const_cast<AmountKeyDelegate *>(this));
    return editor;
}

bool AmountKeyDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A null character from FilterAmountKey means the key is refused, and returning true
        // swallows it before the editor sees it. Other events go on to the base class, which
        // handles Enter, Tab and Escape for the editor.
        const QString text = key->text();
        // Navigation and editing keys carry no text (or a control character).
        if (text.size() == 1 && text[0].isPrint() && FilterAmountKey(qobject_cast<QWidget *>(watched), text[0]).isNull())
            return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void RefreshScheduleFooter(QTableWidget *footer, const ScheduleGridModel *model)
{
    footer->setColumnCount(model->columnCount());
    footer->setRowCount(1);
    for (int c = 0; c < model->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(model->FooterText(c));
        item->setTextAlignment(model->Columns()[c].format == ScheduleColumn::Format::Amount
                                   ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                   : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        // The table takes ownership of the item and deletes the one it replaces, so this can run
        // after every change.
        footer->setItem(0, c, item);
    }
}

void SetUpScheduleGrid(QTableView *grid, QTableWidget *footer, ScheduleGridModel *model)
{
    // The model comes first, since the header has no columns to hide until it is set.
    grid->setModel(model);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The view does not own its delegates, so the grid is made the parent and deletes this one.
    // Only editable amount columns use it.
    auto *delegate = new AmountKeyDelegate(grid);
    for (int c = 0; c < model->columnCount(); ++c) {
        const ScheduleColumn &column = model->Columns()[c];
        grid->setColumnHidden(c, column.hidden);
        footer->setColumnHidden(c, column.hidden);
        if (column.format == ScheduleColumn::Format::Amount && column.editable)
            grid->setItemDelegateForColumn(c, delegate);
    }
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->hide();
    // With the footer as context object, the connection ends when the footer is destroyed.
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, footer,
                     [footer](int column, int, int size) { footer->setColumnWidth(column, size); });
    RefreshScheduleFooter(footer, model);
}

void ExportBusinessTaxSchedule(QWidget *owner, QTableView *grid, const ScheduleGridModel *model)
{
    if (!FrmProgressBar)
        FrmProgressBar = new TFrmProgressBar(owner);
    FrmProgressBar->Para.Titles[0] = QStringLiteral("Norvask省地方税（费）纳税综合申报-营业税");
    FrmProgressBar->Para.Alignments[0] = 2;
    FrmProgressBar->Para.FontSizes[0] = 16;
    FrmProgressBar->Para.Titles[1] = QStringLiteral(" ");
    FrmProgressBar->Para.Alignments[1] = 1;
    // Hidden columns are skipped: with column 1 of 0 to 2 hidden, the list holds the texts of 0
    // and 2.
    QStringList footer;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            footer << model->FooterText(c);
    FrmProgressBar->Grid = {grid, 2, footer};
    // Runs modally, so titles, grid and footer have to be set before this call.
    FrmProgressBar->exec();
}
