#pragma once

#include <QList>
#include <QString>

#include "jzinvoice.h"
#include "paperinvoiceform.h"

namespace Ui {
class Tfrmjzfppy;
}

// "建筑业发票": one construction invoice drawn like the paper form, the twin
// of the real-estate one. EntryMode for a new supplementary invoice (keys
// "0"), ModifyMode to replace a supplementary invoice (its parties kept),
// neither for a read-only view. Frees itself on close.
class Tfrmjzfppy : public TPaperInvoiceForm {
    Q_OBJECT
public:
    explicit Tfrmjzfppy(QWidget *parent = nullptr);
    ~Tfrmjzfppy() override;

    // The edit button of the project cell.
    void dgeWare_BDCEditButtonClick(int row, int column);
    void ProjectChosen(int row, const QString &result);
    // An amount typed into a line; a settlement item picked.
    void dgeWare_BDCColumns3UpdateData(int row, const QString &text);
    void SetSettlementItem(int row, const QString &code);

    const QList<TJzLedgerLine> &Lines() const { return lines_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    int lineCount() const override { return int(lines_.size()); }
    void appendLine() override { lines_.append(TJzLedgerLine()); }
    void removeLine(int row) override { lines_.removeAt(row); }
    QString lineAmount(int row) const override { return lines_.at(row).JE; }
    void readLines(TMySQLQuery &q, const TInvoiceKeys &keys) override;
    void fillRow(int row) override;
    void cellEdited(int row, int column, const QString &text) override;
    int natureButton() const override;
    void describeParty(const LoadedParty &party, QString &name, QString &id) const override;
    void afterShowLoaded() override;
    TSaveRefusal checkForSave(TMySQLQuery &check, const QDateTime &serverNow, const QString &blzq) override;
    bool removeInvoice(TMySQLQuery &q) override;
    bool insertInvoice(TMySQLQuery &q) override;

private:
    Ui::Tfrmjzfppy *ui;
    QList<TJzLedgerLine> lines_;
};

extern Tfrmjzfppy *frmjzfppy;
