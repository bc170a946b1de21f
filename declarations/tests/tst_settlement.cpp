/*
 * Tests the settlement of a real estate or construction project, from pure rules up to whole
 * forms. The first slots check the period, the typed amounts and the spreading of a land
 * appreciation tax result over the lines, using models and lists alone. The later ones choose a
 * project on the page, which fills its lines and prepares the tax sheet, then edit the sheet and
 * check what comes back to the page and what reaches the work tables. Page, sheets and selection
 * dialog are globals that live on from slot to slot, so the project tests first choose their
 * project afresh and undo their table changes.
 */
#include <memory>

#include <QtTest>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include "datamodule.h"
#include "declarationpage.h"
#include "declarationservices.h"
#include "declarationsforms.h"
#include "globals.h"
#include "messages.h"
#include "selectlistmodel.h"
#include "settlement.h"
#include "testdatabase.h"
#include "tfrmbdcjzyjs.h"
#include "tfrmbdctdzzjs_.h"
#include "tfrmjacbcjb.h"
#include "tfrmselect.h"

namespace {

// The own unit Q and its worked project P1: one parcel wholly its own, a
// construction project with a budget of 2,000,000 (and a deleted one), two
// houses sold for 6,000,000 on 4,000 m2 by invoices of 15 March and
// 2 November 2026, 100,000 of land appreciation tax pre-levied. Its levy
// template 7 has an item never levied (1020001), the pre-levy item 1080001 and
// the settlement item 1080020; 1010001 was levied 555 plus 445 on a void
// invoice; 1030001 was levied outside the template at 0.03 and 0.05.
// P3 has no invoice.
const char *const kFixture =
    "insert into bm_kcxm (KCXMBM, KCXM, KCXMSX, QYBJ) values "
    "(11010200, '开发成本', 1, 1), (11010201, '建安工程费', 1, 1), (11010202, '甲供材', 1, 1), (11010203, '前期工程费', 1, 1),"
    "(11010204, '开发间接费', 1, 1), (11010300, '开发费用', 1, 1), (11010301, '利息支出', 1, 1), (11010302, '其他开发费用', 1, 1),"
    "(11010400, '加计扣除', 1, 1), (11010800, '总建筑面积', 2, 1), (11010810, '可售面积', 2, 1),"
    "(11010811, '已售面积', 2, 1), (11010812, '未售面积', 2, 1), (11010813, '自用面积', 2, 1), (11010820, '不可售面积', 2, 1),"
    "(11010821, '配套设施', 2, 1), (11010822, '其他不可售', 2, 1), (11013000, '营业税金', 2, 1);"
    "insert into bm_xtqxkz (MKBM, BLBM, BLM, BLZ) values (800, 'QQGCKBL', '前期工程款比例', '0.03'),"
    "(800, 'KFQJFYBL', '开发区间费用比例', '0.02'), (800, 'LXZCBL', '利息支出比例', '0.05');"
    "insert into bdc_swdjzb (QYNM, NSRSBH, QYID, QYMC, DJZCLXBM, CZFPBM, MZHBJ, SWBMBM) values "
    "('Q', '9100', 'ID01', '本单位', 1, 1, 5, 1), ('B', '9200', 'ID02', '承建公司', 1, 1, 0, 1);"
    "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM,"
    " XMLBBM, XMMBBM) values "
    "('P1', '一期', 'a', 1, 1, 'Q', 1, 1, 12000, 10000, 20240101, 1, 100, 7),"
    "('P3', '三期', 'a', 1, 1, 'Q', 1, 1, 500, 400, 20240101, 1, 100, 7);"
    "insert into bdc_tddjb (TDNM, TDBM_CZRQ_DS, TDBM_SBH_DS, TDMC, TDDJBM, TDMJ, HDFSBM, CRJ, CZRQ, CZYBM) values "
    "('T1', 20230101, 1, '一号地', 1, 1000, 1, 1000000, 20230101, 1);"
    "insert into bdc_bdctddyb (BDCXMNM, TDNM, JZMJ, TDMJ) values ('P1', 'T1', 0, 1000);"
    "insert into bdc_jsxmdjb (JSXMNM, JSXMMC, XMLXBM, XMZTBM, SGDZ, DWBM_PZDW, BDCXMNM, QYNM_JSDW, ZJSXMNM_SJ, XMYTBM, CZYBM, CZRQ)"
    " values ('J1', '建设', 1, 1, 'a', 1, 'P1', 1, '', 1, 1, 20230101);"
    "insert into bm_gclx (GCLXBM, GCLXDM, GCLX) values (1, '01', '房屋建筑');"
    "insert into bdc_jzxmdjb (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, XMYS, JZMJ, GCLXBM, CBFSBM, JZXMNM_ZBGC,"
    " JZXMNM_SJ, JSXMNM, JSFSBM, CZRQ, CZYBM, QYNM_SGDW) values "
    "('Z1', '主体', 1, 1, 'a', 1, 1, 2000000, 12000, 1, 1, 'Z1', '', 'J1', 1, 20230101, 1, 'B'),"
    "('Z2', '作废', 1, 4, 'a', 1, 1, 500000, 0, 1, 1, 'Z2', '', 'J1', 1, 20230101, 1, 'B');"
    "insert into bdc_fcdjb (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, FCSX) values "
    "('H1', 1, 1, '101', 2500, 1, 20230101, 'P1', 2), ('H2', 1, 1, '102', 1500, 1, 20230101, 'P1', 2);"
    "insert into fp_bdc_zb (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, JBLSH) values "
    "(1, 1, 1, 100, 3, 0, 0, 20260315, '7', 11, 0), (2, 1, 1, 100, 3, 0, 0, 20261102, '7', 12, 0),"
    "(3, 1, 1, 100, 3, 1, 0, 20260320, '7', 91, 0), (4, 1, 1, 200, 3, 0, 0, 20260401, '7', 13, 0);"
    "insert into fp_bdc_pmmx (FPHM, FPBM, ZGBM, XH, xmnm, FCNM, KXXZBM, MJ, JE, FCSX) values "
    "(1, 1, 1, 1, 'P1', 'H1', 30, 2500, 3600000, 1), (2, 1, 1, 1, 'P1', 'H2', 30, 1500, 2400000, 1),"
    "(4, 1, 1, 1, 'Z1', NULL, 30, 0, 300000, 1);"
    "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (10, '营业税', 0, 1, 1, 10), (20, '城建税', 0, 1, 1, 20),"
    "(108, '土地增值税', 0, 1, 1, 108), (1010001, '销售不动产', 0.05, 1, 1, 10), (1020001, '市区', 0.07, 1, 1, 20),"
    "(1030001, '其他', 0.05, 1, 1, 20), (1080001, '预征', 0.01, 1, 1, 108), (1080020, '清算', 0.3, 1, 1, 108);"
    "insert into bm_hymb (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM) values "
    "(7, '1', 1010001, 1, 0, 0.05, 1, 0, '1', '0', 1), (7, '2', 1020001, 1, 0, 0.07, 1, 0, '2', '0', 1),"
    "(7, '3', 1080001, 1, 0, 0.01, 1, 0, '3', '0', 1), (7, '4', 1080020, 1, 0, 0.3, 1, 0, '4', '0', 1);"
    "insert into zs_bdc_fxmnsmx (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YZSJ, BLBJ) values "
    "(20240110, 7, '90', 1, 100, 'P1', 1080001, 0, 0, 0, 0.01, 100000, 0),"
    "(20240110, 7, '90', 2, 100, 'P1', 1010001, 0, 0, 0, 0.05, 555, 0),"
    "(20260320, 7, '91', 1, 100, 'P1', 1010001, 0, 0, 0, 0.05, 445, 0),"
    "(20240110, 7, '92', 1, 100, 'P1', 1030001, 0, 0, 0, 0.03, 10, 0),"
    "(20240110, 7, '92', 2, 100, 'P1', 1030001, 0, 0, 0, 0.05, 20, 0)";

// Gives the first line of the item, or nullptr when there is none. The pointer leads into the
// caller's list, so it is good only until that list is changed or destroyed.
const SettlementLine *lineOf(const QList<SettlementLine> &lines, int zspmbm)
{
    for (const SettlementLine &l : lines)
        if (l.ZSPMBM == zspmbm)
            return &l;
    return nullptr;
}

// Builds a line as it stands before any income is entered: no tax is due, so the whole paid amount
// is a negative balance. With 30 paid, YBTSE starts at -30.
SettlementLine line(int zspmbm, const char *rate, const char *paid)
{
    SettlementLine l;
    l.ZSPMBM = zspmbm;
    l.SL = Rate::parse(QLatin1String(rate));
    l.YINSE = Money::parse(QLatin1String(paid));
    l.YBTSE = -l.YINSE;
    return l;
}

}  // namespace

// The settlement page, its land appreciation tax sheet and the construction
// cost sheet on a private database, driven through their handlers.
class TestSettlement : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Members are destroyed in reverse order, so the data module goes before the database.
    std::unique_ptr<TDM> dm_;

    // Creates the page on first use and again after a test has deleted it, which works because the
    // global is null once the page is gone.
    TFrmbdcjzyjs *page()
    {
        if (!Frmbdcjzyjs) {
            Frmbdcjzyjs = new TFrmbdcjzyjs;
            Frmbdcjzyjs->show();
        }
        return Frmbdcjzyjs;
    }
    // Chooses a project in the selection dialog (empty: cancels it).
    void choose(const QString &project, int kind = 0)
    {
        // Set before the button is pressed, since changing the kind drops the chosen project.
        // Setting the index it already has emits no change signal in Qt and so drops nothing.
        page()->findChild<QComboBox *>(QStringLiteral("cbb1"))->setCurrentIndex(kind);
        // Queued before the button click, because btn3Click() stays inside the modal dialog until
        // it closes. The dialog's own event loop runs this callback; queued afterwards, it would
        // never get the chance.
        QTimer::singleShot(0, [project, kind] {
            if (project.isEmpty()) {
                Frmselect->reject();
                return;
            }
            // The key column depends on the kind: JZXMNM for a construction project, BDCXMNM for
            // real estate.
            Frmselect->SetCurrentRow(Frmselect->Model()->FindRow(kind ? QStringLiteral("JZXMNM") : QStringLiteral("BDCXMNM"), project));
            Frmselect->btn1Click();
        });
        page()->btn3Click();
    }
    // The field is passed as a member pointer, so one helper serves each amount of a line. An
    // absent line gives "missing", which fails the comparison readably instead of dereferencing
    // null.
    QString amount(int zspmbm, Money SettlementLine::*field)
    {
        const SettlementLine *l = lineOf(page()->Lines(), zspmbm);
        return l ? PlainMoneyText(l->*field) : QStringLiteral("missing");
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        db_->exec(QString::fromUtf8(kFixture));
    }

    void period_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        // The period runs from the first day of the first invoice's month to the last day of the
        // last invoice's month: 15 March to 2 November becomes 1 March to 30 November.
        QTest::newRow("one year") << "20260315" << "20261102" << "20260301-20261130";
        QTest::newRow("two years") << "20251120" << "20260205" << "20251101-20260228";
        // With both dates empty the month comes from the third argument of SettlementPeriod, here
        // 17 December 2026, so this test does not depend on the clock.
        QTest::newRow("no invoice: today's month") << "" << "" << "20261201-20261231";
    }
    void period()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        QString start, end;
        QVERIFY(SettlementPeriod(first, last, QStringLiteral("20261217"), start, end));
        QCOMPARE(start + '-' + end, expected);
    }

    // Typed incomes and paid taxes: the refused texts store 0 with their
    // message; an accepted income recomputes the line.
    void typedAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");  // YSSR/YNSE/YBTSE
        // An exponent is a valid number to many parsers, so it has to be refused by the characters
        // and not by a failed conversion.
        QTest::newRow("exponent") << "1e5" << "只能输入数字" << "0.00/0.00/-30.00";
        QTest::newRow("leading point") << ".5" << "小数输入格式不正确" << "0.00/0.00/-30.00";
        QTest::newRow("two points") << "1.2.3" << "小数输入格式不正确" << "0.00/0.00/-30.00";
        QTest::newRow("17 characters") << "12345678901234567" << "数字越界" << "0.00/0.00/-30.00";
        // Shorter than the 17-character case, but the value itself is too large; both bounds lead
        // to the same message.
        QTest::newRow("beyond the column") << "123456789012345" << "数字越界" << "0.00/0.00/-30.00";
        QTest::newRow("empty") << "" << "" << "0.00/0.00/-30.00";
        // 1000 * 0.05 = 50 of tax due; less the 30 paid, 20 remain.
        QTest::newRow("1000 at 0.05 with 30 paid") << "1000" << "" << "1000.00/50.00/20.00";
        // The income is rounded first, to 10.01, and the tax is taken from that: 0.5005 becomes
        // 0.50, and 0.50 - 30 = -29.50.
        QTest::newRow("cents rounded half away") << "10.005" << "" << "10.01/0.50/-29.50";
    }
    void typedAmount()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        SettlementLinesModel model;
        SettlementLine l = line(1010001, "0.05", "30");
        // Income 7 and tax 0.35 are planted so that a refused text has to overwrite both. Left in
        // place, they would show that the old amount survived the error.
        l.YSSR = Money::fromYuan(7);  // a value typed before
        l.YNSE = Money::parse(QStringLiteral("0.35"));
        model.SetLines({l});
        ui::ScriptedMessages boxes;
        // setData() reports success for refused texts as well, because storing 0 is a change too;
        // the refusal shows only in the message.
        QVERIFY(model.setData(model.index(0, SettlementLinesModel::YSSR), text));
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        const SettlementLine &s = model.Lines().first();
        QCOMPARE(PlainMoneyText(s.YSSR) + '/' + PlainMoneyText(s.YNSE) + '/' + PlainMoneyText(s.YBTSE), stored);
    }

    void editableCells()
    {
        SettlementLinesModel model;
        // The second line is a pre-levy item of the land appreciation tax. Its figures come from
        // the tax sheet, so neither its income nor its remark can be typed.
        model.SetLines({line(1010001, "0.05", "30"), line(1080001, "0.01", "100")});
        const auto editable = [&model](int row, int column) {
            return bool(model.flags(model.index(row, column)) & Qt::ItemIsEditable);
        };
        QVERIFY(editable(0, SettlementLinesModel::YSSR));
        QVERIFY(editable(0, SettlementLinesModel::BZ));
        QVERIFY(!editable(0, SettlementLinesModel::YINSE));
        QVERIFY(!editable(1, SettlementLinesModel::YSSR));
        QVERIFY(!editable(1, SettlementLinesModel::BZ));
        // The model itself refuses the write, so the lock does not depend on a view asking for the
        // flags first.
        QVERIFY(!model.setData(model.index(1, SettlementLinesModel::YSSR), QStringLiteral("5")));
        model.SetPaidEditable(true);  // a sub-contract
        QVERIFY(editable(0, SettlementLinesModel::YINSE));
        QVERIFY(model.setData(model.index(0, SettlementLinesModel::YINSE), QStringLiteral("40")));
        // No income has been entered, so the tax due is 0 and the balance becomes 0 - 40.
        QCOMPARE(PlainMoneyText(model.Lines().first().YBTSE), QStringLiteral("-40.00"));
        QVERIFY(model.setData(model.index(0, SettlementLinesModel::BZ), QString()));
        // A cleared remark is not stored empty; it returns to the default text that freshly loaded
        // lines carry.
        QCOMPARE(model.Lines().first().BZ, QStringLiteral("无"));
    }

    void applyLatResult_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("expected");  // per line YBTSE/YNSE/YSSR, in item order
        // The refund of 80 goes to the pre-levy lines in order, each giving at most what it paid.
        // The first gives 50 and keeps no tax; the second gives 30 of its 40 and keeps 10, which
        // at rate 0.01 means an income of 1000. Nothing is left for the settlement line.
        QTest::newRow("refund taken from the pre-levy lines")
            << "-80" << "-50.00/0.00/0.00 -30.00/10.00/1000.00 0.00/0.00/0.00";
        // Both pre-levy lines together paid 90, so 30 of the refund is left. It lands on the
        // settlement line as -30, with an income of -30 / 0.3 = -100.
        QTest::newRow("refund beyond what they paid") << "-120" << "-50.00/0.00/0.00 -40.00/0.00/0.00 -30.00/-30.00/-100.00";
        // Nothing is refunded, so the pre-levy lines keep their paid tax as the tax due and
        // balance to 0. The settlement line carries the full 90, with an income of 90 / 0.3 = 300.
        QTest::newRow("tax to pay") << "90" << "0.00/50.00/5000.00 0.00/40.00/4000.00 90.00/90.00/300.00";
    }
    void applyLatResult()
    {
        QFETCH(QString, balance);
        QFETCH(QString, expected);
        QList<SettlementLine> lines{line(1010001, "0.05", "7"), line(1080001, "0.01", "50"), line(1080002, "0.01", "40"),
                                    line(1080020, "0.3", "0")};
        // Copied before the call, so that the line of another tax can be compared with its former
        // state.
        const SettlementLine other = lines.first();
        // The values are the balance, the rate, the deductions, the growth ratio and the quick
        // deduction coefficient. Apart from the balance they belong to the settlement line only,
        // as the checks on the last line show.
        ApplyLatResultToLines(lines, {Money::parse(balance), Rate::parse(QStringLiteral("0.3")), Money::fromYuan(900),
                                      Rate::parse(QStringLiteral("0.4")), Rate::fromInt(0)});
        QStringList got;
        for (const SettlementLine &l : lines.mid(1))
            got << PlainMoneyText(l.YBTSE) + '/' + PlainMoneyText(l.YNSE) + '/' + PlainMoneyText(l.YSSR);
        QCOMPARE(got.join(' '), expected);
        QCOMPARE(PlainMoneyText(lines.first().YBTSE), PlainMoneyText(other.YBTSE));
        QCOMPARE(PlainMoneyText(lines.last().kcs), QStringLiteral("900.00"));
        QCOMPARE(lines.last().zzl.toText(), QStringLiteral("0.40"));
    }

    // At rate 0 a pre-levy line's income is 0; the rest is applied.
    void applyAtRateZero()
    {
        // Income is worked back as tax divided by rate. A rate of 0 would divide by zero, so that
        // line gets income 0 and still keeps its 50 of tax.
        QList<SettlementLine> lines{line(1080001, "0", "50"), line(1080020, "0.3", "0")};
        ApplyLatResultToLines(lines, {Money::fromYuan(30), Rate::parse(QStringLiteral("0.3")), Money(), Rate(), Rate()});
        QCOMPARE(PlainMoneyText(lines.at(0).YSSR), QStringLiteral("0.00"));
        QCOMPARE(PlainMoneyText(lines.at(0).YNSE), QStringLiteral("50.00"));
        QCOMPARE(PlainMoneyText(lines.at(1).YBTSE), QStringLiteral("30.00"));
        QCOMPARE(PlainMoneyText(lines.at(1).YSSR), QStringLiteral("100.00"));
    }

    // The start-up registration fills the settlement page entry: one page,
    // made under the given tab and kept until it closes.
    void registration()
    {
        // This slot needs a state without a page, otherwise the existing one would be returned and
        // its parent would not be this tab. None of the slots above calls page(), so none exists
        // yet.
        RegisterDeclarationsForms();
        const auto &now = GetDeclarationUploadServices();
        QVERIFY(now.CreateSettlementPage);
        QWidget tab;
        QWidget *p = now.CreateSettlementPage(&tab);
        QCOMPARE(p, static_cast<QWidget *>(Frmbdcjzyjs));
        QCOMPARE(p->parentWidget(), &tab);
        // A second request must hand back the same page and not make another.
        QCOMPARE(now.CreateSettlementPage(&tab), p);
        // Deleting the page must also clear the global; page() in the following slots tests that
        // pointer to decide whether to build a new one.
        delete p;
        QVERIFY(!Frmbdcjzyjs);
    }

    // The worked project: period, lines and the land appreciation tax taken
    // from the sheet in settlement mode.
    void workedProject()
    {
        ui::ScriptedMessages boxes;
        choose(QStringLiteral("P1"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        TFrmbdcjzyjs *p = page();
        // Choosing a project does the whole job in one step: it sets code, name and period, builds
        // the lines and runs the hidden sheet. Everything below is read without a further click.
        QCOMPARE(p->ProjectCode, QStringLiteral("P1"));
        QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("edtkhyh"))->text(), QStringLiteral("一期"));
        QCOMPARE(p->PeriodStart + '-' + p->PeriodEnd, QStringLiteral("20260301-20261130"));
        QCOMPARE(p->OwnEnterpriseCode, QStringLiteral("Q"));

        QStringList codes;
        for (const SettlementLine &l : p->Lines())
            codes << QString::number(l.ZSPMBM);
        // The four template items and 1030001, which is present only because tax was levied on it,
        // come out as one list in item order and not with the extra item at the end.
        QCOMPARE(codes.join(','), QStringLiteral("1010001,1020001,1030001,1080001,1080020"));
        // never levied; levied on a void invoice; outside the template
        QCOMPARE(amount(1020001, &SettlementLine::YINSE) + '/' + amount(1020001, &SettlementLine::YBTSE), QStringLiteral("0.00/0.00"));
        // The 445 was levied under slip 91, which belongs to the void invoice, so only 555 counts
        // as paid.
        QCOMPARE(amount(1010001, &SettlementLine::YINSE) + '/' + amount(1010001, &SettlementLine::YBTSE),
                 QStringLiteral("555.00/-555.00"));
        QCOMPARE(lineOf(p->Lines(), 1030001)->SL.toText(), QStringLiteral("0.05"));
        // The two levies at different rates are merged into one line: 10 + 20 = 30 paid.
        QCOMPARE(amount(1030001, &SettlementLine::YINSE) + '/' + amount(1030001, &SettlementLine::YBTSE), QStringLiteral("30.00/-30.00"));
        QCOMPARE(lineOf(p->Lines(), 1030001)->SZ, QStringLiteral("城建税"));
        QCOMPARE(lineOf(p->Lines(), 1020001)->BZ, QStringLiteral("无"));

        const SettlementLine *lat = lineOf(p->Lines(), 1080020);
        // Income 6,000,000 less deductions 1,996,380 leaves a gain of 4,003,620, more than twice
        // the deductions, so the rate is 60% with a quick deduction of 35%. The tax is 4,003,620 *
        // 0.6 - 1,996,380 * 0.35 = 1,703,439, and the 100,000 already pre-levied leaves 1,603,439.
        QCOMPARE(PlainMoneyText(lat->YBTSE), QStringLiteral("1603439.00"));
        QCOMPARE(lat->SL.toText(), QStringLiteral("0.60"));
        QCOMPARE(PlainMoneyText(lat->kcs), QStringLiteral("1996380.00"));
        QCOMPARE(lat->zzl.toText(), QStringLiteral("2.01"));
        QCOMPARE(lat->sskcxs.toText(0), QStringLiteral("35"));
        // Worked back from the balance and the rate, not the sales income: 1,603,439 / 0.6 =
        // 2,672,398.33.
        QCOMPARE(PlainMoneyText(lat->YSSR), QStringLiteral("2672398.33"));
        // With tax still to pay there is no refund to spread, so the pre-levy line shows its paid
        // 100,000 as due and a balance of 0.
        QCOMPARE(amount(1080001, &SettlementLine::YBTSE) + '/' + amount(1080001, &SettlementLine::YNSE),
                 QStringLiteral("0.00/100000.00"));

        // the sheet, prepared hidden
        QVERIFY(Frmbdctdzzjs_);
        // The page needs the sheet's result but not its window, so choosing a project must not
        // bring it up.
        QVERIFY(!Frmbdctdzzjs_->isVisible());
        QCOMPARE(Frmbdctdzzjs_->ControlText("lblTitle"), QStringLiteral("不动产项目土地增值税结算申报表"));
        QCOMPARE(Frmbdctdzzjs_->ControlText("lblYearMonth"), QStringLiteral("2026年03月01日至2026年11月30日"));
        QCOMPARE(Frmbdctdzzjs_->ControlText("lblQiYeName"), QStringLiteral("本单位"));
        // The controls show the same figures in their own format, with thousands separators and
        // the rate as a percentage, while the page's lines hold the plain values.
        QCOMPARE(Frmbdctdzzjs_->ControlText("edtybyt"), QStringLiteral("1,603,439.00"));
        QCOMPARE(Frmbdctdzzjs_->ControlText("edtsysl"), QStringLiteral("60%"));
        // The construction cost sheet is set to the same project along with the tax sheet, before
        // anyone opens it.
        QCOMPARE(frmjacbcjb->ProjectCode, QStringLiteral("P1"));
    }

    // No 11010811 in the code table: nothing changes. A cancelled dialog
    // leaves no project and no lines.
    void refusedAndCancelled()
    {
        choose(QStringLiteral("P1"));
        const int lines = page()->Lines().size();
        // Without lines to lose, the comparison after the refusal would pass for nothing.
        QVERIFY(lines > 0);
        db_->exec("update bm_kcxm set KCXMBM = 11019999 where KCXMBM = 11010811");
        {
            ui::ScriptedMessages boxes;
            // Pressed directly and without a queued answer, because the check has to refuse before
            // the selection dialog opens. If the dialog did open, this call would wait in it.
            page()->btn3Click();
            QCOMPARE(boxes.texts(), QStringList{"扣除项目已经变更，请进行基础信息下载！"});
        }
        db_->exec("update bm_kcxm set KCXMBM = 11010811 where KCXMBM = 11019999");
        QCOMPARE(page()->ProjectCode, QStringLiteral("P1"));
        QCOMPARE(page()->Lines().size(), lines);

        choose(QString());
        // Cancelling differs from the refusal above: the project chosen before is dropped together
        // with its lines and its name.
        QVERIFY(page()->ProjectCode.isEmpty());
        QVERIFY(page()->Lines().isEmpty());
        QVERIFY(page()->findChild<QLineEdit *>(QStringLiteral("edtkhyh"))->text().isEmpty());
    }

    // A project without invoices is settled over the server's month; the
    // sheet of a project without a result row shows nothing of the last one.
    void projectWithoutInvoices()
    {
        // Fills the sheet with real figures first, so that the zeros below prove they were
        // cleared.
        choose(QStringLiteral("P1"));
        ui::ScriptedMessages boxes;
        Frmbdctdzzjs_->ProjectCode = QStringLiteral("NONE");
        Frmbdctdzzjs_->LoadSheet();
        QCOMPARE(PlainMoneyText(Frmbdctdzzjs_->SheetValues().SRE), QStringLiteral("0.00"));
        QCOMPARE(PlainMoneyText(Frmbdctdzzjs_->SheetValues().YBTSE), QStringLiteral("0.00"));
        QCOMPARE(Frmbdctdzzjs_->ControlText("EdtShouRuE"), QStringLiteral("0.00"));

        choose(QStringLiteral("P3"));
        // The expected month is asked of the database server, the same clock the page is to use;
        // the test machine's date could differ around midnight or by time zone.
        const QString month = db_->value("select date_format(curdate(), '%Y%m')");
        QCOMPARE(page()->PeriodStart, month + "01");
        // Only year and month are compared, as the last day changes from month to month.
        QCOMPARE(page()->PeriodEnd.left(6), month);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
    }

    // A project without a category: the settlement's project list takes
    // the declaration's default, row for row the declaration's own list.
    void projectListDefaultCategory()
    {
        // In MySQL, concat() with a null gives null and group_concat() leaves nulls out. A project
        // that kept its null category would therefore vanish from the text below instead of
        // showing as 100.
        db_->exec("update bdc_bdcxmdjb set XMLBBM = null where BDCXMNM = 'P3'");
        const QString rows = "select group_concat(concat(XMNM, ':', XMLBBM) order by XMNM) from %1";
        TMySQLQuery q(&DM->mysqlsrvrUpdate);
        RebuildLatProjectList(q);
        // Read out before the second builder runs, since both fill the same two work tables.
        const QString settlementList = db_->value(rows.arg("bm_hymb_tmp")) + "|" + db_->value(rows.arg("bdcjzy_xm_tmp"));
        SeedLandAppreciationProjects(DM->mysqlsrvrUpdate);
        const QString declarationList =
            db_->value(rows.arg("bm_hymb_tmp")) + "|" + db_->value(rows.arg("bdcjzy_xm_tmp"));
        // Restored before the comparisons, so a failed one does not leave P3 without a category
        // for the slots that follow.
        db_->exec("update bdc_bdcxmdjb set XMLBBM = 100 where BDCXMNM = 'P3'");
        QCOMPARE(settlementList, QStringLiteral("P1:100,P3:100|P1:100,P3:100"));
        QCOMPARE(declarationList, settlementList);
    }

    // Settlement mode: an area beyond the public area is refused; a typed
    // cost recomputes through the work tables and reaches the page on "返回".
    void sheetInSettlementMode()
    {
        choose(QStringLiteral("P1"));
        TFrmbdctdzzjs_ *sheet = Frmbdctdzzjs_;
        ui::ScriptedMessages boxes;
        // The public area is 12000 - 10000 = 2000. The first 1500 fits; the 600 after it would
        // make 2100, so that entry is refused and its cell goes back to 0.00. EditArea() returns
        // true in both cases, so the refusal has to be read from the message.
        QVERIFY(sheet->EditArea(11010822, QStringLiteral("1500")));
        QVERIFY(sheet->EditArea(11010821, QStringLiteral("600")));
        QCOMPARE(boxes.texts(), QStringList{"超过公共配套面积！"});
        const int row = TFrmbdctdzzjs_::RowOfCode(sheet->AreaModel(), 11010821);
        QCOMPARE(sheet->AreaModel()->item(row, 1)->text(), QStringLiteral("0.00"));
        // The accepted area must already be in the work table, because the recalculation reads it
        // from there.
        QCOMPARE(db_->value("select MJ from temp_tdfxmnsmx_fb where XMNM = 'P1' and KCXMBM = 11010822"), QStringLiteral("1500.0000"));
        QVERIFY(!sheet->EditCostAmount(11010201, QStringLiteral("1")));  // not typed

        // Kept to prove that the typed cost changes the tax; otherwise the last comparison with
        // the page could pass on the old balance.
        const Money before = sheet->SheetValues().YBTSE;
        QVERIFY(sheet->EditCostAmount(11010203, QStringLiteral("190900")));
        QCOMPARE(db_->value("select JE from temp_tdfxmnsmx_fb where XMNM = 'P1' and KCXMBM = 11010203"), QStringLiteral("190900.00"));
        // The total row 11010200 has to be rewritten together with the typed row, or the
        // deductions would be worked out from a stale sum.
        QCOMPARE(db_->value("select JE from temp_tdfxmnsmx_fb where XMNM = 'P1' and KCXMBM = 11010200"), QStringLiteral("2251500.00"));
        const Money after = sheet->SheetValues().YBTSE;
        QVERIFY(after != before);
        sheet->show();
        sheet->btnhidhClick();
        QVERIFY(!sheet->isVisible());
        QCOMPARE(amount(1080020, &SettlementLine::YBTSE), PlainMoneyText(after));
        // Still the one message about the area: typing the cost and returning added none.
        QCOMPARE(boxes.texts().size(), 1);
    }

    // A double-click on a land appreciation tax line shows the sheet modally;
    // changing the kind of project drops the project and its lines.
    void doubleClickAndKindChange()
    {
        choose(QStringLiteral("P1"));
        int row = -1;
        for (int r = 0; r < page()->Lines().size(); ++r)
            if (page()->Lines().at(r).ZSPMBM == 1080020)
                row = r;
        // Recorded in a variable and checked later, because a QVERIFY inside the lambda would
        // leave only the lambda and not the slot.
        bool shown = false;
        // The double-click does not return while the modal sheet is open, so the look at it and
        // the click that closes it must be queued beforehand.
        QTimer::singleShot(0, [&shown] {
            shown = Frmbdctdzzjs_->isVisible() && Frmbdctdzzjs_->isModal();
            Frmbdctdzzjs_->btnhidhClick();
        });
        page()->dbgrdhWare_BDCDblClick(page()->Model()->index(row, SettlementLinesModel::ZSPM));
        QVERIFY(shown);
        QVERIFY(!Frmbdctdzzjs_->isVisible());
        // Opening and leaving the sheet without an edit must give the same balance again.
        QCOMPARE(amount(1080020, &SettlementLine::YBTSE), QStringLiteral("1603439.00"));

        page()->findChild<QComboBox *>(QStringLiteral("cbb1"))->setCurrentIndex(1);
        QVERIFY(page()->ProjectCode.isEmpty());
        QVERIFY(page()->Lines().isEmpty());
        // Put back to real estate because the combo box belongs to the shared page.
        page()->findChild<QComboBox *>(QStringLiteral("cbb1"))->setCurrentIndex(0);
    }

    // A construction sub-contract of the own unit: its paid tax can be typed.
    void subcontract()
    {
        // What makes this a sub-contract in the data is the parent contract Z1 in JZXMNM_SJ; the
        // own unit Q is entered as the builder. Template 7 is given directly on the contract.
        db_->exec("insert into bdc_jzxmdjb (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, XMYS, GCLXBM, CBFSBM, JZXMNM_ZBGC,"
                  " JZXMNM_SJ, JSFSBM, CZRQ, CZYBM, QYNM_SGDW, XMMBBM) values "
                  "('Z3', '分包', 1, 1, 'a', 1, 1, 0, 1, 1, 'Z1', 'Z1', 1, 20230101, 1, 'Q', 7)");
        ui::ScriptedMessages boxes;
        choose(QStringLiteral("Z3"), 1);
        QCOMPARE(page()->ProjectCode, QStringLiteral("Z3"));
        // Both values are texts: 200 is the kind for construction, against 100 for real estate,
        // and 1 marks the sub-contract.
        QCOMPARE(page()->ProjectKind + '/' + page()->IsSubcontract, QStringLiteral("200/1"));
        // Exactly the four items of the template, as nothing has been levied on this contract.
        QCOMPARE(page()->Lines().size(), 4);
        QVERIFY(page()->Model()->PaidEditable());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        page()->findChild<QComboBox *>(QStringLiteral("cbb1"))->setCurrentIndex(0);
        // Removed so that later slots find only the contracts of the fixture.
        db_->exec("delete from bdc_jzxmdjb where JZXMNM = 'Z3'");
    }

    // "返回" whose write fails: the sheet stays and nothing is handed back.
    void failingReturn()
    {
        choose(QStringLiteral("P1"));
        // The balance the page held before the sheet was touched; after the failure it must still
        // be this one.
        const QString balance = amount(1080020, &SettlementLine::YBTSE);
        TFrmbdctdzzjs_ *sheet = Frmbdctdzzjs_;
        sheet->show();
        QVERIFY(sheet->EditArea(11010821, QStringLiteral("100")));
        // The edit above is made while the table still exists, so the only write that can fail is
        // the one done on returning.
        db_->exec("rename table temp_tdfxmnsmx_fb to temp_tdfxmnsmx_fb_away");
        ui::ScriptedMessages boxes;
        sheet->btnhidhClick();
        // The table comes back before the checks, since a failed check would end the slot and
        // leave it missing for the rest.
        db_->exec("rename table temp_tdfxmnsmx_fb_away to temp_tdfxmnsmx_fb");
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().startsWith(QStringLiteral("更新数据库出错！\r")));
        QVERIFY(sheet->isVisible());
        QCOMPARE(amount(1080020, &SettlementLine::YBTSE), balance);
        // The sheet is shared and was left open on purpose by the failure, so it is closed here by
        // hand.
        sheet->hide();
    }

    // Pre-levy mode: areas reallocated on the form, the result written to
    // the project's 1080020 template line.
    void sheetInPrelevyMode()
    {
        choose(QStringLiteral("P1"));
        // Income and rate are both planted as 1, so a result that was never written would be
        // noticed. In this mode the return updates an existing template line, hence the rows for
        // P1 and P3.
        db_->exec("insert into bm_hymb_tmp (XMLBBM, XMNM, ZSPMBM, XH, FCNM, SR, SL) values "
                  "(100, 'P1', 1080020, 9, '', 1, 1), (100, 'P3', 1080020, 9, '', 1, 1)");
        TFrmbdctdzzjs_ sheet;
        // A separate sheet in mode 0, independent of the one the page uses. Project and period
        // have to be set by hand before LoadSheet(), since no page hands them over here.
        sheet.SheetMode = 0;
        sheet.ProjectCode = QStringLiteral("P1");
        sheet.PeriodStart = QStringLiteral("20260301");
        sheet.PeriodEnd = QStringLiteral("20261130");
        ui::ScriptedMessages boxes;
        QVERIFY(sheet.LoadSheet());
        QCOMPARE(sheet.ControlText("lblTitle"), QStringLiteral("不动产项目土地增值税动态预征申报表"));
        // the cells without a value
        QCOMPARE(sheet.LandModel()->item(TFrmbdctdzzjs_::RowOfCode(sheet.LandModel(), 11010102), 1)->text(), QStringLiteral("×"));
        for (int code : {11010800, 11010810, 11010820})
            QCOMPARE(sheet.AreaModel()->item(TFrmbdctdzzjs_::RowOfCode(sheet.AreaModel(), code), 2)->text(), QStringLiteral("×"));
        // The same cost row accepts an amount in settlement mode; in pre-levy mode it is locked.
        QVERIFY(!sheet.EditCostAmount(11010203, QStringLiteral("1")));

        sheet.show();
        // the area editor refuses a sign and a third decimal
        auto *areas = sheet.findChild<QTableView *>(QStringLiteral("dbgrdh2"));
        areas->edit(sheet.AreaModel()->index(TFrmbdctdzzjs_::RowOfCode(sheet.AreaModel(), 11010822), 1));
        // The view creates the line edit only when editing starts, so it can be looked up only
        // after edit(), and it has to be checked for null.
        auto *editor = areas->findChild<QLineEdit *>();
        QVERIFY(editor);
        // The editor opens with the current area in it, which would otherwise be mixed with the
        // typed keys.
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("-12.345"));
        QCOMPARE(editor->text(), QStringLiteral("12.34"));
        // Escape discards the typed area, so 12.34 does not enter the figures checked below.
        QTest::keyClick(editor, Qt::Key_Escape);

        bool reloaded = false;
        // In this mode the result goes to the project's template line and the declaration is told
        // to reload, so the callback stands in for the declaration page.
        sheet.Schedule3Reload = [&reloaded] { reloaded = true; };
        sheet.btnhidhClick();
        QVERIFY(reloaded);
        // The stored income is the balance worked back by the rate, 1,603,439 / 0.6, the same
        // figure the settlement line shows; the rate column keeps six places.
        QCOMPARE(db_->value("select concat(SR, '/', SL) from bm_hymb_tmp where XMNM = 'P1' and ZSPMBM = 1080020"), QStringLiteral("2672398.33/0.600000"));

        QVERIFY(sheet.EditArea(11010821, QStringLiteral("500")));
        // The deductions are shared out over five kinds of area, each share rounded to cents.
        // Added up they must give the total exactly, so no cent may be lost in the rounding.
        Money parts;
        for (int code : {11010811, 11010812, 11010813, 11010821, 11010822}) {
            const int row = TFrmbdctdzzjs_::RowOfCode(sheet.AreaModel(), code);
            // The cells show thousands separators, which are taken out before parsing.
            parts += Money::parse(sheet.AreaModel()->item(row, 2)->text().remove(','));
        }
        QCOMPARE(PlainMoneyText(parts), PlainMoneyText(sheet.SheetValues().KCXMHJ));
        QCOMPARE(sheet.ControlText("EdtFenPeiE"), QStringLiteral("1,575,600.00"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));

        // no balance: 0
        sheet.ProjectCode = QStringLiteral("P3");
        // The sheet still holds the figures of P1 at this point, so the 0.00 below also shows that
        // they do not carry over to another project.
        QVERIFY(sheet.LoadSheet());
        sheet.btnhidhClick();
        QCOMPARE(db_->value("select SR from bm_hymb_tmp where XMNM = 'P3' and ZSPMBM = 1080020"), QStringLiteral("0.00"));
    }

    // A double-click on 11010201 shows the linked contracts; "返回" hides the
    // sheet and keeps it.
    void constructionCostSheet()
    {
        choose(QStringLiteral("P1"));
        TFrmbdctdzzjs_ *sheet = Frmbdctdzzjs_;
        sheet->dbgrdh1DblClick(TFrmbdctdzzjs_::RowOfCode(sheet->CostModel(), 11010201));
        Tfrmjacbcjb *costs = frmjacbcjb;
        QVERIFY(costs && costs->isVisible());
        // One row only: the deleted contract Z2 hangs on the same construction project and must
        // not be listed.
        QCOMPARE(costs->Model()->rowCount(), 1);
        QStringList row;
        for (int c = 0; c < 6; ++c)
            row << costs->Model()->item(0, c)->text();
        // The last two amounts are in units of 10,000 yuan: the budget of 2,000,000 shows as
        // 200.00, and the contract's invoice of 300,000 as 30.00.
        QCOMPARE(row.join('|'), QStringLiteral("承建公司|主体|房屋建筑|12000.00|200.00|30.00"));
        const QString je = db_->value("select JE from temp_tdfxmnsmx_fb where XMNM = 'P1' and KCXMBM = 11010201");
        // The work table keeps yuan, so the shown 200 is multiplied by 10,000 before comparing.
        // Mixing up the two units would shift the deductions by that factor.
        QCOMPARE(Money::parse(je), Money::fromYuan(200 * 10000));
        QVERIFY(costs->FooterText().contains(QStringLiteral("合同金额 200.00")));
        costs->Button1Click();
        QVERIFY(!costs->isVisible());
        // The pointer is unchanged, so the sheet was hidden and not deleted; it can be shown again
        // for the same project.
        QCOMPARE(frmjacbcjb, costs);
    }

    // The forms are deleted while the data module and the database still exist, as those are
    // members and go only with the test object. A global that was never filled is null, and
    // deleting null does nothing.
    void cleanupTestCase()
    {
        delete Frmbdcjzyjs;
        delete Frmbdctdzzjs_;
        delete frmjacbcjb;
        delete Frmselect;
    }
};

// Real widgets, modal dialogs and key events are used here, so the test needs the main that
// creates a full widget application.
QTEST_MAIN(TestSettlement)
#include "tst_settlement.moc"
