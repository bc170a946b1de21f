#pragma once

#include <QList>
#include <QString>

#include "bdcinvoice.h"
#include "paperinvoiceform.h"

namespace Ui {
class Tfrmbdcfppy;
}

// "不动产发票": one real-estate invoice drawn like the paper form. The caller
// sets the keys and the mode before showing it: EntryMode for a new
// supplementary invoice (keys "0"), ModifyMode with SupplementaryMark for a
// modification (a supplementary invoice as a whole, another one only in the
// area of its lines), neither for a read-only view. Frees itself on close.
class Tfrmbdcfppy : public TPaperInvoiceForm {
    Q_OBJECT
public:
    explicit Tfrmbdcfppy(QWidget *parent = nullptr);
    ~Tfrmbdcfppy() override;

    int SupplementaryMark = 0;

    // The edit button of the project (column 0) or house (column 2) cell.
    void dbgrdhWare_BDCEditButtonClick(int row, int column);
    // What the project and house lists handed back for a line.
    void ProjectChosen(int row, const QString &result);
    void HouseChosen(int row, const QString &result);
    // Area and amount typed into a line; area kind and payment nature picked.
    void dbgrdhWare_BDCColumns4UpdateData(int row, const QString &text);
    void dbgrdhWare_BDCColumns6UpdateData(int row, const QString &text);
    void SetAreaKind(int row, const QString &code);
    void SetPaymentNature(int row, const QString &code);

    const QList<TBdcInvoiceLine> &Lines() const { return lines_; }

protected:
    int lineCount() const override { return int(lines_.size()); }
    void appendLine() override;
    void removeLine(int row) override { lines_.removeAt(row); }
    QString lineAmount(int row) const override { return lines_.at(row).JE; }
    void readLines(TMySQLQuery &q, const TInvoiceKeys &keys) override;
    void fillRow(int row) override;
    void cellEdited(int row, int column, const QString &text) override;
    void prepareEntry() override;
    int natureButton() const override;
    void describeParty(const LoadedParty &party, QString &name, QString &id) const override;
    bool wholeReplacement() const override { return SupplementaryMark == 1; }
    TSaveRefusal checkForSave(TMySQLQuery &check, const QDateTime &serverNow, const QString &blzq) override;
    QString refuseSave() const override;
    bool removeInvoice(TMySQLQuery &q) override;
    bool insertInvoice(TMySQLQuery &q) override;
    void saveLinesOnly() override;

private:
    // A modification of another than a supplementary invoice corrects only
    // the areas of its lines.
    bool areaOnly() const { return ModifyMode && !wholeReplacement(); }

    Ui::Tfrmbdcfppy *ui;
    QList<TBdcInvoiceLine> lines_;
    int shownLineCount_ = 0;
};

extern Tfrmbdcfppy *frmbdcfppy;
