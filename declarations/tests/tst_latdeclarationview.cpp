/*
 * Checks the form that shows a saved declaration line, and the bracket calculation of the tax. The
 * fixture goes once into a private database; the form tests then build a form with the key of one
 * line and load it, comparing grid cells and fields as displayed text. Deductions come from the
 * saved item rows, income from invoices up to the cut-off, and the pre-levied tax from levy rows
 * older than the line. The bracket test needs no rows. All tests share the database, so the one
 * that adds a levy first removes the levy of its previous run.
 */
#include <memory>

#include <QStandardItemModel>
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "testdatabase.h"
#include "tfrmbdctdzzjs_chaxun.h"
#include "tfrmjacbcjb.h"

// The read-only view of a declared land appreciation tax line, built from the
// saved rows on a private database.
namespace {

// Project P1 with three parcels, the first without a transfer price, then
// 1,000,000 and 500,000; houses sold for 6,000,000 by invoices of 15 March and
// 2 November 2026. The viewed line is (20261201, 101, '120000500', 2); its
// saved items hold two parcel amounts, the cost rows, the sold area and the
// taxes on the sale. Levies of the land appreciation tax around it.
const char *const kFixture =
    "insert into bm_kcxm (KCXMBM, KCXM, KCXMSX, QYBJ) values "
    "(11010200, '开发成本', 1, 1), (11010201, '建安工程费', 1, 1), (11010300, '开发费用', 1, 1), (11010400, '加计扣除', 1, 1),"
    "(11010800, '总建筑面积', 2, 1), (11010810, '可售面积', 2, 1), (11010811, '已售面积', 2, 1), (11010812, '未售面积', 2, 1),"
    "(11010813, '自用面积', 2, 1), (11010820, '不可售面积', 2, 1), (11013000, '营业税金', 2, 1);"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM,"
    " XMLBBM, XMMBBM, DTYZBJ) values ('P1', '一期', 'a', 1, 1, 'Q', 1, 1, 12000, 10000, 20240101, 1, 100, 7, 1);"
    "insert into bdc_tddjb (TDNM, TDBM_CZRQ_DS, TDBM_SBH_DS, TDMC, TDDJBM, TDMJ, HDFSBM, CRJ, CZRQ, CZYBM) values "
    "('T1', 20230101, 1, 'A地', 1, 10, 1, 0, 20230101, 1), ('T2', 20230101, 1, 'B地', 1, 1000, 1, 1000000, 20230101, 1),"
    "('T3', 20230101, 1, 'C地', 1, 500, 1, 500000, 20230101, 1);"
    "insert into bdc_bdctddyb (BDCXMNM, TDNM, JZMJ, TDMJ) values ('P1', 'T1', 0, 1000), ('P1', 'T2', 0, 500),"
    " ('P1', 'T3', 0, 10);"
    "insert into bm_fclx (FCLXBM, FCLXDM, FCLX) values (1, '01', '住宅');"
    "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
    "('H1', 1, 1, '101', 2500, 1, 20230101, 'P1', 2), ('H2', 1, 1, '102', 1500, 1, 20230101, 'P1', 2);"
    "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, JBLSH) values "
    "(1, 1, 1, 100, 3, 0, 0, 20260315, '7', 11, 0), (2, 1, 1, 100, 3, 0, 0, 20261102, '7', 12, 0);"
    "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) values "
    "(1, 1, 1, 1, 'P1', 'H1', 30, 2500, 3600000, 1), (2, 1, 1, 1, 'P1', 'H2', 30, 1500, 2400000, 1);"
    "insert into zs_bdc_fxmnsmx_fb (CZRQ_MX, CZYBM_MX, SBH_MX, XH_MX, XH, FCLXBM, KCXMBM, MJ, JE) values "
    "(20261201, 101, '120000500', 2, 1, 0, 11010101, 0, 300000), (20261201, 101, '120000500', 2, 2, 0, 11010101, 0, 250000),"
    "(20261201, 101, '120000500', 2, 3, 0, 11010100, 0, 566500), (20261201, 101, '120000500', 2, 4, 0, 11010200, 0, 3000000),"
    "(20261201, 101, '120000500', 2, 5, 0, 11010300, 0, 200000), (20261201, 101, '120000500', 2, 6, 1, 11010811, 4000, 4000000),"
    "(20261201, 101, '120000500', 2, 7, 1, 11010812, 500, 500000), (20261201, 101, '120000500', 2, 8, 0, 11010820, 300, 0),"
    "(20261201, 101, '120000500', 2, 9, 0, 11013000, 0, 342000),"
    "(20261201, 101, '120000499', 2, 1, 0, 11010101, 0, 1);"
    // Counted: an earlier day, the same day with a smaller stamp. Not
    // counted: the same stamp, a larger one, another kind, project or item.
    "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ) values "
    "(20261130, 7, '999999999', 1, 100, 'P1', 1080001, 0, 0, 0, 0.01, 100, 0),"
    "(20261201, 7, '120000400', 1, 100, 'P1', 1080001, 0, 0, 0, 0.01, 50, 0),"
    "(20261201, 101, '120000500', 2, 100, 'P1', 1080020, 0, 0, 0, 0.3, 7, 0),"
    "(20261201, 7, '130000000', 1, 100, 'P1', 1080001, 0, 0, 0, 0.01, 9, 0),"
    "(20261101, 7, '1', 1, 200, 'P1', 1080001, 0, 0, 0, 0.01, 11, 0),"
    "(20261101, 7, '2', 1, 100, 'P2', 1080001, 0, 0, 0, 0.01, 13, 0),"
    "(20261101, 7, '3', 1, 100, 'P1', 1010001, 0, 0, 0, 0.05, 17, 0)";

// Gives the cells from top to bottom as displayed, so comparing with a list also catches a missing
// or extra row and wrong separators or padding. Every cell must hold an item, because item() gives
// null for an unset one.
QStringList column(const QStandardItemModel *model, int c)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->item(r, c)->text();
    return texts;
}

}  // namespace

class TestLatDeclarationView : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and therefore destroyed before it, while the database object still
    // exists.
    std::unique_ptr<TDM> dm_;

    // Sets the key of the line but loads nothing; the caller runs LoadView() and owns the form.
    // The fixture's row with SBH '120000499' differs only in that part of the key, and its amount
    // of 1 must not show up.
    TFrmbdctdzzjs_ChaXun *view(const QString &cutOff)
    {
        auto *v = new TFrmbdctdzzjs_ChaXun;
        v->ProjectCode = QStringLiteral("P1");
        v->CutOffDate = cutOff;
        v->LineCZRQ = 20261201;
        v->LineCZYBM = 101;
        v->LineSBH = QStringLiteral("120000500");
        v->LineXH = 2;
        return v;
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The program's connection globals are set before ConnectAllServers(), so that the form
        // reads the database that db_ fills.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        db_->exec(QString::fromUtf8(kFixture));
    }

    // The cut-off is the day before the first invoice. LoadView() still gives true, but it shows
    // one message and leaves grids and tax empty although the line has saved items.
    void noInvoice()
    {
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmbdctdzzjs_ChaXun> v(view(QStringLiteral("20260314")));
        QVERIFY(v->LoadView());
        QCOMPARE(boxes.texts(), QStringList{"没有开票记录！"});
        QCOMPARE(v->IncomeModel()->rowCount() + v->LandModel()->rowCount() + v->CostModel()->rowCount(), 0);
        QCOMPARE(v->ControlText("edtynse"), QString());
    }

    // The saved rows, the parcels in descending item order with their shares,
    // the levies before the line and the tax; below the pre-levied tax the
    // display shows that tax and no balance.
    void savedLine_data()
    {
        QTest::addColumn<QString>("extraLevy");
        QTest::addColumn<QString>("prelevied");
        QTest::addColumn<QString>("taxDue");
        QTest::addColumn<QString>("balance");
        // Levies of 100 and 50 make 150; the first counts despite its larger stamp because its day
        // is earlier. The tax is (6,000,000 - 4,342,000) * 30 % = 497,400, which leaves 497,250.
        QTest::newRow("tax to pay") << "0" << "150.00" << "497,400.00" << "497,250.00";
        // 600,000 + 150 exceeds the tax of 497,400, so the balance stops at 0.00 instead of
        // showing -102,750.
        QTest::newRow("pre-levied above the tax") << "600000" << "600,150.00" << "600,150.00" << "0.00";
    }
    void savedLine()
    {
        QFETCH(QString, extraLevy);
        QFETCH(QString, prelevied);
        QFETCH(QString, taxDue);
        QFETCH(QString, balance);
        // The levy of the previous data row goes first, otherwise its amount would still be in the
        // sum. Its code 1080020 counts just like 1080001.
        db_->exec("delete from zs_bdc_fxmnsmx where SBH='extra';"
                  "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ)"
                  " values (20260101, 7, 'extra', 1, 100, 'P1', 1080020, 0, 0, 0, 0.3, " + extraLevy + ", 0)");
        ui::ScriptedMessages boxes;
        std::unique_ptr<TFrmbdctdzzjs_ChaXun> v(view(QStringLiteral("20261130")));
        QVERIFY(v->LoadView());
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(column(v->IncomeModel(), 3), QStringList{"6,000,000.00"});
        QCOMPARE(column(v->LandModel(), 0), (QStringList{"      土地价款", "A地", "B地", "C地", "其他费用"}));
        // B has 300,000 of its price of 1,000,000, so 30 %. A has no price to divide by and C no
        // saved amount, so their cells stay empty. The padding is part of the expected text.
        QCOMPARE(column(v->LandModel(), 1), (QStringList{"比例   ", "", "   30.00%", "", "×"}));
        // Item 2 (250,000) goes to A and item 1 (300,000) to B; nothing is left for C. The heading
        // row shows the saved 566,500, not the parcels' sum of 550,000.
        QCOMPARE(column(v->LandModel(), 2), (QStringList{"566,500.00", "250,000.00", "300,000.00", "0.00", "0.00"}));
        // One row for each active cost code; 11010201 and 11010400 have no saved row and show
        // 0.00.
        QCOMPARE(column(v->CostModel(), 1), (QStringList{"3,000,000.00", "0.00", "200,000.00", "0.00"}));
        // The totals are built from the saved parts: 4,000 + 500 + 0 = 4,500, and with 300 more
        // 4,800. The project's registered 12,000 and 10,000 do not appear.
        QCOMPARE(column(v->AreaModel(), 1),
                 (QStringList{"4,800.00", "4,500.00", "4,000.00", "500.00", "0.00", "300.00"}));
        // 566,500 + 3,000,000 + 200,000; the 342,000 of code 11013000 stays out of this total.
        QCOMPARE(v->ControlText("lblCostFooter").trimmed(), "合计    3766500.00");
        QCOMPARE(v->ControlText("EdtShouRuE"), "6,000,000.00");
        // The sold area's saved 4,000,000 plus 342,000, not the cost total. The added value of
        // 1,658,000 divided by this is 0.3818, shown as 0.38.
        QCOMPARE(v->ControlText("edtKouChuE"), "4,342,000.00");
        QCOMPARE(v->ControlText("edtzzl"), "0.38");
        QCOMPARE(v->ControlText("edtsysl"), "30%");
        QCOMPARE(v->ControlText("edtyzsse"), prelevied);
        QCOMPARE(v->ControlText("edtynse"), taxDue);
        QCOMPARE(v->ControlText("edtybyt"), balance);
    }

    // The tax brackets of the computation.
    void brackets_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("figures");  // ZZL SYSL SSKCXS YNSE
        QTest::newRow("no added value") << "900" << "-0.10 0.30 0 0.00";
        // Each upper limit still belongs to the lower bracket: exactly 0.50 is taxed at 30 %, 1.00
        // at 40 % and 2.00 at 50 %.
        QTest::newRow("up to 50 %") << "1500" << "0.50 0.30 0 150.00";
        // Added value 1,000 * 40 % less 5 % of the deductions of 1,000 gives 400 - 50 = 350.
        QTest::newRow("up to 100 %") << "2000" << "1.00 0.40 5 350.00";
        QTest::newRow("up to 200 %") << "3000" << "2.00 0.50 15 850.00";
        QTest::newRow("above 200 %") << "3100" << "2.10 0.60 35 910.00";
    }
    void brackets()
    {
        QFETCH(QString, income);
        QFETCH(QString, figures);
        // The deductions are 900 + 100 = 1,000, so an income of 1,500 has an added value of 500
        // and a ratio of 0.50.
        const LatTaxFigures t = ComputeLatTaxFigures(Money::parse(income), Money::fromYuan(900), Money::fromYuan(100),
                                                     Money());
        QCOMPARE(QStringList({t.ZZL.toText(), t.SYSL.toText(), t.SSKCXS.toText(0), t.YNSE.toText()}).join(' '), figures);
    }

    // The construction cost sheet opens for the view's project even when no
    // settlement made it yet; closing frees the view.
    void costSheetAndClose()
    {
        // With no sheet left over, the double click has to create one itself.
        delete frmjacbcjb;
        frmjacbcjb = nullptr;
        // Held by a plain pointer because the form frees itself on closing; a unique_ptr would
        // delete it a second time.
        TFrmbdctdzzjs_ChaXun *v = view(QStringLiteral("20261130"));
        Frmbdctdzzjs_ChaXun = v;
        v->show();
        QVERIFY(v->LoadView());
        v->dbgrdh1DblClick(1);
        QVERIFY(frmjacbcjb && frmjacbcjb->isVisible());
        QCOMPARE(frmjacbcjb->ProjectCode, "P1");
        frmjacbcjb->hide();
        v->btnhidhClick();
        // No event loop runs here, so the pending deferred delete has to be delivered by hand
        // before the global can be checked for null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Frmbdctdzzjs_ChaXun, nullptr);
    }
};

QTEST_MAIN(TestLatDeclarationView)
#include "tst_latdeclarationview.moc"
