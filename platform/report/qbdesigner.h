#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "calllog.h"
#include "qbdocument.h"
#include "qbundo.h"

class QBCanvas;
class QBPrinterControl;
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
    // On: once a design is loaded the columns of its datasets are read from
    // the data source (quietly; a failure waits for the first field list),
    // so the property dialogs offer them at once.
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
    // Code 37 previews the design with its data in a window of its own (the
    // program sends it for a design that came from the report server).
    static constexpr short kPreviewCommand = 37;
    void ExecuteCommand(short code, const QVariant &value = {});
    void SelectTool(short tool);

    void SetRemoteEditMode(short v) { remoteEditMode_ = v; log_->set(QStringLiteral("RemoteEditMode"), v); }
    // The design surface's grid points (on or off, and their spacing in
    // pixels) and cells (on or off, row and column spacing in pixels).
    void SetDisplayGridPoint(int v);
    void SetGridPointInter(int v);
    void SetProjectFile(const QString &v) { projectFile_ = v; log_->set(QStringLiteral("ProjectFile"), v); }
    // The paper settings text: the viewer's papers document kept in the
    // template (QBR-FORMAT.md), what the viewer's GetPaperText gives and its
    // SetPaperText takes; "" when the design has none. Empty clears them;
    // a text that is no papers document throws ReportError.
    QString PaperText() const;
    // Setting them is one step of undo; the size and margins of the first
    // paper become the page's.
    void SetPaperText(const QString &text);
    // Writes the design's page (size in centimetres, margins in twips) into
    // the paper's QBPaper element, so that a paper editor starts from the
    // sheet the report prints on.
    void ShowPageOnPaper(XmlElement &paper) const;
    // The size and margins the paper's QBPaper element states become the
    // design's page: one undo step.
    void SetPageFromPaper(const XmlElement &paper);
    // The design as XML text as it would be with the paper's size and
    // margins as its page (the design itself is not changed).
    QString DesignTextOnPaper(const XmlElement &paper) const;
    // On: a new design starts with a title text in its title band.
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
    void SetDisplayCell(int v);
    void SetCellRowInter(int v);
    void SetCellColInter(int v);
    // On: an object of the detail band that is dragged lower or made taller
    // pushes the objects below it in that band down by as much.
    void SetAutoMoveObject(bool v);
    // On: dragged objects follow the mouse; off: an outline follows it and
    // the objects move when the button is let go.
    void SetAutoUpdate(int v);
    // On: the failures of reading data (field lists, preview) are shown in a
    // box; off: they only go to the log.
    void SetErrReport(int v) { errReport_ = v; log_->set(QStringLiteral("ErrReport"), v); }
    // On: the object under the mouse tells its name, kind and data in a tip.
    void SetAutoTip(int v);

    // The design's data, reached by the user from the control's tool bar:
    // parameters, datasets and bands; the selected object's binding; the page.
    // Each runs its dialog and marks the document changed on OK.
    void EditDesignData(int page);
    void EditObjectBinding();
    // The property dialog of the object's kind (chart, cross table, picture,
    // legend, line, barcode; the binding for a text), reached by a double
    // click and the context menu. On OK the change is one undo step and a
    // band too low for the object grows to hold it.
    void EditObjectProperties(const std::shared_ptr<XmlElement> &object);
    // The column names of a dataset of the design ("" its detail band's, else
    // the first), read from the data source with the parameters' defaults
    // and kept until the design's datasets change; none when it cannot be read.
    QStringList DatasetFields(const QString &dataset);
    // The window of the last preview (code 37); null when none is open.
    QBPrinterControl *PreviewViewer() const;

    // Every change of the design goes through here once it is made (the
    // canvas's edits, the commands, and any other code that changes
    // design()): it becomes a step of undo and redo, OnUndoState follows
    // and OnDocumentChange is raised. A call that finds the design as it
    // was does nothing.
    void RecordChange();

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
    std::shared_ptr<XmlElement> pageElement();
    // A value of the page as the engine takes it (its default when unset).
    QString pageValue(const QString &key) const;
    // Sets into page the values of size and margins the paper states that
    // differ from the design's page.
    void takePage(const XmlElement &paper, XmlElement &page) const;
    // Every band at least as high as the lowest bottom of its objects; true
    // when one grew.
    bool growBands();
    void insertTitle();
    void preview();
    // An engine holding the design with the data connection; errors shown
    // as the ErrReport setting says.
    std::unique_ptr<QBReportEngine> designEngine(bool quiet) const;
    void readFields(bool quiet);
    void applyDesignAids();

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
    // Until the program says otherwise, dragged objects follow the mouse and failures are shown.
    int autoUpdate_ = 1, errReport_ = 1, autoTip_ = 0;
    QString projectFile_;
    QString serverItemId_;
    ServerSaver serverSaver_;
    int serverTimeoutMs_ = 60000;
    DesignHistory history_;
    // The columns of each dataset, read for the datasets as they are in
    // fieldsOf_; empty until read.
    QHash<QString, QStringList> fields_;
    QString fieldsOf_;
    QPointer<QWidget> previewWindow_;
};
