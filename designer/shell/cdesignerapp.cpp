/*
 * Carries the designer from start-up to exit and owns what the program shares meanwhile: the three
 * document templates, the main frame, the settings and the recent-file list. InitInstance claims
 * the single instance first, then builds the templates and the frame, and only then opens
 * documents, because OpenDocument needs both. Settings and recent files live in the registry and
 * are copied to and from the object's fields by matching load and save methods. File requests go
 * through OpenDocumentFile, which picks a template, to OpenDocument, which finds or creates the
 * frame. ExitInstance writes the run's log entry from times and machine data gathered at start-up.
 */
#include "cdesignerapp.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScreen>

#include "cchildframe.h"
#include "cdesignercommandlineinfo.h"
#include "cmainframe.h"
#include "cpathstring.h"
#include "csplashwnd.h"
#include "csystemsettingsdlg.h"
#include "designerstrings.h"
#include "messages.h"
#include "operationlog.h"
#include "registry.h"
#include "singleinstance.h"

namespace {

// Set by the constructor and cleared by the destructor, so theApp() returns null outside the
// object's lifetime.
CDesignerApp *g_app = nullptr;

// Registry texts are read into buffers of 260 bytes with their terminating
// zero; a longer stored text does not fit and leaves the field as it was.
constexpr int kValueBuffer = 260;

// Returns true only when the field was replaced; a missing or overlong value leaves it as it was,
// which is how defaults survive a load.
bool readFitting(const TRegistry &reg, const char *name, QString *field)
{
    const QString key = QString::fromLatin1(name);
    if (!reg.ValueExists(key))
        return false;
    const QString value = reg.ReadString(key);
    // The length is counted in local 8-bit bytes, not characters: 259 bytes plus the zero fill the
    // buffer exactly, 260 are refused. Text outside ASCII can reach the limit with fewer
    // characters.
    if (value.toLocal8Bit().size() + 1 > kValueBuffer)
        return false;
    *field = value;
    return true;
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace

const QString CDesignerApp::kSettingsKey = QStringLiteral("SOFTWARE\\Quorbel\\qbdesign");
const QString CDesignerApp::kRecentFilesKey = QStringLiteral("Software\\Quorbel\\Ordenna\\Recent File List");

// LoadSettings and SaveSettings both walk this table, so an option without a row is neither read
// nor stored. The strings are the stored value names: renaming one makes existing registry values
// unreachable.
const CDesignerOptions::Field CDesignerOptions::kFields[15] = {
    {"InitConnect", &CDesignerOptions::InitConnect},
    {"AutoInsertTitle", &CDesignerOptions::AutoInsertTitle},
    {"AutoMoveObject", &CDesignerOptions::AutoMoveObject},
    {"DisplayGridPoint", &CDesignerOptions::DisplayGridPoint},
    {"GridPointInter", &CDesignerOptions::GridPointInter},
    {"AutoUpdate", &CDesignerOptions::AutoUpdate},
    {"ErrReport", &CDesignerOptions::ErrReport},
    {"AutoTip", &CDesignerOptions::AutoTip},
    {"DisplayCell", &CDesignerOptions::DisplayCell},
    {"CellRowInter", &CDesignerOptions::CellRowInter},
    {"CellColInter", &CDesignerOptions::CellColInter},
    {"BokBackGround", &CDesignerOptions::BokBackGround},
    {"RptBackGround", &CDesignerOptions::RptBackGround},
    {"RptGridLine", &CDesignerOptions::RptGridLine},
    {"RptGridLine3D", &CDesignerOptions::RptGridLine3D},
};

// The split keeps empty fields, so a text starting with a newline has an empty windowTitle and the
// other fields stay at their enum positions: "\n设计\n设计文档\n设计文件(*.qbr)\n.qbr..." puts ".qbr" at
// index 4, filterExt.
CDocTemplate::CDocTemplate(int resourceId, const QString &docStrings)
    : m_nIDResource(resourceId), m_fields(docStrings.split(u'\n'))
{
}

QString CDocTemplate::GetDocString(DocStringIndex index) const
{
    // A text with fewer than seven fields yields an empty string for the ones it lacks.
    return index < m_fields.size() ? m_fields[index] : QString();
}

bool CDocTemplate::MatchesExtension(const QString &path) const
{
    const QString ext = GetDocString(filterExt);
    // Every path ends with the empty string, so a template without an extension has to be ruled
    // out first or it would match everything.
    return !ext.isEmpty() && path.endsWith(ext, Qt::CaseInsensitive);
}

QString DesignerTitle() { return QStringLiteral("Ordenna"); }

CDesignerApp *theApp() { return g_app; }

CDesignerApp::CDesignerApp()
{
    g_app = this;
    m_strInstanceName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    m_strLanguageFolder = QCoreApplication::applicationDirPath();
    // The default opener captures this object, so it must not be called after the object is gone.
    m_helpOpener = [this](int topic) { WinHelp(topic); };
    // The help folder is a sibling of the program's folder: a program in /opt/x/bin gets
    // /opt/x/help.
    QDir above(QCoreApplication::applicationDirPath());
    above.cdUp();
    m_strHelpFolder = QDir::cleanPath(above.filePath(QStringLiteral("help")));
    m_strOnlineDocsUrl = QStringLiteral("http://www.ordenna.com/docs/");
    m_strVbDocsUrl = QStringLiteral("http://www.ordenna.com/docs/vb/");
    m_strDelphiDocsUrl = QStringLiteral("http://www.ordenna.com/docs/delphi/");
    m_strForumUrl = QStringLiteral("http://bbs.ordenna.com/");
    if (m_strProductSite.isEmpty())
        m_strProductSite = QStringLiteral("http://www.ordenna.com/");
}

CDesignerApp::~CDesignerApp()
{
    // The frame goes first because its child frames refer to the templates deleted next. The
    // global pointer is cleared last, so theApp() still answers while the windows are being
    // destroyed.
    delete m_pMainWnd;
    qDeleteAll(m_templates);
    if (g_app == this)
        g_app = nullptr;
}

QList<CDocTemplate *> CDesignerApp::Templates() const { return m_templates; }

bool CDesignerApp::InitInstance(const QStringList &arguments)
{
    {
        // The splash switch comes from the plain parser because the designer's own ParseParam does
        // not look at Embedding or Automation, the flags that turn the splash off.
        CCommandLineInfo plain;
        plain.ParseCommandLine(arguments);
        CSplashWnd::EnableSplash(plain.m_bShowSplash);
    }

    m_strStartTime = nowText();
    {
        MachineInfo machine{m_strMacAddress, m_strHostName, m_strIpAddress};
        GetMachineInfo(machine);
        m_strMacAddress = machine.mac;
        m_strHostName = machine.hostName;
        m_strIpAddress = machine.ip;
        m_strLogFolder = GetLogPath();
        // Has to be found out at start-up: this run adds its own entry to the log only at exit.
        m_bOptLogExisted = !m_strLogFolder.isEmpty()
            && QFile::exists(QDir(m_strLogFolder).filePath(QString::fromLatin1(kOperationLogName)));
    }

    m_strLangFile = CLanguageResources::Load(m_strLanguageFolder, CLanguageResources::LanguageCode(QLocale::system()));

    m_instance = std::make_unique<CSingleInstance>(m_strInstanceName);
    // A second start leaves here, before any setting is written or window built. It hands over an
    // empty path when no file was named.
    if (!m_instance->Claim()) {
        CDesignerCommandLineInfo info;
        info.ParseCommandLine(arguments);
        // The running instance has its own working folder: a relative path is
        // made absolute here, where it was typed.
        QString path = info.m_strFileName;
        if (!path.isEmpty())
            path = QFileInfo(path).absoluteFilePath();
        m_instance->HandOver(path);
        return false;
    }

    // Stores only the program's path: the text fields have not been loaded yet and empty ones are
    // skipped, and options are not written when writePath is true. Stored settings therefore
    // survive this early save.
    SaveSettings(true, QString());
    LoadStdProfileSettings(4);

    m_templates = {
        new CDocTemplate(130, QStringLiteral("\n设计\n设计文档\n设计文件(*.qbr)\n.qbr\nQBReader.Document\nQBRead Document")),
        new CDocTemplate(129, QStringLiteral("\n书本\n书本文档\n书本文件(*.bok)\n.bok\nQBReader.Document\nQBRead Document")),
        new CDocTemplate(131, QStringLiteral("\nQBP\nQBP Doc\n数据文件(*.qbp)\n.qbp\nQBP.Document\nQBP Document")),
    };
    // These pointers rely on the order of the list above: design, book, data. The list keeps
    // ownership.
    m_pDesignTemplate = m_templates[0];
    m_pBookTemplate = m_templates[1];
    m_pDataTemplate = m_templates[2];

    m_pMainWnd = new CMainFrame(this, m_instance.get());
    if (!m_pMainWnd->IsCreated()) {
        // Cleared after the delete so that the destructor does not delete the frame a second time.
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
        return false;
    }
    if (m_projectHooks.frameCreated)
        m_projectHooks.frameCreated();

    CDesignerCommandLineInfo info;
    info.ParseCommandLine(arguments);
    m_strReportServer = info.m_strReportServer;
    m_nReportServerPort = info.m_nReportServerPort;
    m_strBookAsp = info.m_strBookAsp;
    m_strReportAsp = info.m_strReportAsp;
    m_strBookFile = info.m_strBookFile;
    m_strBookTag = info.m_strBookTag;
    m_nOptionI = info.m_nOptionI;
    m_bSlideShow = info.m_bSlideShow ? 1 : 0;
    m_strRecentlyType.clear();
    m_strWebServer.clear();
    m_strServerPort.clear();
    m_strUserName.clear();
    m_strWebPath.clear();

    // Compared in upper case, so "x.prj" and "X.PRJ" are treated alike. A project is not opened
    // with the documents below but after the frame is shown.
    const QString extension = CPathString(info.m_strFileName).GetExtension().toUpper();
    if (info.m_strFileName.isEmpty()) {
        // A book file given without a document starts an untitled book.
        if (!m_strBookFile.isEmpty())
            OpenDocument(m_pBookTemplate, QString());
    } else if (extension != QLatin1String("PRJ")) {
        if (!OpenDocumentFile(info.m_strFileName))
            return false;
        // No template has the extension ".tmp", so "x.tmp" was just opened with the design
        // template; here the same file is opened a second time as a book.
        if (extension == QLatin1String("TMP"))
            OpenDocument(m_pBookTemplate, info.m_strFileName);
    }

    if (m_bSlideShow)
        m_pMainWnd->SendCommand(57615);

    // Without a window manager "maximised" does nothing: the frame is given
    // the screen's size first.
    if (QScreen *screen = m_pMainWnd->screen())
        m_pMainWnd->resize(screen->availableGeometry().size());
    m_pMainWnd->showMaximized();
    m_pMainWnd->ShowSplashOnce();

    if (extension == QLatin1String("PRJ")) {
        // The project comes from the command line, so the one remembered in the registry must not
        // be reopened.
        LoadSettings(false);
        if (m_projectHooks.clearProject)
            m_projectHooks.clearProject();
        // Without an openProject hook a project start fails and ends the program, unlike the
        // reopening in LoadSettings, which then just skips the project.
        if (!m_projectHooks.openProject || !m_projectHooks.openProject(info.m_strFileName))
            return false;
        if (m_projectHooks.fillProjectTree)
            m_projectHooks.fillProjectTree();
        if (m_projectHooks.showProjectBar)
            m_projectHooks.showProjectBar();
    } else {
        LoadSettings(true);
    }
    return true;
}

int CDesignerApp::ExitInstance()
{
    // Must precede WriteOperationLog, which puts this text into the entry.
    m_strEndTime = nowText();
    WriteOperationLog();
    CLanguageResources::Unload();
    m_strLangFile.clear();
    return 0;
}

void CDesignerApp::WriteOperationLog()
{
    const OperationLogEntry entry{m_strMacAddress.toLatin1(), DateTimeDigits(QDateTime::currentDateTime()).toLatin1(),
                                  m_strStartTime.toLatin1(), m_strEndTime.toLatin1()};
    WriteOperationLogFile(m_strLogFolder, entry);
}

// With reopenProject set, the ProjectPath value decides: absent starts a new project, stored but
// empty does nothing, and a path is cleared for, opened and shown through the hooks. The texts and
// options are read in either mode.
void CDesignerApp::LoadSettings(bool reopenProject)
{
    TRegistry reg(RegistryHive::LocalMachine);
    if (!reg.OpenKey(kSettingsKey, true))
        return;
    if (reopenProject) {
        if (!reg.ValueExists(QStringLiteral("ProjectPath"))) {
            if (m_projectHooks.newProject)
                m_projectHooks.newProject();
        } else if (const QString path = reg.ReadString(QStringLiteral("ProjectPath")); !path.isEmpty()) {
            if (m_projectHooks.clearProject)
                m_projectHooks.clearProject();
            // Without the project layer there is nothing to reopen; the rest
            // of the settings still load.
            if (m_projectHooks.openProject) {
                // A project that fails to open ends the load here, so the texts and options below
                // keep their current values.
                if (!m_projectHooks.openProject(path))
                    return;
                if (m_projectHooks.fillProjectTree)
                    m_projectHooks.fillProjectTree();
                if (m_projectHooks.showProjectBar)
                    m_projectHooks.showProjectBar();
            }
        }
    }
    readFitting(reg, "RecentlyType", &m_strRecentlyType);
    readFitting(reg, "WebServer", &m_strWebServer);
    readFitting(reg, "ServerPort", &m_strServerPort);
    readFitting(reg, "UserName", &m_strUserName);
    readFitting(reg, "WebPath", &m_strWebPath);
    for (const CDesignerOptions::Field &f : CDesignerOptions::kFields) {
        QString text;
        // Text without leading digits becomes 0 rather than the default: "abc" stores 0, "12px"
        // stores 12. Only a missing or overlong value keeps the default.
        if (readFitting(reg, f.name, &text))
            m_options.*f.member = int(CrtAtol(text));
    }
}

// Works in two modes: with writePath it records the program's path and leaves the options alone,
// without it the options are written as decimal text. A non-empty type and the non-empty text
// fields are stored in both.
void CDesignerApp::SaveSettings(bool writePath, const QString &type)
{
    TRegistry reg(RegistryHive::LocalMachine);
    if (!reg.OpenKey(kSettingsKey, true))
        return;
    if (writePath)
        reg.WriteString(QStringLiteral("path"), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    if (!type.isEmpty())
        reg.WriteString(QStringLiteral("RecentlyType"), type);
    // An empty field never clears what is stored.
    const std::pair<const char *, const QString *> texts[] = {
        {"WebServer", &m_strWebServer}, {"ServerPort", &m_strServerPort},
        {"UserName", &m_strUserName}, {"WebPath", &m_strWebPath}};
    for (const auto &[name, value] : texts)
        if (!value->isEmpty())
            reg.WriteString(QString::fromLatin1(name), *value);
    if (!writePath)
        for (const CDesignerOptions::Field &f : CDesignerOptions::kFields)
            reg.WriteString(QString::fromLatin1(f.name), QString::number(m_options.*f.member));
}

void CDesignerApp::OnSystemSettings()
{
    CSystemSettingsDlg dlg(m_pMainWnd);
    // The dialog edits a copy, so cancelling leaves the options in use and the registry untouched.
    dlg.m_options = m_options;
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_options = dlg.m_options;
    SaveSettings(false, QString());
}

CChildFrame *CDesignerApp::OpenDocumentFile(const QString &path)
{
    // The first matching template wins: "A.BOK" goes to the book template, while "a.txt" matches
    // none and falls through to the design template.
    for (CDocTemplate *t : m_templates)
        if (t->MatchesExtension(path))
            return OpenDocument(t, path);
    return OpenDocument(m_pDesignTemplate, path);
}

CChildFrame *CDesignerApp::OpenDocument(CDocTemplate *tmpl, const QString &path)
{
    if (!m_pMainWnd || !tmpl)
        return nullptr;
    QString fullPath;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            ui::showMessage({DesignerTitle(), QStringLiteral("无法打开文档 %1。").arg(QDir::toNativeSeparators(path)),
                             ui::Icon::Warning, ui::Buttons::Ok});
            return nullptr;
        }
        // The absolute path is what gets looked up, given to the frame and listed as recent, so a
        // relative and a full spelling of one file find the same open document.
        fullPath = info.absoluteFilePath();
        // A document that is already open comes to the front instead of
        // opening twice.
        if (CChildFrame *open = m_pMainWnd->FindDocument(tmpl, fullPath)) {
            m_pMainWnd->ActivateChild(open);
            return open;
        }
    }
    CChildFrame *frame = m_pMainWnd->CreateChild(tmpl, fullPath);
    if (!fullPath.isEmpty())
        AddToRecentFileList(fullPath);
    emit documentOpened(frame);
    return frame;
}

QString CDesignerApp::ChooseFile(const FileDialogRequest &request)
{
    if (m_fileChooser)
        return m_fileChooser(request);
    const QString filters = request.filters.join(QStringLiteral(";;"));
    // Preselects the first filter; value(0) gives an empty string instead of failing when the
    // request has no filters.
    QString selected = request.filters.value(0);
    return request.save
               ? QFileDialog::getSaveFileName(m_pMainWnd, request.title, request.fileName, filters, &selected)
               : QFileDialog::getOpenFileName(m_pMainWnd, request.title, request.fileName, filters, &selected);
}

void CDesignerApp::LoadStdProfileSettings(int maxRecent)
{
    m_nMaxRecent = maxRecent;
    m_recentFiles.clear();
    TRegistry reg(RegistryHive::CurrentUser);
    if (!reg.OpenKey(kRecentFilesKey, false))
        return;
    // Values are numbered from 1. Empty entries are skipped and the list closes up, so stored
    // File1 and File3 load as two neighbouring paths.
    for (int i = 1; i <= maxRecent; ++i) {
        const QString path = reg.ReadString(QStringLiteral("File%1").arg(i));
        if (!path.isEmpty())
            m_recentFiles << path;
    }
}

void CDesignerApp::AddToRecentFileList(const QString &path)
{
    // Removing before prepending keeps each path once. With four allowed, opening C in A, B, C, D
    // gives C, A, B, D; opening E instead gives E, A, B, C and drops D.
    m_recentFiles.removeAll(path);
    m_recentFiles.prepend(path);
    while (m_recentFiles.size() > m_nMaxRecent)
        m_recentFiles.removeLast();
    saveRecentFiles();
}

void CDesignerApp::RemoveFromRecentFileList(int index)
{
    if (index < 0 || index >= m_recentFiles.size())
        return;
    m_recentFiles.removeAt(index);
    saveRecentFiles();
}

void CDesignerApp::saveRecentFiles() const
{
    TRegistry reg(RegistryHive::CurrentUser);
    if (!reg.OpenKey(kRecentFilesKey, true))
        return;
    // Goes through all slots, not just the used ones: with two paths left, File1 and File2 are
    // written and File3 and File4 deleted. Otherwise a removed path would return at the next
    // start.
    for (int i = 0; i < m_nMaxRecent; ++i) {
        const QString name = QStringLiteral("File%1").arg(i + 1);
        if (i < m_recentFiles.size())
            reg.WriteString(name, m_recentFiles[i]);
        else
            reg.DeleteValue(name);
    }
}
