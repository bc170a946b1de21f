#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "parties.h"

namespace Ui {
class TFrmselectfskf;
}
class QLabel;
class QLineEdit;
class QScrollBar;
class QToolButton;

// The payer and payee dialog of the invoice forms. The caption chooses the
// side: "选择收款方信息" edits the payees, any other caption the payers. OK
// checks the rows and fills that side's array (InvoicePayees or
// InvoicePayers); "退出" leaves both arrays as they were. Created on demand
// into Frmselectfskf; it frees itself when closed.
class TFrmselectfskf : public QDialog {
    Q_OBJECT
public:
    // One row of a side: its controls and the party chosen in it.
    struct TPartyRow {
        QWidget *row = nullptr;
        QLabel *label = nullptr;
        QLineEdit *name = nullptr;
        QLabel *shareLabel = nullptr;
        QLineEdit *share = nullptr;
        QScrollBar *updown = nullptr;
        QToolButton *lookup = nullptr;
        QToolButton *addRemove = nullptr;
        QString QYNM;
        int ZJLXBM = 0;
        QString ZJH;
        int mark = 0;
        bool isPerson() const { return ZJLXBM != 0 && !ZJH.isEmpty(); }
    };

    explicit TFrmselectfskf(QWidget *parent = nullptr);
    ~TFrmselectfskf() override;

    static const QString kPayeeCaption;  // "选择收款方信息"

    // Sets the side by the caption; runs when the dialog is first shown.
    void FormShow();
    bool PayeeMode() const { return payeeMode_; }

    void btnAddClick(bool payee);        // "+"
    void btnRemoveClick(QWidget *row);   // "X" of that row
    void btnLookupClick(QWidget *row);   // "..." of that row
    void btnOKClick();                   // "确定"
    void btnExitClick();                 // "退出"

    // The pick of the selection dialog (its Result text) put into a row.
    void PersonChosen(QWidget *row, const QString &result);
    void EnterpriseChosen(QWidget *row, const QString &result);

    const QList<TPartyRow> &Rows(bool payee) const { return payee ? payeeRows_ : payerRows_; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TPartyRow *findRow(QWidget *row, bool *payee = nullptr);
    void keepCentre(const QPoint &centre);
    // Reads the parties of the rows into entries; false after a database error.
    bool readEntries(const QList<TPartyRow> &rows, Tjyfinfoarr &entries);

    Ui::TFrmselectfskf *ui;
    QList<TPartyRow> payeeRows_;
    QList<TPartyRow> payerRows_;
    bool payeeMode_ = true;
    bool shown_ = false;
};

extern TFrmselectfskf *Frmselectfskf;
