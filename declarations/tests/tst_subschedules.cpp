/*
 * Tests the declaration's sub-schedules: the project and house pages for real estate and the
 * equipment and materials pages for construction work. A test opens a page from the main sheet or
 * by its opener, edits cells or dataset fields, leaves with btnfb5Click or a close, and then
 * compares the temporary tables with expected texts. The pages, the datasets in DM and
 * DeclarationEditable are global, so init rebuilds the tables, the summary and the main page for
 * each test and cleanup closes the pages again. The summary has to be computed before the main
 * sheet is loaded.
 */
#include <memory>

#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "clientdataset.h"
#include "datamodule.h"
#include "declarationcalc.h"
#include "globals.h"
#include "messages.h"
#include "schedulegrid.h"
#include "scheduleloaders.h"
#include "subschedules.h"
#include "testdatabase.h"
#include "tfrmbdcnsmx.h"
#include "tfrmbdcnsmxfb.h"
#include "tfrmjzynsmxfb.h"
#include "tfrmjzynsmxfb2.h"
#include "tfrmmainshen.h"
#include "tfrmprogressbar.h"
#include "xlsxsheet.h"

namespace {

// Real estate: project R1 (declared) with house H1 (sale 900, advance 100,
// advance turned into sale 50) and a business-tax line; R2 (declared) with
// house H2 (sale 10). Construction projects C1 and C2 with one material
// row each.
const char *const kFixture =
    "delete from bdcjzy_xm_tmp; delete from bdc_fpdyb_tmp; delete from bm_hymb_tmp; delete from bdcjzy_zhsbzb_tmp;"
    "delete from jzy_jgc_tmp; delete from jzy_sbkx_tmp;"
    "insert ignore into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (1020900, '销售不动产', 0.05, 1, 31, 1020000),(1020000, '营业税', 0, 1, 31, 1020000);"
    "insert ignore into bm_fclx (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅');"
    "insert ignore into bm_dz (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) values (1, '一街', 1, 0, 1, 1);"
    "insert ignore into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
    "('H1', 1, 1, '101', 90, 1, 20240101, 'R1', 1), ('H2', 1, 1, '201', 80, 1, 20240101, 'R2', 1);"
    "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, XMMBBM, XMMC, FLAG) values ('R1', 100, 1, '甲苑', 1),"
    "('R2', 100, 1, '乙苑', 1), ('C1', 200, 4, '一号楼', 1), ('C2', 200, 4, '二号楼', 1);"
    "insert into bm_hymb_tmp (XMLBBM, XMNM, FCNM, XH, ZSXH, ZSPMBM, SL, DKDJBJ, SR, SSQSRQ, SSJSRQ, SBXJRQ, YSJCBM,"
    " JSGSBM) values (100, 'R1', 'H1', 1, 1, 1020900, 0.05, 0, 1000, 20261101, 20261130, 20261215, 31, 3);"
    "insert into bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, FCLXBM, DZBM, XMSRLXBM, FPHM, FPBM, ZGBM, XH, JE) values "
    "('R1', 100, 'H1', 1, 1, 1, 1, 1, 1, 1, 900), ('R1', 100, 'H1', 1, 1, 2, 2, 1, 1, 1, 100),"
    "('R1', 100, 'H1', 1, 1, 4, 1, 1, 1, 1, 50), ('R2', 100, 'H2', 1, 1, 1, 3, 1, 1, 1, 10);"
    "insert into jzy_jgc_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE) values "
    "(20261201, 1, 1, 1, 'C1', '钢材', 200), (20261201, 1, 1, 2, 'C2', '水泥', 70)";

// Finds a widget by object name and type, which reaches controls without public access to them.
// findChild gives null if either does not match, so a renamed control shows up as a null pointer
// in the test.
template <typename T = QWidget>
T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QString::fromLatin1(name));
}

// Types a text into a cell as the grid's editor hands it over.
void type(QTableView *grid, int row, int column, const QString &text)
{
    // The result of setData is dropped on purpose: tests see a refused entry by reading the cell
    // again.
    grid->model()->setData(grid->model()->index(row, column), text, Qt::EditRole);
}

// Reads the display text, so amounts are compared in the form the user sees, such as 1000.00, and
// not as raw field values.
QString cell(QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

}  // namespace

// Slots are mostly called directly instead of through mouse events, so the page need not be shown.
// Checks that depend on visibility therefore ask relative to the page.
class TestSubSchedules : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared between db_ and page_, because members are destroyed in reverse order: the page
    // goes first, then the data module, and last the database both work on.
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TFrmmainshen> page_;
    QString today_;

    QString value(const QString &sql) { return db_->value(sql); }
    // The work table's rows of a project, "key|name|amount" in key order.
    QString materials(const QString &project)
    {
        return value(QStringLiteral("select group_concat(concat_ws('|', CZYBM, CZRQ, CLMC, JE) order by CZRQ, CZYBM, SBH, XH "
                                    "separator '; ') from jzy_jgc_tmp where JZXMNM = '%1'")
                         .arg(project));
    }
    // The four schedule pages tested here give their grid the same object name, so one helper
    // serves them.
    QTableView *grid(QWidget *form) { return child<QTableView>(form, "dbgrdhWare_BDC"); }
    // A statement on the table fails for rows whose text column holds "坏".
    void failOn(const QString &table, const QString &column)
    {
        // A MySQL trigger covers a single event, so updates and inserts need one each. A save may
        // use either statement, depending on whether the row is new.
        db_->exec(QStringLiteral("create trigger fail_%1 before %3 on %1 for each row begin if new.%2 = '坏' then "
                                 "signal sqlstate '45000' set message_text = 'refused'; end if; end")
                      .arg(table, column, QStringLiteral("update")));
        db_->exec(QStringLiteral("create trigger fail_ins_%1 before insert on %1 for each row begin if new.%2 = '坏' then "
                                 "signal sqlstate '45000' set message_text = 'refused'; end if; end")
                      .arg(table, column));
    }
    void dropFail(const QString &table)
    {
        // The names must follow the pattern used in failOn. Call it before the checks that come
        // after a failed save, because a failing check returns early and would leave the triggers
        // for later tests.
        db_->exec(QStringLiteral("drop trigger if exists fail_%1; drop trigger if exists fail_ins_%1").arg(table));
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Fills the connection settings the program reads, so it has to come before
        // ConnectAllServers.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The fixture's own rows use operator 1, so a 7 in a key marks a row written by the test.
        OperatorId = QStringLiteral("7");
        // Asked from the database, because the keys of new rows carry the server's date, which
        // need not match the local clock.
        today_ = value(QStringLiteral("select date_format(now(), '%Y%m%d')"));
        RegisterRealEstateAndWorkSchedules();
    }

    void init()
    {
        // The script empties the temporary tables and fills them again, while the lookup and house
        // rows use insert ignore because they stay from test to test.
        db_->exec(QString::fromUtf8(kFixture));
        QString step;
        // The fixture has just cleared bdcjzy_zhsbzb_tmp; this call fills it from the project and
        // invoice rows, and the main sheet then loads the result.
        QVERIFY(CalcDeclarationSummary(step));
        page_ = std::make_unique<TFrmmainshen>();
        // The schedules reach their host through this global, so it must point to the new page
        // before a schedule is opened.
        Frmmainshen = page_.get();
        page_->LoadMainSheet();
        // Set again for each test, because some tests switch it off and a failing check could
        // leave it that way.
        DeclarationEditable = true;
    }

    void cleanup()
    {
        // The schedule forms are closed while their host still exists; the page is released
        // afterwards.
        page_->CloseScheduleForms();
        page_.reset();
    }

    // "申报" toggles; "返回" writes FLAG and the main sheet follows it; after
    // the staging the marks still toggle and are saved.
    void schedule1Marks()
    {
        ui::ScriptedMessages boxes;
        // Counts the summary line for item 1020900 with income. R1 is the one project with such a
        // tax line in the fixture, so the count drops to 0 when R1 is unmarked and returns to 1
        // when it is marked again.
        const QString line = QStringLiteral("select count(*) from bdcjzy_zhsbzb_tmp where ZSPMBM = 1020900 and sr > 0");
        QCOMPARE(db_->count(line), 1);
        page_->ShowSchedule(1);
        QVERIFY(Frmbdcnsmx);
        QTableView *g = grid(Frmbdcnsmx);
        QCOMPARE(cell(g, 0, 2), QStringLiteral("甲苑"));
        QCOMPARE(cell(g, 0, 0), QStringLiteral("√"));
        // Row 0 but column 2: a click outside the mark column must leave the mark alone.
        Frmbdcnsmx->dbgrdhWare_BDCCellClick(g->model()->index(0, 2));  // not the mark column
        QCOMPARE(cell(g, 0, 0), QStringLiteral("√"));
        Frmbdcnsmx->dbgrdhWare_BDCCellClick(g->model()->index(0, 0));
        QCOMPARE(cell(g, 0, 0), QStringLiteral("×"));
        // Leaving the schedule saves FLAG, recalculates and puts the host back to mode 9, the main
        // sheet.
        page_->btnfb5Click();
        QCOMPARE(page_->Mode(), 9);
        QCOMPARE(value("select FLAG from bdcjzy_xm_tmp where XMNM = 'R1'"), QStringLiteral("0"));
        QCOMPARE(db_->count(line), 0);

        // Reopening reads the mark from the stored FLAG 0, so the cross shows that the value
        // survived the page.
        page_->ShowSchedule(1);
        QCOMPARE(cell(grid(Frmbdcnsmx), 0, 0), QStringLiteral("×"));
        Frmbdcnsmx->dbgrdhWare_BDCCellClick(grid(Frmbdcnsmx)->model()->index(0, 0));
        page_->btnfb5Click();
        QCOMPARE(value("select FLAG from bdcjzy_xm_tmp where XMNM = 'R1'"), QStringLiteral("1"));
        QCOMPARE(db_->count(line), 1);

        DeclarationEditable = false;
        page_->ShowSchedule(1);
        g = grid(Frmbdcnsmx);
        // Sent as a real mouse event to the viewport at the middle of the cell, so the way from
        // the click to the slot is covered too, here with editing switched off.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
        QCOMPARE(cell(g, 0, 0), QStringLiteral("×"));
        page_->btnfb5Click();
        QCOMPARE(value("select FLAG from bdcjzy_xm_tmp where XMNM = 'R1'"), QStringLiteral("0"));
        DeclarationEditable = true;
        page_->ShowSchedule(1);
        Frmbdcnsmx->dbgrdhWare_BDCCellClick(grid(Frmbdcnsmx)->model()->index(0, 0));
        page_->btnfb5Click();
        // Back to 1, again without editing allowed, and the check that follows requires that no
        // message box came up on the way.
        QCOMPARE(value("select FLAG from bdcjzy_xm_tmp where XMNM = 'R1'"), QStringLiteral("1"));
        QVERIFY(boxes.texts().isEmpty());
    }

    // A statement refused at the second project rolls back the first.
    void schedule1FailingSave()
    {
        ui::ScriptedMessages boxes;
        page_->ShowSchedule(1);
        QTableView *g = grid(Frmbdcnsmx);
        // Both projects change from 1 to 0, so the save has two updates to make: the one for R1
        // goes through and the one for R2 hits the trigger.
        Frmbdcnsmx->dbgrdhWare_BDCCellClick(g->model()->index(0, 0));
        Frmbdcnsmx->dbgrdhWare_BDCCellClick(g->model()->index(1, 0));
        db_->exec(QStringLiteral("create trigger fail_xm before update on bdcjzy_xm_tmp for each row begin "
                                 "if new.XMNM = 'R2' then signal sqlstate '45000' set message_text = 'refused'; end if; end"));
        Frmbdcnsmx->SaveSchedule();
        // Dropped before the checks, since a failing check leaves the function and would keep the
        // trigger alive for the next test.
        db_->exec(QStringLiteral("drop trigger fail_xm"));
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().contains(QStringLiteral("refused")));
        // The limit below 200 picks R1 and R2 and leaves out C1 and C2. A missing rollback would
        // give 0,1.
        QCOMPARE(value("select group_concat(FLAG order by XMNM) from bdcjzy_xm_tmp where XMLBBM < 200"), QStringLiteral("1,1"));
    }

    // "EXCEL导出": the title line, a blank line, then the grid.
    void schedule1Export()
    {
        ui::ScriptedMessages boxes;
        page_->ShowSchedule(1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s1.xlsx"));
        // Queued before btn1Click, because that call blocks in the progress window. The lambda
        // runs in that window's event loop, enters the path, starts the export and closes it,
        // which lets btn1Click return.
        QTimer::singleShot(0, [&] {
            FrmProgressBar->edtpath->setText(path);
            FrmProgressBar->btnToExcelClick();
            FrmProgressBar->close();
        });
        Frmbdcnsmx->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("导出成功！")});
        // The file is read back while dir still exists; QTemporaryDir removes the folder when the
        // function ends.
        const XlsxSheet s = ReadXlsxSheet(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QCOMPARE(s.value(QStringLiteral("A1")), QStringLiteral("Norvask省地方税（费）纳税综合申报-营业税"));
        QVERIFY(s.value(QStringLiteral("A2")).trimmed().isEmpty());
        // Searched among the values of the whole sheet, so these checks do not fix the column or
        // row of the project name and the group heading.
        QVERIFY(s.values.values().contains(QStringLiteral("甲苑")));
        QVERIFY(s.values.values().contains(QStringLiteral("销售收入情况")));
    }

    // Double-click: an empty schedule warns; a project opens its houses.
    void openHouses()
    {
        ui::ScriptedMessages boxes;
        page_->ShowSchedule(1);
        // Empties the rows in memory and not the table, which is why LoadSchedule1Rows can bring
        // them back further down.
        DM->CxgAqy_ZHSB_DataSet1.EmptyDataSet();
        Frmbdcnsmx->RefreshGrid();
        Frmbdcnsmx->dbgrdhWare_BDCDblClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，请选择项目！")});
        // Mode 1 is still schedule 1: the warning must not switch the page.
        QCOMPARE(page_->Mode(), 1);

        LoadSchedule1Rows();
        Frmbdcnsmx->RefreshGrid();
        // The second row is chosen deliberately. If the page ignored the selection and opened the
        // first project, the house would be 101 instead of 201.
        grid(Frmbdcnsmx)->setCurrentIndex(grid(Frmbdcnsmx)->model()->index(1, 2));  // 乙苑
        Frmbdcnsmx->dbgrdhWare_BDCDblClick();
        QCOMPARE(page_->Mode(), 7);
        // The main page itself is not shown, so isVisible would be false in either case.
        // isVisibleTo asks whether the form would appear with its host, and isHidden below looks
        // at the button's own state.
        QVERIFY(Frmbdcnsmxfb && Frmbdcnsmxfb->isVisibleTo(page_.get()));
        QPushButton *button1 = child<QPushButton>(page_.get(), "Button1");
        QVERIFY(!button1->isHidden());
        QCOMPARE(button1->text(), QStringLiteral("导出发票明细"));
        QCOMPARE(grid(Frmbdcnsmxfb)->model()->rowCount(), 1);
        QCOMPARE(cell(grid(Frmbdcnsmxfb), 0, 3), QStringLiteral("201"));
    }

    // Other income: a type-3 row is made once; an emptied cell keeps its
    // value; the sums follow; an empty amount at "返回" keeps 1-1 shown.
    void otherIncome()
    {
        ui::ScriptedMessages boxes;
        // The fixture gives H1 the income types 1, 2 and 4, so a type 3 row found here comes from
        // this test. group_concat would list a second row as well, which is how a duplicate would
        // show.
        const QString rowsOf = QStringLiteral(
            "select group_concat(concat_ws('|', XMLBBM, FCLXBM, DZBM, JE)) from bdc_fpdyb_tmp where XMSRLXBM = 3 and FCNM = 'H1'");
        page_->ShowSchedule(1);
        Frmbdcnsmx->dbgrdhWare_BDCDblClick();
        QCOMPARE(page_->Mode(), 7);
        QTableView *g = grid(Frmbdcnsmxfb);
        type(g, 0, 8, QStringLiteral("1000.00"));
        QCOMPARE(cell(g, 0, 8), QStringLiteral("1000.00"));
        // 900 of sales, 100 of advances and the typed 1000 make 2000.00; less the 50 of advance
        // turned into sale, column 14 shows 1950.00.
        QCOMPARE(cell(g, 0, 9), QStringLiteral("2000.00"));
        QCOMPARE(cell(g, 0, 14), QStringLiteral("1950.00"));
        type(g, 0, 8, QString());
        QCOMPARE(cell(g, 0, 8), QStringLiteral("1000.00"));
        QCOMPARE(child<QTableWidget>(Frmbdcnsmxfb, "dbgrdhWare_BDCFooter")->item(0, 8)->text(), QStringLiteral("1000.00"));
        page_->btnfb5Click();
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(page_->Mode(), 1);
        // The new row takes project type, house type and address from the house. JE reads with
        // four decimals because the column stores them that way.
        QCOMPARE(value(rowsOf), QStringLiteral("100|1|1|1000.0000"));
        QCOMPARE(cell(grid(Frmbdcnsmx), 0, 9), QStringLiteral("1000.00"));

        Frmbdcnsmx->dbgrdhWare_BDCDblClick();
        // The same amount entered again must update the type 3 row instead of adding another one.
        type(grid(Frmbdcnsmxfb), 0, 8, QStringLiteral("1000"));
        page_->btnfb5Click();
        QCOMPARE(value(rowsOf), QStringLiteral("100|1|1|1000.0000"));

        Frmbdcnsmx->dbgrdhWare_BDCDblClick();
        // The cell does not accept an empty entry, so the empty value is put straight into the
        // dataset, where record numbers start at 1. This is the way to reach the check made on
        // leaving.
        TClientDataSet &houses = DM->CxgAqy_ZHSB_DataSet1_1;
        houses.SetRecNo(1);
        houses.SetFieldValue(QStringLiteral("qtwkpsr"), QString());
        houses.Post();
        page_->btnfb5Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，请输入其它未开票收入！")});
        // Mode 7 and a page that still exists show that the refused return left the user on the
        // houses, with the stored 1000.0000 unchanged.
        QCOMPARE(page_->Mode(), 7);
        QVERIFY(Frmbdcnsmxfb);
        QCOMPARE(value(rowsOf), QStringLiteral("100|1|1|1000.0000"));
    }

    // The other-income editor refuses a third decimal key by key; Delete in
    // 1-1 takes the house off the grid only.
    void deleteHouse()
    {
        page_->ShowSchedule(1);
        Frmbdcnsmx->dbgrdhWare_BDCDblClick();
        QTableView *g = grid(Frmbdcnsmxfb);
        // Opens the real cell editor, because the rule on keys sits in the line edit and setData
        // would pass it by.
        g->edit(g->model()->index(0, 8));
        auto *editor = g->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->clear();
        // The letter is dropped, and so is the 5 as the third decimal, which leaves 12.34.
        QTest::keyClicks(editor, QStringLiteral("12a.345"));
        QCOMPARE(editor->text(), QStringLiteral("12.34"));
        // The editor must be gone and the grid focused, or the Delete key would act on the text
        // instead of the row.
        g->closePersistentEditor(g->model()->index(0, 8));
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, 8));
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(g->model()->rowCount(), 0);
        // The three invoice rows of H1 are still stored although the grid is empty.
        QCOMPARE(db_->count(QStringLiteral("select count(*) from bdc_fpdyb_tmp where FCNM = 'H1'")), 3);
    }

    void equipmentAmounts_data()
    {
        // Column 6 is the amount and column 7 the used amount. The limit works from both sides:
        // with 100 and 50, a used amount of 100.01 or an amount of 49.99 is refused, while equal
        // values pass.
        QTest::addColumn<QString>("je");
        QTest::addColumn<QString>("syje");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("used above amount") << "100" << "50" << 7 << "100.01" << true;
        QTest::newRow("used equal") << "100" << "50" << 7 << "100" << false;
        QTest::newRow("amount below used") << "100" << "50" << 6 << "49.99" << true;
        QTest::newRow("amount equal") << "100" << "50" << 6 << "50.00" << false;
        // With no amount entered yet there is nothing to compare with, so the used amount is
        // accepted.
        QTest::newRow("used without amount") << "" << "" << 7 << "80" << false;
    }

    // The used amount never exceeds the amount; a refused entry keeps the old value.
    void equipmentAmounts()
    {
        QFETCH(QString, je);
        QFETCH(QString, syje);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        ui::ScriptedMessages boxes;
        OpenEquipmentSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        QCOMPARE(page_->Mode(), 8);
        TFrmjzynsmxfb *form = Frmjzynsmxfb;
        form->AppendRow();
        TClientDataSet &rows = DM->CxgAqy_ZHSB_DataSet2_1;
        rows.SetRecNo(1);
        // The starting values go in through the dataset, which skips the check on typed cells, so
        // the entry under test is the one thing judged.
        rows.SetFieldValue(QStringLiteral("je"), je);
        rows.SetFieldValue(QStringLiteral("syje"), syje);
        rows.Post();
        // Taken after the starting values are posted, as this is the text a refused entry has to
        // bring back.
        const QString before = cell(grid(form), 0, column);
        type(grid(form), 0, column, typed);
        QCOMPARE(boxes.texts(), refused ? QStringList{QStringLiteral("使用金额应小于金额！")} : QStringList{});
        QCOMPARE(cell(grid(form), 0, column), refused ? before : ScheduleAmountText(typed));
        // A row typed only in an amount takes the page's project.
        QCOMPARE(rows.RowFieldValue(1, QStringLiteral("xmnm")).toString(), refused ? QString() : QStringLiteral("C1"));
        // A refused entry must not fill in the project either: the row stays without code and
        // name.
        QCOMPARE(cell(grid(form), 0, 1), refused ? QString() : QStringLiteral("一号楼"));
    }

    void equipmentChecks_data()
    {
        // The first column names the dataset field to blank; when it is empty the row stays
        // complete and the date is what is tested.
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::newRow("project") << "xmmc" << "20260228" << "对不起，请输入项目名称！";
        QTest::newRow("name") << "grsbmc" << "20260228" << "对不起，请输入购入设备名称！";
        QTest::newRow("code") << "fpdm" << "20260228" << "对不起，请输入发票代码！";
        QTest::newRow("number") << "fphm" << "20260228" << "对不起，请输入发票号码！";
        QTest::newRow("date") << "grrq" << "20260228" << "对不起，请输入购入时间！";
        QTest::newRow("amount") << "je" << "20260228" << "对不起，请输入金额！";
        QTest::newRow("used") << "syje" << "20260228" << "对不起，请输入使用金额！";
        // Eight digits, but February 2026 has 28 days, so the value must be checked as a calendar
        // date. The next row has seven digits and gets the same message, while an empty date has
        // its own.
        QTest::newRow("no such day") << "" << "20260230" << "对不起，请输入正确的时间！";
        QTest::newRow("not a date") << "" << "2026023" << "对不起，请输入正确的时间！";
    }

    // Each empty field stops the save with its message; nothing is written.
    void equipmentChecks()
    {
        QFETCH(QString, emptied);
        QFETCH(QString, date);
        QFETCH(QString, message);
        ui::ScriptedMessages boxes;
        OpenEquipmentSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        TFrmjzynsmxfb *form = Frmjzynsmxfb;
        form->AppendRow();
        QTableView *g = grid(form);
        // Typing the name also gives the row the page's project, so the row is complete before one
        // field is blanked, and the expected message can come from that field alone.
        type(g, 0, 2, QStringLiteral("吊车"));
        type(g, 0, 3, QStringLiteral("2100"));
        type(g, 0, 4, QStringLiteral("123"));
        type(g, 0, 5, date);
        type(g, 0, 6, QStringLiteral("300"));
        type(g, 0, 7, QStringLiteral("100"));
        if (!emptied.isEmpty()) {
            // Blanked in the dataset after typing, so that the check at saving meets the empty
            // field whatever the cell itself would accept.
            TClientDataSet &rows = DM->CxgAqy_ZHSB_DataSet2_1;
            rows.SetRecNo(1);
            rows.SetFieldValue(emptied, QString());
            rows.Post();
        }
        page_->btnfb5Click();
        QCOMPARE(boxes.texts(), QStringList{message});
        // Mode 8 means the equipment page is still open for correction.
        QCOMPARE(page_->Mode(), 8);
        QCOMPARE(db_->count(QStringLiteral("select count(*) from jzy_sbkx_tmp")), 0);
    }

    // A complete equipment row is stored under this save's key.
    void equipmentSaved()
    {
        ui::ScriptedMessages boxes;
        OpenEquipmentSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        Frmjzynsmxfb->AppendRow();
        QTableView *g = grid(Frmjzynsmxfb);
        // In column order from 2 to 7: name, invoice code, invoice number, date, amount and used
        // amount.
        const QStringList typed{"吊车", "2100", "123", "20260228", "300", "100"};
        for (int i = 0; i < typed.size(); ++i)
            type(g, 0, 2 + i, typed[i]);
        page_->btnfb5Click();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(page_->Mode(), 9);  // schedule 2 is not registered here
        // The stamp SBH is left out of the comparison because it changes from run to run;
        // operator, server date and number 1 make up the rest of the key.
        QCOMPARE(value("select concat_ws('|', CZYBM, CZRQ, XH, FPHM, FPDM, JZXMNM, GRSBMC, GRRQ, JE, SYJE) from jzy_sbkx_tmp"),
                 QStringLiteral("7|%1|1|123|2100|C1|吊车|20260228|300.00|100.00").arg(today_));
    }

    // New rows get (operator, server date, one stamp, 1, 2, 3); an edited row
    // keeps its key; "返回" and then closing leave the same rows.
    void materialsKeys()
    {
        ui::ScriptedMessages boxes;
        OpenMaterialsSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        QCOMPARE(page_->Mode(), 10);
        Tfrmjzynsmxfb2 *form = frmjzynsmxfb2;
        QTableView *g = grid(form);
        QCOMPARE(g->model()->rowCount(), 1);
        // Changes the fixture row from 200 to 250. Its key has operator 1 and date 20261201, and
        // both must still be there after the save.
        type(g, 0, 3, QStringLiteral("250"));
        const QStringList names{"砂", "石", "砖"};
        for (int i = 0; i < names.size(); ++i) {
            // Down on the last row appends a new one, so the current index has to be on the last
            // row first. With one row at the start, the new rows are 1, 2 and 3.
            g->setCurrentIndex(g->model()->index(g->model()->rowCount() - 1, 2));
            QTest::keyClick(g, Qt::Key_Down);
            type(g, i + 1, 2, names[i]);
            type(g, i + 1, 3, QString::number(i + 1));
        }
        QVERIFY(form->SaveSchedule());
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(materials(QStringLiteral("C1")),
                 QStringLiteral("1|20261201|钢材|250.00; 7|%1|砂|1.00; 7|%1|石|2.00; 7|%1|砖|3.00").arg(today_));
        QCOMPARE(value("select count(distinct SBH) from jzy_jgc_tmp where CZYBM = 7"), QStringLiteral("1"));
        QCOMPARE(value("select group_concat(XH order by XH) from jzy_jgc_tmp where CZYBM = 7"), QStringLiteral("1,2,3"));
        // Remembered after the first save; the later saves and closes are compared with it to show
        // that rows are neither inserted again nor given new keys.
        const QString keys = value("select group_concat(concat_ws(',', CZYBM, CZRQ, SBH, XH) order by XH) from jzy_jgc_tmp");
        TClientDataSet &rows = DM->CxgAqy_ZHSB_DataSet2_2;
        // The rows in memory have taken over their stored keys, too. Row 4 is the third new row,
        // so its XH is 3; without this the next save would treat it as new.
        QCOMPARE(rows.RowFieldValue(4, QStringLiteral("XH")).toString(), QStringLiteral("3"));
        QCOMPARE(materials(QStringLiteral("C2")), QStringLiteral("1|20261201|水泥|70.00"));

        // "返回" saves; the host then closes the page, and a close saves only changes.
        page_->btnfb5Click();
        QCOMPARE(page_->Mode(), 9);
        // The return also closes the page, and the global pointer is cleared with it, so later
        // steps have to open the page again.
        QVERIFY(!frmjzynsmxfb2);
        QCOMPARE(value("select group_concat(concat_ws(',', CZYBM, CZRQ, SBH, XH) order by XH) from jzy_jgc_tmp"), keys);

        OpenMaterialsSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        QVERIFY(frmjzynsmxfb2->close());
        // The closed page is deleted later by Qt. No event loop runs between these lines, so the
        // pending deletion is carried out by hand before the page is opened again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(value("select group_concat(concat_ws(',', CZYBM, CZRQ, SBH, XH) order by XH) from jzy_jgc_tmp"), keys);

        // A change closed without "返回" is saved by the close.
        OpenMaterialsSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        // Row 1 is the first new material, stored with 1.00, so 9.00 afterwards can come from
        // nothing but the close.
        type(grid(frmjzynsmxfb2), 1, 3, QStringLiteral("9"));
        QVERIFY(frmjzynsmxfb2->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(value("select JE from jzy_jgc_tmp where CLMC = '砂'"), QStringLiteral("9.00"));
        QCOMPARE(value("select group_concat(concat_ws(',', CZYBM, CZRQ, SBH, XH) order by XH) from jzy_jgc_tmp"), keys);
    }

    // Deleting every row removes this project's rows only; an empty name is
    // refused; a refused statement leaves nothing of the save.
    void materialsDeleteAndFailures()
    {
        ui::ScriptedMessages boxes;
        OpenMaterialsSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        Tfrmjzynsmxfb2 *form = frmjzynsmxfb2;
        QTableView *g = grid(form);
        // Two rows are added: one gets an amount but no name and stops the save, the other stays
        // empty and is removed before the next attempt.
        form->AppendRow();
        form->AppendRow();
        type(g, 1, 3, QStringLiteral("5"));
        QVERIFY(!form->SaveSchedule());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，请输入材料名称！")});
        boxes.clear();

        type(g, 1, 2, QStringLiteral("坏"));
        // A valid change to the stored row, made so that the failing save has something to take
        // back: the table must still show 200.00 and not 222.
        type(g, 0, 3, QStringLiteral("222"));
        g->setCurrentIndex(g->model()->index(2, 2));
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(g->model()->rowCount(), 2);
        failOn(QStringLiteral("jzy_jgc_tmp"), QStringLiteral("CLMC"));
        page_->btnfb5Click();
        // Removed at once, because the checks may return early and the saves below need a table
        // that accepts writes.
        dropFail(QStringLiteral("jzy_jgc_tmp"));
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().contains(QStringLiteral("refused")));
        QCOMPARE(page_->Mode(), 10);
        QCOMPARE(materials(QStringLiteral("C1")), QStringLiteral("1|20261201|钢材|200.00"));
        // The new row still has date 0 in memory, not the date of the failed save, so it has not
        // taken over a key that was rolled back.
        QCOMPARE(DM->CxgAqy_ZHSB_DataSet2_2.RowFieldValue(2, QStringLiteral("CZRQ")).toString(), QStringLiteral("0"));

        // Row 0 is deleted until none is left, as the rows below move up after each deletion.
        while (g->model()->rowCount() > 0) {
            g->setCurrentIndex(g->model()->index(0, 2));
            QTest::keyClick(g, Qt::Key_Delete);
        }
        // Saving an empty grid succeeds and has to remove the stored C1 row; the C2 row shows that
        // the deletion is limited to the page's project.
        QVERIFY(form->SaveSchedule());
        QCOMPARE(db_->count(QStringLiteral("select count(*) from jzy_jgc_tmp where JZXMNM = 'C1'")), 0);
        QCOMPARE(materials(QStringLiteral("C2")), QStringLiteral("1|20261201|水泥|70.00"));
    }

    // After the staging both pages are read-only and closing 2-2 writes nothing.
    void readOnlyAfterStaging()
    {
        DeclarationEditable = false;
        OpenEquipmentSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        // Editable follows DeclarationEditable, which was switched off before the page was opened.
        QVERIFY(!Frmjzynsmxfb->Editable());
        QVERIFY(!(grid(Frmjzynsmxfb)->model()->flags(grid(Frmjzynsmxfb)->model()->index(0, 2)) & Qt::ItemIsEditable));
        page_->btnfb5Click();
        QCOMPARE(page_->Mode(), 9);

        OpenMaterialsSchedule(QStringLiteral("C1"), QStringLiteral("一号楼"));
        Tfrmjzynsmxfb2 *form = frmjzynsmxfb2;
        QVERIFY(!form->Editable());
        QTableView *g = grid(form);
        g->setCurrentIndex(g->model()->index(0, 2));
        // Delete would remove the row and Insert would add one; with the page read-only the count
        // stays at 1.
        QTest::keyClick(g, Qt::Key_Delete);
        QTest::keyClick(g, Qt::Key_Insert);
        QCOMPARE(g->model()->rowCount(), 1);
        // Changes the name behind the open page, which still holds the old one. If the close wrote
        // its rows, the old name would come back, so finding the new one proves that nothing was
        // written.
        db_->exec(QStringLiteral("update jzy_jgc_tmp set CLMC = '铜' where JZXMNM = 'C1'"));
        QVERIFY(form->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(materials(QStringLiteral("C1")), QStringLiteral("1|20261201|铜|200.00"));
    }
};

QTEST_MAIN(TestSubSchedules)
#include "tst_subschedules.moc"
