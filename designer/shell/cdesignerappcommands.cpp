// The application's own commands: open, close all, about, help, the web
// links, the error-feedback prompt and the page layout of a design.
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>

#include "caboutdlg.h"
#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cdesignerview.h"
#include "choverbutton.h"
#include "cinputbox.h"
#include "cmainframe.h"
#include "cpapersetupdlg.h"
#include "cpathstring.h"
#include "cqbrdesignerview.h"
#include "cqbreaderdoc.h"
#include "designerstrings.h"
#include "messages.h"
#include "ui_caboutdlg.h"

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent), ui(new Ui::CAboutDlg)
{
    ui->setupUi(this);
    auto *row = new QHBoxLayout(ui->IDC_BUTTONS);
    row->addStretch();
    m_btnOK = new CHoverButton(QStringLiteral(" 确定(&O)"), ui->IDC_BUTTONS);
    m_btnOK->setObjectName(QStringLiteral("IDOK"));
    m_btnOK->setDefault(true);
    row->addWidget(m_btnOK);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Frees only the holder of the widget pointers; the widgets belong to the dialog and are destroyed
// with it by Qt's parent ownership.
CAboutDlg::~CAboutDlg() { delete ui; }

int CDesignerApp::RunModal(QDialog &dialog)
{
    // A runner set in m_modalRunner replaces exec() entirely, and its return value is taken as the
    // dialog's result.
    return m_modalRunner ? m_modalRunner(dialog) : dialog.exec();
}

QStringList CDesignerApp::ChooseFiles(const FileDialogRequest &request)
{
    if (m_filesChooser)
        return m_filesChooser(request);
    QString selected = request.filters.value(0);
    return QFileDialog::getOpenFileNames(m_pMainWnd, request.title, request.fileName,
                                         request.filters.join(QStringLiteral(";;")), &selected);
}

QStringList CDesignerApp::OpenFilters() const
{
    // The remembered type picks one of three filter sets. Nothing remembered counts as "qbr", and
    // anything other than "qbr" or "bok" takes the third set.
    QList<int> ids;
    if (m_strRecentlyType.isEmpty() || m_strRecentlyType == QLatin1String("qbr"))
        ids = {60060, 60061, 60062};
    else if (m_strRecentlyType == QLatin1String("bok"))
        ids = {60063, 60064, 60065};
    else
        ids = {60066, 60067, 60068};
    QStringList filters;
    for (int id : ids)
        filters << LoadResString(id);
    // The all-files text carries its own pattern.
    filters << LoadResString(61442);
    return filters;
}

void CDesignerApp::OnFileOpen()
{
    // SaveSettings writes the type to the registry but not to m_strRecentlyType, so this reload is
    // what makes the filters follow the previous choice. It also overwrites the options and server
    // texts in memory with the stored ones.
    LoadSettings(false);
    const QString path = ChooseFile({false, LoadResString(60069), QString(), OpenFilters()});
    if (path.isEmpty())
        return;
    OpenDocumentFile(path);
    // An empty extension leaves the remembered type unchanged, since SaveSettings skips an empty
    // type.
    SaveSettings(false, CPathString(path).GetExtension());
}

void CDesignerApp::OnCloseAllDocuments()
{
    if (!m_pMainWnd)
        return;
    // Closes by kind, designs first, then data documents, then books.
    for (CDocTemplate *t : {m_pDesignTemplate, m_pDataTemplate, m_pBookTemplate})
        for (CChildFrame *child : m_pMainWnd->Children())
            if (child->Template() == t && !child->close())
                return;  // Cancel keeps this document and the rest open
}

void CDesignerApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainWnd);
    RunModal(dlg);
}

QString CDesignerApp::HelpFilePath() const
{
    return QDir::cleanPath(QDir(m_strHelpFolder).filePath(QStringLiteral("Gladsheet.html")));
}

// Topic 0, the default, opens the file at its start. Topic 12 adds the fragment "topic-12", which
// the help page must contain as an anchor for the jump to work.
void CDesignerApp::WinHelp(int topic)
{
    const QString file = HelpFilePath();
    if (!QFileInfo(file).isFile()) {
        ui::showMessage({QStringLiteral("QBReport"), QDir::toNativeSeparators(file) + QStringLiteral(" not exists!"),
                         ui::Icon::Information, ui::Buttons::Ok});
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    if (topic > 0)
        url.setFragment(QStringLiteral("topic-%1").arg(topic));
    // Both branches of the conditional need the same type, so the bool result of openUrl is cast
    // to void to match the opener.
    m_urlOpener ? m_urlOpener(url) : void(QDesktopServices::openUrl(url));
}

namespace {

// Shared by the web link commands below; a link whose address is empty does nothing.
void openAddress(CDesignerApp *app, const QString &address)
{
    if (address.isEmpty())
        return;
    const QUrl url(address);
    app->m_urlOpener ? app->m_urlOpener(url) : void(QDesktopServices::openUrl(url));
}

}  // namespace

void CDesignerApp::OnVisitWebSite() { openAddress(this, m_strProductSite); }
void CDesignerApp::OnOnlineDocs() { openAddress(this, m_strOnlineDocsUrl); }
void CDesignerApp::OnVbDocs() { openAddress(this, m_strVbDocsUrl); }
void CDesignerApp::OnDelphiDocs() { openAddress(this, m_strDelphiDocsUrl); }
void CDesignerApp::OnForum() { openAddress(this, m_strForumUrl); }

// Looks the typed number up in a table of hooks and runs the one that matches. The comparison is
// exact, so "4.2" starts a report while " 4.2" or "4" starts nothing.
void CDesignerApp::OnErrorFeedback()
{
    m_strStatHost = QStringLiteral("127.0.0.1");
    QString text;
    const QString prompt = QStringLiteral("请输入要测试的序号（如4.1.1）：");
    if (m_textAsker) {
        if (!m_textAsker(prompt, &text))
            return;
    } else {
        CInputBox box;
        // The box's outcome is not examined: if the text stays empty, it matches no row below and
        // the command ends without effect.
        box.Show(prompt, &text, 0);
    }
    const std::pair<const char *, std::function<void()> DesignerUsageHooks::*> reports[] = {
        {"4.1.1", &DesignerUsageHooks::reportUserInfo},   {"4.2", &DesignerUsageHooks::reportOperationDetails},
        {"4.3", &DesignerUsageHooks::reportErrorInfo},    {"4.4", &DesignerUsageHooks::sendFeedback},
        {"4.5", &DesignerUsageHooks::reportClientMessage}, {"4.6", &DesignerUsageHooks::reportUpdateLog},
        {"4.7", &DesignerUsageHooks::reportTemplateUpdateLog}};
    for (const auto &[number, report] : reports)
        if (text == QLatin1String(number)) {
            // Calling an empty std::function throws, so a hook that has not been filled is tested
            // first.
            if (const auto &f = m_usageHooks.*report)
                f();
            return;
        }
}

void CDesignerApp::OnSetLayout()
{
    CDesignerView *view = m_pMainWnd ? m_pMainWnd->ActiveView() : nullptr;
    if (!view)
        return;
    // Lower-casing lets "A.QBR" through as a design, while a saved "a.bok" ends the command. An
    // empty path, meaning an untitled document, goes on.
    const QString path = view->GetDocument()->GetPathName().toLower();
    if (!path.isEmpty() && !path.contains(QLatin1String(".qbr")))
        return;
    // A new book has no path either: its dialog opens too, with no design
    // whose paper it could change.
    auto *design = qobject_cast<CQBRDesignerView *>(view);
    CPaperSetupDlg dlg(m_pMainWnd, design ? design->m_wndDesigner : nullptr);
    // Accepting marks the document as modified whether or not a value was changed in the dialog.
    if (RunModal(dlg) == QDialog::Accepted)
        view->GetDocument()->SetModifiedFlag();
}
