/*
 * Calls the construction invoice's line and total functions directly, without opening a form. The
 * kind, limit and total tests pass in plain values, while the red-letter and agent tax tests first
 * write rows that the checked functions then read over the program's own connections. initTestCase
 * therefore has to connect the program to the fixture's database before those tests can work. init
 * empties the two invoice tables before each test function and each data row, so the invoices
 * written by issued() never add up across rows.
 */
#include <QtTest>

#include "constructionlines.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "testdatabase.h"

// The line rules of the construction invoice: kinds, collection limits,
// totals, the red-letter check and the agent tax, the last two on the
// fixture's database.
class TestConstructionLines : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first, while the test database object still exists.
    std::unique_ptr<TDM> dm_;

    // One construction invoice line of je for project P'1, item 5.
    void issued(int fphm, const QString &je, int kxxzbm, int csbj, int zfbj = 0, int xmlb = 200)
    {
        // The arguments fill the placeholders by number, not by position in the text: csbj is %4
        // in the first insert, and kxxzbm and je are %5 and %6 in the second. je goes in unquoted,
        // so it must be a plain numeral such as 300. The doubled quote stores the project key as
        // P'1. fphm serves as SBH too.
        db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) "
                                 "values (%1, 1, 1, %2, 3, %3, 0, 20260101, %1, 0, %4);"
                                 "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, xmnm, JSXMBM, KXXZBM, JE) "
                                 "values (%1, 1, 1, 1, 'P''1', 5, %5, %6);")
                      .arg(fphm).arg(xmlb).arg(zfbj).arg(csbj).arg(kxxzbm).arg(je));
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // DbHost, DbPort and DbName are handed over before ConnectAllServers runs, so that the
        // program's connections reach the same database that db_ writes to.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }
    void init() { db_->exec(QStringLiteral("delete from FP_BDC_ZB; delete from FP_BDC_PMMX;")); }

    void lineKindAndKindCode()
    {
        // The first argument takes the mode numbers of the invoice form. In mode 0 the flag
        // decides between 1 and 0, mode 1 gives 3, and modes 2 and 3 have no line kind, which
        // shows as -1.
        QCOMPARE(GetLineKind(0, true), 1);
        QCOMPARE(GetLineKind(0, false), 0);
        QCOMPARE(GetLineKind(1, true), 3);
        QCOMPARE(GetLineKind(2, false), -1);
        QCOMPARE(GetLineKind(3, false), -1);
        for (TJzKindButton b : {TJzKindButton::Normal, TJzKindButton::NotInvoicedIncome, TJzKindButton::Audit})
            QCOMPARE(KindButtonOf(KindCodeOf(b)), b);
        QCOMPARE(KindCodeOf(TJzKindButton::None), 0);
        QCOMPARE(KindCodeOf(TJzKindButton::NotInvoicedIncome), 91);
        QCOMPARE(KindButtonOf(0), TJzKindButton::None);
    }

    void collectionLimits_data()
    {
        QTest::addColumn<QString>("je");
        QTest::addColumn<QString>("pjje");
        QTest::addColumn<bool>("amountRefused");  // JE entered
        QTest::addColumn<bool>("baseRefused");    // pjje entered
        QTest::newRow("amount above base") << "1000.01" << "1000.00" << true << true;
        // The two sides are written differently on purpose: the grouping comma has to be read as
        // part of the number for 1000.00 and 1,000 to count as equal.
        QTest::newRow("equal") << "1000.00" << "1,000" << false << false;
        QTest::newRow("amount below base") << "999.99" << "1000" << false << false;
        // An empty base sets no limit, so the amount may be entered before the base.
        QTest::newRow("no base yet") << "5000" << "" << false << false;
        QTest::newRow("no amount yet") << "" << "1" << false << false;
        QTest::newRow("red line under base") << "-20" << "10" << false << false;
    }
    void collectionLimits()
    {
        QFETCH(QString, je);
        QFETCH(QString, pjje);
        QFETCH(bool, amountRefused);
        QFETCH(bool, baseRefused);
        // Both functions judge the same pair, each from the side of the field just entered, so the
        // arguments swap places and the message differs. An empty string means the entry is
        // accepted.
        QCOMPARE(CheckLineAmountAgainstBase(je, pjje),
                 amountRefused ? QStringLiteral("开票金额不能大于总包代征金额！") : QString());
        QCOMPARE(CheckBaseAgainstLineAmount(pjje, je),
                 baseRefused ? QStringLiteral("总包代征金额不能小于开票金额！") : QString());
    }

    void totals()
    {
        // Exact: 0.10 + 0.20 is 0.30, not 0.30000000000000004.
        QCOMPARE(PlainMoneyText(SumAmountList({QStringLiteral("0.10"), QStringLiteral("0.20")})),
                 QStringLiteral("0.30"));
        // Empty and unreadable entries count as zero: 1000.50 + 0 + 0 - 0.50 = 1000.00.
        QCOMPARE(PlainMoneyText(SumAmountList({QStringLiteral("1,000.50"), QString(), QStringLiteral("x"),
                                               QStringLiteral("-0.50")})),
                 QStringLiteral("1000.00"));
        // Half a cent rounds away from zero, so -1234567.005 becomes -1,234,567.01 and not .00.
        QCOMPARE(GroupedMoneyText(Money::parse(QStringLiteral("-1234567.005"))), QStringLiteral("-1,234,567.01"));
        QCOMPARE(GroupedMoneyText(Money::parse(QStringLiteral("999"))), QStringLiteral("999.00"));
        QCOMPARE(TotalBoxText(QStringLiteral("12,345.60")), QStringLiteral("12345.60"));
        QCOMPARE(TotalBoxText(QStringLiteral("0")), QStringLiteral("0.00"));
        QCOMPARE(TotalBoxText(QString()), QStringLiteral("0.00"));

        // The words are MoneyToCapital's: 圆, and "零" for nothing.
        TTotalWords none = TotalWordsOf(QStringLiteral("0.00"));
        QCOMPARE(none.capital, QStringLiteral("零"));
        // A zero total leaves the grouped text empty, although the words still say 零.
        QVERIFY(none.grouped.isEmpty());
        TTotalWords words = TotalWordsOf(QStringLiteral("1234.5"));
        QCOMPARE(words.grouped, QStringLiteral("1,234.50"));
        QCOMPARE(words.capital, MoneyToCapital(Money::parse(QStringLiteral("1234.5"))));
        QCOMPARE(TotalWordsOf(QStringLiteral("100000.10")).capital,
                 MoneyToCapital(Money::parse(QStringLiteral("100000.10"))));
        QVERIFY(words.capital.startsWith(QStringLiteral("壹仟贰佰叁拾肆圆")));
    }

    void redLetter_data()
    {
        QTest::addColumn<QString>("issuedJe");
        QTest::addColumn<int>("issuedKind");
        QTest::addColumn<int>("csbj");
        QTest::addColumn<int>("zfbj");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("passes");
        // 300 issued less 500 taken back would leave -200, so the line is refused. Taking back
        // exactly what was issued, as in the next row, is allowed.
        QTest::newRow("more than issued") << "300" << -1 << 1 << 0 << "P'1" << "-500" << false;
        QTest::newRow("equal to issued") << "500" << -1 << 0 << 0 << "P'1" << "-500" << true;
        // An invoice with CSBJ 2 does not count as issued, while the rows with 0 and 1 around it
        // show that those do.
        QTest::newRow("issued not uploaded") << "500" << -1 << 2 << 0 << "P'1" << "-500" << false;
        QTest::newRow("issued voided") << "500" << -1 << 1 << 1 << "P'1" << "-500" << false;
        QTest::newRow("other kind") << "500" << 91 << 1 << 0 << "P'1" << "-500" << false;
        // the quote is part of the key, never of the statement
        QTest::newRow("quoted key literal") << "500" << -1 << 1 << 0 << "P' or '1'='1" << "-1" << false;
        // Only a negative amount is checked, so a positive line passes with nothing issued.
        QTest::newRow("positive line") << "0" << -1 << 1 << 0 << "P'1" << "10" << true;
        QTest::newRow("no amount") << "0" << -1 << 1 << 0 << "P'1" << "" << true;
        QTest::newRow("no project") << "0" << -1 << 1 << 0 << "" << "-5" << true;
    }
    void redLetter()
    {
        QFETCH(QString, issuedJe);
        QFETCH(int, issuedKind);
        QFETCH(int, csbj);
        QFETCH(int, zfbj);
        QFETCH(QString, project);
        QFETCH(QString, amount);
        QFETCH(bool, passes);
        issued(1, issuedJe, issuedKind, csbj, zfbj);
        // If this one counted, the first row would have 300 + 1000 = 1300 issued and -500 would
        // wrongly pass.
        issued(2, QStringLiteral("1000"), -1, 1, 0, 100);  // a real-estate invoice never counts
        ui::ScriptedMessages messages;
        // Project, item 5 and kind -1 are the key under which issued() stores its line; a row that
        // differs in one of them finds nothing to set off.
        QCOMPARE(CheckRedLetterLine(project, QStringLiteral("5"), amount, -1), passes);
        QCOMPARE(messages.texts(), passes ? QStringList() : QStringList{QStringLiteral("充红金额大于开票金额！")});
    }

    void agentTax()
    {
        // Template 7: business tax 5% on the amount, two lines on it of 7% and
        // 3% of the tax; another template's line does not count.
        db_->exec(QStringLiteral(
            "delete from BM_HYMB where MBBM in (7,8);"
            "insert into BM_HYMB (MBBM,XH,ZSPMBM,YSJCBM,DKDJBJ,SL,JSGSBM,DFJSBJ,ZSXH,FSXH,NSQXBM,BL) values "
            "(7,'1',1020101,1,0,0.05,0,1,'1','0',1,1),(7,'2',1090101,1,0,0.07,1,0,'1','0',1,1),"
            "(7,'3',1100101,1,0,0.03,1,0,'1','0',1,1),(8,'1',1020101,1,0,0.5,0,1,'1','0',1,1);"
            "delete from BDC_JZXMDJB where JZXMNM='J1';"
            "insert into BDC_JZXMDJB (JZXMNM,JZXMMC,XMLXBM,XMZTBM,DZ,CZFPBM,XMYTBM,GCLXBM,CBFSBM,JZXMNM_ZBGC,"
            "JZXMNM_SJ,XMMBBM) values ('J1','works',1,1,'addr',1,1,1,1,'J1','J1',7);"));
        // 100000 x 5% = 5000, then 5000 x 7% = 350 and 5000 x 3% = 150, together 5500. Template 8
        // would add 50% if its line were taken too.
        QCOMPARE(PlainMoneyText(AgentTaxAmount(QStringLiteral("J1"), Money::parse(QStringLiteral("100000.00")))),
                 QStringLiteral("5500.00"));
        // 0.005 + 0.01 x 7% + 0.01 x 3% = 0.006 -> 0.01
        QCOMPARE(PlainMoneyText(AgentTaxAmount(QStringLiteral("J1"), Money::parse(QStringLiteral("0.10")))),
                 QStringLiteral("0.01"));
        // A project that is not in the table gives zero tax.
        QCOMPARE(PlainMoneyText(AgentTaxAmount(QStringLiteral("none"), Money::parse(QStringLiteral("100")))),
                 QStringLiteral("0.00"));
    }
};

QTEST_MAIN(TestConstructionLines)
#include "tst_constructionlines.moc"
