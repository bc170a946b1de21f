#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QWidget>

#include "calllog.h"
#include "qbdocument.h"
#include "qbundo.h"

class QBCanvas;
class QBReportEngine;
class QScrollArea;
class QToolBar;
struct QBDataConnection;

// The data connection object of the designer: the one connection the
// designer uses now (six fields) and the project's data sources handed over
// as one list text. Every put is written to the log, passwords masked.
class QBDesignerConnection : public QObject {
    Q_OBJECT
public:
    struct Source {
        QString name, description;
        int connectionType = 0;
        QString connectionString, server, database, user, password;
    };

    QBDesignerConnection(QObject *parent, std::shared_ptr<CallLog> log) : QObject(parent), log_(std::move(log)) {}

    void SetConnectionType(int v) { connectionType_ = v; log_->set(QStringLiteral("ConnectionType"), v); }
    void SetConnectionString(const QString &v);
    void SetServer(const QString &v) { server_ = v; log_->set(QStringLiteral("Server"), v); }
    void SetDatabase(const QString &v) { database_ = v; log_->set(QStringLiteral("Database"), v); }
    void SetUser(const QString &v) { user_ = v; log_->set(QStringLiteral("User"), v); }
    void SetPassword(const QString &v) { password_ = v; log_->set(QStringLiteral("Password"), QStringLiteral("***")); }
    void SetProjectFolder(const QString &v) { projectFolder_ = v; log_->set(QStringLiteral("ProjectFolder"), v); }
    // Records joined by "}", fields by "|"; a "\" keeps the next character
    // inside its field.
    void SetDataSources(const QString &list);

    int ConnectionType() const { return connectionType_; }
    QString ConnectionString() const { return connectionString_; }
    QString Server() const { return server_; }
    QString Database() const { return database_; }
    QString User() const { return user_; }
    QString Password() const { return password_; }
    QString ProjectFolder() const { return projectFolder_; }
    const QList<Source> &DataSources() const { return sources_; }

    // The list text of sources, with "|", "}" and "\" escaped in the fields.
    static QString JoinDataSources(const QList<Source> &sources);
    static QList<Source> SplitDataSources(const QString &list);

private:
    std::shared_ptr<CallLog> log_;
    int connectionType_ = 0;
    QString connectionString_, server_, database_, user_, password_, projectFolder_;
    QList<Source> sources_;
};

// The report designer control: edits one ".qbr" template (QBR-FORMAT.md) with
// the mouse, band by band, saves it, and hands it to a report engine. Every
// call is written to Log().
class QBRDesignerControl : public QWidget {
    Q_OBJECT
public:
    explicit QBRDesignerControl(QWidget *parent = nullptr);
    ~QBRDesignerControl() override;

    // The design file to edit; an empty path starts a new design. Throws
    // ReportError for a file that is no template.
    void SetDocumentPath(const QString &path);
    QString DocumentPath() const { return documentPath_; }
    QBDesignerConnection *DataConnection() const { return connection_; }
    void SetInitConnect(bool v) { initConnect_ = v; log_->set(QStringLiteral("InitConnect"), v); }
    // Puts the current design into the engine.
    void ExportToEngine(QBReportEngine *engine);
    // Writes the design (an empty path: back to where it came from). Throws
    // ReportError when the file cannot be written. A design that came from
    // the report server goes back through the server saver; false when that
    // did not store it.
    bool SaveDocument(const QString &path);
    void PageSetup(qintptr owner);
    // Code 35 turns top-bottom alignment while designing on or off
    // (QBCanvas::setSnapEdges); OnFontState reports it.
    static constexpr short kTopBottomAlignCommand = 35;
    void ExecuteCommand(short code, const QVariant &value = {});
    void SelectTool(short tool);

    void SetRemoteEditMode(short v) { remoteEditMode_ = v; log_->set(QStringLiteral("RemoteEditMode"), v); }
    void SetDisplayGridPoint(int v) { displayGridPoint_ = v; log_->set(QStringLiteral("DisplayGridPoint"), v); }
    void SetGridPointInter(int v) { gridPointInter_ = v; log_->set(QStringLiteral("GridPointInter"), v); }
    void SetProjectFile(const QString &v) { projectFile_ = v; log_->set(QStringLiteral("ProjectFile"), v); }
    // The paper settings text: the viewer's papers document kept in the
    // template (QBR-FORMAT.md), what the viewer's GetPaperText gives and its
    // SetPaperText takes; "" when the design has none. Empty clears them;
    // a text that is no papers document throws ReportError.
    QString PaperText() const;
    void SetPaperText(const QString &text);
    void SetAutoInsertTitle(bool v) { autoInsertTitle_ = v; log_->set(QStringLiteral("AutoInsertTitle"), v); }
    // Fetches the design at documentUrl (an HTTP GET; an empty answer is a
    // new design) and keeps itemId for saving it back. Failures are shown
    // here; false then, and the design stays as it was.
    bool OpenServerDocument(const QString &url, const QString &volume, const QString &authId, const QString &documentUrl,
                            const QString &itemId, const QString &homeFolderId);
    // Stores a design that came from the server: the item id kept from the
    // opening and the design as XML text with its declaration; true when
    // stored. The program hands it over (it shows its own failures).
    using ServerSaver = std::function<bool(const QString &itemId, const QString &content)>;
    void SetServerSaver(ServerSaver saver) { serverSaver_ = std::move(saver); }
    QString ServerItemId() const { return serverItemId_; }
    // Bound of one document fetch, in milliseconds.
    void SetServerTimeout(int ms) { serverTimeoutMs_ = ms; }
    void SetRemoteDocument(short v) { remoteDocument_ = v; log_->set(QStringLiteral("RemoteDocument"), v); }
    short RemoteDocument() const { return remoteDocument_; }
    void SetDisplayCell(int v) { displayCell_ = v; log_->set(QStringLiteral("DisplayCell"), v); }
    void SetCellRowInter(int v) { cellRowInter_ = v; log_->set(QStringLiteral("CellRowInter"), v); }
    void SetCellColInter(int v) { cellColInter_ = v; log_->set(QStringLiteral("CellColInter"), v); }
    void SetAutoMoveObject(bool v) { autoMoveObject_ = v; log_->set(QStringLiteral("AutoMoveObject"), v); }
    void SetAutoUpdate(int v) { autoUpdate_ = v; log_->set(QStringLiteral("AutoUpdate"), v); }
    void SetErrReport(int v) { errReport_ = v; log_->set(QStringLiteral("ErrReport"), v); }
    void SetAutoTip(int v) { autoTip_ = v; log_->set(QStringLiteral("AutoTip"), v); }

    // The design's data, reached by the user from the control's tool bar:
    // parameters, datasets and bands; the selected object's binding; the page.
    // Each runs its dialog and marks the document changed on OK.
    void EditDesignData(int page);
    void EditObjectBinding();

    // Every change of the design goes through here once it is made (the
    // canvas's edits, the commands, and any other code that changes
    // design()): it becomes a step of undo and redo, OnUndoState follows
    // and OnDocumentChange is raised. A call that finds the design as it
    // was does nothing.
    void RecordChange();
    // The clipboard format of copied objects; other designs paste them.
    static constexpr const char *kObjectsMimeType = "application/x-qbreport-objects";

    // The template being edited, as XML text without a declaration.
    QString DesignText() const;
    std::shared_ptr<XmlElement> design() const { return design_; }
    QBCanvas *canvas() const { return canvas_; }
    CallLog &Log() { return *log_; }

signals:
    void OnDocumentChange();
    void OnFontState(const QString &faceName, const QString &size, bool bold, bool italic, bool underline,
                     bool strikeout, bool topBottomAlign);
    void OnAlignState(short horizontal, short vertical);
    void OnObjectAlignState(bool enabled);
    void OnObjectInserted(bool inserted);
    void OnUndoState(bool undo, bool redo);
    void OnClipboardState(bool cut, bool copy, bool paste);
    void OnSpacingState(bool enabled);

private:
    void newDesign();
    void refresh();
    void changedByDialog();
    // The connection the engine gets: the one set on DataConnection, with the
    // project's data sources by name.
    QBDataConnection engineConnection() const;
    void reportSelection();
    // Undo, redo and the clipboard commands (codes 30-34); true for those codes.
    bool runEditCommand(int code);
    // The design just loaded: no step to undo or redo.
    void startHistory();
    void restoreDesign(const QString &text);
    void reportClipboard();

    std::shared_ptr<CallLog> log_;
    std::shared_ptr<XmlElement> design_;
    QString documentPath_;
    // The file as read and its design as written back: saving a design that
    // was not edited keeps the file's bytes.
    QByteArray loadedBytes_;
    QString loadedText_;
    QBDesignerConnection *connection_;
    QToolBar *toolbar_;
    QScrollArea *scroll_;
    QBCanvas *canvas_;
    bool initConnect_ = false, autoInsertTitle_ = false, autoMoveObject_ = false;
    short remoteEditMode_ = 0, remoteDocument_ = 0;
    int displayGridPoint_ = 0, gridPointInter_ = 0, displayCell_ = 0, cellRowInter_ = 0, cellColInter_ = 0;
    int autoUpdate_ = 0, errReport_ = 0, autoTip_ = 0;
    QString projectFile_;
    QString serverItemId_;
    ServerSaver serverSaver_;
    int serverTimeoutMs_ = 60000;
    DesignHistory history_;
};
