/*
 * Implements a view with two controls over the same area, a designer for editing and a viewer for
 * the preview, one of them shown at a time. Control events press toolbar buttons, update the state
 * flags and announce changed command states. Commands go the other way: ids are turned into
 * control codes by two tables, or handled in a switch. A preview exports the design into a fresh
 * engine and gives the engine's data to a viewer paper, and going back to the design drops that
 * paper. Remote documents take their own route for previewing and saving.
 */
#include "cqbrdesignerview.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>

#include "cdesignerapp.h"
#include "cdesignercommandlineinfo.h"
#include "cmainframe.h"
#include "coutputbar.h"
#include "cpathstring.h"
#include "cqbreaderdoc.h"
#include "designerstrings.h"
#include "messages.h"
#include "qbdesigner.h"
#include "qbprinter.h"
#include "qbreport.h"

namespace {

// Designer command codes of the format and edit commands.
int designerCode(int id)
{
    // Ids 32809 to 32827 give codes 3 to 21, so 32809 gives 3. Codes 1 and 2 are sent by
    // OnFontName and OnFontSize, which carry a value. The result 0 means that the id is not a
    // designer command.
    if (id >= 32809 && id <= 32827)
        return id - 32806;
    switch (id) {
    case 32846: return 22;
    case 32847: return 23;
    case 57643: return 30;
    case 57644: return 31;
    case 57634: return 32;
    case 57635: return 33;
    case 57637: return 34;
    case 32875: return 35;
    default: return 0;
    }
}

// Viewer codes of the page and history commands of the preview.
int previewCode(int id)
{
    // 32832 to 32835 give 30 to 33, and 32840 to 32843 give 40 to 43. Codes 30 to 33 also occur in
    // designerCode with other ids, but these go to the viewer, so the two tables cannot be merged.
    if (id >= 32832 && id <= 32835)
        return 30 + (id - 32832);
    if (id >= 32840 && id <= 32843)
        return 40 + (id - 32840);
    return 0;
}

void showControlError(const ReportError &e)
{
    ui::showMessage({DesignerTitle(), e.Message(), ui::Icon::Error, ui::Buttons::Ok});
}

}  // namespace

CQBRDesignerView::CQBRDesignerView(CQBReaderDoc *document, QWidget *parent) : CDesignerView(document, parent)
{
    setObjectName(QStringLiteral("CQBRDesignerView"));
    // Both controls are children of the view, so Qt deletes them together with it.
    m_wndDesigner = new QBRDesignerControl(this);
    m_wndDesigner->setObjectName(QStringLiteral("1020"));
    m_wndViewer = new QBPrinterControl(this);
    m_wndViewer->setObjectName(QStringLiteral("1007"));
    m_wndViewer->hide();

    QBRDesignerControl *d = m_wndDesigner;
    connect(d, &QBRDesignerControl::OnDocumentChange, this, [this] { GetDocument()->SetModifiedFlag(); });
    connect(d, &QBRDesignerControl::OnFontState, this,
            [this](const QString &face, const QString &size, bool bold, bool italic, bool underline, bool strikeout,
                   bool topBottom) {
                SelectFont(face, size);
                // The two arrays run in parallel: states[i] belongs to ids[i], so topBottom drives
                // 32875. A new state needs an entry in both, and the loop bound has to follow.
                const bool states[] = {bold, italic, underline, strikeout, topBottom};
                const int ids[] = {32809, 32810, 32811, 32812, 32875};
                for (int i = 0; i < 5; ++i)
                    PressButton(ids[i], states[i]);
            });
    connect(d, &QBRDesignerControl::OnAlignState, this, [this](short horizontal, short vertical) {
        // Alignment comes as bit masks, with one bit for each button. A horizontal value of 2
        // presses 32814 and passes false for 32813 and 32815.
        PressButton(32813, horizontal & 1);
        PressButton(32814, horizontal & 2);
        PressButton(32815, horizontal & 4);
        PressButton(32816, vertical & 0x10);
        PressButton(32817, vertical & 0x20);
        PressButton(32818, vertical & 0x40);
    });
    connect(d, &QBRDesignerControl::OnObjectAlignState, this, [this](bool on) {
        m_bObjectAlign = on;
        emit commandStateChanged();
    });
    // 32772 is the button of tool 0 in OnCommand, so after an insertion the toolbox shows that
    // tool again.
    connect(d, &QBRDesignerControl::OnObjectInserted, this, [this] { PressButton(32772, true); });
    connect(d, &QBRDesignerControl::OnUndoState, this, [this](bool undo, bool redo) {
        m_bUndo = undo;
        m_bRedo = redo;
        emit commandStateChanged();
    });
    connect(d, &QBRDesignerControl::OnClipboardState, this, [this](bool cut, bool copy, bool paste) {
        m_bCut = cut;
        m_bCopy = copy;
        m_bPaste = paste;
        emit commandStateChanged();
    });
    connect(d, &QBRDesignerControl::OnSpacingState, this, [this](bool on) {
        m_bEvenSpacing = on;
        emit commandStateChanged();
    });
    connect(m_wndViewer, &QBPrinterControl::OnLog, this, [this](const QString &line) {
        if (CMainFrame *frame = MainFrame())
            frame->m_wndOutputBar->AddLine(line);
    });
    connect(m_wndViewer, &QBPrinterControl::OnReportEnd, this, [this] {
        // Ends the busy state that ShowPage began when it built the preview.
        m_bReportIdle = true;
        emit commandStateChanged();
    });
}

void CQBRDesignerView::OnInitialUpdate()
{
    // The remote state and the options are set before the path, so that the document is loaded
    // under them. If loading fails, the message is shown and the page buttons and project file are
    // still set.
    m_wndDesigner->SetRemoteDocument(0);
    m_wndDesigner->SetRemoteEditMode(0);
    ApplySettings();
    try {
        m_wndDesigner->SetDocumentPath(GetDocument()->GetPathName());
    } catch (const ReportError &e) {
        showControlError(e);
    }
    pressPageButtons(0);
    m_wndDesigner->SetProjectFile(ProjectPath());
}

void CQBRDesignerView::ApplySettings()
{
    CDesignerApp *app = theApp();
    if (!app)
        return;
    // The reload has to come before the copying below, or the control would get the options as
    // they were last read.
    app->LoadSettings(false);
    const CDesignerOptions &o = app->m_options;
    QBRDesignerControl *d = m_wndDesigner;
    d->SetInitConnect(o.InitConnect);
    d->SetAutoInsertTitle(o.AutoInsertTitle);
    d->SetAutoMoveObject(o.AutoMoveObject);
    d->SetDisplayGridPoint(o.DisplayGridPoint);
    d->SetGridPointInter(o.GridPointInter);
    d->SetDisplayCell(o.DisplayCell);
    d->SetCellRowInter(o.CellRowInter);
    d->SetCellColInter(o.CellColInter);
    d->SetAutoUpdate(o.AutoUpdate);
    d->SetErrReport(o.ErrReport);
    d->SetAutoTip(o.AutoTip);
}

void CQBRDesignerView::OnActivateView(bool)
{
    // The flag passed in is ignored. The buttons are set again from this view's own page, and the
    // project file is passed on again because it may have changed since the last call.
    pressPageButtons(m_nPage);
    m_wndDesigner->SetProjectFile(ProjectPath());
    if (CDesignerApp *app = theApp(); app && app->m_viewHooks.passDataSourcesToDesigner)
        app->m_viewHooks.passDataSourcesToDesigner(m_wndDesigner);
}

void CQBRDesignerView::pressPageButtons(int page) const
{
    PressButton(32878, page == 0);
    PressButton(32879, page == 1);
}

void CQBRDesignerView::ShowPage(int page)
{
    // No check is made whether the page is already shown; OnDesign and OnPreview do that. Building
    // the preview relies on an empty paper list, because the new paper is picked up again as
    // Item(0).
    m_nPage = page;
    CMainFrame *frame = MainFrame();
    COutputBar *output = frame ? frame->m_wndOutputBar : nullptr;
    if (page == 0) {
        // The paper is taken off the viewer and the list emptied, so that the next preview starts
        // with its own paper at index 0.
        m_wndViewer->SetPaper(nullptr);
        m_wndViewer->PaperList().RemoveAll();
        m_wndDesigner->show();
        m_wndViewer->hide();
        if (output)
            output->hide();
        emit commandStateChanged();
        return;
    }
    if (output)
        output->OutputField()->clear();
    m_wndViewer->AddPaper(QStringLiteral("demo"), false);
    // The paper is the design's page: the preview's page setup starts there.
    m_wndDesigner->ShowPageOnPaper(*m_wndViewer->PaperList().Item(0)->element());
    // Without an engine the page still switches, but no paper is set on the viewer here.
    if (std::unique_ptr<QBReportEngine> engine = NewReportEngine()) {
        // What the run does (its statements' failures above all) is read in the output bar.
        if (output)
            engine->Log().setListener([output = QPointer<COutputBar>(output)](const QString &line) {
                // The QPointer turns null when the output bar is destroyed, so a log line that
                // comes later is dropped and does not reach a dead widget.
                if (output)
                    output->AddLine(line);
            });
        CDesignerApp *app = theApp();
        // Applied before the export, so that the engine receives the design with its default data
        // source.
        if (app && app->m_viewHooks.applyDefaultDataSource)
            app->m_viewHooks.applyDefaultDataSource(m_wndDesigner, false);
        m_wndDesigner->ExportToEngine(engine.get());
        m_wndViewer->SetProjectPath(CPathString(ProjectPath()).GetDirectory(true));
        QBPaperPtr paper = m_wndViewer->PaperList().Item(0);
        paper->SetEngineObject(engine.get());
        paper->SetDataObject(engine->GetDataObject());
        // Cleared before SetPaper: if the report ended during that call, clearing the flag
        // afterwards would overwrite the true set by OnReportEnd and leave the view busy.
        m_bReportIdle = false;
        if (app) {
            const CDesignerOptions &o = app->m_options;
            m_wndViewer->SetOption_BokBackGround(o.BokBackGround);
            m_wndViewer->SetOption_RptBackGround(o.RptBackGround);
            m_wndViewer->SetOption_RptGridLine(o.RptGridLine);
            m_wndViewer->SetOption_RptGridLine3D(o.RptGridLine3D);
        }
        // Comes last, when the paper has its engine and data and the viewer has its options.
        m_wndViewer->SetPaper(paper);
    }
    m_wndViewer->show();
    m_wndDesigner->hide();
    layoutControls();
    if (output)
        output->show();
    emit commandStateChanged();
}

void CQBRDesignerView::OnPreviewPageSetup()
{
    // Decides by comparing the QBPaper element, written out as text, before and after the dialog.
    // Equal text, or no such element afterwards, leaves design and preview alone. If the element
    // was missing before, the old text is empty, so an element that has appeared counts as a
    // change.
    const QBPaperPtr paper = m_wndViewer->Paper();
    if (!paper) {
        m_wndViewer->PageSetup(qintptr(winId()));
        return;
    }
    const auto size = paper->element()->child(QStringLiteral("QBPaper"));
    const QString before = size ? writeXmlElement(*size) : QString();
    m_wndViewer->PageSetup(qintptr(winId()));
    const auto after = paper->element()->child(QStringLiteral("QBPaper"));
    if (!after || writeXmlElement(*after) == before)
        return;
    // The sheets of the preview are the design's page: it takes the choice
    // (one undo step, the document changed) and the report is laid out anew.
    m_wndDesigner->SetPageFromPaper(*paper->element());
    // The list is emptied by hand because ShowPage(1) is called while page 1 is already shown.
    // OnPreview would not do here, as it builds only when coming from page 0.
    m_wndViewer->SetPaper(nullptr);
    m_wndViewer->PaperList().RemoveAll();
    ShowPage(1);
}

void CQBRDesignerView::OnDesign()
{
    // The buttons are set even when the design page is already shown; only the page switch is
    // skipped then.
    pressPageButtons(0);
    if (m_nPage == 1)
        ShowPage(0);
}

void CQBRDesignerView::OnPreview()
{
    // A remote document is not run through a local engine: the designer control gets command 37,
    // and the view stays on its page.
    if (m_wndDesigner->RemoteDocument() != 0) {
        m_wndDesigner->ExecuteCommand(37, QVariant());
        return;
    }
    pressPageButtons(1);
    if (m_nPage == 0)
        ShowPage(1);
}

void CQBRDesignerView::OnSaveRemote()
{
    // Takes one of two routes. A remote document is stored by the designer control, which gets an
    // empty path. Any other design is exported through a new engine and uploaded under its title.
    // The modified flag is cleared only on success, so after a failure the close question still
    // appears.
    CQBReaderDoc *doc = GetDocument();
    if (m_wndDesigner->RemoteDocument() != 0) {
        try {
            // The control or its server saver has said why it did not store it.
            if (!m_wndDesigner->SaveDocument(QString()))
                return;
        } catch (const ReportError &e) {
            showControlError(e);
            return;
        }
        doc->SetModifiedFlag(false);
        return;
    }
    std::unique_ptr<QBReportEngine> engine = NewReportEngine();
    if (!engine)
        return;
    m_wndDesigner->ExportToEngine(engine.get());
    const QString text = engine->GetReportText();
    const QString title = doc->GetTitle();
    const qsizetype dot = title.lastIndexOf(u'.');
    // Only the last extension is cut: "sales.v2.qbr" becomes "sales.v2", and a title without a dot
    // is used whole.
    const QString name = dot < 0 ? title : title.left(dot);
    // The content is still a Unicode string here. The encoding named in the declaration has to be
    // applied when it is turned into bytes.
    const QString content = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>") + text;
    CDesignerApp *app = theApp();
    // Only an upload that went through makes the document match what is stored.
    if (app && app->m_viewHooks.uploadNewFile && app->m_viewHooks.uploadNewFile(name, content))
        doc->SetModifiedFlag(false);
}

DesignViewState CQBRDesignerView::State() const
{
    // Collects a snapshot from three sources: flags kept from the designer's events, the
    // application's hooks, and values read from the viewer at this moment.
    DesignViewState s;
    s.page = m_nPage;
    s.evenSpacing = m_bEvenSpacing;
    s.objectAlign = m_bObjectAlign;
    s.undo = m_bUndo;
    s.redo = m_bRedo;
    s.copy = m_bCopy;
    s.cut = m_bCut;
    s.paste = m_bPaste;
    s.reportIdle = m_bReportIdle;
    if (CDesignerApp *app = theApp()) {
        // A hook that is not set counts as false; the test before && keeps an empty function from
        // being called.
        s.loggedIn = app->m_viewHooks.isLoggedIn && app->m_viewHooks.isLoggedIn();
        s.canOpenRemote = app->m_viewHooks.canOpenRemote && app->m_viewHooks.canOpenRemote();
    }
    s.custom = m_wndViewer->Custom();
    s.analyze = m_wndViewer->Analyze();
    s.pageNo = m_wndViewer->Page();
    s.pageCount = m_wndViewer->PageCount();
    s.historyStart = m_wndViewer->IsHistoryStart();
    s.historyEnd = m_wndViewer->IsHistoryEnd();
    return s;
}

std::optional<CommandUi> CQBRDesignerView::OnUpdateCommand(int id) const
{
    return DesignViewCommandUi(State(), id);
}

bool CQBRDesignerView::OnCommand(int id)
{
    // Looks the id up in the designer table, the tool range, the viewer table and last the switch.
    // True means that the command was taken, even if it failed with a ReportError, since the user
    // has then seen the message.
    try {
        if (const int code = designerCode(id)) {
            m_wndDesigner->ExecuteCommand(short(code), QVariant());
            return true;
        }
        // The twelve ids stand for tools 0 to 11: 32774 selects tool 2.
        if (id >= 32772 && id <= 32783) {
            m_wndDesigner->SelectTool(short(id - 32772));
            return true;
        }
        if (const int code = previewCode(id)) {
            m_wndViewer->ExecuteCommand(short(code), QVariant());
            return true;
        }
        switch (id) {
        case 32788:
            m_wndViewer->PrintWithDialog(qintptr(winId()), 1, 0, 0, 1, 0, 1);
            return true;
        case 32787:
            // Page setup acts on the page shown. On the preview the choice is also carried back
            // into the design.
            if (m_nPage == 0)
                m_wndDesigner->PageSetup(qintptr(winId()));
            else
                OnPreviewPageSetup();
            return true;
        case 32878: OnDesign(); return true;
        case 32879: OnPreview(); return true;
        case 32844:
            m_wndViewer->ExecuteCommand(50, QVariant());
            // Marked idle at once, without waiting for OnReportEnd.
            m_bReportIdle = true;
            return true;
        // These ids are taken without any action, in agreement with HandlesCommand, which claims
        // them too.
        case 32836: case 32837: case 32838: case 32839: case 32845: case 32898:
            return true;
        case 32897:
            m_wndViewer->SetCustom(!m_wndViewer->Custom());
            return true;
        case 32886:
            if (CDesignerApp *app = theApp(); app && app->m_viewHooks.openRemote)
                app->m_viewHooks.openRemote();
            return true;
        case 32887: OnSaveRemote(); return true;
        case 57613: setFocus(); return true;
        default: return false;
        }
    } catch (const ReportError &e) {
        showControlError(e);
        return true;
    }
}

void CQBRDesignerView::OnFontName(const QString &face)
{
    m_wndDesigner->ExecuteCommand(1, face);
}

void CQBRDesignerView::OnFontSize(const QString &size)
{
    m_wndDesigner->ExecuteCommand(2, int(CrtAtol(size)));
}

bool CQBRDesignerView::SaveDocument(const QString &path)
{
    // A ReportError is not caught here: CQBReaderDoc::OnSaveDocument shows it and keeps the
    // document modified.
    return m_wndDesigner->SaveDocument(path);
}

void CQBRDesignerView::resizeEvent(QResizeEvent *event)
{
    CDesignerView::resizeEvent(event);
    layoutControls();
}

void CQBRDesignerView::layoutControls()
{
    // The hidden control is sized as well, so that it already fits when ShowPage reveals it.
    m_wndDesigner->setGeometry(rect());
    m_wndViewer->setGeometry(rect());
}

bool CQBRDesignerView::HandlesCommand(int id) const
{
    // Tells which ids OnCommand takes, without running them. The two have to be changed together:
    // an id added to only one of them would be claimed and not handled, or handled and not
    // claimed.
    if (designerCode(id) || previewCode(id) || (id >= 32772 && id <= 32783) || (id >= 32836 && id <= 32839))
        return true;
    switch (id) {
    case 32788: case 32787: case 32878: case 32879: case 32844: case 32845: case 32898:
    case 32897: case 32886: case 32887: case 57613:
        return true;
    default:
        return false;
    }
}
