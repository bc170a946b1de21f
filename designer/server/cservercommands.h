#pragma once

#include <QObject>
#include <QString>

class CDesignerApp;
class CReportServerSession;
class QDialog;

// Runs a dialog of the server commands modally: through the application's
// runner when there is one (tests script it), else on its own.
int RunServerDialog(QDialog &dialog);

// The document address of server file id:
// "http://" + server + ":" + port + "/DAVivIreviv/qb.jsp?itemType=qbr&itemId=" + id
// + "&targetVolume=" + volume + "&authId=" + auth, every value percent-encoded
// as UTF-8 so that no value can change the address.
QString RemoteDocumentAddress(const QString &server, const QString &port, const QString &id, const QString &volume,
                              const QString &authId);

// The server commands of the application: connect (32885), open remote
// (32886), new remote (32889), the view's save to the server (32887) and
// the remote document browser they share. 32886, 32887 and 32889 work only
// while the session is logged in.
class CServerCommands : public QObject {
    Q_OBJECT
public:
    CServerCommands(CDesignerApp *app, CReportServerSession *session, QObject *parent = nullptr);

    void OnConnectServer();
    // Lets the user pick an item of the server, starting at the session's
    // folder: type "qbr" a design, "-" a folder. False when the browser
    // cannot be shown; true otherwise, with id and name set only when
    // something was chosen.
    bool BrowseRemoteDocument(const QString &type, QString &id, QString &name);
    void OnOpenRemote();
    void OnNewRemote();
    // Opens server file id in a new design document titled name; its saves
    // go back to that file as new versions.
    void OpenRemoteDesign(const QString &id, const QString &name);
    // The design view's save to the server of a design that has no server
    // file yet: the new remote file dialog as "另存为..."; true when uploaded.
    bool SaveDesignAs(const QString &name, const QString &content);
    bool IsLoggedIn() const;

    CDesignerApp *m_pApp;
    CReportServerSession *m_pSession;
};
