#pragma once

#include <QDialog>

namespace Ui {
class TfrKPAddzrr;
}
class PersonEditor;

// "新增自然人": adds (or changes) one natural person in the middle of another
// task and hands it back through the four AddedParty globals (read only after
// Accepted). Frees itself when closed and clears FrKPAddzrr.
class TfrKPAddzrr : public QDialog {
    Q_OBJECT
public:
    explicit TfrKPAddzrr(QWidget *parent = nullptr);
    ~TfrKPAddzrr() override;

    PersonEditor &Editor() { return *editor_; }
    QWidget *Control(const char *name) const;

    void FormShow();
    void btnsaveClick();
    void btn6Click();
    void edtzjhExit();
    void reject() override;  // 退出

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TfrKPAddzrr *ui;
    PersonEditor *editor_;
    bool shown_ = false;
};

extern TfrKPAddzrr *FrKPAddzrr;

// Creates the dialog (owner: the calling form), shows it modally centred on
// the main window and returns whether it ended with a saved person.
bool OpenPersonQuickAdd(QWidget *owner);
