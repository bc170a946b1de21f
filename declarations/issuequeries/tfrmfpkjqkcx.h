#pragma once

#include <functional>

#include <QWidget>

#include "issuequeries.h"

namespace Ui {
class Tfrmfpkjqkcx;
}
class QModelIndex;

// "发票开具情况查询": the unit's invoices as runs of consecutive numbers or
// one row per invoice and payer, with drill-down, export and the re-upload
// mark. Created once into frmfpkjqkcx; frees itself on close.
class Tfrmfpkjqkcx : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmfpkjqkcx(QWidget *parent = nullptr);
    ~Tfrmfpkjqkcx() override;

    Ui::Tfrmfpkjqkcx *ui;
    QueryRowsModel *Model;
    // Filter keys (empty: no filter).
    QString ProjectKey, HouseKey, PayerQynm, PayerZjh, PayerZjlxbm;
    // The save dialog of the export; tests replace it.
    std::function<QString()> ChooseExportFile;

    void FormShow();
    void cbbxmlbChange();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void btn1Click();
    void rbhzcxClick();
    void rbmxcxClick();
    void DBGridEh1DblClick(const QModelIndex &index);

    InvoiceKind Kind() const;
    InvoiceQueryMode Mode() const;
    InvoiceQueryFilter Filter() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool shown_ = false;
    bool queried_ = false;
    InvoiceQueryMode resultMode_ = InvoiceQueryMode::Detail;
    InvoiceKind resultKind_ = InvoiceKind::RealEstate;
};

extern Tfrmfpkjqkcx *frmfpkjqkcx;
