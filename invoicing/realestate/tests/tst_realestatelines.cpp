/*
 * Drives TRealEstateLines against a live test database without opening a form. Rows are seeded
 * with plain SQL, a line is typed into through SetField or the Apply and Entered calls, and the
 * fields, footers and warnings are compared with what is expected. The connection is made once,
 * but the invoice, house, project, enterprise and template tables are emptied before each test, so
 * a test can count only on the rows it inserts there. The refusals are table-driven: a row pairs a
 * sequence of typing steps with the warning it must raise and the field value it must leave.
 */
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "realestatelines.h"
#include "testdatabase.h"

// The invoice lines: the checks that refuse a house, a nature or an amount,
// the values derived while typing, the tax shown to the agent and the picks'
// statements.
class TestRealEstateLines : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ so that it is destroyed first, while the database it connects to still
    // exists.
    std::unique_ptr<TDM> dm_;

    // An uploaded invoice (CSBJ 1) with one line on house H1.
    void uploaded(int fphm, int kxxzbm, const QString &je, bool today)
    {
        // A repeated marker such as %1 is filled in all its places by one arg call. The '%Y%m%d'
        // put in for %2 survives the later calls because no digit follows its percent signs. JBLSH
        // starts with the eight-digit day, which is how an invoice counts as uploaded today.
        db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH, CSBJ) "
                                 "values (%1, 1, 1, 100, 3, 0, 0, 20200101, %1, %2, 1);"
                                 "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, JE) values "
                                 "(%1, 1, 1, 1, 'H1', %3, %4);")
                      .arg(fphm)
                      .arg(today ? QStringLiteral("concat(date_format(curdate(),'%Y%m%d'),'1')")
                                 : QStringLiteral("'202001011'"))
                      .arg(kxxzbm)
                      .arg(je));
    }
    // Runs "field=value;HOUSE;..." on a fresh line; HOUSE chooses house H1.
    static void run(TRealEstateLines &lines, const QString &steps)
    {
        // An empty step string runs nothing and leaves the fresh line as it is.
        for (const QString &step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("HOUSE")) {
                // The house key goes in before the address, so that a check set off by the address
                // change already finds H1.
                lines.Data.SetFieldValue(QStringLiteral("fcnm"), QStringLiteral("H1"));
                lines.SetField(QStringLiteral("BDCLPH"), QStringLiteral("一路 101"));
            } else {
                // Splits at the first equals sign: "JE=-200000.00" sets JE to "-200000.00".
                const int eq = step.indexOf(QLatin1Char('='));
                lines.SetField(step.left(eq), step.mid(eq + 1));
            }
        }
    }
    // Starts one open line on project P1. The events are bound before the line is appended, so the
    // steps that follow run with the checks active. derivations calls it twice on one object and
    // relies on starting again from a single line.
    void fresh(TRealEstateLines &lines, int mode)
    {
        lines.Mode = mode;
        lines.PrepareLineDataset();
        lines.BindLineFieldEvents();
        lines.Data.Append();
        lines.Data.SetFieldValue(QStringLiteral("bdcxmnm"), QStringLiteral("P1"));
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The address of the test database must be in the program's globals before
        // ConnectAllServers runs.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }
    void init()
    {
        db_->exec(QStringLiteral("delete from FP_BDC_ZB; delete from FP_BDC_PMMX; delete from BDC_FCDJB;"
                                 "delete from BDC_BDCXMDJB; delete from BDC_SWDJZB; delete from BM_HYMB;"));
        // These are globals, so a project left in them by one test would still be there in the
        // next.
        ChosenProjectKey.clear();
        ChosenProjectName.clear();
    }

    // The order of the steps is part of a case, since a check runs at the change that completes
    // the conflict and empties what was entered there. Amount first and house second therefore
    // ends differently from house first.
    void checks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("fcsx");
        QTest::addColumn<QString>("sale");     // uploaded sale on H1, "" none
        QTest::addColumn<bool>("saleToday");
        QTest::addColumn<QString>("presale");  // uploaded pre-sale on H1
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("message");  // beginning of the warning, "" none
        QTest::addColumn<QString>("field");    // and what it leaves there
        QTest::addColumn<QString>("value");
        QTest::newRow("positive on a sold house") << 0 << 2 << "" << false << "" << "HOUSE;JE=100.00"
                                                  << "该已售房产只能充红，请输入负数！" << "JE" << "";
        // A sold house is reversed in full or not at all: 200000.00 against the invoiced 300000.00
        // is refused, and the warning quotes both figures. The next row reverses exactly 300000.00
        // and passes.
        QTest::newRow("red sale short") << 0 << 2 << "300000.00" << false << "" << "HOUSE;KXXZBM=30;JE=-200000.00"
                                        << "充红金额不等于销售金额！\r\n充红金额：-200000.00\r\n发票金额：300000.00"
                                        << "JE" << "";
        QTest::newRow("red sale exact") << 0 << 2 << "300000.00" << false << "" << "HOUSE;KXXZBM=30;JE=-300000.00"
                                        << "" << "JE" << "-300000.00";
        // The nature comes last here, so it is the nature that is emptied, while the amount of
        // 60000.00 against 50000.00 only becomes too large once nature 10 is known.
        QTest::newRow("red pre-sale too large") << 0 << 1 << "" << false << "50000.00" << "JE=-60000.00;HOUSE;KXXZBM=10"
                                                << "充红金额大于预售金额！" << "KXXZBM" << "";
        // No nature is chosen: for an unsold house the limit is what has been invoiced on it, here
        // 50000.00.
        QTest::newRow("red beyond invoiced") << 1 << 1 << "" << false << "50000.00" << "HOUSE;JE=-60000.00"
                                             << "该未售房产充红金额大于已开票金额！" << "JE" << "";
        QTest::newRow("sold house after amount") << 0 << 2 << "" << false << "" << "JE=100.00;HOUSE"
                                                 << "该房产已经销售！" << "fcnm" << "";
        // Without an amount the sold house may still be picked, because a negative amount could
        // follow. The row before it shows the refusal once a positive amount is already there.
        QTest::newRow("sold house before amount") << 0 << 2 << "" << false << "" << "HOUSE" << "" << "fcnm" << "H1";
        QTest::newRow("uploaded today") << 0 << 1 << "100.00" << true << "" << "HOUSE"
                                        << "该房产当日上传了，不允许销售！" << "BDCLPH" << "";
        // In mode 0 a pre-sale on such a house empties the house; in mode 3, the next row, it is
        // the nature that goes.
        QTest::newRow("sold house pre-sale") << 0 << 2 << "" << false << "" << "HOUSE;KXXZBM=10"
                                             << "二手房不允许预售！" << "fcnm" << "";
        QTest::newRow("second-hand pre-sale") << 3 << 2 << "" << false << "" << "KXXZBM=10"
                                              << "二手房只能选择销售！" << "KXXZBM" << "";
        QTest::newRow("second-hand negative") << 3 << 2 << "" << false << "" << "JE=-5.00"
                                              << "二手房金额不能为负数！" << "JE" << "";
        QTest::newRow("second-hand sold after amount") << 3 << 2 << "" << false << "" << "JE=100.00;HOUSE"
                                                       << "该房产已经销售！" << "fcnm" << "";
    }
    void checks()
    {
        QFETCH(int, mode);
        QFETCH(int, fcsx);
        QFETCH(QString, sale);
        QFETCH(bool, saleToday);
        QFETCH(QString, presale);
        QFETCH(QString, steps);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QFETCH(QString, value);
        db_->exec(QStringLiteral("insert into BDC_FCDJB (FCNM, BDCXMNM, FCSX, JZMJ, ZXRQ, CSBJ) values "
                                 "('H1', 'P1', %1, 88.5, 99991231, 0);")
                      .arg(fcsx));
        // Sale and pre-sale use different invoice numbers and natures, 30 and 10, so one case
        // could seed both.
        if (!sale.isEmpty())
            uploaded(1, 30, sale, saleToday);
        if (!presale.isEmpty())
            uploaded(2, 10, presale, false);
        // Must exist before the steps run, since it collects the warnings they raise.
        ui::ScriptedMessages sink;
        TRealEstateLines lines;
        fresh(lines, mode);
        run(lines, steps);
        const QStringList shown = sink.texts();
        if (message.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
        } else {
            // Exactly one warning: emptying the refused field is itself a change and must not
            // raise a second one.
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().startsWith(message), qPrintable(shown.first()));
        }
        QCOMPARE(lines.Field(field), value);
        // A refused house must lose its address along with its key, or the line would show a house
        // it no longer refers to.
        if (field == QLatin1String("fcnm") && value.isEmpty())
            QCOMPARE(lines.Field(QStringLiteral("BDCLPH")), QString());
    }

    // Nature, area and amount rules, and the footers.
    void derivations()
    {
        db_->exec(QStringLiteral("insert into BDC_FCDJB (FCNM, BDCXMNM, FCSX, JZMJ, ZXRQ, CSBJ) values "
                                 "('H1', 'P1', 1, 88.5, 99991231, 0);"));
        ui::ScriptedMessages sink;
        TRealEstateLines lines;
        fresh(lines, 0);
        run(lines, QStringLiteral("HOUSE"));
        // Nature 10 carries no area or unit price: both drop to zero and are locked, leaving the
        // amount open.
        lines.ApplyNatureChoice(QStringLiteral("10"), QStringLiteral("预售定金"));
        QCOMPARE(lines.Field(QStringLiteral("MJ")), QStringLiteral("0"));
        QCOMPARE(lines.Field(QStringLiteral("DJ")), QStringLiteral("0.00"));
        QVERIFY(lines.AreaReadOnly && lines.PriceReadOnly && !lines.AmountReadOnly);
        // Going back to nature 30 fetches the area from the house again, 88.5 written with four
        // places.
        lines.ApplyNatureChoice(QStringLiteral("30"), QStringLiteral("售房款"));
        QCOMPARE(lines.Field(QStringLiteral("MJ")), QStringLiteral("88.5000"));
        QVERIFY(!lines.AreaReadOnly && lines.PriceReadOnly && !lines.AmountReadOnly);
        // The unit price is derived from the typed values: 241000.00 / 120.5 = 2000, kept with six
        // places. Nothing was paid in advance, so the whole amount is due.
        lines.AreaEntered(QStringLiteral("120.5"));
        lines.AmountEntered(QStringLiteral("241000.00"));
        QCOMPARE(lines.Field(QStringLiteral("DJ")), QStringLiteral("2000.000000"));
        QCOMPARE(lines.Field(QStringLiteral("wdysk")), QStringLiteral("0.00"));
        QCOMPARE(lines.Field(QStringLiteral("ybyt")), QStringLiteral("241000.00"));
        QCOMPARE(lines.DueFooter, QStringLiteral("241000.00"));
        QVERIFY(sink.texts().isEmpty());

        // Footers sum exactly and follow a deleted line.
        fresh(lines, 0);
        lines.SetField(QStringLiteral("JE"), QStringLiteral("0.10"));
        lines.Data.Post();
        lines.Data.Append();
        lines.SetField(QStringLiteral("JE"), QStringLiteral("0.20"));
        // The second line has not been posted yet, so the footer must include the line still being
        // edited.
        QCOMPARE(lines.AmountFooter, QStringLiteral("0.30"));
        lines.DeleteCurrentLine();
        QCOMPARE(lines.AmountFooter, QStringLiteral("0.10"));
        QCOMPARE(lines.AmountList, QStringList{QStringLiteral("0.10")});
    }

    // Mode 1: the project template's tax for the amount due.
    void agentTax()
    {
        // On 100000.00 the first row gives 5% = 5000.00. The other two refer to row 1 and are
        // taken on its tax: 7% = 350.00 and 3% = 150.00, together 5500.00.
        db_->exec(QStringLiteral(
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMMBBM, CSBJ) values ('P1', '项目一', 77, 0);"
            "insert into BM_HYMB (MBBM, XH, ZSPMBM, SL, JSGSBM, ZSXH, BL, QYBJ) values "
            "(77, 1, 1020001, 0.05, 0, 1, 0, 1), (77, 2, 1090001, 0.07, 1, 1, 0, 1), "
            "(77, 3, 1060001, 0.03, 1, 1, 0, 1);"));
        ui::ScriptedMessages sink;
        TRealEstateLines lines;
        fresh(lines, 1);
        lines.ApplyProjectChoice(QStringLiteral("项目一"), QStringLiteral("P1"), QStringLiteral("100"));
        lines.SetField(QStringLiteral("KXXZBM"), QStringLiteral("30"));
        lines.SetField(QStringLiteral("wdysk"), QStringLiteral("0.00"));
        lines.SetField(QStringLiteral("JE"), QStringLiteral("100000.00"));
        QCOMPARE(lines.TaxAmountText, QStringLiteral("5500.00"));
        QVERIFY(sink.texts().isEmpty());
    }

    // The project pick: the payee number matched literally, later lines tied
    // to the first line's project, a new project empties the house.
    void projectPick()
    {
        // The doubled quote is SQL escaping; the stored number is A1'%B.
        db_->exec(QStringLiteral(
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYMC) values (1, 'A1''%B', '甲'), (2, 'A1xxB', '乙');"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, QYNM_KFDW, XMLBBM, CSBJ) values "
            "('P1', '项目一', 1, 100, 0), ('P2', '项目二', 2, 100, 0);"));
        TRealEstateLines lines;
        fresh(lines, 0);
        // Runs the statement with its bound values and returns the project keys, so the test
        // judges the rows found and not the wording of the SQL.
        auto names = [](const TBoundSql &pick) {
            TMySQLQuery q(&DM->mysqlsrvrSelect);
            q.SetSQL(pick.sql);
            for (const auto &[n, v] : pick.params)
                q.SetParam(n, v);
            q.Open();
            QStringList out;
            for (q.First(); !q.Eof(); q.Next())
                out << q.FieldByName(QStringLiteral("BDCXMNM")).AsString();
            return out;
        };
        // The quote would break the statement if the number were pasted into its text. The search
        // "1" below finds both projects, as it may match inside a number.
        QCOMPARE(names(lines.ProjectPickSql(QStringLiteral("1'%"), {})), QStringList{QStringLiteral("P1")});
        QCOMPARE(names(lines.ProjectPickSql(QStringLiteral("1"), {})).size(), 2);
        lines.Data.SetFieldValue(QStringLiteral("fcnm"), QStringLiteral("H9"));
        lines.ApplyProjectChoice(QStringLiteral("项目二"), QStringLiteral("P2"), QStringLiteral("100"));
        QCOMPARE(lines.Field(QStringLiteral("fcnm")), QString());
        QCOMPARE(lines.Field(QStringLiteral("ygrje")), QStringLiteral("0"));
        lines.Data.Append();
        // The same search found two projects before; with P2 on the first line, only P2 is offered
        // to the second.
        QCOMPARE(names(lines.ProjectPickSql(QStringLiteral("1"), {})), QStringList{QStringLiteral("P2")});
    }

    void payeeOwnerCondition()
    {
        Tjyfinfo person;
        person.ZJLXBM = QStringLiteral("1");
        person.ZJH = QStringLiteral("110'x");
        Tjyfinfo firm;
        firm.ZJLXBM = QStringLiteral("0");
        firm.NSRSBH = QStringLiteral("N1");
        const TBoundSql two = BuildPayeeOwnerCondition({person, person, firm});
        QCOMPARE(two.params.size(), 4);  // the enterprise cannot match through the persons' table
        // The number with the quote may appear among the parameters but not in the SQL text.
        QVERIFY(!two.sql.contains(QStringLiteral("110")));
        QCOMPARE(BuildPayeeOwnerCondition({firm}).params.size(), 1);
        // With no payees the condition is false for each row, so an empty list finds nothing
        // instead of everything.
        QCOMPARE(BuildPayeeOwnerCondition({}).sql, QStringLiteral("(1=0)"));
    }
};

// The moc include below is needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestRealEstateLines)
#include "tst_realestatelines.moc"
