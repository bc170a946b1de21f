#pragma once

#include <memory>

#include <QDialog>

namespace Ui { class CConnectServerDlg; }
class CReportServerSession;

// The named server configurations: lists them, creates, modifies and deletes
// them through CServerConfigDlg, and connects the session with the selected
// one. "UsedSetting" remembers the last one connected or chosen. The
// handlers are public so tests run them as the controls would.
class CConnectServerDlg : public QDialog {
    Q_OBJECT
public:
    CConnectServerDlg(CReportServerSession *session, QWidget *parent = nullptr);
    ~CConnectServerDlg() override;

    QString m_strCurrentSetting;  // the configuration name in use

    void OnInitDialog();
    void FillList();
    void OnConnect();
    void OnNew();
    void OnModify();
    void OnDelete();
    // Loads configuration name into the session and logs in.
    bool ConnectWithSetting(const QString &name);
    // Writes the selected entry as "UsedSetting".
    void StoreUsedSetting();
    // Whether the list holds name, letter case ignored.
    bool HasEntry(const QString &name) const;
    // The selected entry's text; "" when none.
    QString SelectedName() const;

    std::unique_ptr<Ui::CConnectServerDlg> ui;

private:
    void selectEntry(const QString &name);

    CReportServerSession *m_pSession;
};
