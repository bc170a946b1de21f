/*
 * Implements a view around one viewer control, for books and for single data papers. The initial
 * update decides what is loaded: a blank start paper, a data file as the source of one paper, or a
 * book together with its project and server settings. Viewer events press toolbar buttons and set
 * flags, which State joins with values read from the control. Commands go through a code table and
 * then a switch. For a full-screen show the view leaves its child frame and returns to it at the
 * end.
 */
#include "cqbreaderview.h"

#include <QGuiApplication>
#include <QScreen>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cdesignercommandlineinfo.h"
#include "cmainframe.h"
#include "cpathstring.h"
#include "cqbreaderdoc.h"
#include "designerstrings.h"
#include "messages.h"
#include "qbprinter.h"

namespace {

int viewerCode(int id)
{
    // Returns 0 for an id without a viewer code. The ranges give 3 to 21, 30 to 37 and 40 to 43,
    // so 32836 gives 34. The edit commands 57643, 57644, 57634, 57635 and 57637 get 61 to 65 here
    // and not the 30 to 34 of the design view, because this table already uses those codes for
    // page commands.
    if (id >= 32809 && id <= 32827)
        return id - 32806;
    if (id >= 32832 && id <= 32839)
        return 30 + (id - 32832);
    if (id >= 32840 && id <= 32843)
        return 40 + (id - 32840);
    switch (id) {
    case 32846: return 22;
    case 32847: return 23;
    case 32844: return 50;
    case 57643: return 61;
    case 57644: return 62;
    case 57634: return 63;
    case 57635: return 64;
    case 57637: return 65;
    default: return 0;
    }
}

}  // namespace

CQBReaderView::CQBReaderView(CQBReaderDoc *document, QWidget *parent) : CDesignerView(document, parent)
{
    setObjectName(QStringLiteral("CQBReaderView"));
    m_wndViewer = new QBPrinterControl(this);
    m_wndViewer->setObjectName(QStringLiteral("1007"));
    QBPrinterControl *v = m_wndViewer;
    connect(v, &QBPrinterControl::OnExhibit, this, &CQBReaderView::OnExhibit);
    // Any change the viewer reports marks the document, which is what makes SaveModified ask on
    // closing.
    connect(v, &QBPrinterControl::OnChange, this, [this] { GetDocument()->SetModifiedFlag(); });
    connect(v, &QBPrinterControl::OnFormatFont, this,
            [this](const QString &face, const QString &size, bool bold, bool italic, bool underline, bool strike) {
                SelectFont(face, size);
                PressButton(32809, bold);
                PressButton(32810, italic);
                PressButton(32811, underline);
                PressButton(32812, strike);
            });
    connect(v, &QBPrinterControl::OnFormatAlign, this, [this](short h, short vert) {
        // One bit for each button: h = 4 with vert = 0x20 presses 32815 and 32817 and passes false
        // for the other four.
        PressButton(32813, h & 1);
        PressButton(32814, h & 2);
        PressButton(32815, h & 4);
        PressButton(32816, vert & 0x10);
        PressButton(32817, vert & 0x20);
        PressButton(32818, vert & 0x40);
    });
    connect(v, &QBPrinterControl::OnFormatComate, this, [this](bool on) {
        m_bObjectAlign = on;
        emit commandStateChanged();
    });
    // 32772 is the button with offset 0 in OnCommand, so the toolbox returns to it once an object
    // has been added.
    connect(v, &QBPrinterControl::OnObjectAdded, this, [this] { PressButton(32772, true); });
    connect(v, &QBPrinterControl::OnFormatAverage, this, [this](bool on) {
        m_bEvenSpacing = on;
        emit commandStateChanged();
    });
    connect(v, &QBPrinterControl::OnFormatUndoRedo, this, [this](bool undo, bool redo) {
        m_bUndo = undo;
        m_bRedo = redo;
        emit commandStateChanged();
    });
    connect(v, &QBPrinterControl::OnFormatCutCopyPaste, this, [this](bool cut, bool copy, bool paste) {
        m_bCut = cut;
        m_bCopy = copy;
        m_bPaste = paste;
        emit commandStateChanged();
    });
}

void CQBReaderView::OnInitialUpdate()
{
    QBPrinterControl *v = m_wndViewer;
    v->SetCatalog(true);
    v->SetCatalogWidth(100);
    // Design mode starts switched off; command 32845 toggles it.
    v->SetDesignable(false);
    CDesignerApp *app = theApp();
    if (app) {
        const CDesignerOptions &o = app->m_options;
        v->SetOption_BokBackGround(o.BokBackGround);
        v->SetOption_RptBackGround(o.RptBackGround);
        v->SetOption_RptGridLine(o.RptGridLine);
        v->SetOption_RptGridLine3D(o.RptGridLine3D);
    }
    const QString path = GetDocument()->GetPathName();
    const QString bookFile = app ? app->m_strBookFile : QString();
    try {
        // With neither a document path nor a book file there is nothing to open. One paper is
        // added, and the project and server set-up is skipped.
        if (path.isEmpty() && bookFile.isEmpty()) {
            v->AddPaper(LoadResString(60087), false);
            return;
        }
        // A data document becomes a single paper with the file as its source, and needs none of
        // the book settings below.
        if (GetDocument()->IsData()) {
            v->AddPaper(LoadResString(60086), false);
            QBPaperPtr paper = v->PaperList().Item(0);
            paper->SetSourceKind(1);
            paper->SetSourceFile(path);
            return;
        }
        QString project = ProjectPath();
        if (project.isEmpty() && app) {
            const DesignerProjectHooks &h = app->m_projectHooks;
            // Only with no project at all: a new project that has no path yet
            // is never replaced behind the user's back.
            const bool noProject = !h.name || h.name().isEmpty();
            if (noProject) {
                app->LoadSettings(true);
                // Asked for again, because loading the settings may have supplied a project.
                project = ProjectPath();
            }
        }
        // The project directory and the server settings go in before the book file, so that they
        // are in place when the book is opened.
        v->SetProjectPath(CPathString(project).GetDirectory(true));
        if (app) {
            v->SetReportServer(app->m_strReportServer);
            v->SetReportServerPort(int(app->m_nReportServerPort));
            v->SetBookAsp(app->m_strBookAsp);
            v->SetReportAsp(app->m_strReportAsp);
        }
        // A book that cannot be read leaves the viewer empty after its message;
        // the rest of the set-up still applies.
        try {
            // A book file held by the application takes precedence over the document's own path.
            v->SetBookFile(bookFile.isEmpty() ? path : bookFile);
        } catch (const ReportError &e) {
            ui::showMessage({DesignerTitle(), e.Message(), ui::Icon::Error, ui::Buttons::Ok});
        }
        if (app) {
            v->SetBookTag(app->m_strBookTag);
            v->SetOptionI(short(app->m_nOptionI));
        }
    } catch (const ReportError &e) {
        ui::showMessage({DesignerTitle(), e.Message(), ui::Icon::Error, ui::Buttons::Ok});
    }
}

int CQBReaderView::FindCurrentPaper() const
{
    // Gives the position of the shown paper counted from 1, or 0 when there is none or it is not
    // in the list. Papers are matched by name, so the first of equal names wins: with A, B, B and
    // the last one shown, the result is 2.
    const QBPaperPtr current = m_wndViewer->Paper();
    if (!current)
        return 0;
    const QString name = current->PaperName();
    const QList<QBPaperPtr> &papers = m_wndViewer->papers();
    for (int i = 0; i < papers.size(); ++i)
        if (papers.at(i)->PaperName() == name)
            return i + 1;
    return 0;
}

ReaderViewState CQBReaderView::State() const
{
    ReaderViewState s;
    s.designable = m_wndViewer->Designable();
    s.evenSpacing = m_bEvenSpacing;
    s.objectAlign = m_bObjectAlign;
    s.undo = m_bUndo;
    s.redo = m_bRedo;
    s.copy = m_bCopy;
    s.cut = m_bCut;
    s.paste = m_bPaste;
    s.custom = m_wndViewer->Custom();
    s.analyze = m_wndViewer->Analyze();
    s.pageNo = m_wndViewer->Page();
    s.pageCount = m_wndViewer->PageCount();
    s.paperCount = int(m_wndViewer->papers().size());
    // Counted from 1 like paperCount, so on the last paper the two are equal if the names differ.
    s.currentPaper = FindCurrentPaper();
    s.historyStart = m_wndViewer->IsHistoryStart();
    s.historyEnd = m_wndViewer->IsHistoryEnd();
    return s;
}

std::optional<CommandUi> CQBReaderView::OnUpdateCommand(int id) const
{
    return ReaderViewCommandUi(State(), id);
}

bool CQBReaderView::OnCommand(int id)
{
    QBPrinterControl *v = m_wndViewer;
    // Tries the code table, then the object range, then the switch. After a ReportError the
    // command still counts as taken, since its message has been shown.
    try {
        if (const int code = viewerCode(id)) {
            v->ExecuteCommand(short(code), QVariant());
            // State reads page and history values directly from the viewer, and none of the
            // signals connected in the constructor reports them, so the refresh is announced here.
            emit commandStateChanged();
            return true;
        }
        if (id >= 32772 && id <= 32783) {
            // The offset from 32772 names the object, 0 to 11: 32775 passes 3. Here the command
            // inserts, whereas in the design view the same id selects a tool.
            v->InsertObject(short(id - 32772), QString(), QString(), false);
            return true;
        }
        switch (id) {
        case 32845:
            v->SetDesignable(!v->Designable());
            emit commandStateChanged();
            return true;
        case 32897: v->SetCustom(!v->Custom()); return true;
        // Taken without any action; HandlesCommand claims it too.
        case 32898: return true;
        case 57614:
            v->AddPaper(LoadResString(60088), true);
            emit commandStateChanged();
            return true;
        // Only switches the viewer over. The view itself is moved by OnExhibit, when the viewer's
        // signal arrives.
        case 57615: v->SetExhibit(true); return true;
        case 32788: v->PrintWithDialog(qintptr(winId()), 1, 0, 0, 1, 0, 1); return true;
        case 32787: v->PageSetup(qintptr(winId())); return true;
        case 57613: setFocus(); return true;
        default: return false;
        }
    } catch (const ReportError &e) {
        ui::showMessage({DesignerTitle(), e.Message(), ui::Icon::Error, ui::Buttons::Ok});
        return true;
    }
}

void CQBReaderView::OnFontName(const QString &face)
{
    m_wndViewer->ExecuteCommand(1, face);
}

void CQBReaderView::OnFontSize(const QString &size)
{
    m_wndViewer->ExecuteCommand(2, int(CrtAtol(size)));
}

bool CQBReaderView::SaveDocument(const QString &path)
{
    // A ReportError passes through to CQBReaderDoc::OnSaveDocument, which shows it and keeps the
    // document modified.
    m_wndViewer->SaveDocument(path);
    return true;
}

void CQBReaderView::OnExhibit(bool started)
{
    if (started) {
        // The child frame may be the grandparent, with a widget in between, or the direct parent,
        // so both are tried.
        auto *frame = qobject_cast<CChildFrame *>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
        if (!frame)
            frame = qobject_cast<CChildFrame *>(parentWidget());
        // Kept for the end of the show, when the view no longer has a parent through which the
        // frame could be found.
        m_pShowParent = frame;
        if (frame)
            frame->setWidget(nullptr);
        // Done after the frame has let go of the view: without a parent and with window flags it
        // becomes a top-level window.
        setParent(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
        // Qt hides a widget when its parent is changed, so the view has to be shown explicitly.
        // The frame is hidden only after that.
        showFullScreen();
        if (frame)
            frame->hide();
        return;
    }
    CChildFrame *frame = m_pShowParent;
    // Cleared at once, so that a second end signal does not put the view into the frame again.
    m_pShowParent = nullptr;
    if (frame) {
        // The full-screen state is dropped before the view becomes the frame's content again.
        setWindowState(Qt::WindowNoState);
        frame->setWidget(this);
    }
    CDesignerApp *app = theApp();
    if (app && app->m_bSlideShow) {
        // Started for the show: it ends the program, without questions.
        if (CMainFrame *main = app->MainFrame()) {
            // SaveModified passes an unmodified document without asking, so clearing the flags
            // first keeps its question away.
            for (CQBReaderDoc *doc : CQBReaderDoc::Documents())
                doc->SetModifiedFlag(false);
            main->CloseAllDocuments();
            main->SendCommand(57665);
        }
        QCoreApplication::exit(0);
        return;
    }
    // The normal end of a show: the view is made visible again after its change of parent, and
    // then its frame is activated.
    show();
    if (frame)
        frame->ActivateFrame();
}

void CQBReaderView::resizeEvent(QResizeEvent *event)
{
    CDesignerView::resizeEvent(event);
    setBounds();
}

void CQBReaderView::setBounds()
{
    // The viewer takes position and size as four numbers, in the view's own coordinates.
    const QRect r = rect();
    m_wndViewer->SetBounds(r.left(), r.top(), r.width(), r.height());
}

bool CQBReaderView::HandlesCommand(int id) const
{
    // Has to name the same ids as OnCommand. Ids in the code table are covered by the first test,
    // while a new case in the switch there needs an entry here as well.
    if (viewerCode(id) || (id >= 32772 && id <= 32783))
        return true;
    switch (id) {
    case 32845: case 32897: case 32898: case 57614: case 57615: case 32788: case 32787: case 57613:
        return true;
    default:
        return false;
    }
}
