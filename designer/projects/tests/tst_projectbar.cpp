/*
 * Drives the project tree of a complete designer application from a temporary project file and
 * checks the tree, the project in memory, the open reports and the message texts against each
 * other. init() builds a new application for each test, while the project behind TheProject()
 * outlives it and is emptied in cleanup(). Modal dialogs take their answers from the dialogs_
 * queue, message boxes from messages_, and file choosers from lambdas set on the application. A
 * test therefore has to queue its answers before it calls the command that asks for them.
 */
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QWizard>
#include <QtTest>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cprojectcommands.h"
#include "cprojectdoc.h"
#include "cprojectitemdlgs.h"
#include "cprojectmanagerbar.h"
#include "cqbrdesignerview.h"
#include "cqbreaderdoc.h"
#include "csplashwnd.h"
#include "creportquerydlg.h"
#include "designerprojects.h"
#include "coutputbar.h"
#include "messages.h"
#include "pdftext.h"
#include "qbdesigner.h"
#include "qbprinter.h"
#include "testdatabase.h"
#include "ui_ccategorypropertiesdlg.h"
#include "ui_cdatasourcedlg.h"
#include "ui_cprojectpropertiesdlg.h"
#include "ui_creportpropertiesdlg.h"
#include "waitformodal.h"

namespace {

// A page without bands or datasets, enough for tests that only need a report file that opens.
const char kDesign[] = "<QBReport><Page Width=\"21\" Height=\"29.7\"/><Bands/></QBReport>";

// Creates missing folders first, so a test can write "p/sub/c.qbr" straight away. A failed open
// leaves only this helper, because QVERIFY returns from the function it stands in; the file is
// flushed and closed when f goes out of scope.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Flattens the subtree depth first, a parent before its children and children in display order,
// with two spaces per level. An item at depth 2 starts with four spaces, so one list comparison
// checks nesting, order and text together.
QStringList lines(QTreeWidgetItem *item, int depth = 0)
{
    QStringList out{QString(depth * 2, u' ') + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        out += lines(item->child(i), depth + 1);
    return out;
}

// Searches depth first and returns the first item whose text is exactly equal, so the names in a
// test project must be unique within the tree. A null result is used by the tests as proof that an
// item is gone.
QTreeWidgetItem *find(QTreeWidgetItem *item, const QString &text)
{
    if (item->text(0) == text)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *hit = find(item->child(i), text))
            return hit;
    return nullptr;
}

// Enabled state of each command of a menu, "id" or "-id" when grayed.
QStringList menuState(QMenu *menu)
{
    // The minus sign is only a text prefix: a grayed command 32862 becomes "-32862". Menu order is
    // kept, so comparing the list checks the order of the commands as well.
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            out << (a->isEnabled() ? "" : "-") + a->data().toString();
    return out;
}

}  // namespace

// The members are rebuilt around each test except runtime_, which lasts for the whole run.
// Commands go through the real tree, bar and command objects, and only the places where a user
// would have to answer are replaced.
class TestProjectBar : public QObject {
    Q_OBJECT
    QTemporaryDir runtime_;
    // Replaced in init(), so a test starts with an empty folder and no project file of an earlier
    // test can be picked up.
    std::unique_ptr<QTemporaryDir> dir_;
    // Built after messages_ and destroyed before it, so a message raised during start or shutdown
    // still meets the scripted answers.
    std::unique_ptr<CDesignerApp> app_;
    std::unique_ptr<ui::ScriptedMessages> messages_;
    // Answers for the modal dialogs, in order: each works the shown dialog
    // through its widgets and closes it, as a user would.
    QList<std::function<void(QDialog &)>> dialogs_;

    QString file(const QString &name) const { return dir_->filePath(name); }
    CProjectManagerBar *bar() const { return ProjectBar(app_->MainFrame()); }
    CProjectTreeCtrl *tree() const { return bar()->m_wndTree; }
    // Looks the item up afresh on each call, so a test need not hold a pointer across a command
    // that may rebuild the tree.
    QTreeWidgetItem *node(const QString &text) const { return find(tree()->topLevelItem(0), text); }
    CProjectCommands *commands() const { return ProjectCommands(); }

    // x.prj in p/: folder 2 "b" (top level) holding folder 3 "a" and reports
    // "z", "c"; data sources X and Y (Y the default); no category 1.
    QString writeProject()
    {
        // Tests index the loaded lists in this file order: reports 0 "z", 1 "c", 2 "in a"; folders
        // 0 "b", 1 "a"; data sources 0 X, 1 Y. Changing the order here breaks those indexes.
        // Loading adds folder 1, "报表", so GetCategories() then holds three entries.
        const QString path = file("p/x.prj");
        writeFile(path, "<QBRProject Name=\"演示\" Description=\"\" Path=\"\"><Reports>"
                        "<Report Name=\"z\" Description=\"\" CategoryId=\"2\"><File Path=\"z.qbr\"/></Report>"
                        "<Report Name=\"c\" Description=\"\" CategoryId=\"2\"><File Path=\"sub\\c.qbr\"/></Report>"
                        "<Report Name=\"in a\" Description=\"\" CategoryId=\"3\"><File Path=\"ina.qbr\"/></Report>"
                        "</Reports><Categorys>"
                        "<Category Id=\"2\" Name=\"b\" Description=\"\" ParentId=\"\"/>"
                        "<Category Id=\"3\" Name=\"a\" Description=\"\" ParentId=\"2\"/></Categorys><DataSources>"
                        "<DataSource Name=\"X\" Description=\"\" ConnectionType=\"1\" ConnectionString=\"\" "
                        "Server=\"sx\" Database=\"dx\" User=\"ux\" Password=\"\" Default=\"0\"/>"
                        "<DataSource Name=\"Y\" Description=\"d\" ConnectionType=\"2\" ConnectionString=\"cs\" "
                        "Server=\"sy\" Database=\"dy\" User=\"uy\" Password=\"\" Default=\"-1\"/>"
                        "</DataSources></QBRProject>");
        return path;
    }

    // The chooser is installed for this one command and removed again, so a later command cannot
    // silently receive the same path.
    void openProject(const QString &path)
    {
        app_->m_fileChooser = [path](const FileDialogRequest &) { return path; };
        commands()->OnOpenProject();
        app_->m_fileChooser = nullptr;
    }

    // Building the menu is wanted for its side effect: the On... handlers called afterwards act on
    // the item the menu was asked for. The caller owns the menu, and deleting a null one, as for a
    // mixed selection, does nothing.
    void rightClick(QTreeWidgetItem *item) { delete bar()->ContextMenu(item); }

    // Right-clicks the item in the tree and chooses the command from its menu.
    void choose(QTreeWidgetItem *item, int id)
    {
        // The click below goes to viewport coordinates, so the item must be scrolled into view for
        // its rectangle to be hit.
        tree()->scrollToItem(item);
        // Started before the click, so it can work the menu even while the click is still waiting
        // inside the menu's own event loop. It polls every 5 ms until a visible popup appears.
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, id] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            // Stopped before the key is sent, because the chosen command may open a modal dialog
            // whose event loop would fire this timer again. Deletion is deferred since the timer
            // is still emitting its signal.
            timer->stop();
            timer->deleteLater();
            for (QAction *a : menu->actions())
                if (a->data().toInt() == id) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            // No entry carries the id: closing the menu lets the click return, and a dialog answer
            // left in the queue then fails the test in cleanup().
            menu->close();
        });
        timer->start();
        QTest::mouseClick(tree()->viewport(), Qt::RightButton, {}, tree()->visualItemRect(item).center());
    }

    // Uses key events instead of setText(), so the widget emits the signals of real typing. Select
    // all and Delete come first, otherwise the new text would be added to the old one. Chinese
    // characters have no key code, hence Key_unknown with the character passed as the event's
    // text.
    static void retype(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : text)  // typed one character at a time, Chinese too
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Finds the button by its object name and clicks it, so the dialog's own checks on OK run
    // before it closes.
    static void press(QDialog &d, const char *button)
    {
        d.findChild<QPushButton *>(QLatin1String(button))->click();
    }

private slots:
    // Set once, before any application exists, to a folder that lives as long as the test object.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit()); }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // The variables are set before the application is constructed, so they already hold when
        // it starts.
        qputenv("TAVIMO_REGISTRY_DIR", dir_->filePath("registry").toLocal8Bit());
        // Printed reports go to a file of the test, never to a print dialog.
        qputenv("TAVIMO_PRINT_PDF", dir_->filePath("printed.pdf").toLocal8Bit());
        messages_ = std::make_unique<ui::ScriptedMessages>();
        app_ = std::make_unique<CDesignerApp>();
        app_->m_strInstanceName = QStringLiteral("tst_projectbar");
        // Takes the answer off the queue before running it, so a dialog opened from within another
        // one gets the next answer and not the same one again.
        app_->m_modalRunner = [this](QDialog &dlg) {
            if (dialogs_.isEmpty()) {
                // qFail() records the failure but does not return. Rejecting the dialog afterwards
                // lets the calling command finish instead of waiting for input that never comes.
                QTest::qFail("unexpected dialog", __FILE__, __LINE__);
                return int(QDialog::Rejected);
            }
            return ExecScripted(dlg, dialogs_.takeFirst());
        };
        InstallDesignerProjects(*app_);
        QVERIFY(app_->InitInstance({}));
        CSplashWnd::HideSplash();  // the first key or click would only close it
        // Tests compare the complete list of message texts, so anything shown during start must
        // not be counted.
        messages_->clear();
    }

    void cleanup()
    {
        // A leftover answer means that a dialog the test counted on never appeared, which the
        // test's own checks might not notice.
        QVERIFY2(dialogs_.isEmpty(), "a scripted dialog was not shown");
        app_.reset();
        messages_.reset();
        // The project is shared by all tests of the process, so its items and its document state
        // are reset here and not by destroying the application.
        TheProject().DeleteAllItems();
        TheProject().OnNewDocument();
    }

    void treeShowsTheProjectAndMenusGray()
    {
        // Without a project the placeholder's menu leaves only New and Open.
        commands()->OnCloseProject();
        // Held in a unique_ptr because the caller owns the menu; each reset() below frees the
        // previous one.
        std::unique_ptr<QMenu> menu(bar()->ContextMenu(tree()->topLevelItem(0)));
        QCOMPARE(menuState(menu.get()),
                 (QStringList{"32860", "32861", "-32862", "-32863", "-32873", "-32864"}));

        openProject(writeProject());
        // The order differs from the file: folder "a" comes before the reports of "b", and "c"
        // before "z" although "z" is stored first. "报表" appears without being in the file, and the
        // data sources come last.
        QCOMPARE(lines(tree()->topLevelItem(0)),
                 (QStringList{"演示", "  b", "    a", "      in a", "    c", "    z", "  报表", "  数据库连接", "    X",
                              "    Y"}));
        // Image 6 marks the default connection and 25 the others; Y is stored with Default="-1", X
        // with "0".
        QCOMPARE(ProjectNode::Image(node("Y")), 6);
        QCOMPARE(ProjectNode::Image(node("X")), 25);
        // Adding the folder "报表" while loading must not count as a change, or closing an untouched
        // project would ask about saving.
        QVERIFY(!TheProject().IsModified());

        menu.reset(bar()->ContextMenu(node("报表")));
        QCOMPARE(menuState(menu.get()), (QStringList{"32854", "32866", "-32857", "32870", "-32871", "32872"}));
        menu.reset(bar()->ContextMenu(node("a")));
        // contains() compares whole entries, so a grayed "-32871" would not match. The same
        // command is grayed for "报表" above.
        QVERIFY(menuState(menu.get()).contains("32871"));
        menu.reset(bar()->ContextMenu(node("Y")));
        // This index counts separators too, unlike the lists from menuState(). Y is the default,
        // so its entry is checked.
        QVERIFY(menu->actions()[2]->isChecked());

        // A selection across levels has no menu.
        tree()->DeselectAll();
        node("b")->setSelected(true);
        node("a")->setSelected(true);
        QVERIFY(!bar()->ContextMenu(node("a")));
        messages_->clear();
    }

    void addingFilesStoresRelativePathsOncePerFolder()
    {
        openProject(writeProject());
        const QString inside = file("p/sub/file.qbr");
        const QString outside = file("elsewhere/o.qbr");
        app_->m_filesChooser = [&](const FileDialogRequest &r) {
            // QCOMPARE returns without a value on failure, which a lambda returning a QStringList
            // does not allow; the inner void lambda gives it a place to return from.
            [&] { QCOMPARE(r.filters.value(0), QStringLiteral("Quorbel报表(*.qbr)")); }();
            return QStringList{inside, outside};
        };
        rightClick(node("报表"));
        bar()->OnAddFiles();
        // A reference to the live list, so the later size checks see additions without fetching it
        // again.
        const QList<CReportItem *> &reports = TheProject().GetReports();
        QCOMPARE(reports.size(), 5);
        // A file below the project's folder is stored relative to it with backslashes:
        // p/sub/file.qbr becomes sub\file.qbr. The file outside p/ keeps its full path.
        QCOMPARE(reports[3]->m_strPath, QStringLiteral("sub\\file.qbr"));
        QCOMPARE(reports[3]->m_strName, QStringLiteral("file.qbr"));
        QCOMPARE(reports[3]->m_strCategoryId, QStringLiteral("1"));
        QCOMPARE(reports[4]->m_strPath, outside);
        QCOMPARE(lines(node("报表")), (QStringList{"报表", "  file.qbr", "  o.qbr"}));
        QVERIFY(TheProject().IsModified());

        app_->m_filesChooser = [&](const FileDialogRequest &) { return QStringList{inside}; };
        // There is no new right click, so the target is still "报表", which already has this file.
        // The message appears and the count stays at 5.
        bar()->OnAddFiles();
        QCOMPARE(messages_->texts(), QStringList{"当前选择的报表已经加入了当前项目!"});
        QCOMPARE(reports.size(), 5);
        // The same file is accepted in another folder, since duplicates are judged per folder; the
        // count goes from 5 to 6.
        rightClick(node("a"));
        bar()->OnAddFiles();
        QCOMPARE(reports.size(), 6);

        // A project never saved keeps every path in full.
        messages_->answer(ui::Answer::No);
        // The additions have modified the project, so closing asks about saving, and the queued No
        // discards them.
        commands()->OnCloseProject();
        messages_->clear();
        commands()->OnNewProject();
        rightClick(node("报表"));
        bar()->OnAddFiles();
        QCOMPARE(TheProject().GetReports().last()->m_strPath, inside);
    }

    void designOpensReportsOrSaysWhy()
    {
        openProject(writeProject());
        // z.qbr is missing; c.qbr and ina.qbr exist.
        writeFile(file("p/sub/c.qbr"), kDesign);
        writeFile(file("p/ina.qbr"), kDesign);
        // The message quotes the path as stored in the project, "z.qbr", not the full path that
        // was looked for.
        bar()->OnDblClk(node("z"));
        QCOMPARE(messages_->texts(),
                 QStringList{"找不到报表z。\r\n请确认报表文件是否存在：z.qbr"});
        messages_->clear();

        bar()->OnDblClk(node("c"));
        QCOMPARE(app_->MainFrame()->Children().size(), 1);
        auto *view = qobject_cast<CQBRDesignerView *>(app_->MainFrame()->ActiveView());
        QVERIFY(view);
        QCOMPARE(view->GetDocument()->GetPathName(), file("p/sub/c.qbr"));
        QVERIFY(view->m_wndDesigner->Log().lines().contains("ProjectFile=" + file("p/x.prj")));

        // Two selected, the second open: the first opens, then the message.
        node("a")->setExpanded(true);
        tree()->DeselectAll();
        node("in a")->setSelected(true);
        node("c")->setSelected(true);
        rightClick(node("c"));
        // "in a" stands above "c" in the tree, so it is opened first and makes two child windows.
        // "c" is already open and only brings up the message.
        bar()->OnDesign();
        QCOMPARE(messages_->texts(), QStringList{"此文件已打开!"});
        QCOMPARE(app_->MainFrame()->Children().size(), 2);

        // Open and Print take the selection in display order.
        tree()->DeselectAll();
        for (const char *name : {"in a", "c", "z"})
            node(name)->setSelected(true);
        rightClick(node("z"));
        CReportQueryDlg *seen = nullptr;
        QString reports, first, folder;
        bool print = false;
        // The values are copied while the dialog is open, because it may be gone once
        // OnPrintReports() returns. Afterwards seen only tells whether a dialog of the right class
        // came up.
        dialogs_ << [&](QDialog &d) {
            seen = qobject_cast<CReportQueryDlg *>(&d);
            if (seen) {
                reports = seen->m_strReports;
                first = seen->m_strFirstReport;
                folder = seen->m_strProjectFolder;
                print = seen->m_bPrint;
            }
            QTest::keyClick(&d, Qt::Key_Escape);
        };
        bar()->OnPrintReports();
        QVERIFY(seen);
        // Full paths are joined with '|'. z.qbr was never written in this test, yet its path is
        // handed over like the others.
        QCOMPARE(reports, QStringList({file("p/ina.qbr"), file("p/sub/c.qbr"), file("p/z.qbr")}).join('|'));
        QCOMPARE(first, file("p/ina.qbr"));
        QCOMPARE(folder, file("p") + "/");
        QVERIFY(print);
        messages_->clear();
    }

    void foldersKeepIdsNamesAndContents()
    {
        openProject(writeProject());
        CCategoryItem *seven = TheProject().GetCategories()[1];
        seven->m_strId = "7";  // folder "a": Ids are now 2, 7 and 1
        // The report has to follow the folder's new Id, or it would no longer belong to "a" and
        // the delete at the end would miss it.
        TheProject().GetReports()[2]->m_strCategoryId = "7";
        rightClick(node("a"));
        dialogs_ << [](QDialog &d) {
            retype(static_cast<CCategoryPropertiesDlg &>(d).ui->IDC_1039, "new");
            press(d, "IDOK");
        };
        bar()->OnNewCategory();
        CCategoryItem *added = TheProject().GetCategories().last();
        // The new Id is the highest one plus one: from 2, 7 and 1 comes 8. Counting the folders
        // would give 4 and could one day repeat an Id in use.
        QCOMPARE(added->m_strId, QStringLiteral("8"));
        QCOMPARE(added->m_strParentId, QStringLiteral("7"));
        QCOMPARE(added->m_hItem->parent(), node("a"));

        // A sibling differing only in letter case is refused.
        rightClick(node("a"));
        dialogs_ << [](QDialog &d) {
            retype(static_cast<CCategoryPropertiesDlg &>(d).ui->IDC_1039, "NEW");
            press(d, "IDOK");
        };
        bar()->OnNewCategory();
        QCOMPARE(messages_->texts(), QStringList{"子项目名称重名!"});
        QCOMPARE(TheProject().GetCategories().size(), 4);
        messages_->clear();
        rightClick(node("new"));
        dialogs_ << [](QDialog &d) {
            retype(static_cast<CCategoryPropertiesDlg &>(d).ui->IDC_1039, "NEW");
            press(d, "IDOK");
        };
        // The folder's own name is no exception: changing "new" to "NEW" is refused too, and the
        // tree keeps the old text.
        bar()->OnCategoryProperties();
        QCOMPARE(messages_->texts(), QStringList{"子项目名称重名!"});
        QCOMPARE(node("new")->text(0), QStringLiteral("new"));
        messages_->clear();

        // The editing keys change nothing.
        tree()->SelectCaretItem(node("z"));
        for (int key : {Qt::Key_Delete, Qt::Key_Insert}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(tree(), &press);
        }
        QVERIFY(node("z"));
        QCOMPARE(TheProject().GetReports().size(), 3);

        // A report and a folder selected: removing reports leaves the folder.
        tree()->DeselectAll();
        node("z")->setSelected(true);
        node("a")->setSelected(true);
        rightClick(node("z"));
        bar()->OnRemoveReports();
        QVERIFY(!node("z"));
        QVERIFY(node("a"));
        // Only "z" is gone; "in a" and "c" remain.
        QCOMPARE(TheProject().GetReports().size(), 2);

        // Deleting "a" takes "new" and every report under them.
        tree()->DeselectAll();
        rightClick(node("a"));
        messages_->answer(ui::Answer::Yes);
        bar()->OnDeleteCategories();
        QCOMPARE(messages_->texts(), QStringList{"确定要删除选择的目录及目录下的所有文件吗？"});
        // The report "in a" goes with its folder and leaves "c". Of the folders 2, 7, 1 and 8, the
        // Ids 7 and 8 go, so two are left.
        QCOMPARE(TheProject().GetReports().size(), 1);
        QCOMPARE(TheProject().GetCategories().size(), 2);
        QCOMPARE(lines(tree()->topLevelItem(0)),
                 (QStringList{"演示", "  b", "    c", "  报表", "  数据库连接", "    X", "    Y"}));
    }

    void dataSourcesReachTheDesigner()
    {
        openProject(writeProject());
        writeFile(file("p/ina.qbr"), kDesign);
        // A designer is opened first, so that the changes made below have an open view to reach.
        bar()->OnDblClk(node("in a"));
        auto *view = qobject_cast<CQBRDesignerView *>(app_->MainFrame()->ActiveView());
        QVERIFY(view);

        // A rename by letter case alone is refused.
        dialogs_ << [](QDialog &d) {
            retype(static_cast<CDataSourceDlg &>(d).ui->IDC_1031, "x");
            press(d, "IDOK");
        };
        bar()->OnDblClk(node("X"));
        QCOMPARE(messages_->texts(), QStringList{"数据库连接重名!"});
        messages_->clear();

        // Set default moves mark and icon; again clears it.
        rightClick(node("X"));
        bar()->OnSetDefault();
        QCOMPARE(ProjectNode::Image(node("X")), 6);
        QCOMPARE(ProjectNode::Image(node("Y")), 25);
        QCOMPARE(TheProject().GetDataSources()[1]->m_nDefault, 0);
        // X is still the target of the last right click. It is the default now, so the same
        // command clears it and the project has no default at all.
        bar()->OnSetDefault();
        QCOMPARE(ProjectNode::Image(node("X")), 25);
        QCOMPARE(TheProject().GetDataSources()[0]->m_nDefault, 0);

        // A new connection hands over the whole list; separators inside a
        // field cannot shift the fields.
        rightClick(node("数据库连接"));
        dialogs_ << [](QDialog &d) {
            auto &dlg = static_cast<CDataSourceDlg &>(d);
            retype(dlg.ui->IDC_1031, "N");
            dlg.ui->IDC_202->setFocus();
            QTest::keyClick(dlg.ui->IDC_202, Qt::Key_Down);  // 1 - Oracle
            QTest::keyClick(dlg.ui->IDC_202, Qt::Key_Down);  // 2 - Sybase: user and password open
            retype(dlg.ui->IDC_285, "u\\v");
            retype(dlg.ui->IDC_286, "a|b}c");
            press(d, "IDOK");
        };
        bar()->OnNewDataSource();
        QBDesignerConnection *c = view->m_wndDesigner->DataConnection();
        // X and Y are passed along with the new entry, so N is at index 2. Its password and user
        // contain '|', '}' and a backslash, and they must arrive unchanged and in their own
        // fields.
        QCOMPARE(c->DataSources().size(), 3);
        QCOMPARE(c->DataSources()[2].password, QStringLiteral("a|b}c"));
        QCOMPARE(c->DataSources()[2].user, QStringLiteral("u\\v"));
        QCOMPARE(c->DataSources()[2].connectionType, 2);
        QCOMPARE(c->DataSources()[1].server, QStringLiteral("sy"));
        QCOMPARE(c->ProjectFolder(), file("p") + "/");
        // The password must not reach the log in readable form, on whichever line the connection
        // list was written.
        for (const QString &line : view->m_wndDesigner->Log().lines())
            QVERIFY2(!line.contains("a|b}c"), qPrintable(line));

        // New hands over the default's six fields, in order.
        rightClick(node("Y"));
        // The earlier steps left no default, so this call sets Y and does not clear it.
        bar()->OnSetDefault();
        dialogs_ << [](QDialog &d) {  // the wizard's blank report
            auto &wizard = static_cast<QWizard &>(d);
            wizard.button(QWizard::NextButton)->click();
            wizard.button(QWizard::FinishButton)->click();
        };
        view = nullptr;
        commands()->OnFileNew();
        view = qobject_cast<CQBRDesignerView *>(app_->MainFrame()->ActiveView());
        QVERIFY(view);
        QStringList fields;
        // Keeps the key=value lines of the log apart from the two path lines; the last six are
        // then the connection fields.
        for (const QString &line : view->m_wndDesigner->Log().lines())
            if (!line.startsWith("ProjectFile") && !line.startsWith("DocumentPath") && line.contains('='))
                fields << line;
        // The password is logged as "***" although Y's stored password is empty, so the mask does
        // not tell whether there is one.
        QCOMPARE(fields.mid(fields.size() - 6),
                 (QStringList{"ConnectionType=2", "ConnectionString=cs", "Server=sy", "Database=dy", "User=uy",
                              "Password=***"}));
    }

    // The project's default connection is where every run of a report reads:
    // the preview (its log in the output bar), the paper setup and the bar's
    // print.
    void reportsRunOnTheProjectDatabase()
    {
        TestDatabase db;
        TAVIMO_REQUIRE_DB(db);
        db.exec("create table RPT_SALES (QYMC varchar(40), JE decimal(20,4))");
        db.exec("insert into RPT_SALES values ('甲公司', 1234.5), ('乙公司', 10)");
        const QString server = QStringLiteral("%1:%2").arg(TestDatabase::host()).arg(TestDatabase::port());
        // The three-argument arg() replaces all markers in one pass, so a percent sign inside a
        // value is not taken for another marker. Default="-1" makes K the connection the reports
        // run on.
        writeFile(file("p/x.prj"),
                  QStringLiteral("<QBRProject Name=\"库\" Description=\"\" Path=\"\"><Reports>"
                                 "<Report Name=\"s\" Description=\"\" CategoryId=\"1\"><File Path=\"s.qbr\"/></Report>"
                                 "</Reports><Categorys><Category Id=\"1\" Name=\"报表\" Description=\"\" ParentId=\"\"/>"
                                 "</Categorys><DataSources><DataSource Name=\"K\" Description=\"\" ConnectionType=\"2\" "
                                 "ConnectionString=\"\" Server=\"%1\" Database=\"%2\" User=\"root\" Password=\"%3\" "
                                 "Default=\"-1\"/></DataSources></QBRProject>")
                      .arg(server, db.name(), TestDatabase::password())
                      .toUtf8());
        writeFile(file("p/s.qbr"),
                  "<QBReport><Page Width=\"21\" Height=\"29.7\"/><Datasets><Dataset Name=\"D\">"
                  "select QYMC, JE from RPT_SALES order by JE</Dataset></Datasets><Bands><Band Kind=\"Detail\" Height=\"300\">"
                  "<O Name=\"A\" Field=\"QYMC\" Left=\"0\" Top=\"0\" Width=\"2000\" Height=\"300\"/>"
                  "<O Name=\"B\" Field=\"JE\" Format=\"#,##0.00\" Left=\"2000\" Top=\"0\" Width=\"2000\" Height=\"300\"/>"
                  "</Band></Bands></QBReport>");
        openProject(file("p/x.prj"));
        // Collects the text of the objects page by page, so preview and paper setup can be
        // compared with the same expected list.
        auto texts = [](const QList<PageContent> &pages) {
            QStringList out;
            for (const PageContent &page : pages)
                for (const auto &o : page.objects)
                    out << o->attribute("Text");
            return out;
        };
        // The dataset is ordered by JE, so 10 comes before 1234.5 although it was inserted second.
        // The format "#,##0.00" turns the two amounts into 10.00 and 1,234.50.
        const QStringList rows{"乙公司", "10.00", "甲公司", "1,234.50"};

        bar()->OnDblClk(node("s"));
        auto *view = qobject_cast<CQBRDesignerView *>(app_->MainFrame()->ActiveView());
        QVERIFY(view);
        app_->MainFrame()->SendCommand(32879);
        QVERIFY(view->m_wndViewer->Paper());
        QCOMPARE(texts(view->m_wndViewer->Paper()->pages()), rows);
        QVERIFY2(messages_->texts().isEmpty(), qPrintable(messages_->texts().join('\n')));
        const QString output = app_->MainFrame()->m_wndOutputBar->OutputField()->toPlainText();
        QVERIFY2(output.contains("pages=1"), qPrintable(output));
        app_->MainFrame()->SendCommand(32878);

        QStringList inPaperSetup;
        // Copies the texts while the dialog is open. If there is no viewer or no paper, the list
        // stays empty and the comparison after the command fails.
        dialogs_ << [&](QDialog &d) {
            auto *viewer = d.findChild<QBPrinterControl *>("IDC_1035");
            if (viewer && viewer->Paper())
                inPaperSetup = texts(viewer->Paper()->pages());
            press(d, "IDCANCEL");
        };
        app_->MainFrame()->SendCommand(32867);
        QCOMPARE(inPaperSetup, rows);

        tree()->DeselectAll();
        node("s")->setSelected(true);
        rightClick(node("s"));
        // Escape only closes the dialog; the report is expected in printed.pdf once
        // OnPrintReports() has returned.
        dialogs_ << [](QDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); };
        bar()->OnPrintReports();
        const QString printed = PdfText(file("printed.pdf"));
        // Each text is looked up on its own, so the check does not depend on the order or spacing
        // in which the PDF yields its text.
        for (const QString &row : rows)
            QVERIFY2(printed.contains(row), qPrintable(printed));
        QVERIFY2(messages_->texts().isEmpty(), qPrintable(messages_->texts().join('\n')));
    }

    void cancelKeepsProjectAndReports()
    {
        openProject(writeProject());
        writeFile(file("p/ina.qbr"), kDesign);
        bar()->OnDblClk(node("in a"));
        CChildFrame *child = app_->MainFrame()->Children().value(0);
        QVERIFY(child);
        // Only the flag is set, which is enough to make closing the report ask a question.
        child->GetDocument()->SetModifiedFlag();
        rightClick(node("X"));
        // Changing the default modifies the project, which the New command below has to ask about.
        bar()->OnSetDefault();

        // New on a modified project: Cancel changes nothing.
        messages_->answer(ui::Answer::Cancel);
        commands()->OnNewProject();
        QCOMPARE(messages_->texts(), QStringList{"项目 演示 已经被修改，是否保存？"});
        QCOMPARE(TheProject().GetName(), QStringLiteral("演示"));
        QVERIFY(TheProject().IsModified());

        // Close project: No to the project, Cancel to the report's question.
        messages_->clear();
        messages_->answer(ui::Answer::No);
        messages_->answer(ui::Answer::Cancel);
        // The answers are used in the order queued. Cancel at the second question stops the whole
        // close, although the first was answered No: the report stays open and modified, and the
        // project keeps its three reports.
        commands()->OnCloseProject();
        QCOMPARE(messages_->shown().size(), 2);
        QCOMPARE(app_->MainFrame()->Children().size(), 1);
        QVERIFY(child->GetDocument()->IsModified());
        QCOMPARE(TheProject().GetReports().size(), 3);
        QVERIFY(node("in a"));

        // Close all stops at the Cancel, too.
        messages_->clear();
        messages_->answer(ui::Answer::Cancel);
        app_->OnCloseAllDocuments();
        QCOMPARE(app_->MainFrame()->Children().size(), 1);
        QVERIFY(child->GetDocument()->IsModified());
        // Both flags are cleared so that taking the application down has nothing left to ask
        // about.
        child->GetDocument()->SetModifiedFlag(false);
        TheProject().SetModifiedFlag(false);
        messages_->clear();
    }

    void itemDialogsShowAndKeepTheStoredValues()
    {
        const QString path = writeProject();
        openProject(path);
        TheProject().SetDescription("第一行\r\n第二行");
        TheProject().GetReports()[0]->m_strDescription = "说明";

        // Report properties: the stored values are shown; Cancel keeps them,
        // OK after one edit changes only that field.
        dialogs_ << [](QDialog &d) {
            auto &dlg = static_cast<CReportPropertiesDlg &>(d);
            QCOMPARE(dlg.ui->IDC_1026->text(), QString("z"));
            QCOMPARE(dlg.ui->IDC_1027->toPlainText(), QString("说明"));
            QCOMPARE(dlg.ui->IDC_1028->text(), QString("z.qbr"));
            press(d, "IDCANCEL");
        };
        choose(node("z"), 32855);
        // Cancel leaves the project unmodified, and so do the direct writes to the descriptions
        // above.
        QVERIFY(!TheProject().IsModified());
        dialogs_ << [](QDialog &d) {
            retype(static_cast<CReportPropertiesDlg &>(d).ui->IDC_1026, "z2");
            press(d, "IDOK");
        };
        choose(node("z"), 32855);
        const CReportItem *z = TheProject().GetReports()[0];
        QCOMPARE(z->m_strName, QString("z2"));
        QCOMPARE(z->m_strDescription, QString("说明"));
        QCOMPARE(z->m_strPath, QString("z.qbr"));

        // Connection properties: the five types with the stored one chosen.
        dialogs_ << [](QDialog &d) {
            auto &dlg = static_cast<CDataSourceDlg &>(d);
            QCOMPARE(dlg.ui->IDC_202->count(), 5);
            QCOMPARE(dlg.ui->IDC_202->itemText(4), QString("4 - Quorbel DB"));
            QCOMPARE(dlg.ui->IDC_202->currentIndex(), 2);
            QCOMPARE(dlg.ui->IDC_1031->text(), QString("Y"));
            QCOMPARE(dlg.ui->IDC_1032->text(), QString("d"));
            QCOMPARE(dlg.ui->IDC_283->text(), QString("cs"));
            QCOMPARE(dlg.ui->IDC_290->text(), QString("sy"));
            // Type 2 uses the server field and not the connection string. The disabled field still
            // shows "cs", and OK further down keeps that value.
            QVERIFY(dlg.ui->IDC_290->isEnabled());
            QVERIFY(!dlg.ui->IDC_283->isEnabled());
            press(d, "IDCANCEL");
        };
        choose(node("Y"), 32865);
        dialogs_ << [](QDialog &d) {
            retype(static_cast<CDataSourceDlg &>(d).ui->IDC_290, "sy2");
            press(d, "IDOK");
        };
        choose(node("Y"), 32865);
        const CDataSourceItem *y = TheProject().GetDataSources()[1];
        QCOMPARE(y->m_strName, QString("Y"));
        QCOMPARE(y->m_strDescription, QString("d"));
        QCOMPARE(y->m_nConnectionType, 2);
        QCOMPARE(y->m_strConnectionString, QString("cs"));
        QCOMPARE(y->m_strServer, QString("sy2"));
        QCOMPARE(y->m_strDatabase, QString("dy"));
        QCOMPARE(y->m_strUser, QString("uy"));

        // Folder and project properties.
        dialogs_ << [](QDialog &d) {
            auto &dlg = static_cast<CCategoryPropertiesDlg &>(d);
            QCOMPARE(dlg.ui->IDC_1039->text(), QString("a"));
            retype(dlg.ui->IDC_1040, "月报");
            press(d, "IDOK");
        };
        choose(node("a"), 32872);
        // Only the description was edited; the unchanged name "a" is not taken for a duplicate of
        // itself.
        QCOMPARE(TheProject().GetCategories()[1]->m_strName, QString("a"));
        QCOMPARE(TheProject().GetCategories()[1]->m_strDescription, QString("月报"));
        dialogs_ << [path](QDialog &d) {
            auto &dlg = static_cast<CProjectPropertiesDlg &>(d);
            QCOMPARE(dlg.ui->IDC_1026->text(), QString("演示"));
            QCOMPARE(dlg.ui->IDC_1028->text(), path);
            // The text widget reports line ends as "\n", whatever the stored text had. After OK
            // the description is split at either kind of line end for the same reason.
            QCOMPARE(dlg.ui->IDC_1027->toPlainText(), QString("第一行\n第二行"));
            retype(dlg.ui->IDC_1026, "演示二");
            press(d, "IDOK");
        };
        choose(tree()->topLevelItem(0), 32864);
        QCOMPARE(TheProject().GetName(), QString("演示二"));
        QCOMPARE(TheProject().GetDescription().split(QRegularExpression("\r?\n")),
                 (QStringList{"第一行", "第二行"}));

        // Saved and opened again, every report still opens from the project.
        commands()->OnSaveProject();
        messages_->clear();
        openProject(path);
        QStringList paths;
        for (const CReportItem *r : TheProject().GetReports())
            paths << r->m_strPath;
        // Order and backslashes survive saving and loading; only the name of the first report has
        // changed to "z2".
        QCOMPARE(paths, (QStringList{"z.qbr", "sub\\c.qbr", "ina.qbr"}));
        writeFile(file("p/z.qbr"), kDesign);
        bar()->OnDblClk(node("z2"));
        QVERIFY(qobject_cast<CQBRDesignerView *>(app_->MainFrame()->ActiveView()));
        QVERIFY(messages_->texts().isEmpty());
    }

    void failedOpenLeavesNoProject()
    {
        openProject(writeProject());
        const QString broken = file("broken.prj");
        // The element is never closed, so the file cannot be read. The project that was open
        // before is gone as well: the tree shows its placeholder and the path is empty.
        writeFile(broken, "<QBRProject");
        openProject(broken);
        QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("（无项目）"));
        QVERIFY(TheProject().GetPathName().isEmpty());
        messages_->clear();
    }
};

QTEST_MAIN(TestProjectBar)
#include "tst_projectbar.moc"
