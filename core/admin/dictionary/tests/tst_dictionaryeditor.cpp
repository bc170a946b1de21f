/*
 * Drives the dictionary editor through its own handlers and compares the grid, the message boxes
 * and the database afterwards. The connection and the shared pick list are set up once; before
 * each test the tables that several tests fill are emptied, while the other code tables are
 * cleared by the fixture that uses them. Message boxes get their answers from a script, and
 * answers for windows that wait are queued before the call that opens them.
 */
#include <QtTest>

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "adminforms.h"
#include "datadictionary.h"
#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "testdatabase.h"
#include "tfrmpopup.h"
#include "tfrmxtwh_sjzd_xmzt.h"

// The data dictionary editor: the code-table kinds, the bank accounts, the
// operator's print styles and the print styles with their editor.
class TestDictionaryEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it: the data module is gone before the test
    // database is.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    // A fresh editor of a kind, shown.
    std::unique_ptr<TFrmXTWH_SJZD_XMZT> open(int kind)
    {
        // The form takes its kind from this global, so it must be set before the form is created
        // and shown.
        DictionaryKind = kind;
        auto form = std::make_unique<TFrmXTWH_SJZD_XMZT>();
        // The unique_ptr owns the form; if closing also deleted it, it would be freed twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return form;
    }
    // A cell without an item reads as empty text, so a missing item fails a comparison and does
    // not crash the test.
    static QString cell(TFrmXTWH_SJZD_XMZT &form, int row, int column)
    {
        const QTableWidgetItem *item = form.Grid()->item(row, column);
        return item ? item->text() : QString();
    }
    static QStringList titles(TFrmXTWH_SJZD_XMZT &form)
    {
        QStringList out;
        for (int c = 0; c < form.Grid()->columnCount(); ++c)
            out.append(form.Grid()->horizontalHeaderItem(c)->text());
        return out;
    }
    static QPushButton *button(TFrmXTWH_SJZD_XMZT &form, const char *name)
    {
        return form.findChild<QPushButton *>(name);
    }
    // Picks a row of the shared pick list once it waits.
    static void pickRow(int row)
    {
        // The timer fires once an event loop runs, which is the one the pick list waits in.
        // pickRow must therefore be called before the handler that opens the list. With frmPopup
        // as context, the call is dropped if the list is deleted first.
        QTimer::singleShot(0, frmPopup, [row] {
            QVERIFY(frmPopup->Waiting());
            frmPopup->SetCurrentRow(row);
            frmPopup->Pick();
        });
    }

private slots:
    void initTestCase()
    {
        // The order matters: the program directory has to exist before the connection settings are
        // exported, and the settings before the data module connects.
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        frmPopup = new TfrmPopup;
    }

    void cleanupTestCase()
    {
        delete frmPopup;
    }

    void init()
    {
        // The bank account, print style, stock and form tables are shared by several tests, so
        // what one test leaves would change the row counts of the next.
        db_->exec("delete from bdc_qyyhzh; delete from bdc_swdjzb; delete from bm_dysy; delete from bm_czydygsdyb;"
                  "delete from bdc_pjdt; delete from bm_pjbm; delete from bm_pzzgb;");
    }

    void codeTables_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<int>("rows");
        // The second state has QYBJ 0 and must not be listed, hence one row.
        QTest::newRow("project states")
            << 1 << "delete from bm_xmzt; insert into bm_xmzt(XMZTBM,XMZTDM,XMZT,QYBJ) values(1,'01','在建',1),(2,'02','停建',0)"
            << "项目状态信息" << QStringList{"项目状态编码", "项目状态代码", "项目状态"}
            << QStringList{"1", "01", "在建"} << 1;
        // The second use points to class 9, which does not exist. It must still be listed, with an
        // empty class, so two rows are expected.
        QTest::newRow("uses with their class")
            << 2
            << "delete from bm_xmyt; delete from bm_xmlb; insert into bm_xmlb(XMLBBM,XMLBDM,XMLB) values(3,'L3','住宅');"
               "insert into bm_xmyt(XMYTBM,XMYTDM,XMYT,XMLBBM,QYBJ) values(1,'Y1','自住',3,1),(2,'Y2','无类',9,1)"
            << "项目用途信息" << QStringList{"项目用途编码", "项目用途代码", "项目用途", "项目类别"}
            << QStringList{"1", "Y1", "自住", "L3"} << 2;
        // The rate inserted as 0.03 is expected as "0.030000", the text the database returns for
        // that column.
        QTest::newRow("levy items with their level")
            << 7
            << "delete from bm_zspm; delete from bm_ysjc; insert into bm_ysjc(YSJCBM,YSJCDM,YSJC) values(1,'1','地方级');"
               "insert into bm_zspm(ZSPMBM,ZSPM,SL,NSQXBM,YSJCBM,SZBM,QYBJ) values(10001,'建筑业',0.03,1,1,10000,1),"
               "(10002,'停用',0.05,1,1,10000,0)"
            << "征收品目信息" << QStringList{"征收品目编码", "征收品目", "税率", "预算级次编码"}
            << QStringList{"10001", "建筑业", "0.030000", "地方级"} << 1;
        // Of three series one remains: the second belongs to a disabled form kind, and the third
        // is disabled itself.
        QTest::newRow("series of enabled form kinds")
            << 9
            << "delete from bm_bm; insert into bm_bm(PJLXBM,PJLXMC) values(1,'发票');"
               "insert into bm_pjbm(PJLX,PJBM,PJMC,QYBJ) values(1,5,'建安发票',1),(1,6,'停用',0);"
               "insert into bm_pzzgb(PJLXBM,PJBM,PJZGBM,PJZGMC,PJDM,QYBJ) values(1,5,1,'甲','D1',1),(1,6,1,'乙','D2',1),"
               "(1,5,2,'丙','D3',0)"
            << "票证字轨信息" << QStringList{"票据类型", "票据名称", "票据字轨名称", "票据代码"}
            << QStringList{"发票", "建安发票", "甲", "D1"} << 1;
        QTest::newRow("store houses: own label")
            << 8 << "delete from bm_ckbm; insert into bm_ckbm(CKBM,CKMC,ZCKBJ,QYBJ) values(1,'总库',1,1)"
            << "仓库信息" << QStringList{"仓库编码", "仓库名称", "总仓库标记"} << QStringList{"1", "总库", "1"} << 1;
    }
    void codeTables()
    {
        QFETCH(int, kind);
        QFETCH(QString, fixture);
        QFETCH(QString, caption);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, firstRow);
        QFETCH(int, rows);
        db_->exec(fixture);
        // Created before the form, so that a box shown while the form opens is caught as well and
        // the check at the end covers the whole test.
        ui::ScriptedMessages boxes;
        auto form = open(kind);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(titles(*form), columns);
        QCOMPARE(form->Grid()->rowCount(), rows);
        for (int c = 0; c < firstRow.size(); ++c)
            QCOMPARE(cell(*form, 0, c), firstRow[c]);
        QCOMPARE(form->FooterText(0), QStringLiteral("合计"));
        QVERIFY(!button(*form, "btn_Add")->isVisible());
        QVERIFY(!(form->Grid()->item(0, 0)->flags() & Qt::ItemIsEditable));
        // A menu item chosen while the window is open does not change it.
        DictionaryKind = 16;
        // A second FormShow stands for the window being shown again after the global has changed.
        form->FormShow();
        QCOMPARE(form->Kind(), kind);
        QVERIFY(boxes.shown().isEmpty());
    }

    void bankAccounts()
    {
        db_->exec("insert into bdc_swdjzb(QYNM,NSRSBH,QYID,QYMC,DJZCLXBM,CZFPBM,SWBMBM) values"
                  "('E1','N1','A001','甲公司',1,1,1),('E2','N2','A002','乙公司',1,1,1);"
                  "insert into bdc_qyyhzh(QYNM,XH,YHMC,YHZH) values('E1',1,'工行','111'),('GONE',1,'建行','222')");
        ui::ScriptedMessages boxes;
        auto form = open(6);
        QCOMPARE(form->Rows().size(), 1);  // the account of a missing enterprise is not listed
        QCOMPARE(button(*form, "btn_XG")->text(), QStringLiteral("保存(&S)"));

        // Two accounts added for one enterprise get consecutive numbers at save.
        form->btn_AddClick();
        form->btn_AddClick();
        // Columns 0, 2 and 3 joined: the first enterprise's QYID, the default bank name and the
        // default account number "0".
        QCOMPARE(cell(*form, 1, 0) + cell(*form, 1, 2) + cell(*form, 1, 3), QStringLiteral("A001银行名称0"));
        QVERIFY(!(form->Grid()->item(1, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(form->Grid()->item(1, 3)->flags() & Qt::ItemIsEditable);
        // Leading zeros and a letter check that the account number is kept as text. Row 2 is the
        // second added account and stays with enterprise E1.
        form->Grid()->item(2, 3)->setText("007A");
        form->Grid()->item(0, 2)->setText("工商银行");
        // The enterprise of an added account comes from its pick list.
        pickRow(1);
        form->dbgrdh1EditButtonClick(1, 0);
        QCOMPARE(form->Rows()[1].value("QYNM"), QStringLiteral("E2"));
        QCOMPARE(cell(*form, 1, 1), QStringLiteral("乙公司"));
        // No pick is queued here, so the handler has to return without opening the list.
        form->dbgrdh1EditButtonClick(0, 0);  // a stored account keeps its enterprise
        form->btn_XGClick();
        // Row 0 is updated under its old number 1. Row 2 is added to E1, which has account 1, and
        // gets 2. Row 1 was moved to E2, which has none, and gets 1.
        QCOMPARE(db_->value("select group_concat(concat(QYNM,':',XH,':',YHMC,':',YHZH) order by QYNM,XH) "
                            "from bdc_qyyhzh where QYNM<>'GONE'"),
                 QStringLiteral("E1:1:工商银行:111,E1:2:银行名称:007A,E2:1:银行名称:0"));
        for (const DictionaryRow &row : form->Rows())
            QVERIFY(row.stored);
        // Saved again, nothing is added twice.
        form->btn_XGClick();
        // The three accounts of the list and the one of the missing enterprise.
        QCOMPARE(db_->count("select count(*) from bdc_qyyhzh"), 4);

        // Delete: No keeps the account, Yes deletes it at once.
        form->Grid()->setCurrentCell(0, 2);
        boxes.answer(ui::Answer::No);
        form->btn_DelClick();
        QCOMPARE(db_->count("select count(*) from bdc_qyyhzh where QYNM='E1' and XH=1"), 1);
        boxes.answer(ui::Answer::Yes);
        form->Grid()->setCurrentCell(0, 2);
        form->btn_DelClick();
        QCOMPARE(db_->count("select count(*) from bdc_qyyhzh where QYNM='E1' and XH=1"), 0);
        QCOMPARE(form->Rows().size(), 2);
        QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("您要删除当前帐号信息吗？")));
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("系统询问："));
    }

    // init has emptied the enterprise table, so FirstEnterpriseForAccount finds nothing and no row
    // may be added.
    void noEnterpriseNoAccount()
    {
        auto form = open(6);
        form->btn_AddClick();
        QCOMPARE(form->Rows().size(), 0);
    }

    void printStyles()
    {
        db_->exec("insert into bm_dysy(DYSYBM,DYSY,DYSYMS,DYSYNR,QYBJ) values(1,'甲式','一','<Papers/>',1),"
                  "(2,'乙式','二','',1),(3,'旧式','三','',0);"
                  "insert into bm_czydygsdyb(CZYBM,PJLXBM,PJBM,PJZGBM,DYSYBM) values(7,1,5,1,2)");
        ui::ScriptedMessages boxes;
        auto form = open(16);
        QCOMPARE(form->Rows().size(), 2);  // the disabled style is not listed
        QCOMPARE(button(*form, "btn2")->text(), QStringLiteral("编辑样式"));
        QVERIFY(!(form->Grid()->item(0, 0)->flags() & Qt::ItemIsEditable));

        // A new code already stored, also a disabled one, blocks the whole save.
        form->Grid()->item(0, 1)->setText("改名");
        form->btn_AddClick();
        QVERIFY(form->Grid()->item(2, 0)->flags() & Qt::ItemIsEditable);
        // Code 2 is in the list and code 3 is disabled and not shown; both have a record in the
        // table and count as taken.
        for (const QString code : {"2", "3"}) {
            form->Grid()->item(2, 0)->setText(code);
            boxes.clear();
            form->btn_XGClick();
            QCOMPARE(boxes.texts(), QStringList{"打印样式编码出现重复，请修改！"});
            // The renaming of style 1 runs before the new code is checked, so the old name here
            // shows that the update was rolled back.
            QCOMPARE(db_->value("select DYSY from bm_dysy where DYSYBM=1"), QStringLiteral("甲式"));
            QCOMPARE(db_->count("select count(*) from bm_dysy"), 3);
        }
        form->Grid()->item(2, 0)->setText("4");
        boxes.clear();
        form->btn_XGClick();
        QVERIFY(boxes.shown().isEmpty());
        // The name was left blank and gets its default; the description stays empty, which leaves
        // nothing between the two slashes.
        QCOMPARE(db_->value("select concat(DYSY,'/',DYSYMS,'/',QYBJ) from bm_dysy where DYSYBM=4"),
                 QStringLiteral("打印式样//1"));
        QCOMPARE(db_->value("select DYSY from bm_dysy where DYSYBM=1"), QStringLiteral("改名"));

        // A stored style deleted from the list is disabled at save; its
        // assignments stay.
        form->Grid()->setCurrentCell(1, 1);
        boxes.answer(ui::Answer::Yes);
        form->btn_DelClick();
        QCOMPARE(boxes.texts(), QStringList{"您要删除当前打印式样吗？"});
        // Deleting a stored style only takes it off the list; the table changes with the save
        // below.
        QCOMPARE(db_->value("select QYBJ from bm_dysy where DYSYBM=2"), QStringLiteral("1"));
        form->btn_XGClick();
        QCOMPARE(db_->value("select QYBJ from bm_dysy where DYSYBM=2"), QStringLiteral("0"));
        QCOMPARE(db_->count("select count(*) from bm_czydygsdyb where DYSYBM=2"), 1);
        // Four records exist by now; 2 and 3 are disabled, which leaves 1 and 4.
        QCOMPARE(LoadDictionaryRows(DM->mysqlqryh2, 16).size(), 2);
    }

    void styleEditorThroughItsOpener()
    {
        db_->exec("insert into bm_dysy(DYSYBM,DYSY,DYSYMS,DYSYNR) values(1,'甲式','一','<Papers>x</Papers>')");
        ui::ScriptedMessages boxes;
        auto form = open(16);
        // No opener is registered for the style editor yet, so the click must report this with a
        // message.
        form->btn2Click();
        QCOMPARE(boxes.texts(), QStringList{FormNotAvailableText("TfrmSetStyle", "编辑样式")});

        // A QPointer turns null when its dialog is deleted, which the last check of this test
        // relies on.
        QPointer<QDialog> editor;
        QString styleText, rowCode;
        RegisterFormOpener("TfrmSetStyle",
                           FormOpener{[&]() -> QWidget * { return editor.data(); },
                                      [&](QWidget *owner) -> QWidget * {
                                          editor = new QDialog(owner);
                                          // Runs inside the dialog's own event loop, reads what
                                          // the editor was given and closes it. Without the reject
                                          // the click below would not return.
                                          QTimer::singleShot(0, editor.data(), [&] {
                                              styleText = editor->property("StyleText").toString();
                                              rowCode = DM->mysqlqryh1.FieldByName("DYSYBM").AsString();
                                              editor->reject();
                                          });
                                          return editor;
                                      }});
        form->btn2Click();
        // The opener's functions refer to local variables of this test, so it has to be replaced
        // before they go out of scope.
        RegisterFormOpener("TfrmSetStyle", FormOpener{});
        QCOMPARE(styleText, QStringLiteral("<Papers>x</Papers>"));
        QCOMPARE(rowCode, QStringLiteral("1"));
        QVERIFY(!editor);  // freed after it closed
    }

    void openersForTheMenu()
    {
        RegisterAdminForms();
        for (const char *formClass : {"TFrmXTWH_SJZD_XMZT", "TFrmXTWH_SJZD_HY", "TFrmXTWH_SJZD_SZ"})
            QVERIFY2(FindFormOpener(formClass), formClass);
        const FormOpener *opener = FindFormOpener("TFrmXTWH_SJZD_XMZT");
        QWidget *form = opener->create(nullptr);
        QCOMPARE(opener->instance(), form);
        delete form;
        // The opener only reads the global pointer, so this holds because the form clears that
        // pointer when it is destroyed.
        QVERIFY(!opener->instance());
    }

    void operatorPrintStyles()
    {
        OperatorId = "7";
        OperatorName = "张三";
        ui::ScriptedMessages boxes;
        {
            auto form = open(11);  // no blank-form stock
            QCOMPARE(form->Rows().size(), 0);
            QVERIFY(!button(*form, "btn_XG")->isEnabled());
        }
        // Operator 7 holds two lots of form 5 and one of form 8, which makes two rows because lots
        // of one series are joined. The lot of operator 8 must not appear.
        db_->exec("insert into bm_dysy(DYSYBM,DYSY) values(1,'甲式'),(2,'乙式');"
                  "insert into bm_pjbm(PJLX,PJBM,PJMC) values(1,5,'建安发票'),(2,8,'完税证');"
                  "insert into bm_pzzgb(PJLXBM,PJBM,PJZGBM,PJZGMC) values(1,5,1,'甲'),(2,8,3,'丙');"
                  "insert into bdc_pjdt(PJLX,PJBM,ZGBM,QSHM,KPYBM,DQSYHM,PJSL,ZZHM) values"
                  "(1,5,1,1,7,1,50,50),(1,5,1,51,7,51,50,100),(2,8,3,1,7,1,10,10),(1,5,1,101,8,101,5,105);"
                  "insert into bm_czydygsdyb(CZYBM,PJLXBM,PJBM,PJZGBM,DYSYBM) values(7,1,5,1,1)");
        auto form = open(11);
        QCOMPARE(form->Rows().size(), 2);
        QCOMPARE(form->findChild<QLabel *>("lbl_SM")->text(), QStringLiteral("修改当前操作员：张三的票据打印式样"));
        QCOMPARE(cell(*form, 0, 0) + cell(*form, 0, 1) + cell(*form, 0, 2) + cell(*form, 0, 3),
                 QStringLiteral("发票建安发票甲甲式"));
        // A type other than 1 is labelled as the second sort, and the style cell is empty because
        // nothing is assigned yet.
        QCOMPARE(cell(*form, 1, 0) + cell(*form, 1, 3), QStringLiteral("税票"));
        QCOMPARE(form->FooterText(1), QStringLiteral("2"));

        // Row 1 of the pick list is the second style, so the row then holds style code 2.
        pickRow(1);
        form->dbgrdh1EditButtonClick(0, 3);
        QCOMPARE(cell(*form, 0, 3), QStringLiteral("乙式"));
        boxes.answer(ui::Answer::No);
        form->btn_XGClick();
        // After the answer No the database still has style 1, although the grid already shows the
        // new one.
        QCOMPARE(db_->value("select DYSYBM from bm_czydygsdyb where CZYBM=7 and PJBM=5"), QStringLiteral("1"));
        boxes.answer(ui::Answer::Yes);
        form->btn_XGClick();
        // The first form's record existed and was updated to style 2; the second had none and was
        // inserted with style 0.
        QCOMPARE(db_->value("select group_concat(concat(PJLXBM,':',PJBM,':',PJZGBM,':',DYSYBM,':',QYBJ) "
                            "order by PJLXBM) from bm_czydygsdyb where CZYBM=7"),
                 QStringLiteral("1:5:1:2:1,2:8:3:0:1"));
        QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("是否保存信息？")));
    }
};

QTEST_MAIN(TestDictionaryEditor)
#include "tst_dictionaryeditor.moc"
