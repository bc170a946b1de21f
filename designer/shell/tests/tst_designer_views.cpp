/*
 * Runs the whole designer application inside the test process and checks what its commands do to
 * documents, views and dialogs. Before each test the fixture writes fresh sample files and points
 * the settings at an empty folder; a test then usually builds a CDesignerApp, opens documents
 * through it and sends numeric command ids. Results are read from the call logs of the embedded
 * controls, the modified flag, the state of the toolbar actions, saved files and printed PDFs.
 * Hooks on the app and scripted messages take the place of file choosers, servers and message
 * boxes, so they have to be set before the command that asks for them. Two table tests check the
 * enabling rules as plain functions, without an application.
 */
#include <QtTest>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cdropdowntoolbar.h"
#include "cmainframe.h"
#include "coutputbar.h"
#include "cpapersetupdlg.h"
#include "cqbrdesignerview.h"
#include "cqbreaderdoc.h"
#include "cqbreaderview.h"
#include "creportquerydlg.h"
#include "csplashwnd.h"
#include "messages.h"
#include "pdftext.h"
#include "qbcanvas.h"
#include "qbdesigner.h"
#include "qbprinter.h"
#include "qbreport.h"
#include "registry.h"
#include "ui_cpapersetupdlg.h"
#include "ui_creportquerydlg.h"
#include "waitformodal.h"

// The designer's documents, their two views and the two viewer dialogs.

namespace {

// A4 portrait with one title band and one text object. Page sizes are in centimetres, while the
// margins in the next sample are in twips, 1/1440 inch.
const char kDesign[] =
    "<QBReport><Page Width=\"21\" Height=\"29.7\"/><Bands><Band Kind=\"Title\" Height=\"800\">"
    "<O Name=\"t\" Text=\"标题\" Left=\"0\" Top=\"0\" Width=\"2000\" Height=\"400\"/></Band></Bands></QBReport>";
// A3 landscape with margins of its own.
const char kA3Design[] =
    "<QBReport><Page Width=\"42\" Height=\"29.7\" TopMargin=\"1000\" BottomMargin=\"900\" LeftMargin=\"1100\"/>"
    "<Bands><Band Kind=\"Title\" Height=\"800\"><O Name=\"t\" Text=\"横向标题\" Left=\"0\" Top=\"0\" Width=\"3000\" "
    "Height=\"400\"/></Band></Bands></QBReport>";
// Two papers, the first with one object and the second empty. Written as b.bok it opens as two
// papers; written as c.qbp it opens as a single paper showing the first one's object.
const char kBook[] =
    "<Papers><Paper title=\"一\"><QBPaper Width=\"21\" Height=\"29.7\"/><O Name=\"a\" Text=\"甲\"/></Paper>"
    "<Paper title=\"二\"/></Papers>";

// A failing QVERIFY returns from this helper and not from its caller. The test is marked as
// failed, but the statements after the call still run.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A file that cannot be opened gives empty bytes, so a missing file shows up in the caller's
// comparison and is not reported here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes one value under the designer's settings key, creating the key if needed. Both users call
// it before they construct the app, so that the value is in place when the settings are read.
void store(const QString &name, const QString &value)
{
    TRegistry reg(RegistryHive::LocalMachine);
    QVERIFY(reg.OpenKey(CDesignerApp::kSettingsKey, true));
    QVERIFY(reg.WriteString(name, value));
}

// The result is null when no child window is active, since qobject_cast passes a null pointer
// through.
CChildFrame *activeChild(CDesignerApp &app)
{
    return qobject_cast<CChildFrame *>(app.MainFrame()->MdiArea()->activeSubWindow());
}

// The cast doubles as a check of the document kind: asking for CQBRDesignerView while a book is
// active gives null, which is why tests verify the pointer before using it.
template <class View>
View *activeView(CDesignerApp &app)
{
    return qobject_cast<View *>(app.MainFrame()->ActiveView());
}

// Refreshes the state of the commands before handing out the action, so isEnabled() on the result
// reflects the current document and selection. CommandAction() taken directly, as in pressed(),
// shows the state as it was left.
QAction *command(CDesignerApp &app, int id)
{
    app.MainFrame()->UpdateCommandUI();
    return app.MainFrame()->CommandAction(id);
}

// Clicks the toolbar button of a command as the user does.
void clickButton(CDesignerApp &app, int id)
{
    // The click goes to the real tool button and not to the action, so a disabled button swallows
    // it as it would for a user. The bars are searched because the caller knows just the command
    // id.
    QAction *action = command(app, id);
    QWidget *button = nullptr;
    for (QToolBar *bar : app.MainFrame()->findChildren<QToolBar *>())
        if (QWidget *w = bar->widgetForAction(action))
            button = w;
    QVERIFY2(button, qPrintable(QString::number(id)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Turns the design's Page element into text, so one comparison covers all its attributes. A design
// without that element gives an empty string.
QString pageOf(QBRDesignerControl *designer)
{
    const auto page = designer->design()->child(QStringLiteral("Page"));
    return page ? writeXmlElement(*page) : QString();
}

// The page size of the first sheet of a PDF, "W x H" in whole points.
QString pdfPage(const QString &pdf)
{
    // A point is 1/72 inch, so sizes given in centimetres do not come out whole. A3 landscape is
    // 42 / 2.54 * 72 = 1190.55 by 841.89, which rounds to "1191 x 842".
    const QSizeF size = PdfPageSize(pdf);
    return QStringLiteral("%1 x %2").arg(qRound(size.width())).arg(qRound(size.height()));
}

// Presses a button of the viewer's own tool bar.
void clickViewerTool(QBPrinterControl *viewer, const char *name)
{
    // Bar and action are looked up by object name, so renaming either one in the viewer makes the
    // check below fail with the action's name as its message.
    auto *bar = viewer->findChild<QToolBar *>(QStringLiteral("viewerToolbar"));
    QAction *action = bar ? bar->findChild<QAction *>(QLatin1String(name)) : nullptr;
    QVERIFY2(action && bar->widgetForAction(action), name);
    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
}

// A click on a sheet at a point in twips from its top left.
void clickCanvas(QBCanvas *canvas, double x, double y)
{
    // Converts twips to pixels and adds the 12 pixel offset of the sheet inside the canvas. At 96
    // dpi the factor is 1/15, so the point 2000, 1300 is clicked at pixel 145, 98.
    const double s = canvas->logicalDpiX() / 1440.0;
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(int(12 + x * s), int(12 + y * s)));
}

// Returns the checked ids as text in the order they were asked for, so a failed comparison prints
// which buttons were down. It does not refresh the commands first.
QStringList pressed(CDesignerApp &app, const QList<int> &ids)
{
    QStringList result;
    for (int id : ids)
        if (app.MainFrame()->CommandAction(id)->isChecked())
            result << QString::number(id);
    return result;
}

}  // namespace

class TestDesignerViews : public QObject {
    Q_OBJECT
    QTemporaryDir runtime_;
    // Shared by all tests of the run. init() rewrites x.qbr, b.bok and c.qbp, but other files a
    // test leaves here stay, so new tests need file names of their own.
    QTemporaryDir files_;
    // Held by pointer so that init() can replace it. Assigning the new folder destroys the old
    // object, which removes its folder, and settings from one test do not reach the next.
    std::unique_ptr<QTemporaryDir> registry_;

    QString file(const QString &name) const { return files_.filePath(name); }

private slots:
    // Runs once, before any app exists. print.pdf is the resting target for printed output; a test
    // that wants its own PDF redirects the output and then puts this path back.
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        reportoutput::setPdfFile(files_.filePath("print.pdf"));
    }
    void init()
    {
        // The settings folder, the engine switch and the sample files are all changed by some
        // tests. The engine switch is static and would outlast the test that turned it off, so it
        // is set again here.
        registry_ = std::make_unique<QTemporaryDir>();
        qputenv("TAVIMO_REGISTRY_DIR", registry_->path().toLocal8Bit());
        QBReportEngine::setInstalled(true);
        writeFile(file("x.qbr"), kDesign);
        writeFile(file("b.bok"), kBook);
        writeFile(file("c.qbp"), kBook);
    }

    // Opening a design must pass the stored settings to the control first and the document path
    // after them. The two stored values differ from the defaults, which shows that they are read
    // and not merely assumed.
    void openingDesignHandsOverSettingsAndPath()
    {
        store("GridPointInter", "9");
        store("AutoTip", "0");
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        app.m_projectHooks.path = [] { return QStringLiteral("/p/x.prj"); };
        QList<QBRDesignerControl *> handed;
        // Collects the controls it is called with. The later comparison with a list of one element
        // fails on a missing call and on a repeated one alike.
        app.m_viewHooks.passDataSourcesToDesigner = [&](QBRDesignerControl *d) { handed << d; };
        QVERIFY(app.OpenDocumentFile(file("x.qbr")));
        auto *view = activeView<CQBRDesignerView>(app);
        QVERIFY(view);
        QCOMPARE(handed, QList<QBRDesignerControl *>{view->m_wndDesigner});  // on activation
        // GridPointInter and AutoTip carry the values stored above, and the other settings are
        // defaults. The order is part of the check: DocumentPath and ProjectFile come after the
        // settings.
        const QStringList expected{"RemoteDocument=0", "RemoteEditMode=0", "InitConnect=true", "AutoInsertTitle=true",
                                   "AutoMoveObject=false", "DisplayGridPoint=1", "GridPointInter=9", "DisplayCell=0",
                                   "CellRowInter=20", "CellColInter=70", "AutoUpdate=1", "ErrReport=1", "AutoTip=0",
                                   "DocumentPath=" + file("x.qbr"), "ProjectFile=/p/x.prj"};
        // Compares just the first fifteen log lines; calls logged after them are not part of this
        // check.
        QCOMPARE(view->m_wndDesigner->Log().lines().mid(0, expected.size()), expected);
        QCOMPARE(pressed(app, {32878, 32879}), QStringList{"32878"});

        // A new design starts on an empty path.
        QVERIFY(app.OpenDocument(app.m_pDesignTemplate, QString()));
        // The view is fetched again because the new document is now the active one; the pointer
        // above still belongs to x.qbr.
        QVERIFY(activeView<CQBRDesignerView>(app)->m_wndDesigner->Log().lines().contains("DocumentPath="));
        app.ExitInstance();
    }

    // The translated labels must not change how a file's kind is recognised. With "Design" in
    // place of the Chinese label, x.qbr still has to open in the designer view, and a new book's
    // first paper takes its name from the language file.
    void designsAreDesignsInEveryLanguage()
    {
        QTemporaryDir languages;
        writeFile(languages.filePath("QBD_ENU.lng"), "60084=Design\n60087=Main folder\n");
        CDesignerApp app;
        // Has to be set before InitInstance(), after which the chosen language file is expected to
        // be known.
        app.m_strLanguageFolder = languages.path();
        QVERIFY(app.InitInstance({file("x.qbr")}));
        QVERIFY(!app.m_strLangFile.isEmpty());
        QVERIFY(activeView<CQBRDesignerView>(app));
        QVERIFY(app.OpenDocument(app.m_pBookTemplate, QString()));
        QCOMPARE(activeView<CQBReaderView>(app)->m_wndViewer->papers().value(0)->PaperName(), QString("Main folder"));
        app.ExitInstance();
    }

    // Follows the key from the control to the file: one SaveDocument call with the full path, a
    // cleared modified flag, and a file that reads back the same.
    void ctrlSSavesDesign()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.OpenDocumentFile(file("x.qbr")));
        auto *view = activeView<CQBRDesignerView>(app);
        CQBReaderDoc *doc = view->GetDocument();
        // Emitting the signal marks the document as modified without changing its content, so the
        // saved file can be compared directly with the text still in the control.
        emit view->m_wndDesigner->OnDocumentChange();
        QVERIFY(doc->IsModified());
        view->m_wndDesigner->Log().clear();
        QApplication::setActiveWindow(app.MainFrame());
        QTest::keyClick(view->m_wndDesigner, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(view->m_wndDesigner->Log().lines(), QStringList{"SaveDocument(" + file("x.qbr") + ")"});
        QVERIFY(!doc->IsModified());
        // A second control loads the file from disk, so the comparison tests what was written and
        // not what the first control holds in memory.
        QBRDesignerControl again;
        again.SetDocumentPath(file("x.qbr"));
        QCOMPARE(again.DesignText(), view->m_wndDesigner->DesignText());
        app.ExitInstance();
    }

    // Walks one unsaved design through a failed save and the three answers to the closing
    // question. Yes and Cancel must both keep the document, and No closes it without saving.
    void failedSaveKeepsEditsAndCloseAsks()
    {
        // Takes the place of the message boxes for this scope: answer() sets the reply before the
        // command that will ask, and shown() and texts() list what was asked.
        ui::ScriptedMessages messages;
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame *frame = app.MainFrame();
        QVERIFY(app.OpenDocumentFile(file("x.qbr")));
        QVERIFY(frame->m_wndFontBar->m_wndFontName.isEnabled());
        auto *view = activeView<CQBRDesignerView>(app);
        emit view->m_wndDesigner->OnDocumentChange();
        // The file's place is taken by a folder: the control cannot write it.
        QVERIFY(QFile::remove(file("x.qbr")));
        // A folder of the same name makes the write fail for all users, while a read-only file
        // would not stop a run as root.
        QVERIFY(QDir().mkdir(file("x.qbr")));
        frame->SendCommand(57603);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().first().icon, ui::Icon::Error);
        QVERIFY(view->GetDocument()->IsModified());

        // Closing asks; Yes fails to save again and keeps the document.
        messages.clear();
        // The question comes first in the list. The save that follows the Yes fails again because
        // of the folder, so the child window has to survive.
        messages.answer(ui::Answer::Yes);
        frame->SendCommand(57602);
        QCOMPARE(messages.texts().value(0), QString("是否保存对 x.qbr 的更改？"));
        QCOMPARE(frame->Children().size(), 1);
        messages.clear();
        messages.answer(ui::Answer::Cancel);
        frame->SendCommand(57602);
        // Exactly one message: after Cancel there is no attempt to save, which would have added an
        // error to the list.
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(frame->Children().size(), 1);
        messages.answer(ui::Answer::No);
        frame->SendCommand(57602);
        // The child leaves the frame's list through the event loop, so the count is polled and not
        // read once.
        QTRY_COMPARE(frame->Children().size(), 0);
        QVERIFY(!frame->m_wndFontBar->m_wndFontName.isEnabled());
        QVERIFY(!frame->m_wndFontBar->m_wndFontSize.isEnabled());
        // The folder has to go before the file can be written again; left in place, it would make
        // the writeFile() call for x.qbr in the next init() fail.
        QVERIFY(QDir().rmdir(file("x.qbr")));
        writeFile(file("x.qbr"), kDesign);
        app.ExitInstance();
    }

    void saveAsRoundTrip_data()
    {
        QTest::addColumn<QString>("source");  // "" for a new document of the kind
        // The number selects the template in saveAsRoundTrip(): 130 is a design, 129 a book and
        // 131 a data document.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("chosen");  // typed without extension
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("offered");
        // A document without a path is offered its title plus the extension of its kind, here
        // "设计1" and ".qbr". Documents opened from a file are offered their own file name, as in
        // the rows below.
        QTest::newRow("new design") << "" << 130 << "neu" << QStringList{"设计文件(*.qbr)", "所有文件(*.*)"}
                                    << "设计1.qbr";
        QTest::newRow("design") << "x.qbr" << 130 << "y" << QStringList{"设计文件(*.qbr)", "所有文件(*.*)"}
                                << "x.qbr";
        QTest::newRow("book") << "b.bok" << 129 << "b2" << QStringList{"书本文件(*.bok)", "所有文件(*.*)"} << "b.bok";
        QTest::newRow("data") << "c.qbp" << 131 << "c2" << QStringList{"数据文件(*.qbp)", "所有文件(*.*)"} << "c.qbp";
    }
    void saveAsRoundTrip()
    {
        QFETCH(QString, source);
        QFETCH(int, kind);
        QFETCH(QString, chosen);
        QFETCH(QStringList, filters);
        QFETCH(QString, offered);
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QList<FileDialogRequest> asked;
        // Records the request and answers with a path that has no extension, so adding the
        // extension is left to the code under test.
        app.m_fileChooser = [&](const FileDialogRequest &r) {
            asked << r;
            return file(chosen);
        };
        CDocTemplate *tmpl = kind == 130 ? app.m_pDesignTemplate : kind == 129 ? app.m_pBookTemplate : app.m_pDataTemplate;
        QVERIFY(app.OpenDocument(tmpl, source.isEmpty() ? QString() : file(source)));
        CChildFrame *child = activeChild(app);
        CQBReaderDoc *doc = child->GetDocument();
        app.MainFrame()->SendCommand(57604);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].save);
        QCOMPARE(asked[0].filters, filters);
        QCOMPARE(QFileInfo(asked[0].fileName).fileName(), offered);
        // The expected extension is taken from the offered name: "x.qbr" gives "qbr", a dot is put
        // in front, and the choice "y" becomes "y.qbr".
        const QString saved = file(chosen) + QFileInfo(offered).completeSuffix().prepend(u'.');
        QCOMPARE(doc->GetPathName(), saved);
        QCOMPARE(child->windowTitle(), QFileInfo(saved).fileName());
        // The newly saved path must head the recent files, ahead of the source document opened
        // earlier.
        QCOMPARE(app.RecentFiles().value(0), saved);

        // What was written reads back as the same content.
        if (kind == 130) {
            // A design is loaded again by a fresh control and compared as design text, since that
            // is the form the control gives out.
            auto *first = qobject_cast<CQBRDesignerView *>(child->GetActiveView());
            QBRDesignerControl again;
            again.SetDocumentPath(saved);
            QCOMPARE(again.DesignText(), first->m_wndDesigner->DesignText());
        } else {
            // A book or data document is compared as raw file text, so the file has to hold
            // exactly what GetPaperText() returns, in UTF-8.
            auto *first = qobject_cast<CQBReaderView *>(child->GetActiveView());
            QCOMPARE(QString::fromUtf8(readFile(saved)), first->m_wndViewer->GetPaperText());
        }
        // The comparison above would also pass if both sides were empty. Finding the source's own
        // text in the file rules that out; a new document has no such text to look for.
        if (!source.isEmpty())
            QVERIFY(QString::fromUtf8(readFile(saved)).contains(kind == 130 ? "标题" : "甲"));
        app.ExitInstance();
    }

    void commandsReachControls_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("id");
        // The text is matched as a prefix of the first logged call. Since the numbers are followed
        // by a comma or a bracket, "ExecuteCommand(3,)" cannot be mistaken for command 34.
        QTest::addColumn<QString>("call");
        QTest::newRow("bold") << 130 << 32809 << "ExecuteCommand(3,)";
        QTest::newRow("same size") << 130 << 32827 << "ExecuteCommand(21,)";
        QTest::newRow("vertical spacing") << 130 << 32847 << "ExecuteCommand(23,)";
        QTest::newRow("paste") << 130 << 57637 << "ExecuteCommand(34,)";
        QTest::newRow("top-bottom") << 130 << 32875 << "ExecuteCommand(35,)";
        QTest::newRow("chart tool") << 130 << 32781 << "SelectTool(9)";
        QTest::newRow("cross table tool") << 130 << 32783 << "SelectTool(11)";
        QTest::newRow("page setup") << 130 << 32787 << "PageSetup";
        QTest::newRow("reader text box") << 129 << 32775 << "InsertObject(3,,,false)";
        QTest::newRow("reader undo") << 129 << 57643 << "ExecuteCommand(61,)";
        QTest::newRow("reader cut") << 129 << 57635 << "ExecuteCommand(64,)";
        QTest::newRow("reader italic") << 129 << 32810 << "ExecuteCommand(4,)";
        QTest::newRow("reader last paper") << 129 << 32839 << "ExecuteCommand(37,)";
        QTest::newRow("reader forward") << 129 << 32842 << "ExecuteCommand(42,)";
        QTest::newRow("reader stop") << 129 << 32844 << "ExecuteCommand(50,)";
        QTest::newRow("reader horizontal spacing") << 129 << 32846 << "ExecuteCommand(22,)";
        QTest::newRow("reader insert paper") << 129 << 57614 << "AddPaper(新增纸张,true)";
        // A new book opens with Designable=false, so running the toggle once has to log true.
        QTest::newRow("reader design mode") << 129 << 32845 << "Designable=true";
        QTest::newRow("reader column widths") << 129 << 32897 << "Custom=true";
    }
    void commandsReachControls()
    {
        QFETCH(int, kind);
        QFETCH(int, id);
        QFETCH(QString, call);
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.OpenDocument(kind == 130 ? app.m_pDesignTemplate : app.m_pBookTemplate, QString()));
        CDesignerView *view = app.MainFrame()->ActiveView();
        // Both branches yield the control's own log, and the reference binds to it without a copy.
        // Clearing it and reading it later therefore act on the live list.
        CallLog &log = kind == 130 ? qobject_cast<CQBRDesignerView *>(view)->m_wndDesigner->Log()
                                   : qobject_cast<CQBReaderView *>(view)->m_wndViewer->Log();
        // Opening the document has already logged the set-up calls. Without this, first() would
        // return one of those and not the call made by the command.
        log.clear();
        // Stays false unless a dialog with the expected object name was seen. The comparison at
        // the end then demands it for page setup and rules it out for the other commands.
        bool pageDialog = false;
        if (id == 32787)  // the designer's page dialog is shown; cancelled here
            WhenModal([] { return QApplication::activeModalWidget(); }, [&pageDialog] {
                auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                pageDialog = d && d->objectName() == QLatin1String("QBPageSetupDialog");
                if (d)
                    d->reject();
            });
        // Page setup opens a modal dialog inside this call, so the callback that rejects it has to
        // be armed beforehand; otherwise the call would wait for a user.
        QVERIFY(app.MainFrame()->OnCmdMsg(id));
        QVERIFY2(!log.lines().isEmpty() && log.lines().first().startsWith(call), qPrintable(log.lines().join(" | ")));
        QCOMPARE(pageDialog, id == 32787);
        app.ExitInstance();
    }

    // Checks both directions between the designer control and the bars. Selection, font and
    // alignment events set the buttons and combos, and choices in the combos go back to the
    // control as commands.
    void designEventsPressButtons()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.OpenDocument(app.m_pDesignTemplate, QString()));
        auto *view = activeView<CQBRDesignerView>(app);
        QBRDesignerControl *designer = view->m_wndDesigner;
        QBCanvas *canvas = designer->canvas();
        app.MainFrame()->show();
        CSplashWnd::HideSplash();
        // The test clicks at pixel positions, so it waits until the window is really on screen and
        // its bars and canvas have their final geometry.
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
        // These nine ids are the commands that work on several objects together. They stay off
        // with nothing selected and, further down, with a single box selected.
        for (int id = 32819; id <= 32827; ++id)
            QVERIFY(!command(app, id)->isEnabled());
        QVERIFY(!command(app, 57643)->isEnabled());
        QVERIFY(!command(app, 32846)->isEnabled());
        // Three text boxes from the toolbox; the third placed is selected.
        for (const QPoint &at : {QPoint(40, 20), QPoint(200, 40), QPoint(400, 30)}) {
            // The tool is picked again before each box, so the three canvas clicks place three
            // boxes and do not select what is already there.
            clickButton(app, 32775);
            QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        }
        QVERIFY(command(app, 57643)->isEnabled());  // undo
        QVERIFY(!command(app, 57644)->isEnabled());
        QVERIFY(command(app, 57634)->isEnabled());  // copy
        QVERIFY(!command(app, 32819)->isEnabled());
        // Adds the second box to the selection, five pixels inside the corner where it was placed.
        // Two objects are enough to align, but not yet enough for even spacing.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, QPoint(205, 45));
        for (int id = 32819; id <= 32827; ++id)
            QVERIFY(command(app, id)->isEnabled());
        QVERIFY(!command(app, 32846)->isEnabled());
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(45, 25));
        QVERIFY(command(app, 32846)->isEnabled());  // even spacing wants three
        clickButton(app, 32819);  // "对象左对齐"
        // Compares the Left values of two selected boxes that were placed at different x
        // positions, so they can be equal only if the alignment took place.
        QCOMPARE(canvas->selection().at(1)->attribute(QStringLiteral("Left")),
                 canvas->selection().at(0)->attribute(QStringLiteral("Left")));
        clickButton(app, 57643);  // undo the alignment
        QVERIFY(command(app, 57644)->isEnabled());  // redo
        QVERIFY(!command(app, 32819)->isEnabled());  // the selection went with the undo

        CFontToolBar *fonts = app.MainFrame()->m_wndFontBar;
        // Puts the font name into the list itself, so the test does not depend on the fonts
        // installed. Index 0 is used again below to choose it.
        fonts->m_wndFontName.insertItem(0, QStringLiteral("宋体"));
        emit designer->OnFontState(QStringLiteral("宋体"), QStringLiteral("12"), true, false, false, false, false);
        QCOMPARE(fonts->m_wndFontName.currentText(), QString("宋体"));
        QCOMPARE(fonts->m_wndFontSize.currentText(), QString("12"));
        // An empty name and size leave the combos as they were, so both still show the values from
        // the event before.
        emit designer->OnFontState(QString(), QString(), true, false, false, false, false);
        QCOMPARE(fonts->m_wndFontName.currentText(), QString("宋体"));
        QCOMPARE(fonts->m_wndFontSize.currentText(), QString("12"));
        const QList<int> styles{32809, 32810, 32811, 32812, 32875};
        QCOMPARE(pressed(app, styles), QStringList{"32809"});
        const QList<int> aligns{32813, 32814, 32815, 32816, 32817, 32818};
        // The two arguments act on separate buttons: 2 presses 32814 and 0x40 presses 32818. The
        // next event, with 1 and 0, must release both and press 32813 alone.
        emit designer->OnAlignState(2, 0x40);
        QCOMPARE(pressed(app, aligns), (QStringList{"32814", "32818"}));
        emit designer->OnAlignState(1, 0);
        QCOMPARE(pressed(app, aligns), QStringList{"32813"});


        // The combos hand their choice to the designer.
        designer->Log().clear();
        // Setting the index in code does not emit activated(), which Qt keeps for choices by the
        // user, so the signal is emitted by hand.
        fonts->m_wndFontSize.setCurrentIndex(fonts->m_wndFontSize.findText("14"));
        emit fonts->m_wndFontSize.activated(fonts->m_wndFontSize.currentIndex());
        emit fonts->m_wndFontName.activated(0);
        // Command 2 carries the size and command 1 the font name, logged in the order in which the
        // combos were used.
        QCOMPARE(designer->Log().lines(), (QStringList{"ExecuteCommand(2,14)", "ExecuteCommand(1,宋体)"}));
        app.ExitInstance();
    }

    // A text box placed with the toolbox and made bold and centred with the
    // format buttons keeps both in the saved file, and the engine and viewer
    // the main program prints with print it so.
    void formatOnNewTextBoxIsSavedAndPrinted()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        // Returns a name without extension, so the saved file is expected as boxed.qbr further
        // down.
        app.m_fileChooser = [&](const FileDialogRequest &) { return file("boxed"); };
        QVERIFY(app.OpenDocument(app.m_pDesignTemplate, QString()));
        auto *view = activeView<CQBRDesignerView>(app);
        QBCanvas *canvas = view->m_wndDesigner->canvas();
        app.MainFrame()->show();
        CSplashWnd::HideSplash();  // its time is over: clicks reach the window
        QVERIFY(QTest::qWaitForWindowExposed(app.MainFrame()));
        clickButton(app, 32775);  // "文本框"
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(80, 30));
        // The box just placed is already selected, which is why the two format buttons act on it
        // without another click.
        QVERIFY(canvas->selected());
        clickButton(app, 32809);  // bold
        clickButton(app, 32814);  // centre
        QCOMPARE(pressed(app, {32809, 32810}), QStringList{"32809"});
        QCOMPARE(pressed(app, {32813, 32814, 32815}), QStringList{"32814"});
        QVERIFY(view->GetDocument()->IsModified());
        app.MainFrame()->SendCommand(57604);
        const QString saved = file("boxed.qbr");
        QCOMPARE(view->GetDocument()->GetPathName(), saved);

        // The edited design prints from its preview page.
        clickButton(app, 32879);
        QVERIFY(command(app, 32788)->isEnabled());
        const QString previewPdf = file("preview.pdf");
        // Redirected for this one print, then set back, so that the text searched for below can
        // come only from the preview.
        reportoutput::setPdfFile(previewPdf);
        clickButton(app, 32788);  // "打印"
        reportoutput::setPdfFile(files_.filePath("print.pdf"));
        QVERIFY2(PdfText(previewPdf).contains(QStringLiteral("文本")), qPrintable(PdfText(previewPdf)));

        // The saved XML is read directly, without the designer control, so the check covers the
        // attributes as they stand in the file. The loop keeps the last object it meets, and the
        // test has placed just one.
        const auto root = parseXmlElement(QString::fromUtf8(readFile(saved)));
        std::shared_ptr<XmlElement> box;
        for (const auto &band : root->child(QStringLiteral("Bands"))->childrenNamed(QStringLiteral("Band")))
            for (const auto &o : band->childrenNamed(QStringLiteral("O")))
                box = o;
        QVERIFY(box);
        QCOMPARE(box->attribute(QStringLiteral("FontBold")), QString("1"));
        // Only the low four bits are compared with the centre value; other alignment bits, such as
        // 0x40, may be set without affecting the result.
        QCOMPARE(box->intAttribute(QStringLiteral("Align")) & 0x0f, kAlignCenter);

        // Printed as the main program prints a report file.
        QBReportEngine engine;
        QVERIFY(engine.Open(saved));
        QBPrinterControl viewer;
        // The report is attached to the paper before the paper is shown, so that SetPaper() has
        // pages to offer when they are searched below.
        viewer.AddPaper(QStringLiteral("Demo"));
        viewer.PaperList().Item(0)->SetReport(engine.Report());
        viewer.SetPaper(viewer.PaperList().Item(0));
        std::shared_ptr<XmlElement> shown;
        // The engine's output is a new set of objects, so the printed box is found by its text and
        // not by identity. If no object carries that text, the pointer stays null and the next
        // check fails.
        for (const PageContent &page : viewer.Paper()->pages())
            for (const auto &o : page.objects)
                if (o->attribute(QStringLiteral("Text")) == box->attribute(QStringLiteral("Text")))
                    shown = o;
        QVERIFY(shown);
        QCOMPARE(shown->attribute(QStringLiteral("FontBold")), QString("1"));
        QCOMPARE(shown->intAttribute(QStringLiteral("Align")) & 0x0f, kAlignCenter);
        const QString pdf = file("boxed.pdf");
        // With the explicit path emptied, the output goes to the file named in this environment
        // variable. Both settings are put back after the print, so later tests write to print.pdf
        // again.
        qputenv("TAVIMO_PRINT_PDF", pdf.toLocal8Bit());
        reportoutput::setPdfFile(QString());
        viewer.PrintOut(false, false, false, false, true);
        reportoutput::setPdfFile(files_.filePath("print.pdf"));
        qunsetenv("TAVIMO_PRINT_PDF");
        QVERIFY2(PdfText(pdf).contains(box->attribute(QStringLiteral("Text"))), qPrintable(PdfText(pdf)));
        app.ExitInstance();
    }

    // Follows one design through switching between its two pages: page 0 is the design and page 1
    // the preview. Covered are a report that is still running, one stopped by hand, a missing
    // engine and a design from the report server.
    void previewAndDesignPages()
    {
        ui::ScriptedMessages messages;
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame *frame = app.MainFrame();
        QVERIFY(app.OpenDocumentFile(file("x.qbr")));
        auto *view = activeView<CQBRDesignerView>(app);
        QBPrinterControl *viewer = view->m_wndViewer;
        QList<bool> defaults;
        app.m_viewHooks.applyDefaultDataSource = [&](QBRDesignerControl *, bool useDefault) { defaults << useDefault; };
        {
            // A report that has not ended yet keeps the design page shut.
            QSignalBlocker running(viewer);
            // While the viewer's signals are blocked, the view does not hear that the report has
            // ended. It therefore still counts the report as running after the block is left,
            // until OnReportEnd is emitted by hand below.
            frame->SendCommand(32879);
        }
        QCOMPARE(view->CurrentPage(), 1);
        // The hook ran exactly once for this preview and was given false.
        QCOMPARE(defaults, QList<bool>{false});
        QCOMPARE(pressed(app, {32878, 32879}), QStringList{"32879"});
        const QStringList log = viewer->Log().lines();
        QVERIFY(log.contains("AddPaper(demo,false)"));
        QVERIFY(log.contains("Paper[demo].EngineObject()"));
        QVERIFY(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith("Paper[demo].DataObject"); }));
        // isVisibleTo() tells whether a widget would show if its parent were shown, so the check
        // does not depend on the window being on screen.
        QVERIFY(viewer->isVisibleTo(view) && !view->m_wndDesigner->isVisibleTo(view));
        QVERIFY(frame->m_wndOutputBar->isVisibleTo(frame));
        QVERIFY(!command(app, 32878)->isEnabled());
        QVERIFY(!command(app, 32809)->isEnabled());
        // Stands for the end of the report, which was held back above; from here on the design
        // page may be opened again.
        emit viewer->OnReportEnd();
        QVERIFY(command(app, 32878)->isEnabled());

        // The run's own lines (the report's pages) and the viewer's come to the output bar.
        emit viewer->OnLog(QStringLiteral("x"));
        const QString output = frame->m_wndOutputBar->OutputField()->toPlainText();
        // The viewer's message has to be the last line, on its own and closed by a line break,
        // after the lines the run itself wrote.
        QVERIFY2(output.contains("pages=1\n") && output.endsWith("\nx\n"), qPrintable(output));

        frame->SendCommand(32878);
        QCOMPARE(view->CurrentPage(), 0);
        // Returning to the design page drops the preview's papers, so the next preview starts from
        // an empty viewer.
        QVERIFY(viewer->papers().isEmpty());
        QVERIFY(!frame->m_wndOutputBar->isVisibleTo(frame));

        // Preview again, stopped by hand.
        {
            QSignalBlocker running(viewer);
            frame->SendCommand(32879);
        }
        QVERIFY(!command(app, 32878)->isEnabled());
        // A one-page report is on its last page, where the button is off; the
        // command itself still stops it.
        QVERIFY(!command(app, 32844)->isEnabled());
        QVERIFY(frame->OnCmdMsg(32844));
        QVERIFY(viewer->Log().lines().contains("ExecuteCommand(50,)"));
        // Stopping frees the design page just as the end of a report does, although the end signal
        // was blocked for this run.
        QVERIFY(command(app, 32878)->isEnabled());
        frame->SendCommand(32878);

        // Without an engine: the message, an empty "demo" and the design page free.
        QBReportEngine::setInstalled(false);
        viewer->Log().clear();
        // The preview still switches pages without an engine: a "demo" paper is added, but with no
        // data object behind it. No report is running, so the design page is free at once.
        frame->SendCommand(32879);
        QCOMPARE(messages.texts(), QStringList{"Need QuorbelReport!"});
        QCOMPARE(viewer->papers().size(), 1);
        QCOMPARE(viewer->papers().first()->PaperName(), QString("demo"));
        QVERIFY(!viewer->papers().first()->DataObject());
        QVERIFY(command(app, 32878)->isEnabled());
        frame->SendCommand(32878);

        // A design from the report server is previewed by the designer itself.
        QBReportEngine::setInstalled(true);
        view->m_wndDesigner->SetRemoteDocument(1);
        view->m_wndDesigner->Log().clear();
        frame->SendCommand(32879);
        QCOMPARE(view->m_wndDesigner->Log().lines(), QStringList{"ExecuteCommand(37,)"});
        QCOMPARE(view->CurrentPage(), 0);
        app.ExitInstance();
    }

    // Return in the size combo must apply the shown value and give the keyboard back to the view.
    void enterInFontBarAppliesTheCombo()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.OpenDocument(app.m_pDesignTemplate, QString()));
        auto *view = activeView<CQBRDesignerView>(app);
        QComboBox *size = &app.MainFrame()->m_wndFontBar->m_wndFontSize;
        // A widget receives the keyboard focus only in the active window, so the frame is
        // activated before setFocus().
        QApplication::setActiveWindow(app.MainFrame());
        size->setCurrentIndex(size->findText("16"));
        size->setFocus();
        QVERIFY(size->hasFocus());
        // Choosing the index in code sends nothing to the designer. With the log cleared here, the
        // single call found afterwards comes from the Return key.
        view->m_wndDesigner->Log().clear();
        QTest::keyClick(size, Qt::Key_Return);
        QVERIFY(view->hasFocus());
        QCOMPARE(view->m_wndDesigner->Log().lines(), QStringList{"ExecuteCommand(2,16)"});
        app.ExitInstance();
    }

    // The font combo is off with no document and with a book that is merely viewed. It is on for a
    // design and for a book in design mode, which 32845 switches on and off.
    void fontCombosFollowTheActiveView()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QComboBox *name = &app.MainFrame()->m_wndFontBar->m_wndFontName;
        QVERIFY(!name->isEnabled());
        QVERIFY(app.OpenDocument(app.m_pBookTemplate, QString()));
        QVERIFY(!name->isEnabled());  // a book while it is not being designed
        app.MainFrame()->SendCommand(32845);
        QVERIFY(name->isEnabled());
        app.MainFrame()->SendCommand(32845);
        QVERIFY(!name->isEnabled());
        QVERIFY(app.OpenDocument(app.m_pDesignTemplate, QString()));
        QVERIFY(name->isEnabled());
        app.ExitInstance();
    }

    // Covers two ways to store on a server: a local design is offered to the upload hook as a new
    // file, and a design that came from the server is saved back by the control itself.
    void saveToServer()
    {
        ui::ScriptedMessages messages;
        // A name with two dots shows that only the last extension is removed: "a.b.c" is offered
        // as "a.b".
        writeFile(file("a.b.c"), kDesign);
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.OpenDocumentFile(file("a.b.c")));
        auto *view = activeView<CQBRDesignerView>(app);
        CQBReaderDoc *doc = view->GetDocument();
        QVERIFY(!command(app, 32887)->isEnabled());  // no session yet
        // Captured by reference, so the test can switch the hook from refusing to accepting
        // without installing a new one. False stands for an upload that did not happen.
        bool uploads = false;
        QStringList offered;
        app.m_viewHooks.isLoggedIn = [] { return true; };
        app.m_viewHooks.uploadNewFile = [&](const QString &name, const QString &content) {
            offered << name << content;
            return uploads;
        };
        QVERIFY(command(app, 32887)->isEnabled());
        doc->SetModifiedFlag();
        app.MainFrame()->SendCommand(32887);
        QCOMPARE(offered.value(0), QString("a.b"));
        // The uploaded content is the design text with an XML declaration put in front; the
        // declaration is not part of what the control returns.
        QCOMPARE(offered.value(1), "<?xml version=\"1.0\" encoding=\"GB2312\"?>" + view->m_wndDesigner->DesignText());
        QVERIFY(doc->IsModified());  // cancelled
        uploads = true;
        app.MainFrame()->SendCommand(32887);
        QVERIFY(!doc->IsModified());

        // A design from the server goes back there; without an engine nothing is cleared.
        doc->SetModifiedFlag();
        QBReportEngine::setInstalled(false);
        app.MainFrame()->SendCommand(32887);
        QVERIFY(doc->IsModified());
        QCOMPARE(messages.texts(), QStringList{"Need QuorbelReport!"});
        // The engine is still switched off here. A remote design does not need it, so the save
        // goes through the control with an empty path and no second message.
        view->m_wndDesigner->SetRemoteDocument(1);
        bool stored = false;
        // The saver's return value decides whether the modified flag is cleared. It reads the
        // variable by reference, so the same command first fails and then succeeds.
        view->m_wndDesigner->SetServerSaver([&](const QString &, const QString &) { return stored; });
        view->m_wndDesigner->Log().clear();
        app.MainFrame()->SendCommand(32887);
        QCOMPARE(view->m_wndDesigner->Log().lines(), QStringList{"SaveDocument()"});
        QVERIFY(doc->IsModified());  // the server did not store it
        stored = true;
        app.MainFrame()->SendCommand(32887);
        QVERIFY(!doc->IsModified());
        app.ExitInstance();
    }

    void designRules_data()
    {
        // The first word is the page, 0 for design and 1 for preview. P and N with a number give
        // the current page and the page count, so "1 P2 N3" is the preview on page 2 of 3.
        QTest::addColumn<QString>("state");  // page, then named flags and P/N
        QTest::addColumn<int>("id");
        // With -1 the rule function must return no value at all, which is different from returning
        // a disabled command.
        QTest::addColumn<int>("enabled");  // 1 on, 0 off, -1 no rule
        QTest::addColumn<int>("checked");  // -1 no check rule
        QTest::newRow("object align off") << "0" << 32820 << 0 << -1;
        QTest::newRow("object align on") << "0 align" << 32820 << 1 << -1;
        QTest::newRow("object align in preview") << "1 align" << 32820 << 0 << -1;
        QTest::newRow("bold on design") << "0" << 32809 << -1 << -1;
        QTest::newRow("bold in preview") << "1" << 32809 << 0 << -1;
        QTest::newRow("toolbox in preview") << "1" << 32775 << 0 << -1;
        // Print is off on the design page, yet has no rule of its own in the preview, so the
        // function leaves that case open.
        QTest::newRow("print on design") << "0" << 32788 << 0 << -1;
        QTest::newRow("print in preview") << "1" << 32788 << -1 << -1;
        QTest::newRow("top-bottom in preview") << "1" << 32875 << 0 << -1;
        QTest::newRow("custom on design") << "0 custom" << 32897 << 0 << -1;
        QTest::newRow("custom in preview") << "1 custom" << 32897 << 1 << 1;
        QTest::newRow("design while running") << "1 busy" << 32878 << 0 << -1;
        QTest::newRow("preview always") << "1 busy" << 32879 << 1 << -1;
        QTest::newRow("navigation on design") << "0 P2 N3" << 32832 << 0 << -1;
        QTest::newRow("first page, P 2") << "1 P2 N3" << 32832 << 1 << -1;
        QTest::newRow("next page, P 3 of 3") << "1 P3 N3" << 32834 << 0 << -1;
        QTest::newRow("one page: previous") << "1 P1 N1" << 32833 << 0 << -1;
        QTest::newRow("one page: last") << "1 P1 N1" << 32835 << 0 << -1;
        QTest::newRow("stop on the last page") << "1 P3 N3" << 32844 << 0 << -1;
        // Stop is off when the current page equals the page count. With P1 and N0 the two differ,
        // so it stays on while no page has arrived yet.
        QTest::newRow("stop with no pages") << "1 P1 N0" << 32844 << 1 << -1;
        QTest::newRow("papers in preview") << "1 P1 N3" << 32838 << 0 << -1;
        QTest::newRow("history back") << "1 back" << 32841 << 1 << -1;
        QTest::newRow("history forward at its end") << "1 back" << 32842 << 0 << -1;
        QTest::newRow("save to server logged out") << "0" << 32887 << 0 << -1;
        QTest::newRow("save to server logged in") << "0 login" << 32887 << 1 << -1;
        QTest::newRow("spacing") << "0 spacing" << 32846 << 1 << -1;
        // The state words have no entry for the clipboard, so this row shows that paste is off by
        // default.
        QTest::newRow("paste") << "0" << 57637 << 0 << -1;
    }
    // Builds a state from the words of the row and asks the rule function directly. Fields that no
    // word mentions keep their defaults, so each row lists only what matters to it.
    void designRules()
    {
        QFETCH(QString, state);
        QFETCH(int, id);
        QFETCH(int, enabled);
        QFETCH(int, checked);
        DesignViewState s;
        const QStringList words = state.split(u' ');
        s.page = words[0].toInt();
        for (const QString &w : words.mid(1)) {
            // "busy" and "back" clear their fields, because those fields record the opposite
            // condition: an idle report, and being at the start of the history.
            if (w == "align") s.objectAlign = true;
            else if (w == "custom") s.custom = true;
            else if (w == "busy") s.reportIdle = false;
            else if (w == "back") s.historyStart = false;
            else if (w == "login") s.loggedIn = true;
            else if (w == "spacing") s.evenSpacing = true;
            else if (w.startsWith(u'P')) s.pageNo = w.mid(1).toInt();
            else if (w.startsWith(u'N')) s.pageCount = w.mid(1).toInt();
        }
        const std::optional<CommandUi> ui = DesignViewCommandUi(s, id);
        // The presence of a result is tested before its content, and the block below is skipped
        // for rows that expect no rule.
        QCOMPARE(ui.has_value(), enabled >= 0);
        if (ui) {
            QCOMPARE(ui->enabled, enabled == 1);
            // The check mark is optional as well: -1 asks for a command without a check state, not
            // for an unchecked one.
            QCOMPARE(ui->checked.has_value(), checked >= 0);
            if (ui->checked)
                QCOMPARE(*ui->checked, checked == 1);
        }
    }

    void readerRules_data()
    {
        // C is the number of papers and K the current one, counted from 1, with 0 for a current
        // paper that is not known.
        QTest::addColumn<QString>("state");  // P, N, C, K and named flags
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("enabled");
        QTest::addColumn<int>("checked");
        QTest::newRow("one page: first") << "P1 N1 C1 K1" << 32832 << 0 << -1;
        QTest::newRow("one page: next") << "P1 N1 C1 K1" << 32834 << 0 << -1;
        QTest::newRow("page 2 of 3: previous") << "P2 N3 C1 K1" << 32833 << 1 << -1;
        QTest::newRow("page 2 of 3: last") << "P2 N3 C1 K1" << 32835 << 1 << -1;
        QTest::newRow("unknown paper: first") << "P1 N1 C2 K0" << 32836 << 0 << -1;
        QTest::newRow("unknown paper: previous") << "P1 N1 C2 K0" << 32837 << 0 << -1;
        // With no current paper, K0 lies before paper 1 of 2, so moving forward is allowed and
        // moving back is not.
        QTest::newRow("unknown paper: next") << "P1 N1 C2 K0" << 32838 << 1 << -1;
        QTest::newRow("unknown paper: last") << "P1 N1 C2 K0" << 32839 << 1 << -1;
        QTest::newRow("second of two: previous") << "P1 N1 C2 K2" << 32837 << 1 << -1;
        QTest::newRow("second of two: next") << "P1 N1 C2 K2" << 32838 << 0 << -1;
        // Unlike in the design view's preview, Stop stays on here even on the last page.
        QTest::newRow("stop always") << "P1 N1 C1 K1" << 32844 << 1 << -1;
        QTest::newRow("design mode check") << "design" << 32845 << 1 << 1;
        QTest::newRow("bold while viewing") << "" << 32809 << 0 << -1;
        QTest::newRow("bold in design mode") << "design" << 32809 << 1 << -1;
        // Aligning needs both conditions: design mode alone leaves it off, and the next row adds
        // the flag for a suitable selection.
        QTest::newRow("object align in design mode") << "design" << 32823 << 0 << -1;
        QTest::newRow("object align flagged") << "design align" << 32823 << 1 << -1;
        QTest::newRow("save while viewing") << "" << 57603 << 0 << -1;
        QTest::newRow("save in design mode") << "design" << 57603 << 1 << -1;
        QTest::newRow("insert paper while viewing") << "" << 57614 << 0 << -1;
        QTest::newRow("font combo in design mode") << "design" << 57610 << 1 << -1;
        QTest::newRow("cross table never") << "design" << 32783 << 0 << -1;
        QTest::newRow("chart tool in design mode") << "design" << 32781 << 1 << -1;
        QTest::newRow("column widths check") << "custom" << 32897 << 1 << 1;
        QTest::newRow("slide show") << "" << 57615 << -1 << -1;
    }
    // Works like designRules(), with no page word in front. An empty state text sets nothing and
    // so tests the defaults, a book that is only being viewed.
    void readerRules()
    {
        QFETCH(QString, state);
        QFETCH(int, id);
        QFETCH(int, enabled);
        QFETCH(int, checked);
        ReaderViewState s;
        for (const QString &w : state.split(u' ', Qt::SkipEmptyParts)) {
            if (w == "design") s.designable = true;
            else if (w == "align") s.objectAlign = true;
            else if (w == "custom") s.custom = true;
            else if (w.startsWith(u'P')) s.pageNo = w.mid(1).toInt();
            else if (w.startsWith(u'N')) s.pageCount = w.mid(1).toInt();
            else if (w.startsWith(u'C')) s.paperCount = w.mid(1).toInt();
            else if (w.startsWith(u'K')) s.currentPaper = w.mid(1).toInt();
        }
        const std::optional<CommandUi> ui = ReaderViewCommandUi(s, id);
        QCOMPARE(ui.has_value(), enabled >= 0);
        if (ui) {
            QCOMPARE(ui->enabled, enabled == 1);
            QCOMPARE(ui->checked.has_value(), checked >= 0);
            if (ui->checked)
                QCOMPARE(*ui->checked, checked == 1);
        }
    }

    // Checks what the reader view loads for a new book, a data document and a saved book, and then
    // how the current paper is found and how the book is saved.
    void readerSetUp()
    {
        ui::ScriptedMessages messages;
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        app.m_projectHooks.name = [] { return QStringLiteral("项目1"); };  // a new project, no path
        QVERIFY(app.OpenDocument(app.m_pBookTemplate, QString()));
        QBPrinterControl *viewer = activeView<CQBReaderView>(app)->m_wndViewer;
        QCOMPARE(viewer->papers().size(), 1);
        QCOMPARE(viewer->papers().first()->PaperName(), QString("主目录"));
        QVERIFY(viewer->Log().lines().contains("Designable=false"));

        QVERIFY(app.OpenDocumentFile(file("c.qbp")));
        viewer = activeView<CQBReaderView>(app)->m_wndViewer;
        QCOMPARE(viewer->papers().size(), 1);
        // A data document does not open as its own set of papers. It becomes the source of one
        // paper with a fixed name, and only the first paper of the file is shown on it.
        QCOMPARE(viewer->papers().first()->PaperName(), QString("数据文件"));
        QCOMPARE(viewer->papers().first()->SourceKind(), 1);
        QCOMPARE(viewer->papers().first()->SourceFile(), file("c.qbp"));
        QCOMPARE(viewer->papers().first()->Objects().Count(), 1);  // the data file's first paper

        QVERIFY(app.OpenDocumentFile(file("b.bok")));
        auto *view = activeView<CQBReaderView>(app);
        viewer = view->m_wndViewer;
        QVERIFY(viewer->Log().lines().contains("BookFile=" + file("b.bok")));
        // The list is searched for a whole line, so this asks for an empty project path: the
        // project has a name but has not been saved anywhere.
        QVERIFY(viewer->Log().lines().contains("ProjectPath="));
        QCOMPARE(viewer->papers().size(), 2);
        // FindCurrentPaper() counts from 1 and returns 0 when the viewer has no paper set, the
        // same numbering as K in the reader rules.
        QCOMPARE(view->FindCurrentPaper(), 1);
        QVERIFY(!command(app, 32837)->isEnabled());
        QVERIFY(command(app, 32838)->isEnabled());
        app.MainFrame()->SendCommand(32839);
        QCOMPARE(view->FindCurrentPaper(), 2);
        QVERIFY(!command(app, 32838)->isEnabled());
        viewer->SetPaper(nullptr);
        QCOMPARE(view->FindCurrentPaper(), 0);

        // Ctrl+S saves the book even while the save button is off.
        emit viewer->OnChange();
        QVERIFY(view->GetDocument()->IsModified());
        // The save button is off because the book is not in design mode, although the document has
        // been changed.
        QVERIFY(!command(app, 57603)->isEnabled());
        viewer->Log().clear();
        QTest::keyClick(viewer, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(viewer->Log().lines(), QStringList{"SaveDocument(" + file("b.bok") + ")"});
        QVERIFY(!view->GetDocument()->IsModified());
        app.ExitInstance();
    }

    // Command line switches must reach the viewer of a book opened later in the session, and a
    // book without an open project must bring back the project stored in the settings.
    void bookSwitchesAndProject()
    {
        ui::ScriptedMessages messages;
        store("ProjectPath", "/p/q/x.prj");
        CDesignerApp app;
        QString projectPath;
        QStringList opened;
        app.m_projectHooks.path = [&] { return projectPath; };
        app.m_projectHooks.name = [&] { return projectPath.isEmpty() ? QString() : QStringLiteral("x"); };
        app.m_projectHooks.openProject = [&](const QString &p) {
            opened << p;
            projectPath = p;
            return true;
        };
        // Starting with -f may already open the stored project, so the record and the path are
        // reset below before the part that is checked.
        QVERIFY(app.InitInstance({"-f", file("b.bok"), "-r", "srv", "-g", "tag", "-i", "70000"}));
        opened.clear();
        projectPath.clear();  // the project was closed since
        QVERIFY(app.OpenDocumentFile(file("c.qbp")));  // a data document needs no project
        QVERIFY(opened.isEmpty());
        // The opened book is other.bok, yet the log is expected to name b.bok: the file given with
        // -f takes precedence over the document's own path.
        writeFile(file("other.bok"), kBook);
        QVERIFY(app.OpenDocumentFile(file("other.bok")));
        QCOMPARE(opened, QStringList{"/p/q/x.prj"});
        const QStringList log = activeView<CQBReaderView>(app)->m_wndViewer->Log().lines();
        for (const QString &line : {QString("ProjectPath=/p/q/"), QString("BookFile=" + file("b.bok")),
                                    QString("ReportServer=srv"), QString("ReportServerPort=80"),
                                    QString("BookTag=tag"), QString("OptionI=4464")})
            QVERIFY2(log.contains(line), qPrintable(line + " in " + log.join(" | ")));
        app.ExitInstance();
    }

    // For a slide show the view leaves its child window and becomes a full-screen window of its
    // own. Ending the show has to put it back under the same parent.
    void slideShow()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({file("b.bok")}));
        CChildFrame *child = activeChild(app);
        auto *view = activeView<CQBReaderView>(app);
        app.MainFrame()->SendCommand(57615);
        QVERIFY(view->isWindow());
        QVERIFY(view->windowState() & Qt::WindowFullScreen);
        QVERIFY(!child->isVisible());
        // The show is ended through the viewer, as when it leaves exhibit mode by itself, and not
        // through the frame's command.
        view->m_wndViewer->SetExhibit(false);
        QCOMPARE(view->parentWidget(), child);
        QVERIFY(!view->isWindow());
        QVERIFY(child->isVisible());
        // The child window was hidden during the show, not closed, so the frame still has its one
        // document.
        QCOMPARE(app.MainFrame()->Children().size(), 1);
        app.ExitInstance();
    }

    // When the program was started with -s, the end of the show also ends the program: the event
    // loop returns 0, the document closes and the frame is not left visible.
    void slideShowSwitchEndsTheProgram()
    {
        ui::ScriptedMessages messages;
        CDesignerApp app;
        QVERIFY(app.InitInstance({"-s", file("b.bok")}));
        auto *view = activeView<CQBReaderView>(app);
        QVERIFY(view->isWindow());
        emit view->m_wndViewer->OnChange();  // an edit that is not asked about
        // A timer of zero fires once the event loop below is running, so the show ends inside
        // exec(), where quitting has an effect.
        QTimer::singleShot(0, view->m_wndViewer, [view] { view->m_wndViewer->SetExhibit(false); });
        // Keeps the test from hanging. If the show does not end the program within ten seconds,
        // the loop returns 99 and the comparison fails.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(messages.shown().isEmpty());
        QVERIFY(app.MainFrame()->Children().isEmpty());
        QVERIFY(!app.MainFrame()->isVisible());
        app.ExitInstance();
    }

    // "设置布局 → 保存" keeps a landscape A3 page as it is, and both
    // programs print it on A3 landscape; a change made in the dialog (and
    // saved through the Cancel question) is one step of undo and redo.
    void setLayoutKeepsTheDesignsPage()
    {
        ui::ScriptedMessages messages;
        writeFile(file("a3.qbr"), kA3Design);
        CDesignerApp app;
        // The runner holds a reference to this variable, so each opening of the dialog runs
        // whichever script was assigned last.
        std::function<void(CPaperSetupDlg &)> script;
        app.m_modalRunner = [&script](QDialog &dialog) {
            return ExecScripted(dialog, [&script](QDialog &d) {
                if (auto *p = qobject_cast<CPaperSetupDlg *>(&d))
                    script(*p);
            });
        };
        QVERIFY(app.InitInstance({}));
        CMainFrame *frame = app.MainFrame();
        QVERIFY(app.OpenDocumentFile(file("a3.qbr")));
        auto *view = activeView<CQBRDesignerView>(app);
        QBRDesignerControl *designer = view->m_wndDesigner;
        // Kept for the rest of the test: the page has to equal this text after OK, after each undo
        // and in the file that is read back at the end.
        const QString a3 = pageOf(designer);
        QSizeF shown;
        script = [&shown](CPaperSetupDlg &d) {
            shown = paperSizeTwips(*d.ui->IDC_1035->Paper()->element()) / kTwipsPerCm;
            QTest::mouseClick(d.ui->IDOK, Qt::LeftButton);
        };
        // The call returns only when the script has closed the dialog, so the size noted inside
        // the script can be read on the next line.
        command(app, 32867)->trigger();
        QCOMPARE(shown, QSizeF(42, 29.7));  // the design's own paper
        QCOMPARE(pageOf(designer), a3);
        // Confirming with OK marks the design as modified even though its page is unchanged,
        // because the layout text is stored with it.
        QVERIFY(view->GetDocument()->IsModified());
        frame->SendCommand(57603);
        QVERIFY(!view->GetDocument()->IsModified());
        QVERIFY(!designer->PaperText().isEmpty());

        const QString previewPdf = file("a3-preview.pdf");
        reportoutput::setPdfFile(previewPdf);
        // Previews, prints and goes back to the design page. The print has to happen in between,
        // since printing is off on the design page.
        frame->SendCommand(32879);
        frame->SendCommand(32788);
        frame->SendCommand(32878);
        const QString programPdf = file("a3-program.pdf");
        {
            // Repeats the print with an engine and a viewer that know nothing of the designer.
            // They read the saved file, so both PDFs can be compared for the page size.
            QBReportEngine engine;
            QVERIFY(engine.Open(file("a3.qbr")));
            QBPrinterControl viewer;
            viewer.AddPaper(QStringLiteral("Demo"));
            viewer.PaperList().Item(0)->SetReport(engine.Report());
            viewer.SetPaper(viewer.PaperList().Item(0));
            reportoutput::setPdfFile(programPdf);
            viewer.PrintOut(false, false, false, false, true);
        }
        reportoutput::setPdfFile(files_.filePath("print.pdf"));
        QCOMPARE(pdfPage(previewPdf), QString("1191 x 842"));
        QCOMPARE(pdfPage(programPdf), QString("1191 x 842"));
        QVERIFY(PdfText(programPdf).contains(QStringLiteral("横向标题")));

        // The viewer's page command turns the paper to A4 portrait with 20 mm
        // margins; Cancel asks, and Yes saves as OK does.
        QBPrinterControl::setPageSetupHook([](QPageLayout &layout) {
            layout.setOrientation(QPageLayout::Portrait);
            layout.setPageSize(QPageSize(QPageSize::A4));
            layout.setMargins(QMarginsF(20, 20, 20, 20));
            return true;
        });
        QSizeF relaid;
        script = [&messages, &relaid](CPaperSetupDlg &d) {
            clickViewerTool(d.ui->IDC_1035, "viewerPageSetup");
            relaid = d.ui->IDC_1035->Paper()->pages().first().size / kTwipsPerCm;
            // The reply is set before the click, because the question is asked while the click is
            // still being handled.
            messages.answer(ui::Answer::Yes);
            QTest::mouseClick(d.ui->IDCANCEL, Qt::LeftButton);
        };
        command(app, 32867)->trigger();
        // The hook is static and shared by all viewers, so it is removed as soon as the dialog has
        // closed.
        QBPrinterControl::setPageSetupHook(nullptr);
        // The list covers the whole test so far. One entry therefore also shows that closing with
        // OK earlier asked nothing.
        QCOMPARE(messages.texts(), QStringList{"纸张属性 已经被修改，是否保存？"});
        QCOMPARE(relaid, QSizeF(21, 29.7));  // the sheets showed the new paper at once
        const QString a4 = pageOf(designer);
        // The margins are stored in twips: 20 mm is 20 / 25.4 * 1440 = 1133.9, rounded to 1134.
        QVERIFY2(a4.contains("Width=\"21\" Height=\"29.7\" TopMargin=\"1134\" BottomMargin=\"1134\" LeftMargin=\"1134\""),
                 qPrintable(a4));
        QVERIFY(command(app, 57643)->isEnabled());
        command(app, 57643)->trigger();
        QCOMPARE(pageOf(designer), a3);
        QVERIFY(command(app, 57644)->isEnabled());
        command(app, 57644)->trigger();
        QCOMPARE(pageOf(designer), a4);
        // The last step is an undo, so the file saved next must hold the A3 page again and not the
        // A4 one set in the dialog.
        command(app, 57643)->trigger();
        frame->SendCommand(57603);
        QBRDesignerControl reread;
        reread.SetDocumentPath(file("a3.qbr"));
        QCOMPARE(pageOf(&reread), a3);
        app.ExitInstance();
    }

    // "页面设置" on the preview page sets the design's page and the preview
    // is laid out on it; the change can be undone.
    void previewPageSetupSetsThePage()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame *frame = app.MainFrame();
        QVERIFY(app.OpenDocumentFile(file("x.qbr")));
        auto *view = activeView<CQBRDesignerView>(app);
        // The preview has to be showing first, because page setup is meant to act here through the
        // preview page and lay it out again.
        frame->SendCommand(32879);
        QCOMPARE(view->m_wndViewer->Paper()->pages().first().size / kTwipsPerCm, QSizeF(21, 29.7));
        QBPrinterControl::setPageSetupHook([](QPageLayout &layout) {
            layout.setPageSize(QPageSize(QPageSize::A5));
            layout.setOrientation(QPageLayout::Landscape);
            return true;
        });
        frame->SendCommand(32787);
        QBPrinterControl::setPageSetupHook(nullptr);
        // A5 is 14.8 by 21 cm, so in landscape the width is 21, the same as for A4 portrait, and
        // only the height shows the change.
        QVERIFY2(pageOf(view->m_wndDesigner).contains("Width=\"21\" Height=\"14.8\""), qPrintable(pageOf(view->m_wndDesigner)));
        QCOMPARE(view->CurrentPage(), 1);
        const QSizeF sheet = view->m_wndViewer->Paper()->pages().first().size / kTwipsPerCm;
        // The sheet is kept in twips and converted back to centimetres here, so 14.8 need not come
        // out exactly; a tenth of a millimetre is allowed.
        QVERIFY2(qAbs(sheet.width() - 21) < 0.01 && qAbs(sheet.height() - 14.8) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(sheet.width()).arg(sheet.height())));
        QVERIFY(view->GetDocument()->IsModified());
        // Undo is triggered while the preview is still the current page, yet it acts on the design
        // behind it.
        command(app, 57643)->trigger();
        QVERIFY(pageOf(view->m_wndDesigner).contains("Width=\"21\" Height=\"29.7\""));
        app.ExitInstance();
    }

    // In design mode the reader view's undo brings back an object removed
    // with Delete, redo removes it again; copy and paste make a second one.
    void readerViewUndoAndClipboard()
    {
        writeFile(file("edit.bok"), "<Papers><Paper title=\"一\"><QBPaper Width=\"21\" Height=\"29.7\"/>"
                                    "<O Name=\"a\" Text=\"甲\" Left=\"1000\" Top=\"1000\" Width=\"2000\" Height=\"600\"/>"
                                    "</Paper></Papers>");
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.OpenDocumentFile(file("edit.bok")));
        auto *view = activeView<CQBReaderView>(app);
        QBPrinterControl *viewer = view->m_wndViewer;
        app.MainFrame()->SendCommand(32845);  // design mode
        QVERIFY(viewer->Designable());
        QVERIFY(!command(app, 57643)->isEnabled());
        QBCanvas *canvas = viewer->canvas();
        // The object covers 1000 to 3000 across and 1000 to 1600 down, so this point is its
        // centre.
        clickCanvas(canvas, 2000, 1300);
        QVERIFY(canvas->selected());
        QVERIFY(command(app, 57634)->isEnabled() && command(app, 57635)->isEnabled());
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(viewer->Paper()->Objects().Count(), 0);
        QVERIFY(view->GetDocument()->IsModified());
        QVERIFY(command(app, 57643)->isEnabled());
        command(app, 57643)->trigger();
        QCOMPARE(viewer->Paper()->Objects().Count(), 1);
        QCOMPARE(viewer->Paper()->Objects().Item(0).Text(), QString("甲"));
        QVERIFY(command(app, 57644)->isEnabled());
        command(app, 57644)->trigger();
        QCOMPARE(viewer->Paper()->Objects().Count(), 0);
        // Brings the object back once more, since the redo above has just removed it and the
        // clipboard part needs something to copy.
        command(app, 57643)->trigger();

        // The object is selected again with a click before copying, because it has been removed
        // and restored since the last selection.
        clickCanvas(canvas, 2000, 1300);
        command(app, 57634)->trigger();  // copy
        QVERIFY(command(app, 57637)->isEnabled());
        command(app, 57637)->trigger();  // paste
        QCOMPARE(viewer->Paper()->Objects().Count(), 2);
        QCOMPARE(viewer->Paper()->Objects().Item(1).Text(), QString("甲"));
        // No click comes before the cut, so the paste must have left its copy selected; one object
        // remains.
        command(app, 57635)->trigger();  // cut the pasted one
        QCOMPARE(viewer->Paper()->Objects().Count(), 1);
        app.ExitInstance();
    }

    // "设置布局" with a new, unsaved book active opens the dialog too.
    void setLayoutForNewBook()
    {
        CDesignerApp app;
        QStringList opened;
        // Does not run the dialog at all: it notes the class name and answers as if the user had
        // cancelled.
        app.m_modalRunner = [&opened](QDialog &d) {
            opened << d.metaObject()->className();
            return int(QDialog::Rejected);
        };
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.OpenDocument(app.m_pBookTemplate, QString()));
        command(app, 32867)->trigger();
        QCOMPARE(opened, QStringList{"CPaperSetupDlg"});
        QVERIFY(app.OpenDocumentFile(file("b.bok")));
        command(app, 32867)->trigger();
        QCOMPARE(opened.size(), 1);  // a saved book has no layout to set
        app.ExitInstance();
    }

    // Drives the dialog's handlers directly, without showing it, and checks what each way of
    // leaving it writes to the designer's paper text. Each block builds a new dialog on the same
    // designer, so text stored by one block is the input of the next.
    void paperSetup()
    {
        ui::ScriptedMessages messages;
        CDesignerApp app;
        QList<int> topics;
        app.m_helpOpener = [&](int topic) { topics << topic; };
        QBRDesignerControl designer;
        designer.SetPaperText(QString());
        {
            CPaperSetupDlg dlg(nullptr, &designer);
            // The dialog is not executed here, so its initialisation has to be called by hand
            // before the controls are used.
            dlg.OnInitDialog();
            QBPrinterControl *viewer = dlg.ui->IDC_1035;
            QCOMPARE(viewer->papers().size(), 1);
            QCOMPARE(viewer->papers().first()->PaperName(), QString("demo"));
            QVERIFY(viewer->Designable());
            QCOMPARE(dlg.ui->IDOK->text(), QString("保存(&S)"));
            dlg.ui->IDC_1038->click();
            QCOMPARE(topics, QList<int>{2200});

            // Cancel without a change ends at once.
            dlg.OnCancel();
            QVERIFY(messages.shown().isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
        {
            CPaperSetupDlg dlg(nullptr, &designer);
            dlg.OnInitDialog();
            // Stands for an edit in the viewer. It makes the difference to the block above, where
            // Cancel closed the dialog without a question.
            emit dlg.ui->IDC_1035->OnChange();
            messages.answer(ui::Answer::Cancel);
            // The answer Cancel returns to the dialog: nothing is stored, and the same dialog is
            // used again below.
            dlg.OnCancel();
            QCOMPARE(messages.texts(), QStringList{"纸张属性 已经被修改，是否保存？"});
            QCOMPARE(messages.shown().first().caption, QString("Ordenna"));
            QVERIFY(designer.PaperText().isEmpty());
            messages.answer(ui::Answer::Yes);
            dlg.OnCancel();
            QCOMPARE(messages.shown().size(), 2);
            // Yes to the question counts as OK, so the result is Accepted although the Cancel
            // handler was called.
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(designer.PaperText(), dlg.ui->IDC_1035->GetPaperText());
        }
        // The stored text carries the paper name "demo" and is the reference for the next block.
        const QString stored = designer.PaperText();
        QVERIFY(stored.contains("demo"));
        {
            // The stored settings open again; Clear answered No changes nothing.
            messages.clear();
            CPaperSetupDlg dlg(nullptr, &designer);
            dlg.OnInitDialog();
            QCOMPARE(dlg.ui->IDC_1035->GetPaperText(), stored);
            messages.answer(ui::Answer::No);
            dlg.OnClear();
            QCOMPARE(messages.texts(), QStringList{"您真的要清除，并退出吗？"});
            QCOMPARE(designer.PaperText(), stored);
            QCOMPARE(dlg.ui->IDC_1035->papers().size(), 1);
            messages.answer(ui::Answer::Yes);
            dlg.OnClear();
            // After Yes the stored layout is emptied and the dialog ends as accepted, so the
            // caller sees a change and not a cancelled dialog.
            QVERIFY(designer.PaperText().isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        {
            // Without an engine the viewer stays empty; OK stores what it gives.
            messages.clear();
            QBReportEngine::setInstalled(false);
            CPaperSetupDlg dlg(nullptr, &designer);
            dlg.OnInitDialog();
            QCOMPARE(messages.texts(), QStringList{"Need QuorbelReport!"});
            QVERIFY(dlg.ui->IDC_1035->papers().isEmpty());
            dlg.OnOK();
            QCOMPARE(designer.PaperText(), dlg.ui->IDC_1035->GetPaperText());
        }
    }

    // Checks the positions against the dialog's own size, with the buttons in a column on the
    // right and the viewer filling the rest.
    void paperSetupLayout()
    {
        QBRDesignerControl designer;
        CPaperSetupDlg dlg(nullptr, &designer);
        dlg.resize(500, 400);
        dlg.show();
        const int w = dlg.ui->IDOK->width(), h = dlg.ui->IDOK->height();
        const QRect r = dlg.rect();
        // QRect::right() is the last pixel inside, one less than the width. For a dialog 500 wide
        // it is 499, so a button 75 wide would start at 499 - 75 - 15 = 409.
        QCOMPARE(dlg.ui->IDOK->pos(), QPoint(r.right() - w - 15, 20));
        QCOMPARE(dlg.ui->IDC_1038->pos(), QPoint(r.right() - w - 15, 3 * h + 35));
        QCOMPARE(dlg.ui->IDC_1035->geometry().left(), 15);
        // The viewer's right edge lies 15 pixels to the left of the button column, since the
        // buttons start at r.right() - w - 15.
        QCOMPARE(dlg.ui->IDC_1035->geometry().right(), r.right() - w - 30);
        // Enter and Esc stay with the viewer.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        // A plain QDialog would close on Escape, so the dialog still being visible after both keys
        // shows that it does not take them as Cancel and OK.
        QTest::keyClick(&dlg, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        dlg.done(QDialog::Rejected);
    }

    // The same list of reports is used in two ways: for viewing it becomes the source of a "demo"
    // paper, and for printing it goes to the batch print list and is printed at once.
    void reportQuery()
    {
        ui::ScriptedMessages messages;  // the three reports do not exist
        CDesignerApp app;
        {
            CReportQueryDlg dlg;
            dlg.m_strReports = "a|b|c";
            dlg.m_strFirstReport = "a";
            dlg.m_strProjectFolder = "/p/";
            dlg.OnInitDialog();
            const QStringList log = dlg.ui->IDC_1035->Log().lines();
            QVERIFY(log.contains("Paper[demo].SourceFile=a|b|c"));
            QVERIFY(log.contains("ProjectPath=/p/"));
            // The whole log is joined into one text, so the search also finds the word inside a
            // longer call.
            QVERIFY(!log.join(' ').contains("PrintOut"));
            QCOMPARE(dlg.windowTitle(), QString("报表查询"));
        }
        CReportQueryDlg dlg;
        dlg.m_strReports = "a|b|c";
        dlg.m_strFirstReport = "a";
        // Set before OnInitDialog(), because the choice between viewing and printing is made
        // there.
        dlg.m_bPrint = true;
        dlg.OnInitDialog();
        const QStringList log = dlg.ui->IDC_1035->Log().lines();
        QCOMPARE(dlg.windowTitle(), QString("报表打印"));
        QVERIFY(log.contains("BatchPrintFileList=a|b|c"));
        QVERIFY(log.contains("PrintOut(1,1,1,0,0)"));
        QVERIFY(!log.join(' ').contains("SourceFile"));
        // The viewer's own close signal ends the dialog, with Accepted as the result.
        emit dlg.ui->IDC_1035->OnClose();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
};

// The tests create windows and send mouse and key events, so this main sets up a full application
// object first.
QTEST_MAIN(TestDesignerViews)
#include "tst_designer_views.moc"
