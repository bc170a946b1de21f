#pragma once

#include <QDialog>

#include "gridexport.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace Ui {
class TFrmProgressBar;
}

// "EXCEL导出": writes a grid into an .xlsx workbook, saved to the chosen file
// or, with "直接在EXCEL打开", to a temporary file opened in the desktop's
// spreadsheet program. Callers create it into FrmProgressBar, copy their
// record into Para, set Grid and show it modally; it frees itself on close.
// Nothing stays held after an export, so closing never needs to ask.
class TFrmProgressBar : public QDialog {
    Q_OBJECT
public:
    explicit TFrmProgressBar(QWidget *parent = nullptr);
    ~TFrmProgressBar() override;

    TDBGridsToExcelPara Para;
    ExportGrid Grid;

    QLineEdit *edtpath = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnToExcel = nullptr;  // 导出文件
    QPushButton *btnquit = nullptr;     // 关闭
    QCheckBox *CheckBox1 = nullptr;     // 直接在EXCEL打开
    QPushButton *btnCanle = nullptr;    // hidden, no action

    void FormShow();
    void SpeedButton1Click();
    void btnToExcelClick();
    void btnquitClick();

    // Writes the grid to Para.FilePath (empty: a temporary file that is then
    // opened). False when the grid is unusable (no message) or the write or
    // the opening failed (its error shown).
    bool Export();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TFrmProgressBar *ui;
};

extern TFrmProgressBar *FrmProgressBar;

// The save dialog's filter and default suffix of the export.
inline const QString ExcelExportFilter = QStringLiteral("Excel 文件(*.xlsx)|*.xlsx");
inline const QString ExcelExportSuffix = QStringLiteral("xlsx");
