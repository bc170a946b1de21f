#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "housesave.h"

namespace Ui {
class TFrmesfcqbl;
}
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

// The owners of a second-hand house: a new set (EditMode 1) or the current
// set changed (EditMode 2, ChangeDate names it). One row per owner, added by
// "+" and removed by "X" in steps of 22 pixels; each owner is a person or an
// enterprise picked through the choice dialog and the selection dialog.
// Closes with OK after a save. Created on demand into Frmesfcqbl; frees itself
// when closed.
class TFrmesfcqbl : public QDialog {
    Q_OBJECT
public:
    explicit TFrmesfcqbl(QWidget *parent = nullptr);
    ~TFrmesfcqbl() override;

    QString HouseKey;
    QString HouseNo;
    int EditMode = 1;
    QString ChangeDate;

    void FormShow();
    void btnfkfcxClick(int row);  // "..." of a row
    void btn4Click();             // "+"
    void AddOwnerRow();
    void RemoveOwnerRow(int row);  // "X" of a row (not the first)
    QString ExcludeListed(int kind);
    bool CheckShares();
    void btnsaveClick();
    void btnquitClick();

    // The owner rows as they stand, and one row set by a caller.
    int OwnerRowCount() const { return int(rows_.size()); }
    QList<OwnerEntry> Owners() const;
    void SetOwner(int row, const OwnerEntry &owner);
    QLineEdit *NameEdit(int row) const;
    QLineEdit *ShareEdit(int row) const;
    QToolButton *RowButton(int row) const;  // "+" or "X"
    QWidget *Control(const char *name) const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct OwnerRow {
        QLabel *ownerLabel;
        QLineEdit *name;
        QLabel *shareLabel;
        QLineEdit *share;
        QSpinBox *upDown;
        QToolButton *pick;
        QToolButton *button;
        QString QYNM;    // "0" or empty for a person
        QString ZJLXBM;  // "0" or empty for an enterprise
        QString ZJH;
    };
    void wireRow(OwnerRow &row);
    void resizeBy(int delta);

    Ui::TFrmesfcqbl *ui;
    QList<OwnerRow> rows_;
    bool shown_ = false;
};

extern TFrmesfcqbl *Frmesfcqbl;
