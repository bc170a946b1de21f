#pragma once

#include <QDialog>

namespace Ui {
class Tfrmtddj;
}
class TepDateTimePickerForNull;

// "新增土地": registers one land parcel, opened from the selection dialog's
// "新增" on the land list. The new parcel is marked for upload by its own
// state; its key is handed back in AddedLandCode (read only after Accepted).
// Frees itself when closed and clears Frmtddj.
class Tfrmtddj : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmtddj(QWidget *parent = nullptr);
    ~Tfrmtddj() override;

    int AddMode = 0;  // the save writes only when 1

    void FormShow();
    void btn1Click();  // 保存
    QWidget *Control(const char *name) const;
    TepDateTimePickerForNull *DateBox(const char *name) const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::Tfrmtddj *ui;
    bool shown_ = false;
};

extern Tfrmtddj *Frmtddj;

// Creates the form (owner given), sets its caption and add mode, shows it
// modally centred on the screen; true when a parcel was saved.
bool OpenLandRegistration(QWidget *owner);
