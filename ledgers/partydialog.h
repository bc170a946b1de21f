#pragma once

#include <QDialog>

#include "partyrows.h"

class QFrame;
class QScrollArea;

// What the payer and payee dialogs share: the rows of one side in the scroll
// box scrlbx1, "确定" and "退出". The dialog shows the list it is given and
// edits a copy; "确定" writes the rows back to the list after the checks,
// "退出" leaves the list as it was. Each grows by a row's height per row
// added (moving up by half of it, so it stays centred) and shrinks again.
class TPartyChoiceDialog : public QDialog {
    Q_OBJECT
public:
    TPartyRows *Rows() const { return rows_; }

    void FormShow();
    void btnsaveClick();  // 确定
    void btnquitClick();  // 退出

protected:
    TPartyChoiceDialog(const TPartySide &side, Tkjlistarr &list, QWidget *parent);
    // Binds the design controls; the subclass calls it after its setupUi.
    void bindDesign();
    void showEvent(QShowEvent *event) override;

private:
    void heightChanged(int delta);

    Tkjlistarr &list_;
    TPartySide side_;
    TPartyRows *rows_ = nullptr;
    QFrame *pnl2_ = nullptr;
    QFrame *pnl1_ = nullptr;
    QScrollArea *scrlbx1_ = nullptr;
    bool shown_ = false;
};
