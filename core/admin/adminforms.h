#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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

// Closes a form shown in the work space together with its frame.
void CloseAdminForm(QWidget *form);
// A form shown in the work space fills it, without the frame's buttons.
void ShowMaximizedChild(QWidget *form);
