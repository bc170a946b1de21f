/*
 * Drives a real CDesignerApp through start-up, settings, opening and closing, and checks what ends
 * up in the frame, its widgets and the stored settings. Before every test function and data row,
 * init() points TAVIMO_REGISTRY_DIR at a new empty folder, so nothing stored by one case reaches
 * the next. Tests seed that folder with store(), run the app and read the outcome back with
 * stored(). FakeProject stands in for the project layer through the app's hooks and logs the calls
 * in order, so it has to be installed before the step under test. ScriptedMessages collects the
 * message texts and supplies the answers.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDockWidget>
#include <QMenuBar>
#include <QStatusBar>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cdropdowntoolbar.h"
#include "cmainframe.h"
#include "coutputbar.h"
#include "csplashwnd.h"
#include "csystemsettingsdlg.h"
#include "designerstrings.h"
#include "cqbrdesignerview.h"
#include "messages.h"
#include "qbcanvas.h"
#include "qbdesigner.h"
#include "registry.h"
#include "ui_csystemsettingsdlg.h"

// Start-up, texts, settings and the main frame of the designer.

namespace {

// Returns "<missing>" when the key or the value is absent, so a stored empty string can be told
// apart from no value at all.
QString stored(const QString &name)
{
    TRegistry reg(RegistryHive::LocalMachine);
    if (!reg.OpenKey(CDesignerApp::kSettingsKey, false) || !reg.ValueExists(name))
        return QStringLiteral("<missing>");
    return reg.ReadString(name);
}

// Opens the key with true because a fresh registry folder does not hold it yet. A failing QVERIFY
// leaves this helper but not the calling test, which is marked as failed and runs on.
void store(const QString &name, const QString &value)
{
    TRegistry reg(RegistryHive::LocalMachine);
    QVERIFY(reg.OpenKey(CDesignerApp::kSettingsKey, true));
    QVERIFY(reg.WriteString(name, value));
}

// The file is closed when f goes out of scope, so the content is on disk by the time the caller
// opens it.
void writeFile(const QString &path, const QByteArray &data = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The template resource ids are sorted, so the result does not depend on the order in which the
// windows were opened. In the rows below 129 is a book, 130 a design and 131 data; e.tmp at
// start-up gives {129, 130}.
QList<int> childKinds(CMainFrame *frame)
{
    QList<int> kinds;
    for (CChildFrame *c : frame->Children())
        kinds << c->Template()->ResourceId();
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// A project layer that records what the shell asked of it.
struct FakeProject {
    // Calls in the order they came in; the tests compare the whole list, so a changed order fails
    // as well as a missing call.
    QStringList calls;
    // What the openProject hook returns; false plays a project that cannot be opened.
    bool openResult = true;
    bool modified = false;
    QString name, path;

    // The hooks capture this and read the fields when they are called, so a test may change
    // modified, name or path after installing. For the same reason the object must stay where it
    // is for as long as the app may call a hook.
    void install(CDesignerApp &app)
    {
        app.m_projectHooks.clearProject = [this] { calls << "clear"; };
        app.m_projectHooks.openProject = [this](const QString &p) {
            // Logs the bare file name, so expected lists need not know the temporary folder:
            // "/p/x.prj" becomes "open x.prj".
            calls << "open " + QFileInfo(p).fileName();
            return openResult;
        };
        app.m_projectHooks.fillProjectTree = [this] { calls << "fill"; };
        app.m_projectHooks.showProjectBar = [this] { calls << "show"; };
        app.m_projectHooks.newProject = [this] { calls << "new"; };
        app.m_projectHooks.isModified = [this] { return modified; };
        app.m_projectHooks.name = [this] { return name; };
        app.m_projectHooks.path = [this] { return path; };
        app.m_projectHooks.save = [this] {
            calls << "save";
            return true;
        };
    }
};

}  // namespace

// Each private slot is a test, and a slot with the suffix _data fills the table whose rows the
// test of the same name runs through one by one. The column names given to addColumn must match
// the QFETCH variables in name and type.
class TestDesignerApp : public QObject {
    Q_OBJECT
    QTemporaryDir runtime_;
    // Sample files shared by all tests. They are written once, so a test that deletes a file has
    // to create its own, as recentFiles() does.
    QTemporaryDir files_;
    std::unique_ptr<QTemporaryDir> registry_;

    // The new folder is created before the old one is released, so the two paths differ; releasing
    // the old one deletes it with its settings. This has to run before an app or TRegistry is used
    // in the test.
    void freshRegistry()
    {
        registry_ = std::make_unique<QTemporaryDir>();
        qputenv("TAVIMO_REGISTRY_DIR", registry_->path().toLocal8Bit());
    }
    QString file(const QString &name) const { return files_.filePath(name); }

private slots:
    // Runs once, before the first init(). The names cover each known extension plus an unknown
    // one, one with ".qbr" in the middle and one in capitals.
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        for (const char *name : {"a.qbr", "b.bok", "c.qbp", "d.txt", "e.tmp", "f.qbr.txt", "g.BOK", "h.prj"})
            writeFile(file(name));
    }
    void init() { freshRegistry(); }

    void loadResString_data()
    {
        QTest::addColumn<QStringList>("langFiles");  // "name|content"
        QTest::addColumn<QString>("code");
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("loaded");

        // Without any language file the text built into the program is used, and no file name is
        // reported as loaded.
        QTest::newRow("own text") << QStringList{} << "CHS" << 60047u << "网格间距必须大于或等于6!" << "";
        QTest::newRow("unknown id") << QStringList{} << "CHS" << 12345u << "" << "";
        QTest::newRow("id 100 has no text") << QStringList{} << "CHS" << 100u << "" << "";
        // The \n is a real line break between two entries, while \\r\\n reaches the file as
        // backslash sequences that the loader has to turn into control characters; the "escapes"
        // row checks that.
        const QStringList both{"QBD_ENU.lng|60047=Spacing\n60116=\\r\\nLog:", "QBD_CHS.lng|# own texts\n60136=项目"};
        QTest::newRow("system language file") << both << "CHS" << 60136u << "项目" << "QBD_CHS.lng";
        // QBD_CHS.lng has no entry 60047. The lookup then goes to the built-in text and not to
        // "Spacing" from the English file lying beside it.
        QTest::newRow("missing there: own text") << both << "CHS" << 60047u << "网格间距必须大于或等于6!" << "QBD_CHS.lng";
        QTest::newRow("no file for the locale: English") << both << "DEU" << 60047u << "Spacing" << "QBD_ENU.lng";
        QTest::newRow("unknown locale: English") << both << "" << 60047u << "Spacing" << "QBD_ENU.lng";
        QTest::newRow("escapes") << both << "ENU" << 60116u << "\r\nLog:" << "QBD_ENU.lng";
        QTest::newRow("unknown id with a file") << both << "ENU" << 12345u << "" << "QBD_ENU.lng";
        // A file for some other language is not picked up: with just QBD_JPN.lng present, DEU
        // finds neither its own nor the English file and keeps the built-in text.
        QTest::newRow("no English file either") << QStringList{"QBD_JPN.lng|60047=x"} << "DEU" << 60047u
                                                << "网格间距必须大于或等于6!" << "";
    }
    void loadResString()
    {
        QFETCH(QStringList, langFiles);
        QFETCH(QString, code);
        QFETCH(uint, id);
        QFETCH(QString, text);
        QFETCH(QString, loaded);
        QTemporaryDir dir;
        // The name is the part before the first bar and the content is everything after it, so the
        // content may itself contain bars.
        for (const QString &entry : langFiles)
            writeFile(dir.filePath(entry.section(u'|', 0, 0)), entry.section(u'|', 1).toUtf8());
        const QString file = CLanguageResources::Load(dir.path(), code);
        QCOMPARE(QFileInfo(file).fileName(), loaded);
        QCOMPARE(LoadResString(id), text);
        // The loaded texts outlive this function, and later tests compare with built-in ones, such
        // as the spacing message in spacingRefused().
        CLanguageResources::Unload();
    }

    // The country counts as well as the language: Chinese gives CHS or CHT, English ENU or ENG. A
    // locale without a code gives an empty string, which Load() answers with the English file, as
    // the "unknown locale" row shows.
    void languageCode()
    {
        QCOMPARE(CLanguageResources::LanguageCode(QLocale(QLocale::Chinese, QLocale::China)), QString("CHS"));
        QCOMPARE(CLanguageResources::LanguageCode(QLocale(QLocale::Chinese, QLocale::Taiwan)), QString("CHT"));
        QCOMPARE(CLanguageResources::LanguageCode(QLocale(QLocale::English, QLocale::UnitedStates)), QString("ENU"));
        QCOMPARE(CLanguageResources::LanguageCode(QLocale(QLocale::English, QLocale::UnitedKingdom)), QString("ENG"));
        QCOMPARE(CLanguageResources::LanguageCode(QLocale(QLocale::German, QLocale::Germany)), QString("DEU"));
        QCOMPARE(CLanguageResources::LanguageCode(QLocale(QLocale::Swahili, QLocale::Kenya)), QString());
    }

    void settingsRoundTrip()
    {
        CDesignerApp app;
        app.SaveSettings(true, QString());
        QVERIFY(!stored("path").isEmpty());
        QCOMPARE(stored("GridPointInter"), QString("<missing>"));  // only the path at start-up

        // Every field gets its own number, so two fields saved under each other's name would show
        // up. Counting starts at 2, so the values checked below depend on the order of kFields:
        // GridPointInter is the fifth entry (2 + 4 = 6) and RptGridLine3D the fifteenth (2 + 14 =
        // 16).
        int n = 2;
        for (const CDesignerOptions::Field &f : CDesignerOptions::kFields)
            app.m_options.*f.member = n++;
        app.m_strWebServer = "web.example";
        app.m_strServerPort = "8080";
        app.m_strUserName = "张三";
        app.m_strWebPath = "/reports";
        app.SaveSettings(false, "qbr");
        QCOMPARE(stored("GridPointInter"), QString("6"));
        QCOMPARE(stored("RptGridLine3D"), QString("16"));

        // A second app object has seen none of the assignments above, so whatever it agrees on
        // must have gone through the stored settings.
        CDesignerApp again;
        again.LoadSettings(false);
        QVERIFY(again.m_options == app.m_options);
        QCOMPARE(again.m_strRecentlyType, QString("qbr"));
        QCOMPARE((QStringList{again.m_strWebServer, again.m_strServerPort, again.m_strUserName, again.m_strWebPath}),
                 (QStringList{"web.example", "8080", "张三", "/reports"}));

        // An empty field never clears what is stored.
        again.m_strWebServer.clear();
        // The empty type is treated like the empty server field: "qbr" from the earlier save stays
        // in place.
        again.SaveSettings(false, QString());
        QCOMPARE(stored("WebServer"), QString("web.example"));
        QCOMPARE(stored("RecentlyType"), QString("qbr"));
    }

    void settingsReadAsStored()
    {
        // Text that is no number reads as 0 and not as the default, while "12px" yields its
        // leading digits, 12. Loading applies no lower limit, unlike the settings dialog, which
        // refuses values below 6.
        store("GridPointInter", "abc");
        store("CellRowInter", "12px");
        store("CellColInter", QString(300, u'9'));  // does not fit: kept
        // As with the long number, a text that does not fit leaves the member as it was before
        // loading, here "kept".
        store("UserName", QString(300, u'u'));
        CDesignerApp app;
        app.m_strUserName = "kept";
        app.LoadSettings(false);
        QCOMPARE(app.m_options.GridPointInter, 0);
        QCOMPARE(app.m_options.CellRowInter, 12);
        QCOMPARE(app.m_options.CellColInter, 70);
        QCOMPARE(app.m_options.InitConnect, 1);  // missing: default stays
        QCOMPARE(app.m_strUserName, QString("kept"));
    }

    // A missing ProjectPath and an empty one are different cases: the first starts a new project,
    // the second makes no call at all.
    void reopenProject_data()
    {
        QTest::addColumn<QString>("projectPath");  // "<missing>" for no value
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("grid");  // stored value is 9
        QTest::newRow("missing: new project") << "<missing>" << true << QStringList{"new"} << 9;
        QTest::newRow("empty: nothing") << "" << true << QStringList{} << 9;
        QTest::newRow("reopened") << "/p/x.prj" << true << QStringList{"clear", "open x.prj", "fill", "show"} << 9;
        // LoadSettings() stops at the failed open, before it gets to the grid spacing, so the
        // default 6 remains although 9 is stored.
        QTest::newRow("cannot open: rest not read") << "/p/x.prj" << false << QStringList{"clear", "open x.prj"} << 6;
    }
    void reopenProject()
    {
        QFETCH(QString, projectPath);
        QFETCH(bool, opens);
        QFETCH(QStringList, calls);
        QFETCH(int, grid);
        // 9 differs from the default 6, so the final value tells whether loading went on past the
        // project step.
        store("GridPointInter", "9");
        if (projectPath != "<missing>")
            store("ProjectPath", projectPath);
        CDesignerApp app;
        FakeProject project;
        project.openResult = opens;
        project.install(app);
        app.LoadSettings(true);
        QCOMPARE(project.calls, calls);
        QCOMPARE(app.m_options.GridPointInter, grid);
    }

    // The limit is 6 inclusive: 5 is refused and 6 accepted. It applies just to a group whose box
    // is checked, so 5 passes with the grid box off, and 1 and 1 pass with the cell box off.
    void spacingRefused_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<int>("gridValue");
        QTest::addColumn<bool>("cells");
        QTest::addColumn<int>("rowValue");
        QTest::addColumn<int>("colValue");
        QTest::addColumn<bool>("refused");
        QTest::newRow("grid 5") << true << 5 << false << 20 << 70 << true;
        QTest::newRow("grid 5 unchecked") << false << 5 << false << 20 << 70 << false;
        QTest::newRow("grid 6") << true << 6 << false << 20 << 70 << false;
        // The arrows stop at 20, as spinStopsAtItsRange() shows, but a value set directly may lie
        // above that, and OnOK() accepts it.
        QTest::newRow("grid 200 typed") << true << 200 << false << 20 << 70 << false;
        QTest::newRow("row 5") << false << 6 << true << 5 << 70 << true;
        QTest::newRow("column 0") << false << 6 << true << 20 << 0 << true;
        QTest::newRow("cells unchecked") << false << 6 << false << 1 << 1 << false;
    }
    void spacingRefused()
    {
        QFETCH(bool, grid);
        QFETCH(int, gridValue);
        QFETCH(bool, cells);
        QFETCH(int, rowValue);
        QFETCH(int, colValue);
        QFETCH(bool, refused);
        ui::ScriptedMessages messages;
        CSystemSettingsDlg dlg;
        // Starts from the default options, and OnInitDialog() follows so that the widgets are set
        // up before the test changes them.
        dlg.m_options = CDesignerOptions();
        dlg.OnInitDialog();
        dlg.ui->IDC_1062->setChecked(grid);
        // The check handlers are called by hand, since setChecked() emits toggled() but not
        // clicked().
        dlg.OnGridCheck();
        dlg.ui->IDC_1065->setChecked(cells);
        dlg.OnCellCheck();
        QCOMPARE(dlg.ui->IDC_1063->isEnabled(), grid);
        QCOMPARE(dlg.ui->IDC_1066->isEnabled(), cells);
        dlg.ui->IDC_1063->setValue(gridValue);
        dlg.ui->IDC_1066->setValue(rowValue);
        dlg.ui->IDC_1067->setValue(colValue);
        dlg.OnOK();
        QCOMPARE(messages.texts(), refused ? QStringList{"网格间距必须大于或等于6!"} : QStringList{});
        // A refused OK must leave the dialog open. Its result then is still 0, the value a dialog
        // has before it is accepted.
        QCOMPARE(dlg.result(), refused ? 0 : int(QDialog::Accepted));
        if (!refused) {
            // The spacing is taken over even when its box is off: the row "grid 5 unchecked" ends
            // with GridPointInter 5.
            QCOMPARE(dlg.m_options.GridPointInter, gridValue);
            QCOMPARE(dlg.m_options.DisplayCell, cells ? 1 : 0);
        }
    }

    // The arrows clamp to the range instead of ignoring the step: 19 + 5 would be 24 and stops at
    // 20, 7 - 5 would be 2 and stops at 6.
    void spinStopsAtItsRange()
    {
        CSystemSettingsDlg dlg;
        dlg.OnInitDialog();
        dlg.ui->IDC_1063->setValue(19);
        dlg.ui->IDC_1063->stepBy(5);
        QCOMPARE(dlg.ui->IDC_1063->value(), 20);
        dlg.ui->IDC_1066->setValue(7);
        dlg.ui->IDC_1066->stepBy(-5);
        QCOMPARE(dlg.ui->IDC_1066->value(), 6);
    }

    // The settings set in "系统设置" reach a design opened afterwards: the
    // grid points are drawn on its sheet at the chosen spacing, a new design
    // gets its title object, and without them the sheet is bare.
    void settingsShowOnTheDesignSurface()
    {
        {
            // Stored before InitInstance() so that the first design starts without grid points and
            // gives the bare sheet to compare with.
            TRegistry reg(RegistryHive::LocalMachine);
            QVERIFY(reg.OpenKey(CDesignerApp::kSettingsKey, true));
            QVERIFY(reg.WriteString(QStringLiteral("DisplayGridPoint"), QStringLiteral("0")));
        }
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        CSplashWnd::HideSplash();  // its time is over: clicks reach the dialog
        // Objects given to deleteLater() are normally removed once control is back in an event
        // loop. Sending the pending events here removes them before the test goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An empty path creates a new design. The result is null when the active view is of
        // another kind, so callers check it before use.
        auto newDesign = [&app] {
            app.OpenDocument(app.m_pDesignTemplate, QString());
            auto *view = qobject_cast<CQBRDesignerView *>(app.MainFrame()->ActiveView());
            return view ? view->m_wndDesigner : nullptr;
        };
        // A point of the page header band, where nothing is placed.
        const QPoint point(12 + 10 * 40, 12 + 10 * 7);
        auto sheet = [](QBRDesignerControl *designer) { return designer->canvas()->grab().toImage(); };

        QBRDesignerControl *plain = newDesign();
        QVERIFY(plain);
        QCOMPARE(QColor(sheet(plain).pixel(point)), QColor(Qt::white));
        QVERIFY2(plain->DesignText().contains(QStringLiteral("Text=\"报表标题\"")), qPrintable(plain->DesignText()));

        // Queued before the command is sent, because SendCommand() does not return until the modal
        // dialog is closed. The timer fires inside the dialog's own event loop and works on it
        // there.
        QTimer::singleShot(0, this, [] {
            auto *dlg = qobject_cast<CSystemSettingsDlg *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // The click goes to the left edge, where the indicator is; the middle of a wide check
            // box may lie beyond its text and not react. Each click flips the box, which turns the
            // title off and the grid points on.
            for (QCheckBox *box : {dlg->ui->IDC_1061, dlg->ui->IDC_1062})
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            // A failing QVERIFY just leaves this lambda. Without reject() the dialog would stay
            // open and SendCommand() would never come back.
            if (!dlg->ui->IDC_1063->isEnabled())
                dlg->reject();
            QVERIFY(dlg->ui->IDC_1063->isEnabled());
            dlg->ui->IDC_1063->setFocus();
            // Selects the old number, so that the typed digits replace it instead of being added
            // to it.
            QTest::keyClick(dlg->ui->IDC_1063, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dlg->ui->IDC_1063, QStringLiteral("10"));
            QTest::mouseClick(dlg->ui->IDOK, Qt::LeftButton);
        });
        app.MainFrame()->SendCommand(32883);
        QVERIFY(!app.m_options.AutoInsertTitle);
        QCOMPARE(app.m_options.DisplayGridPoint, 1);
        QCOMPARE(app.m_options.GridPointInter, 10);
        QBRDesignerControl *gridded = newDesign();
        QVERIFY(gridded && gridded != plain);
        const QImage image = sheet(gridded);
        // The point is (412, 82), which is 12 plus whole multiples of the new spacing 10 in both
        // directions, so a grid point falls on it. Five pixels further right lies halfway to the
        // next one.
        QVERIFY(QColor(image.pixel(point)) != QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(point + QPoint(5, 0))), QColor(Qt::white));  // between two points
        QVERIFY(!gridded->DesignText().contains(QStringLiteral("报表标题")));
        app.ExitInstance();
    }

    void systemSettingsCommandSaves()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        // Cancel comes first on purpose: it must leave the default 6 and store nothing. After the
        // OK pass the value is 12 and stored, so the reverse order could not show that.
        for (bool ok : {false, true}) {
            QTimer::singleShot(0, this, [ok] {
                auto *dlg = qobject_cast<CSystemSettingsDlg *>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                dlg->ui->IDC_1063->setValue(12);
                if (ok)
                    dlg->OnOK();
                else
                    dlg->reject();
            });
            app.MainFrame()->SendCommand(32883);
            QCOMPARE(app.m_options.GridPointInter, ok ? 12 : 6);
            QCOMPARE(stored("GridPointInter"), ok ? QString("12") : QString("<missing>"));
        }
        app.ExitInstance();
    }

    void frameParts()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame *frame = app.MainFrame();
        QVERIFY(frame->isVisible());
        // Pairs each bar with the resource it must be built from; the loop compares its buttons,
        // in order, with the list that ToolBarButtons() gives for that resource.
        const QList<std::pair<CDropDownToolBar *, int>> bars = {
            {frame->m_wndToolBar, 129}, {frame->m_wndToolBox, 130}, {frame->m_wndFormatBar, 168},
            {frame->m_wndNavigationBar, 172}, {frame->m_wndFontBar, 160}, {frame->m_wndDesignBar, 226}};
        for (const auto &[bar, resource] : bars) {
            QVERIFY(bar);
            QCOMPARE(bar->ResourceId(), resource);
            QCOMPARE(bar->ButtonIds(), CDropDownToolBar::ToolBarButtons(resource));
            QVERIFY(bar->isVisible());
        }
        QCOMPARE(frame->toolBarArea(frame->m_wndToolBox), Qt::LeftToolBarArea);
        // Every button of a loaded bar has its picture.
        for (int id : frame->m_wndFormatBar->ButtonIds())
            if (id)
                QVERIFY(!frame->m_wndFormatBar->ButtonAction(id)->icon().isNull());

        // 32772 and 32775 exclude each other: checking the second has to uncheck the first.
        QVERIFY(frame->CommandAction(32772)->isChecked());
        frame->CommandAction(32775)->setChecked(true);
        QVERIFY(!frame->CommandAction(32772)->isChecked());
        QVERIFY(frame->CommandAction(32878)->isCheckable());

        // With no document open the font name box is disabled, yet it is already filled.
        QVERIFY(!frame->m_wndFontBar->m_wndFontName.isEnabled());
        QCOMPARE(frame->m_wndFontBar->m_wndFontSize.count(), 22);
        QVERIFY(frame->m_wndFontBar->m_wndFontName.count() > 0);

        QVERIFY(!frame->m_wndOutputBar->isVisible());
        QVERIFY(frame->m_wndProjectBar->isVisible());
        QCOMPARE(frame->m_wndProjectBar->windowTitle(), LoadResString(60136));
        QCOMPARE(frame->dockWidgetArea(frame->m_wndProjectBar), Qt::RightDockWidgetArea);
        QCOMPARE(frame->dockWidgetArea(frame->m_wndOutputBar), Qt::BottomDockWidgetArea);
        // 128 is the frame's own menu, shown while no child window brings another one; the five
        // titles below belong to it.
        QCOMPARE(frame->CurrentMenu(), 128);
        QStringList menus;
        for (QAction *a : frame->menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{"文件(&F)", "查看(&V)", "项目(&P)", "服务器(&S)", "帮助(&H)"}));
        // Commands whose handlers come with the documents stay disabled.
        QVERIFY(!frame->CommandAction(57603)->isEnabled());
        QVERIFY(frame->CommandAction(32883)->isEnabled());
        app.ExitInstance();
    }

    void barTogglesFollowVisibility_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("standard") << 59392;
        QTest::newRow("status bar") << 59393;
        QTest::newRow("font") << 59394;
        QTest::newRow("format") << 59395;
        QTest::newRow("toolbox") << 59396;
        QTest::newRow("navigation") << 59397;
        QTest::newRow("design/preview") << 32880;
        QTest::newRow("project manager") << 32849;
        QTest::newRow("output") << 32850;
    }
    // The bars do not all start visible (the output bar is hidden), so the test notes the state it
    // finds and expects its opposite after the command.
    void barTogglesFollowVisibility()
    {
        QFETCH(int, command);
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame *frame = app.MainFrame();
        const QHash<int, QWidget *> bars = {
            {59392, frame->m_wndToolBar}, {59393, frame->statusBar()}, {59394, frame->m_wndFontBar},
            {59395, frame->m_wndFormatBar}, {59396, frame->m_wndToolBox}, {59397, frame->m_wndNavigationBar},
            {32880, frame->m_wndDesignBar}, {32849, frame->m_wndProjectBar}, {32850, frame->m_wndOutputBar}};
        // A command without an entry in the table above gives a null pointer here, which is used
        // two lines below, so a new data row needs an entry there too.
        QWidget *bar = bars.value(command);
        QAction *action = frame->CommandAction(command);
        const bool before = bar->isVisible();
        // Brings the check marks in line with the bars, as happens when the menu opens.
        frame->UpdateCommandUI();
        QCOMPARE(action->isChecked(), before);
        frame->SendCommand(command);
        QCOMPARE(bar->isVisible(), !before);
        QCOMPARE(action->isChecked(), !before);
        // However the bar changes, the check follows it when the menu opens.
        bar->setVisible(before);
        frame->UpdateCommandUI();
        QCOMPARE(action->isChecked(), before);
        app.ExitInstance();
    }

    void startupOpensArgument_data()
    {
        // A name in angle brackets stands for a sample file and is replaced by its full path in
        // the test; other arguments are passed as they are.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<int>("menu");
        QTest::newRow("design") << QStringList{"<a.qbr>"} << true << QList<int>{130} << 130;
        QTest::newRow("book") << QStringList{"<b.bok>"} << true << QList<int>{129} << 129;
        QTest::newRow("data keeps the frame's menu") << QStringList{"<c.qbp>"} << true << QList<int>{131} << 128;
        QTest::newRow("other extension: design") << QStringList{"<d.txt>"} << true << QList<int>{130} << 130;
        // The same file opens as two documents. The menu is the book's, 129.
        QTest::newRow("tmp: design and book") << QStringList{"<e.tmp>"} << true << QList<int>{129, 130} << 129;
        QTest::newRow("no file, -f: new book") << QStringList{"-f", "x.bok"} << true << QList<int>{129} << 129;
        QTest::newRow("nothing") << QStringList{} << true << QList<int>{} << 128;
        // For rows that do not start, kinds and menu are fillers; the test skips both checks.
        QTest::newRow("missing file") << QStringList{"<nothing.qbr>"} << false << QList<int>{} << 0;
        QTest::newRow("project that does not open") << QStringList{"<h.prj>"} << false << QList<int>{} << 0;
        // -r takes the next argument as its value, so a.qbr is not opened and the frame stays
        // empty.
        QTest::newRow("value switch swallows the file") << QStringList{"-r", "<a.qbr>"} << true << QList<int>{} << 128;
    }
    void startupOpensArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, starts);
        QFETCH(QList<int>, kinds);
        QFETCH(int, menu);
        // "<a.qbr>" loses its first and last character and becomes the path of a.qbr in the sample
        // folder.
        for (QString &a : args)
            if (a.startsWith(u'<'))
                a = file(a.mid(1).chopped(1));
        ui::ScriptedMessages messages;
        CDesignerApp app;
        FakeProject project;
        // Installed before InitInstance(), because a project given as an argument is opened during
        // start-up; the h.prj row relies on openResult being false.
        project.install(app);
        project.openResult = false;
        QCOMPARE(app.InitInstance(args), starts);
        if (starts) {
            QCOMPARE(childKinds(app.MainFrame()), kinds);
            QCOMPARE(app.MainFrame()->CurrentMenu(), menu);
        }
        // Also reached when InitInstance() returned false, so ExitInstance() has to cope with an
        // unfinished start.
        app.ExitInstance();
    }

    // A path handed over by a second start follows other rules than a start-up argument: e.tmp is
    // a project here but a design and a book there. The stored type is the last extension in lower
    // case, so f.qbr.txt opens as a design yet stores "txt". A .prj file stores no type.
    void secondStartPathChoosesKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QStringList>("projectCalls");
        QTest::addColumn<QString>("recentType");
        QTest::newRow("design") << "a.qbr" << QList<int>{130} << QStringList{} << "qbr";
        QTest::newRow(".qbr inside the name") << "f.qbr.txt" << QList<int>{130} << QStringList{} << "txt";
        // A book opened without any project reads the settings' project first.
        QTest::newRow("book in capitals") << "g.BOK" << QList<int>{129} << QStringList{"new"} << "bok";
        QTest::newRow("data") << "c.qbp" << QList<int>{131} << QStringList{} << "qbp";
        QTest::newRow("tmp: a project") << "e.tmp" << QList<int>{} << QStringList{"clear", "open e.tmp", "fill", "show"}
                                        << "tmp";
        QTest::newRow("project") << "h.prj" << QList<int>{} << QStringList{"clear", "open h.prj", "fill", "show"}
                                 << "<missing>";
    }
    void secondStartPathChoosesKind()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, projectCalls);
        QFETCH(QString, recentType);
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        // Installed after InitInstance(), so the log holds just the calls caused by the
        // handed-over path.
        FakeProject project;
        project.install(app);
        app.MainFrame()->OnOpenFromSecondInstance(file(name));
        QCOMPARE(childKinds(app.MainFrame()), kinds);
        QCOMPARE(project.calls, projectCalls);
        QCOMPARE(stored("RecentlyType"), recentType);
        app.ExitInstance();
    }

    void closeAsksForModifiedProject_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("not modified") << false << int(ui::Answer::Ok) << true << false;
        QTest::newRow("yes") << true << int(ui::Answer::Yes) << true << true;
        QTest::newRow("no") << true << int(ui::Answer::No) << true << false;
        QTest::newRow("cancel") << true << int(ui::Answer::Cancel) << false << false;
    }
    void closeAsksForModifiedProject()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        ui::ScriptedMessages messages;
        // The answer has to be waiting before close() asks. In the "not modified" row no question
        // comes and the answer goes unused.
        messages.answer(ui::Answer(answer));
        CDesignerApp app;
        FakeProject project;
        project.install(app);
        QVERIFY(app.InitInstance({}));
        // Drops the calls logged during start-up, so a "save" found later can come from closing
        // alone.
        project.calls.clear();
        project.modified = modified;
        project.name = "年报";
        project.path = "/p/年报.prj";
        app.MainFrame()->close();
        QCOMPARE(messages.texts(), modified ? QStringList{"项目 年报 已经被修改，是否保存？"} : QStringList{});
        // Cancel is the one answer that keeps the frame open.
        QCOMPARE(app.MainFrame()->isVisible(), !closes);
        QCOMPARE(project.calls.contains("save"), saved);
        QCOMPARE(stored("ProjectPath"), QString("/p/年报.prj"));  // stored in every case
        app.ExitInstance();
    }

    void recentFiles()
    {
        // A file of its own, because it is deleted further down and the shared samples must stay.
        const QString gone = file("gone.qbr");
        writeFile(gone);
        {
            // The list holds four entries. gone.qbr is opened first and pushed out by d.txt, and
            // the second a.qbr does not move that file to the front.
            CDesignerApp app;
            QVERIFY(app.InitInstance({gone}));
            for (const char *name : {"a.qbr", "b.bok", "c.qbp", "a.qbr", "d.txt"})
                QVERIFY(app.OpenDocumentFile(file(name)));
            // Opening an open document again only brings it forward.
            QCOMPARE(app.RecentFiles(), (QStringList{file("d.txt"), file("c.qbp"), file("b.bok"), file("a.qbr")}));
            app.ExitInstance();
        }
        // The first app has ended with its block, so the four entries found now were read from the
        // stored settings.
        CDesignerApp app;
        QVERIFY(app.InitInstance({}));
        QCOMPARE(app.RecentFiles().size(), 4);
        // The new entry goes to the front and a.qbr drops off the end, leaving gone, d, c, b;
        // index 3 is therefore b.bok.
        app.AddToRecentFileList(gone);
        QCOMPARE(app.RecentFiles().value(3), file("b.bok"));
        app.MainFrame()->UpdateCommandUI();
        QAction *first = app.MainFrame()->CommandAction(57616);
        QCOMPARE(first->text(), "&1 " + QDir::toNativeSeparators(gone));
        // A file that cannot be opened any more leaves the list.
        QVERIFY(QFile::remove(gone));
        ui::ScriptedMessages messages;
        // 57616 stands for whichever file is first. This time it is the deleted one: one message
        // appears, the entry goes, and d.txt moves up, so the same command opens d.txt next.
        app.MainFrame()->SendCommand(57616);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(app.RecentFiles().size(), 3);
        QVERIFY(app.MainFrame()->Children().isEmpty());
        app.MainFrame()->SendCommand(57616);
        QCOMPARE(app.MainFrame()->Children().size(), 1);
        QCOMPARE(app.MainFrame()->Children().value(0)->PathName(), file("d.txt"));
        app.ExitInstance();
    }

    void openingTwiceActivatesTheOpenDocument()
    {
        CDesignerApp app;
        QVERIFY(app.InitInstance({file("a.qbr")}));
        CChildFrame *first = app.MainFrame()->Children().value(0);
        QVERIFY(first->isMaximized());
        QCOMPARE(app.MainFrame()->windowTitle(), QString("Ordenna - [a.qbr]"));
        // The same window must come back, not a second one for the same file.
        QCOMPARE(app.OpenDocumentFile(file("a.qbr")), first);
        QCOMPARE(app.MainFrame()->Children().size(), 1);
        app.ExitInstance();
    }
};

// Creates the QApplication that the widgets need. The class with Q_OBJECT sits in a .cpp file, so
// its moc code is included below.
QTEST_MAIN(TestDesignerApp)
#include "tst_designer_app.moc"
