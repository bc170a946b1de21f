// The house stock queries over a unit of 50,000 houses in 100 projects, two
// thirds of them sold on 100,000 invoices of one sale line each with as many
// pre-sale lines (one invoice in 25 void): the project list, one project's
// houses by type and one type's houses of a project, each next to the bare
// SELECT that sums the same houses' lines by a plain join.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_housestock [houses]
// Projects and invoices grow with the houses.
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QVariant>

#include "benchfigures.h"
#include "issuequeries.h"
#include "mysqlquery.h"
#include "testdatabase.h"

namespace {

constexpr int kDefaultHouses = 50000;
constexpr int kRuns = 5;

// House h is of project 1 + h mod projects and of type 1 + h mod 3; every
// 100th is cancelled. Invoice n (dated by its number; numbers divisible by 3
// are not issued) carries a sale line of house n when n is at most houses,
// else a pre-sale line of house n - houses.
QString seedScript(int houses, int projects)
{
    return QStringLiteral(
               "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅'), (2, '2', '商铺'), (3, '3', '车位');"
               "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) select seq, concat('幸福路', seq, '号'), 1, seq, 1, 1 "
               "from seq_1_to_50;"
               "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, "
               "CZYBM) select concat('P', seq), concat('项目', seq), 'a', 1, if(seq mod 50 = 0, 4, 1), 'Q', 1, 1, 100000, 90000, "
               "20200101, 1 from seq_1_to_%2;"
               "insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, ZXRQ, CZYBM, CZRQ, BDCXMNM, FCSX, CSBJ) "
               "select concat('H', seq), 1 + seq mod 3, 1 + seq mod 50, concat(seq div %2, '-', seq mod 100), 88.5, "
               "if(seq mod 100 = 0, 20240101, 99991231), 1, 20200101, concat('P', 1 + seq mod %2), 1, 0 from seq_1_to_%1;"
               "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, czybm, SBH, JBLSH, CSBJ) "
               "select seq, 101, 7, 100, 3, seq mod 25 = 0, 0, 20200101 + seq div 1000, '1', seq, 0, 0 "
               "from seq_1_to_%3 where seq mod 3 <> 0;"
               "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, MJ, JE) "
               "select FPHM, 101, 7, 1, concat('H', if(FPHM > %1, FPHM - %1, FPHM)), if(FPHM > %1, 10, 30), 88.5, "
               "if(FPHM > %1, 100000.00, 800000.00) from FP_BDC_ZB order by FPHM;"
               "analyze table BDC_FCDJB, FP_BDC_ZB, FP_BDC_PMMX;")
        .arg(houses)
        .arg(projects)
        .arg(2 * houses);
}

// A house's sales amount by a plain join: its lines on invoices that are not void.
const char *kBareHouses =
    "select f.FCNM, f.BDCXMNM, f.FCLXBM, f.JZMJ, sum(if(v.ZFBJ = 0, m.JE, null)) as XSJE from BDC_FCDJB f "
    "left join FP_BDC_PMMX m on m.FCNM = f.FCNM "
    "left join FP_BDC_ZB v on v.FPHM = m.FPHM and v.FPBM = m.FPBM and v.ZGBM = m.ZGBM "
    "where f.ZXRQ >= 99991231 %1 group by f.FCNM";

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int houses = bench::sizeArgument(argc, argv, kDefaultHouses, "houses", 300);
    const int projects = bench::scaled(100, houses, kDefaultHouses);

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    const auto start = bench::Clock::now();
    db.exec(seedScript(houses, projects));
    std::printf("fixture: %d houses in %d projects, %s invoice lines\n", houses, projects,
                qPrintable(db.value(QStringLiteral("select count(*) from FP_BDC_PMMX"))));
    bench::printTime("fixture", bench::msSince(start));

    TMySQLQuery q(&db.admin());
    const auto compare = [&](const char *label, const std::function<void()> &ours, const QString &bareSql) {
        const bench::TimedQuery t = bench::timeQuery(kRuns, q, ours);
        const bench::TimedQuery b = bench::timeQuery(kRuns, q, [&] { q.SetSQL(bareSql); });
        std::printf("%s: %d rows; bare %d rows\n", label, t.rows, b.rows);
        bench::printRatio(label, t.ms, b.ms);
    };
    const QString project = QStringLiteral("P7");
    compare("project list", [&] { q.SetSQL(ProjectStockSql()); },
            QStringLiteral("select x.BDCXMNM, x.BDCXMMC, count(*), sum(h.XSJE > 0), sum(h.XSJE) from (%1) h "
                           "join BDC_BDCXMDJB x on x.BDCXMNM = h.BDCXMNM where x.XMZTBM <> 4 "
                           "group by x.BDCXMMC, x.BDCXMNM")
                .arg(QString::fromLatin1(kBareHouses).arg(QString())));
    compare("one project by type",
            [&] {
                q.SetSQL(HouseTypeStockSql());
                q.SetParam(QStringLiteral("BDCXMNM"), project);
            },
            QStringLiteral("select h.FCLXBM, count(*), sum(h.XSJE > 0), sum(h.XSJE) from (%1) h group by h.FCLXBM")
                .arg(QString::fromLatin1(kBareHouses).arg(QStringLiteral("and f.BDCXMNM = 'P7'"))));
    compare("one type of a project",
            [&] {
                q.SetSQL(HouseListSql());
                q.SetParam(QStringLiteral("BDCXMNM"), project);
                q.SetParam(QStringLiteral("FCLXBM"), 2);
                q.SetParam(QStringLiteral("FH"), ContainsPattern(QString()));
                q.SetParam(QStringLiteral("XSBJ"), QVariant());
            },
            QString::fromLatin1(kBareHouses).arg(QStringLiteral("and f.BDCXMNM = 'P7' and f.FCLXBM = 2")));
    return 0;
}
