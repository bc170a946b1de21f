/*
 * Keeps named server configurations as subkeys of one registry key and logs the session in with
 * the one the user picks. The list widget holds names alone; the rest of a configuration is read
 * from the registry again when it is connected or modified. OnInitDialog must run after
 * construction, since it fills the list that the handlers take their selection from. The name in
 * use lives both in m_strCurrentSetting and in the UsedSetting value, and FillList uses them to
 * restore the selection.
 */
#include "cconnectserverdlg.h"

#include <QApplication>
#include <QPushButton>

#include "cdesignerapp.h"
#include "cprogressdlg.h"
#include "cregistrykey.h"
#include "creportserversession.h"
#include "cservercommands.h"
#include "cserverconfigdlg.h"
#include "designerstrings.h"
#include "messages.h"
#include "serverconfigurations.h"
#include "ui_cconnectserverdlg.h"

namespace {

const QString kUsedSetting = QStringLiteral("UsedSetting");

}  // namespace

CConnectServerDlg::CConnectServerDlg(CReportServerSession *session, QWidget *parent)
    : QDialog(parent), ui(new Ui::CConnectServerDlg), m_pSession(session)
{
    ui->setupUi(this);
    connect(ui->IDOK, &QPushButton::clicked, this, &CConnectServerDlg::OnConnect);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_1072, &QPushButton::clicked, this, &CConnectServerDlg::OnNew);
    connect(ui->IDC_1025, &QPushButton::clicked, this, &CConnectServerDlg::OnModify);
    connect(ui->IDC_1073, &QPushButton::clicked, this, &CConnectServerDlg::OnDelete);
    // A double click modifies the configuration rather than connecting with it. The signal passes
    // the clicked item, which Qt drops because OnModify takes no argument and asks SelectedName
    // instead.
    connect(ui->IDC_1071, &QListWidget::itemDoubleClicked, this, &CConnectServerDlg::OnModify);
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// forward-declares that type. The session is borrowed and stays alive.
CConnectServerDlg::~CConnectServerDlg() = default;

void CConnectServerDlg::OnInitDialog()
{
    FillList();
}

QString CConnectServerDlg::SelectedName() const
{
    // An item can be current without being selected, so both are checked; an empty result is what
    // the handlers take as "nothing selected".
    const QListWidgetItem *item = ui->IDC_1071->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

bool CConnectServerDlg::HasEntry(const QString &name) const
{
    for (int i = 0; i < ui->IDC_1071->count(); ++i)
        if (ui->IDC_1071->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void CConnectServerDlg::selectEntry(const QString &name)
{
    QListWidget *list = ui->IDC_1071;
    // Dropping the old selection first means that a name missing from the list leaves nothing
    // selected, instead of leaving the previous entry to be connected or deleted.
    list->setCurrentRow(-1);
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            list->setCurrentRow(i);
            return;
        }
}

void CConnectServerDlg::FillList()
{
    ui->IDC_1071->clear();
    CRegistryKey key;
    if (key.Open(serverconfig::SettingKey())) {
        QString name;
        for (int i = 0; key.EnumKey(i, name); ++i) {
            ui->IDC_1071->addItem(name);
            // Without a UsedSetting value the last name read stays current.
            m_strCurrentSetting = name;
        }
        // ReadString leaves its argument alone when the value is missing, which is how the name
        // set in the loop survives.
        key.ReadString(kUsedSetting, m_strCurrentSetting);
    }
    key.Close();
    selectEntry(m_strCurrentSetting);
}

void CConnectServerDlg::OnConnect()
{
    const QString name = SelectedName();
    // With nothing selected the dialog is accepted without any login, so Accepted alone does not
    // tell the caller that the session is connected.
    if (!name.isEmpty()) {
        auto *progress = new CProgressDlg(this);
        progress->show();
        // The login below blocks the event loop, so the progress window has to be painted now
        // rather than by a later paint event.
        progress->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        {
            // The choice is stored before the login is tried, so it is remembered even if the
            // login fails. The inner block closes this key before ConnectWithSetting opens its
            // own.
            CRegistryKey key;
            if (key.Open(serverconfig::SettingKey()))
                key.WriteString(kUsedSetting, name);
        }
        const bool connected = ConnectWithSetting(name);
        progress->SetPos(100);
        // Cursor and progress window are put back before the result is looked at, so the failure
        // path cleans up as well.
        QApplication::restoreOverrideCursor();
        delete progress;
        if (!connected)
            return;  // the session has said why; the user may pick another
    }
    accept();
}

bool CConnectServerDlg::ConnectWithSetting(const QString &name)
{
    CRegistryKey key;
    // Nothing in the session has been touched yet, so a configuration that cannot be opened leaves
    // it as it was.
    if (!key.Open(serverconfig::SettingKey() + QLatin1Char('\\') + name))
        return false;
    QString address, port;
    key.ReadString(QStringLiteral("Address"), address);
    key.ReadString(QStringLiteral("Port"), port);
    key.ReadString(QStringLiteral("Volume"), m_pSession->m_strVolume);
    key.ReadString(QStringLiteral("Username"), m_pSession->m_strUser);
    // Never the password of the configuration used before: a configuration
    // without one logs in with none.
    m_pSession->m_strPassword = serverconfig::ReadPassword(key, name);
    m_pSession->m_strServer = address;
    m_pSession->m_strPort = port;
    // The URL must be in place before Login, which points the proxy at it and compares it with the
    // URL of the last login.
    m_pSession->m_strUrl = serverconfig::ServiceUrl(address, port);
    return m_pSession->Login();
}

void CConnectServerDlg::OnNew()
{
    CServerConfigDlg dlg(m_pSession, this);
    dlg.m_nMode = 0;
    dlg.m_pOwner = this;
    dlg.OnInitDialog();
    if (RunServerDialog(dlg) == QDialog::Accepted) {
        CRegistryKey key;
        // The first Create moves to the settings key and the second goes down from there to the
        // new configuration's own subkey, where the values below are written. An empty name makes
        // the second one fail and nothing is written.
        if (key.Create(serverconfig::SettingKey()) && key.Create(dlg.m_strName)) {
            key.WriteString(QStringLiteral("Address"), dlg.m_strAddress);
            key.WriteString(QStringLiteral("Volume"), dlg.m_strVolume);
            key.WriteString(QStringLiteral("Username"), dlg.m_strUser);
            serverconfig::WritePassword(key, dlg.m_strName, dlg.m_strPassword);
            if (key.WriteString(QStringLiteral("Port"), dlg.m_strPort))
                FillList();
        }
        // FillList selects the entry named by UsedSetting, which is still the earlier one.
        // Selecting the new entry here makes StoreUsedSetting record the new configuration.
        selectEntry(dlg.m_strName);
    }
    StoreUsedSetting();
}

void CConnectServerDlg::StoreUsedSetting()
{
    const QString name = SelectedName();
    // Without a selection the stored name is kept rather than overwritten with an empty one.
    if (name.isEmpty())
        return;
    CRegistryKey key;
    if (key.Open(serverconfig::SettingKey()))
        key.WriteString(kUsedSetting, name);
    m_strCurrentSetting = name;
}

void CConnectServerDlg::OnModify()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    CRegistryKey key;
    if (!key.Open(serverconfig::SettingKey() + QLatin1Char('\\') + name))
        return;
    CServerConfigDlg dlg(m_pSession, this);
    dlg.m_strName = name;
    key.ReadString(QStringLiteral("Address"), dlg.m_strAddress);
    key.ReadString(QStringLiteral("Port"), dlg.m_strPort);
    key.ReadString(QStringLiteral("Volume"), dlg.m_strVolume);
    key.ReadString(QStringLiteral("Username"), dlg.m_strUser);
    dlg.m_strPassword = serverconfig::ReadPassword(key, name);
    dlg.m_nMode = 1;
    dlg.m_pOwner = this;
    dlg.OnInitDialog();
    if (RunServerDialog(dlg) != QDialog::Accepted)
        return;
    // The key opened before the dialog is still held, so the values go back to the same
    // configuration. The dialog's m_strName is not read back: the entry keeps its name and the
    // list needs no refill.
    key.WriteString(QStringLiteral("Address"), dlg.m_strAddress);
    key.WriteString(QStringLiteral("Port"), dlg.m_strPort);
    key.WriteString(QStringLiteral("Volume"), dlg.m_strVolume);
    key.WriteString(QStringLiteral("Username"), dlg.m_strUser);
    serverconfig::WritePassword(key, name, dlg.m_strPassword);
}

void CConnectServerDlg::OnDelete()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    if (ui::showMessage({DesignerTitle(), LoadResString(60039), ui::Icon::Question, ui::Buttons::YesNo})
        != ui::Answer::Yes)
        return;
    CRegistryKey key;
    bool done = false;
    if (key.Open(serverconfig::SettingKey())) {
        done = key.DeleteKey(name);
        // The password is forgotten only once the key is gone, so a failed deletion leaves the
        // configuration complete.
        if (done)
            serverconfig::ForgetPassword(name);
        QString used;
        if (key.ReadString(kUsedSetting, used) && used == name) {
            done = key.WriteString(kUsedSetting, LoadResString(60040));
            m_strCurrentSetting = LoadResString(60041);
        }
    }
    key.Close();
    if (done)
        FillList();
}
