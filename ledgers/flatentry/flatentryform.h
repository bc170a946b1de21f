#pragma once

#include <QDialog>
#include <QHash>

#include "flatinvoice.h"
#include "partyrows.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QScrollArea;

// What both flat supplementary entry forms share: the invoice kind and code
// combos, the issue mark, the date, the payee rows above the payer rows in
// the scroll box scrlbx1, and the checks and steps of a save that do not
// depend on the kind of project. A row added or removed makes the form a
// row's height taller or shorter, staying centred.
class TFlatEntryForm : public QDialog {
    Q_OBJECT
public:
    TPartyRows *PayeeRows() const { return payees_; }
    TPartyRows *PayerRows() const { return payers_; }

    void FormShow();
    void btnquitClick();

protected:
    explicit TFlatEntryForm(QWidget *parent);
    // Binds the design controls after the subclass's setupUi: kind is the
    // invoice kind of FillFormKindCombos; the page ids go to the selection list.
    void bindDesign(int kind, int personPage, int enterprisePage);
    // The subclass's own combos and boxes, filled on show.
    virtual void fillOwnControls() {}
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    template <class T = QWidget>
    T *control(const char *name) const
    {
        return findChild<T *>(QString::fromLatin1(name));
    }
    // The keys, issue mark, date, texts and parties of the form.
    TFlatInvoice invoiceOfForm() const;
    // The share checks of one side (false after the message).
    bool checkSide(TPartyRows *rows) { return rows->CheckRows(); }
    // False after "开票日期不能大于当前日期" for a date past the server's.
    bool checkInvoiceDate();
    // False after "请输入有效的金额！" unless 金额 holds an amount above 0.
    bool checkAmount();
    // The amount, area and price boxes: Enter moves on, "-" is refused, the
    // rest is filtered to the given decimals.
    void filterNumberKeys(QLineEdit *edit, int decimals);
    // Widens a combo's list to its widest item plus 15 pixels.
    static void widenDropDown(QComboBox *combo);
    // Runs the writes in one transaction on the form's query. Shows
    // "保存成功！" and accepts after the commit; a refusal found under the lock
    // is shown as it is; a database error keeps the form open with its
    // entries and shows "保存失败！" with the error text.
    bool saveInTransaction(const TFlatInvoice &invoice);

private:
    void heightChanged(int delta);
    void invoiceKindChanged(int index);

    TPartyRows *payees_ = nullptr;
    TPartyRows *payers_ = nullptr;
    QWidget *partyBox_ = nullptr;
    QFrame *pnl2_ = nullptr;
    QFrame *pnl1_ = nullptr;
    QScrollArea *scrlbx1_ = nullptr;
    QHash<QObject *, int> numberDecimals_;
    bool shown_ = false;
};
