#pragma once

#include <array>

#include <QString>
#include <QStringList>

#include "xlsxexport.h"

class QAbstractItemView;

// What the query and declaration forms hand the grid export: the titles above
// the table and the file to write.
struct TDBGridsToExcelPara {
    std::array<QString, 6> Titles;    // the first empty one ends the list
    std::array<quint8, 6> Alignments{};  // 1 left, 3 right, else centred across the table
    QString FontName;                 // font of the table rows
    std::array<int, 6> FontSizes{};   // below 1 → 14, above 40 → 10
    QString FilePath;                 // the workbook to write; empty: open it in the spreadsheet program
};

// A grid as the export reads it: a view over a model, the number of group
// title levels above the last-level titles (0 counts as 1; titles separate
// their levels with "|"), and an optional footer row (one text per shown
// column).
struct ExportGrid {
    QAbstractItemView *view = nullptr;
    int titleLevels = 0;
    QStringList footer;
};

// Header data role of a model column's display format for numbers ("#,##0.00").
constexpr int GridDisplayFormatRole = Qt::UserRole + 40;

// Data role of a cell's value as its field holds it, what the export writes
// in place of the shown text: a number (qint64 or double) for a numeric
// field, however the grid formats it, the text for any other field (codes
// and certificate numbers keep their leading zeros), null for an empty cell.
// A model whose column answers true to this role in its horizontal header
// data gives its cells this way; other columns are exported by their shown texts.
constexpr int GridFieldValueRole = Qt::UserRole + 41;

// Header data role that types a column answering GridFieldValueRole: true
// when its field is a number (its cells become number cells, a value too long
// for a spreadsheet staying text), false for a text field. The field decides,
// never the values of some rows.
constexpr int GridFieldNumericRole = Qt::UserRole + 42;

// A numeric field's text as that role gives it: a whole number as qint64, a
// decimal as double, null for "". A text that is no number, or a whole number
// longer than a spreadsheet holds exactly (more than 15 digits), stays text.
QVariant GridNumberValue(const QString &text);

// The export of the grid's shown columns in their shown order: titles from
// the model's horizontal header, the cells by their field values where the
// model gives them (else the shown texts), a column is a number column when
// its field is numeric (GridFieldNumericRole; a column the model does not type
// is text when any of its values is a text), the rows the view shows. False when the grid has no
// view, no model or no shown column (nothing to export).
bool GridToXlsxExport(const ExportGrid &grid, const TDBGridsToExcelPara &para, XlsxGridExport &out);
