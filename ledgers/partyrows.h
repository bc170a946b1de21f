#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "partylists.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

// ---- Plain rules of the party rows -------------------------------------------

// The texts that differ between the payer and the payee side.
struct TPartySide {
    bool payers = false;
    QString RowLabel;         // "付款方" / "收款方"
    QString EmptyName;        // "付款方不能为空！"
    QString BadShare;         // "付款比例不对！"
    QString ZeroShare;        // "付款比例不能为0！"
    QString BadTotal;         // "付款比例总和必须100！"
    QString PersonTitle;      // "选择付款人"
    QString EnterpriseTitle;  // "选择付款企业"
    static TPartySide Payers();
    static TPartySide Payees();
};

// The first fault of the rows' names and share texts, in order: an empty name,
// a share that is no number, a share of 0; after the last row a total outside
// 99..100 (an empty list fails there). row is the offending row (the last one
// for the total); onName when the name is at fault.
struct TPartyCheck {
    bool ok = true;
    int row = -1;
    bool onName = false;
    QString message;
};
TPartyCheck CheckPartyRows(const TPartySide &side, const QStringList &names, const QStringList &shares);

// The share texts of the share boxes: digits with at most one point; false
// for anything else (a sign included).
bool ParseShareText(const QString &text, Rate &percent);

// The condition that keeps the listed parties out of the selection list, with
// its values bound (a key holding a quote or a backslash excludes only
// itself). Enterprises: every listed enterprise key; persons: every listed
// certificate type and number. Empty when nobody is listed.
// Named apart from the issuing form's receipt condition: two types of one name
// in one program share their inline members, whichever layout the linker keeps.
struct TPartyExclusion {
    QString where;
    QHash<QString, QVariant> values;
};
TPartyExclusion PartyExclusion(const Tkjlistarr &parties, bool persons);

// ---- The rows widget -----------------------------------------------------------

// One party per row: label, read-only name, share with an up-down (0-100, step
// 10), "..." to pick the party and "+" (first row: adds a row) or "X" (removes
// that row). Rows are 22 pixels apart. The widget works on its own copy of the
// parties; the caller reads Parties() when it accepts them. The first row's
// controls carry the dialog's design names.
class TPartyRows : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;

    explicit TPartyRows(const TPartySide &side, QWidget *parent = nullptr);

    const TPartySide &Side() const { return side_; }
    // Greatest number of rows; 0 means no limit. LimitMessage is shown when
    // "+" would pass it.
    int MaxRows = 0;
    QString LimitMessage;
    // The rows of the other side on the same form: their parties are kept out
    // of this side's selection list as well.
    const TPartyRows *Peer = nullptr;
    // The selection list's page for persons and for enterprises.
    int PersonPageId = 100101;
    int EnterprisePageId = 100102;

    // Shows the parties (an empty list: one empty row at 100).
    void SetParties(const Tkjlistarr &parties);
    // The rows with their names and shares taken from the edits.
    Tkjlistarr Parties() const;
    int RowCount() const { return int(rows_.size()); }

    // "+": false (after LimitMessage) when the limit is reached.
    bool btn2Click();
    // "X" of the row at index.
    void RemoveRow(int index);
    // "..." of the row at index: the kind question, then the selection list.
    void btnskfcxClick(int index);
    // A party chosen for the row at index: the selection dialog's result.
    void PersonChosen(int index, const QString &result);
    void EnterpriseChosen(int index, const QString &result);
    // "确定"'s checks: false after the message, the focus on the offending edit.
    bool CheckRows();

    QLineEdit *NameEdit(int index) const;
    QLineEdit *ShareEdit(int index) const;
    QSpinBox *UpDown(int index) const;

signals:
    // Rows were added (delta > 0) or removed: the height changed by delta.
    void HeightChanged(int delta);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QWidget *box = nullptr;  // holds the row's controls
        QLabel *label = nullptr;
        QLineEdit *name = nullptr;
        QLabel *shareLabel = nullptr;
        QLineEdit *share = nullptr;
        QSpinBox *upDown = nullptr;
        QToolButton *pick = nullptr;
        QToolButton *addRemove = nullptr;
        Tkjlist party;
    };
    Row makeRow(int index, const Tkjlist &party);
    int indexOf(const QWidget *box) const;
    void relayout();
    void clearRows();

    TPartySide side_;
    QList<Row> rows_;
};
