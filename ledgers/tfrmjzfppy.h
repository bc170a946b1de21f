#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "jzinvoice.h"
#include "money.h"

namespace Ui {
class Tfrmjzfppy;
}
class QTableWidget;

// "建筑业发票": one construction invoice drawn like the paper form, the twin
// of the real-estate one. EntryMode for a new supplementary invoice (keys
// "0"), ModifyMode to replace a supplementary invoice (its parties kept),
// neither for a read-only view. Frees itself on close.
class Tfrmjzfppy : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmjzfppy(QWidget *parent = nullptr);
    ~Tfrmjzfppy() override;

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
    // The edit button of the project cell.
    void dgeWare_BDCEditButtonClick(int row, int column);
    void ProjectChosen(int row, const QString &result);
    void KindChosen(const QString &result);
    // An amount typed into a line; a settlement item picked.
    void dgeWare_BDCColumns3UpdateData(int row, const QString &text);
    void SetSettlementItem(int row, const QString &code);
    void ShowParties(bool payers);

    const QList<TJzInvoiceLine> &Lines() const { return lines_; }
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
    void setEditable(bool editable);
    void save();
    void gridItemChanged(int row, int column);
    void centreTitle(int width);
    TInvoiceKeys keys() const;

    Ui::Tfrmjzfppy *ui;
    QList<TJzInvoiceLine> lines_;
    bool filling_ = false;
    bool editable_ = false;
    bool shown_ = false;
    Money loadedTotal_;
    QString loadedKindName_;
    QString loadedCode_;
    QString loadedDate_;
    QStringList itemCodes_;
    QStringList itemNames_;
    struct LoadedParty {
        int FKFBJ = 0;
        QString QYNM, ZJH, ZJLXBM, MC;
    };
    QList<LoadedParty> loadedParties_;
};

extern Tfrmjzfppy *frmjzfppy;
