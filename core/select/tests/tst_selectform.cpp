/*
 * Runs the selection dialog against a test database, from the field dictionary and the statement
 * built out of it to the stored page layout. A test fills the global SelectParams, creates
 * Frmselect, acts on it through its named controls and model, closes it and reads the choice back
 * from SelectParams.Result. The dialog frees itself by deferred delete, so a test sends those
 * events before it goes on. The tests share the rows inserted in initTestCase and count on them,
 * so a test that adds enterprises removes them again.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "pagesettings.h"
#include "selectlist.h"
#include "testdatabase.h"
#include "texthelpers.h"
#include "tfrmjmpz.h"
#include "tfrmselect.h"

// The field dictionary, the selection dialog and its page settings.
class TestSelectForm : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    // Serves as the program directory for the run; QTemporaryDir removes it when the test object
    // is destroyed.
    QTemporaryDir programDir_;

    // Opens the dialog as a caller does and shows it (without blocking).
    TFrmselect *open(const QString &table, const QString &captions, int count, const QString &fields,
                     const QString &where = QString(), int pageId = 0)
    {
        // SelectParams is global and keeps its values between tests, so the inputs are set here
        // before the dialog is created. Result is left alone, which lets a test check that an old
        // choice survived.
        SelectParams.Title = QStringLiteral("列表");
        SelectParams.TableName = table;
        SelectParams.SearchCaptions = captions;
        SelectParams.SearchCount = count;
        SelectParams.Fields = fields;
        SelectParams.Where = where;
        SelectParams.ShowTempHouse = 0;
        SelectParams.KeepAddButton = 0;
        Frmselect = new TFrmselect;
        // Set between construction and show: a layout stored under this page number is expected in
        // the grid by the time open returns.
        Frmselect->PageId = pageId;
        Frmselect->show();
        return Frmselect;
    }

    void closeAndFree(TFrmselect *form, bool ok)
    {
        if (ok)
            form->btn1Click();
        else
            form->reject();
        // The closed form is only marked for deletion, and no event loop runs here to carry that
        // out. Sending the deferred deletes by hand frees it and lets the check below see
        // Frmselect back at null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(Frmselect == nullptr);
    }

    void search(TFrmselect *form, const QString &caption, const QString &text)
    {
        auto *combo = qobject_cast<QComboBox *>(form->Control("cbb1"));
        // The caption has to be one of those given to open. findText returns -1 for an unknown
        // one, which would leave the combo with no search field.
        combo->setCurrentIndex(combo->findText(caption));
        qobject_cast<QLineEdit *>(form->Control("edt1"))->setText(text);
        form->btnSelectClick();
    }

    // Returns the texts as the grid shows them, so a code with a text comes back as that text.
    // Columns are model columns, counted from 0.
    QStringList column(TFrmselect *form, int col)
    {
        QStringList values;
        // Asking for each row in turn makes the model read the pages it does not have yet.
        for (int r = 0; r < form->Model()->rowCount(); ++r)
            values << form->Model()->index(r, col).data().toString();
        return values;
    }

private slots:
    void initTestCase()
    {
        // The program directory is set before the data module is created and the servers are
        // connected.
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Page settings are stored per operator; the later checks on bm_czxg look for CZY 7.
        OperatorId = QStringLiteral("7");
        // The names are picked for the literal search tests: two share a'b and differ in what
        // follows, and one holds an underscore. MZHBJ is 1 for Q004 and 2 for the others. J1 is of
        // type 1 and built by Q001, J2 of type 2 and built by Q002, so lookups through the links
        // give different texts for the two works.
        db_->exec(QStringLiteral(
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, DZ, CZFPBM, MZHBJ, SWBMBM) values "
            "('Q001', 'N1', 'D1', '北方建设', 1, '一路', 1, 2, 1), ('Q002', 'N2', 'D2', 'a''b%x', 1, '二路', 1, 2, 1),"
            "('Q003', 'N3', 'D3', 'a''bc', 1, '三路', 1, 2, 1), ('Q004', 'N4', 'D4', 'ab_c', 1, NULL, 1, 1, 1);"
            "insert into BM_GCLX (GCLXBM, GCLXDM, GCLX) values (1, '01', '房屋建筑'), (2, '02', '零星工程');"
            "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, JZXMNM_ZBGC,"
            " JZXMNM_SJ, QYNM_SGDW, JSFSBM, CZRQ, CZYBM) values "
            "('J1', '一号楼', 1, 1, '东路', 1, 1, 1, 1, 'J1', 'J1', 'Q001', 1, 20240101, 1),"
            "('J2', '围墙', 1, 1, '西路', 1, 1, 2, 1, 'J2', 'J2', 'Q002', 1, 20240101, 1)"));
    }

    // Every table and search caption the program's forms hand to the dialog
    // resolves to a field, and the key columns are marked.
    void dictionaryServesTheCallers_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::newRow("enterprise name") << "BDC_SWDJZB" << "企业名称" << "BDC_SWDJZB.QYMC";
        QTest::newRow("tax code") << "BDC_SWDJZB" << "地税编码" << "BDC_SWDJZB.QYID";
        QTest::newRow("taxpayer number") << "BDC_SWDJZB" << "纳税人识别号" << "BDC_SWDJZB.NSRSBH";
        QTest::newRow("person number") << "BDC_ZRRXXB" << "证件号" << "BDC_ZRRXXB.ZJH";
        QTest::newRow("person name") << "BDC_ZRRXXB" << "姓名" << "BDC_ZRRXXB.XM";
        QTest::newRow("land") << "BDC_TDDJB" << "土地名称" << "BDC_TDDJB.TDMC";
        QTest::newRow("project") << "BDC_BDCXMDJB" << "不动产项目名称" << "BDC_BDCXMDJB.BDCXMMC";
        QTest::newRow("works") << "BDC_JZXMDJB" << "建筑项目名称" << "BDC_JZXMDJB.JZXMMC";
        // A caption may belong to a linked table. The works row holds just the code GCLXBM, so the
        // field searched is the name in BM_GCLX.
        QTest::newRow("works type") << "BDC_JZXMDJB" << "工程类型" << "BM_GCLX.GCLX";
        QTest::newRow("investment") << "BDC_JSXMDJB" << "建设项目名称" << "BDC_JSXMDJB.JSXMMC";
        QTest::newRow("builder") << "BDC_JSXMDJB" << "建设单位" << "BDC_JSXMDJB.JSDW";
        QTest::newRow("house number") << "BDC_FCDJB" << "房号" << "BDC_FCDJB.FH";
        QTest::newRow("house type") << "BDC_FCDJB" << "房产类型" << "BM_FCLX.FCLX";
        QTest::newRow("house address") << "BDC_FCDJB" << "地址" << "BM_DZ.DZ";
        QTest::newRow("house project") << "BDC_FCDJB" << "不动产项目" << "BDC_BDCXMDJB.BDCXMMC";
        QTest::newRow("invoice kind") << "BM_PJBM" << "票据名称" << "BM_PJBM.PJMC";
        QTest::newRow("levy item") << "BM_ZSPM" << "征收品目编码" << "BM_ZSPM.ZSPMBM";
        // Two captions in one string name no single field, and the answer is an empty string.
        QTest::newRow("two captions as one") << "BDC_ZRRXXB" << "证件号,姓名" << "";
    }
    void dictionaryServesTheCallers()
    {
        QFETCH(QString, table);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QCOMPARE(GetDictFieldName(caption, table), field);
    }

    void dictionaryRows()
    {
        // The fields marked P are the key columns, and xh gives their order.
        QCOMPARE(db_->value("select group_concat(name order by xh) from bdjcb_zdlb where tablename='BDC_ZRRXXB' and bj='P'"),
                 QStringLiteral("ZJLXBM,ZJH"));
        // One link traced through the dictionary: QYNM_SGDW points to QYNM in BDC_SWDJZB, shows
        // QYMC from there and has its own title.
        QCOMPARE(db_->value("select concat_ws('|', GLTablename, GLFieldName, JMXS, JMXSTEXT) from bdjcb_zdlb "
                            "where tablename='BDC_JZXMDJB' and name='QYNM_SGDW'"),
                 QStringLiteral("BDC_SWDJZB|QYNM|QYMC|施工单位"));
        // Every row names a column that exists, so the clean-up at start keeps them all.
        QCOMPARE(db_->count("select count(*) from bdjcb_zdlb z left join information_schema.COLUMNS c on "
                            "c.TABLE_SCHEMA = database() and lower(c.TABLE_NAME) = lower(z.tablename) and "
                            "lower(c.COLUMN_NAME) = lower(z.name) where c.COLUMN_NAME is null"),
                 0);
        // The check above counts 0 on an empty dictionary too, so this one makes sure that the
        // rows are there.
        QVERIFY(db_->count("select count(*) from bdjcb_zdlb") > 800);
    }

    void statementText()
    {
        // The fields are made by hand, so the statement text is checked without the dictionary
        // table.
        QList<TDictField> fields(2);
        fields[0].Name = "QYNM";
        fields[0].bj = "P";
        fields[1].Name = "LX";
        fields[1].GLTablename = "BM_LX";
        fields[1].GLFieldName = "LXBM";
        fields[1].JMXS = "LXMC";
        // After the JMXS mark come pairs of code and text, separated by "|": code 1 shows as 是 and
        // code 0 as 否, which gives the two CodeTexts below.
        fields[1].memo = " JMXS1,是|0,否";
        const TSelectStatement s = BuildSelectStatement("T", fields, "A=1");
        // The linked display column comes right after the code column it explains, so the code
        // itself stays in the row.
        QCOMPARE(s.Columns, QStringLiteral("T.QYNM,T.LX,BM_LX.LXMC"));
        QCOMPARE(s.From, QStringLiteral("T  LEFT JOIN BM_LX on T.LX = BM_LX.LXBM "));
        QCOMPARE(s.KeyColumns, QStringList{"T.QYNM"});
        QCOMPARE(s.CodeTexts.size(), 2);
        QCOMPARE(s.CodeTexts[1].Text, QStringLiteral("否"));
        // A name from the dictionary that is not a plain name never reaches SQL.
        fields[1].JMXS = "LXMC from x; drop table y";
        QVERIFY_THROWS_EXCEPTION(DbError, BuildSelectStatement("T", fields, QString()));

        QVERIFY(FieldListed("QYID,QYMC,NSRSBH", "QYMC"));
        QVERIFY(FieldListed("QYNM,QYMC", "NM"));  // the plain substring test callers rely on
        // The results fit a search for the name with a comma after it: "NM," is found in
        // "QYNM,QYMC", while this list ends without a comma.
        QVERIFY(!FieldListed("PJMC", "PJMC"));
        // The count decides whether the text is split: with 1 the comma belongs to the caption,
        // with 2 it separates two captions.
        QCOMPARE(SearchCaptionList("证件号,姓名", 1), QStringList{"证件号,姓名"});
        QCOMPARE(SearchCaptionList("证件号,姓名", 2), (QStringList{"证件号", "姓名"}));
    }

    void chooseEnterprise()
    {
        ui::ScriptedMessages boxes;
        TFrmselect *form = open("BDC_SWDJZB", "企业名称,地税编码,纳税人识别号", 3, "QYID,QYMC,NSRSBH,DZ,MZHBJ");
        QCOMPARE(form->windowTitle(), QStringLiteral("列表"));
        auto *combo = qobject_cast<QComboBox *>(form->Control("cbb1"));
        // Three search captions and the 配置... item, which comes last.
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->itemText(3), QStringLiteral("配置..."));
        QCOMPARE(form->Model()->rowCount(), 4);
        QStringList titles;
        for (int c = 0; c < form->Model()->columnCount(); ++c)
            titles << form->Model()->headerData(c, Qt::Horizontal).toString();
        // The columns do not follow the field list, which starts with QYID; 纳税人识别号 is still shown
        // first.
        QCOMPARE(titles, (QStringList{"纳税人识别号", "地税编码", "企业名称", "地址", "门征户标记"}));
        // The role can carry a vertical flag as well, so the horizontal bit is masked out before
        // the comparison.
        QCOMPARE(form->Model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft, int(Qt::AlignLeft));
        QCOMPARE(form->Model()->index(0, 4).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));

        search(form, "纳税人识别号", "N3");
        QCOMPARE(form->Model()->rowCount(), 1);
        // No row is selected by hand: OK takes the current row of the list, here the one the
        // search left.
        closeAndFree(form, true);
        // Result is a chain of names and values with "|" before each name, and the key column
        // comes first.
        QVERIFY(SelectParams.Result.startsWith("|QYNM|Q003|"));
        const TDynamicString pairs = SplitString(SelectParams.Result, "|");
        QString value;
        QVERIFY(GetNamedValue("QYMC", pairs, value));
        QCOMPARE(value, QStringLiteral("a'bc"));
        QVERIFY(GetNamedValue("JYM", pairs, value));  // not shown, still handed back
        // Nineteen fields, each a name and a value, make 38 parts. Five columns are shown, so the
        // hidden fields are handed back too.
        QCOMPARE(pairs.size(), 2 * 19);
        QVERIFY(boxes.texts().isEmpty());

        // Cancel leaves the last result as it was.
        const QString before = SelectParams.Result;
        form = open("BDC_SWDJZB", "企业名称", 1, "QYMC,");
        // Another row is made current before the cancel, so a dialog that wrote its choice while
        // moving through the list would be noticed.
        form->SetCurrentRow(1);
        closeAndFree(form, false);
        QCOMPARE(SelectParams.Result, before);
    }

    void searchIsLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // As a pattern, a'b% would also match a'bc; taken literally it matches a'b%x alone.
        QTest::newRow("quote and percent") << "a'b%" << QStringList{"a'b%x"};
        // The text is found in the middle of the name. As a wildcard, "_" would let a'b%x and a'bc
        // in as well.
        QTest::newRow("underscore") << "b_" << QStringList{"ab_c"};
        QTest::newRow("empty lists all, sorted") << "" << QStringList{"a'b%x", "a'bc", "ab_c", "北方建设"};
    }
    void searchIsLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        ui::ScriptedMessages boxes;
        TFrmselect *form = open("BDC_SWDJZB", "企业名称", 1, "QYMC,", " (MZHBJ in (1,2)) ");
        search(form, "企业名称", text);
        QCOMPARE(column(form, 0), names);
        QVERIFY(boxes.texts().isEmpty());
        closeAndFree(form, false);
    }

    // A condition with "or" still holds together with the search.
    void whereKeepsItsOr()
    {
        // "and" binds tighter than "or". Without brackets, MZHBJ=1 or (MZHBJ=2 and the name
        // search) would also list ab_c, whose MZHBJ is 1.
        TFrmselect *form = open("BDC_SWDJZB", "企业名称", 1, "QYMC,", "MZHBJ=1 or MZHBJ=2");
        search(form, "企业名称", "北方");
        QCOMPARE(column(form, 0), QStringList{"北方建设"});
        closeAndFree(form, false);
    }

    void lookupColumns()
    {
        ui::ScriptedMessages boxes;
        TFrmselect *form = open("BDC_JZXMDJB", "建筑项目名称,工程类型", 2, "JZXMMC,XMDZ,QYNM_SGDW,GCLXBM");
        // "XMDZ," holds "DZ," and "QYNM_SGDW," holds "SGDW,": the works' own
        // address and builder name columns show as well.
        QStringList titles;
        for (int c = 0; c < form->Model()->columnCount(); ++c)
            titles << form->Model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"建筑项目名称", "地址", "工程类型", "施工单位", "施工单位"}));
        // The text is searched in BM_GCLX, not in the works table: 零星 matches type 2, and the one
        // work of that type is 围墙.
        search(form, "工程类型", "零星");
        QCOMPARE(column(form, 0), QStringList{"围墙"});
        // The grid shows the builder's name through the link, while Result below still holds the
        // key Q002 under the works' own field.
        QCOMPARE(column(form, 3), QStringList{"a'b%x"});
        closeAndFree(form, true);
        const TDynamicString pairs = SplitString(SelectParams.Result, "|");
        QString value;
        QVERIFY(GetNamedValue("QYNM_SGDW", pairs, value));
        QCOMPARE(value, QStringLiteral("Q002"));
        QVERIFY(GetNamedValue("GCLX", pairs, value));
        QCOMPARE(value, QStringLiteral("零星工程"));
        QVERIFY(boxes.texts().isEmpty());
    }

    void dropDownUnderEdit()
    {
        QWidget host;
        host.setGeometry(100, 100, 300, 80);
        auto *edit = new QLineEdit(&host);
        edit->setGeometry(10, 20, 120, 24);
        host.show();
        SelectParams.TableName = "BM_ZSPM";
        SelectParams.SearchCaptions = "征收品目编码";
        SelectParams.SearchCount = 1;
        SelectParams.Fields = "ZSPMBM,ZSPM,SL";
        SelectParams.Where.clear();
        QPoint at;
        bool barHidden = false;
        // ShowSelectForm blocks until the dialog is closed, so the measuring and the cancel are
        // queued first. Frmselect is read inside the timer because it is created during that call.
        QTimer::singleShot(0, [&] {
            at = Frmselect->pos();
            barHidden = !Frmselect->Control("pnl3")->isVisible() && Frmselect->Control("pnl4")->isVisible();
            // click is called by its name, so the control does not have to be cast to a button.
            Frmselect->Control("btnCancel")->metaObject()->invokeMethod(Frmselect->Control("btnCancel"), "click");
        });
        QCOMPARE(ShowSelectForm(edit), int(QDialog::Rejected));
        // The dialog opens one pixel under the lower left corner of the edit. The corner is point
        // (0, 24) in the edit's own coordinates, mapped to the screen.
        QCOMPARE(at, edit->mapToGlobal(QPoint(0, edit->height())) + QPoint(0, 1));
        QVERIFY(barHidden);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(Frmselect == nullptr);
    }

    void tempHouseColumn()
    {
        // Two enterprises with the same DYQYNM that differ in MZHBJ, 1 for Q8 and 0 for Q9.
        db_->exec("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, CZFPBM, MZHBJ, SWBMBM, DYQYNM) values "
                  "('Q8', 'N8', 'D8', '门征户', 1, 1, 1, 1, 'DY1'), ('Q9', 'N9', 'D9', '临时户甲', 1, 1, 0, 1, 'DY1')");
        // The parameters are set here and not through open, which would turn ShowTempHouse off.
        SelectParams.ShowTempHouse = 1;
        SelectParams.TableName = "BDC_SWDJZB";
        SelectParams.SearchCaptions = "企业名称";
        SelectParams.SearchCount = 1;
        SelectParams.Fields = "QYMC,";
        SelectParams.Where = "MZHBJ in (0, 1)";
        Frmselect = new TFrmselect;
        Frmselect->show();
        // Turned off as soon as the dialog is shown, so that later dialogs open without the
        // column; the open one is expected to keep it.
        SelectParams.ShowTempHouse = 0;
        QCOMPARE(Frmselect->Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("临时户"));
        search(Frmselect, "企业名称", "");
        QCOMPARE(column(Frmselect, 0), (QStringList{"ab_c", "临时户甲", "门征户"}));
        // Only 临时户甲, with MZHBJ 0, is marked. 门征户 has the same DYQYNM but MZHBJ 1, and ab_c was
        // inserted without a DYQYNM.
        QCOMPARE(column(Frmselect, 1), (QStringList{"否", "是", "否"}));
        closeAndFree(Frmselect, false);
        // Later tests count the enterprises, so the two extra rows have to go.
        db_->exec("delete from BDC_SWDJZB where QYNM in ('Q8', 'Q9')");
    }

    // With "显示注销项目" offered and unchecked, closed works stay out.
    void closedWorks()
    {
        // This date marks J2 as closed; J1 keeps the value it got on insert.
        db_->exec("update BDC_JZXMDJB set XMZXRQ = 20240301 where JZXMNM = 'J2'");
        SelectParams.TableName = "BDC_JZXMDJB";
        SelectParams.SearchCaptions = "建筑项目名称";
        SelectParams.SearchCount = 1;
        SelectParams.Fields = "JZXMMC,";
        SelectParams.Where = "BDC_JZXMDJB.CSBJ=2 or BDC_JZXMDJB.CSBJ=0";
        Frmselect = new TFrmselect;
        auto *check = qobject_cast<QCheckBox *>(Frmselect->Control("chk1"));
        // Shown before the dialog is, so the first list already leaves the closed work out.
        check->setVisible(true);
        Frmselect->show();
        QCOMPARE(column(Frmselect, 0), QStringList{"一号楼"});
        search(Frmselect, "建筑项目名称", "");
        QCOMPARE(column(Frmselect, 0), QStringList{"一号楼"});
        // Changing the check reads the list again by itself; no search is pressed before the next
        // comparison.
        check->setChecked(true);
        QCOMPARE(column(Frmselect, 0), (QStringList{"围墙", "一号楼"}));
        closeAndFree(Frmselect, false);
        db_->exec("update BDC_JZXMDJB set XMZXRQ = 99999999");
    }

    // "配置..." opens the page dialog; its answer decides the save on close.
    void configureItem()
    {
        TFrmselect *form = open("BDC_SWDJZB", "企业名称", 1, "QYMC,", QString(), 0);
        auto *combo = qobject_cast<QComboBox *>(form->Control("cbb1"));
        // Choosing the item blocks in the page dialog, so the answer is queued before cbb1Select
        // is called.
        QTimer::singleShot(0, [] {
            QVERIFY(frmjmpz && frmjmpz->isVisible());
            QCOMPARE(frmjmpz->PageId, 0);
            frmjmpz->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
            frmjmpz->Button1Click();
        });
        // The handler is called directly with the last index, the place of 配置....
        form->cbb1Select(combo->count() - 1);
        // The combo goes back to the first caption, so the item does not stay selected as if it
        // were a search field.
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(form->QuitSave, 1);
        // The page dialog is hidden but not freed, so a later test or cleanupTestCase can still
        // use the pointer.
        QVERIFY(frmjmpz && !frmjmpz->isVisible());
        closeAndFree(form, false);
        QCOMPARE(db_->count("select count(*) from bm_czxg where CZY = 7"), 0);  // page 0 keeps nothing
    }

    // Return in the list takes the current row, as a double click does; on
    // an empty list it does nothing.
    void returnInTheListTakesTheRow()
    {
        // A known old value, so that any write to Result shows. The persons table has no rows
        // here, which gives the empty list.
        SelectParams.Result = "|old|1";
        TFrmselect *form = open("BDC_ZRRXXB", "姓名", 1, "XM,");
        QCOMPARE(form->Model()->rowCount(), 0);
        QTest::keyClick(form->Grid(), Qt::Key_Return);
        QVERIFY(form->isVisible());
        QCOMPARE(SelectParams.Result, QStringLiteral("|old|1"));
        form->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        form = open("BDC_SWDJZB", "企业名称", 1, "QYMC,");
        QVERIFY(form->Model()->rowCount() > 2);
        form->Grid()->setFocus();
        QTest::keyClick(form->Grid(), Qt::Key_Down);
        QTest::keyClick(form->Grid(), Qt::Key_Down);
        // The row is read from the grid and not assumed, since where two Down keys end depends on
        // which row was current at the start.
        const QString chosen = form->Model()->index(form->Grid()->currentIndex().row(), 0).data().toString();
        QTest::keyClick(form->Grid(), Qt::Key_Return);
        // The form is closed but still exists until the deferred deletes are sent, so its result
        // can be read here.
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QString value;
        QVERIFY(GetNamedValue("QYMC", SplitString(SelectParams.Result, "|"), value));
        QCOMPARE(value, chosen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(Frmselect == nullptr);
    }

    void okOnEmptyList()
    {
        SelectParams.Result = "|old|1";
        TFrmselect *form = open("BDC_ZRRXXB", "姓名", 1, "XM,");
        QCOMPARE(form->Model()->rowCount(), 0);
        // Unlike Return in the grid, OK on an empty list closes the dialog as accepted, and the
        // old Result is emptied so that it cannot pass for a new choice.
        form->btn1Click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(SelectParams.Result, QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A page that cannot be read is said so, and OK on one of its rows
    // gives nothing back as a choice.
    void failedPageGivesNothing()
    {
        QStringList rows;
        // The number is padded to three digits, P000 to P249. With the four base rows that makes
        // 254, more than one page of 200.
        for (int i = 0; i < 250; ++i)
            rows << QStringLiteral("('P%1', 'NP%1', 'DP%1', '分页%1', 1, '路', 1, 2, 1)").arg(i, 3, 10, QLatin1Char('0'));
        db_->exec("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, DZ, CZFPBM, MZHBJ, SWBMBM) values " +
                  rows.join(','));
        // The guard also runs when a check returns early. The table has to get its name back
        // before the rows can be deleted from it.
        auto restore = qScopeGuard([&] {
            db_->exec("rename table swdjzb_away to BDC_SWDJZB");
            db_->exec("delete from BDC_SWDJZB where QYNM like 'P%'");
        });
        ui::ScriptedMessages boxes;
        SelectParams.Result = "|old|1";
        TFrmselect *form = open("BDC_SWDJZB", "企业名称", 1, "QYMC,");
        QVERIFY(form->Model()->rowCount() > 200);
        // With the table gone under its name, the next page read fails, while the first page is
        // already in memory.
        db_->exec("rename table BDC_SWDJZB to swdjzb_away");
        // Row 230 is on the second page (230 / 200 = 1), which has not been read yet.
        form->SetCurrentRow(230);
        QVERIFY(form->Model()->index(230, 0).data().toString().isEmpty());
        // The message comes after the drawing that met the error, so the test waits for it. The
        // count of 1 also means that further drawing does not repeat it.
        QTRY_COMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.texts().first().startsWith("读取数据失败！"));
        QTest::mouseClick(form->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        // OK on the unread row brings a second message and leaves the dialog open; the old Result
        // is emptied and not kept.
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.shown().last().icon, ui::Icon::Error);
        QVERIFY(form->isVisible());
        QCOMPARE(SelectParams.Result, QString());
        form->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void addButton_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("keep");
        QTest::addColumn<bool>("visible");
        QTest::newRow("land") << "BDC_TDDJB" << 0 << true;
        QTest::newRow("person") << "BDC_ZRRXXB" << 0 << true;
        // The same table as the first case, so the hidden button is due to the keep flag alone.
        QTest::newRow("land, kept hidden") << "BDC_TDDJB" << 1 << false;
        QTest::newRow("enterprise") << "BDC_SWDJZB" << 0 << false;
    }
    void addButton()
    {
        QFETCH(QString, table);
        QFETCH(int, keep);
        QFETCH(bool, visible);
        SelectParams.TableName = table;
        SelectParams.SearchCaptions = "x";
        SelectParams.SearchCount = 1;
        SelectParams.Fields = "all";
        SelectParams.Where.clear();
        SelectParams.KeepAddButton = quint8(keep);
        Frmselect = new TFrmselect;
        Frmselect->show();
        // isVisible is true only when the parents are visible too, so the dialog has to be shown
        // before this check.
        QCOMPARE(Frmselect->Control("btn3")->isVisible(), visible);
        closeAndFree(Frmselect, false);
        // open sets this back as well, but the tests that fill SelectParams themselves do not.
        SelectParams.KeepAddButton = 0;
    }

    void addLandThroughOpener()
    {
        int calls = 0;
        // The opener stands for the form that adds a record: it gets the dialog as owner, sets the
        // key of the new record and returns true to say that one was added.
        SetSelectAddOpener("BDC_TDDJB", [&](QWidget *owner, QString &key) {
            ++calls;
            // QVERIFY contains a plain return, which does not compile in a lambda that returns
            // bool, so it is wrapped in one that returns nothing.
            [&] { QVERIFY(owner == Frmselect); }();
            db_->exec("insert into BDC_TDDJB (TDNM, TDMC, TDDJBM, HDFSBM, CZRQ, CZYBM) values "
                      "('05A', '甲地', 1, 1, 20240101, 1), ('05B', '乙地', 1, 1, 20240101, 1)");
            key = "05B";
            return true;
        });
        TFrmselect *form = open("BDC_TDDJB", "土地名称", 1, "TDMC,TDMJ");
        QCOMPARE(form->Model()->rowCount(), 0);
        form->btn3Click();
        QCOMPARE(calls, 1);
        QCOMPARE(form->Model()->rowCount(), 2);
        // Two rows were added, but the key names 05B, so the reread list has to stand on its row
        // and not on the first one.
        QCOMPARE(form->Grid()->currentIndex().row(), 1);
        closeAndFree(form, true);
        QVERIFY(SelectParams.Result.startsWith("|TDNM|05B|"));
        // The opener captures the local calls by reference, so it is taken out before this
        // function returns.
        SetSelectAddOpener("BDC_TDDJB", nullptr);
    }

    void pageSettings()
    {
        ui::ScriptedMessages boxes;
        // Starts from one row of operator 8 without settings, to show later that saving for
        // operator 7 does not touch it.
        db_->exec("delete from bm_czxg; insert into bm_czxg (GUID, ID, CZY) values ('{OTHER}', 5, 8)");
        // 保存 in the page dialog with save-on-close on.
        frmjmpz = new Tfrmjmpz;
        frmjmpz->PageId = 201;
        frmjmpz->show();
        frmjmpz->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        frmjmpz->Button1Click();
        QCOMPARE(frmjmpz->result(), int(QDialog::Accepted));
        QCOMPARE(db_->value("select concat(ID, '/', CZY, '/', quitsave) from bm_czxg where CZY = 7"), QStringLiteral("201/7/1"));
        // Another operator's row is his own.
        QCOMPARE(db_->value("select concat(ifnull(InputMethod, 'null'), ifnull(quitsave, 'null')) from bm_czxg where CZY = 8"),
                 QStringLiteral("nullnull"));

        // The layout is stored on close and restored on the next open.
        TFrmselect *form = open("BDC_SWDJZB", "企业名称", 1, "QYID,QYMC,DZ", QString(), 201);
        // The dialog takes its save-on-close choice from the row just stored for page 201 and
        // operator 7.
        QCOMPARE(form->QuitSave, 1);
        QHeaderView *header = form->Grid()->horizontalHeader();
        header->moveSection(2, 0);  // 地址 first
        // resizeSection takes the logical index, which moving a section does not change, so 1 is
        // still 企业名称.
        header->resizeSection(1, 133);
        closeAndFree(form, false);
        // The layout is kept in WJ, in the same row as the save-on-close choice.
        QVERIFY(!db_->value("select WJ from bm_czxg where ID = 201 and CZY = 7").isEmpty());

        form = open("BDC_SWDJZB", "企业名称", 1, "QYID,QYMC,DZ,NSRSBH", QString(), 201);
        QStringList titles;
        for (int c = 0; c < form->Model()->columnCount(); ++c)
            titles << form->Model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"地址", "地税编码", "企业名称"}));  // the stored layout, not the new field list
        // 企业名称 is now the third column, and the width of 133 has moved with it.
        QCOMPARE(form->Grid()->columnWidth(2), 133);
        closeAndFree(form, false);

        // 清除格式 drops the page's row; the dictionary columns come back.
        frmjmpz->PageId = 201;
        frmjmpz->Button2Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("清除该页面的格式！"));
        QCOMPARE(db_->count("select count(*) from bm_czxg where ID = 201"), 0);
        form = open("BDC_SWDJZB", "企业名称", 1, "QYID,QYMC,DZ,NSRSBH", QString(), 201);
        // With the stored row gone the field list counts again, and its four fields give four
        // columns.
        QCOMPARE(form->Model()->columnCount(), 4);
        form->QuitSave = 1;  // a page number of 0 never stores anything
        form->PageId = 0;
        closeAndFree(form, false);
        QCOMPARE(db_->count("select count(*) from bm_czxg where CZY = 7"), 0);
    }

    void cleanupTestCase()
    {
        // The dialog is hidden after use, not freed, so it is freed here; delete accepts null when
        // no test made one.
        delete frmjmpz;
    }
};

// The slots run in the order they are declared, with each data slot feeding the test of the same
// name, so a test sees what the ones before it left in the database.
QTEST_MAIN(TestSelectForm)
#include "tst_selectform.moc"
