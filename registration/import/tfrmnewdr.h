#pragma once

#include <functional>
#include <memory>

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

#include "importmapping.h"
#include "mysqlquery.h"
#include "workbookreader.h"

namespace Ui {
class Tfrmnewdr;
}
class QComboBox;

// The grid's rows: the work rows of the operator, the kind's sheet columns,
// and the colour of each cell from the row's validity mark.
class TImportRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setColumns(const QList<ImportGridColumn> &columns);
    void setRows(std::shared_ptr<const DbResult> rows);
    std::function<QColor(int row, int column)> CellColour;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The text of a work-table column of a row ("" when missing).
    QString cell(int row, const QString &field) const;
    const QList<ImportGridColumn> &columns() const { return columns_; }

private:
    QList<ImportGridColumn> columns_;
    std::shared_ptr<const DbResult> rows_;
};

// "数据导入": a workbook's first sheet into the work table TEMP_DR, the kind's
// codes looked up, the rows shown for correction and import. Created without
// owner into frmnewdr and shown modally; frees itself on close.
class Tfrmnewdr : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmnewdr(QWidget *parent = nullptr);
    ~Tfrmnewdr() override;

    // Queries of the form: the kind's mapping rows and the work rows on
    // mysqlsrvrSelect, the sheet-column list on mysqlsrvrUpdate.
    TMySQLQuery MappingRows;
    TMySQLQuery WorkRows;
    TMySQLQuery SheetColumns;

    // The mark column of the kind being shown (0 before "生成数据").
    int MarkColumn = 0;
    // Correction state: the clicked cell.
    int EditColumn = 0;
    QString EditFieldName;
    QString EditRowId;
    QString EditOldValue;
    // What the progress window shows.
    int ProgressPosition = 0;
    // Values picked by the correction pickers.
    QString PickedHouseNo;
    QString PickedHouseAddress;
    QString PickedHouseKey;
    QString ChosenAddressText;
    QString ChosenAddressCode;
    QString PayerTypeCode;
    QString PayerIdNo;
    QString PayerShare;

    // The workbook as loaded: path, its sheets and the first sheet's width.
    QString WorkbookPath;
    QStringList SheetNames;
    QString SheetName;
    int SheetColumnCount = 0;
    int SheetRowCount = 0;
    // The first sheet as read, kept until its rows are in the work table.
    WorkbookSheet LoadedSheet;

    // File dialogs; tests replace them. The argument is the dialog's filter.
    std::function<QString(const QString &filter)> ChooseOpenFile;
    std::function<QString(const QString &filter)> ChooseSaveFile;

    static int MarkColumnOf(const QString &kind) { return ::MarkColumnOf(kind); }
    // Opens the workbook and reads its first sheet; false with the text to show.
    bool OpenWorkbook(const QString &path, QString &error);
    bool LoadSheetRows();
    bool SheetMatchesMapping(const QString &kind);
    void SetGridColumns(const QString &kind);
    bool LoadMapping(const QString &kind);
    bool ConvertCodes(const QString &kind);
    // Marks and duplicates are computed by the checks that follow "生成数据".
    void CheckColumns(const QString &kind, const QList<int> &columns);
    void MarkDuplicatePersons(const QString &kind);
    void RenumberLines(const QString &kind);
    // The correction editor for a sheet column; false after its message.
    bool PrepareEditor(const QString &kind, int column);
    void ResetEditor();
    void ShowProgress(const QString &title, const QString &label, int maximum);
    void StopProgress(const QString &label);

    // The colour of a shown cell: aqua for a duplicate row ("9"), red for a
    // "0" at the column's position of the mark, white otherwise.
    QColor DBGridEh1DrawColumnCell(int row, int column) const;
    TImportRowsModel *GridModel() const { return model_; }
    QString MemoText() const;

public slots:
    void FormShow();
    void Button5Click();
    void ComboBox1Change();
    void BitBtn1Click();
    void Button6Click();
    void Button7Click();
    void Button4Click();
    void Button2Click();
    void Button3Click();
    void DBGridEh1CellClick(const QModelIndex &index);
    void Button1Click();
    void btndeleteClick();
    void chkemptyClick();
    void PickHouse();
    void PickPayer();
    void PickAddress();
    void ComboBox1DropDown();
    void ComboBox3DropDown();
    void DBGridEh1ColumnMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resetCorrection();
    void showEmptyGrid();
    bool reopenWorkRows(const QString &kind);
    void addLog(const QString &line);
    static void fitDropDown(QComboBox *combo);

    Ui::Tfrmnewdr *ui;
    TImportRowsModel *model_;
    bool shown_ = false;
    bool undoingMove_ = false;
    QString kind_;
    enum class Pick { None, House, Payer, Address } pick_ = Pick::None;
    enum class KeyFilter { None, Digits, Decimals } keyFilter_ = KeyFilter::None;
    int keyDecimals_ = 0;
};

extern Tfrmnewdr *frmnewdr;

// The address picker of the registration forms, filled at start-up by the
// registration library: shows it over owner; true with the chosen address's
// text and code.
extern std::function<bool(QWidget *owner, QString &text, QString &code)> ImportAddressPicker;

// "数据导入" and the person form's "导入": when no import form is open, creates
// it and shows it modally; otherwise nothing.
void OpenDataImport();
