/*
 * Runs the template functions, both template windows and the two dialogs against a MySQL test
 * database, and checks results by reading bm_hymb and bdc_xmmbdyb back with plain SQL.
 * initTestCase loads one set of tax kinds, items, formulas and levels that the tests share, while
 * init empties the two template tables before each test. Dialogs are driven through the object
 * names of their widgets and by calling their click handlers directly. ScriptedMessages stands in
 * for the message boxes, so their texts can be compared.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "taxtemplates.h"
#include "testdatabase.h"
#include "tfrmnshdmc.h"
#include "tfrmxtwh_addhysz.h"
#include "tfrmxtwh_sjzd_hy.h"
#include "tfrmxtwh_sjzd_sz.h"

// Withholding templates and their lines, the line dialog's rules, and the view
// of the project templates.
class TestTaxTemplates : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first, while the test database object still exists.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    // The template's lines as one string, fields joined by colons, lines by commas, in numeric XH
    // order. A template without lines compares equal to an empty string. A line with NULL in one
    // of these columns would drop out of the text, because concat turns NULL and group_concat
    // skips it.
    QString lines(qint64 code)
    {
        return db_->value(QString("select group_concat(concat(XH,':',ZSXH,':',FSXH,':',DFJSBJ,':',JSGSBM,':',ZSPMBM,"
                                  "':',SL,':',NSQXBM,':',BL) order by cast(XH as unsigned)) from bm_hymb "
                                  "where MBBM=%1")
                              .arg(code));
    }
    // Inserts a line straight into the table, past the checks of CheckTemplateLine. Equal xh and
    // zsxh make a main tax (formula 0, DFJSBJ 1, FSXH 0); otherwise it is a surcharge with formula
    // 1, DFJSBJ 0 and its own number as FSXH. addLine(code, "2", "1") reads back as
    // 2:1:2:0:1:10001:0.030000:1:1.000000.
    void addLine(qint64 code, const QString &xh, const QString &zsxh, int item = 10001)
    {
        db_->exec(QString("insert into bm_hymb(MBBM,XH,ZSPMBM,YSJCBM,DKDJBJ,SL,JSGSBM,DFJSBJ,ZSXH,FSXH,NSQXBM,BL) "
                          "values(%1,'%2',%5,1,0,0.03,%3,%4,'%6','%7',1,1)")
                      .arg(code)
                      .arg(xh)
                      .arg(xh == zsxh ? 0 : 1)
                      .arg(xh == zsxh ? 1 : 0)
                      .arg(item)
                      .arg(zsxh)
                      .arg(xh == zsxh ? QString("0") : xh));
    }
    // The name is the objectName from the form, and the type must match too, or findChild returns
    // null. Renaming a control in the form therefore breaks the tests that use it.
    template <typename T>
    static T *child(QWidget *form, const char *name)
    {
        return form->findChild<T *>(name);
    }
    static QStringList items(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out.append(combo->itemText(i));
        return out;
    }
    // A line dialog for the template, shown.
    std::unique_ptr<TFrmXTWH_AddHYSZ> lineDialog(int mode, qint64 code, bool hasLines, const TemplateLine &line = {})
    {
        // FormShow reads the mode, the template and the line during show(), so all three are set
        // before it.
        TemplateLineDialogMode = mode;
        auto dialog = std::make_unique<TFrmXTWH_AddHYSZ>();
        // The unique_ptr owns the dialog. With the attribute left on, accept() after a successful
        // save would have the dialog delete itself as well.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->SetTemplate(QString::number(code), "建筑代征", hasLines);
        dialog->SetLine(line);
        dialog->show();
        return dialog;
    }
    // setCurrentIndex emits currentIndexChanged as a user's pick does, so the dialog's own
    // handlers run. Picking the entry that is already current emits nothing. A text that is not
    // found fails the test but returns only from this helper.
    static void choose(QWidget *dialog, const char *combo, const QString &text)
    {
        QComboBox *box = child<QComboBox>(dialog, combo);
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
    }
    // An unknown number gives a line with an empty xh, which FormShow takes as no line to fill in.
    TemplateLine lineOf(qint64 code, const QString &xh)
    {
        for (const TemplateLine &l : LoadTemplateLines(DM->mysqlqryh2, QString::number(code)))
            if (l.xh == xh)
                return l;
        return {};
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The program's connection settings are handed over before ConnectAllServers, so that DM
        // works on the same database that db_ reads back.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Kind 30000 is disabled while its item 30001 is enabled, so that item can only be
        // filtered out through its kind. The formulas cover the main set (0, 5) and the surcharge
        // set (1, 2, 5), plus 12, which belongs to neither and must not be offered.
        db_->exec("delete from bm_zspm; delete from bm_ysjc; delete from bdc_jsgsb; delete from bdc_nsqxb;"
                  "insert into bm_ysjc(YSJCBM,YSJCDM,YSJC) values(1,'1','地方级'),(2,'2','省级');"
                  "insert into bm_zspm(ZSPMBM,ZSPM,SL,NSQXBM,YSJCBM,SZBM,QYBJ) values"
                  "(10000,'营业税',0,1,1,10000,1),(10001,'建筑业',0.03,1,1,10000,1),"
                  "(20000,'城建税',0,1,1,20000,1),(20001,'市区',0.07,1,2,20000,1),"
                  "(30000,'停用税',0,1,1,30000,0),(30001,'停用目',0.01,1,1,30000,1);"
                  "insert into bdc_jsgsb(JSGSBM,JSGS) values(0,'按发票金额'),(1,'按主税'),(2,'按主税依据'),"
                  "(5,'按其他收入'),(12,'按比例');"
                  "insert into bdc_nsqxb(NSQXBM,NSQX,NSBJ,NSQXR,QXXZ) values(1,'按次','111111111111',15,1)");
    }

    // The shared codes from initTestCase stay; only templates and lines go. Operator 9 is the
    // value templateCodesAndNames expects in CZYBM.
    void init()
    {
        db_->exec("delete from bdc_xmmbdyb; delete from bm_hymb;");
        OperatorId = "9";
    }

    void templateCodesAndNames()
    {
        // The name is stored without its outer spaces, as the next query shows. With the table
        // empty, the codes start at 2000000001 and count up by one.
        QCOMPARE(CreateWithholdingTemplate(DM->mysqlqryh1, " 建筑代征 "), 2000000001);
        QCOMPARE(CreateWithholdingTemplate(DM->mysqlqryh1, "其他"), 2000000002);
        QCOMPARE(db_->value("select concat(XMMB,'/',XMMBBM,'/',XMLBBM,'/',SWJBM,'/',CZYBM,'/',CZRQ) from bdc_xmmbdyb "
                            "where HYBM=2000000001"),
                 QString("建筑代征/0/0/0/9/%1").arg(QDate::currentDate().toString("yyyyMMdd")));

        // The name dialog: an empty name is refused; OK leaves it open.
        ui::ScriptedMessages boxes;
        TFrmXTWH_SJZD_HY window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // The OK handler reaches the template window through this global, to reload it and select
        // the saved row. Without it, mode 1 would still create the template but mode 2 would do
        // nothing.
        FrmXTWH_SJZD_HY = &window;
        window.show();
        TemplateNameDialogMode = 1;
        TFrmNSHDMC dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("新增行业模板名称"));
        dialog.btn_okClick();
        QCOMPARE(boxes.texts(), QStringList{"行业模板名称不能为空！"});
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("系统提示"));
        QCOMPARE(db_->count("select count(*) from bdc_xmmbdyb"), 2);
        child<QLineEdit>(&dialog, "edt1")->setText("新模板");
        dialog.btn_okClick();
        // The handler has reloaded the window, found the new row by its name and loaded its lines,
        // of which a new template has none.
        QCOMPARE(window.CurrentTemplate().code, QStringLiteral("2000000003"));
        QVERIFY(window.Lines().isEmpty());
        QVERIFY(dialog.isVisible());

        TemplateNameDialogMode = 2;
        // Title and button text are set in FormShow, so the dialog has to be shown again to take
        // on the new mode.
        dialog.hide();
        dialog.show();
        child<QLineEdit>(&dialog, "edt1")->setText("改名");
        dialog.btn_okClick();
        QCOMPARE(db_->value("select XMMB from bdc_xmmbdyb where HYBM=2000000003"), QStringLiteral("改名"));
        QCOMPARE(window.CurrentTemplate().name, QStringLiteral("改名"));
        // The window lives on this stack frame, so the global is emptied before it goes.
        FrmXTWH_SJZD_HY = nullptr;
    }

    // A template without lines leaves no choice of mark or number: the dialog fixes both to main
    // tax 1. Saving is then tried without a rate and again with one.
    void firstLineIsMainTaxOne()
    {
        const qint64 code = CreateWithholdingTemplate(DM->mysqlqryh1, "t");
        ui::ScriptedMessages boxes;
        auto dialog = lineDialog(1, code, false);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("添加行业模板明细"));
        QComboBox *mark = child<QComboBox>(dialog.get(), "cbb_ZSZBJ");
        QComboBox *mainNo = child<QComboBox>(dialog.get(), "cbb_ZSXH");
        QCOMPARE(mark->currentText(), QStringLiteral("主税"));
        QVERIFY(!mark->isEnabled() && !mainNo->isEnabled());
        QCOMPARE(mainNo->currentText(), QStringLiteral("1"));
        // Codes 0 and 5, with the first one chosen in advance.
        QCOMPARE(items(child<QComboBox>(dialog.get(), "cbb_JSGS")), (QStringList{"按发票金额", "按其他收入"}));
        QCOMPARE(child<QComboBox>(dialog.get(), "cbb_JSGS")->currentIndex(), 0);
        // only enabled tax kinds, and the items of enabled kinds
        QCOMPARE(items(child<QComboBox>(dialog.get(), "cbb_SZMC")), (QStringList{"营业税", "城建税"}));
        QCOMPARE(items(child<QComboBox>(dialog.get(), "cbb_SMMC")), (QStringList{"建筑业", "市区"}));

        choose(dialog.get(), "cbb_SZMC", "营业税");
        QCOMPARE(items(child<QComboBox>(dialog.get(), "cbb_SMMC")), QStringList{"建筑业"});
        choose(dialog.get(), "cbb_SMMC", "建筑业");
        // Choosing the item fills in its rate and level. The 0.03 of the fixture comes back with
        // the six decimals of the column.
        QCOMPARE(child<QLineEdit>(dialog.get(), "edt_SL")->text(), QStringLiteral("0.030000"));
        QCOMPARE(child<QLineEdit>(dialog.get(), "edt_YSJCMC")->text(), QStringLiteral("地方级"));
        child<QLineEdit>(dialog.get(), "edt_SL")->clear();
        dialog->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{"税率不允许为空！"});
        // QWidget::focusWidget remembers the last child given focus, so this holds even if the
        // test window is not the active one.
        QCOMPARE(dialog->focusWidget()->objectName(), QStringLiteral("edt_SL"));
        QCOMPARE(lines(code), QString());
        child<QLineEdit>(dialog.get(), "edt_SL")->setText("0.05");
        dialog->btn1Click();
        // In the order of lines(): XH 1, ZSXH 1, FSXH 0, DFJSBJ 1, formula 0, item 10001. The rate
        // is the typed 0.05, not the item's own 0.03.
        QCOMPARE(lines(code), QStringLiteral("1:1:0:1:0:10001:0.050000:1:1.000000"));
    }

    // Each row leaves one field blank and keeps the others valid, so exactly that check has to
    // answer. The last row leaves nothing blank and expects both texts empty.
    void checks_data()
    {
        QTest::addColumn<QString>("blank");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("control");
        QTest::newRow("kind") << "kind" << "税种名称不允许为空！" << "cbb_SZMC";
        QTest::newRow("item") << "item" << "税目名称不允许为空！" << "cbb_SMMC";
        QTest::newRow("formula") << "formula" << "计算公式不允许为空！" << "cbb_JSGS";
        QTest::newRow("rate") << "rate" << "税率不允许为空！" << "edt_SL";
        // The level's name is what counts here: the row blanks levelName while levelCode stays 2,
        // yet the focus goes to the code field edt_ysjc.
        QTest::newRow("level") << "level" << "预算级次不允许为空！" << "edt_ysjc";
        QTest::newRow("surcharge without main tax") << "main" << "主税序号不允许为空！" << "cbb_ZSXH";
        QTest::newRow("complete") << "" << "" << "";
    }
    void checks()
    {
        QFETCH(QString, blank);
        QFETCH(QString, message);
        QFETCH(QString, control);
        TemplateLineInput in;
        in.templateCode = "2000000001";
        in.kindCode = blank == "kind" ? "" : "20000";
        in.itemCode = blank == "item" ? "" : "20001";
        in.formulaCode = blank == "formula" ? "" : "1";
        // A single space has to count as no rate.
        in.rate = blank == "rate" ? " " : "0.07";
        in.levelCode = "2";
        in.levelName = blank == "level" ? "" : "省级";
        in.main = false;
        in.mainXh = blank == "main" ? "" : "1 建筑业";
        const LineCheck check = CheckTemplateLine(DM->mysqlqryh1, in);
        QCOMPARE(check.message, message);
        QCOMPARE(check.control, control);
    }

    // Follows a surcharge through its life: added to main tax 1, holding that line in place
    // against a change of mark and against deletion, changed itself, and finally deleted ahead of
    // its main tax.
    void surcharges()
    {
        const qint64 code = CreateWithholdingTemplate(DM->mysqlqryh1, "t");
        addLine(code, "1", "1");
        ui::ScriptedMessages boxes;
        {
            auto dialog = lineDialog(1, code, true);
            choose(dialog.get(), "cbb_ZSZBJ", "附加税");
            QComboBox *mainNo = child<QComboBox>(dialog.get(), "cbb_ZSXH");
            QVERIFY(mainNo->isEnabled());
            QCOMPARE(items(mainNo), QStringList{"1 建筑业"});
            QCOMPARE(items(child<QComboBox>(dialog.get(), "cbb_JSGS")), (QStringList{"按主税", "按主税依据", "按其他收入"}));
            // Unlike a main tax, a surcharge gets no formula chosen in advance.
            QCOMPARE(child<QComboBox>(dialog.get(), "cbb_JSGS")->currentIndex(), -1);
            choose(dialog.get(), "cbb_SZMC", "城建税");
            choose(dialog.get(), "cbb_SMMC", "市区");
            choose(dialog.get(), "cbb_JSGS", "按主税");
            // Switching to surcharge leaves the main-tax box without a choice, so mainXh is empty
            // and this is the check that fails.
            dialog->btn1Click();
            QCOMPARE(boxes.texts(), QStringList{"主税序号不允许为空！"});
            mainNo->setCurrentIndex(0);
            dialog->btn1Click();
        }
        // The second line has ZSXH 1, taken from the entry "1 建筑业", and its own number 2 as FSXH.
        // Formula 1 and rate 0.07 come from the choices above.
        QCOMPARE(lines(code), QStringLiteral("1:1:0:1:0:10001:0.030000:1:1.000000,2:1:2:0:1:20001:0.070000:1:1.000000"));

        // A main tax that surcharges point at stays a main tax.
        boxes.clear();
        {
            auto dialog = lineDialog(2, code, true, lineOf(code, "1"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("修改行业模板明细"));
            QCOMPARE(child<QComboBox>(dialog.get(), "cbb_SMMC")->currentText(), QStringLiteral("建筑业"));
            QCOMPARE(child<QComboBox>(dialog.get(), "cbb_ZSXH")->currentText(), QStringLiteral("1"));
            // The warning comes as soon as the mark changes, not on OK. The mark goes back to main
            // tax and the main formulas stay in the list.
            choose(dialog.get(), "cbb_ZSZBJ", "附加税");
            QCOMPARE(boxes.texts(),
                     QStringList{"当前主税存在附加税，请先把附加税的主税是当前税种的附加税先清除掉！"});
            QCOMPARE(child<QComboBox>(dialog.get(), "cbb_ZSZBJ")->currentText(), QStringLiteral("主税"));
            QCOMPARE(child<QComboBox>(dialog.get(), "cbb_JSGS")->currentText(), QStringLiteral("按发票金额"));
        }
        // ...and is not deleted while they do.
        boxes.clear();
        QVERIFY(!DeleteTemplateLine(DM->mysqlqryh1, QString::number(code), "1"));
        QCOMPARE(boxes.texts(), QStringList{"当前主税存在附加税，请先把附加税的主税是当前税种的附加税先清除掉！"});

        // A changed surcharge keeps its own number as surcharge number.
        {
            auto dialog = lineDialog(2, code, true, lineOf(code, "2"));
            QCOMPARE(child<QComboBox>(dialog.get(), "cbb_ZSXH")->currentText(), QStringLiteral("1 建筑业"));
            QCOMPARE(child<QComboBox>(dialog.get(), "cbb_JSGS")->currentText(), QStringLiteral("按主税"));
            // Only formula and rate change, from 1 to 5 and from 0.07 to 0.05; ZSXH 1 and FSXH 2
            // must survive the update.
            choose(dialog.get(), "cbb_JSGS", "按其他收入");
            child<QLineEdit>(dialog.get(), "edt_SL")->setText("0.05");
            dialog->btn1Click();
        }
        QCOMPARE(lines(code), QStringLiteral("1:1:0:1:0:10001:0.030000:1:1.000000,2:1:2:0:5:20001:0.050000:1:1.000000"));
        QVERIFY(DeleteTemplateLine(DM->mysqlqryh1, QString::number(code), "2"));
        QVERIFY(DeleteTemplateLine(DM->mysqlqryh1, QString::number(code), "1"));
        QCOMPARE(lines(code), QString());
    }

    // Compared as texts, "9" would be the largest number and "10" would sort before "2". The next
    // number would then be 10, already taken, and the last line would be 9.
    void lineNumbersCountAsNumbers()
    {
        const qint64 code = CreateWithholdingTemplate(DM->mysqlqryh1, "t");
        for (int i = 1; i <= 10; ++i)
            addLine(code, QString::number(i), "1");
        QCOMPARE(NextTemplateLineNo(DM->mysqlqryh1, QString::number(code)), 11);
        QCOMPARE(LoadTemplateLines(DM->mysqlqryh1, QString::number(code)).last().xh, QStringLiteral("10"));
        QCOMPARE(NextTemplateLineNo(DM->mysqlqryh1, "2000009999"), 1);
    }

    void deletingATemplateTakesItsLines()
    {
        const qint64 keep = CreateWithholdingTemplate(DM->mysqlqryh1, "a");
        const qint64 gone = CreateWithholdingTemplate(DM->mysqlqryh1, "b");
        addLine(keep, "1", "1");
        addLine(gone, "1", "1");
        addLine(gone, "2", "1");
        // A project template has HYBM 0, which an empty code read as a number would match.
        // Deleting with an empty code must therefore leave all three rows: the two withholding
        // templates and this one.
        db_->exec("insert into bdc_xmmbdyb(SWJBM,XMLBBM,HYBM,XMMBBM,XMMB,CZRQ,CZYBM,QYBJ) "
                  "values(0,0,0,1060000004,'项目',20200101,1,1)");
        QVERIFY(!DeleteWithholdingTemplate(DM->mysqlqryh1, ""));  // no code: nothing at all
        QCOMPARE(db_->count("select count(*) from bdc_xmmbdyb"), 3);
        QVERIFY(DeleteWithholdingTemplate(DM->mysqlqryh1, QString::number(gone)));
        QCOMPARE(db_->count("select count(*) from bdc_xmmbdyb"), 2);
        QCOMPARE(db_->count(QString("select count(*) from bm_hymb where MBBM=%1").arg(gone)), 0);
        QCOMPARE(db_->count(QString("select count(*) from bm_hymb where MBBM=%1").arg(keep)), 1);
    }

    void templateWindow()
    {
        const qint64 first = CreateWithholdingTemplate(DM->mysqlqryh1, "a");
        const qint64 second = CreateWithholdingTemplate(DM->mysqlqryh1, "b");
        addLine(first, "1", "1");
        addLine(second, "1", "1");
        addLine(second, "2", "1", 20001);
        ui::ScriptedMessages boxes;
        TFrmXTWH_SJZD_HY window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QCOMPARE(window.Templates().size(), 2);
        // The window opens with the first template selected, which has one line.
        QCOMPARE(window.Lines().size(), 1);
        window.dbgrdh2CellClick(1);
        QTableWidget *lines = child<QTableWidget>(&window, "dbgrdh1");
        QCOMPARE(lines->rowCount(), 2);
        // Cells are addressed by column index: 1 is the tax kind, 4 the formula and 6 the mark. A
        // new or moved grid column shifts these numbers.
        QCOMPARE(lines->item(0, 6)->text() + lines->item(1, 6)->text(), QStringLiteral("主税附加税"));
        QCOMPARE(lines->item(1, 1)->text() + lines->item(1, 4)->text(), QStringLiteral("城建税按主税"));
        // Deleting a line never asks.
        lines->setCurrentCell(1, 0);
        window.btn3Click();
        QCOMPARE(window.Lines().size(), 1);
        QVERIFY(boxes.shown().isEmpty());
        // Once the selected template is gone, the window falls back to the remaining one and shows
        // its line.
        window.btn_DelClick();
        QCOMPARE(db_->count(QString("select count(*) from bm_hymb where MBBM=%1").arg(second)), 0);
        QCOMPARE(window.Templates().size(), 1);
        QCOMPARE(window.CurrentTemplate().code, QString::number(first));
        QCOMPARE(window.Lines().size(), 1);
    }

    void projectTemplateView()
    {
        // The third template has QYBJ 0, so two of the three are listed.
        db_->exec("insert into bdc_xmmbdyb(SWJBM,XMLBBM,HYBM,XMMBBM,XMMB,CZRQ,CZYBM,QYBJ) values"
                  "(0,0,0,1060000001,'房产',20200101,1,1),(0,0,0,1060000004,'建安',20200101,1,1),"
                  "(0,0,0,1060000009,'停用',20200101,1,0)");
        for (int i = 1; i <= 10; ++i)
            addLine(1060000004, QString::number(i), "1");
        db_->exec("update bm_hymb set QYBJ=0 where XH='3';"
                  "update bm_hymb set ZSPMBM=30001 where XH='4'");  // an item of a disabled kind
        addLine(1060000001, "1", "1", 20001);
        TFrmXTWH_SJZD_SZ view;
        view.setAttribute(Qt::WA_DeleteOnClose, false);
        view.show();
        QCOMPARE(view.windowTitle(), QStringLiteral("项目税种信息"));
        QCOMPARE(view.Templates().size(), 2);
        QStringList numbers;
        for (const TemplateLine &l : view.Lines())
            numbers.append(l.xh);
        QCOMPARE(numbers, (QStringList{"1", "2", "5", "6", "7", "8", "9", "10"}));
        const TemplateLine first = view.Lines().first();
        QCOMPARE(first.kindName + first.itemName + first.levelName + first.periodName + first.formulaName,
                 QStringLiteral("营业税建筑业地方级按次按发票金额"));
        // Row 0 is 1060000001, whose only line has item 20001.
        view.dbgrdh2CellClick(0);
        QCOMPARE(view.Lines().size(), 1);
        QCOMPARE(view.Lines().first().itemName, QStringLiteral("市区"));
    }
};

// Creates the application object that the windows need. The moc output is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTaxTemplates)
#include "tst_taxtemplates.moc"
