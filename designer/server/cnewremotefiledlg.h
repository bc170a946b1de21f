#pragma once

#include <memory>

#include <QDialog>

namespace Ui { class CNewRemoteFileDlg; }
class CServerCommands;

// A new file on the report server: its name, description and folder; OK
// uploads m_strContent through the session. As "另存为..." (m_bSaveAs) it
// saves an open design and confirms with the new id. The handlers are
// public so tests run them as the controls would.
class CNewRemoteFileDlg : public QDialog {
    Q_OBJECT
public:
    CNewRemoteFileDlg(CServerCommands *commands, QWidget *parent = nullptr);
    ~CNewRemoteFileDlg() override;

    bool m_bSaveAs = false;
    QString m_strNewFileId;       // the uploaded file's id (after OK)
    QString m_strParentFolderId;  // set by the browse button
    QString m_strContent;         // what is uploaded
    QString m_strName;            // without the extension
    QString m_strDescription;
    QString m_strFolderName;

    void OnInitDialog();
    void OnBrowse();
    void OnOK();
    void UpdateData(bool fromControls);

    std::unique_ptr<Ui::CNewRemoteFileDlg> ui;

private:
    CServerCommands *m_pCommands;
};
