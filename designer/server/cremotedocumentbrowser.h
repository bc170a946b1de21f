#pragma once

#include <memory>

#include <QDialog>
#include <QList>

#include "reportserviceproxy.h"

namespace Ui { class CRemoteDocumentBrowser; }

// Our own browser of the report server's folders: lists one folder's
// children (selectQBObjects by propExt.parentFolderId) and lets the user
// walk down and back up. Type "qbr" shows folders and ".qbr" files and
// chooses a file; "-" shows folders only and chooses a folder (the selected
// one, else the one shown). Cancel chooses nothing.
class CRemoteDocumentBrowser : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        bool folder = false;
        QString id;
        QString name;
    };

    CRemoteDocumentBrowser(const QString &url, const QString &authId, const QString &volume, const QString &type,
                           const QString &startFolderId, const ReportServiceLimits &limits, QWidget *parent = nullptr);
    ~CRemoteDocumentBrowser() override;

    // Lists folderId and shows it; false (after a message, the folder shown
    // before staying) when the server does not answer.
    bool ShowFolder(const QString &folderId, const QString &folderName);
    void OnItemActivated();
    void OnUp();
    void OnOK();

    const QList<Entry> &Entries() const { return m_entries; }
    QString CurrentFolderId() const { return m_path.isEmpty() ? QString() : m_path.last().id; }
    QString m_strChosenId;
    QString m_strChosenName;

    std::unique_ptr<Ui::CRemoteDocumentBrowser> ui;

private:
    bool listChildren(const QString &folderId, QList<Entry> *entries);
    void choose(const Entry &entry);
    void display();
    const Entry *selected() const;

    QByteArray m_url, m_authId, m_volume;
    QString m_type;
    ReportServiceLimits m_limits;
    QList<Entry> m_entries;
    QList<Entry> m_path;  // the folders walked through, the one shown last
};
