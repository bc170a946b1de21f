#pragma once

#include <functional>

#include <QStringList>
#include <QWidget>

#include "constructionlines.h"
#include "upublic.h"

namespace Ui {
class TFrmkjfp_JZY;
}
class QStandardItemModel;
class TMySQLQuery;

// "填开发票" of the construction industry: issues (mode 0 self-issue, 1 agent
// issue) and voids (mode 2) the unified construction invoice. One payer, one
// payee, lines on one registered works project; a sub-contract line carries
// the prime contractor's collection data. The mode is InvoiceFormMode, read
// at every step. Issuing, saving, voiding and printing behind OK go through
// IssueHook (see below). Frees itself when closed and clears FrmKjfp_JZY.
class TFrmkjfp_JZY : public QWidget {
    Q_OBJECT
public:
    // Columns of the line grid dgeWare_BDC, by field.
    enum Column {
        colGcxmmc, colGcxmnm, colJsxmmc, colJE, colPjje, colPjmc, colPJZGMC, colHm,
        colPjDM, colPjbm, colZgbm, colJsxmbm, colXMLB, colCount
    };

    // The dialogs and pick lists the form opens; tests replace them.
    struct TDialogs {
        // The selection dialog over SelectParams; QDialog::Accepted with SelectParams.Result.
        std::function<int()> select;
        // The party dialog with that caption (fills InvoicePayers or InvoicePayees on OK).
        std::function<void(const QString &caption)> parties;
        // The quick adds; true when they ended with OK (results in the AddedParty globals).
        std::function<bool(QWidget *owner)> addEnterprise;
        std::function<bool(QWidget *owner)> addPerson;
        // A pick list over the open query: values gets the chosen row's fields.
        std::function<bool(QWidget *under, TMySQLQuery &query, const QStringList &fields,
                           const QStringList &captions, QStringList &values)>
            pickOne;
        // A multi-select pick list: one list of the fields per chosen row.
        std::function<bool(QWidget *under, TMySQLQuery &query, const QStringList &fields,
                           const QStringList &captions, QList<QStringList> &rows)>
            pickMany;
    };
    static TDialogs Dialogs;
    // What OK does (issue, reprint, void): ConstructionOkClick.
    static std::function<void(TFrmkjfp_JZY &form)> IssueHook;

    explicit TFrmkjfp_JZY(QWidget *parent = nullptr);  // runs FormCreate
    ~TFrmkjfp_JZY() override;

    void FormShow();
    void btncloseClick();
    void btnOKClick();
    void BitBtn4Click();                        // number pick
    bool edtFPHMKeyPress(QChar key);            // false: the key is dropped
    void SpeedButton5Click();                   // payer pick
    void btnaddfkfClick();                      // payer quick add
    void SpeedButton2Click();                   // payee pick
    void btnAddslfClick();                      // payee quick add
    void edtFKFMC_BDCChange();
    void edtSKFMC_BDCChange();
    void btnBitBtn5Click();                     // tax receipt pick
    void dgeWare_BDCEditButtonClick(int column);  // on the current line
    bool dgeWare_BDCColumns3UpdateData(const QString &text);  // JE entered; false: cell set to 0.00
    bool dgeWare_BDCColumns4UpdateData(const QString &text);  // pjje entered
    void dgeWare_BDCGetFooterParams();
    void edtKPJE_BDCChange();
    void dgeWare_BDCDelete();                   // the Delete key
    bool edtckfphmKeyPress(QChar key);          // false: the key is dropped

    void SetupForMode();
    void ResetEntry();
    void LockEntry();
    void UnlockEntry();
    int GetLineKind() const;
    int KindCode() const;

    // Lines: cell text of a line, the line count, the current line; a new line.
    QString Cell(int row, Column column) const;
    void SetCell(int row, Column column, const QString &text);
    int LineCount() const;
    int CurrentLine() const;
    void SetCurrentLine(int row);
    int AppendLine();
    bool ColumnEditable(Column column) const;
    // The amount cell entered on the current line, as the grid does on editing.
    void EnterAmount(const QString &text);
    void EnterCollectionBase(const QString &text);

    QWidget *Control(const char *name) const;
    QStandardItemModel *Lines() const { return lines_; }

    // Number state.
    TIssuerInvoiceNo Number;
    QString ZZHM;
    QStringList AmountList;
    QString AgentTaxText() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void PrepareLineDataset();
    void applyColumns(bool collectionColumns);
    void LineFieldChange(Column column, int row);
    void ShowAgentTaxAmount(const Money &total);
    void setCollectionEditable(bool subContract);
    void loadVoidable(const QString &fphm, const QString &fpbm, const QString &zgbm);
    void LoadInvoiceParties(const QString &fphm, const QString &fpbm, const QString &zgbm);
    void LoadInvoiceLines(const QString &fphm, const QString &fpbm, const QString &zgbm);
    void showPayer(const Tjyfinfo &payer);
    bool takeQuickAdd(bool enterprise, Tjyfinfoarr &into, int mark);
    bool countProject(const QString &sql, const QString &taxNo);
    void setKindButton(TJzKindButton button);

    Ui::TFrmkjfp_JZY *ui;
    QStandardItemModel *lines_;
    bool collectionEditable_ = false;
    bool lineEventsBound_ = false;
    bool shown_ = false;
    bool updating_ = false;
};

extern TFrmkjfp_JZY *FrmKjfp_JZY;

// Registers the menu's opener of the form. Called once at start-up.
void RegisterConstructionInvoiceForms();
