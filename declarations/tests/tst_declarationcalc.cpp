/*
 * Runs the declaration summary calculation against a test database and compares the work tables it
 * leaves with amounts worked out by hand. Each case starts from the same fixture rows, may change
 * a few of them, calls the calculation and reads the results back as text through SQL. The cases
 * cover the base of each kind of line, a project with a negative sum, rounding, the global zero
 * mark and a run that fails halfway.
 */
#include <memory>

#include <QtTest>

#include "datamodule.h"
#include "declarationcalc.h"
#include "globals.h"
#include "testdatabase.h"

namespace {

// Prepared work tables of one declaration, written directly.
// R1: a sale of 100 less 30 of pre-sales turned into it. R2: a main base of
// 1,000 with dependent lines of formulas 1, 12 (share 0.3), 2 and 7. R3: a
// main line without income rows and its surcharge. R4: two houses whose bases
// sum to -10 (rate 0.03: a group of its own). R5: two houses of 0.10 each
// (debit date 20261201: a group of its own). C1: construction income 1,000,
// materials 200, equipment used 150, 100 of income already invoiced by the
// general contractor (type 12), 50 collected by it (type 11), and a withheld
// line. C2: the same income under formula 13.
const char *const kFixture =
    "delete from bdcjzy_xm_tmp; delete from bm_hymb_tmp; delete from bdc_fpdyb_tmp; delete from jzy_jgc_tmp;"
    "delete from jzy_sbkx_tmp; delete from bdcjzy_zhsbzb_tmp; delete from bdc_zsmb_tmp; delete from bm_zspm;"
    "insert into bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (1020000, '营业税', 0, 1, 31, 1020000),"
    "(1020001, '销售不动产', 0.05, 1, 31, 1020000), (1020401, '建筑业', 0.03, 1, 31, 1020000),"
    "(1040000, '城市维护建设税', 0, 1, 31, 1040000), (1040001, '市区', 0.07, 1, 31, 1040000),"
    "(1040003, '其他', 0.01, 1, 31, 1040000), (1060000, '教育费附加', 0, 1, 31, 1060000),"
    "(1060001, '教育费附加', 0.03, 1, 31, 1060000), (1060002, '地方教育附加', 0.02, 1, 31, 1060000);"
    "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, XMMBBM, XMMC, FLAG, CZFP_BM) values ('R1', 100, 1, 'r', 1, 1),"
    "('R2', 100, 1, 'r', 1, 1), ('R3', 100, 1, 'r', 1, 1), ('R4', 100, 1, 'r', 1, 1), ('R5', 100, 1, 'r', 1, 1),"
    "('C1', 200, 4, 'c', 1, 1), ('C2', 200, 4, 'c', 1, 1);"
    "insert into bm_hymb_tmp (XMLBBM, XMNM, FCNM, XH, ZSXH, ZSPMBM, JSGSBM, SL, BL, DKDJBJ, YYKKRQ, XMMBBM, SSQSRQ,"
    " SSJSRQ, SBXJRQ, YSJCBM, CZFPBM, NSQXBM, SR) select t.*, 1, 20261101, 20261130, 20261215, 31, 1, 1, 0 from ("
    "select 100 a, 'R1' b, 'R1H1' c, 1 d, 1 e, 1020001 f, 0 g, 0.05 h, 1 i, 0 j, 20261215 k union all "
    "select 100, 'R2', 'R2H1', 1, 1, 1020001, 0, 0.05, 1, 0, 20261215 union all "
    "select 100, 'R2', 'R2H1', 2, 1, 1040001, 1, 0.07, 1, 0, 20261215 union all "
    "select 100, 'R2', 'R2H1', 3, 1, 1060002, 12, 0.02, 0.3, 0, 20261215 union all "
    "select 100, 'R2', 'R2H1', 4, 1, 1060001, 2, 0.03, 1, 0, 20261215 union all "
    "select 100, 'R2', 'R2H1', 5, 1, 1040003, 7, 0.01, 1, 0, 20261215 union all "
    "select 100, 'R3', 'R3H1', 1, 1, 1020001, 0, 0.05, 1, 0, 20261215 union all "
    "select 100, 'R3', 'R3H1', 2, 1, 1040001, 1, 0.07, 1, 0, 20261215 union all "
    "select 100, 'R4', 'R4H1', 1, 1, 1020001, 0, 0.03, 1, 0, 20261215 union all "
    "select 100, 'R4', 'R4H2', 1, 1, 1020001, 0, 0.03, 1, 0, 20261215 union all "
    "select 100, 'R4', 'R4H1', 2, 1, 1040001, 1, 0.07, 1, 0, 20261215 union all "
    "select 100, 'R4', 'R4H2', 2, 1, 1040001, 1, 0.07, 1, 0, 20261215 union all "
    "select 100, 'R5', 'R5H1', 1, 1, 1020001, 0, 0.05, 1, 0, 20261201 union all "
    "select 100, 'R5', 'R5H2', 1, 1, 1020001, 0, 0.05, 1, 0, 20261201 union all "
    "select 200, 'C1', '0', 1, 1, 1020401, 0, 0.03, 1, 0, 20261215 union all "
    "select 200, 'C1', '0', 1, 1, 1020401, 0, 0.03, 1, 1, 20261215 union all "
    "select 200, 'C2', '0', 1, 1, 1020401, 13, 0.03, 1, 0, 20261215) t;"
    "insert into bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, XMSRLXBM, FPHM, FPBM, ZGBM, XH, JE) values "
    "('R1', 100, 'R1H1', 1, 1, 1, 1, 1, 100), ('R1', 100, 'R1H1', 4, 1, 1, 1, 1, 30), ('R2', 100, 'R2H1', 1, 2, 1, 1, 1, 1000),"
    "('R4', 100, 'R4H1', 1, 3, 1, 1, 1, 10), ('R4', 100, 'R4H2', 6, 4, 1, 1, 1, 20),"
    "('R5', 100, 'R5H1', 1, 5, 1, 1, 1, 0.1), ('R5', 100, 'R5H2', 1, 6, 1, 1, 1, 0.1),"
    "('C1', 200, '0', 7, 7, 1, 1, 1, 1000), ('C1', 200, '0', 8, 0, 0, 0, 0, 0), ('C1', 200, '0', 9, 0, 0, 0, 0, 0),"
    "('C1', 200, '0', 12, 0, 0, 0, 0, 100), ('C1', 200, '0', 11, 0, 0, 0, 0, 50),"
    "('C2', 200, '0', 7, 8, 1, 1, 1, 1000), ('C2', 200, '0', 8, 0, 0, 0, 0, 0), ('C2', 200, '0', 12, 0, 0, 0, 0, 100),"
    "('C2', 200, '0', 11, 0, 0, 0, 0, 50);"
    "insert into jzy_jgc_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, CLMC, JE) values (20261201, 1, 1, 1, 'C1', 'm', 120),"
    "(20261201, 1, 1, 2, 'C1', 'm', 80), (20261201, 1, 1, 3, 'C2', 'm', 200);"
    "insert into jzy_sbkx_tmp (CZRQ, CZYBM, SBH, XH, JZXMNM, JE, SYJE) values (20261201, 1, 1, 1, 'C1', 300, 150),"
    "(20261201, 1, 1, 2, 'C1', 10, NULL)";

}  // namespace

class TestDeclarationCalc : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;

    // A failed check in here ends only this helper: the failure is recorded, but the calling test
    // goes on to its own comparisons.
    void calc()
    {
        QString step, reason;
        QVERIFY2(CalcDeclarationSummary(step, &reason), qPrintable(step + ": " + reason));
    }
    QString value(const QString &sql) { return db_->value(sql); }
    // SR of a line, "(null)" when empty
    QString base(const char *project, int xh, int withheld = 0)
    {
        // Several houses come back as one text, joined by commas in FCNM order. The withheld mark
        // belongs to the key because C1 has two lines with XH 1, one plain and one withheld, which
        // would otherwise be joined.
        return value(QStringLiteral("select group_concat(ifnull(SR, '(null)') order by FCNM) from bm_hymb_tmp "
                                    "where XMNM = '%1' and XH = %2 and DKDJBJ = %3")
                         .arg(QLatin1String(project))
                         .arg(xh)
                         .arg(withheld));
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The program's connection settings must point at the test database before TDM is created
        // and the servers are connected.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }
    // Qt Test runs this before each test function and each data row. The fixture empties its
    // tables before filling them, so rows changed by one case do not reach the next.
    void init() { db_->exec(QString::fromUtf8(kFixture)); }

    void bases_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<int>("xh");
        QTest::addColumn<int>("withheld");
        QTest::addColumn<QString>("expected");
        // R1 is 100 - 30 = 70. In R2, formula 1 takes the main line's tax, 1,000 x 0.05 = 50,
        // formula 12 the share, 1,000 x 0.3 = 300, and formula 2 the main base itself.
        QTest::newRow("sale less pre-sales turned into it") << "R1" << 1 << 0 << "70.00";
        QTest::newRow("surcharge on the tax") << "R2" << 2 << 0 << "50.00";
        QTest::newRow("share of the base") << "R2" << 3 << 0 << "300.00";
        QTest::newRow("the main base") << "R2" << 4 << 0 << "1000.00";
        QTest::newRow("other formula") << "R2" << 5 << 0 << "0.00";
        QTest::newRow("construction business tax") << "C1" << 1 << 0 << "950.00";
        QTest::newRow("construction, formula 13") << "C2" << 1 << 0 << "850.00";
        QTest::newRow("withheld by the general contractor") << "C1" << 1 << 1 << "50.00";
        // NULL stays on the line itself, which keeps "no income rows" apart from an income of 0,
        // while the surcharge built on it becomes 0.
        QTest::newRow("main line without income rows") << "R3" << 1 << 0 << "(null)";
        QTest::newRow("its surcharge") << "R3" << 2 << 0 << "0.00";
    }
    void bases()
    {
        QFETCH(QString, project);
        QFETCH(int, xh);
        QFETCH(int, withheld);
        QFETCH(QString, expected);
        calc();
        QCOMPARE(base(project.toLatin1().constData(), xh, withheld), expected);
        // the main line without income counts 0 where bases are summed
        QCOMPARE(value("select SR from bdc_zsmb_tmp where XMNM = 'R3'"), QStringLiteral("0.00"));
    }

    // R4's main bases sum to -10: its lines stay, count 0 and give their
    // surcharges 0. Corrected (the refund gone), the next run counts it again.
    void negativeProject()
    {
        calc();
        // One text holds both results: FLAG and SR of the four lines, main lines first, then the
        // sheet's base and tax. Only R4 uses rate 0.03 with item 1020001, so the inner select
        // finds a single sheet line.
        const char *r4 = "select concat((select group_concat(FLAG, ':', ifnull(SR, '-') order by XH, FCNM) from bm_hymb_tmp "
                         "where XMNM = 'R4'), ' | ', (select concat(sr, '/', BQYNSE) from bdcjzy_zhsbzb_tmp "
                         "where ZSPMBM = 1020001 and SL = 0.03))";
        // 10 - 20 = -10, so both main lines get FLAG 1 and keep their amounts. The first house's
        // surcharge base is 0.00 and not 10 x 0.03 = 0.30: the project's sum decides, not the
        // single house.
        QCOMPARE(value(r4), QStringLiteral("1:10.00,1:-20.00,0:0.00,0:0.00 | 0.00/0.00"));
        // The fixture is not reloaded, so the second run meets the FLAG 1 left by the first and
        // has to clear it. R4H2 then has no income and shows "-", while R4H1's surcharge base
        // becomes 0.30.
        db_->exec("delete from bdc_fpdyb_tmp where XMNM = 'R4' and XMSRLXBM = 6");
        calc();
        QCOMPARE(value(r4), QStringLiteral("0:10.00,0:-,0:0.30,0:0.00 | 10.00/0.30"));
    }

    // Each line's tax is rounded before the sum: 2 x round(0.10 x 0.05).
    void sheetRounding()
    {
        calc();
        // 0.10 x 0.05 = 0.005 rounds to 0.01 for each house, which makes 0.02; rounding only the
        // sum, 0.20 x 0.05, would give 0.01.
        QCOMPARE(value("select concat_ws('/', sz, sm, sr, JSYJ, BQYNSE, BQYBSE, DKDJBJ, czfpbm) from bdcjzy_zhsbzb_tmp "
                       "where ZSPMBM = 1020001 and YYKKRQ = 20261201"),
                 QStringLiteral("营业税/销售不动产/0.20/0.20/0.02/0.02/0/1"));
        QCOMPARE(db_->count("select count(*) from bdcjzy_zhsbzb_tmp where DKDJBJ = 1 and sr = 50"), 1);
        QVERIFY(!ZeroDeclaration);
    }

    void zeroDeclaration_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("zero");
        QTest::addColumn<int>("lines");
        // The fixture holds nine different combinations of item, rate, debit date and withheld
        // mark, one sheet line each. A zero declaration has no withheld line, which leaves eight
        // here; without any levy lines there is nothing to list.
        QTest::newRow("no project declared") << "update bdcjzy_xm_tmp set FLAG = 0" << true << 8;
        QTest::newRow("nothing due") << "delete from bm_hymb_tmp" << true << 0;
        QTest::newRow("lines declared") << "" << false << 9;
    }
    void zeroDeclaration()
    {
        QFETCH(QString, change);
        QFETCH(bool, zero);
        QFETCH(int, lines);
        if (!change.isEmpty())
            db_->exec(change);
        // Starting from the opposite value shows that the calculation sets the mark both ways and
        // does not merely leave one that happens to fit.
        ZeroDeclaration = !zero;
        calc();
        QCOMPARE(ZeroDeclaration, zero);
        QCOMPARE(db_->count("select count(*) from bdcjzy_zhsbzb_tmp"), lines);
        if (zero)
            QCOMPARE(db_->count("select count(*) from bdcjzy_zhsbzb_tmp where sr <> 0 or JSYJ <> 0 or BQYNSE <> 0 "
                                "or BQYBSE <> 0 or DKDJBJ <> 0"),
                     0);
    }

    // Without the item names the sheet cannot be written: step 12 fails
    // after step 11 emptied it, and the zero mark is left alone.
    void failedSheet()
    {
        // This run has to fill the sheet first, or the count of 0 at the end would not show that
        // the failed run emptied it.
        calc();
        QVERIFY(db_->count("select count(*) from bdcjzy_zhsbzb_tmp") > 0);
        db_->exec("rename table bm_zspm to bm_zspm_gone");
        ZeroDeclaration = true;
        QString step, reason;
        const bool ok = CalcDeclarationSummary(step, &reason);
        // The table gets its name back before any check, since a failed QVERIFY leaves the
        // function at once and a later init could not fill bm_zspm.
        db_->exec("rename table bm_zspm_gone to bm_zspm");
        QVERIFY(!ok);
        QCOMPARE(step, QStringLiteral("12"));
        QVERIFY2(reason.contains(QLatin1String("bm_zspm"), Qt::CaseInsensitive), qPrintable(reason));
        QCOMPARE(db_->count("select count(*) from bdcjzy_zhsbzb_tmp"), 0);
        QVERIFY(ZeroDeclaration);
    }
};

// The main without a GUI needs no display; the moc file is included because the Q_OBJECT class is
// declared in a source file.
QTEST_GUILESS_MAIN(TestDeclarationCalc)
#include "tst_declarationcalc.moc"
