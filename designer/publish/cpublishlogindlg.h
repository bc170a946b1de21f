#pragma once

#include <QDialog>
#include <QString>

namespace Ui { class CPublishLoginDlg; }

// Where to publish and as whom: the web module's type, server, port and web
// folder, and the login. The caller fills the members, runs the dialog and
// reads them back after OK; the dialog itself refuses nothing. The password
// lives only in the dialog and in the caller's command.
class CPublishLoginDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPublishLoginDlg(QWidget *parent = nullptr);
    ~CPublishLoginDlg() override;

    int m_nServerType = 0;  // index of "ASP", "JSP", "PHP", "ASPX"
    QString m_strServer;
    QString m_strPort;
    QString m_strWebPath;
    QString m_strUserName;
    QString m_strPassword;

    // Handlers (tests call them as the controls would). OnInitDialog puts
    // the members into the controls; showing the dialog runs it once.
    void OnInitDialog();
    void OnOK();
    void OnHelpButton();
    bool OnHelpInfo();

    Ui::CPublishLoginDlg *ui;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DoDataExchange(bool save);
    bool m_bInitialised = false;
};
