#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QTableWidget;

// A ruled table of the paper report: fixed column widths and row heights, each
// cell (spanning rows and columns) drawn with its border and its caption. The
// figures are not cells of their own text: a borderless grid laid over the
// empty cells (FitGrid) shows them, so its rows line up with the captions.
class VehicleTaxSheet : public QWidget {
public:
    explicit VehicleTaxSheet(QWidget *parent = nullptr);

    // Replaces the tracks; the cells are dropped.
    void SetTracks(const QList<int> &columnWidths, const QList<int> &rowHeights);
    // A ruled cell; vertical stacks the characters one a line.
    void AddCell(int row, int column, int rowSpan, int columnSpan, const QString &text,
                 Qt::Alignment alignment = Qt::AlignCenter, bool vertical = false);
    // Ruled empty cells, one per row and column of the block.
    void AddBlank(int row, int column, int rows, int columns);

    QRect CellRect(int row, int column, int rowSpan = 1, int columnSpan = 1) const;
    // The caption of the cell under point (empty where no cell is).
    QString TextAt(const QPoint &point) const;

    // Sizes grid to the block's rows and columns, places it over the block
    // without headers, frame, lines or background of its own.
    void FitGrid(QTableWidget *grid, int row, int column, int rows, int columns);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Cell {
        int row, column, rowSpan, columnSpan;
        QString text;
        Qt::Alignment alignment;
        bool vertical;
    };
    QList<int> columnStarts_, rowStarts_;  // one more than the tracks: the far edge
    QList<Cell> cells_;
};
