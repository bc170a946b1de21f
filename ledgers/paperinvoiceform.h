#pragma once

#include <functional>

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "bdcinvoice.h"
#include "money.h"
#include "partylists.h"

class QDateTime;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TMySQLQuery;

// What tells the real-estate and the construction paper forms apart beyond
// their lines.
struct TPaperFormKind {
    // The dictionary of the line's picked column (payment nature, settlement
    // item): its query and the code and name fields.
    QString dictionarySql;
    QString dictionaryCode;
    QString dictionaryName;
    QString kindWhere;             // the kinds offered by the kind list
    QStringList entryOnlyExtras;   // further controls shown only for a new invoice
    bool drawIncomplete = false;   // draw an invoice with no line or party rows
    bool partiesIntoLists = false; // the stored parties go into the party lists
    bool payerNamesOnce = false;   // every payer row stores all names: show them once
    bool issueMarkInModification = false;
};

// A supplementary invoice drawn like its paper form: the header with kind,
// code, number and date, the payer and payee boxes, the line grid with its
// totals, and the view / entry / modification / save frame. A kind supplies
// its lines and its checks through the hooks below. EntryMode for a new
// supplementary invoice (keys "0"), ModifyMode for a modification, neither
// for a read-only view. Frees itself on close.
class TPaperInvoiceForm : public QDialog {
    Q_OBJECT
public:
    ~TPaperInvoiceForm() override;

    QString InvoiceNo = QStringLiteral("0");
    QString InvoiceKind = QStringLiteral("0");
    QString InvoiceSeries = QStringLiteral("0");
    bool EntryMode = false;
    bool ModifyMode = false;

    void FormShow();
    void btn1Click();      // payers
    void btn2Click();      // payees
    void btnxzfpClick();   // invoice kind
    void btnaddmxClick();  // 新增
    void btndelmxClick();  // 删除
    void btnsaveClick();   // 保存
    void Button3Click();   // 退出
    // A kind chosen from the kind list.
    void KindChosen(const QString &result);
    // The payer or payee lists' names and numbers into the boxes.
    void ShowParties(bool payers);

    Money LoadedInvoiceTotal() const { return loadedTotal_; }
    QWidget *Control(const char *name) const;
    QString Text(const char *name) const;
    QTableWidget *Grid() const { return grid_; }

protected:
    TPaperInvoiceForm(const TPaperFormKind &kind, QWidget *parent);
    // After setupUi: finds the shared controls by name and wires them.
    void attachControls(QTableWidget *grid);

    struct LoadedParty {
        int FKFBJ = 0;
        QString QYNM, ZJH, ZJLXBM, MC;
    };

    // ---- What a kind supplies -------------------------------------------------
    virtual int lineCount() const = 0;
    virtual void appendLine() = 0;
    virtual void removeLine(int row) = 0;
    virtual QString lineAmount(int row) const = 0;
    // Reads the lines of the stored invoice into the kind's list (emptied
    // before), with q on the reading connection.
    virtual void readLines(TMySQLQuery &q, const TInvoiceKeys &keys) = 0;
    // The grid cells of one line; the frame has set the row count.
    virtual void fillRow(int row) = 0;
    // An edited grid cell.
    virtual void cellEdited(int row, int column, const QString &text) = 0;
    // A new invoice's kind-specific controls.
    virtual void prepareEntry() {}
    // The radio button (0, 1, 2) of the stored payment nature of the first line.
    virtual int natureButton() const = 0;
    // A stored party's name and number for the boxes.
    virtual void describeParty(const LoadedParty &party, QString &name, QString &id) const = 0;
    // After a stored invoice is drawn.
    virtual void afterShowLoaded() {}
    // A modification that replaces the whole invoice (else only its lines).
    virtual bool wholeReplacement() const { return true; }
    // The kind's checks in their order; empty message: none refused.
    virtual TSaveRefusal checkForSave(TMySQLQuery &check, const QDateTime &serverNow, const QString &blzq) = 0;
    // A refusal of the kind after the key checks (empty: none).
    virtual QString refuseSave() const { return QString(); }
    // Removing and writing the invoice inside the save's transaction.
    virtual bool removeInvoice(TMySQLQuery &q) = 0;
    virtual bool insertInvoice(TMySQLQuery &q) = 0;
    // A modification of the lines only (not a whole replacement).
    virtual void saveLinesOnly() {}

    // ---- What the frame offers a kind -------------------------------------------
    TInvoiceKeys keys() const { return {InvoiceNo, InvoiceKind, InvoiceSeries}; }
    void refreshGrid();
    void setEditable(bool editable);
    bool editable() const { return editable_; }
    // Runs work in one transaction: committed when it returns true, rolled
    // back when it returns false or throws (the error shown after "保存失败！").
    bool inTransaction(const std::function<bool(TMySQLQuery &)> &work);
    struct TPickList {
        QString title, table, captions;
        int searchCount = 1;
        QString fields, where;
        int pageId = 0;
        QHash<QString, QVariant> whereValues;
    };
    // The selection list's result, empty when nothing was chosen.
    QString pickFromList(const TPickList &list);
    // The condition of a project list: the projects meeting condition whose
    // unit (unitField) is one of the units kept here.
    static QString ownUnitProjects(const QString &condition, const QString &unitField);
    // A project chosen for a line: its name and key from the list's result,
    // its registration date from the result, else from its table.
    void takeProject(const QString &result, const QString &table, const QString &nameField, const QString &keyField,
                     QString &name, QString &key, QString &date);
    // What the kind's checks read from the screen.
    template <class Input, class Lines>
    void fillSaveInput(Input &in, const QDateTime &serverNow, const QString &blzq, const Lines &lines) const
    {
        in.serverNow = serverNow;
        in.blzq = blzq;
        in.lines = lines;
        in.invoiceDate = dtpkprq_->date();
        in.payerNames = payerNames_->text();
        in.payeeNames = payeeNames_->text();
    }
    // The invoice to write as it stands on screen.
    template <class Invoice, class Lines>
    void fillInvoice(Invoice &inv, const Lines &lines) const
    {
        inv.keys = keys();
        inv.issueIndex = cbbkpbj_->currentIndex();
        inv.invoiceDate = dtpkprq_->date();
        inv.lines = lines;
        inv.payers = PayerList;
        inv.payees = PayeeList;
        inv.payerNames = payerNames_->text();
        inv.payeeNames = payeeNames_->text();
    }
    // A grid cell; editable only as asked.
    QTableWidgetItem *cell(const QString &text, bool editable, bool rightAligned = false);
    // The picked-column combo box of a line, calling back with the chosen code.
    void dictionaryCombo(int row, int column, const QString &code, const std::function<void(int, QString)> &chosen);
    QString dictionaryName(const QString &code, const QString &fallback) const;
    QString dictionaryCodeAt(int index) const { return dictionaryCodes_.value(index); }
    static void bindInvoiceKeys(TMySQLQuery &q, const TInvoiceKeys &keys);
    static bool isNumberText(const QString &text);
    // A typed number without its separators, "0" when it is no number.
    static QString numberOrZero(const QString &text);
    // A person party's name from the natural-person table.
    static QString personName(const LoadedParty &party);

    QComboBox *cbbkpbj_ = nullptr;
    QLabel *lblkpbj_ = nullptr;
    QDateEdit *dtpkprq_ = nullptr;
    QPushButton *btnaddmx_ = nullptr;
    QPushButton *btndelmx_ = nullptr;
    bool linesChanged_ = false;
    int storedLineCount_ = 0;  // lines of the stored invoice, shown or not
    int LoadedTransferState = -1;
    int loadedIssueMark_ = 0;

private:
    bool loadHeader();
    bool loadLines();
    bool loadParties();
    void showLoaded();
    void setOwnUnitAsPayee();
    void refreshTotals();
    void gridItemChanged(int row, int column);
    void saveWhole(bool replace);
    void centreTitle();

    TPaperFormKind kind_;
    QTableWidget *grid_ = nullptr;
    QLabel *title_ = nullptr;
    QComboBox *cbbfpdm_ = nullptr;
    QComboBox *cbbfpzgbm_ = nullptr;
    QLineEdit *edtFPHM_ = nullptr;
    QLineEdit *payerNames_ = nullptr;
    QLineEdit *payerIds_ = nullptr;
    QLineEdit *payeeNames_ = nullptr;
    QLineEdit *payeeIds_ = nullptr;
    QLineEdit *capitalTotal_ = nullptr;
    QLineEdit *total_ = nullptr;
    QLabel *footerTotal_ = nullptr;
    bool filling_ = false;
    bool editable_ = false;
    bool shown_ = false;
    Money loadedTotal_;
    QString loadedKindName_;
    QString loadedCode_;
    QString loadedDate_;
    QStringList dictionaryCodes_;
    QStringList dictionaryNames_;
    QList<LoadedParty> loadedParties_;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
