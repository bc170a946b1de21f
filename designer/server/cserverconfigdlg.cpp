/*
 * Edits one report server configuration and accepts it only when the required fields are filled.
 * The caller sets mode and strings first and then calls OnInitDialog, which the constructor does
 * not do. Nothing is stored here, but fetching volumes replaces the volume list of the shared
 * session.
 */
#include "cserverconfigdlg.h"

#include <QPushButton>

#include "cconnectserverdlg.h"
#include "cdesignerapp.h"
#include "creportserversession.h"
#include "designerstrings.h"
#include "messages.h"
#include "serverconfigurations.h"
#include "ui_cserverconfigdlg.h"

CServerConfigDlg::CServerConfigDlg(CReportServerSession *session, QWidget *parent)
    : QDialog(parent), ui(new Ui::CServerConfigDlg), m_pSession(session)
{
    ui->setupUi(this);
    connect(ui->IDOK, &QPushButton::clicked, this, &CServerConfigDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_1080, &QPushButton::clicked, this, &CServerConfigDlg::OnFetchVolumes);
}

CServerConfigDlg::~CServerConfigDlg() = default;

// True reads the controls into the strings, false writes the strings to the controls. Handlers
// read first, since a later write would otherwise put old strings over what was typed.
void CServerConfigDlg::UpdateData(bool fromControls)
{
    if (fromControls) {
        m_strName = ui->IDC_1031->text();
        m_strPassword = ui->IDC_286->text();
        m_strPort = ui->IDC_1042->text();
        m_strUser = ui->IDC_285->text();
        m_strAddress = ui->IDC_1075->text();
        m_strVolume = ui->IDC_1077->currentText();
        return;
    }
    ui->IDC_1031->setText(m_strName);
    ui->IDC_286->setText(m_strPassword);
    ui->IDC_1042->setText(m_strPort);
    ui->IDC_285->setText(m_strUser);
    ui->IDC_1075->setText(m_strAddress);
    ui->IDC_1077->setEditText(m_strVolume);
}

void CServerConfigDlg::OnInitDialog()
{
    // While modifying, the name is fixed, because configuration and password are filed under it. A
    // new configuration gets its port and user here, replacing what the caller set.
    if (m_nMode == 1) {
        ui->IDC_1031->setEnabled(false);
    } else {
        m_strPort = QStringLiteral("8080");
        m_strUser = QStringLiteral("administrator");
    }
    UpdateData(false);
}

void CServerConfigDlg::OnFetchVolumes()
{
    UpdateData(true);
    ui->IDC_1080->setEnabled(false);
    const QString url = serverconfig::ServiceUrl(m_strAddress, m_strPort);
    QComboBox *box = ui->IDC_1077;
    box->clear();
    if (m_pSession && m_pSession->GetVolumeNames(url)) {
        // Sorts a copy: the session's list must keep the server's order for last() below.
        QStringList sorted = m_pSession->m_volumeNames;
        sorted.sort(Qt::CaseInsensitive);
        box->addItems(sorted);
        // The last name the server gave, not the last of the sorted box.
        if (!m_pSession->m_volumeNames.isEmpty())
            m_strVolume = m_pSession->m_volumeNames.last();
        int index = 0;
        // For c, a, b from the server the box shows a, b, c, the volume becomes b and index 1 is
        // chosen. After a failed fetch the typed volume is still in m_strVolume and is shown again
        // at the end.
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).startsWith(m_strVolume, Qt::CaseInsensitive)) {
                index = i;
                break;
            }
        box->setCurrentIndex(index);
    }
    ui->IDC_1080->setEnabled(true);
    UpdateData(false);
}

void CServerConfigDlg::OnOK()
{
    UpdateData(true);
    // The first failing check names the refusal. The duplicate check is for new configurations
    // only, as a modified one finds its own name in the list.
    unsigned refusal = 0;
    if (m_strName.isEmpty())
        refusal = 60042;
    else if (m_nMode == 0 && m_pOwner && m_pOwner->HasEntry(m_strName))
        refusal = 60043;
    else if (m_strVolume.isEmpty())
        refusal = 60044;
    else if (m_strAddress.isEmpty())
        refusal = 60045;
    else if (m_strUser.isEmpty())
        refusal = 60046;
    if (refusal) {
        ui::showMessage({DesignerTitle(), LoadResString(refusal), ui::Icon::Warning, ui::Buttons::Ok});
        return;
    }
    accept();
}
