#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "bdcinvoice.h"
#include "money.h"

namespace Ui {
class Tfrmbdcfppy;
}
class QComboBox;
class QTableWidget;

// "不动产发票": one real-estate invoice drawn like the paper form. The caller
// sets the keys and the mode before showing it: EntryMode for a new
// supplementary invoice (keys "0"), ModifyMode with SupplementaryMark for a
// modification (a supplementary invoice as a whole, another one only in the
// area of its lines), neither for a read-only view. Frees itself on close.
class Tfrmbdcfppy : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbdcfppy(QWidget *parent = nullptr);  // runs FormCreate
    ~Tfrmbdcfppy() override;

    QString InvoiceNo = QStringLiteral("0");
    QString InvoiceKind = QStringLiteral("0");
    QString InvoiceSeries = QStringLiteral("0");
    bool EntryMode = false;
    bool ModifyMode = false;
    int SupplementaryMark = 0;

    void FormShow();
    void btn1Click();      // payers
    void btn2Click();      // payees
    void btnxzfpClick();   // invoice kind
    void btnaddmxClick();  // 新增
    void btndelmxClick();  // 删除
    void btnsaveClick();   // 保存
    void Button3Click();   // 退出
    // The edit button of the project (column 0) or house (column 2) cell.
    void dbgrdhWare_BDCEditButtonClick(int row, int column);
    // What the project and house lists handed back for a line.
    void ProjectChosen(int row, const QString &result);
    void HouseChosen(int row, const QString &result);
    // A kind chosen from the kind list.
    void KindChosen(const QString &result);
    // Area and amount typed into a line; area kind and payment nature picked.
    void dbgrdhWare_BDCColumns4UpdateData(int row, const QString &text);
    void dbgrdhWare_BDCColumns6UpdateData(int row, const QString &text);
    void SetAreaKind(int row, const QString &code);
    void SetPaymentNature(int row, const QString &code);
    // The payer or payee lists' names and numbers into the boxes.
    void ShowParties(bool payers);

    const QList<TBdcInvoiceLine> &Lines() const { return lines_; }
    Money LoadedInvoiceTotal() const { return loadedTotal_; }
    QWidget *Control(const char *name) const;
    QString Text(const char *name) const;
    QTableWidget *Grid() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    bool LoadInvoiceHeader(const TInvoiceKeys &keys);
    bool LoadInvoiceLines(const TInvoiceKeys &keys);
    bool LoadInvoiceParties(const TInvoiceKeys &keys);
    void ShowLoadedInvoice();
    void SetOwnUnitAsPayee();
    void refreshGrid();
    void refreshTotals();
    void setEditable(bool editable, bool areaOnly);
    void saveEntry(const TInvoiceKeys &keys, bool replace);
    void saveAreaCorrection();
    void gridItemChanged(int row, int column);
    TInvoiceKeys keys() const;

    Ui::Tfrmbdcfppy *ui;
    QList<TBdcInvoiceLine> lines_;
    bool linesChanged_ = false;
    bool filling_ = false;
    bool areaOnly_ = false;
    bool editable_ = false;
    bool shown_ = false;
    Money loadedTotal_;
    int storedLineCount_ = 0;  // lines of the invoice, shown or not
    int shownLineCount_ = 0;
    int LoadedTransferState = -1;
    QString loadedKindName_;
    QString loadedCode_;
    int loadedIssueMark_ = 0;
    QString loadedDate_;
    QStringList natureCodes_;
    QStringList natureNames_;
    // The parties as loaded, in their stored order, for the party boxes.
    struct LoadedParty {
        int FKFBJ = 0;
        QString QYNM, ZJH, ZJLXBM, MC;
    };
    QList<LoadedParty> loadedParties_;
};

extern Tfrmbdcfppy *frmbdcfppy;
