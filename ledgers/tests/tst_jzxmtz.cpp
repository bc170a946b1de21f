/*
 * Runs the construction ledger window against a real database and compares its fields, grids and
 * message boxes with rows put in beforehand. initTestCase seeds the tables once; the tests then
 * run in declaration order on that shared data, so a changed row is either put back or stays
 * changed for later tests. A window test opens its own window with open(), picks a project with
 * choose(), calls handlers or clicks buttons, and ends with close(). ui::ScriptedMessages collects
 * message texts and supplies answers. A handler that opens a modal window blocks, so its WhenModal
 * callback is armed before the call.
 */
#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "constructionledger.h"
#include "datamodule.h"
#include "globals.h"
#include "gridkeys.h"
#include "ledgersforms.h"
#include "levytab.h"
#include "messages.h"
#include "selectlistmodel.h"
#include "sysparams.h"
#include "tepdatetimepickerfornull.h"
#include "testdatabase.h"
#include "tfrmaddqy_auot.h"
#include "tfrmcheckbox.h"
#include "tfrmfkfxz.h"
#include "tfrmjzfppy.h"
#include "tfrmjzxmtz.h"
#include "tfrmselect.h"
#include "waitformodal.h"
#include "paperinvoicekeys.h"

using namespace paperinvoicekeys;

// The construction project ledger: list and search, the panels of a shown
// project, sub-contracts and invoice lines, the supplementary entry, the
// checks of 保存 and the payment plan.
class TestJzxmtz : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

    Tfrmjzxmtz *open()
    {
        frmjzxmtz = new Tfrmjzxmtz;
        frmjzxmtz->show();
        return frmjzxmtz;
    }
    static void close(Tfrmjzxmtz *form)
    {
        form->close();
        // deleteLater() only posts an event, and no event loop is running between the steps of a
        // test to deliver it. Sending it here frees a window that deletes itself on closing before
        // the next test opens another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Reads the keys in dataset order. RowFieldValue counts rows from 1, so the loop runs up to
    // and including RecordCount(); an empty dataset gives an empty list.
    static QStringList keys(TClientDataSet &list)
    {
        QStringList k;
        for (int r = 1; r <= list.RecordCount(); ++r)
            k.append(list.RowFieldValue(r, QStringLiteral("JZXMNM")).toString());
        return k;
    }
    // The key's place in the dataset, counted from 0, is passed on as the grid row, so grid and
    // dataset must keep the same order. A failed QVERIFY2 returns from this helper only: the test
    // is marked as failed but its body goes on.
    static void choose(Tfrmjzxmtz *form, const QString &key)
    {
        const int row = int(keys(form->Projects()).indexOf(key));
        QVERIFY2(row >= 0, qPrintable(QStringLiteral("project not listed: ") + key));
        form->dbgrdhjzxmqkCellClick(row);
    }
    static QString text(Tfrmjzxmtz *form, const char *name)
    {
        QWidget *w = form->Control(name);
        if (auto *c = qobject_cast<QComboBox *>(w))
            return c->currentText();
        return static_cast<QLineEdit *>(w)->text();
    }
    static QTableWidget *grid(Tfrmjzxmtz *form, const char *name)
    {
        return static_cast<QTableWidget *>(form->Control(name));
    }
    // Counts the log rows written for the payment plan table. plan() compares absolute numbers, so
    // the count has to be 0 when it starts and no test before it may save a plan.
    int logRows() { return db_->count("select count(*) from BDC_DJBGQKB where BGBM='bdc_xmskjhqkb'"); }

private slots:
    // Runs once before the tests. The connection settings are copied into DbHost, DbPort and
    // DbName before the data module is created and ConnectAllServers() is called; the seeding
    // comes after the connection has been proved.
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterLedgersForms();
        OperatorId = QStringLiteral("7");
        // Contractors of kind 5 are the unit's (no unit attribute set); kind 4 is not.
        db_->exec(QStringLiteral(
            "delete from BDC_SWDJZB; delete from BDC_JZXMDJB; delete from BM_GCLX; delete from BM_XMZT;"
            "delete from BM_XMYT; delete from BM_XMLB; delete from BM_XMLX; delete from BM_CBFS;"
            "delete from BM_BDS_JSFS; delete from BDC_XMMBDYB; delete from BM_JSXM; delete from BM_PJBM;"
            "delete from BM_PZZGB; delete from BDC_ZRRXXB;"
            "insert into BDC_SWDJZB (QYNM, QYID, NSRSBH, QYMC, DZ, MZHBJ) values (1, 'ID1', 'TAX1', '施工一', '路一', 5),"
            " (2, 'ID2', 'TAX2', '外户', '', 4), (3, 'ID3', 'TAX3', '建设甲', '', 5), (4, 'ID4', 'TAX4', '建设乙', '', 5),"
            " (5, 'ID5', 'TAX5', '将删', '', 5);"
            "insert into BM_GCLX (GCLXBM, GCLXDM, GCLX, QYBJ) values (1, '1', '总包', 1), (2, '2', '分包', 1);"
            "insert into BM_XMZT (XMZTBM, XMZTDM, XMZT, QYBJ) values (1, '1', '正常', 1), (4, '4', '注销', 1);"
            "insert into BM_XMLB (XMLBBM, XMLBDM, XMLB, QYBJ) values (200, '200', '建筑', 1);"
            "insert into BM_XMYT (XMYTBM, XMYTDM, XMYT, XMLBBM, QYBJ) values (21, '21', '厂房', 200, 1);"
            "insert into BM_XMLX (XMLXBM, XMLX, XMLXBM_SJ, QYBJ) values (2001, '房屋建筑', 2000, 1);"
            "insert into BM_CBFS (CBFSBM, CBFSDM, CBFS, QYBJ) values (1, '1', '包工包料', 1);"
            "insert into BM_BDS_JSFS (JSFSBM, JSFS, QYBJ) values (1, '按进度', 1);"
            "insert into BDC_XMMBDYB (SWJBM, XMLBBM, HYBM, XMMBBM, XMMB, QYBJ) values (1, 200, 1, 1, '模版一', 1);"
            "insert into BDC_JSXMDJB (JSXMNM, JSXMMC, QYNM_JSDW, PZWH, CSBJ) values ('S1', '投资一', 3, 'PZ-1', 0);"
            "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, CSBJ, XMZTBM, QYNM_SGDW, GCLXBM, JZXMNM_ZBGC, JZXMNM_SJ,"
            " JSXMNM, QYNM_JSDW, DZ, XMYTBM, KGSJ, JGSJ, XMYS, JZMJ, CBFSBM, XMLXBM, JSFSBM, XMMBBM, XMLBBM, WJZHM) values"
            " ('JA', '总包A', 0, 1, 1, 1, 'JA', 'JA', 'S1', 4, '地址', 21, 20250101, 20251231, 100, 50, 1, 2001, 1, 1, 200, 'WJ-1'),"
            " ('JB', '分包B', 2, 1, 1, 2, 'JA', 'JA', NULL, 3, '地址', 21, 20250101, 20251231, 100, 50, 1, 2001, 1, NULL, 200, ''),"
            " ('JC', '上传C', 1, 1, 1, 1, 'JC', 'JC', NULL, NULL, '地址', 21, 20250101, 99991231, 100, 50, 1, 2001, 1, 1, 200, ''),"
            " ('JD', '注销D', 0, 4, 1, 1, 'JD', 'JD', NULL, NULL, '', NULL, 0, 0, 0, 0, NULL, NULL, NULL, NULL, 200, ''),"
            " ('JE', '外户E', 0, 1, 2, 1, 'JE', 'JE', NULL, NULL, '', NULL, 0, 0, 0, 0, NULL, NULL, NULL, NULL, 200, ''),"
            " ('JG', '将删G', 0, 1, 5, 1, 'JG', 'JG', NULL, NULL, '', NULL, 0, 0, 0, 0, NULL, NULL, NULL, NULL, 200, ''),"
            " ('JH', '倒置H', 0, 1, 1, 1, 'JH', 'JH', NULL, NULL, '地址', 21, 20250601, 20250101, 100, 50, 1, 2001, 1, 1, 200, '');"
            "insert into BDC_ZRRXXB (XM, ZJLXBM, ZJH, XB, GJBM, WHCDBM, CSRQ, CSBJ) values"
            " ('甲', 1, 'P1', 1, 1, 1, 19800101, 0), ('乙', 1, 'P2', 1, 1, 1, 19800101, 0);"
            "insert into BM_JSXM (JSXMBM, JSXMDM, JSXM, QYBJ) values (1, '1', '工程款', 1);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 30001, '建筑发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 30001, 1, '甲', 'D31', 1);"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values"
            " (701, 30001, 1, 200, 3, 0, 0, 20250105, 1, 0, 0), (702, 30001, 1, 200, 2, 1, 0, 99991231, 1, 0, 0),"
            " (703, 30001, 1, 200, 1, 2, 0, 20250106, 1, 0, 0), (704, 30001, 1, 200, 3, 0, 0, 20250107, 1, 0, 0),"
            " (705, 30001, 2, 200, 3, 0, 0, 20250108, 1, 0, 0);"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, xmnm, JSXMBM, JE) values"
            " (701, 30001, 1, 1, 'JA', 1, 1000.5), (702, 30001, 1, 1, 'JA', 1, 500), (703, 30001, 1, 1, 'JA', 1, 2000),"
            " (704, 30001, 1, 1, 'JA', 9, 10), (705, 30001, 2, 1, 'JA', 1, 20);"
            "insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, QYNM_FKF, ZJH_FKF, ZJLXBM_FKF, FKFBJ) values"
            " (701, 30001, 1, 1, 3, NULL, NULL, 0), (701, 30001, 1, 2, NULL, 'P1', 1, 1),"
            " (701, 30001, 1, 3, NULL, 'P2', 1, 1);"
            "insert into BDC_XMSKJHQKB (xmnm, xh, fkrq, je, zxrq) values ('JA', 1, 20250101, 10, 99991231),"
            " ('JA', 3, 20250101, 10, 99991231), ('JB', 1, 20250101, 10, 99991231);"));
    }

    // One input column feeds three functions: IssueKindText reads it as a code, the other two as
    // an amount. Code 3, 企业自开, is not among these rows; invoiceLines meets it on invoice 701.
    void rules_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("issueKind");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1") << "1" << "税务机关代开" << "1.00" << true;
        QTest::newRow("2") << "2" << "" << "2.00" << true;
        QTest::newRow("4") << "4" << "企业代开" << "4.00" << true;
        // The fraction .5 makes the amount not whole, and the total is padded to two decimals and
        // grouped by thousands: 1234567.5 becomes 1,234,567.50.
        QTest::newRow("grouped") << "1234567.5" << "" << "1,234,567.50" << false;
        QTest::newRow("empty") << "" << "" << "0.00" << false;
        QTest::newRow("negative") << "-5" << "" << "-5.00" << true;
    }
    void rules()
    {
        QFETCH(QString, input);
        QFETCH(QString, issueKind);
        QFETCH(QString, total);
        QFETCH(bool, whole);
        QCOMPARE(IssueKindText(input), issueKind);
        QCOMPARE(InvoiceTotalText(input), total);
        QCOMPARE(IsWholeAmount(input), whole);
    }

    void openingAndSearch()
    {
        // Declared before the window, so that boxes raised while it opens are collected too. The
        // empty list at the end proves that neither opening nor searching asked or reported
        // anything.
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        QCOMPARE(form->LedgerMode(), 1);
        QCOMPARE(text(form, "cbbxmzt"), QStringLiteral("正常"));
        for (const char *zero : {"edtxmys", "edtjzmj", "edtjggcjk"})
            QCOMPARE(text(form, zero), QStringLiteral("0"));
        for (const char *empty : {"edtjzxmmc", "edtsgdw", "cbbxmmb", "edtjsxmmc", "edtsgqyid"})
            QCOMPARE(text(form, empty), QString());
        QVERIFY(!static_cast<TepDateTimePickerForNull *>(form->Control("dtpjgsj"))->isChecked());
        QVERIFY(!form->Control("btnsave")->isEnabled());
        QVERIFY(!form->Control("pnl7")->isEnabled());
        // outside contractor and deleted project left out
        QStringList listed = keys(form->Projects());
        listed.sort();
        QCOMPARE(listed, (QStringList{"JA", "JB", "JC", "JG", "JH"}));

        // D brings up JD, which the opening list leaves out. The next text, 上传, finds nothing
        // although JC, named 上传C, was listed at opening.
        static_cast<QLineEdit *>(form->Control("edt1"))->setText(QStringLiteral("D"));
        form->btn12Click();
        QCOMPARE(keys(form->Projects()), QStringList{"JD"});
        static_cast<QLineEdit *>(form->Control("edt1"))->setText(QStringLiteral("上传"));
        form->btn12Click();
        QVERIFY(keys(form->Projects()).isEmpty());
        // a wildcard is taken literally
        static_cast<QLineEdit *>(form->Control("edt1"))->setText(QStringLiteral("%"));
        // Used as an SQL pattern, % would match everything and fill the list, so the empty result
        // shows it was escaped or compared as text.
        form->btn12Click();
        QVERIFY(keys(form->Projects()).isEmpty());
        QVERIFY(boxes.texts().isEmpty());
        close(form);
    }

    void showProject()
    {
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        choose(form, "JA");
        QCOMPARE(form->LedgerMode(), 2);
        QCOMPARE(text(form, "edtjzxmmc"), QStringLiteral("总包A"));
        QCOMPARE(text(form, "edtzjzxm"), QStringLiteral("总包A"));
        QCOMPARE(text(form, "edtsjjzxm"), QStringLiteral("总包A"));
        QCOMPARE(text(form, "cbbxmmb"), QStringLiteral("模版一"));
        QCOMPARE(text(form, "cbbxmlx"), QStringLiteral("房屋建筑"));
        QCOMPARE(text(form, "edtsgdw"), QStringLiteral("施工一"));
        QCOMPARE(text(form, "edtsgqydz"), QStringLiteral("路一"));
        QCOMPARE(text(form, "edtwjzhm"), QStringLiteral("WJ-1"));
        // the investment project's builder, not the project's own
        QCOMPARE(text(form, "edtcsjsxm"), QStringLiteral("投资一"));
        // JA's row names enterprise 4, 建设乙, as its builder, while investment project S1 names 3,
        // 建设甲. The window shows 3.
        QCOMPARE(text(form, "edtjsdw"), QStringLiteral("建设甲"));
        QCOMPARE(text(form, "edtjsqymc"), QStringLiteral("建设甲"));
        QCOMPARE(text(form, "edtpzwh"), QStringLiteral("PZ-1"));
        QTableWidget *subs = grid(form, "dbgrdhgczbqk");
        // JA and JB both carry JA in JZXMNM_ZBGC; the list leaves out the shown project itself,
        // which makes one row.
        QCOMPARE(subs->rowCount(), 1);
        QCOMPARE(subs->item(0, 0)->text(), QStringLiteral("分包B"));
        QCOMPARE(subs->item(0, 5)->text(), QStringLiteral("分包"));

        // a click on the shown project reloads nothing
        db_->exec(QStringLiteral("update BDC_JZXMDJB set JZXMMC='改名' where JZXMNM='JA'"));
        choose(form, "JA");
        QCOMPARE(text(form, "edtjzxmmc"), QStringLiteral("总包A"));
        db_->exec(QStringLiteral("update BDC_JZXMDJB set JZXMMC='总包A' where JZXMNM='JA'"));

        choose(form, "JB");
        QCOMPARE(text(form, "edtzjzxm"), QStringLiteral("总包A"));
        // JB has no investment project (JSXMNM is NULL), so here its own QYNM_JSDW, 3, supplies
        // the builder.
        QCOMPARE(text(form, "edtjsdw"), QStringLiteral("建设甲"));
        QCOMPARE(text(form, "edtcsjsxm"), QString());
        QCOMPARE(text(form, "edtjsxmmc"), QString());
        QCOMPARE(text(form, "cbbxmmb"), QString());
        QCOMPARE(subs->rowCount(), 0);
        QCOMPARE(grid(form, "dbgrdhjzfpxx")->rowCount(), 0);

        // a contractor gone since the list was read
        db_->exec(QStringLiteral("delete from BDC_SWDJZB where QYNM=5"));
        // The window read its list on opening, so JG can still be chosen after enterprise 5 is
        // gone; the contractor fields must come out blank, without a message. The row is not put
        // back, and no later test chooses JG.
        choose(form, "JG");
        for (const char *empty : {"edtsgdw", "edtsgqyid", "edtsgqymc", "edtsgnsrsbh", "edtjsdw"})
            QCOMPARE(text(form, empty), QString());
        QVERIFY(boxes.texts().isEmpty());
        close(form);
    }

    void invoiceLines()
    {
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        choose(form, "JA");
        QTableWidget *lines = grid(form, "dbgrdhjzfpxx");
        // Five lines are stored for JA. 704 has settlement item 9 and 705 series 2, and neither
        // has a row in its code table, which leaves 701, 702 and 703.
        QCOMPARE(lines->rowCount(), 3);  // no settlement item, no series: not listed
        // 701 has three party rows: enterprise 3 with FKFBJ 0 is the payee, persons P1 and P2 with
        // FKFBJ 1 are the payers, and they are joined by a comma in one cell instead of
        // multiplying the line. 702 carries the date 99991231, which is shown blank, and KPBJ 2,
        // which has no text.
        const struct {
            const char *no, *payees, *payers, *date, *kind, *voided;
        } expected[] = {{"701", "建设甲", "甲,乙", "2025-01-05", "企业自开", "正常"},
                        {"702", "", "", "", "", "作废"},
                        {"703", "", "", "2025-01-06", "税务机关代开", "预售"}};
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(lines->item(r, 2)->text(), QString::fromUtf8(expected[r].no));
            QCOMPARE(lines->item(r, 4)->text(), QString::fromUtf8(expected[r].payees));
            QCOMPARE(lines->item(r, 5)->text(), QString::fromUtf8(expected[r].payers));
            QCOMPARE(lines->item(r, 7)->text(), QString::fromUtf8(expected[r].date));
            QCOMPARE(lines->item(r, 9)->text(), QString::fromUtf8(expected[r].kind));
            QCOMPARE(lines->item(r, 10)->text(), QString::fromUtf8(expected[r].voided));
        }
        QCOMPARE(lines->item(0, 1)->text(), QStringLiteral("D31"));
        QCOMPARE(lines->item(0, 6)->text(), QStringLiteral("工程款"));
        // void left out, pre-sale counted (and the unlisted lines, as stored)
        QCOMPARE(form->InvoiceTotal(), QStringLiteral("3030.50"));
        QCOMPARE(grid(form, "dbgrdhjzfpxxFooter")->item(0, 8)->text(), QStringLiteral("3,030.50"));
        QVERIFY(boxes.texts().isEmpty());
        close(form);
    }

    // Invoice numbers of eight digits and a long series code are shown whole,
    // not cut to "20000…"; the footer keeps the grid's columns and its sum
    // fits under its own.
    void invoiceLinesShownWhole()
    {
        // Head and line share the invoice number FPHM, so both tables are renumbered in the same
        // call; a change to only one would part the line from its head. 20000703 still comes after
        // 702, so it stays in row 2.
        db_->exec("update FP_BDC_ZB set FPHM=20000703 where FPHM=703;"
                  "update FP_BDC_PMMX set FPHM=20000703 where FPHM=703;"
                  "update BM_PZZGB set PJDM='144001900111' where PJBM=30001 and PJZGBM=1;");
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        choose(form, "JA");
        QTableWidget *lines = grid(form, "dbgrdhjzfpxx");
        QTableWidget *footer = grid(form, "dbgrdhjzfpxxFooter");
        QCOMPARE(lines->rowCount(), 3);
        QCOMPARE(lines->item(2, 2)->text(), QStringLiteral("20000703"));
        for (int r = 0; r < lines->rowCount(); ++r)
            for (int c : {1, 2, 8}) {
                const QString shown = lines->item(r, c)->text();
                // The text must be strictly narrower than its column, since a text that fills it
                // has no room left for the cell's margins and gets cut.
                QVERIFY2(lines->fontMetrics().horizontalAdvance(shown) < lines->columnWidth(c),
                         qPrintable(QStringLiteral("%1 in a column %2 wide").arg(shown).arg(lines->columnWidth(c))));
            }
        for (int c = 0; c < lines->columnCount(); ++c)
            QCOMPARE(footer->columnWidth(c), lines->columnWidth(c));
        QVERIFY(footer->fontMetrics().horizontalAdvance(footer->item(0, 8)->text()) < footer->columnWidth(8));
        close(form);
        // Restores the seeded values. supplementaryInvoiceTypedAndSaved types D31 as the code, so
        // the series must be called that again by then.
        db_->exec("update FP_BDC_ZB set FPHM=703 where FPHM=20000703;"
                  "update FP_BDC_PMMX set FPHM=703 where FPHM=20000703;"
                  "update BM_PZZGB set PJDM='D31' where PJBM=30001 and PJZGBM=1;");
    }

    // An empty warning means that the entry window is expected to open. CSBJ decides: 2 for JB and
    // 1 for JC are refused with different texts, 0 for JA is let through, and so is no project at
    // all.
    void supplementaryInvoice_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("warning");
        QTest::newRow("not confirmed") << "JB" << "建筑项目未上传税务端确认，不能补录！";
        QTest::newRow("awaiting confirmation") << "JC" << "建筑项目已上传税务端确认，请先下载再做发票补录！";
        QTest::newRow("confirmed") << "JA" << "";
        QTest::newRow("no project") << "" << "";
    }
    void supplementaryInvoice()
    {
        QFETCH(QString, project);
        QFETCH(QString, warning);
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        if (!project.isEmpty())
            choose(form, project);
        bool seen = false;
        // The getter is a function because frmjzfppy is still null when the callback is set. It
        // must be set before btn9Click(), which does not return until the entry window is closed.
        if (warning.isEmpty())
            WhenModal([] { return frmjzfppy; }, [&seen] {
                // The state is read into seen while the window exists: entry without modifying,
                // with number, kind and series still 0. If the window never opens, seen stays
                // false and the test fails.
                seen = frmjzfppy->EntryMode && !frmjzfppy->ModifyMode && frmjzfppy->InvoiceNo == "0"
                       && frmjzfppy->InvoiceKind == "0" && frmjzfppy->InvoiceSeries == "0";
                frmjzfppy->close();
            });
        form->btn9Click();
        if (warning.isEmpty()) {
            QVERIFY(seen);
        } else {
            QCOMPARE(boxes.texts(), QStringList{warning});
            QVERIFY(!frmjzfppy);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        close(form);
    }

    void temporaryEnterprises()
    {
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        QString title;
        WhenModal([] { return frmaddqy_auot; }, [&title] {
            title = frmaddqy_auot->windowTitle();
            frmaddqy_auot->close();
        });
        form->btn18Click();
        QCOMPARE(title, QStringLiteral("添加门征户信息"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        close(form);
    }

    // The first failed check stops the save, so a refused project gives one text. JB has no
    // template, JC's completion date 99991231 counts as not entered, and JH ends on 20250101 but
    // starts on 20250601. JA passes and gives the question and the report of success.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("no template") << "JB" << QStringList{"税种模版不能为空！"};
        QTest::newRow("no completion") << "JC" << QStringList{"竣工时间不能为空！"};
        QTest::newRow("completion first") << "JH" << QStringList{"竣工时间不能小于开工时间！"};
        QTest::newRow("no project") << "" << QStringList{"项目名称不能为空！"};
        QTest::newRow("complete") << "JA" << QStringList{"是否确认保存数据?", "保存成功！"};
    }
    void saveChecks()
    {
        QFETCH(QString, project);
        QFETCH(QStringList, texts);
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        if (!project.isEmpty())
            choose(form, project);
        auto *tabs = static_cast<QTabWidget *>(form->Control("pgc1"));
        tabs->setCurrentIndex(4);
        QVERIFY(form->Control("btnsave")->isEnabled());
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), texts);
        // One text means refused, and the button must stay enabled for another try. Two texts mean
        // saved, and it is switched off.
        QCOMPARE(form->Control("btnsave")->isEnabled(), texts.size() == 1);
        QCOMPARE(form->CurrentProjectKey(), project);
        if (!project.isEmpty())
            QCOMPARE(form->Projects().FieldString(QStringLiteral("JZXMNM")), project);
        close(form);
    }

    // The levy tab with the construction settings, wired to the window's
    // 新增, 保存, 取消 and tab guard: pending lines are never reported saved.
    void levyTab()
    {
        db_->exec(QStringLiteral("update BDC_JZXMDJB set CZRQ = date_format(now(), '%Y%m%d') where JZXMNM = 'JA';"
                                 "delete from BM_DKDJBM; insert into BM_DKDJBM (DKDJBM, DKDJ, QYBJ) values (1, '代开', 1)"));
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")));
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        choose(form, QStringLiteral("JA"));
        auto *tabs = static_cast<QTabWidget *>(form->Control("pgc1"));
        tabs->setCurrentIndex(4);
        QVERIFY(form->Levy() && form->Control("ts3")->isAncestorOf(form->Levy()));
        static_cast<QPushButton *>(form->Control("btnadd"))->click();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(form->LedgerMode(), 3);
        QCOMPARE(form->Levy()->Lines().RowFieldValue(1, QStringLiteral("XMLB")).toString(), QStringLiteral("200"));

        // Leaving the tab with the line pending: No stays.
        boxes.answer(ui::Answer::No);
        tabs->setCurrentIndex(5);
        QCOMPARE(tabs->currentIndex(), 4);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据已经被修改,是否放弃修改！")});
        // 保存 stops at the incomplete line.
        boxes.clear();
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("代扣代缴不允许为空！")});
        QVERIFY(form->Levy()->Pending());
        // 取消 drops it after its question; 保存 then goes its own way.
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        form->btncanClick();
        QVERIFY(!form->Levy()->Pending());
        boxes.clear();
        boxes.answer(ui::Answer::Yes);
        form->btnsaveClick();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否确认保存数据?"), QStringLiteral("保存成功！")}));
        QCOMPARE(db_->count("select count(*) from ZS_BDC_FXMNSMX where XMNM = 'JA'"), 0);
        close(form);
    }

    // Walks the payment plan through refusal without a project, cancelling on an unconfirmed one,
    // adding and changing lines, a save without changes and a clash with another workstation. The
    // log count carries over from step to step: 1, 2, 2, 2.
    void plan()
    {
        ui::ScriptedMessages boxes;
        Tfrmjzxmtz *form = open();
        form->btn14Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先选择建筑项目！")});
        QCOMPARE(form->PlanLines().RecordCount(), 0);
        boxes.clear();

        // not confirmed: no new lines, but existing ones can be cancelled
        choose(form, "JB");
        form->btn14Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("建筑项目未上传税务端确认！")});
        boxes.clear();
        form->DBGridEh1CellClick(0);
        form->btn15Click();
        form->btn17Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(db_->value("select concat(zxrq,':',zxrbm) from BDC_XMSKJHQKB where xmnm='JB' and xh=1"),
                 QDate::currentDate().toString("yyyyMMdd") + QStringLiteral(":7"));
        QCOMPARE(logRows(), 1);

        choose(form, "JA");
        QCOMPARE(form->LastPlanLineNo(), 3);
        auto *amount = static_cast<QLineEdit *>(form->Control("edt2"));
        boxes.clear();
        amount->setText(QStringLiteral("100.5"));
        form->btn14Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请输入有效的金额！")});
        QCOMPARE(form->PlanLines().RecordCount(), 2);
        boxes.clear();
        amount->setText(QStringLiteral("100"));
        form->btn14Click();
        QCOMPARE(form->PlanLines().FieldString("xh"), QStringLiteral("4"));
        QCOMPARE(form->PlanLines().FieldString("xmlbbm"), QStringLiteral("200"));
        // the same amount typed into an existing line is taken
        form->DBGridEh1CellClick(0);
        amount->setText(QStringLiteral("100.5"));
        // setText() does not move the focus, so the handler for leaving the field is called by
        // hand; it carries the amount into the current line.
        form->edt2Exit();
        // 注销 then 反注销 before saving
        form->DBGridEh1CellClick(1);
        form->btn15Click();
        QCOMPARE(form->PlanLines().FieldString("zxrbm"), QStringLiteral("7"));
        form->btn15Click();
        QCOMPARE(form->PlanLines().FieldString("zxrq"), QStringLiteral("99991231"));
        QVERIFY(form->PlanLines().FieldValue("zxrbm").isNull());
        form->btn17Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(db_->value("select group_concat(concat(xh,':',je+0) order by xh) from BDC_XMSKJHQKB where xmnm='JA'"),
                 QStringLiteral("1:100.5,3:10,4:100"));
        // Two changed lines in one save add one log row, not two.
        QCOMPARE(logRows(), 2);

        // nothing changed: nothing written, no message
        boxes.clear();
        form->btn17Click();
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(logRows(), 2);

        // a line another workstation took meanwhile is refused, with no log row
        db_->exec(QStringLiteral("insert into BDC_XMSKJHQKB (xmnm, xh, fkrq, je, zxrq) values ('JA', 5, 20250101, 1, 99991231)"));
        form->btn14Click();
        form->btn17Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存失败！失败记录条数1")});
        QCOMPARE(logRows(), 2);
        QCOMPARE(db_->value("select je+0 from BDC_XMSKJHQKB where xmnm='JA' and xh=5"), QStringLiteral("1"));
        close(form);
    }
private:
    // The construction invoice put in with the pointer and the keys: kind,
    // code, number, one person paying, two lines on the project; saved.
    static void typeConstructionInvoice(Tfrmjzfppy *f, int &quietEdits, QString &failure)
    {
        // Failures go back through the failure argument, because this runs inside the modal
        // window's callback, where a failed QVERIFY would return from the callback and not from
        // the test.
        auto button = [f](const char *name) { return f->Control(name); };
        typeHead(f, QStringLiteral("30001"), QStringLiteral("D31"), QStringLiteral("150"), QStringLiteral("P1"));

        QTableWidget *grid = f->Grid();
        const char *amounts[] = {"1000", "2500.5"};
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(button("btnaddmx"), Qt::LeftButton);
            if (grid->rowCount() != i + 1) {
                failure = QStringLiteral("新增 gave no line");
                return;
            }
            WhenModal(selectionList, [] { pickRow(QStringLiteral("JZXMNM"), QStringLiteral("JA")); });
            DoubleClickGridCell(grid, i, 0);
            QTest::qWait(50);  // the grid takes the chosen project first
            chooseByKeys(qobject_cast<QComboBox *>(grid->cellWidget(i, 2)), QStringLiteral("工程款"));
            if (!TypeIntoGridCell(grid, i, 3, QLatin1String(amounts[i]))) {
                failure = QStringLiteral("the amount took no typing");
                return;
            }
            QTest::qWait(50);
        }
        quietEdits = saveWhenQuiet(f);
        if (frmjzfppy && frmjzfppy->isVisible())
            frmjzfppy->close();
    }

private slots:
    // 发票补录 pressed on a confirmed project opens the paper invoice; two
    // lines typed into it are saved and its grid goes quiet after the typing.
    void supplementaryInvoiceTypedAndSaved()
    {
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")));
        // Number 150 lies within the range 100 to 199 entered here for kind 30001, series 1. Rows
        // left under 150 by an earlier run are removed, so that the lines read back are the ones
        // typed.
        db_->exec(QStringLiteral(
            "update BDC_JZXMDJB set CZRQ = date_format(now(), '%Y%m%d') where JZXMNM = 'JA';"
            "delete from BDC_LSFPLY; insert into BDC_LSFPLY (GUID, FPBM, ZGBM, QSHM, ZZHM) values ('G1', 30001, 1, 100, 199);"
            "delete from FP_BDC_ZB where FPHM = 150; delete from FP_BDC_PMMX where FPHM = 150;"
            "delete from FP_BDC_JYFXX where FPHM = 150;"));
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);  // save the invoice
        Tfrmjzxmtz *form = open();
        auto *list = qobject_cast<QTableView *>(form->Control("dbgrdhjzxmqk"));
        QVERIFY(list);
        const int row = int(keys(form->Projects()).indexOf(QStringLiteral("JA")));
        QVERIFY(row >= 0);
        ClickGridCell(list, row, 0);
        QCOMPARE(text(form, "edtjzxmmc"), QStringLiteral("总包A"));

        // Starts at -1, so that a callback that never ran or gave up early fails the comparison
        // with 0.
        int quietEdits = -1;
        QString failure;
        WhenModal([] { return frmjzfppy; }, [&] { typeConstructionInvoice(frmjzfppy, quietEdits, failure); });
        QTest::mouseClick(form->Control("btn9"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(quietEdits, 0);
        // Other boxes may come up during the save, so the report of success is looked for among
        // the texts, and a failure prints them all.
        QVERIFY2(boxes.texts().contains(QStringLiteral("保存成功！")), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(db_->value("select group_concat(concat(XH, ':', XMNM, ':', JSXMBM, ':', JE) order by XH) "
                            "from FP_BDC_PMMX where FPHM=150 and FPBM=30001"),
                 QStringLiteral("1:JA:1:1000.00,2:JA:1:2500.50"));
        QVERIFY(!frmjzfppy);
        close(form);
    }
};

// QTEST_MAIN supplies main() with a QApplication, which widgets need. The .moc include has to
// follow because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestJzxmtz)
#include "tst_jzxmtz.moc"
