#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CChildFrame;
class CMainFrame;
class CSingleInstance;

// A document kind: its resource number and the seven "\n"-separated fields of
// its string-table text (window title, document name, new-file name, filter
// name, extension, registry type id, registry type name).
class CDocTemplate {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CDocTemplate(int resourceId, const QString &docStrings);

    int ResourceId() const { return m_nIDResource; }
    QString GetDocString(DocStringIndex index) const;
    // Whether path ends in this kind's extension (case-insensitive).
    bool MatchesExtension(const QString &path) const;

    // Numbers the untitled documents of this kind ("书本1", "书本2", ...).
    int m_nUntitledCount = 0;

private:
    int m_nIDResource;
    QStringList m_fields;
};

// The fifteen designer, cell, viewer and interaction options, with the
// defaults of a fresh machine.
struct CDesignerOptions {
    int InitConnect = 1;
    int AutoInsertTitle = 1;
    int AutoMoveObject = 0;
    int DisplayGridPoint = 1;
    int GridPointInter = 6;
    int AutoUpdate = 1;
    int ErrReport = 1;
    int AutoTip = 1;
    int DisplayCell = 0;
    int CellRowInter = 20;
    int CellColInter = 70;
    int BokBackGround = 0;
    int RptBackGround = 0;
    int RptGridLine = 1;
    int RptGridLine3D = 0;

    // Registry value names in stored order, with the member each one fills.
    struct Field { const char *name; int CDesignerOptions::*member; };
    static const Field kFields[15];

    bool operator==(const CDesignerOptions &) const = default;
};

// What the shell needs of the open report project. The project layer fills
// these at start-up; until it does, there is no project: nothing is modified,
// named or opened, and opening one fails.
struct DesignerProjectHooks {
    // The main frame exists: the project layer puts in its bar and commands.
    std::function<void()> frameCreated;
    std::function<void()> clearProject;
    std::function<bool(const QString &path)> openProject;  // shows its own message on failure
    std::function<void()> fillProjectTree;
    std::function<void()> showProjectBar;
    std::function<void()> newProject;
    std::function<bool()> isModified;
    std::function<QString()> name;
    std::function<QString()> path;
    std::function<bool()> save;
};

class QBRDesignerControl;
class QDialog;
class QUrl;

// What the views need of the project's data sources and of the report
// server. The project and server layers fill these; until they do, previews
// run without data sources and the server commands stay disabled.
struct DesignerViewHooks {
    // Hands the project's default (or first) data source to the designer.
    std::function<void(QBRDesignerControl *designer, bool useDefault)> applyDefaultDataSource;
    // Hands all the project's data sources to the designer.
    std::function<void(QBRDesignerControl *designer)> passDataSourcesToDesigner;
    std::function<bool()> isLoggedIn;
    std::function<bool()> canOpenRemote;
    std::function<void()> openRemote;
    // Runs the new remote file dialog with the offered name and content;
    // true only when the upload succeeded.
    std::function<bool(const QString &name, const QString &content)> uploadNewFile;
};

// The usage reports the error-feedback command starts; the statistics layer
// fills them, until it does the command starts nothing.
struct DesignerUsageHooks {
    std::function<void()> reportUserInfo;
    std::function<void()> reportOperationDetails;
    std::function<void()> reportErrorInfo;
    std::function<void()> sendFeedback;
    std::function<void()> reportClientMessage;
    std::function<void()> reportUpdateLog;
    std::function<void()> reportTemplateUpdateLog;
};

// One file dialog: open or save, its title, the file name it starts with and
// its filters ("设计文件(*.qbr)"), the first one selected.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString fileName;
    QStringList filters;
};

// The designer program: start-up, single instance, settings, the three
// document kinds and the end of a run. One object lives for the whole run;
// the rest of the program reaches it through theApp().
class CDesignerApp : public QObject {
    Q_OBJECT
public:
    CDesignerApp();
    ~CDesignerApp() override;

    // Start-up with the arguments after the program name; false ends the
    // program (a second start included, after it handed its file over).
    bool InitInstance(const QStringList &arguments);
    int ExitInstance();

    // Settings under HKEY_LOCAL_MACHINE\SOFTWARE\Quorbel\qbdesign. A key that
    // cannot be opened or written is silently left alone: the defaults stay.
    void LoadSettings(bool reopenProject);
    void SaveSettings(bool writePath, const QString &type);
    void OnSystemSettings();

    // Opens path with the template of its extension (the design template for
    // any other); nullptr when it cannot be opened (a message was shown).
    CChildFrame *OpenDocumentFile(const QString &path);
    // Opens path (or, when empty, a new untitled document) with one template.
    CChildFrame *OpenDocument(CDocTemplate *tmpl, const QString &path);

    // The recent-file list of the File menu: at most four paths, newest first,
    // kept under HKEY_CURRENT_USER\Software\Quorbel\Ordenna.
    void LoadStdProfileSettings(int maxRecent);
    void AddToRecentFileList(const QString &path);
    void RemoveFromRecentFileList(int index);
    QStringList RecentFiles() const { return m_recentFiles; }
    static const QString kRecentFilesKey;

    CMainFrame *MainFrame() const { return m_pMainWnd; }
    QList<CDocTemplate *> Templates() const;

    // The program's name for its single-instance lock and hand-over socket:
    // the executable's name unless set before InitInstance.
    QString m_strInstanceName;
    // Where the language files lie: the program's folder unless set.
    QString m_strLanguageFolder;

    DesignerProjectHooks m_projectHooks;
    // Opens the designer's help at a topic; filled by the help commands.
    std::function<void(int topic)> m_helpOpener;
    DesignerViewHooks m_viewHooks;
    // The product web site's address, handed to the viewers as their help address.
    QString m_strProductSite;

    // Every file dialog of the designer goes through here: the chosen path,
    // "" when cancelled. Tests script m_fileChooser; without it the desktop's
    // dialog runs.
    QString ChooseFile(const FileDialogRequest &request);
    std::function<QString(const FileDialogRequest &)> m_fileChooser;
    // An open dialog that takes several files: the chosen paths, none when
    // cancelled. Tests script m_filesChooser.
    QStringList ChooseFiles(const FileDialogRequest &request);
    std::function<QStringList(const FileDialogRequest &)> m_filesChooser;
    // Every modal dialog of the application's commands runs here: its
    // result. Tests script m_modalRunner (they fill the dialog and answer).
    int RunModal(QDialog &dialog);
    std::function<int(QDialog &)> m_modalRunner;
    // The text box of the error-feedback prompt: false when nothing was
    // asked. Tests script m_textAsker.
    std::function<bool(const QString &prompt, QString *text)> m_textAsker;
    // Hands an address or file to the desktop; tests record it.
    std::function<void(const QUrl &url)> m_urlOpener;

    // Application commands.
    void OnFileOpen();
    // The open dialog's filters, the most recent kind first.
    QStringList OpenFilters() const;
    void OnCloseAllDocuments();
    void OnAppAbout();
    // Every help request of the frame opens the help file at its start; a
    // dialog's help opens it at the dialog's topic.
    void WinHelp(int topic = 0);
    void OnVisitWebSite();
    void OnOnlineDocs();
    void OnVbDocs();
    void OnDelphiDocs();
    void OnForum();
    void OnErrorFeedback();
    void OnSetLayout();
    // The help file: "Gladsheet.html" in the help folder, the folder "help"
    // in the folder above the program's unless set.
    QString HelpFilePath() const;
    QString m_strHelpFolder;

    DesignerUsageHooks m_usageHooks;
    QString m_strStatHost;
    // The web links' addresses (settings).
    QString m_strOnlineDocsUrl;
    QString m_strVbDocsUrl;
    QString m_strDelphiDocsUrl;
    QString m_strForumUrl;

    CDocTemplate *m_pBookTemplate = nullptr;
    CDocTemplate *m_pDesignTemplate = nullptr;
    CDocTemplate *m_pDataTemplate = nullptr;

    QString m_strReportServer;
    long m_nReportServerPort = 80;
    QString m_strBookAsp;
    QString m_strReportAsp;
    QString m_strBookFile;
    QString m_strBookTag;
    int m_nOptionI = 0;
    int m_bSlideShow = 0;

    QString m_strRecentlyType;
    QString m_strWebServer;
    QString m_strServerPort;
    QString m_strUserName;
    QString m_strWebPath;
    short m_nServerType = 0;
    CDesignerOptions m_options;

    QString m_strStartTime;
    QString m_strEndTime;
    // The run log and the machine identity, filled at start-up.
    QString m_strLogFolder;
    bool m_bOptLogExisted = false;
    QString m_strMacAddress;
    QString m_strHostName;
    QString m_strIpAddress;
    // Appends this run's Item to the log (at exit).
    void WriteOperationLog();
    QString m_strLangFile;  // the language file in use, "" for the program's own texts

    // Registry key of the settings, below HKEY_LOCAL_MACHINE.
    static const QString kSettingsKey;

signals:
    // A document was opened (its frame exists and is active).
    void documentOpened(CChildFrame *frame);

private:
    friend class CMainFrame;
    void saveRecentFiles() const;

    std::unique_ptr<CSingleInstance> m_instance;
    QList<CDocTemplate *> m_templates;
    QStringList m_recentFiles;
    int m_nMaxRecent = 4;
    CMainFrame *m_pMainWnd = nullptr;
};

CDesignerApp *theApp();

// The caption of the framework's message boxes: the application title.
QString DesignerTitle();
