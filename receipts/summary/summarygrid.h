#pragma once

#include <QList>

#include "summarydocuments.h"

class QLabel;
class QTableWidget;
class TMySQLQuery;

// Shows the groups in a summary grid ("征收品目|编码", "征收品目|名称",
// "税款收入类型", "预算级次", "应纳税款"), its last row the footer with the
// total, and the total in capital words and as "#,##0.00".
void ShowSummaryGroups(QTableWidget *grid, const QList<SummaryGroup> &groups, QLabel *capital, QLabel *numeric);
// Fills a grid with the rows of an open query: the given columns under the
// given headings; money columns grouped "#,##0.00".
void FillSummaryGrid(QTableWidget *grid, TMySQLQuery &query, const QStringList &fields, const QStringList &headings,
              const QStringList &moneyFields = {});
