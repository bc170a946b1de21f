#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "formopeners.h"

class QTableWidget;
class QWidget;

// Registers the openers of the administration forms with the main menu.
// Called once at start-up.
void RegisterAdminForms();

// Grid helpers of the administration forms: titled columns with their widths,
// and rows of texts (the grid keeps its current row when it still exists, else
// goes to the first).
void SetGridColumns(QTableWidget *grid, const QList<QPair<QString, int>> &columns);
void FillGrid(QTableWidget *grid, const QList<QStringList> &rows);
// The two grids of a window that moves entries between two lists (those not
// given on the left, those given on the right): one name a row.
template <typename Entry>
void ShowNameLists(QTableWidget *left, const QList<Entry> &leftEntries, QTableWidget *right,
                   const QList<Entry> &rightEntries)
{
    const auto names = [](const QList<Entry> &entries) {
        QList<QStringList> rows;
        for (const Entry &e : entries)
            rows.append({e.name});
        return rows;
    };
    FillGrid(left, names(leftEntries));
    FillGrid(right, names(rightEntries));
}

