/*
 * Drives the invoice list form and the DeleteListedInvoice function against a real MySQL test
 * database and checks the outcome in SQL. initTestCase connects the program once and stores the
 * fixed data: two houses, one construction project and the code tables. The tests that need
 * invoices first call empty(), then insert rows directly, act through the form or the function
 * with the message boxes scripted, and read the tables back. Database, settings and the global
 * Frmfpblxg are shared by the tests, so a test that changes a setting has to put it back.
 */
#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include "datamodule.h"
#include "exchangesettings.h"
#include "globals.h"
#include "ledgersforms.h"
#include "messages.h"
#include "supplementarylist.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmfpblxg.h"
#include "tfrmjzfppy.h"
#include "waitformodal.h"

// The supplementary invoice list: what it lists, and the deletion with its
// refusals, its questions and what it undoes.
class TestFpblxg : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ so that it is destroyed before it: members go in reverse order, and the
    // data module must let go of its connections while the test database still exists.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    // Today as yyyymmdd by the database server's clock, not the test machine's, so that it agrees
    // with dates the server itself works out.
    QString today_;

    // An invoice of kind fpbm, series 1, with its lines "(XH, 'project',
    // 'house', nature, amount), ..." (house null for construction lines).
    void invoice(int fphm, int fpbm, int blbj, int zfbj, int csbj, const QString &czrq, const QString &lines)
    {
        // XMLB follows the kind, 200 for 30001 and 100 for the rest. czrq goes in unquoted, so it
        // must be a plain number such as 20081231.
        db_->exec(QStringLiteral(
                      "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) values "
                      "(%1, %2, 1, %3, 3, %4, %5, %6, 1, 0, %7);")
                      .arg(fphm).arg(fpbm).arg(fpbm == 30001 ? 200 : 100).arg(zfbj).arg(blbj).arg(czrq).arg(csbj));
        QString values = lines;
        // Every opening bracket is taken for the start of a row and gets the invoice key behind
        // it: for invoice 101, "(1, 'P1', 'H1', 30, 10, null)" becomes "(101, 80001, 1, 1, 'P1',
        // 'H1', 30, 10, null)". A bracket inside a text value would be expanded too and break the
        // statement.
        values.replace(QStringLiteral("("), QStringLiteral("(%1, %2, 1, ").arg(fphm).arg(fpbm));
        db_->exec(QStringLiteral("insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, XMNM, FCNM, KXXZBM, JE, JSXMBM) "
                                 "values ")
                  + values + QLatin1Char(';'));
    }
    // Payees are written first and payers after them under one running XH, and the number is part
    // of the name. One payee and two payers thus give 收1, 付2 and 付3, which is what the list test
    // expects to read.
    void parties(int fphm, int fpbm, int payers, int payees)
    {
        int xh = 0;
        for (int i = 0; i < payees; ++i)
            db_->exec(QStringLiteral("insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, MC, FKFBJ, ZBRBJ, BL) values "
                                     "(%1, %2, 1, %3, '收%3', 0, 0, 1);")
                          .arg(fphm).arg(fpbm).arg(++xh));
        for (int i = 0; i < payers; ++i)
            db_->exec(QStringLiteral("insert into FP_BDC_JYFXX (FPHM, FPBM, ZGBM, XH, MC, FKFBJ, ZBRBJ, BL) values "
                                     "(%1, %2, 1, %3, '付%3', 1, 0, 1);")
                          .arg(fphm).arg(fpbm).arg(++xh));
    }
    // Puts both houses back to unsold as well as removing the invoices, since a deletion under
    // test may or may not have released them. The houses, projects and code tables of initTestCase
    // stay.
    void empty()
    {
        db_->exec(QStringLiteral(
            "delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from FP_BDC_JYFXX; delete from BDC_SCFPHM;"
            "delete from BDC_FCBGB; delete from BDC_YSKZXSDYB; update BDC_FCDJB set FCSX=1, CZRQ_FCBGB=null;"));
    }
    // H1 sold by the supplementary sale invoice 150 today: its owner rows of
    // today, and older ones of an earlier change that stay.
    void soldHouse(int csbj)
    {
        invoice(150, 80001, 1, 0, csbj, today_, QStringLiteral("(1, 'P1', 'H1', 30, 300, null)"));
        parties(150, 80001, 1, 1);
        db_->exec(QStringLiteral(
                      "update BDC_FCDJB set FCSX=2, CZRQ_FCBGB=%1 where FCNM='H1';"
                      "insert into BDC_FCBGB (CZRQ, FCNM, XH, HDCZFSBM, ZRFBJ, FCBL, CSBJ) values "
                      "(%1, 'H1', 1, 100, 1, 1, 2), (%1, 'H1', 2, 100, 2, 1, 2), (20200101, 'H1', 1, 100, 2, 1, 0);")
                      .arg(today_));
    }
    // A fingerprint of what a deletion could touch, taken before and after to show that a refusal
    // changed nothing: five row counts and the state of the houses. Straight after empty() it
    // reads "0:0:0:0:0:H11-,H21-", where H11- is house H1, FCSX 1 and no change date.
    QString state()
    {
        return db_->value(QStringLiteral(
            "select concat((select count(*) from FP_BDC_ZB), ':', (select count(*) from FP_BDC_PMMX), ':', "
            "(select count(*) from FP_BDC_JYFXX), ':', (select count(*) from BDC_FCBGB), ':', "
            "(select count(*) from BDC_SCFPHM), ':', (select group_concat(concat(FCNM, FCSX, "
            "ifnull(CZRQ_FCBGB, '-')) order by FCNM) from BDC_FCDJB))"));
    }
    // Leaves the new form in the global Frmfpblxg, where the program's own code looks for it. The
    // kind is set before the search because changing it empties the grid, so the other order would
    // return a blank list.
    TFrmfpblxg *openList(const QString &from, const QString &to, int kind)
    {
        Frmfpblxg = new TFrmfpblxg;
        Frmfpblxg->show();
        static_cast<QComboBox *>(Frmfpblxg->Control("cbb1"))->setCurrentIndex(kind);
        static_cast<QLineEdit *>(Frmfpblxg->Control("edtqsfphm"))->setText(from);
        static_cast<QLineEdit *>(Frmfpblxg->Control("edtjsfphm"))->setText(to);
        Frmfpblxg->btn1Click();
        return Frmfpblxg;
    }
    static void close(QWidget *form)
    {
        form->close();
        // The deletion of a closed form waits in the event queue, and no event loop runs here to
        // deliver it. Sending it by hand makes the form really gone, so that lists() can check
        // that the global pointer was cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList column(QTableWidget *grid, int c)
    {
        QStringList texts;
        // A cell without an item counts as an empty text, so the result has one entry per row and
        // a missing cell shows up in the comparison instead of shifting it.
        for (int r = 0; r < grid->rowCount(); ++r)
            texts << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        return texts;
    }

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The order matters: host, port and name must be in the program's globals before the data
        // module is made and ConnectAllServers uses them, and the settings below can be written
        // only after that.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        RegisterLedgersForms();
        today_ = db_->value(QStringLiteral("select date_format(now(), '%Y%m%d')"));
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")));
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("dwsx"), QStringLiteral("0100000")));
        // The code tables are cleared before they are filled, so that rows the database came with
        // can't clash with these keys or add lines to the lists. H1 and H2 start with FCSX 1, the
        // unsold state that empty() restores.
        db_->exec(QStringLiteral(
            "delete from BM_PJBM; delete from BM_PZZGB; delete from BM_DZ; delete from BDC_FCDJB;"
            "delete from BDC_JZXMDJB; delete from BM_JSXM;"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1), (1, 30001, '建筑业发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, '甲', 'D81', 1), "
            "(1, 30001, 1, '乙', 'D31', 1);"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ, QYBJ) values (1, '一路', 1, 0, 1, 1, 1);"
            "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) values "
            "('H1', 1, 1, '101', 88.5, 99991231, 1, 1, 'P1', 1, 0), ('H2', 1, 1, '102', 88.5, 99991231, 1, 1, 'P1', 1, 0);"
            "insert into BM_JSXM (JSXMBM, JSXMDM, JSXM, QYBJ) values (3, '3', '工程款', 1);"
            "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, "
            "JZXMNM_ZBGC, JZXMNM_SJ, JSFSBM, CZRQ, CZYBM, CSBJ) values "
            "('J1', '工程一', 1, 1, '一路', 1, 1, 1, 1, 'J1', 'J1', 1, 20200101, 1, 0);"));
    }

    void lists()
    {
        empty();
        // Invoices 101 and 102 differ in date by one day around the turn of 2009. Neither is
        // supplementary (BLBJ 0), and the earlier one is expected in the list while the later one
        // is not.
        invoice(101, 80001, 0, 0, 2, QStringLiteral("20081231"), QStringLiteral("(1, 'P1', 'H1', 30, 10, null)"));
        invoice(102, 80001, 0, 0, 2, QStringLiteral("20090101"), QStringLiteral("(1, 'P1', 'H2', 30, 10, null)"));
        // Supplementary and void at once: a void invoice is still listed, marked 作废 in column 7,
        // although deletion() shows that it can't be deleted.
        invoice(103, 80001, 1, 1, 2, today_, QStringLiteral("(1, 'P1', 'H2', 10, 10, null)"));
        invoice(201, 30001, 1, 0, 2, today_, QStringLiteral("(1, 'J1', null, null, 10, 3)"));
        parties(201, 30001, 2, 1);
        invoice(202, 30001, 1, 0, 2, today_, QStringLiteral("(1, 'J1', null, null, 10, 3)"));
        parties(202, 30001, 1, 0);  // no payee: not listed
        ui::ScriptedMessages boxes;
        TFrmfpblxg *form = openList(QStringLiteral("100"), QStringLiteral("299"), 0);
        // The range 100 to 299 also covers the construction invoices 201 and 202, so their absence
        // shows that the kind filters too. 101 and 103 have no party rows, which a real estate
        // invoice doesn't need in order to be listed.
        QCOMPARE(column(form->Grid(), 3), (QStringList{"101", "103"}));
        QCOMPARE(column(form->Grid(), 8), (QStringList{"正常", "补录"}));
        QCOMPARE(column(form->Grid(), 7), (QStringList{"正常", "作废"}));
        QCOMPARE(column(form->Grid(), 0), (QStringList{"一路 101", "一路 102"}));
        QVERIFY(form->Control("btndel")->isEnabled());

        // Switching the kind alone must empty the grid and disable deletion, as rows of the former
        // kind would otherwise be acted on as if they were of the new one.
        static_cast<QComboBox *>(form->Control("cbb1"))->setCurrentIndex(1);
        QCOMPARE(form->Grid()->rowCount(), 0);
        QVERIFY(!form->Control("btndel")->isEnabled());
        form->btn1Click();
        // Construction invoices come out as one row for each pair of payee and payer: 201 has one
        // payee and two payers, hence two rows with the same number. The number stands in column 2
        // here, not in column 3 as for real estate.
        QCOMPARE(column(form->Grid(), 2), (QStringList{"201", "201"}));
        QCOMPARE(column(form->Grid(), 5), (QStringList{"付2", "付3"}));
        QCOMPARE(column(form->Grid(), 4), (QStringList{"收1", "收1"}));
        QCOMPARE(column(form->Grid(), 9), (QStringList{"企业自开", "企业自开"}));

        // With the end of the range left empty the search finds nothing and clears the former
        // rows, without any message.
        static_cast<QLineEdit *>(form->Control("edtjsfphm"))->setText(QString());
        form->btn1Click();
        QCOMPARE(form->Grid()->rowCount(), 0);
        QVERIFY(!form->Control("btndel")->isEnabled());
        close(form);
        QVERIFY(!Frmfpblxg);
        QVERIFY(boxes.texts().isEmpty());
    }

    void kindFromUnit_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("kind");
        QTest::newRow("unit kind 2") << "0100000" << 0;
        QTest::newRow("unit kind 3") << "0001000" << 1;
    }
    void kindFromUnit()
    {
        QFETCH(QString, flags);
        QFETCH(int, kind);
        // Set before the form is made, since the form picks its starting kind from this setting
        // when it opens.
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("dwsx"), flags));
        Frmfpblxg = new TFrmfpblxg;
        Frmfpblxg->show();
        QCOMPARE(static_cast<QComboBox *>(Frmfpblxg->Control("cbb1"))->currentIndex(), kind);
        QVERIFY(!Frmfpblxg->Control("btndel")->isEnabled());
        QVERIFY(!Frmfpblxg->Control("btnmod")->isEnabled());
        close(Frmfpblxg);
        // Back to the value of initTestCase for the tests that follow.
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("dwsx"), QStringLiteral("0100000")));
    }

    // The deletion of invoice 150 in its several states.
    void deletion_data()
    {
        // The setup number is a key that deletion() turns into flags and extra rows. Messages are
        // compared whole and in order, so each row also fixes that the general question comes
        // before any refusal.
        QTest::addColumn<int>("setup");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        const QString sure = QStringLiteral("你是否确认删除发票！");
        const QString uploaded = QStringLiteral("该发票已经上传税务端是否确认删除！");
        const QString done = QStringLiteral("删除成功！");
        QTest::newRow("normal") << 0 << QStringList{sure, "正常开具发票不允许删除！"} << false;
        QTest::newRow("void supplementary") << 1 << QStringList{sure, "该发票找不到！请确认发票是否正确！"} << false;
        QTest::newRow("pre-sale offset by a valid sale")
            << 2 << QStringList{sure, "该发票已被使用，不允许删除！"} << false;
        QTest::newRow("pre-sale offset by a void sale") << 3 << QStringList{sure, done} << true;
        QTest::newRow("red-letter line on its house")
            << 4 << QStringList{sure, "该发票已被使用！有充红发票存在！"} << false;
        QTest::newRow("period setting no number") << 5 << QStringList{sure, "系统权限补录周期无效！"} << false;
        QTest::newRow("not uploaded") << 6 << QStringList{sure, done} << true;
        QTest::newRow("uploaded") << 7 << QStringList{sure, uploaded, done} << true;
        QTest::newRow("in transfer") << 8 << QStringList{sure, "发票在传送状态，不允许删除！"} << false;
        QTest::newRow("construction") << 9 << QStringList{sure, done} << true;
    }
    void deletion()
    {
        QFETCH(int, setup);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        empty();
        // Setup 0 is the one invoice that isn't supplementary and setup 1 the one that is void.
        // CSBJ is 0 for the uploaded case, which brings the second question, 1 for the one in
        // transfer, which is refused, and 2 otherwise.
        const int blbj = setup == 0 ? 0 : 1;
        const int zfbj = setup == 1 ? 1 : 0;
        const int csbj = setup == 7 ? 0 : setup == 8 ? 1 : 2;
        const bool works = setup == 9;
        // The real estate line has nature 20, a pre-sale, where soldHouse() uses 30 for a sale.
        // That difference decides whether the deletion touches the house.
        invoice(150, works ? 30001 : 80001, blbj, zfbj, csbj, today_,
                works ? QStringLiteral("(1, 'J1', null, null, 300, 3)")
                      : QStringLiteral("(1, 'P1', 'H1', 20, 300, null)"));
        parties(150, works ? 30001 : 80001, 1, 1);
        // Sale 160 over 500 uses 300 of pre-sale 150 through the link row. The two setups differ
        // just in ZFBJ of the sale, so they show that a void sale no longer holds the pre-sale.
        if (setup == 2 || setup == 3) {
            invoice(160, 80001, 0, setup == 3 ? 1 : 0, 2, today_, QStringLiteral("(1, 'P1', 'H1', 30, 500, null)"));
            db_->exec(QStringLiteral("insert into BDC_YSKZXSDYB (FPHM_XS, FPBM_XS, ZGBM_XS, XH_XS, XH, FPHM_YS, "
                                     "FPBM_YS, ZGBM_YS, XH_YS, JE) values (160, 80001, 1, 1, 1, 150, 80001, 1, 1, 300);"));
        }
        if (setup == 4)
            invoice(170, 80001, 0, 0, 2, today_, QStringLiteral("(1, 'P1', 'H1', 30, -300, null)"));
        if (setup == 5)
            QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("abc")));
        // Marks the house as sold although the invoice is a pre-sale, so that a deletion that
        // wrongly released it would show as FCSX 1 in the check further down.
        db_->exec(QStringLiteral("update BDC_FCDJB set FCSX=2 where FCNM='H1';"));
        const QString before = state();
        ui::ScriptedMessages boxes;
        // Enough for the longest row, which shows three messages. An answer left over does no
        // harm, because the script ends with this test run.
        for (int i = 0; i < 3; ++i)
            boxes.answer(ui::Answer::Yes);
        const bool result = DeleteListedInvoice(DM->mysqlsrvrUpdate, {"150", works ? "30001" : "80001", "1"}, blbj);
        // Restored before the comparisons, since a failing QCOMPARE returns at once and would
        // leave "abc" in place for the rows after it.
        QVERIFY(SetSysParam(QStringLiteral("700"), QStringLiteral("blzq"), QStringLiteral("30")));
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(result, deleted);
        QCOMPARE(db_->count("select count(*) from FP_BDC_ZB where FPHM=150"), deleted ? 0 : 1);
        if (!deleted) {
            QCOMPARE(state(), before);
            return;
        }
        QCOMPARE(db_->count("select (select count(*) from FP_BDC_PMMX where FPHM=150) + "
                            "(select count(*) from FP_BDC_JYFXX where FPHM=150)"),
                 0);
        // A pre-sale or construction invoice leaves the house as it was.
        QCOMPARE(db_->value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("2"));
        // A deletion is recorded for the tax side just when the invoice had been uploaded: one row
        // with XMLB 100, CSBJ 2 and a GUID in braces, giving "1:100:2:1". The last 1 is the result
        // of the pattern match. The four backslashes shrink to two in C++ and to one in the SQL
        // string, which escapes the brace.
        QCOMPARE(db_->value("select concat(count(*), ':', ifnull(max(XMLB), '-'), ':', ifnull(max(CSBJ), '-'), ':', "
                            "ifnull(max(GUID) regexp '^\\\\{[0-9A-F-]{36}\\\\}$', '-')) from BDC_SCFPHM"),
                 setup == 7 ? QStringLiteral("1:100:2:1") : QStringLiteral("0:-:-:-"));
    }

    // Deleting a supplementary sale invoice from the list: its house is
    // unsold with that sale's owner rows gone; the list is read again.
    void deleteSaleFromList()
    {
        empty();
        soldHouse(2);
        invoice(120, 80001, 1, 0, 2, today_, QStringLiteral("(1, 'P1', 'H2', 10, 10, null)"));
        ui::ScriptedMessages boxes;
        TFrmfpblxg *form = openList(QStringLiteral("100"), QStringLiteral("199"), 0);
        // Also makes sure that row 0, selected next, is invoice 150 and not the lower number 120.
        QCOMPARE(column(form->Grid(), 3), (QStringList{"150", "120"}));
        form->Grid()->selectRow(0);
        boxes.answer(ui::Answer::Yes);
        form->btndelClick();
        QCOMPARE(boxes.texts(), (QStringList{"你是否确认删除发票！", "删除成功！"}));
        QCOMPARE(db_->value("select concat(FCSX, ':', ifnull(CZRQ_FCBGB, '-')) from BDC_FCDJB where FCNM='H1'"),
                 QStringLiteral("1:-"));
        // The two owner rows of today belong to the deleted sale and are gone, while the row of
        // the earlier change survives: the deletion goes by the house's change date and not by the
        // house alone.
        QCOMPARE(db_->value("select group_concat(CZRQ) from BDC_FCBGB where FCNM='H1'"), QStringLiteral("20200101"));
        QCOMPARE(column(form->Grid(), 3), (QStringList{"120"}));
        close(form);
    }

    // A sale line of another valid invoice keeps the house sold.
    void houseHeldByAnotherSale()
    {
        empty();
        soldHouse(2);
        // Nature 30 and not void, so H1 still has a sale once 150 is deleted. The deletion
        // succeeds all the same, but the three owner rows from soldHouse() must stay.
        invoice(160, 80001, 0, 0, 2, today_, QStringLiteral("(1, 'P1', 'H1', 30, 500, null)"));
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        QVERIFY(DeleteListedInvoice(DM->mysqlsrvrUpdate, {"150", "80001", "1"}, 1));
        QCOMPARE(db_->value("select FCSX from BDC_FCDJB where FCNM='H1'"), QStringLiteral("2"));
        QCOMPARE(db_->count("select count(*) from BDC_FCBGB where FCNM='H1'"), 3);
    }

    // An upload staging the invoice between the question and the deletion
    // fails the deletion as a whole.
    void stagedMeanwhileRollsBack()
    {
        empty();
        soldHouse(0);
        ui::ScriptedMessages boxes;
        // The handler runs while the question is on screen, after CSBJ 0 was read and before
        // anything is deleted. It sets CSBJ to 1, the in-transfer state, so the deletion has to
        // notice the change when it writes and undo whatever it had done by then.
        boxes.onShow([this](const ui::Message &m) {
            if (m.text == QStringLiteral("该发票已经上传税务端是否确认删除！"))
                db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=1 where FPHM=150;"));
        });
        boxes.answer(ui::Answer::Yes);
        boxes.answer(ui::Answer::Yes);
        db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=0 where FPHM=150;"));
        const QString before = state();
        QVERIFY(!DeleteListedInvoice(DM->mysqlsrvrUpdate, {"150", "80001", "1"}, 1));
        QCOMPARE(boxes.texts().last(), QStringLiteral("删除错误！"));
        db_->exec(QStringLiteral("update FP_BDC_ZB set CSBJ=0 where FPHM=150;"));
        QCOMPARE(state(), before);
    }

    // "修改" opens the chosen construction invoice for modification and
    // reads the list again afterwards.
    void modifyOpensTheForm()
    {
        empty();
        invoice(201, 30001, 1, 0, 2, today_, QStringLiteral("(1, 'J1', null, null, 10, 3)"));
        parties(201, 30001, 1, 1);
        ui::ScriptedMessages boxes;
        TFrmfpblxg *form = openList(QStringLiteral("100"), QStringLiteral("299"), 1);
        QVERIFY(form->Control("btnmod")->isEnabled());
        QString opened;
        // Must be set up before the button is pressed, because btnmodClick doesn't return while
        // the modal form is open. The second function runs inside that wait, and its Button3Click
        // has to end the form or the test would hang.
        WhenModal([] { return static_cast<QWidget *>(frmjzfppy); }, [&opened] {
            opened = QStringLiteral("%1:%2:%3:%4:%5")
                         .arg(frmjzfppy->InvoiceNo, frmjzfppy->InvoiceKind, frmjzfppy->InvoiceSeries)
                         .arg(int(frmjzfppy->ModifyMode))
                         .arg(int(frmjzfppy->EntryMode));
            frmjzfppy->Button3Click();
        });
        // Done after the list was read and before the button, so the old row can still be chosen
        // but a fresh search no longer finds it. The empty grid at the end therefore proves the
        // reload.
        db_->exec(QStringLiteral("delete from FP_BDC_JYFXX where FPHM=201;"));
        form->btnmodClick();
        // Number, kind and series of the chosen row, then ModifyMode 1 and EntryMode 0: the form
        // is opened to change a stored invoice and not to enter a new one.
        QCOMPARE(opened, QStringLiteral("201:30001:1:1:0"));
        QCOMPARE(form->Grid()->rowCount(), 0);  // read again: without parties it is no longer listed
        close(form);
    }
};

// The moc output is included below because a class with Q_OBJECT that is defined in a source file
// has no header from which it would be built.
QTEST_MAIN(TestFpblxg)
#include "tst_fpblxg.moc"
