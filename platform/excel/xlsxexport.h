#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Writes a grid (its rows, multi-level column titles and optional footer) into
// a formatted .xlsx workbook with up to three title rows above the table.
//
// Layout (rows counted from 1): titles in rows 1-3, each merged across the
// table's columns; column titles from row 4 over `titleLevels` group rows plus
// one last-level row; data from the row after; the footer row after the data.
// Every cell of the table (row 4 to the last) has thin borders and the table's
// font; the sheet shows no grid lines (the white sheet of the original export).

// One column of the grid.
struct XlsxGridColumn {
    // Levels separated by "|", top level first ("销售|金额"). Equal texts of
    // neighbouring columns on a group row are merged into one cell over both;
    // a title with fewer levels than the grid is merged down to the last row.
    QString title;
    // A text field: every cell is written as text (long numbers keep every
    // digit) and the column's format is "@".
    bool text = true;
    // The display format of a field that is not text ("#,##0.00"); empty: "@".
    QString numberFormat;
};

struct XlsxGridExport {
    // Titles above the table; the first empty one ends them, and only the
    // first three show (the column titles begin at row 4).
    QStringList titles;
    // Per title: 1 left, 3 right, anything else centred across the table.
    QList<int> alignments;
    // Per title: below 1 → 14, above 40 → 10, else the size in points.
    QList<int> fontSizes;
    // Font of the table (row 4 to the last row); empty: the workbook's default.
    QString fontName;
    // Group levels above the last-level titles (the grid's title depth); 0 counts as 1.
    int titleLevels = 1;
    QList<XlsxGridColumn> columns;
    int rowCount = 0;
    // The value of one cell (row and column from 0). A null value leaves the
    // cell empty; numbers in a column that is not text become number cells;
    // anything else is written as its text.
    std::function<QVariant(int row, int column)> cell;
    // The footer row as shown; empty: none. Under a column that is not text a
    // shown number ("1,234.56") becomes a number cell.
    QStringList footer;
    // Called with the progress position (maximum: XlsxGridProgressMaximum).
    std::function<void(int position)> progress;
};

// The column's spreadsheet name: 1 → "A", 26 → "Z", 27 → "AA", 52 → "AZ", 53 → "BA".
QString SpreadsheetColumnName(int column);

// Progress positions an export passes: records + 2 × columns + 2.
int XlsxGridProgressMaximum(const XlsxGridExport &grid);

// Writes the workbook to path (replacing a file there only once the new one is
// complete). False with a readable reason in *error when nothing usable was
// written: no columns, a file that cannot be made, the library's refusal.
bool WriteXlsxGrid(const QString &path, const XlsxGridExport &grid, QString *error = nullptr);
