/*
 * Copies the server type, address, web folder and login between public members and the controls:
 * into the controls on the first show, back into the members on OK. Cancel goes straight to
 * reject, so the members then still hold what the caller put there. The help button and F1 end in
 * the same handler, which does nothing when no help opener is set.
 */
#include "cpublishlogindlg.h"

#include <QPushButton>
#include <QShortcut>

#include "cdesignerapp.h"
#include "ui_cpublishlogindlg.h"

CPublishLoginDlg::CPublishLoginDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CPublishLoginDlg)
{
    ui->setupUi(this);
    ui->IDC_202->addItems({QStringLiteral("ASP"), QStringLiteral("JSP"), QStringLiteral("PHP"), QStringLiteral("ASPX")});
    connect(ui->IDOK, &QPushButton::clicked, this, &CPublishLoginDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_1038, &QPushButton::clicked, this, &CPublishLoginDlg::OnHelpButton);
    ui->IDOK->setDefault(true);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CPublishLoginDlg::OnHelpInfo);
}

CPublishLoginDlg::~CPublishLoginDlg() { delete ui; }

void CPublishLoginDlg::showEvent(QShowEvent *event)
{
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CPublishLoginDlg::OnInitDialog()
{
    m_bInitialised = true;
    DoDataExchange(false);
}

void CPublishLoginDlg::DoDataExchange(bool save)
{
    if (save) {
        m_nServerType = ui->IDC_202->currentIndex();
        m_strServer = ui->IDC_290->text();
        m_strPort = ui->IDC_1042->text();
        m_strWebPath = ui->IDC_1065->text();
        m_strUserName = ui->IDC_285->text();
        m_strPassword = ui->IDC_1044->text();
        return;
    }
    // A type outside the four entries selects nothing: 7 becomes index -1, and an OK without a
    // choice then stores -1 as the server type.
    ui->IDC_202->setCurrentIndex(m_nServerType >= 0 && m_nServerType < ui->IDC_202->count() ? m_nServerType : -1);
    ui->IDC_290->setText(m_strServer);
    ui->IDC_1042->setText(m_strPort);
    ui->IDC_1065->setText(m_strWebPath);
    ui->IDC_285->setText(m_strUserName);
    ui->IDC_1044->setText(m_strPassword);
}

void CPublishLoginDlg::OnOK()
{
    // The members are read before the password edit is cleared; the other way round m_strPassword
    // would be empty.
    DoDataExchange(true);
    // The password stays in the member only; the edit forgets it.
    ui->IDC_1044->clear();
    accept();
}

void CPublishLoginDlg::OnHelpButton()
{
    if (CDesignerApp *app = theApp(); app && app->m_helpOpener)
        app->m_helpOpener(2500);
}

bool CPublishLoginDlg::OnHelpInfo()
{
    OnHelpButton();
    return true;
}
