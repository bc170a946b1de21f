#pragma once

#include <QDialog>
#include <QSpinBox>

#include "cdesignerapp.h"

namespace Ui { class CSystemSettingsDlg; }

// A numeric edit with its spin buttons: the arrows stay within the spin's
// range, while any typed number is kept as typed.
class CSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit CSpinEdit(QWidget *parent = nullptr);
    void SetSpinRange(int low, int high);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_low = 0;
    int m_high = 100;
};

// The system settings dialog: the fifteen options, filled by the caller before
// it runs and read back after OK.
class CSystemSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSystemSettingsDlg(QWidget *parent = nullptr);
    ~CSystemSettingsDlg() override;

    CDesignerOptions m_options;

    // Handlers (tests call them as the controls would).
    void OnInitDialog();
    void OnGridCheck();
    void OnCellCheck();
    void OnOK();
    void OnHelpButton();

    Ui::CSystemSettingsDlg *ui;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateData(bool save);
    bool m_bInitialised = false;
};
