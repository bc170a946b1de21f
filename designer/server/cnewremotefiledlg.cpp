/*
 * Collects a name, a description and a target folder for a report file and uploads m_strContent
 * under them through the session of the commands object. UpdateData moves the three texts between
 * controls and members in either direction, so OnBrowse and OnOK pull the controls in before they
 * use the members. The folder id has no control of its own: OnBrowse fetches it, and OnOK refuses
 * while it is empty. The caller sets m_bSaveAs before OnInitDialog, which picks the title by it.
 */
#include "cnewremotefiledlg.h"

#include <QPushButton>

#include "cdesignerapp.h"
#include "creportserversession.h"
#include "cservercommands.h"
#include "designerstrings.h"
#include "messages.h"
#include "ui_cnewremotefiledlg.h"

CNewRemoteFileDlg::CNewRemoteFileDlg(CServerCommands *commands, QWidget *parent)
    : QDialog(parent), ui(new Ui::CNewRemoteFileDlg), m_pCommands(commands)
{
    ui->setupUi(this);
    connect(ui->IDOK, &QPushButton::clicked, this, &CNewRemoteFileDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_1087, &QPushButton::clicked, this, &CNewRemoteFileDlg::OnBrowse);
}

CNewRemoteFileDlg::~CNewRemoteFileDlg() = default;

void CNewRemoteFileDlg::UpdateData(bool fromControls)
{
    if (fromControls) {
        m_strName = ui->IDC_1031->text();
        m_strDescription = ui->IDC_1032->toPlainText();
        m_strFolderName = ui->IDC_1086->text();
        return;
    }
    ui->IDC_1031->setText(m_strName);
    ui->IDC_1032->setPlainText(m_strDescription);
    ui->IDC_1086->setText(m_strFolderName);
}

void CNewRemoteFileDlg::OnInitDialog()
{
    if (m_bSaveAs)
        setWindowTitle(LoadResString(60023));
    ui->IDC_1084->setChecked(true);
    ui->IDC_1083->setChecked(true);
    UpdateData(false);
}

void CNewRemoteFileDlg::OnBrowse()
{
    // Typed text is saved first, because the refresh after browsing rewrites all three controls
    // and would otherwise wipe it.
    UpdateData(true);
    if (m_pCommands && m_pCommands->BrowseRemoteDocument(QStringLiteral("-"), m_strParentFolderId, m_strFolderName))
        UpdateData(false);
}

void CNewRemoteFileDlg::OnOK()
{
    UpdateData(true);
    unsigned refusal = 0;
    if (m_strName.isEmpty())
        refusal = 60020;
    else if (m_strParentFolderId.isEmpty())
        refusal = 60021;
    if (refusal) {
        ui::showMessage({DesignerTitle(), LoadResString(refusal), ui::Icon::Information, ui::Buttons::Ok});
        return;
    }
    // The extension is added here, so "sales" is uploaded as "sales.qbr". A checked IDC_1084 means
    // that an existing file is not replaced, hence the negation.
    const bool uploaded = m_pCommands->m_pSession->UploadFile(
        m_strName + QStringLiteral(".qbr"), m_strDescription, m_strParentFolderId, !ui->IDC_1084->isChecked(),
        ui->IDC_1083->isChecked(), m_strContent, m_strNewFileId);
    if (uploaded && m_bSaveAs)
        ui::showMessage({DesignerTitle(), LoadResString(60022) + m_strNewFileId, ui::Icon::Information, ui::Buttons::Ok});
    // A failed upload closes the dialog too, as Rejected.
    done(uploaded ? QDialog::Accepted : QDialog::Rejected);
}
