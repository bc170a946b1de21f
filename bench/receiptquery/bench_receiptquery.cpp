// The withholding receipt queries over 100,000 receipt lines (two per
// receipt) of two years, on 500 sub-contracts of 50 main contracts: the list
// of one month, of one sub-contract over the two years and of one receipt
// number, and the view of one receipt, each next to the bare SELECT of the
// same lines (summed per receipt for the lists) with the names shown.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_receiptquery [receipt lines]
// The contracts stay; the receipts of the two years grow with the size.
#include <cstdio>
#include <functional>

#include <QCoreApplication>

#include "benchfigures.h"
#include "issuequeries.h"
#include "mysqlquery.h"
#include "testdatabase.h"

namespace {

constexpr int kRuns = 5;

// Receipt r (number 1000000 + r) of sub-contract F(1 + r mod 500) under main
// contract J(1 + r mod 50) is dated r / receipts of the way through 2024 and
// 2025; one in 50 is void, those of the last month are not yet sent.
QString seedScript(int receipts)
{
    return QStringLiteral(
               "insert into BM_PJBM (PJLX, PJBM, PJMC) values (2, 201, '税收通用完税证');"
               "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM) values (2, 201, 1, '甲', '2001');"
               "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, JZXMNM_ZBGC, "
               "JZXMNM_SJ, JSFSBM, CZRQ, CZYBM) select concat('J', seq), concat('总包', seq), 1, 1, 'a', 1, 1, 1, 1, "
               "concat('J', seq), '', 1, 20230101, 1 from seq_1_to_50;"
               "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM, JZXMNM_ZBGC, "
               "JZXMNM_SJ, JSFSBM, CZRQ, CZYBM) select concat('F', seq), concat('分包', seq), 1, 1, 'a', 1, 1, 3, 1, "
               "concat('J', 1 + seq mod 50), '', 1, 20230101, 1 from seq_1_to_500;"
               "create temporary table r (SPH bigint primary key, KPRQ int, F int) "
               "select 1000000 + seq as SPH, date_format(date_add('2024-01-01', interval seq * 730 div %1 day), '%Y%m%d') "
               "as KPRQ, seq mod 500 as F from seq_1_to_%1;"
               "insert into BDC_KJBGB (SPH, PZBM, ZGBM, XH, ZSPMBM, SSQSRQ, SSZZRQ, KPRQ, CZYBM, NSRSBH, NSRMC, YSJCBM, YSSR, "
               "SL, YZSJ, KJS, FBGCNM, ZBGCNM, ZT, CSBJ) select r.SPH, 201, 1, x.seq, 1020100 + x.seq, r.KPRQ, r.KPRQ, "
               "r.KPRQ, 7, 'N1', '分包企业', 1, 10000.00, 0.030000, 300.00, 0, concat('F', 1 + r.F), "
               "concat('J', 1 + r.F mod 50), r.SPH mod 50 = 0, if(r.KPRQ > 20251130, 2, 0) "
               "from r join seq_1_to_2 x order by r.SPH, x.seq;"
               "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT, CSBJ) "
               "select XH, SPH, PZBM, ZGBM, 0, 0, KPRQ, 1, YZSJ, KPRQ, 'E1', SPH, XH, ZT, CSBJ from BDC_KJBGB order by SPH, XH;"
               "drop temporary table r;"
               "analyze table BDC_KJBGB, BDC_KP;")
        .arg(receipts);
}

// The lines that pass, summed per receipt by a plain join, with the names
// the list shows.
QString bareList(const QString &where)
{
    return QStringLiteral("select A.SPH, A.PZBM, A.ZGBM, A.KPRQ, min(pj.PJMC), min(z.PJZGMC), min(zb.JZXMMC), "
                          "min(fb.JZXMMC), sum(A.YZSJ), max(A.ZT), max(B.CSBJ) from BDC_KJBGB A left join BDC_KP B "
                          "on B.SPH = A.SPH and B.PZBM = A.PZBM and B.ZGBM = A.ZGBM and B.KPXH = A.XH "
                          "left join BDC_JZXMDJB zb on zb.JZXMNM = A.ZBGCNM left join BDC_JZXMDJB fb on fb.JZXMNM = A.FBGCNM "
                          "left join BM_PJBM pj on pj.PJLX = 2 and pj.PJBM = A.PZBM "
                          "left join BM_PZZGB z on z.PJLXBM = 2 and z.PJBM = A.PZBM and z.PJZGBM = A.ZGBM "
                          "where ") + where + QStringLiteral(" group by A.SPH, A.PZBM, A.ZGBM, A.KPRQ");
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = bench::sizeArgument(argc, argv, 100000, "receipt lines", 1000);
    const int receipts = lines / 2;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    const auto start = bench::Clock::now();
    db.exec(seedScript(receipts));
    std::printf("fixture: %s receipt lines\n", qPrintable(db.value(QStringLiteral("select count(*) from BDC_KJBGB"))));
    bench::printTime("fixture", bench::msSince(start));

    TMySQLQuery q(&db.admin());
    const auto compare = [&](const char *label, const std::function<void()> &ours, const QString &bareSql) {
        const bench::TimedQuery t = bench::timeQuery(kRuns, q, ours);
        const bench::TimedQuery b = bench::timeQuery(kRuns, q, [&] { q.SetSQL(bareSql); });
        std::printf("%s: %d rows; bare %d rows\n", label, t.rows, b.rows);
        bench::printRatio(label, t.ms, b.ms);
    };
    ReceiptQueryFilter month;
    month.dateFrom = 20250301;
    month.dateTo = 20250331;
    compare("list of one month", [&] { PrepareReceiptQuery(q, month); },
            bareList(QStringLiteral("A.KPRQ between 20250301 and 20250331")));
    ReceiptQueryFilter project;
    project.dateFrom = 20240101;
    project.dateTo = 20251231;
    project.subProject = QStringLiteral("F7");
    compare("list of one sub-contract, two years", [&] { PrepareReceiptQuery(q, project); },
            bareList(QStringLiteral("A.FBGCNM = 'F7' and A.KPRQ between 20240101 and 20251231")));
    const qint64 middle = 1000000 + receipts / 2;
    ReceiptQueryFilter number = project;
    number.subProject.clear();
    number.number = ParseReceiptNumber(QString::number(middle));
    compare("list of one receipt number, two years", [&] { PrepareReceiptQuery(q, number); },
            bareList(QStringLiteral("A.SPH = %1 and A.KPRQ between 20240101 and 20251231").arg(middle)));
    compare("view of one receipt",
            [&] {
                q.SetSQL(ReceiptViewSql());
                q.SetParam(QStringLiteral("SPH"), middle);
                q.SetParam(QStringLiteral("PZBM"), 201);
                q.SetParam(QStringLiteral("ZGBM"), 1);
            },
            QStringLiteral("select A.*, s.QYMC, s.NSRSBH, c.ZCLX, w.SWBM, sz.ZSPM, pm.ZSPM from BDC_KJBGB A "
                           "left join BDC_JZXMDJB fb on fb.JZXMNM = A.FBGCNM left join BDC_SWDJZB s on s.QYNM = fb.QYNM_SGDW "
                           "left join BM_QYZCLX c on c.ZCLXBM = s.DJZCLXBM left join BM_SWBM w on w.SWBMBM = s.SWBMBM "
                           "left join BM_ZSPM sz on sz.ZSPMBM = A.ZSPMBM div 10000 * 10000 "
                           "left join BM_ZSPM pm on pm.ZSPMBM = A.ZSPMBM "
                           "where A.SPH = %1 and A.PZBM = 201 and A.ZGBM = 1 order by A.XH")
                .arg(middle));
    return 0;
}
