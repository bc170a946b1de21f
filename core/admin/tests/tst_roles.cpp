/*
 * Checks how roles get, move and save their menu rights, first through the plain functions and
 * then through the role window and its name dialog. One test database serves the whole run; role
 * and operator rows are cleared before every test, while the menu items added at the start stay.
 * The window tests click, save and then compare the granted codes read back from bm_jsqx with the
 * expected list.
 */
#include <QtTest>

#include <QLineEdit>
#include <QTableWidget>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "roles.h"
#include "testdatabase.h"
#include "tfrmjsmc.h"
#include "tfrmxtwh_jsglmk.h"

// Roles and their menu rights: a new role from the unit's Tags, the moves of
// top-level items, Save, the name dialog and the refused delete.
class TestRoles : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Follows db_, so it is destroyed first and the connections do not outlive the test database
    // object.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    // Gives the enabled codes of a role as one sorted text such as "1000,2000", so a single
    // comparison covers the whole set.
    QString granted(int role)
    {
        return db_->value(QString("select group_concat(CDBM order by CDBM) from bm_jsqx where JSBM=%1 and QYBJ=1")
                              .arg(role));
    }
    static QList<int> codes(const QList<MenuEntry> &items)
    {
        QList<int> out;
        for (const MenuEntry &m : items)
            out.append(m.code);
        return out;
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Two further menu items, both top-level because CDX equals CDBM. init() does not remove
        // them, so they are present in every test.
        db_->exec("insert into bm_xtcd(CDBM,CDMC,CDX) values(1,'一','1'),(2,'二','2')");
    }

    void init()
    {
        db_->exec("delete from bm_jsqx; delete from bm_czyqx; delete from bm_czy;");
    }

    void tagsAreNumbers_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("tags");
        QTest::newRow("unit list") << ",2000,2100,9999," << QList<int>{2000, 2100, 9999};
        QTest::newRow("empty") << "" << QList<int>{};
        // Split at the commas, the list gives 2000, "1) or (1=1" and "x"; parts that are not whole
        // numbers are dropped, not cut down to their digits.
        QTest::newRow("not numbers") << ",2000,1) or (1=1,x," << QList<int>{2000};
    }
    void tagsAreNumbers()
    {
        QFETCH(QString, list);
        QFETCH(QList<int>, tags);
        QCOMPARE(ParseMenuTags(list), tags);
    }

    void newRoleGrantsTheUnitsItems()
    {
        ui::ScriptedMessages boxes;
        // Items 1 and 2 are granted although the list does not name them, 2000 and 2100 because it
        // does; 9999 gets no row. XH runs from 1 in the order of the codes.
        const int first = CreateRole(DM->mysqlqryh3, "开票员", ",2000,2100,9999,");
        QCOMPARE(first, 1);
        QCOMPARE(db_->value("select group_concat(concat(XH,':',CDBM,':',QYBJ,':',JSMC) order by XH) "
                            "from bm_jsqx where JSBM=1"),
                 QStringLiteral("1:1:1:开票员,2:2:1:开票员,3:2000:1:开票员,4:2100:1:开票员"));
        // An empty list still makes a role, the next code after 1, with items 1 and 2 alone.
        QCOMPARE(CreateRole(DM->mysqlqryh3, "b", ""), 2);
        QCOMPARE(granted(2), QStringLiteral("1,2"));
        QVERIFY(boxes.shown().isEmpty());
    }

    void topLevelItemMovesItsChildren()
    {
        // The third value is the code of the top-level item an entry belongs to; 1000 names itself
        // and is therefore one.
        QList<MenuEntry> from{{1000, "用户", 1000}, {1100, "登入", 1000}, {1200, "密码", 1000}, {2100, "企业", 2000}};
        QList<MenuEntry> to{{1000, "用户", 1000}};
        // Row 0 is the top-level 1000. Its children 1100 and 1200 leave the first list, while 1000
        // stays there and is not doubled in the second.
        MoveMenuItem(from, to, 0);
        QCOMPARE(codes(from), (QList<int>{1000, 2100}));
        QCOMPARE(codes(to), (QList<int>{1000, 1100, 1200}));
        // Row 1 is now 2100, an ordinary item, which moves alone: its parent 2000 is not added.
        MoveMenuItem(from, to, 1);
        QCOMPARE(codes(to), (QList<int>{1000, 1100, 1200, 2100}));
    }

    void windowMovesAndSaves()
    {
        ui::ScriptedMessages boxes;
        // Role 3 has 1100 granted and 1200 and 2100 not; 1000 and 2000 are top-level. Role 4 has
        // no granted row.
        db_->exec("insert into bm_jsqx(JSBM,XH,JSMC,CDBM,QYBJ) values(3,1,'甲',1000,1),(3,2,'甲',1100,1),"
                  "(3,3,'甲',1200,0),(3,4,'甲',2000,1),(3,5,'甲',2100,0),(4,1,'全停',1000,0)");
        TFrmXTWH_JSGLMK window;
        window.show();
        QCOMPARE(window.CurrentRoleName(), QStringLiteral("甲"));  // a role without a granted row is not listed
        // Every top-level item of the menu table is in both lists.
        const int tops = db_->count("select count(*) from bm_xtcd where CDX=CDBM");
        // Leaves out the top-level items, which stand in both lists and would hide what was moved.
        auto children = [](const QList<MenuEntry> &items) {
            QList<int> out;
            for (const MenuEntry &m : items)
                if (!m.isTop())
                    out.append(m.code);
            return out;
        };
        // What remains after taking off the children must equal the number of top-level items, in
        // either list.
        QCOMPARE(window.NotGranted().size() - children(window.NotGranted()).size(), tops);
        QCOMPARE(window.Granted().size() - children(window.Granted()).size(), tops);
        QCOMPARE(children(window.NotGranted()), (QList<int>{1200, 2100}));
        QCOMPARE(children(window.Granted()), (QList<int>{1100}));
        // Takes back every child, yet 1000 and 2000 are saved as granted: top-level items keep
        // their right.
        window.btn_FClick();
        window.btnSaveClick();
        QCOMPARE(granted(3), QStringLiteral("1000,2000"));
        window.btn_ToClick();
        window.btnSaveClick();
        QCOMPARE(granted(3), QStringLiteral("1000,1100,1200,2000,2100"));
        // A top-level item moved to "not granted" takes its children and ends granted itself.
        window.findChild<QTableWidget *>("dbgrdh3")->setCurrentCell(int(codes(window.Granted()).indexOf(1000)), 0);
        // The row was looked up by code, since its position depends on the items in the menu
        // table. 1100 and 1200 lose their right, while 2100, under another parent, keeps it.
        window.btn_FoClick();
        window.btnSaveClick();
        QCOMPARE(granted(3), QStringLiteral("1000,2000,2100"));
        // The grids show the two lists, one name a row.
        const auto shown = [&](const char *grid) {
            const auto *table = window.findChild<QTableWidget *>(grid);
            QStringList out;
            for (int r = 0; r < table->rowCount(); ++r)
                out.append(table->item(r, 0)->text());
            return out;
        };
        const auto names = [](const QList<MenuEntry> &items) {
            QStringList out;
            for (const MenuEntry &m : items)
                out.append(m.name);
            return out;
        };
        // The moves change the lists and the grids; this catches a grid that was not refilled.
        QCOMPARE(shown("dbgrdh2"), names(window.NotGranted()));
        QCOMPARE(shown("dbgrdh3"), names(window.Granted()));
        // Without this, two grids showing the same names could pass the checks above.
        QVERIFY(names(window.NotGranted()) != names(window.Granted()));
        QCOMPARE(boxes.texts(), (QStringList{"保存成功", "保存成功", "保存成功"}));
    }

    void nameDialog()
    {
        ui::ScriptedMessages boxes;
        UnitMenuTagList = ",1000,";
        TFrmXTWH_JSGLMK window;
        // The window lives on the stack, so this global must be cleared before the test returns.
        FrmXTWH_JSGLMK = &window;
        window.show();
        // Mode 1 makes a new role, mode 2 renames the current one; it is set before the dialog is
        // made.
        RoleDialogMode = 1;
        FrmJSMC = new TFrmJSMC(&window);
        QPointer<TFrmJSMC> dialog = FrmJSMC;
        dialog->show();
        // The name is still empty: one warning, and no row is written.
        dialog->btn_okClick();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("系统提示"));
        QCOMPARE(boxes.shown().first().text, QStringLiteral("角色名称不能为空！"));
        QCOMPARE(db_->count("select count(*) from bm_jsqx"), 0);
        dialog->findChild<QLineEdit *>("edt1")->setText(" 收款 ");
        dialog->btn_okClick();
        // The name was typed with blanks around it and is stored without them; the new role is
        // also the current one now.
        QCOMPARE(window.CurrentRoleName(), QStringLiteral("收款"));
        // Tag 1000 comes from UnitMenuTagList, items 1 and 2 are added as for any new role.
        QCOMPARE(granted(window.CurrentRoleCode()), QStringLiteral("1,2,1000"));
        // The closed dialog is freed by a posted event, which has to be delivered here because no
        // event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull() && !FrmJSMC);

        // Renaming to a name another role has is allowed.
        db_->exec("insert into bm_jsqx(JSBM,XH,JSMC,CDBM,QYBJ) values(9,1,'乙',1000,1)");
        // The role was inserted directly into the table, so the window has to read the list again
        // before row 1 can be chosen.
        window.LoadRoles();
        window.dbgrdh1CellClick(1);
        RoleDialogMode = 2;
        FrmJSMC = new TFrmJSMC(&window);
        FrmJSMC->SetName("收款");
        FrmJSMC->show();
        FrmJSMC->btn_okClick();
        // Counts role codes, not rows, since a role has one row for every menu item.
        QCOMPARE(db_->count("select count(distinct JSBM) from bm_jsqx where JSMC='收款'"), 2);
        FrmXTWH_JSGLMK = nullptr;
    }

    void roleInUseIsNotDeleted()
    {
        ui::ScriptedMessages boxes;
        // Role 3 is assigned to operator 7, who is disabled; that still counts as in use. Role 4
        // is assigned to nobody.
        db_->exec("insert into bm_jsqx(JSBM,XH,JSMC,CDBM,QYBJ) values(3,1,'甲',1000,1),(4,1,'乙',1000,1);"
                  "insert into bm_czy(CZYID,PWD,CZYNAME,CZYDLM,QYBJ) values('7','','a','a',0);"
                  "insert into bm_czyqx(CZYID,XH,JSBM) values('7',1,3)");
        TFrmXTWH_JSGLMK window;
        window.show();
        QCOMPARE(window.CurrentRoleCode(), 3);
        boxes.answer(ui::Answer::Yes);
        window.btn4Click();
        // The last text is compared because the confirmation question comes before the refusal.
        QCOMPARE(boxes.texts().last(), QStringLiteral("此角色已经被使用，不允许删除！请先去掉与操作员的关联关系！"));
        QCOMPARE(db_->count("select count(*) from bm_jsqx where JSBM=3"), 1);
        window.dbgrdh1CellClick(1);
        boxes.answer(ui::Answer::Yes);
        window.btn4Click();
        QCOMPARE(db_->count("select count(*) from bm_jsqx where JSBM=4"), 0);
        // After the delete, the window falls back to a role that still exists.
        QCOMPARE(window.CurrentRoleCode(), 3);
    }
};

QTEST_MAIN(TestRoles)
#include "tst_roles.moc"
