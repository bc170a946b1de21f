#pragma once

#include <QDialog>

namespace Ui { class CProgressDlg; }

// A small modeless window without caption or border: a progress bar (0 to
// 100, at 0 until the first SetPos) and a request to wait. Callers create it
// with their window as parent, show it, move it along and delete it.
class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget *parent = nullptr);
    ~CProgressDlg() override;

    void SetPos(int position);
    int Pos() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::CProgressDlg *ui;
};
