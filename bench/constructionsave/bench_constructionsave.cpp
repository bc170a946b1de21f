// Saving an agent-issued construction invoice of 20 lines whose tax is drawn
// on two receipts: the median time per invoice next to a bare baseline (the
// same header, lines, tax lines and parties written by plain inserts and the
// stock row updated, in one transaction).
// The save adds the serial numbers, the party look-ups, the stock cut, the
// template read and the locked receipt reads.
//
// The size is the invoices the unit issued before (100,000, three lines each,
// with two tax lines drawn on receipts of their own): a save reads by keys,
// so it should not grow with them.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_constructionsave [earlier invoices]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "benchfigures.h"
#include "constructionsave.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "servertime.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

constexpr int kRounds = 40;
constexpr int kLines = 20;

// The invoices issued before: numbers from 1,000,000 on, on their own form
// kind, with their lines, payer and tax lines.
void seedEarlier(TestDatabase &db, int invoices)
{
    if (invoices < 1)
        return;
    db.exec(QStringLiteral(
                "insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,CZYBM,BZ,JBLSH,SBH) select 1000000 + seq, 30002, 1, "
                "200, 2, 0, 20200101 + seq div 1000, '7', '', 0, 200000000 + seq from seq_1_to_%1;"
                "insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,JE,KXXZBM) select 1000000 + s.seq, 30002, 1, x.seq, 'J1', 1, "
                "1234.56, -1 from seq_1_to_%1 s join seq_1_to_3 x order by s.seq, x.seq;"
                "insert into FP_BDC_JYFXX (FPHM,FPBM,ZGBM,XH,QYNM_FKF,FKFBJ,ZBRBJ,BL,MC) select 1000000 + s.seq, 30002, 1, x.seq, "
                "if(x.seq = 1, 'Q2', 'Q1'), x.seq = 1, x.seq = 2, 1, 'p' from seq_1_to_%1 s join seq_1_to_2 x order by s.seq, x.seq;"
                "insert into ZS_BDC_FXMNSMX (CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,YZSJ,JSBJ,BLBJ,CZRQ_ZS,"
                "QYNM_ZS,SBH_ZS,XH_ZS,ZZL,FPHM,FPBM,ZGBM) select 20200101 + s.seq div 1000, '7', 200000000 + s.seq, x.seq, 200, "
                "'J1', if(x.seq = 1, 1020100, 1090100), 1, 3703.68, 0.05, 0, 0, 185.18, 0, 0, 20190101, 'Q0', s.seq, x.seq, 0, "
                "1000000 + s.seq, 30002, 1 from seq_1_to_%1 s join seq_1_to_2 x order by s.seq, x.seq;"
                "analyze table FP_BDC_ZB, FP_BDC_PMMX, FP_BDC_JYFXX, ZS_BDC_FXMNSMX;")
                .arg(invoices));
}

void seed(TestDatabase &db)
{
    db.exec(QStringLiteral(
        "delete from BDC_PJDT;"
        "insert into BDC_PJDT (PJLX,PJBM,ZGBM,QSHM,KPYBM,DQSYHM,PJSL,ZZHM,ZZSYBJ) values (1,30001,1,1,7,1,100000,100000,1);"
        "insert into BDC_SWDJZB (QYNM,NSRSBH,QYID,QYMC,DJZCLXBM,CZFPBM,SWBMBM,MZHBJ) values "
        "('Q1','PAYEE1','1','builder',1,1,1,2),('Q2','PAYER2','2','client',1,1,1,2);"
        "insert into BDC_JZXMDJB (JZXMNM,JZXMMC,XMLXBM,XMZTBM,DZ,CZFPBM,XMYTBM,GCLXBM,CBFSBM,JZXMNM_ZBGC,JZXMNM_SJ,"
        "QYNM_SGDW,XMLBBM,CSBJ,XMMBBM) values ('J1','project',1,1,'a',1,1,1,1,'J1','J1','Q1',200,0,9);"
        "insert into BM_HYMB (MBBM,XH,ZSPMBM,YSJCBM,DKDJBJ,SL,JSGSBM,DFJSBJ,ZSXH,FSXH,NSQXBM,BL) values "
        "(9,'1',1020100,1,1,0.05,0,0,'1','1',1,1),(9,'2',1090100,1,1,0.07,1,0,'1','1',1,1);"
        "insert into BDC_KP (SPH,PZBM,ZGBM,YHBM,YHZH,KPRQ,KPSJ,KPJE,CZRQ,QYNM,SBH,XH,ZT) values "
        "(501,20001,1,1,1,20200101,1,1,20200101,'Q1',1,1,0),(502,20001,1,1,1,20200101,1,1,20200101,'Q1',2,1,0),"
        "(501,20001,1,1,1,20200101,1,1,20200101,'Q1',1,2,0),(502,20001,1,1,1,20200101,1,1,20200101,'Q1',2,2,0),"
        "(503,20001,1,1,1,20200101,1,1,20200101,'Q1',3,1,0),(503,20001,1,1,1,20200101,1,1,20200101,'Q1',3,2,0);"
        "insert into BDC_ZSQK (CZRQ,QYNM,SBH,XH,CZYBM,DJZCLXBM,CZFPBM,SSQSRQ,SSZZRQ,ZSPMBM,YSJCBM,KPRQ,YZSJ,SL) values "
        "(20200101,'Q1',1,1,7,1,1,1,1,1020100,1,1,100000000,0.05),(20200101,'Q1',2,1,7,1,1,1,1,1020100,1,1,100000000,0.05),"
        "(20200101,'Q1',1,2,7,1,1,1,1,1090100,1,1,100000000,0.07),(20200101,'Q1',2,2,7,1,1,1,1,1090100,1,1,100000000,0.07),"
        "(20200101,'Q1',3,1,7,1,1,1,1,1020100,1,1,100000000,0.05),(20200101,'Q1',3,2,7,1,1,1,1,1090100,1,1,100000000,0.07);"));
}

TJzInvoice invoice(int number, const QString &today)
{
    TJzInvoice inv;
    inv.FPHM = number;
    inv.FPBM = 30001;
    inv.ZGBM = 1;
    inv.mode = 1;
    inv.lineKind = 3;
    for (int i = 0; i < kLines; ++i) {
        TJzInvoiceLine l;
        l.project = QStringLiteral("J1");
        l.item = QStringLiteral("1");
        l.amount = QStringLiteral("1234.56");
        l.projectClass = QStringLiteral("200");
        inv.lines << l;
    }
    inv.payer.ZJLXBM = QStringLiteral("0");
    inv.payerName = QStringLiteral("client");
    inv.payerId = QStringLiteral("PAYER2");
    inv.payeeName = QStringLiteral("builder");
    inv.payeeId = QStringLiteral("PAYEE1");
    inv.receipts = {TSpinfo{QStringLiteral("501"), {}, {}, {}, QStringLiteral("20001"), QStringLiteral("1")},
                    TSpinfo{QStringLiteral("502"), {}, {}, {}, QStringLiteral("20001"), QStringLiteral("1")}};
    inv.CZRQ = today;
    inv.SBH = QString::number(100000000 + number);
    inv.operatorId = QStringLiteral("7");
    return inv;
}

void baselineSave(TMySQLQuery &q, int number, const QString &today)
{
    QString sql = QStringLiteral("begin;insert into FP_BDC_ZB(FPHM,FPBM,ZGBM,XMLB,KPBJ,BLBJ,CZRQ,CZYBM,BZ,JBLSH,SBH) "
                                 "values (%1,30001,1,200,2,0,%2,'7','',0,%3);")
                      .arg(number)
                      .arg(today)
                      .arg(100000000 + number);
    for (int i = 1; i <= kLines; ++i)
        sql += QStringLiteral("insert into FP_BDC_PMMX(FPHM,FPBM,ZGBM,XH,XMNM,JSXMBM,JE,KXXZBM) values "
                              "(%1,30001,1,%2,'J1',1,1234.56,-1);")
                   .arg(number)
                   .arg(i);
    // The same two tax lines and the same stock cut as the save makes, their
    // figures written as they are. They draw on a receipt of their own: drawn
    // on the save's receipt they would double what each later save has to
    // add up there.
    sql += QStringLiteral("insert into ZS_BDC_FXMNSMX(CZRQ,CZYBM,SBH,XH,XMLB,XMNM,ZSPMBM,DKDJBM,YSSR,SL,KCS,YJS,YZSJ,"
                          "JSBJ,BLBJ,CZRQ_ZS,QYNM_ZS,SBH_ZS,XH_ZS,ZZL,FPHM,FPBM,ZGBM) values "
                          "(%2,'7',%3,1,200,'J1',1020100,1,24691.20,0.05,0,0,1234.56,0,0,20200101,'Q1',3,1,0,%1,30001,1),"
                          "(%2,'7',%3,2,200,'J1',1090100,1,1234.56,0.07,0,0,86.42,0,0,20200101,'Q1',3,2,0,%1,30001,1);")
               .arg(number)
               .arg(today)
               .arg(100000000 + number);
    sql += QStringLiteral("update BDC_PJDT set DQSYHM=%1 where PJLX=1 and PJBM=30001 and ZGBM=1 and KPYBM='7' and "
                          "QSHM<=%1 and ZZHM>=%1;")
               .arg(number);
    sql += QStringLiteral("insert into FP_BDC_JYFXX(FPHM,FPBM,ZGBM,XH,QYNM_FKF,FKFBJ,ZBRBJ,BL,MC) values "
                          "(%1,30001,1,1,'Q2',1,0,1,'client'),(%1,30001,1,2,'Q1',0,1,1,'builder');commit;")
               .arg(number);
    q.SetSQL(sql);
    q.ExecSQL();
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int earlier = bench::sizeArgument(argc, argv, 100000, "earlier invoices", 0);
    ui::ScriptedMessages boxes;
    TestDatabase db;
    if (!db.ok()) {
        std::printf("no test database: %s\n", qPrintable(db.error()));
        return 1;
    }
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers())
        return 1;
    OperatorId = QStringLiteral("7");
    seed(db);
    const auto start = Clock::now();
    seedEarlier(db, earlier);
    bench::printTime("fixture", msSince(start));
    const QString today = GetServerDate();
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    std::vector<double> baseline, save;
    for (int i = 0; i < kRounds; ++i) {
        auto t = Clock::now();
        baselineSave(q, 50001 + i, today);
        baseline.push_back(msSince(t));
        t = Clock::now();
        QString error;
        if (!SaveConstructionInvoice(q, invoice(1 + i, today), error)) {
            std::printf("save failed: %s\n", qPrintable(error));
            return 1;
        }
        save.push_back(msSince(t));
    }
    std::printf("construction agent invoice, %d lines, 2 receipts, 2 tax items: median per invoice, next to plain "
                "inserts\n", kLines);
    bench::printRatio("save of one invoice", median(save), median(baseline));
    return 0;
}
