#pragma once

#include <QDialog>
#include <QList>

class QFrame;
class QGroupBox;
class QPushButton;
class QToolButton;

namespace Ui {
class TFrmxzdw;
}

// The unit chooser "选择单位": one flat button per configured unit, named
// "DATEBASE_" + n with the unit's display name from [DATABASE_DWMC]. A click
// takes that unit's database settings and closes with OK; "退出" cancels.
// Created on demand into Frmxzdw and freed when closed.
class TFrmxzdw : public QDialog {
    Q_OBJECT
public:
    explicit TFrmxzdw(QWidget *parent = nullptr);
    ~TFrmxzdw() override;

    QGroupBox *GroupBox1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;  // the template of the unit buttons
    QFrame *Panel1 = nullptr;
    QPushButton *Button1 = nullptr;  // hidden; closes with OK
    QPushButton *Button2 = nullptr;  // 退出

    // The unit buttons made by FormShow, in order.
    const QList<QToolButton *> &UnitButtons() const { return unitButtons_; }

    void FormShow();
    void SpeedButton1Click(QToolButton *sender);
    void btndw_01Click(QToolButton *sender) { SpeedButton1Click(sender); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TFrmxzdw *ui;
    QList<QToolButton *> unitButtons_;
};

extern TFrmxzdw *Frmxzdw;
