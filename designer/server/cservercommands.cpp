/*
 * Runs the report server commands as modal dialogs over one borrowed session and turns their
 * results into open design documents. Opening and creating both end in OpenRemoteDesign, which
 * takes the auth id from the session, builds the document address and gives the designer control a
 * saver that sends later saves back through the same session. Without an application the dialogs
 * have no parent and no document is opened.
 */
#include "cservercommands.h"

#include <QUrl>

#include "cchildframe.h"
#include "cconnectserverdlg.h"
#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cnewremotefiledlg.h"
#include "cqbrdesignerview.h"
#include "cqbreaderdoc.h"
#include "cremotedocumentbrowser.h"
#include "creportserversession.h"
#include "qbdesigner.h"

int RunServerDialog(QDialog &dialog)
{
    if (CDesignerApp *app = theApp())
        return app->RunModal(dialog);
    return dialog.exec();
}

QString RemoteDocumentAddress(const QString &server, const QString &port, const QString &id, const QString &volume,
                              const QString &authId)
{
    // Encoding each query value keeps a & or = inside it from starting another parameter; the
    // volume 应用 becomes %E5%BA%94%E7%94%A8.
    auto value = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    return QStringLiteral("http://") + server + QLatin1Char(':') + port
        + QStringLiteral("/DAVivIreviv/qb.jsp?itemType=qbr&itemId=") + value(id) + QStringLiteral("&targetVolume=")
        + value(volume) + QStringLiteral("&authId=") + value(authId);
}

CServerCommands::CServerCommands(CDesignerApp *app, CReportServerSession *session, QObject *parent)
    : QObject(parent), m_pApp(app), m_pSession(session)
{
}

bool CServerCommands::IsLoggedIn() const
{
    return m_pSession->IsLoggedIn();
}

void CServerCommands::OnConnectServer()
{
    CConnectServerDlg dlg(m_pSession, m_pApp ? m_pApp->MainFrame() : nullptr);
    dlg.OnInitDialog();
    RunServerDialog(dlg);
    // Runs whatever the dialog returned: a login, or a failed one, may have changed IsLoggedIn, on
    // which the state of 32886 and 32889 depends.
    if (m_pApp && m_pApp->MainFrame())
        m_pApp->MainFrame()->UpdateCommandUI();
}

bool CServerCommands::BrowseRemoteDocument(const QString &type, QString &id, QString &name)
{
    QString authId;
    m_pSession->GetAuthId(authId);
    CRemoteDocumentBrowser browser(m_pSession->m_strUrl, authId, m_pSession->m_strVolume, type,
                                   m_pSession->m_strFolderId, m_pSession->m_proxy.limits(),
                                   m_pApp ? m_pApp->MainFrame() : nullptr);
    RunServerDialog(browser);
    // The chosen id decides, not the dialog's result code. Without one the caller's strings keep
    // what they held.
    if (!browser.m_strChosenId.isEmpty()) {
        id = browser.m_strChosenId;
        name = browser.m_strChosenName;
    }
    return true;
}

void CServerCommands::OnOpenRemote()
{
    QString id, name;
    if (BrowseRemoteDocument(QStringLiteral("qbr"), id, name) && !id.isEmpty() && id != QLatin1String("0"))
        OpenRemoteDesign(id, name);
}

void CServerCommands::OnNewRemote()
{
    CNewRemoteFileDlg dlg(this, m_pApp ? m_pApp->MainFrame() : nullptr);
    dlg.m_bSaveAs = false;
    dlg.OnInitDialog();
    // The title is the name held by the dialog, so a file stored as a.qbr opens titled a.
    if (RunServerDialog(dlg) == QDialog::Accepted)
        OpenRemoteDesign(dlg.m_strNewFileId, dlg.m_strName);
}

bool CServerCommands::SaveDesignAs(const QString &name, const QString &content)
{
    CNewRemoteFileDlg dlg(this, m_pApp ? m_pApp->MainFrame() : nullptr);
    dlg.m_bSaveAs = true;
    dlg.m_strName = name;
    dlg.m_strContent = content;
    dlg.OnInitDialog();
    return RunServerDialog(dlg) == QDialog::Accepted;
}

void CServerCommands::OpenRemoteDesign(const QString &id, const QString &name)
{
    if (!m_pApp || !m_pApp->MainFrame())
        return;
    QString auth;
    m_pSession->GetAuthId(auth);
    CChildFrame *frame = m_pApp->OpenDocument(m_pApp->m_pDesignTemplate, QString());
    auto *view = frame ? qobject_cast<CQBRDesignerView *>(frame->GetActiveView()) : nullptr;
    if (!view)
        return;
    const CReportServerSession &s = *m_pSession;
    const QString address = RemoteDocumentAddress(s.m_strServer, s.m_strPort, id, s.m_strVolume, auth);
    QBRDesignerControl *designer = view->m_wndDesigner;
    designer->SetRemoteDocument(1);
    designer->SetRemoteEditMode(1);
    // Saving names the file by the id and name it was opened with.
    CReportServerSession *session = m_pSession;
    // Open remote designs share the one session, so each save first sets id and name in it;
    // otherwise UpdateFile would write to the file set last. name is captured by value because the
    // parameter is gone by then, and the session must outlive the designer.
    designer->SetServerSaver([session, name](const QString &itemId, const QString &content) {
        session->m_strFileId = itemId;
        session->m_strFileName = name;
        return session->UpdateFile(content);
    });
    if (!designer->OpenServerDocument(s.m_strUrl, s.m_strVolume, auth, address, id, s.m_strFolderId)) {
        // Nothing came from the server (the control has said why): the blank
        // design must never be saved over the server's file.
        designer->SetServerSaver(nullptr);
        // Remote state and modified flag are cleared before close(), so the blank document has no
        // change left to save.
        designer->SetRemoteDocument(0);
        view->GetDocument()->SetModifiedFlag(false);
        frame->close();
        return;
    }
    view->GetDocument()->SetTitle(name);
    frame->setWindowTitle(name);
}
