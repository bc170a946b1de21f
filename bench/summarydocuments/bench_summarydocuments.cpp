// Gathering 20,000 unsent agent-collected receipts in 30 groups into summary
// documents, then the write-back of an accepted upload of their staged rows,
// printed next to a bare baseline: one UPDATE of the same receipts joined to
// the staging table. Both should take a few of those baselines: the build is
// one grouped read and one insert and link per group, the write-back one
// joined UPDATE per record type and the journal of the used runs.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_summarydocuments [receipts]
#include <cstdio>

#include <QApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "summarydocuments.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::msSince;

int kReceipts = 20000;  // the size
constexpr int kGroups = 30;

void seed(TestDatabase &db)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    db.exec(QStringLiteral(
                "delete from BDC_KP; delete from BDC_ZSQK; delete from bdc_sjsc_temp; delete from BDC_PJJC;"
                "replace into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, XNJBL, YSJCBM, SZBM, QYBJ) values "
                "(1010000, 'T', 0, 0, 0, 1, 1010000, 1);"
                "replace into BM_ZSPM (ZSPMBM, ZSPM, SL, NSQXBM, XNJBL, YSJCBM, SZBM, QYBJ) select 1010001 + seq, "
                "concat('I', seq), 0.03, 0, 0, 1, 1010000, 1 from seq_0_to_%2;"
                "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT, HZBJ, "
                "CSBJ, CZYBM_KPY) select 1, seq, 101, 5, 0, 0, %1, 1, 10, %1, 'E1', seq, 1, 0, 0, 2, 3 from seq_1_to_%3;"
                "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, "
                "DKDJBM, YZSJ, KPS, KPRQ) select %1, 'E1', seq, 1, 3, 0, 0, 20261101, 20261130, 1010001 + seq %% %4, 1, "
                "2, 1.25, 1.25, %1 from seq_1_to_%3;"
                "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
                "(3, 2, 2, 101, 5, 1, %3, %3, 1, 20200101);")
                .arg(today)
                .arg(kGroups - 1)
                .arg(kReceipts)
                .arg(kGroups)
                .replace(QStringLiteral("%%"), QStringLiteral("%")));
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kReceipts = bench::sizeArgument(argc, argv, kReceipts, "receipts", kGroups);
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
    seed(db);
    TMySQLQuery q(&DM->mysqlsrvrSelect);

    SummaryChoice choice;
    choice.IssueFrom = choice.IssueTo = QDate::currentDate();
    auto t = Clock::now();
    int count = 0;
    SummaryListCondition = BuildListCondition(choice);
    const QList<qint64> numbers = FindSummaryReceipts(q, SummaryListCondition, count);
    SummaryReceiptCount = QString::number(count);
    SetSummaryConditions(choice, numbers, QDate::currentDate());
    const QList<SummaryGroup> groups = LoadSummaryGroups(q, SummaryListCondition);
    q.SetSQL(QStringLiteral("begin;"));
    q.ExecSQL();
    const QList<qint64> made = WriteSummaryRows(q, groups, QDate::currentDate());
    q.SetSQL(QStringLiteral("commit;"));
    q.ExecSQL();
    const double build = msSince(t);

    // The staged receipt rows as the upload leaves them.
    db.exec(QStringLiteral("insert into bdc_sjsc_temp (ZD1, ZD2, ZD3, ZD4, ZD21) select '600001', SPH, PZBM, ZGBM, "
                           "CZYBM_KPY from BDC_KP"));
    // The baseline makes the same change to the receipts and is undone
    // outside the clock.
    q.SetSQL(QStringLiteral("begin;"));
    q.ExecSQL();
    t = Clock::now();
    q.SetSQL(QStringLiteral("update BDC_KP a join bdc_sjsc_temp t on t.ZD1 = '600001' and a.SPH = t.ZD2 and "
                            "a.PZBM = t.ZD3 and a.ZGBM = t.ZD4 set a.ZT = if(t.ZD3 = '99999', 0, a.ZT), a.CSBJ = 1"));
    q.ExecSQL();
    const double baseline = msSince(t);
    q.SetSQL(QStringLiteral("rollback;"));
    q.ExecSQL();
    t = Clock::now();
    q.SetSQL(QStringLiteral("begin;"));
    q.ExecSQL();
    const bool written = WriteBackAgentSummary(QStringLiteral("1"), q);
    q.SetSQL(QStringLiteral("commit;"));
    q.ExecSQL();
    const double writeBack = msSince(t);
    std::printf("%d receipts, %lld documents; write-back \"1\" %s, next to one joined UPDATE\n", kReceipts,
                static_cast<long long>(made.size()), written ? "done" : "FAILED");
    bench::printTime("build", build);
    bench::printRatio("write-back", writeBack, baseline);
    return 0;
}
