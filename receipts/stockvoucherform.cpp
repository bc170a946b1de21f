/*
 * Runs the grid of number ranges that the voucher screens share. Rows come in through AppendRow
 * and are then changed by typing or by the pick behind the start cell's button. A change to count,
 * start or end reaches GridCellEdited through the cellChanged signal, which recalculates one of
 * the other two cells. The flag filling_ keeps the code's own cell writes from setting off that
 * rule again. Rows() reads the grid back for checking and booking, and showResult brings the
 * outcome to the screen. setupGrid has to run first, because the other methods use grid_ and
 * voucher_ without a null test.
 */
#include "stockvoucherform.h"

#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

#include "datamodule.h"
#include "gridrows.h"
#include "messages.h"
#include "popuppick.h"
#include "publicfunctions.h"

namespace {

// Hidden columns after the five shown ones.
enum { kColKind = 5, kColSeriesCode, kColStore, kColStoreKind, kColumns };

// Pads a number to ten digits, so "123" becomes "0000000123". Text that is not a number, an empty
// cell included, comes back unchanged instead of turning into zeros.
QString tenDigits(const QString &n)
{
    bool ok = false;
    const qint64 v = n.toLongLong(&ok);
    return ok ? QStringLiteral("%1").arg(v, 10, 10, QLatin1Char('0')) : n;
}

// The start cell's editor: the number, and an edit button at its right end
// that opens the pick of stock ranges.
class StartEditor : public QLineEdit {
public:
    explicit StartEditor(QWidget *parent) : QLineEdit(parent), button_(new QToolButton(this))
    {
        button_->setObjectName(QStringLiteral("startPickButton"));
        button_->setText(QStringLiteral("..."));
        button_->setCursor(Qt::ArrowCursor);
        // Without focus of its own, the button leaves the keyboard in the number while it is
        // clicked.
        button_->setFocusPolicy(Qt::NoFocus);
    }
    QToolButton *button() const { return button_; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        // The button is a square of at most 24 pixels. The text margin of the same width keeps
        // long numbers from running under it.
        const int w = qMin(height(), 24);
        button_->setGeometry(width() - w, 0, w, height());
        setTextMargins(0, 0, w, 0);
    }

private:
    QToolButton *button_;
};

// Count cells take digits only; start cells carry the pick button.
class StockGridDelegate : public QStyledItemDelegate {
public:
    StockGridDelegate(StockVoucherForm *form, QObject *parent) : QStyledItemDelegate(parent), form_(form) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == kColFirst) {
            auto *editor = new StartEditor(parent);
            const int row = index.row();
            // The pick list takes the focus, which ends the cell edit and
            // frees this editor: the pick runs after the click, on the form.
            QPointer<StockVoucherForm> form(form_);
            connect(editor->button(), &QToolButton::clicked, form_, [form, row] {
                // The zero timer runs the pick from the event loop, after the click has been dealt
                // with. The form as context object and the QPointer both cover a form destroyed in
                // between.
                QTimer::singleShot(0, form, [form, row] {
                    if (form)
                        form->PickStart(row);
                });
            });
            return editor;
        }
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The pattern also accepts empty text, so a count can be cleared. The validator is a child
        // of the editor and goes with it.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && index.column() == kColCount)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        return editor;
    }

private:
    StockVoucherForm *form_;
};

}  // namespace

// Offers the stock ranges of the row's kind and series and writes just the chosen start into the
// grid. False means that no start was written: bad row, no codes, a database error or a cancelled
// list.
bool StockVoucherForm::PickStart(int row)
{
    if (row < 0 || row >= grid_->rowCount())
        return false;
    // A missing cell or one without a number reads as 0, which stands for "no code" below.
    const auto cell = [this, row](int c) { return grid_->item(row, c) ? grid_->item(row, c)->text().trimmed().toInt() : 0; };
    const int kind = cell(kColKind), series = cell(kColSeriesCode);
    // With neither code the WHERE clause would be left without a condition.
    if (kind == 0 && series == 0)
        return false;
    // A return picks from BDC_PJDT with PJSL as the third column; the other operations pick from
    // BDC_PJJC with JCSJ.
    const bool issuerStock = StockVoucherOperation(Mode) == StockVoucherOp::Return;
    QStringList where;
    if (kind != 0)
        where << QStringLiteral("PJBM = ") + QString::number(kind);
    if (series != 0)
        where << QStringLiteral("ZGBM = ") + QString::number(series);
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    query.SetSQL((issuerStock ? QStringLiteral("SELECT * FROM BDC_PJDT") : QStringLiteral("SELECT * FROM BDC_PJJC"))
                 + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" and ")));
    try {
        query.Open();
    } catch (const DbError &e) {
        ShowWarning(e.Message());
        return false;
    }
    // The list opens under the start cell.
    QLineEdit start(grid_->viewport()), end, count;
    // Being a child of the viewport, the hidden edit can take the cell's visualRect as its
    // geometry directly.
    start.hide();
    start.setGeometry(grid_->visualRect(grid_->model()->index(row, kColFirst)));
    if (!PopupPickThree(query, QStringLiteral("QSHM"), QStringLiteral("ZZHM"),
                        issuerStock ? QStringLiteral("PJSL") : QStringLiteral("JCSJ"), QStringLiteral("起始号码"),
                        QStringLiteral("终止号码"), QStringLiteral("处理数量"), &start, &end, &count, 100, 100, 80))
        return false;
    // The row is tested again because the grid can have lost rows while the list was open.
    if (row >= grid_->rowCount())
        return false;
    // Through the cell: the count/start/end rule sets the end.
    if (!grid_->item(row, kColFirst))
        grid_->setItem(row, kColFirst, new QTableWidgetItem);
    // filling_ is down here, so setting the text fires GridCellEdited. With a count of 50, picking
    // 1001 sets the end to 0000001050; with a blank count the end stays as it is.
    grid_->item(row, kColFirst)->setText(tenDigits(start.text()));
    return true;
}

void StockVoucherForm::setupGrid(QTableWidget *grid, QLineEdit *voucher, QLineEdit *date)
{
    grid_ = grid;
    voucher_ = voucher;
    grid_->setColumnCount(kColumns);
    for (int c = kColKind; c < kColumns; ++c)
        grid_->setColumnHidden(c, true);
    connect(grid_, &QTableWidget::cellChanged, this, &StockVoucherForm::GridCellEdited);
    grid_->setItemDelegate(new StockGridDelegate(this, grid_));
    // The rows come from the stock pick; none is added or deleted from the
    // keyboard.
    TGridRows::Attach(grid_, TGridRows::Rows::NoAppend, {});
    CZSJ = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    date->setText(QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日")));
    date->setReadOnly(true);
    voucher_->setReadOnly(true);
    showVoucherNo();
}

void StockVoucherForm::showVoucherNo()
{
    // PZHM and the edit are set together here and in showResult, so the field and the screen
    // agree.
    PZHM = GetNextVoucherNo();
    voucher_->setText(QString::number(PZHM));
}

void StockVoucherForm::AppendRow(const StockVoucherRow &row)
{
    // Each setItem below fires cellChanged. Without the flag the rule would recalculate from a
    // half-filled row and could replace the values passed in.
    filling_ = true;
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    // The position in this list is the column number, so the order must follow both column enums.
    const QStringList cells{row.PJMC, row.PJZGMC, row.count, tenDigits(row.first), tenDigits(row.last),
                            QString::number(row.PJBM), QString::number(row.ZGBM), QString::number(row.CKBM),
                            QString::number(row.CKLX)};
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        // The names are locked because the hidden codes, not the names, identify the stock.
        if (c == kColName || c == kColSeries)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(r, c, item);
    }
    filling_ = false;
}

QList<StockVoucherRow> StockVoucherForm::Rows() const
{
    QList<StockVoucherRow> rows;
    // Count, start and end stay text, so the checks see what was typed, while a missing code
    // becomes 0.
    const auto cell = [this](int r, int c) { return grid_->item(r, c) ? grid_->item(r, c)->text().trimmed() : QString(); };
    for (int r = 0; r < grid_->rowCount(); ++r) {
        StockVoucherRow row;
        row.PJMC = cell(r, kColName);
        row.PJZGMC = cell(r, kColSeries);
        row.count = cell(r, kColCount);
        row.first = cell(r, kColFirst);
        row.last = cell(r, kColLast);
        row.PJBM = cell(r, kColKind).toInt();
        row.ZGBM = cell(r, kColSeriesCode).toInt();
        row.CKBM = cell(r, kColStore).toInt();
        row.CKLX = cell(r, kColStoreKind).toInt();
        rows.append(row);
    }
    return rows;
}

void StockVoucherForm::btnClearClick()
{
    grid_->setRowCount(0);
}

// Ranges include both ends, hence the 1 in each formula. With start 101, a count of 50 gives end
// 150; changing the end to 120 then gives count 20. A new start keeps the count and moves the end.
void StockVoucherForm::GridCellEdited(int row, int column)
{
    if (filling_ || column < kColCount || column > kColLast)
        return;
    const auto text = [&](int c) { return grid_->item(row, c) ? grid_->item(row, c)->text().trimmed() : QString(); };
    const auto set = [&](int c, qint64 v) {
        // Writing the end would otherwise come back as an edit of the end and recalculate the
        // count.
        filling_ = true;
        if (!grid_->item(row, c))
            grid_->setItem(row, c, new QTableWidgetItem);
        grid_->item(row, c)->setText(c == kColCount ? QString::number(v) : tenDigits(QString::number(v)));
        filling_ = false;
    };
    bool okEdited = false;
    text(column).toLongLong(&okEdited);
    // Half-typed or cleared cells leave their neighbours alone.
    if (!okEdited)
        return;
    bool okStart = false, okCount = false;
    const qint64 start = text(kColFirst).toLongLong(&okStart);
    const qint64 count = text(kColCount).toLongLong(&okCount);
    // A count that is filled but not a number is taken as 1 when the start changes. Without a
    // valid start, edits of count or end change nothing.
    if (column == kColCount && okStart)
        set(kColLast, start + count - 1);
    else if (column == kColFirst && !text(kColCount).isEmpty())
        set(kColLast, start + (okCount ? count : 1) - 1);
    else if (column == kColLast && okStart)
        set(kColCount, text(kColLast).toLongLong() - start + 1);
}

void StockVoucherForm::showResult(const StockVoucherResult &r)
{
    // Another workstation may have booked the number shown meanwhile: the
    // message stands beside the number this voucher was booked under.
    if (r.booked && r.voucher > 0) {
        PZHM = r.voucher;
        voucher_->setText(QString::number(r.voucher));
    }
    if (!r.message.isEmpty())
        ShowInfo(r.message);
    // The cursor moves after the message box. A refusal that names a row but no cell lands on the
    // start cell.
    if (r.row >= 0) {
        grid_->setFocus();
        grid_->setCurrentCell(r.row, r.column >= 0 ? r.column : kColFirst);
    }
}
