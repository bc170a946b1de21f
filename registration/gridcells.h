#pragma once

#include <QString>
#include <QStringList>

#include "mysqlquery.h"

class QTableWidget;

// The read-only grids of the registration forms: column "XH" shows the row
// number (first row 1), "kfzt" shows "已开发", the listed date columns show an
// integer date as "yyyy-mm-dd" and the open date 99991231 as blank.
QString GridCellText(const QString &column, const QString &value, int row, const QStringList &dateColumns);

// Fills a grid with the query's rows under the captions; columns names the
// fields in the order of the captions ("XH" and "kfzt" are drawn, not read).
void FillGrid(QTableWidget *grid, TMySQLQuery &query, const QStringList &captions, const QStringList &columns,
              const QStringList &dateColumns);
