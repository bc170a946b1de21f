/*
 * Drives the schedule pages and two detail forms through their widgets and checks what they show,
 * refuse and store in a test database. init() writes the fixture, recalculates the summary and
 * builds a new main page before a test; cleanup() takes the forms down after it. In between, a
 * test sets cells through the grid's model, triggers the save and reads the tables back by SQL, so
 * screen and storage are compared separately. Forms are reached through global pointers and
 * message boxes through a ScriptedMessages object, which has to exist before the step that raises
 * a message.
 */
#include <memory>

#include <QtTest>
#include <QTableView>

#include "clientdataset.h"
#include "datamodule.h"
#include "declarationcalc.h"
#include "entryforms.h"
#include "formopeners.h"
#include "globals.h"
#include "messages.h"
#include "schedulegrid.h"
#include "subschedules.h"
#include "taxbasepages.h"
#include "testdatabase.h"
#include "tfrmbdctdzzjs_.h"
#include "tfrmjzynsmx.h"
#include "tfrmmainshen.h"

namespace {

// Construction projects C1 (no subcontracted works) and C2 (with), invoiced
// 1000 and 500; real-estate projects R1 (dynamic pre-levy) and R2 with a
// land appreciation line and a resource-tax line each. J1 and J2 are
// registered construction projects of the own unit.
const char *const kFixture =
    "delete from bdcjzy_xm_tmp; delete from bdc_fpdyb_tmp; delete from bm_hymb_tmp; delete from bdcjzy_zhsbzb_tmp;"
    "delete from jzy_jgc_tmp; delete from jzy_sbkx_tmp; delete from bm_xtqxkz where MKBM = 800 and BLBM = 'zfbbj';"
    "delete from zs_bdc_jgcmxb_tmp; delete from zs_bdc_sbjkmxb_tmp; delete from bdc_jzxmdjb; delete from bdc_bdcxmdjb;"
    "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, XMMBBM, XMMC, FLAG, SFCZFBGC, DTYZBJ) values "
    "('C1', 200, 4, '一号楼', 1, 0, 0), ('C2', 200, 4, '二号楼', 1, 1, 0), ('R1', 100, 1, '甲苑', 1, 0, 1),"
    "('R2', 100, 1, '乙苑', 1, 0, 0);"
    "insert into bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, XMSRLXBM, FPHM, FPBM, ZGBM, XH, JE) values "
    "('C1', 200, '0', 7, 1, 1, 1, 1, 1000), ('C2', 200, '0', 7, 2, 1, 1, 1, 500);"
    "insert into bm_hymb_tmp (XMLBBM, XMNM, FCNM, XH, ZSXH, ZSPMBM, SL, DKDJBJ, SR, SSQSRQ, SSJSRQ, SBXJRQ, YSJCBM,"
    " JSGSBM) values (100, 'R1', '0', 1, 1, 1080020, 0.3, 0, 100, 20261101, 20261130, 20261215, 31, 3),"
    "(100, 'R2', '0', 1, 1, 1080020, 0.3, 0, 50, 20261101, 20261130, 20261215, 31, 3),"
    "(100, 'R1', '0', 2, 2, 1140100, 5, 0, 10, 20261101, 20261130, 20261215, 31, 3),"
    "(100, 'R2', '0', 2, 2, 1140100, 5, 0, 20, 20261101, 20261130, 20261215, 31, 3);"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM,"
    " XMMBBM, DTYZBJ) values ('R1', '甲苑', 'a', 1, 1, 'Q', 1, 1, 1, 100, 20240101, 1, 1, 1),"
    "('R2', '乙苑', 'a', 1, 1, 'Q', 1, 1, 1, 100, 20240101, 1, 1, 0);"
    "insert into bdc_jzxmdjb (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, JZXMNM_ZBGC, JZXMNM_SJ,"
    " JSFSBM, CZRQ, CZYBM) values ('J1', '一标段', 1, 1, 'a', 1, 1, 1, 1, 'J1', 'J1', 1, 20240101, 1),"
    "('J2', '二标段', 1, 1, 'a', 1, 1, 1, 1, 'J2', 'J2', 1, 20240101, 1)";

// The schedule pages and the detail forms give their grid the same object name, so one lookup
// serves them all. It returns null if a form has no such grid, and the helpers below don't check
// for that.
QTableView *gridOf(QWidget *form) { return form->findChild<QTableView *>(QStringLiteral("dbgrdhWare_BDC")); }

// Reads the display text, not the stored value, which is why amounts are compared with two
// decimals, such as "100.00". Rows and columns count from 0.
QString cell(QWidget *form, int row, int column) { return gridOf(form)->model()->index(row, column).data().toString(); }

// Writes to the model directly and so passes by the key filter that dbgrdhWare_BDCKeyPress
// applies. A refusal has to come from the data side, and a test sees it by reading the cell again,
// since the result of setData is dropped.
void type(QWidget *form, int row, int column, const QString &text)
{
    QAbstractItemModel *m = gridOf(form)->model();
    m->setData(m->index(row, column), text, Qt::EditRole);
}

}  // namespace

// The tests share one database and one data module, while the page is rebuilt around each of them.
// Nothing a test leaves in the fixture's tables may be relied on by the next one.
class TestProjectSchedules : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and before page_: members are destroyed in reverse order, so the page
    // goes first, then the data module, then the database.
    std::unique_ptr<TDM> dm_;
    // Owns the page; the global Frmmainshen only borrows the pointer that init() takes from here.
    std::unique_ptr<TFrmmainshen> page_;

    QString value(const QString &sql) { return db_->value(sql); }
    // Lists the typed incomes of a project as "kind:amount" in order of kind, for example
    // "3:120.0000,11:0.0000,12:0.0000". Kind 7 is left out because the fixture stores its invoiced
    // amounts under it. Without a matching row group_concat gives NULL, which the tests expect as
    // an empty string.
    QString income(const QString &project)
    {
        return value(QStringLiteral("select group_concat(concat(XMSRLXBM, ':', JE) order by XMSRLXBM) from bdc_fpdyb_tmp "
                                    "where XMNM = '%1' and XMSRLXBM <> 7")
                         .arg(project));
    }
    // Puts the whole table into one string, key columns first, so that comparing two calls shows
    // at once whether a save renumbered, moved, added or lost a row.
    QString materialKeys()
    {
        return value(QStringLiteral("select group_concat(concat_ws('|', CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE) order by "
                                    "CZRQ, CZYBM, SBH, XH separator '; ') from zs_bdc_jgcmxb_tmp"));
    }

private slots:
    // The order matters: the database hands its host, port and name to the program's globals, and
    // ConnectAllServers() needs these. The form registrations come last and must be done before a
    // test opens a schedule or looks up an opener.
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The materials test finds this number again as CZYBM = 7 in the rows it saved.
        OperatorId = QStringLiteral("7");
        RegisterRealEstateAndWorkSchedules();
        RegisterProjectSchedules();
        RegisterEntryForms();
    }

    // Qt Test calls this before each test function and also before each data row. schedule2Keys
    // depends on that: the setting one row inserts is deleted by the fixture before the next.
    void init()
    {
        db_->exec(QString::fromUtf8(kFixture));
        QString step;
        // Must follow the fixture and precede the page, as the summary is worked out from the rows
        // just stored.
        CalcDeclarationSummary(step);
        page_ = std::make_unique<TFrmmainshen>();
        // The global has to point at the new page before the main sheet is loaded and schedules
        // are opened on it.
        Frmmainshen = page_.get();
        page_->LoadMainSheet();
        DeclarationEditable = true;
    }

    // Closes the schedule forms while their page still exists, then destroys the page. The two
    // detail forms are deleted directly; deleting a null pointer does nothing, so tests that open
    // neither pass through here as well.
    void cleanup()
    {
        page_->CloseScheduleForms();
        page_.reset();
        delete Frmjgcxx;
        delete Frmsbjkxx;
    }

    // General-contractor income is typed only where the setting or the
    // project's subcontracted works allow it; other income always.
    void schedule2Keys_data()
    {
        // The dash is needed because "no row in bm_xtqxkz" is a case of its own and differs from a
        // row with the value 0 or 1.
        QTest::addColumn<QString>("setting");  // "-" for no setting
        QTest::addColumn<int>("row");          // 0: C1 without subcontracts, 1: C2 with
        QTest::addColumn<bool>("open");
        // The expected results form a small decision table. With no setting the project decides:
        // C1 (SFCZFBGC 0) stays closed and C2 (SFCZFBGC 1) opens. Setting 1 leaves the plain
        // project closed, and setting 0 opens even that one.
        QTest::newRow("missing, plain project") << "-" << 0 << false;
        QTest::newRow("missing, subcontracted") << "-" << 1 << true;
        QTest::newRow("1, plain project") << "1" << 0 << false;
        QTest::newRow("0, plain project") << "0" << 0 << true;
    }
    // Checks the permission twice, first at the key filter and then at the model, because a value
    // can reach the model without a key press.
    void schedule2Keys()
    {
        QFETCH(QString, setting);
        QFETCH(int, row);
        QFETCH(bool, open);
        // Has to be stored before ShowSchedule(2), so that the page finds the setting when it
        // opens.
        if (setting != QLatin1String("-"))
            db_->exec(QStringLiteral("insert into bm_xtqxkz (MKBM, BLBM, BLM, BLZ) values (800, 'zfbbj', 'zfbbj', '%1')").arg(setting));
        ui::ScriptedMessages boxes;
        page_->ShowSchedule(2);
        QVERIFY(Frmjzynsmx);
        QCOMPARE(cell(Frmjzynsmx, row, 2), row == 0 ? QStringLiteral("一号楼") : QStringLiteral("二号楼"));
        // Both columns obey the same permission, and Backspace counts as an edit just like a
        // digit; otherwise a closed cell could still be emptied.
        for (int column : {4, 10}) {
            QCOMPARE(Frmjzynsmx->dbgrdhWare_BDCKeyPress(row, column, QLatin1Char('5')), open);
            QCOMPARE(Frmjzynsmx->dbgrdhWare_BDCKeyPress(row, column, QChar(u'\b')), open);
        }
        // Column 6, the other income, is open whatever the setting is, but takes digits and
        // refuses letters.
        QVERIFY(Frmjzynsmx->dbgrdhWare_BDCKeyPress(row, 6, QLatin1Char('5')));
        QVERIFY(!Frmjzynsmx->dbgrdhWare_BDCKeyPress(row, 6, QLatin1Char('x')));
        // With the cell closed, the value set through the model must be dropped as well, so the
        // cell still shows 0.00 instead of 100.00.
        type(Frmjzynsmx, row, 10, QStringLiteral("100"));
        QCOMPARE(cell(Frmjzynsmx, row, 10), open ? QStringLiteral("100.00") : QStringLiteral("0.00"));

        // Delete removes nothing; Down on the last row adds none.
        QTableView *g = gridOf(Frmjzynsmx);
        // Row 1 is the last of the two rows, which is where Down could append one. Both keys are
        // sent before counting, and the grid must still hold two rows with no question asked.
        g->setCurrentIndex(g->model()->index(1, 6));
        QTest::keyClick(g, Qt::Key_Delete);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->model()->rowCount(), 2);
        QVERIFY(boxes.texts().isEmpty());
    }

    // A general-contractor income above what stays taxable is set back to 0.
    void schedule2NegativeTaxable()
    {
        ui::ScriptedMessages boxes;
        page_->ShowSchedule(2);
        // C2 has 500 invoiced, so another 20 brings both the income total (column 7) and the
        // taxable income (column 12) to 520.
        type(Frmjzynsmx, 1, 6, QStringLiteral("20"));
        QCOMPARE(cell(Frmjzynsmx, 1, 7), QStringLiteral("520.00"));
        QCOMPARE(cell(Frmjzynsmx, 1, 12), QStringLiteral("520.00"));
        // One cent over the limit: 520.00 - 520.01 is -0.01, so the message appears, the entry
        // returns to 0.00 and the taxable income goes back to 520.00.
        type(Frmjzynsmx, 1, 10, QStringLiteral("520.01"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("应税收入小于零，请确认总包代征金额是否正确！如输入错误请修正。\r"
                                                           "如总包代征金额正确，请单击第一列（【申报】列）选择 'X' ")});
        QCOMPARE(cell(Frmjzynsmx, 1, 10), QStringLiteral("0.00"));
        QCOMPARE(cell(Frmjzynsmx, 1, 12), QStringLiteral("520.00"));
        // The limit itself is allowed: 520 - 520 leaves 0.00 taxable, and the message count stays
        // at 1.
        type(Frmjzynsmx, 1, 10, QStringLiteral("520"));
        QCOMPARE(boxes.texts().size(), 1);
        QCOMPARE(cell(Frmjzynsmx, 1, 10), QStringLiteral("520.00"));
        QCOMPARE(cell(Frmjzynsmx, 1, 12), QStringLiteral("0.00"));
        QCOMPARE(cell(Frmjzynsmx, 1, 7), QStringLiteral("520.00"));  // the income total stays
    }

    // "返回" writes the three typed-income rows and the mark of changed rows,
    // updates them on the next save, and keeps the page on a refused check.
    void schedule2Save()
    {
        ui::ScriptedMessages boxes;
        page_->ShowSchedule(2);
        type(Frmjzynsmx, 0, 6, QStringLiteral("120"));
        // A click on the first column turns the declare mark to ×; after the save that is FLAG 0
        // in bdcjzy_xm_tmp, where the fixture had 1.
        Frmjzynsmx->dbgrdhWare_BDCCellClick(gridOf(Frmjzynsmx)->model()->index(0, 0));
        QCOMPARE(cell(Frmjzynsmx, 0, 0), QStringLiteral("×"));
        page_->btnfb5Click();
        // Mode 9 is what the page reports once the schedule is closed, so together with the null
        // form pointer it shows that the save went through.
        QCOMPARE(page_->Mode(), 9);
        QVERIFY(!Frmjzynsmx);
        QCOMPARE(income(QStringLiteral("C1")), QStringLiteral("3:120.0000,11:0.0000,12:0.0000"));
        // C2 was not edited, so no income rows are stored for it.
        QCOMPARE(income(QStringLiteral("C2")), QString());
        QCOMPARE(value("select concat(FLAG) from bdcjzy_xm_tmp where XMNM = 'C1'"), QStringLiteral("0"));

        page_->ShowSchedule(2);
        // The row is found by name, since the order of the projects after the first save is not
        // something this test fixes.
        const int c1 = cell(Frmjzynsmx, 0, 2) == QStringLiteral("一号楼") ? 0 : 1;
        type(Frmjzynsmx, c1, 6, QStringLiteral("80"));
        page_->btnfb5Click();
        // Still three entries: had the second save inserted again, the string would list each kind
        // twice.
        QCOMPARE(income(QStringLiteral("C1")), QStringLiteral("3:80.0000,11:0.0000,12:0.0000"));

        // Nothing changed: nothing is written (a refused write would show).
        db_->exec(QStringLiteral("create trigger fail_income before update on bdc_fpdyb_tmp for each row "
                                 "signal sqlstate '45000' set message_text = 'refused'"));
        // Together the two triggers make an update of either table fail, so SaveSchedule() can
        // return true without a message only if it sent no update to them.
        db_->exec(QStringLiteral("create trigger fail_flag before update on bdcjzy_xm_tmp for each row "
                                 "signal sqlstate '45000' set message_text = 'refused'"));
        page_->ShowSchedule(2);
        QVERIFY(Frmjzynsmx->SaveSchedule());
        // Both triggers have to be gone before the steps that follow, where saving must be able to
        // write again.
        db_->exec(QStringLiteral("drop trigger fail_income; drop trigger fail_flag"));
        QVERIFY(boxes.texts().isEmpty());
        page_->btnfb5Click();
        QCOMPARE(page_->Mode(), 9);

        page_->ShowSchedule(2);
        type(Frmjzynsmx, 1, 6, QStringLiteral("5"));
        // Empties the field in the dataset itself, so the missing value is first met by the check
        // on save. Record numbers count from 1, grid rows from 0.
        DM->CxgAqy_ZHSB_DataSet2.SetRecNo(1);
        DM->CxgAqy_ZHSB_DataSet2.SetFieldValue(QStringLiteral("qtwkpsr"), QString());
        DM->CxgAqy_ZHSB_DataSet2.Post();
        page_->btnfb5Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，请输入其它未开票收入！")});
        QCOMPARE(page_->Mode(), 2);
        QVERIFY(Frmjzynsmx);
        // The refused save must not reload the page: the 5 typed before it is still there.
        QCOMPARE(cell(Frmjzynsmx, 1, 6), QStringLiteral("5.00"));
    }

    // Schedule 3: the base of a dynamic pre-levy line comes from its land
    // appreciation tax sheet, opened by a double-click on that line only.
    void schedule3()
    {
        ui::ScriptedMessages boxes;
        page_->ShowSchedule(3);
        QVERIFY(Frmjzyyysnsmx);
        QWidget *f = Frmjzyyysnsmx;
        QCOMPARE(cell(f, 0, 1), QStringLiteral("甲苑"));
        QVERIFY(!Frmjzyyysnsmx->dbgrdhWare_BDCKeyPress(0, 3, QLatin1Char('5')));
        type(f, 0, 3, QStringLiteral("999"));
        // The value typed into the dynamic pre-levy line is dropped and the stored base of 100
        // stays, whereas the ordinary line below takes 200 and shows 200 x 0.3 = 60.00 as its tax.
        QCOMPARE(cell(f, 0, 3), QStringLiteral("100.00"));
        type(f, 1, 3, QStringLiteral("200"));
        QCOMPARE(cell(f, 1, 5), QStringLiteral("60.00"));

        // Set by hand so the test can see further down that the same period reaches the sheet.
        Frmjzyyysnsmx->PeriodStart = QStringLiteral("20261101");
        gridOf(f)->setCurrentIndex(gridOf(f)->model()->index(1, 1));
        // Row 1 is R2, which has no dynamic pre-levy (DTYZBJ 0), so the double-click must leave
        // the sheet pointer null.
        Frmjzyyysnsmx->dbgrdhWare_BDCDblClick();
        QVERIFY(!Frmbdctdzzjs_);

        // Starts at a value the sheet isn't expected to have: if the timer below never ran, the
        // comparison with 0 would fail instead of passing by chance.
        int sheetMode = -1;
        QString sheetProject, sheetPeriod;
        // Armed before the double-click because that call returns only after the sheet is done
        // with. The zero timer fires once events are processed inside it, reads what the sheet was
        // given, changes the base and hides the sheet to let the call end.
        QTimer::singleShot(0, [&] {
            QVERIFY(Frmbdctdzzjs_);
            sheetMode = Frmbdctdzzjs_->SheetMode;
            sheetProject = Frmbdctdzzjs_->ProjectCode;
            sheetPeriod = Frmbdctdzzjs_->PeriodStart;
            // What the sheet's "返回" writes, then its reload of this page.
            db_->exec(QStringLiteral("update bm_hymb_tmp set SR = 777 where XMNM = 'R1' and ZSPMBM = 1080020"));
            Frmbdctdzzjs_->Schedule3Reload();
            Frmbdctdzzjs_->hide();
        });
        gridOf(f)->setCurrentIndex(gridOf(f)->model()->index(0, 1));
        Frmjzyyysnsmx->dbgrdhWare_BDCDblClick();
        QCOMPARE(sheetMode, 0);
        QCOMPARE(sheetProject, QStringLiteral("R1"));
        QCOMPARE(sheetPeriod, QStringLiteral("20261101"));
        // The 777 was written straight to the table, so it can show here only if Schedule3Reload()
        // read the line again.
        QCOMPARE(cell(f, 0, 3), QStringLiteral("777.00"));
        // The sheet was merely hidden, and cleanup() does not delete it, so the test does.
        delete Frmbdctdzzjs_;
    }

    // Schedule 5: an empty base is refused and the page stays; a deleted
    // row keeps its base.
    void schedule5()
    {
        ui::ScriptedMessages boxes;
        page_->ShowSchedule(5);
        QVERIFY(Frmzynsmx);
        QWidget *f = Frmzynsmx;
        QCOMPARE(gridOf(f)->model()->rowCount(), 2);
        TClientDataSet &ds = DM->CxgAqy_ZHSB_DataSet5;
        // Record 2 is grid row 1, the line of R2. Its base is emptied in the dataset, and the save
        // has to stop at it.
        ds.SetRecNo(2);
        ds.SetFieldValue(QStringLiteral("sr"), QString());
        ds.Post();
        page_->btnfb5Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，请输入课税数量！")});
        QCOMPARE(page_->Mode(), 5);

        // Fills the emptied base again, which the later save needs; 30 x 5 gives 150.00.
        type(f, 1, 3, QStringLiteral("30"));
        QCOMPARE(cell(f, 1, 5), QStringLiteral("150.00"));
        // The row is edited before it is deleted on purpose: the stored 10 of R1 must survive, and
        // an 11 in the result would show that the discarded edit was written.
        type(f, 0, 3, QStringLiteral("11"));
        gridOf(f)->setCurrentIndex(gridOf(f)->model()->index(0, 3));
        QTest::keyClick(gridOf(f), Qt::Key_Delete);
        QCOMPARE(gridOf(f)->model()->rowCount(), 1);
        // With one row left, Down on it must not append another.
        QTest::keyClick(gridOf(f), Qt::Key_Down);
        QCOMPARE(gridOf(f)->model()->rowCount(), 1);
        page_->btnfb5Click();
        QCOMPARE(page_->Mode(), 9);
        QCOMPARE(value("select group_concat(concat(XMNM, ':', round(SR)) order by XMNM) from bm_hymb_tmp where ZSPMBM = 1140100"),
                 QStringLiteral("R1:10,R2:30"));
    }

    // New rows are numbered 1, 2, 3 under one key; a second save writes
    // them in place; a row without project is refused.
    void materials()
    {
        ui::ScriptedMessages boxes;
        // Goes through the opener registered under the form's class name, which also proves that
        // the created widget and the global pointer are the same object.
        const FormOpener *opener = FindFormOpener(QStringLiteral("TFrmjgcxx"));
        QVERIFY(opener);
        QWidget *w = opener->create(nullptr);
        QCOMPARE(w, static_cast<QWidget *>(Frmjgcxx));
        w->show();
        TFrmjgcxx *f = Frmjgcxx;
        for (int r = 0; r < 3; ++r) {
            f->AppendRow();
            // The choice arrives as field and value pairs between bars, here the project's name
            // and its code. Rows 0 and 1 get J1 and row 2 gets J2, so a mix-up of projects would
            // show.
            f->ProjectChosen(r, r == 2 ? QStringLiteral("|JZXMMC|二标段|JZXMNM|J2") : QStringLiteral("|JZXMMC|一标段|JZXMNM|J1"));
            type(f, r, 3, QStringLiteral("料%1").arg(r + 1));
            type(f, r, 4, QStringLiteral("%1.5").arg(r + 1));
        }
        QCOMPARE(cell(f, 2, 0), QStringLiteral("3"));
        f->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("明细信息保存成功！")});
        // The three columns are the key shared by the rows of one save; a single distinct
        // combination means the rows differ only in XH.
        QCOMPARE(value("select count(distinct CZRQ, CZYBM, SBH) from zs_bdc_jgcmxb_tmp"), QStringLiteral("1"));
        // The parts run together without separators: "1J1料11.50" is number 1, project J1, material
        // 料1 and amount 1.50.
        QCOMPARE(value("select group_concat(concat(XH, JZXMNM, CLMC, JE) order by XH) from zs_bdc_jgcmxb_tmp where CZYBM = 7"),
                 QStringLiteral("1J1料11.50,2J1料22.50,3J2料33.50"));
        const QString stored = materialKeys();

        // XH_ZS is changed behind the form's back as a marker. If the form saved by deleting and
        // inserting its rows, the 9 would be lost; an update in place keeps it next to the new
        // amount, giving "8.00/9".
        db_->exec(QStringLiteral("update zs_bdc_jgcmxb_tmp set XH_ZS = 9 where XH = 2"));
        f->btnOKClick();
        QCOMPARE(materialKeys(), stored);
        type(f, 1, 4, QStringLiteral("8"));
        f->btnOKClick();
        QCOMPARE(value("select concat(JE, '/', XH_ZS) from zs_bdc_jgcmxb_tmp where XH = 2"), QStringLiteral("8.00/9"));
        QCOMPARE(db_->count("select count(*) from zs_bdc_jgcmxb_tmp"), 3);

        boxes.clear();
        f->AppendRow();
        type(f, 3, 3, QStringLiteral("砂"));
        type(f, 3, 4, QStringLiteral("1"));
        // Posts the unfinished row first, so that the -1 standing for "no project" can be read
        // before the save refuses it.
        f->PostPendingRows();
        QCOMPARE(cell(f, 3, 1), QStringLiteral("-1"));
        f->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，请输入项目名称！")});
        // Three rows as before: the refused row was not stored.
        QCOMPARE(db_->count("select count(*) from zs_bdc_jgcmxb_tmp"), 3);
    }

    // Equipment: the purchase date must name a real day; the used amount
    // never exceeds the amount and the remainder follows both.
    void equipment()
    {
        ui::ScriptedMessages boxes;
        Frmsbjkxx = new TFrmsbjkxx;
        Frmsbjkxx->show();
        TFrmsbjkxx *f = Frmsbjkxx;
        f->AppendRow();
        f->ProjectChosen(0, QStringLiteral("|JZXMMC|一标段|JZXMNM|J1"));
        type(f, 0, 2, QStringLiteral("塔吊"));
        type(f, 0, 3, QStringLiteral("1100"));
        type(f, 0, 4, QStringLiteral("123"));
        type(f, 0, 5, QStringLiteral("2026-01-01"));
        type(f, 0, 6, QStringLiteral("100"));
        // Used amount 150 against an amount of 100 is refused, and the cell stays empty because
        // nothing had been accepted in it before.
        type(f, 0, 7, QStringLiteral("150"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("使用金额应小于金额！")});
        QCOMPARE(cell(f, 0, 7), QString());
        // Equal amounts are allowed and leave a remainder of 0.00, although the message speaks of
        // less.
        type(f, 0, 7, QStringLiteral("100"));
        QCOMPARE(cell(f, 0, 8), QStringLiteral("0.00"));
        // The rule also holds from the other side: lowering the amount to 80, below the 100 used,
        // is refused with a second message and the amount returns to 100.00. Raising it to 150
        // then gives a remainder of 50.00.
        type(f, 0, 6, QStringLiteral("80"));
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(cell(f, 0, 6), QStringLiteral("100.00"));
        type(f, 0, 6, QStringLiteral("150"));
        QCOMPARE(cell(f, 0, 8), QStringLiteral("50.00"));

        boxes.clear();
        f->btnOKClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，请输入正确的购买日期！\r格式是：yyyyMMdd")});
        // Right in form but not a real day, as 2026 is no leap year; a check of length and digits
        // alone would let it through.
        type(f, 0, 5, QStringLiteral("20260229"));
        f->btnOKClick();
        QCOMPARE(boxes.texts().size(), 2);
        type(f, 0, 5, QStringLiteral("20260228"));
        f->btnOKClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("明细信息保存成功！"));
        QCOMPARE(value("select concat_ws('|', XH, JZXMNM, GRSBMC, FPDM, FPHM, GRRQ, JE, SYJE) from zs_bdc_sbjkmxb_tmp"),
                 QStringLiteral("1|J1|塔吊|1100|123|20260228|150.00|100.00"));
    }

    // Another workstation's rows stored after this form was loaded, and rows
    // the form never listed, survive its save, even when its grid was emptied.
    void twoSessions()
    {
        ui::ScriptedMessages boxes;
        // Three rows under one key, but project X9 is not among the registered ones, so the grid
        // lists two.
        db_->exec(QStringLiteral("insert into zs_bdc_jgcmxb_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE) values "
                                 "(20260101, 1, 1, 1, 'J1', '钢', 10), (20260101, 1, 1, 2, 'J2', '铁', 20),"
                                 "(20260101, 1, 1, 3, 'X9', '未登记', 30)"));
        Frmjgcxx = new TFrmjgcxx;
        Frmjgcxx->show();
        TFrmjgcxx *a = Frmjgcxx;
        QCOMPARE(gridOf(a)->model()->rowCount(), 2);
        // Stored after the form was loaded, so the form knows nothing of this row when it saves.
        db_->exec(QStringLiteral("insert into zs_bdc_jgcmxb_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE) values "
                                 "(20260102, 2, 5, 1, 'J1', '乙站', 40)"));
        a->AppendRow();
        a->ProjectChosen(2, QStringLiteral("|JZXMMC|一标段|JZXMNM|J1"));
        type(a, 2, 3, QStringLiteral("新"));
        type(a, 2, 4, QStringLiteral("5"));
        a->btnOKClick();
        // Three rows from the start, one from the other workstation and one new make 5.
        QCOMPARE(db_->count("select count(*) from zs_bdc_jgcmxb_tmp"), 5);

        QTableView *g = gridOf(a);
        // Deletes row 0 each time, because the remaining rows move up after a deletion.
        for (int i = 0; i < 3; ++i) {
            g->setCurrentIndex(g->model()->index(0, 3));
            QTest::keyClick(g, Qt::Key_Delete);
        }
        QCOMPARE(g->model()->rowCount(), 0);
        a->btnOKClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("明细信息保存成功！"));
        // Of the five rows the three listed ones are gone. What remains is the row of X9 (30) and
        // the late row (40), so an emptied grid must not be saved as an empty table.
        QCOMPARE(value("select group_concat(CLMC order by JE) from zs_bdc_jgcmxb_tmp"), QStringLiteral("未登记,乙站"));
    }
};

// The class with Q_OBJECT sits in this .cpp, so the moc output has to be included right here for
// its slots to be found.
QTEST_MAIN(TestProjectSchedules)
#include "tst_projectschedules.moc"
