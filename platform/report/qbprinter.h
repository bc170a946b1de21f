#pragma once

#include <functional>
#include <memory>

#include <QPageLayout>
#include <QWidget>

#include "calllog.h"
#include "qbdocument.h"
#include "qbreport.h"
#include "qbundo.h"

class QBCanvas;
class QToolBar;
class QAction;
class QScrollArea;

// One paper of the viewer: a page of the style document (its text objects) or,
// once a report is bound to it, the sheets of that report.
class QBPaper {
public:
    QBPaper(std::shared_ptr<XmlElement> element, std::shared_ptr<CallLog> log)
        : element_(std::move(element)), log_(std::move(log)) {}

    QString PaperName() const;
    QBObjectList Objects() const { return QBObjectList(element_, log_); }

    // The report or data file the paper shows. A report path, or several
    // joined with "|", runs each template and shows their sheets in turn.
    // With SourceKind 1 (set first) the paper takes the objects of the data
    // file's first paper; throws ReportError for a data file that cannot be
    // read or is no papers document, or when no report engine is installed.
    void SetSourceFile(const QString &path);
    QString SourceFile() const { return sourceFile_; }
    void SetSourceKind(int kind);
    int SourceKind() const { return sourceKind_; }
    // An engine holding a design: the paper shows that engine's report.
    void SetEngineObject(QBReportEngine *engine);
    // The report shown on the paper (the engine's data object).
    void SetDataObject(std::shared_ptr<QBReportData> report);
    void SetReport(std::shared_ptr<QBReportData> report) { SetDataObject(std::move(report)); }
    std::shared_ptr<QBReportData> DataObject() const { return report_; }

    std::shared_ptr<XmlElement> element() const { return element_; }
    // The sheets to show and print: the report's, else the paper itself.
    QList<PageContent> pages() const;

private:
    std::shared_ptr<XmlElement> element_;
    std::shared_ptr<CallLog> log_;
    QString sourceFile_;
    int sourceKind_ = 0;
    std::shared_ptr<QBReportData> report_;
};

using QBPaperPtr = std::shared_ptr<QBPaper>;
class QBPrinterControl;

// The viewer's list of papers.
class QBPaperList {
public:
    explicit QBPaperList(QBPrinterControl *control) : control_(control) {}
    int Count() const;
    // Index from 0; throws ReportError out of range.
    QBPaperPtr Item(int index) const;
    void RemoveAll();

private:
    QBPrinterControl *control_;
};

// The viewer and printer control (the forms' QBPrinter1): a style document of
// papers and named text objects, or a report bound to a paper; shows the current
// paper with zoom and paging, prints it, and in design mode lets the user lay
// the objects out with the mouse. Every call is written to Log().
class QBPrinterControl : public QWidget {
    Q_OBJECT
public:
    explicit QBPrinterControl(QWidget *parent = nullptr);
    ~QBPrinterControl() override;

    // ---- document
    void SetPaperText(const QString &text);  // throws ReportError for a text that is no style
    QString GetPaperText() const;
    void SaveDocument(const QString &path);  // throws ReportError when the file cannot be written
    void SetBookFile(const QString &path);   // loads a ".bok" file
    QString BookFile() const { return bookFile_; }
    QBPaperList PaperList() { return QBPaperList(this); }
    QBPaperPtr AddPaper(const QString &name, const QVariant &option = {});
    // The current paper: shown and printed. Null clears it.
    void SetPaper(const QBPaperPtr &paper);
    QBPaperPtr Paper() const { return current_; }

    // ---- viewing
    int PageCount() const;
    int Page() const { return page_; }
    void SetPage(int page);  // from 1
    void SetZoomRatio(int percent);
    int ZoomRatio() const;
    void SetLogDisplay(bool on);
    bool LogDisplay() const { return logDisplay_; }
    bool IsHistoryStart() const;
    bool IsHistoryEnd() const;
    // Codes 61-65 undo, redo, copy, cut and paste in design mode: every
    // change of the papers' objects (mouse, format, page setup) is one step;
    // loading a document or adding a paper starts the steps anew.
    void ExecuteCommand(short code, const QVariant &value = {});

    // ---- design
    void SetDesignable(bool on);
    bool Designable() const;
    void SetNoDelete(bool on);
    bool NoDelete() const { return noDelete_; }
    void InsertObject(short tool, const QString &a = {}, const QString &b = {}, bool option = false);

    // ---- printing
    // Prints the current paper (every sheet of a report), or with a
    // BatchPrintFileList the sheets of those reports, and returns when the job
    // is handed over. Throws ReportError when there is nothing to print or the
    // printer fails.
    void PrintOut(const QVariant &f1 = {}, const QVariant &f2 = {}, const QVariant &f3 = {}, const QVariant &f4 = {},
                  const QVariant &f5 = {});
    void PrintWithDialog(qintptr owner, const QVariant &f1 = {}, const QVariant &f2 = {}, const QVariant &f3 = {},
                         const QVariant &f4 = {}, const QVariant &f5 = {}, const QVariant &f6 = {});
    // The page dialog for the current paper's size and orientation.
    void PageSetup(qintptr owner);
    // Replaces the page dialog (tests): gets the layout, returns false for Cancel.
    static void setPageSetupHook(std::function<bool(QPageLayout &)> hook);

    void SetBounds(int x, int y, int width, int height);

    // ---- settings kept for the hosts (stored and logged)
    void SetBatchPrintFileList(const QString &v) { batchPrintFileList_ = v; log_->set(QStringLiteral("BatchPrintFileList"), v); }
    void SetProjectPath(const QString &v) { projectPath_ = v; log_->set(QStringLiteral("ProjectPath"), v); }
    void SetOption_BokBackGround(bool v);
    // A report is shown on a tinted sheet (its background).
    void SetOption_RptBackGround(bool v) { rptBackGround_ = v; log_->set(QStringLiteral("Option_RptBackGround"), v); refresh(); }
    void SetOption_RptGridLine(bool v) { rptGridLine_ = v; log_->set(QStringLiteral("Option_RptGridLine"), v); refresh(); }
    // The grid lines of a report are drawn raised.
    void SetOption_RptGridLine3D(bool v) { rptGridLine3D_ = v; log_->set(QStringLiteral("Option_RptGridLine3D"), v); refresh(); }
    void SetCustom(bool v) { custom_ = v; log_->set(QStringLiteral("Custom"), v); }
    bool Custom() const { return custom_; }
    bool Analyze() const { return false; }
    void SetCatalog(bool v) { catalog_ = v; log_->set(QStringLiteral("Catalog"), v); }
    void SetCatalogWidth(int v) { catalogWidth_ = v; log_->set(QStringLiteral("CatalogWidth"), v); }
    void SetOptionI(short v) { optionI_ = v; log_->set(QStringLiteral("OptionI"), v); }
    void SetReportServer(const QString &v) { reportServer_ = v; log_->set(QStringLiteral("ReportServer"), v); }
    void SetReportServerPort(int v) { reportServerPort_ = v; log_->set(QStringLiteral("ReportServerPort"), v); }
    void SetReportAsp(const QString &v) { reportAsp_ = v; log_->set(QStringLiteral("ReportAsp"), v); }
    void SetBookAsp(const QString &v) { bookAsp_ = v; log_->set(QStringLiteral("BookAsp"), v); }
    void SetBookTag(const QString &v) { bookTag_ = v; log_->set(QStringLiteral("BookTag"), v); }
    void SetHelpURL(const QString &v) { helpUrl_ = v; log_->set(QStringLiteral("HelpURL"), v); }
    // True starts the slide show (full screen, one sheet at a time), false ends it.
    void SetExhibit(bool on);
    bool Exhibit() const { return exhibit_; }

    CallLog &Log() { return *log_; }
    const std::shared_ptr<CallLog> &logPtr() const { return log_; }
    QBDocument &document() { return document_; }
    QBCanvas *canvas() const { return canvas_; }
    QList<QBPaperPtr> &papers() { return papers_; }

    // The viewer's own close command (toolbar, Esc): raises OnClose.
    void requestClose();

signals:
    void OnClose();
    void OnClick();
    void OnExhibit(bool started);
    void OnChange();
    void OnLog(const QString &line);
    void OnFormatFont(const QString &fontName, const QString &fontSize, bool bold, bool italic, bool underline,
                      bool strikethrough);
    void OnFormatAlign(short alignH, short alignV);
    void OnFormatComate(bool enabled);
    void OnObjectAdded(bool added);
    void OnFormatAverage(bool enabled);
    void OnFormatUndoRedo(bool undo, bool redo);
    void OnFormatCutCopyPaste(bool cut, bool copy, bool paste);
    void OnReportEnd();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class QBPaperList;
    void refresh();
    void reportSelection();
    void printSheets(const QList<PageContent> &pages);
    void recordChange();
    void startHistory();
    bool runEditCommand(int code);
    void restoreDocument(const QString &text);
    void reportClipboard();

    std::shared_ptr<CallLog> log_;
    QBDocument document_;
    QList<QBPaperPtr> papers_;
    QBPaperPtr current_;
    int page_ = 1;
    QString bookFile_;
    bool noDelete_ = false;
    bool logDisplay_ = false;
    bool exhibit_ = false;
    bool bokBackGround_ = true;
    QString batchPrintFileList_, projectPath_, reportServer_, reportAsp_, bookAsp_, bookTag_, helpUrl_;
    bool rptBackGround_ = false, rptGridLine_ = false, rptGridLine3D_ = false, custom_ = false, catalog_ = false;
    int catalogWidth_ = 0, reportServerPort_ = 0;
    short optionI_ = 0;

    DesignHistory history_;
    QToolBar *toolbar_ = nullptr;
    QAction *pageLabel_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QBCanvas *canvas_ = nullptr;
};

// The name the main program's forms use for the control.
using TQBPrinter = QBPrinterControl;
