// Issuing a range from a warehouse of 10,000 segments next to one of 10: each
// round books an issue of five numbers from the middle of the warehouse and
// books their return, printing the median time per voucher next to a bare
// baseline (one locked lookup of the warehouse row in a transaction: the row
// starting closest below the number, read backwards through the key). The
// large warehouse should cost about what the small one costs: every lookup of
// the range operations rides on the stock table's key. The last line is the
// ratio of the large warehouse's voucher to the small one's.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_formstock [segments of the large warehouse]
#include <cstdio>
#include <vector>

#include <QApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "stockvoucher.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

constexpr int kRounds = 40;

StockVoucherRow range(int first, int last)
{
    StockVoucherRow r;
    r.PJBM = 101;
    r.ZGBM = 5;
    r.first = QString::number(first);
    r.last = QString::number(last);
    r.count = QString::number(last - first + 1);
    return r;
}

// Segments of 100 numbers with a gap of one between them, so none merge.
void seed(TestDatabase &db, int segments)
{
    db.exec(QStringLiteral("delete from BDC_PJJC; delete from BDC_PJDT; delete from BDC_PJZJMXB;"
                           "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) "
                           "select 10, 1, 2, 101, 5, seq * 101 + 1, 100, seq * 101 + 100, 1, 20200101 from seq_0_to_%1;")
                .arg(segments - 1));
}

double run(TestDatabase &db, int segments)
{
    seed(db, segments);
    const int middle = (segments / 2) * 101 + 41;
    TMySQLQuery &q = DM->mysqlqryh1;
    std::vector<double> baseline, booking;
    for (int i = 0; i < kRounds; ++i) {
        auto t = Clock::now();
        q.SetSQL(QStringLiteral("begin; select QSHM from BDC_PJJC where CKBM = 10 and CKLX = 1 and PJLX = 2 and PJBM = 101 "
                                "and ZGBM = 5 and QSHM <= %1 order by QSHM desc limit 1 for update; commit;").arg(middle));
        q.Open();
        baseline.push_back(msSince(t));
        t = Clock::now();
        const StockVoucherResult issued =
            BookStockVoucher(q, StockVoucherOp::Issue, 2, QStringLiteral("3"), 0, 20261217, {range(middle, middle + 4)});
        const StockVoucherResult returned =
            BookStockVoucher(q, StockVoucherOp::Return, 2, QStringLiteral("3"), 0, 20261217, {range(middle, middle + 4)});
        booking.push_back(msSince(t) / 2);
        if (!issued.booked || !returned.booked) {
            std::printf("booking failed: %s %s\n", qPrintable(issued.message), qPrintable(returned.message));
            return -1;
        }
    }
    std::printf("%6d segments: locked lookup %.2f ms, issue or return voucher %.2f ms (median of %d)\n", segments,
                median(baseline), median(booking), kRounds);
    return median(booking);
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int segments = bench::sizeArgument(argc, argv, 10000, "segments", 100);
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
    ui::ScriptedMessages boxes;
    const double small = run(db, 10);
    const double large = run(db, segments);
    if (small <= 0 || large < 0)
        return 1;
    bench::printRatio("voucher, large warehouse against one of 10 segments", large, small);
    return 0;
}
