#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

// Reading the cells of a workbook as texts: Excel 97-2003 (.xls, BIFF5/8), a
// bare BIFF worksheet stream (one sheet named after the file, as the person
// export writes it) and Office Open XML (.xlsx) behind one interface. The kind is taken from the
// file's content, never from its name, so a renamed file of another kind is
// refused rather than misread.
//
// Every cell comes back as the text Excel's General format shows for it:
// numbers without a trailing ".0" and with at most 15 significant digits
// (20080101, 0.3, 1.5E+20); dates of an .xls as "yyyy-mm-dd"; a formula cell
// as its cached value when the file holds one, else empty. An empty cell is a
// null QString.

// One worksheet's used range: the first row holding a value (the column
// headings) apart from the rows below it. Rows without any value are left out
// (a blank title row, a gap between records); the columns run from the
// leftmost to the rightmost column holding a value in any row, headings
// included, and every row is padded to them.
struct WorkbookSheet {
    QString name;
    int columnCount = 0;
    QStringList heading;
    QList<QStringList> rows;
};

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;

    // Opens a workbook; nullptr with a reason in *error when the file cannot be
    // read or is no workbook of either kind.
    static std::unique_ptr<WorkbookReader> open(const QString &path, QString *error = nullptr);

    // The worksheets' names in the workbook's own order (chart sheets left out).
    virtual QStringList sheetNames() const = 0;
    // Reads worksheet index (0-based, in the order above). False with a reason
    // in *error when it cannot be read.
    virtual bool readSheet(int index, WorkbookSheet &sheet, QString *error = nullptr) = 0;
};

// A number as Excel's General format writes it, with at most 15 significant digits.
QString FormatGeneralNumber(double value);
