/*
 * Checks operator accounts against a test database, both through SaveOperator directly and through
 * the real windows driven by their click methods. The database and its connections are set up
 * once, and the operator tables are emptied before every test, so a test adds the accounts it
 * needs itself. ScriptedMessages stands in for message boxes: it records the texts and gives the
 * answers queued beforehand. Results are then read back from the tables rather than trusted from
 * the windows.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "datamodule.h"
#include "dbstructure.h"
#include "globals.h"
#include "messages.h"
#include "operators.h"
#include "passwords.h"
#include "systemsettings.h"
#include "testdatabase.h"
#include "tfrmxtwh_changepwd.h"
#include "tfrmxtwh_czygl.h"
#include "tfrmxtwh_xzczy.h"

// Operators, their roles and passwords: the codes of new operators, the
// checks of the add/modify dialog, the rules around the built-in
// administrator, the delete refusals and the password change.
class TestOperators : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it: the connections go while the test database
    // object still exists.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    // The tests count on from this code as a number: the operator added second has this value plus
    // one.
    const QString admin = SystemOperatorCode();

    // Fills password and confirmation alike and leaves the mode at its default, which adds an
    // operator.
    OperatorSaveResult add(const QString &login, const QString &password = "pw")
    {
        OperatorInput in;
        in.login = login;
        in.name = login + "名";
        in.password = password;
        in.newPassword = password;
        return SaveOperator(DM->mysqlqryh1, in);
    }
    // The blanks around the name are deliberate: addAndModify expects it stored without them.
    OperatorSaveResult modify(const QString &id, const QString &login, const QString &oldPw, const QString &newPw)
    {
        OperatorInput in;
        in.mode = 2;
        in.id = id;
        in.login = login;
        in.name = " 新名 ";
        in.password = oldPw;
        in.newPassword = newPw;
        return SaveOperator(DM->mysqlqryh1, in);
    }
    QString pwdOf(const QString &id) { return db_->value("select PWD from bm_czy where CZYID='" + id + "'"); }
    // findChild gives null for an unknown object name, so renaming a widget in a form breaks these
    // tests at the point of use.
    template <typename T>
    static T *child(QWidget *form, const char *name) { return form->findChild<T *>(name); }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Host, port and database name must be in the globals before the data module is made and
        // connected.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        QVERIFY(CheckDatabaseStructure());  // the password column as the start-up leaves it
    }

    // Qt Test runs this before every test function and every data row. With bm_czy empty, the
    // first operator a test adds gets the administrator's code.
    void init()
    {
        db_->exec("delete from bm_czy; delete from bm_czyqx; delete from bm_jsqx; delete from bdc_pjdt;");
        // Set back each time because administratorIsProtected logs in as someone else.
        OperatorId = admin;
    }

    void addAndModify()
    {
        ui::ScriptedMessages boxes;
        OperatorSaveResult r = add("admin", "secret");
        QVERIFY(r.saved);
        QCOMPARE(r.savedId, admin);  // the first operator is the built-in administrator
        QVERIFY(IsPasswordHash(pwdOf(admin)));
        QVERIFY(CheckPassword("secret", pwdOf(admin)));
        // The second operator gets the next number after the administrator.
        QCOMPARE(add("li").savedId, QString::number(admin.toLongLong() + 1));
        // Login names are compared without surrounding blanks, so " li " collides with "li".
        QCOMPARE(add(" li ").message, QStringLiteral("此登录名已经存在,请确认！"));

        const QString li = QString::number(admin.toLongLong() + 1);
        // One's own login name may stay; another's may not be taken.
        QVERIFY(modify(li, "li", "", "").saved);
        // The refusal comes back in the result and not as a box; the check at the end that no box
        // appeared relies on this.
        QCOMPARE(modify(li, "admin", "", "").message, QStringLiteral("此登录名已经存在,请确认！"));
        QCOMPARE(db_->value("select CZYNAME from bm_czy where CZYID='" + li + "'"), QStringLiteral("新名"));
        // An empty new password keeps the stored one; a new one needs the old.
        const QString before = pwdOf(li);
        // "x" is not the old password, yet the save succeeds: the old one is not checked when no
        // new one is given.
        QVERIFY(modify(li, "li", "x", "").saved);
        QCOMPARE(pwdOf(li), before);
        QCOMPARE(modify(li, "li", "wrong", "new").message, QStringLiteral("原密码输入错误，请重新输入！"));
        QCOMPARE(pwdOf(li), before);
        // Both passwords lose their blanks: " pw " matches the stored "pw", and " new " is stored
        // as "new".
        QVERIFY(modify(li, "li", " pw ", " new ").saved);
        QVERIFY(CheckPassword("new", pwdOf(li)));
        QVERIFY(boxes.shown().isEmpty());
    }

    void codesCountAsNumbers()
    {
        // Taken as text, "9" is the largest and the next code "10" is taken.
        db_->exec("insert into bm_czy(CZYID,PWD,CZYNAME,CZYDLM) values('9','','a','a'),('10','','b','b')");
        // The largest code as a number is 10, so the next is 11.
        QCOMPARE(add("c").savedId, QStringLiteral("11"));
    }

    // Apart from the fault a row is named for, its input passes the checks that come before. The
    // column enabled is the index set in cbb_QYBJ; 0 stands for disabled, and 2 counts as no
    // choice.
    void dialogChecks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("boxes");  // login, name, password, confirmation
        QTest::addColumn<int>("enabled");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no login") << 1 << QStringList{"", "n", "a", "a"} << 1 << "请输入登陆名！" << "edt_dlm";
        QTest::newRow("blank name") << 1 << QStringList{"x", "  ", "a", "a"} << 1 << "请输入用户名！" << "edt_name";
        QTest::newRow("passwords differ") << 1 << QStringList{"x", "n", "a", "b"} << 1 << "密码不一致请重新输入"
                                          << "edt_MM";
        // A single blank counts as empty, so the message is about the empty password and not about
        // two boxes that differ.
        QTest::newRow("empty password") << 1 << QStringList{"x", "n", " ", ""} << 1 << "新密码不能为空！" << "edt_MM";
        QTest::newRow("no flag") << 1 << QStringList{"x", "n", "a", "a"} << 2 << "请选择启用标记！" << "edt_dlm";
        // The passwords differ here too, but the message is the one for the missing flag: in mode
        // 2 the comparison is skipped.
        QTest::newRow("modify: boxes need not match") << 2 << QStringList{"x", "n", "a", "b"} << 2
                                                      << "请选择启用标记！" << "edt_dlm";
    }
    void dialogChecks()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, boxes);
        QFETCH(int, enabled);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ui::ScriptedMessages shown;
        TFrmXTWH_XZCZY dialog;
        dialog.SetMode(mode);
        dialog.show();
        const char *names[] = {"edt_dlm", "edt_name", "edt_MM", "edt_QRMM"};
        // Filled after show(), so the row's values stand whatever showing the dialog put into the
        // boxes.
        for (int i = 0; i < 4; ++i)
            child<QLineEdit>(&dialog, names[i])->setText(boxes[i]);
        child<QComboBox>(&dialog, "cbb_QYBJ")->setCurrentIndex(enabled);
        dialog.btn1Click();
        // Comparing the whole list also proves that checking stops at the first fault, with one
        // message.
        QCOMPARE(shown.texts(), QStringList{message});
        // focusWidget() tells which child last took the focus within the dialog, even if its
        // window is not the active one.
        QCOMPARE(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), focus);
        QVERIFY(dialog.isVisible());
        // A refused input must leave the dialog open and the table empty.
        QCOMPARE(db_->count("select count(*) from bm_czy"), 0);
    }

    void dialogModifyFillsAndSaves()
    {
        ui::ScriptedMessages shown;
        QVERIFY(add("admin").saved);
        QVERIFY(add("wang").saved);
        const QString wang = QString::number(admin.toLongLong() + 1);
        TFrmXTWH_XZCZY dialog;
        dialog.SetMode(2);
        // The flag arrives as its display text; "不启用" must select index 0.
        dialog.SetOperator(wang, "wang", "王", "不启用");
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("修改操作员信息"));
        QCOMPARE(child<QLineEdit>(&dialog, "edt_dlm")->text(), QStringLiteral("wang"));
        QCOMPARE(child<QComboBox>(&dialog, "cbb_QYBJ")->currentIndex(), 0);
        QVERIFY(child<QLineEdit>(&dialog, "edt_MM")->text().isEmpty());
        child<QComboBox>(&dialog, "cbb_QYBJ")->setCurrentIndex(0);
        // The password boxes are left empty, which keeps the stored "pw", as checked at the end.
        dialog.btn1Click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.SavedOperatorId, wang);
        // A disabled operator stays listed and can be enabled again.
        QCOMPARE(db_->value("select QYBJ from bm_czy where CZYID='" + wang + "'"), QStringLiteral("0"));
        QVERIFY(CheckPassword("pw", pwdOf(wang)));
    }

    void administratorIsProtected()
    {
        ui::ScriptedMessages boxes;
        QVERIFY(add("admin").saved);
        QVERIFY(add("li").saved);
        // Gives the window a role to offer, so the empty assigned list below shows that the moves
        // were refused and not that there was nothing to move.
        db_->exec("insert into bm_jsqx(JSBM,XH,JSMC,CDBM,QYBJ) values(5,1,'开票',1000,1)");
        // Logs in as the second operator; the administrator's record is then someone else's.
        OperatorId = QString::number(admin.toLongLong() + 1);
        TFrmXTWH_CZYGL window;
        window.show();
        QVERIFY(window.SelectOperator(admin));
        window.btn5Click();
        window.btn4Click();
        window.btn_TClick();
        window.btn_ToClick();
        // The texts follow the order of the clicks: change, delete, assign one role, assign all
        // roles.
        QCOMPARE(boxes.texts(), (QStringList{"超级用户只允许自己查看或者变更信息！", "超级用户不允许删除！",
                                             "超级用户不允许分配权限！", "超级用户不允许分配权限！"}));
        QCOMPARE(window.Assigned().size(), 0);
        QCOMPARE(db_->count("select count(*) from bm_czy"), 2);
    }

    void deleteRefusedWhileStockIssued()
    {
        ui::ScriptedMessages boxes;
        QVERIFY(add("admin").saved);
        QVERIFY(add("li").saved);
        const QString li = QString::number(admin.toLongLong() + 1);
        // Two rows hang on the operator: an assigned role, which does not prevent the delete, and
        // a bdc_pjdt row naming the operator in KPYBM, which does.
        db_->exec("insert into bm_czyqx(CZYID,XH,JSBM) values('" + li + "',1,5);"
                  "insert into bdc_pjdt(PJLX,PJBM,ZGBM,QSHM,KPYBM,DQSYHM,PJSL,ZZHM,ZZSYBJ) "
                  "values(1,1,1,1," + li + ",100,100,100,0)");
        TFrmXTWH_CZYGL window;
        window.show();
        QVERIFY(window.SelectOperator(li));
        // Queued before the click, because the question is asked and answered inside btn4Click.
        boxes.answer(ui::Answer::Yes);
        window.btn4Click();
        // The refusal comes after the user has confirmed, so both texts appear in this order.
        QCOMPARE(boxes.texts(), (QStringList{"是否确认删除？", "该用户有发放的票据未使用！请先退回再删除！"}));
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("系统询问："));
        // The role row is still there: a refused delete removes nothing.
        QCOMPARE(db_->count("select count(*) from bm_czyqx"), 1);

        db_->exec("delete from bdc_pjdt");
        boxes.clear();
        // With the blocking row gone, the answer alone decides: No keeps both operators, Yes
        // removes one together with the role rows.
        boxes.answer(ui::Answer::No);
        window.btn4Click();
        QCOMPARE(db_->count("select count(*) from bm_czy"), 2);
        boxes.answer(ui::Answer::Yes);
        window.btn4Click();
        QCOMPARE(db_->count("select count(*) from bm_czy"), 1);
        QCOMPARE(db_->count("select count(*) from bm_czyqx"), 0);
    }

    void roleAssignment()
    {
        ui::ScriptedMessages boxes;
        // Roles 5, 6 and 7 have an enabled row and role 8 has none. Role 5 also has a disabled
        // row, yet it is offered, and once, which makes three.
        db_->exec("insert into bm_jsqx(JSBM,XH,JSMC,CDBM,QYBJ) values(5,1,'甲',1000,1),(5,2,'甲',1100,0),"
                  "(6,1,'乙',1000,1),(7,1,'丙',1000,1),(8,1,'停用',1000,0);"
                  "insert into bm_czy(CZYID,PWD,CZYNAME,CZYDLM) values('20','','a','a')");
        TFrmXTWH_CZYGL window;
        window.show();
        QVERIFY(window.SelectOperator("20"));
        window.dbgrdh1CellClick(0);
        QCOMPARE(window.Unassigned().size(), 3);  // the role without an enabled row is not offered
        auto *save = child<QPushButton>(&window, "btn_Save");
        // Save is enabled by a move and disabled again by saving.
        QVERIFY(!save->isEnabled());
        window.btn_ToClick();
        QVERIFY(save->isEnabled());
        window.btn_SaveClick();
        QVERIFY(!save->isEnabled());
        // Assigned roles are numbered from 1 in list order.
        QCOMPARE(db_->value("select group_concat(concat(XH,':',JSBM) order by XH) from bm_czyqx where CZYID='20'"),
                 QStringLiteral("1:5,2:6,3:7"));
        // A role removed and added again gets the number after the largest stored.
        db_->exec("delete from bm_czyqx where JSBM=5");
        // The row was deleted behind the window's back, so the click reloads both lists. Role 5 is
        // now the one unassigned, and the numbers left are 2 and 3; it gets 4, not the free 1.
        window.dbgrdh1CellClick(0);
        child<QTableWidget>(&window, "dbgrdh2")->setCurrentCell(0, 0);
        window.btn_TClick();
        window.btn_SaveClick();
        QCOMPARE(db_->value("select XH from bm_czyqx where CZYID='20' and JSBM=5"), QStringLiteral("4"));
        // Moves that cancel out change nothing; an empty assigned list removes all.
        window.btn_FoClick();
        // Takes back the role btn_FoClick has just removed, so the set saved equals the set stored
        // and three rows remain.
        window.btn_TClick();
        window.btn_SaveClick();
        QCOMPARE(db_->count("select count(*) from bm_czyqx where CZYID='20'"), 3);
        window.btn_FClick();
        window.btn_SaveClick();
        QCOMPARE(db_->count("select count(*) from bm_czyqx where CZYID='20'"), 0);
        QVERIFY(boxes.shown().isEmpty());
    }

    // The last row has blanks around all three entries, so it passes only if the old password, the
    // new one and the confirmation are all trimmed.
    void passwordChange_data()
    {
        QTest::addColumn<QStringList>("boxes");  // old, new, confirmation
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("changed");
        QTest::newRow("wrong old") << QStringList{"bad", "n", "n"} << "旧密码输入错误！" << false;
        QTest::newRow("differ") << QStringList{"pw", "n", "m"} << "新密码与确认密码不一致！" << false;
        QTest::newRow("empty new") << QStringList{"pw", " ", ""} << "新密码不能为空！" << false;
        QTest::newRow("changed") << QStringList{" pw", "n ", " n"} << "密码修改成功！" << true;
    }
    void passwordChange()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        ui::ScriptedMessages shown;
        QVERIFY(add("admin", "pw").saved);
        OperatorLogin = "admin";
        // Made with new because the dialog frees itself on closing; an object on the stack would
        // be destroyed twice.
        frmXTWH_ChangePwd = new TfrmXTWH_ChangePwd;
        // Turns null when the dialog is destroyed, which lets the test look at it after a close.
        QPointer<TfrmXTWH_ChangePwd> dialog = frmXTWH_ChangePwd;
        dialog->show();
        const char *names[] = {"edt1", "edt2", "edt3"};
        for (int i = 0; i < 3; ++i)
            child<QLineEdit>(dialog, names[i])->setText(boxes[i]);
        dialog->btn1Click();
        QCOMPARE(shown.texts(), QStringList{message});
        QCOMPARE(CheckPassword("n", pwdOf(admin)), changed);
        // With the line before, this shows that exactly one of the two passwords fits: the new one
        // after a change, the old one after a refusal.
        QCOMPARE(CheckPassword("pw", pwdOf(admin)), !changed);
        // Deletion on close is a posted event that waits for the event loop; no loop runs here, so
        // it is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(dialog.isNull(), changed);  // closing frees it and clears its global
        QCOMPARE(frmXTWH_ChangePwd == nullptr, changed);
        // Frees the dialog that a refusal left open; after a successful change the pointer is null
        // and this does nothing.
        delete dialog;
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
