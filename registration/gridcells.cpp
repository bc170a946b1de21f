/*
 * Fills a table widget from the rows of a query, with GridCellText deciding what each cell shows,
 * so that the numbered, fixed and date columns follow one rule in all grids that use it.
 */
#include "gridcells.h"

#include <QHeaderView>
#include <QTableWidget>

#include "publicfunctions.h"
#include "servertime.h"

QString GridCellText(const QString &column, const QString &value, int row, const QStringList &dateColumns)
{
    if (column.compare(QLatin1String("XH"), Qt::CaseInsensitive) == 0)
        return QString::number(row + 1);
    if (column.compare(QLatin1String("kfzt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("已开发");
    if (dateColumns.contains(column, Qt::CaseInsensitive)) {
        bool ok = false;
        const int date = value.trimmed().toInt(&ok);
        // Blank for a text that is no number, for zero or less and for the open date; 20240131
        // becomes 2024-01-31.
        if (!ok || date <= 0 || date == kNoDate)
            return QString();
        return IntDateToStr(date);
    }
    return value;
}

void FillGrid(QTableWidget *grid, TMySQLQuery &query, const QStringList &captions, const QStringList &columns,
              const QStringList &dateColumns)
{
    // This removes the header texts along with the cells, so the captions are set again below.
    grid->clear();
    grid->setColumnCount(int(captions.size()));
    grid->setHorizontalHeaderLabels(captions);
    grid->setRowCount(query.RecordCount());
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row) {
        for (int c = 0; c < columns.size(); ++c) {
            const QString &name = columns.at(c);
            // A column the query does not have gives an empty text, which lets drawn columns such
            // as "XH" be listed without being selected.
            const QString value = query.HasField(name) ? query.FieldByName(name).AsString() : QString();
            auto *item = new QTableWidgetItem(GridCellText(name, value, row, dateColumns));
            if (name == QLatin1String("XH") || name == QLatin1String("kfzt") || dateColumns.contains(name))
                item->setTextAlignment(Qt::AlignCenter);
            // The grid takes ownership of the item and deletes it when it is cleared.
            grid->setItem(row, c, item);
        }
    }
}
