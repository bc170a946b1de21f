#pragma once

#include <memory>

#include <QDialog>

namespace Ui { class CServerConfigDlg; }
class CConnectServerDlg;
class CReportServerSession;

// One server configuration: name, address, port, volume, user and password.
// The caller sets the mode, the owner and (to modify) the six strings, runs
// it and reads the strings after OK. The handlers are public so tests run
// them as the controls would.
class CServerConfigDlg : public QDialog {
    Q_OBJECT
public:
    CServerConfigDlg(CReportServerSession *session, QWidget *parent = nullptr);
    ~CServerConfigDlg() override;

    int m_nMode = 0;                        // 0 new configuration, 1 modify
    CConnectServerDlg *m_pOwner = nullptr;  // its list holds the names in use
    QString m_strName;
    QString m_strPassword;
    QString m_strPort;
    QString m_strUser;
    QString m_strAddress;
    QString m_strVolume;

    void OnInitDialog();
    void OnFetchVolumes();
    void OnOK();

    // Members to controls (true) or back (false).
    void UpdateData(bool fromControls);

    std::unique_ptr<Ui::CServerConfigDlg> ui;

private:
    CReportServerSession *m_pSession;
};
