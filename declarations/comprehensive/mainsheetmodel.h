#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class TClientDataSet;

// One column of the main sheet: its field, its title ("group|title" where a
// group title stands above it), its number format and whether the footer sums it.
struct MainSheetColumn {
    QString field;
    QString title;
    enum class Format { Plain, Amount, Rate, Count } format = Format::Plain;
    bool summed = false;
};

// The 18 columns of the main sheet; only the last (the debit date) is edited.
const QList<MainSheetColumn> &MainSheetColumns();
constexpr int kDebitDateColumn = 17;

// A decimal text in the sheet's formats: Amount ",###.00" (thousands
// separated, two places, no "0" before the point: 0 shows ".00"), Rate
// ",##0.000000", Count a whole number (a head count kept in a decimal
// column). Rounded half away from zero; "" for an empty cell.
QString FormatSheetNumber(const QString &text, MainSheetColumn::Format format);

// The main sheet over the page's edit buffer. It never moves the buffer's
// cursor to draw; Refresh re-reads the rows.
class MainSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    MainSheetModel(TClientDataSet *dataSet, QObject *parent = nullptr);

    // Whether a line's debit date may be typed, and the check and store of a
    // typed one (false puts the cell back).
    std::function<bool(int row)> DebitDateEditable;
    std::function<bool(int row, const QString &text)> DebitDateEntered;

    void Refresh();
    // The footer's text of a column: "合计：" under the first, the sums under
    // the summed ones.
    QString FooterText(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    TClientDataSet *dataSet_;
    int rows_ = 0;
};
