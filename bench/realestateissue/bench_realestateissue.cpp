// Saving an agent-issued real-estate invoice of 20 sale lines against 5 tax
// receipts (header, lines, houses, owners, change log, parties and tax lines
// spread over the receipts, all in one transaction), printing the median time
// next to a bare baseline: the same rows by plain INSERTs, UPDATEs and DELETEs
// in one transaction (the houses' earlier owners dropped, the stock row
// moved on), without the reads that number and check them.
//
// The size is the invoices the unit issued before (100,000 of two sale lines,
// each on a house of its own with its owners, change-log rows and two tax
// lines on receipts of their own): a save reads by keys, so it should not
// grow with them.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_realestateissue [earlier invoices]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "realestatesave.h"
#include "testdatabase.h"

using namespace realestate;

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

// Each round uses up one invoice number on either side, 100 + round for SaveInvoice and 5000 +
// round for the bare rows, so the count has to fit the number ranges set up in main.
constexpr int kRounds = 15;
// The fixture creates exactly the houses H1 to H20, and the invoice total is written out for 20
// lines; both have to change along with this.
constexpr int kLines = 20;
// The fixture writes receipts for the sequence 1 to 5, so a higher value here would name receipts
// that are not in the tables.
constexpr int kReceipts = 5;

// The invoices issued before: numbers from 1,000,000 on, on their own form
// kind, selling houses E1, E2, ... of project P0.
void seedEarlier(TestDatabase &db, int invoices)
{
    // Without earlier invoices there is nothing to add, and the sequence tables whose names are
    // built from the count are not queried.
    if (invoices < 1)
        return;
    // %1 is the number of invoices and %2 twice that, the number of houses. Invoice s sells houses
    // 2s - 1 and 2s: for s = 3 the number is 1000003 and the lines x = 1 and 2 name E5 and E6.
    // Dates are plain integers that grow with the row number, so s = 2500 gives 20200103. The
    // closing analyze refreshes the table statistics, so the server plans its queries for the
    // filled tables.
    db.exec(QStringLiteral(
                "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ, CZRQ_FCBGB) "
                "select concat('E', seq), 1, 1, seq, 10, 99991231, 1, 1, 'P0', 2, 0, 20200101 + seq div 1000 "
                "from seq_1_to_%2;"
                "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,CZYBM,BZ,JBLSH,SBH) select 1000000 + seq, 80002, 1, "
                "100, 2, 0, 20200101 + seq div 1000, '7', '', 0, 300000000 + seq from seq_1_to_%1;"
                "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,FCNM,KXXZBM,MJLXSX,MJ,DJ,JE,FCSX) select 1000000 + s.seq, "
                "80002, 1, x.seq, 'P0', concat('E', 2 * s.seq + x.seq - 2), 30, 1, 10, 100, 1000.00, 1 "
                "from seq_1_to_%1 s join seq_1_to_2 x order by s.seq, x.seq;"
                "insert into BDC_FCBGB (CZRQ,FCNM,XH,QYNM,HDCZFSBM,ZRFBJ,FCBL,ZRJG,MC) select 20200101 + h.seq div 2000, "
                "concat('E', h.seq), x.seq, if(x.seq = 1, 'E1', null), 100, x.seq, 1, 1000.00, 'B' "
                "from seq_1_to_%2 h join seq_1_to_2 x order by h.seq, x.seq;"
                "insert into BDC_DJBGQKB (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) select 20200101 + s.seq div 1000, 7, 300000000 + s.seq, "
                "x.seq, 'bdc_fcdjb', concat('E', 2 * s.seq + x.seq - 2), 0 from seq_1_to_%1 s join seq_1_to_2 x "
                "order by s.seq, x.seq;"
                "insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,MC,FKFBJ,ZBRBJ,BL,ZJH_FKF,ZJLXBM_FKF,QYNM_FKF) select 1000000 + s.seq, "
                "80002, 1, x.seq, 'p', x.seq = 1, 0, 1, if(x.seq = 1, '110', null), if(x.seq = 1, 1, null), "
                "if(x.seq = 1, null, 'E1') from seq_1_to_%1 s join seq_1_to_2 x order by s.seq, x.seq;"
                "insert into ZS_BDC_FXMNSMX (CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,YZSJ,JSBJ,BLBJ,CZRQ_ZS,"
                "QYNM_ZS,SBH_ZS,XH_ZS,ZZL,FPHM,FPBM,ZGBM) select 20200101 + s.seq div 1000, 7, 300000000 + s.seq, x.seq, 100, "
                "'P0', if(x.seq = 1, 1020101, 1010101), 2, 2000, 0.05, 0, 0, 100, 0, 0, 20190101, 'E0', s.seq, x.seq, 0, "
                "1000000 + s.seq, 80002, 1 from seq_1_to_%1 s join seq_1_to_2 x order by s.seq, x.seq;"
                "analyze table BDC_FCDJB, FP_BDC_ZB, FP_BDC_PMMX, BDC_FCBGB, BDC_DJBGQKB, FP_BDC_JYFXX, ZS_BDC_FXMNSMX;")
                .arg(invoices)
                .arg(2 * invoices));
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int earlier = bench::sizeArgument(argc, argv, 100000, "earlier invoices", 0);
    TestDatabase db;
    // Without a database there is nothing to measure, so the reason is printed and the exit code
    // is 1.
    if (!db.ok()) {
        std::printf("no test database: %s\n", qPrintable(db.error()));
        return 1;
    }
    // Fills in the host, port and database name before the data module is created and the servers
    // are connected.
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers())
        return 1;
    ui::ScriptedMessages boxes;
    // The same operator number stands in the stock rows below and in the condition of the bare
    // stock update.
    OperatorId = QStringLiteral("7");
    // Two stock rows of one form kind belong to operator 7: numbers 100 to 999 serve SaveInvoice
    // and 5000 to 5999 the bare inserts, so the two sides cannot use the same number. Each of the
    // five receipts has two tax lines, of 300 and 20, which add up to its 320. Houses H1 to H20 of
    // project P1 are separate from the E houses of project P0 that seedEarlier adds.
    db.exec(QStringLiteral(
        "delete from BDC_PJDT; delete from BM_HYMB;"
        "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
        "(1, 80001, 1, 100, 7, 100, 900, 999, 1), (1, 80001, 1, 5000, 7, 5000, 1000, 5999, 1);"
        "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, "
        "CZRQ, CZYBM, XMLBBM, XMMBBM) values ('P1', 'P', 'A', 1, 1, '1', 1, 1, 1, 100000, 1, 1, 100, 1);"
        "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) "
        "select concat('H', seq), 1, 1, seq, 10, 99991231, 1, 1, 'P1', 1, 0 from seq_1_to_20;"
        "insert into BM_HYMB (MBBM, XH, ZSPMBM, YSJCBM, DKDJBJ, SL, JSGSBM, DFJSBJ, ZSXH, FSXH, NSQXBM) values "
        "(1, '1', 1020101, 1, 0, 0.05, 0, 0, '1', '', 1), (1, '2', 1010101, 1, 0, 0.07, 1, 0, '1', '', 1);"
        "insert into BDC_KP (SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT) "
        "select 5000 + s.seq, 20001, 1, 0, 0, 1, 1, 320, 20240101, 'E1', s.seq, x.seq, 0 from seq_1_to_5 s, seq_1_to_2 x;"
        "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, DKDJBM, "
        "YZSJ, KPRQ) select 20240101, 'E1', s.seq, x.seq, 7, 1, 1, 1, 1, if(x.seq = 1, 1020101, 1010101), 1, 2, "
        "if(x.seq = 1, 300, 20), 1 from seq_1_to_5 s, seq_1_to_2 x;"));
    // The bulk seeding is timed and printed on its own, so a long wait at a large size is not
    // taken for a slow save.
    const auto start = Clock::now();
    seedEarlier(db, earlier);
    bench::printTime("fixture", msSince(start));

    TRealEstateInvoice inv;
    inv.mode = 1;
    // Form kind 80001 and zgbm 1 have to match the stock rows above, from which the invoice
    // numbers are taken.
    inv.fpbm = QStringLiteral("80001");
    inv.zgbm = QStringLiteral("1");
    Tjyfinfo buyer;
    buyer.XM = QStringLiteral("B");
    buyer.ZJLXBM = QStringLiteral("1");
    buyer.ZJH = QStringLiteral("110");
    buyer.BL = QStringLiteral("1");
    Tjyfinfo seller;
    // E1 is also the owner named on the seeded receipts, and the bare rows use it for the seller.
    seller.QYNM = QStringLiteral("E1");
    seller.QYMC = QStringLiteral("S");
    seller.ZJLXBM = QStringLiteral("0");
    seller.BL = QStringLiteral("1");
    inv.payers = {buyer};
    inv.payees = {seller};
    inv.payerNames = buyer.XM;
    inv.payeeNames = seller.QYMC;
    // One line per house, H1 to H20, each with an area of 10 at a price of 100, hence the 1000.00;
    // the bare inserts carry the same values.
    for (int i = 1; i <= kLines; ++i) {
        TInvoiceLine l;
        l.xmnm = QStringLiteral("P1");
        l.fcnm = QStringLiteral("H%1").arg(i);
        l.kxxzbm = QStringLiteral("30");
        l.mjlxsx = QStringLiteral("1");
        l.mj = QStringLiteral("10");
        l.dj = QStringLiteral("100");
        l.je = QStringLiteral("1000.00");
        l.xmlb = QStringLiteral("100");
        inv.lines << l;
    }
    // 20 lines of 1000.00 each. The sum is not computed from the lines, so it has to be kept in
    // step with them by hand.
    inv.total = Money::parse(QStringLiteral("20000.00"));
    // Gives 5001 to 5005 with kind 20001 and zgbm 1, the keys under which the fixture stored the
    // receipts.
    for (int r = 1; r <= kReceipts; ++r)
        inv.receipts << TSpinfo{QString::number(5000 + r), {}, {}, {}, QStringLiteral("20001"), QStringLiteral("1")};

    // The houses sold, whose earlier owner rows each sale drops.
    QStringList houseKeys;
    // Each key is quoted here, so the joined text 'H1','H2',... can go straight into the in list
    // of the delete.
    for (int i = 1; i <= kLines; ++i)
        houseKeys << QStringLiteral("'H%1'").arg(i);
    const QString houses = houseKeys.join(QLatin1Char(','));

    TMySQLQuery q(&DM->mysqlsrvrSelect);
    std::vector<double> baseline, saving;
    int failed = 0;
    // Both sides run in turn within each round, so a slow phase of the server touches both series
    // rather than just one.
    for (int round = 0; round < kRounds; ++round) {
        // The bare rows: header, stock row, lines, house updates, owners, log,
        // parties, tax lines.
        const int n = 5000 + round;
        auto t = Clock::now();
        // The transaction is opened by statement on the connection that SaveInvoice uses too, so
        // the commit at the end must be through before the save starts.
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,CZYBM,BZ,JBLSH,SBH) values "
                                "(%1,80001,1,100,2,0,20240101,'7','',0,%1)").arg(n));
        q.ExecSQL();
        // The range condition picks the stock row that contains n: 5003 lies within 5000 to 5999
        // and leaves the row for 100 to 999 untouched.
        q.SetSQL(QStringLiteral("update BDC_PJDT set DQSYHM=%1 where PJLX=1 and PJBM=80001 and ZGBM=1 and KPYBM='7' and "
                                "QSHM<=%1 and ZZHM>=%1").arg(n));
        q.ExecSQL();
        // The loop below adds two owner rows per house, 40 in all; removing the earlier ones first
        // keeps them from piling up from round to round.
        q.SetSQL(QStringLiteral("delete from BDC_FCBGB where FCNM in (%1)").arg(houses));
        q.ExecSQL();
        for (int i = 1; i <= kLines; ++i) {
            // Four statements travel in one call for each house: the invoice line, the house
            // update, the two owner rows and the log entry. %1 is n, which also fills the date
            // columns, and %2 the line number.
            q.SetSQL(QStringLiteral("insert into FP_BDC_PMMX(FPHM,FPBM,ZGBM,XH,XMNM,FCNM,KXXZBM,MJLXSX,MJ,DJ,JE,FCSX) "
                                    "values (%1,80001,1,%2,'P1','H%2',30,1,10,100,1000.00,1);"
                                    "update bdc_fcdjb set FCSX=2,JZMJ=10,CZRQ_FCBGB=%1 where fcnm='H%2';"
                                    "insert into BDC_FCBGB (CZRQ,FCNM,XH,QYNM,HDCZFSBM,ZRFBJ,FCBL,ZRJG,MC) values "
                                    "(%1,'H%2',1,'E1',100,1,1,1000.00,'S'),(%1,'H%2',2,null,100,2,1,1000.00,'B');"
                                    "insert into BDC_DJBGQKB (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values "
                                    "(%1,7,%1,%2,'bdc_fcdjb','H%2',2)")
                         .arg(n)
                         .arg(i));
            q.ExecSQL();
        }
        // Two parties, as in inv: the buyer is identified by a document number, the seller by the
        // company key E1.
        q.SetSQL(QStringLiteral("insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,MC,FKFBJ,ZBRBJ,BL,ZJH_FKF,ZJLXBM_FKF) values "
                                "(%1,80001,1,1,'B',1,0,1,'110',1);"
                                "insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,MC,FKFBJ,ZBRBJ,BL,QYNM_FKF) values "
                                "(%1,80001,1,2,'S',0,0,1,'E1')").arg(n));
        q.ExecSQL();
        // The eight lines are a fixed number; the printed tax lines per invoice show how many
        // SaveInvoice wrote, for comparison. SBH_ZS is left out and stays null, by which the count
        // at the end tells these rows apart.
        for (int i = 1; i <= 8; ++i) {
            q.SetSQL(QStringLiteral("insert into ZS_BDC_FXMNSMX(CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,"
                                    "YJS,YZSJ,JSBJ,BLBJ,ZZL) values (%1,7,'%1',%2,100,'P1',1020101,2,100,0.05,0,0,5,0,0,0)")
                         .arg(n)
                         .arg(i));
            q.ExecSQL();
        }
        // The commit is within the timed part, so the baseline includes the cost of making the
        // transaction permanent.
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        baseline.push_back(msSince(t));

        // Runs from 100 to 114 over the 15 rounds, starting at the current number of the first
        // stock row.
        inv.fphm = QString::number(100 + round);
        t = Clock::now();
        // A failed save is counted and its time still recorded, so the loop goes on; the number of
        // failures is printed and decides the exit code.
        if (!SaveInvoice(DM->mysqlsrvrSelect, inv))
            ++failed;
        saving.push_back(msSince(t));
        // Void it at once, so the next round finds the receipts' tax free again.
        db.exec(QStringLiteral("update FP_BDC_ZB set ZFBJ=1 where FPHM=%1").arg(100 + round));
    }
    // Project P1 leaves out the rows of seedEarlier, which belong to P0, and the null test leaves
    // out the bare rows. The result is divided by the rounds as integers: 120 rows over 15 rounds
    // give 8. A failed round would lower that figure.
    const int taxLines = db.count(QStringLiteral("select count(*) from ZS_BDC_FXMNSMX where XMNM='P1' and SBH_ZS is not null"));
    std::printf("%d lines, %d receipts (%d tax lines per invoice, %d failed): SaveInvoice next to plain inserts "
                "(median of %d)\n",
                kLines, kReceipts, taxLines / kRounds, failed, kRounds);
    // The median of 15 rounds is the eighth in order of time, so a few slow outliers do not shift
    // it.
    bench::printRatio("save of one invoice", median(saving), median(baseline));
    return failed == 0 ? 0 : 1;
}
