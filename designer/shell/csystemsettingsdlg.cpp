/*
 * Lets the user edit a copy of the designer options and hands it back only when OK is accepted.
 * The caller fills m_options after construction; the first show runs OnInitDialog, which copies
 * the options into the controls through updateData. OnOK checks the spacings and runs updateData
 * the other way, so a cancelled dialog leaves m_options as the caller set it. Two check boxes
 * switch the spacing fields that belong to them.
 */
#include "csystemsettingsdlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QShortcut>

#include "designerstrings.h"
#include "messages.h"
#include "ui_csystemsettingsdlg.h"

CSpinEdit::CSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    // The wide range governs typing and setValue; the narrower limits of the arrows live in m_low
    // and m_high and are applied in stepBy and stepEnabled.
    setRange(0, 99999);
    setAccelerated(false);
}

void CSpinEdit::SetSpinRange(int low, int high)
{
    m_low = low;
    m_high = high;
}

// A step from a typed value outside the arrow range lands on the nearest limit. With limits 6 and
// 20 and a typed 50, stepEnabled offers only the down arrow, and one press computes 49, which
// qBound brings to 20.
void CSpinEdit::stepBy(int steps)
{
    setValue(qBound(m_low, value() + steps, m_high));
    selectAll();
}

QAbstractSpinBox::StepEnabled CSpinEdit::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value() < m_high)
        enabled |= StepUpEnabled;
    if (value() > m_low)
        enabled |= StepDownEnabled;
    return enabled;
}

CSystemSettingsDlg::CSystemSettingsDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CSystemSettingsDlg)
{
    ui->setupUi(this);
    // A fresh dialog has every option off except the interaction ones.
    for (const CDesignerOptions::Field &f : CDesignerOptions::kFields)
        m_options.*f.member = 0;
    m_options.AutoUpdate = m_options.ErrReport = m_options.AutoTip = 1;

    connect(ui->IDC_1062, &QCheckBox::clicked, this, &CSystemSettingsDlg::OnGridCheck);
    connect(ui->IDC_1065, &QCheckBox::clicked, this, &CSystemSettingsDlg::OnCellCheck);
    connect(ui->IDOK, &QPushButton::clicked, this, &CSystemSettingsDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_1038, &QPushButton::clicked, this, &CSystemSettingsDlg::OnHelpButton);
    ui->IDOK->setDefault(true);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CSystemSettingsDlg::OnHelpButton);
}

CSystemSettingsDlg::~CSystemSettingsDlg() { delete ui; }

void CSystemSettingsDlg::showEvent(QShowEvent *event)
{
    // Filling waits for the first show because the caller sets m_options after the constructor has
    // run. Later shows skip it, so they keep what the controls hold.
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CSystemSettingsDlg::updateData(bool save)
{
    const std::pair<QCheckBox *, int CDesignerOptions::*> checks[] = {
        {ui->IDC_1060, &CDesignerOptions::InitConnect},   {ui->IDC_1061, &CDesignerOptions::AutoInsertTitle},
        {ui->IDC_1092, &CDesignerOptions::AutoMoveObject}, {ui->IDC_1062, &CDesignerOptions::DisplayGridPoint},
        {ui->IDC_1065, &CDesignerOptions::DisplayCell},   {ui->IDC_1088, &CDesignerOptions::BokBackGround},
        {ui->IDC_1089, &CDesignerOptions::RptBackGround}, {ui->IDC_1090, &CDesignerOptions::RptGridLine},
        {ui->IDC_1091, &CDesignerOptions::RptGridLine3D}, {ui->IDC_1093, &CDesignerOptions::AutoUpdate},
        {ui->IDC_1094, &CDesignerOptions::ErrReport},     {ui->IDC_1095, &CDesignerOptions::AutoTip},
    };
    const std::pair<CSpinEdit *, int CDesignerOptions::*> numbers[] = {
        {ui->IDC_1063, &CDesignerOptions::GridPointInter},
        {ui->IDC_1066, &CDesignerOptions::CellRowInter},
        {ui->IDC_1067, &CDesignerOptions::CellColInter},
    };
    // One table serves both directions, so a new option needs a single entry. A check box is
    // stored as 0 or 1, while any non-zero option shows as checked.
    for (const auto &[box, member] : checks) {
        if (save)
            m_options.*member = box->isChecked() ? 1 : 0;
        else
            box->setChecked(m_options.*member != 0);
    }
    for (const auto &[edit, member] : numbers) {
        if (save)
            m_options.*member = edit->value();
        else
            edit->setValue(m_options.*member);
    }
}

void CSystemSettingsDlg::OnInitDialog()
{
    m_bInitialised = true;
    updateData(false);
    ui->IDC_1063->SetSpinRange(6, 20);
    ui->IDC_1066->SetSpinRange(6, 100);
    ui->IDC_1067->SetSpinRange(6, 100);
    // setChecked does not emit clicked, so the enabled state of the spacing fields has to be
    // brought in line by hand after loading.
    OnGridCheck();
    OnCellCheck();
}

void CSystemSettingsDlg::OnGridCheck() { ui->IDC_1063->setEnabled(ui->IDC_1062->isChecked()); }

void CSystemSettingsDlg::OnCellCheck()
{
    const bool cells = ui->IDC_1065->isChecked();
    ui->IDC_1066->setEnabled(cells);
    ui->IDC_1067->setEnabled(cells);
}

// A refusal leaves the dialog open and m_options untouched, since updateData(true) runs only after
// the checks have passed.
void CSystemSettingsDlg::OnOK()
{
    // A spacing is checked only while its check box is set.
    const bool refused = (ui->IDC_1062->isChecked() && ui->IDC_1063->value() < 6)
                         || (ui->IDC_1065->isChecked() && ui->IDC_1066->value() < 6)
                         || (ui->IDC_1065->isChecked() && ui->IDC_1067->value() < 6);
    if (refused) {
        ui::showMessage({DesignerTitle(), LoadResString(60047), ui::Icon::Warning, ui::Buttons::Ok});
        return;
    }
    updateData(true);
    accept();
}

void CSystemSettingsDlg::OnHelpButton()
{
    if (CDesignerApp *app = theApp(); app && app->m_helpOpener)
        app->m_helpOpener(2000);
}
