/*
 * Shows one server folder at a time and hands back the id and name of the entry the user picks.
 * listChildren asks the server and filters the answer, ShowFolder and OnUp take the result over
 * into m_entries and m_path, and display redraws from those two. Both fetch first and change state
 * only after success, so a failed call leaves the shown folder intact. List rows and m_entries
 * share their indexes, so the two must change together.
 */
#include "cremotedocumentbrowser.h"

#include <QListWidget>
#include <QPushButton>

#include "designerstrings.h"
#include "messages.h"
#include "ui_cremotedocumentbrowser.h"

namespace {

const char kRootId[] = "0";
const int kFileObjectType = 21;

}  // namespace

CRemoteDocumentBrowser::CRemoteDocumentBrowser(const QString &url, const QString &authId, const QString &volume,
                                               const QString &type, const QString &startFolderId,
                                               const ReportServiceLimits &limits, QWidget *parent)
    : QDialog(parent), ui(new Ui::CRemoteDocumentBrowser), m_url(url.toUtf8()), m_authId(authId.toUtf8()),
      m_volume(volume.toUtf8()), m_type(type), m_limits(limits)
{
    ui->setupUi(this);
    connect(ui->IDOK, &QPushButton::clicked, this, &CRemoteDocumentBrowser::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->IDC_UP, &QPushButton::clicked, this, &CRemoteDocumentBrowser::OnUp);
    connect(ui->IDC_ITEMS, &QListWidget::itemActivated, this, &CRemoteDocumentBrowser::OnItemActivated);
    // Below the start folder the way back leads to the volume's root.
    const QString start = startFolderId.isEmpty() ? QString::fromLatin1(kRootId) : startFolderId;
    const bool atRoot = start == QLatin1String(kRootId);
    if (!atRoot)
        m_path.append({true, QString::fromLatin1(kRootId), QStringLiteral("/")});
    // The start folder's name is not known here, so its id is shown instead. With start "57" the
    // path becomes "0", "57", and Up leads to the root.
    const QString name = atRoot ? QStringLiteral("/") : start;
    // If the first listing fails, the folder still joins the path with no entries, so there is a
    // current folder and, below the root, a way up.
    if (!ShowFolder(start, name)) {
        m_path.append({true, start, name});
        display();
    }
}

CRemoteDocumentBrowser::~CRemoteDocumentBrowser() = default;

bool CRemoteDocumentBrowser::listChildren(const QString &folderId, QList<Entry> *entries)
{
    ReportServiceProxy proxy;
    proxy.setLimits(m_limits);
    proxy.soap_endpoint = m_url.constData();
    qb__Header *header = soap_new_qb__Header(&proxy);
    header->authId = soap_strdup(&proxy, m_authId.constData());
    header->targetVolume = soap_strdup(&proxy, m_volume.constData());
    qb__SelectQBObjectsRequest *request = soap_new_qb__SelectQBObjectsRequest(&proxy);
    request->qbObjectType = kFileObjectType;
    request->propExt = soap_new_qb__PropertyExt(&proxy);
    // toUtf8 makes a temporary that is gone after this statement, so the request needs the copy in
    // the proxy's memory. That memory goes with the proxy when the method returns, which is why
    // the entries are built as QStrings.
    request->propExt->parentFolderId = soap_strdup(&proxy, folderId.toUtf8().constData());
    qb__selectQBObjectsResponse result;
    const qb__SelectQBObjectsResponse *reply = nullptr;
    if (proxy.selectQBObjects(header, request, result) == SOAP_OK)
        reply = result.selectQBObjectsReturn;
    // An error object with type 0 counts as success.
    if (!reply || (reply->error && reply->error->errorType != 0)) {
        ui::showMessage({LoadResString(60125), LoadResString(60124), ui::Icon::Warning, ui::Buttons::Ok});
        return false;
    }
    entries->clear();
    const bool foldersOnly = m_type == QLatin1String("-");
    const QString extension = QLatin1Char('.') + m_type;
    for (int i = 0; reply->items && i < reply->items->__size; ++i) {
        // The cast gives null for a null item and for one that is not a file property; both are
        // skipped, as is an item without an id.
        const auto *item = dynamic_cast<const qb__FileProperty *>(reply->items->__ptr[i]);
        if (!item || !item->id)
            continue;
        Entry e{item->fileTypeName && QByteArray(item->fileTypeName) == "folder", QString::fromUtf8(item->id),
                QString::fromUtf8(item->name ? item->name : "")};
        // For type "qbr" a file "Sales.QBR" is kept and "notes.txt" dropped; for "-" folders alone
        // remain.
        if (e.folder || (!foldersOnly && e.name.endsWith(extension, Qt::CaseInsensitive)))
            entries->append(e);
    }
    return true;
}

bool CRemoteDocumentBrowser::ShowFolder(const QString &folderId, const QString &folderName)
{
    QList<Entry> entries;
    if (!listChildren(folderId, &entries))
        return false;
    m_entries = entries;
    // Listing the current folder again refreshes it without adding a second step to the path.
    if (CurrentFolderId() != folderId)
        m_path.append({true, folderId, folderName});
    display();
    return true;
}

void CRemoteDocumentBrowser::display()
{
    ui->IDC_FOLDER->setText(m_path.isEmpty() ? QString() : m_path.last().name);
    ui->IDC_ITEMS->clear();
    // The brackets are for display only; selection goes by row, and the name is taken from
    // m_entries.
    for (const Entry &e : m_entries)
        ui->IDC_ITEMS->addItem(e.folder ? QStringLiteral("[") + e.name + QStringLiteral("]") : e.name);
    ui->IDC_UP->setEnabled(m_path.size() > 1);
}

const CRemoteDocumentBrowser::Entry *CRemoteDocumentBrowser::selected() const
{
    const int row = ui->IDC_ITEMS->currentRow();
    // The pointer leads into m_entries and is good only until that list is replaced.
    return row >= 0 && row < m_entries.size() && ui->IDC_ITEMS->item(row)->isSelected() ? &m_entries.at(row) : nullptr;
}

void CRemoteDocumentBrowser::choose(const Entry &entry)
{
    m_strChosenId = entry.id;
    m_strChosenName = entry.name;
    accept();
}

void CRemoteDocumentBrowser::OnItemActivated()
{
    const Entry *e = selected();
    if (!e)
        return;
    if (e->folder) {
        // Copied because ShowFolder replaces m_entries, which would leave references to this
        // entry's id and name dangling while they are still in use.
        const Entry folder = *e;
        ShowFolder(folder.id, folder.name);
    } else {
        choose(*e);
    }
}

void CRemoteDocumentBrowser::OnUp()
{
    if (m_path.size() < 2)
        return;
    QList<Entry> entries;
    // The parent is the last but one in the path. It is listed before the path is shortened, so a
    // failure keeps the current folder.
    if (!listChildren(m_path.at(m_path.size() - 2).id, &entries))
        return;
    m_path.removeLast();
    m_entries = entries;
    display();
}

void CRemoteDocumentBrowser::OnOK()
{
    const Entry *e = selected();
    const bool foldersOnly = m_type == QLatin1String("-");
    // In folder mode OK chooses the selected folder, while activating it opens it.
    if (e && (!e->folder || foldersOnly)) {
        choose(*e);
        return;
    }
    if (e) {  // a folder while looking for a file: open it
        OnItemActivated();
        return;
    }
    // With nothing selected the folder on display is chosen, except the root; in that case the
    // dialog stays open.
    if (foldersOnly && !m_path.isEmpty() && CurrentFolderId() != QLatin1String(kRootId))
        choose(m_path.last());
}
