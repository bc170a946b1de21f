/*
 * Starts the application with a project path as its argument and checks the tree that results,
 * then drives the same project through the shell's hooks. The steps build on each other: the open
 * project is inspected, a key is sent to its tree, and only then is it cleared and replaced. The
 * project is shared by the whole process, so its state carries over from step to step.
 */
#include <QDockWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "cdesignerapp.h"
#include "cmainframe.h"
#include "cprojectdoc.h"
#include "ctreectrlex.h"
#include "designerprojects.h"
#include "messages.h"

class TestDesignerProjects : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Flattens a branch into lines, parent before children, with two spaces per level: a report at
    // depth 2 gets four spaces before its name.
    QStringList treeLines(QTreeWidgetItem *item, int depth = 0)
    {
        QStringList lines{QString(depth * 2, u' ') + item->text(0)};
        for (int i = 0; i < item->childCount(); ++i)
            lines += treeLines(item->child(i), depth + 1);
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Both variables must be set before the test builds its CDesignerApp, so that they are in
        // place when it starts.
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
        qputenv("TAVIMO_REGISTRY_DIR", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }

    void projectArgumentOpensAndShowsTheProject()
    {
        const QString path = m_dir.filePath(QStringLiteral("demo.prj"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Category 3 is listed before its parent 2, so nesting cannot depend on file order. Report
        // lost.qbr names category 9, which is not defined.
        f.write(QStringLiteral(
                    "<QBRProject Name=\"演示\" Description=\"\" Path=\"\"><Reports>"
                    "<Report Name=\"r1.qbr\" Description=\"\" CategoryId=\"2\"><File Path=\"r1.qbr\"/></Report>"
                    "<Report Name=\"lost.qbr\" Description=\"\" CategoryId=\"9\"><File Path=\"x.qbr\"/></Report>"
                    "<Report Name=\"top.qbr\" Description=\"\" CategoryId=\"1\"><File Path=\"t.qbr\"/></Report></Reports>"
                    "<Categorys><Category Id=\"3\" Name=\"附表\" Description=\"\" ParentId=\"2\"/>"
                    "<Category Id=\"2\" Name=\"月度\" Description=\"\" ParentId=\"1\"/></Categorys>"
                    "<DataSources><DataSource Name=\"Main\" Description=\"\" ConnectionType=\"0\" ConnectionString=\"\" "
                    "Server=\"\" Database=\"\" User=\"\" Password=\"\" Default=\"-1\"/></DataSources></QBRProject>")
                    .toUtf8());
        f.close();

        // Made before the application so that it is already there during InitInstance; the empty
        // list below shows that opening raised no message.
        ui::ScriptedMessages messages;
        CDesignerApp app;
        app.m_strInstanceName = QStringLiteral("tst_designerprojects");
        InstallDesignerProjects(app);
        QVERIFY(app.InitInstance({path}));
        QVERIFY(messages.shown().isEmpty());
        CTreeCtrlEx *tree = ProjectTree(app.MainFrame());
        QVERIFY(tree);
        QCOMPARE(tree->parentWidget(), app.MainFrame()->m_wndProjectBar->widget());
        QVERIFY(app.MainFrame()->m_wndProjectBar->isVisible());
        QCOMPARE(tree->topLevelItemCount(), 1);
        // Category 1 is the reports node itself, so top.qbr sits directly under it, while r1.qbr
        // goes under category 2, ahead of the nested category 3. lost.qbr has no line.
        QCOMPARE(treeLines(tree->topLevelItem(0)),
                 (QStringList{"演示", "  报表", "    top.qbr", "    月度", "      r1.qbr", "      附表", "  数据库连接",
                              "    Main"}));
        CProjectDoc &project = TheProject();
        // The report with the unknown category stays in the document but has no tree item.
        QCOMPARE(project.GetReports()[1]->m_hItem, nullptr);
        QCOMPARE(project.GetDataSources()[0]->m_hItem->text(0), QStringLiteral("Main"));
        QCOMPARE(app.m_projectHooks.path(), path);

        // The bar's tree keeps its nodes: Delete and Insert are refused.
        tree->SelectCaretItem(project.GetReports()[0]->m_hItem);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // A new key event starts out accepted, so the flag is cleared first; otherwise the check
        // below could not tell whether a handler took the key.
        del.setAccepted(false);
        QCoreApplication::sendEvent(tree, &del);
        QVERIFY(!del.isAccepted());
        QCOMPARE(project.GetReports()[0]->m_hItem->text(0), QStringLiteral("r1.qbr"));

        app.m_projectHooks.clearProject();
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(project.GetReports().isEmpty());
        app.m_projectHooks.newProject();
        QVERIFY(project.GetName().startsWith(QStringLiteral("项目")));
        QCOMPARE(tree->topLevelItem(0)->text(0), project.GetName());
        app.MainFrame()->close();
        app.ExitInstance();
    }
};

QTEST_MAIN(TestDesignerProjects)
#include "tst_designerprojects.moc"
