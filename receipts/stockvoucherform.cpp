#include "stockvoucherform.h"

#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include "messages.h"
#include "publicfunctions.h"

namespace {

// Hidden columns after the five shown ones.
enum { kColKind = 5, kColSeriesCode, kColStore, kColStoreKind, kColumns };

QString tenDigits(const QString &n)
{
    bool ok = false;
    const qint64 v = n.toLongLong(&ok);
    return ok ? QStringLiteral("%1").arg(v, 10, 10, QLatin1Char('0')) : n;
}

}  // namespace

void StockVoucherForm::setupGrid(QTableWidget *grid, QLineEdit *voucher, QLineEdit *date)
{
    grid_ = grid;
    voucher_ = voucher;
    grid_->setColumnCount(kColumns);
    for (int c = kColKind; c < kColumns; ++c)
        grid_->setColumnHidden(c, true);
    connect(grid_, &QTableWidget::cellChanged, this, &StockVoucherForm::GridCellEdited);
    CZSJ = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    date->setText(QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日")));
    date->setReadOnly(true);
    voucher_->setReadOnly(true);
    showVoucherNo();
}

void StockVoucherForm::showVoucherNo()
{
    PZHM = GetNextVoucherNo();
    voucher_->setText(QString::number(PZHM));
}

void StockVoucherForm::AppendRow(const StockVoucherRow &row)
{
    filling_ = true;
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    const QStringList cells{row.PJMC, row.PJZGMC, row.count, tenDigits(row.first), tenDigits(row.last),
                            QString::number(row.PJBM), QString::number(row.ZGBM), QString::number(row.CKBM),
                            QString::number(row.CKLX)};
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        if (c == kColName || c == kColSeries)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(r, c, item);
    }
    filling_ = false;
}

QList<StockVoucherRow> StockVoucherForm::Rows() const
{
    QList<StockVoucherRow> rows;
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

void StockVoucherForm::GridCellEdited(int row, int column)
{
    if (filling_ || column < kColCount || column > kColLast)
        return;
    const auto text = [&](int c) { return grid_->item(row, c) ? grid_->item(row, c)->text().trimmed() : QString(); };
    const auto set = [&](int c, qint64 v) {
        filling_ = true;
        if (!grid_->item(row, c))
            grid_->setItem(row, c, new QTableWidgetItem);
        grid_->item(row, c)->setText(c == kColCount ? QString::number(v) : tenDigits(QString::number(v)));
        filling_ = false;
    };
    bool okEdited = false;
    text(column).toLongLong(&okEdited);
    if (!okEdited)
        return;
    bool okStart = false, okCount = false;
    const qint64 start = text(kColFirst).toLongLong(&okStart);
    const qint64 count = text(kColCount).toLongLong(&okCount);
    if (column == kColCount && okStart)
        set(kColLast, start + count - 1);
    else if (column == kColFirst && !text(kColCount).isEmpty())
        set(kColLast, start + (okCount ? count : 1) - 1);
    else if (column == kColLast && okStart)
        set(kColCount, text(kColLast).toLongLong() - start + 1);
}

void StockVoucherForm::showResult(const StockVoucherResult &r)
{
    if (!r.message.isEmpty())
        ShowInfo(r.message);
    if (r.row >= 0) {
        grid_->setFocus();
        grid_->setCurrentCell(r.row, r.column >= 0 ? r.column : kColFirst);
    }
}
