// Issuing tax receipts on a unit with 500,000 receipt rows: a run of 40 lines
// (five receipts) and 100 runs of one three-line receipt each. Saving and
// printing (to PDF) are timed apart; next to them, the same rows written by
// bare INSERTs in one transaction. A run's own statements ride on the keys of
// the receipt, line and stock tables, so the large table should cost about
// what an empty one costs.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_receiptissue [receipt rows already in the unit]
#include <cstdio>

#include <QApplication>
#include <QTemporaryDir>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "qbrender.h"
#include "receiptissue.h"
#include "receiptprint.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::msSince;

// Builds a one-page form style with one text object for each field name. The top grows before it
// is used, so the first object sits at 600, the five header fields end at 1800 and the eight line
// fields run from 2100 to 4200.
QString styleText()
{
    QString objects;
    int top = 300;
    for (const char *key : {"SPH", "NSRMC", "KPRQ", "XXJE", "DXJE"})
        objects += QStringLiteral("<O Name=\"%1\" Text=\"\" Left=\"500\" Top=\"%2\" Width=\"3000\" Height=\"250\"/>")
                       .arg(QLatin1String(key))
                       .arg(top += 300);
    // Eight fields match the eight lines per page used when a run is split. The 0 in the name is
    // fixed text, which gives the two-digit form only up to 9.
    for (int n = 1; n <= 8; ++n)
        objects += QStringLiteral("<O Name=\"YNSE_0%1\" Text=\"\" Left=\"500\" Top=\"%2\" Width=\"3000\" Height=\"250\"/>")
                       .arg(n)
                       .arg(top += 300);
    return QStringLiteral("<Papers><Paper id=\"1\" title=\"p\"><QBPaper Width=\"21\" Height=\"29.7\"/>") + objects
           + QStringLiteral("</Paper></Papers>");
}

TaxLine line(int i)
{
    TaxLine l;
    l.XH = l.ZSXH = QString::number(i);
    l.SZBM = QStringLiteral("10000");
    l.SZMC = QStringLiteral("营业税");
    l.SMBM = QStringLiteral("10101");
    l.SMMC = QStringLiteral("建筑业");
    l.YSJCBM = QStringLiteral("11");
    l.YSSR = Money::fromYuan(1000 + i);
    l.SL = Rate::parse(QStringLiteral("0.05"));
    // Derived from the two fields above, so both must be set before it.
    l.YZSJ = l.YSSR->times(l.SL);
    return l;
}

// Fills everything SaveReceiptRun is given, with the same taxpayer each time; only the first
// receipt number and the number of lines vary. PJBM 101 and ZGBM 5 must agree with the BDC_PJDT
// row that main inserts.
ReceiptRun run(qint64 number, int lines)
{
    ReceiptRun r;
    r.firstNumber = number;
    r.header.PJBM = QStringLiteral("101");
    r.header.ZGBM = QStringLiteral("5");
    r.header.NSRSBH = QStringLiteral("NSR4");
    r.header.NSRMC = QStringLiteral("甲建筑");
    r.header.ADDR = QStringLiteral("甲地址");
    r.header.periodBegin = QDate(2024, 3, 1);
    r.header.periodEnd = QDate(2024, 3, 31);
    r.QYNM = QStringLiteral("10000000000000004");
    r.DJZCLXBM = QStringLiteral("110");
    r.CZFPBM = QStringLiteral("1");
    r.dateBox = 20261217;
    QList<TaxLine> all;
    for (int i = 1; i <= lines; ++i)
        all << line(i);
    // Eight lines to a page: 40 lines make five pages, 3 lines make one.
    r.pages = SplitReceiptLines(all, 8);
    return r;
}

// The rows of a run's receipts as plain INSERTs, one statement per row.
double bareInserts(TMySQLQuery &q, qint64 firstNumber, int receipts, int linesEach, int stamp)
{
    const auto t = Clock::now();
    // Without an explicit transaction each INSERT could commit by itself, and the baseline would
    // measure commits more than rows. The clock covers the commit too.
    q.SetSQL(QStringLiteral("begin;"));
    q.ExecSQL();
    for (int r = 0; r < receipts; ++r)
        for (int n = 1; n <= linesEach; ++n) {
            // The line number n fills both KPXH and XH. SBH is stamp + r, the same value as in the
            // BDC_ZSQK row below, so the two rows of a line belong together.
            q.SetSQL(QStringLiteral("insert into BDC_KP (KPXH,SPH,PZBM,ZGBM,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,BZ,CZYBM_KPY,ZT,CSBJ,"
                                    "YHBM,YHZH,KPZFRQ) values (%1,%2,102,5,20261217,1,50.00,20261217,'B',%3,%1,'0',7,0,2,0,0,"
                                    "99991231)")
                         .arg(n)
                         .arg(firstNumber + r)
                         .arg(stamp + r));
            q.ExecSQL();
            // The placeholders are numbered differently here: %1 is SBH and %2 the line number.
            q.SetSQL(QStringLiteral("insert into BDC_ZSQK (CZRQ,QYNM,SBH,XH,CZYBM,DJZCLXBM,CZFPBM,SSQSRQ,SSZZRQ,SZBM,ZSPMBM,"
                                    "YSJCBM,DKDJBM,YSSR,SL,KJS,YZSJ,KPRQ,RKRQ,HM_JKD,KPR_JKD,KPRQ_JKD,KPJE,SBJSJ,SBZFRQ,LSBBJ,"
                                    "KPS,DZ) values (20261217,'B',%1,%2,7,110,1,20240301,20240331,10000,10101,11,2,1000.00,"
                                    "0.050000,0.00,50.00,20261217,20261217,0,0,0,400.00,1000.00,99991231,0,50.00,'甲地址')")
                         .arg(stamp + r)
                         .arg(n));
            q.ExecSQL();
        }
    q.SetSQL(QStringLiteral("commit;"));
    q.ExecSQL();
    return msSince(t);
}

// Only saving has a counterpart in bare INSERTs, so it is printed as a ratio and printing as a
// plain time.
void report(const char *what, double save, double print, double bare)
{
    std::printf("%s: saving next to bare inserts, and printing\n", what);
    bench::printRatio(qPrintable(QStringLiteral("save, %1").arg(QLatin1String(what))), save, bare);
    bench::printTime(qPrintable(QStringLiteral("print, %1").arg(QLatin1String(what))), print);
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int existing = bench::sizeArgument(argc, argv, 500000, "receipt rows", 8);
    TestDatabase db;
    if (!db.ok()) {
        std::printf("no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers())
        return 1;
    OperatorId = QStringLiteral("7");
    ui::ScriptedMessages boxes;
    QTemporaryDir dir;
    // Has to come before the first receipt is printed, so that the output goes to this file. The
    // temporary directory removes it at the end.
    reportoutput::setPdfFile(dir.filePath(QStringLiteral("bench.pdf")));

    auto t = Clock::now();
    db.exec(QStringLiteral(
        "insert into BDC_KP (KPXH,SPH,PZBM,ZGBM,YHBM,YHZH,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,ZT) "
        "select 1 + seq % 8, 1000000 + seq div 8, 101 + seq % 3, 5, 0, 0, 20250101, 1, 10.00, 20250101, 'OLD', seq, 1, 0 "
        "from seq_0_to_%1;"
        "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
        "(2, 101, 5, 1, 7, 1, 900000, 900000, 1);"
        "insert into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM) values (10000, '营业税', 0, 1, 1, 10000);")
                .arg(existing - 1));
    std::printf("seeded %d receipt rows\n", existing);
    bench::printTime("fixture", msSince(t));

    const QString style = styleText();
    TMySQLQuery bare(&DM->mysqlsrvrSelect);

    // One run of 40 lines: five receipts.
    t = Clock::now();
    const ReceiptRunOutcome forty = SaveReceiptRun(run(1, 40));
    // Read before the result is checked and before printing, so it holds the saving alone.
    const double save40 = msSince(t);
    if (!forty.saved) {
        std::printf("the 40-line run failed\n");
        return 1;
    }
    t = Clock::now();
    for (const ReceiptPaper &p : forty.papers)
        PrintReceiptPaper(style, p);
    report("one run, 40 lines (5 receipts)", save40, msSince(t), bareInserts(bare, 500000, 5, 8, 100000000));

    // 100 runs of one receipt of three lines.
    double save = 0, print = 0;
    for (int i = 0; i < 100; ++i) {
        t = Clock::now();
        // The 40-line run is left the numbers 1 to 5, so these take 6 to 105, one per run.
        const ReceiptRunOutcome one = SaveReceiptRun(run(6 + i, 3));
        save += msSince(t);
        // A failed save ends the benchmark here, before first() is called on its papers, which
        // needs a list that is not empty.
        if (!one.saved) {
            std::printf("run %d failed\n", i);
            return 1;
        }
        t = Clock::now();
        PrintReceiptPaper(style, one.papers.first());
        print += msSince(t);
    }
    // Timed in a loop of its own, with one transaction per receipt, as there is one save per run
    // above. Number and stamp both move with i, so no two calls write the same keys.
    double bareTotal = 0;
    for (int i = 0; i < 100; ++i)
        bareTotal += bareInserts(bare, 600000 + i, 1, 3, 200000000 + i);
    report("100 runs of one 3-line receipt", save, print, bareTotal);
    return 0;
}
