// The houses tab of a real-estate project of 5,000 houses: opening it (the
// houses read into the edit buffer and the grid), and saving 500 new or
// changed houses (checks, log rows, the rows), next to the bare SELECT of the
// houses and the same 500 rows written by one multi-row INSERT.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_houses [houses] [saved rows]
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "housesave.h"
#include "housestab.h"
#include "messages.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

constexpr int kRuns = 5;
const QString kProject = QStringLiteral("01BENCH");

}  // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. With offscreen the tab needs no display; a platform the caller has already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = bench::sizeArgument(argc, argv, 5000, "houses");
    // At least two rows, so that the changed half and the new half each hold one. Text that is not
    // a number gives 0 from atoi and therefore also 2.
    const int saved = argc > 2 ? std::max(2, atoi(argv[2])) : 500;
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    auto start = Clock::now();
    db.exec(QStringLiteral("insert into BM_FCLX (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅'), (2, '2', '商铺')"));
    QString sql;
    for (int i = 1; i <= 50; ++i)
        sql += QStringLiteral("%1(%2, '幸福路%2号', 1, %2, 1, 1)").arg(i > 1 ? QStringLiteral(",") : QString()).arg(i);
    db.exec(QStringLiteral("insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) values ") + sql);
    sql.clear();
    for (int i = 0; i < count; ++i) {
        // House 51 gets the key 10B00000051, type 2, address 2 and number 2. The remainder and the
        // quotient by 50 together determine i, so no two houses share both address and number, and
        // types and addresses stay within the 2 and 50 rows inserted above.
        sql += QStringLiteral("%1('10B%2', %3, %4, '%5', 88.5, 99991231, 7, 20240101, '%6', 1, 2)")
                   .arg(sql.isEmpty() ? QString() : QStringLiteral(","))
                   .arg(i, 8, 10, QLatin1Char('0'))
                   .arg(1 + i % 2)
                   .arg(1 + i % 50)
                   .arg(i / 50 + 1)
                   .arg(kProject);
        // Rows go out 1000 to a statement, and the second condition sends the remainder: 2500
        // houses make statements of 1000, 1000 and 500. Clearing sql afterwards also lets the next
        // batch start without a comma.
        if ((i + 1) % 1000 == 0 || i + 1 == count) {
            db.exec(QStringLiteral("insert into BDC_FCDJB (FCNM,FCLXBM,DZBM,FH,JZMJ,ZXRQ,CZYBM,CZRQ,BDCXMNM,FCSX,CSBJ) "
                                   "values ") + sql);
            sql.clear();
        }
    }
    std::printf("fixture: %d houses of one project\n", count);
    bench::printTime("fixture", msSince(start));

    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    InitProgramDir(QDir::tempPath());
    // The same value as CZYBM in the seeded houses.
    OperatorId = QStringLiteral("7");

    THousesTab tab;
    tab.ConfirmSave = false;
    std::vector<double> opens;
    for (int i = 0; i < kRuns; ++i) {
        const auto t = Clock::now();
        tab.SetProject(kProject, QStringLiteral("项目"), QStringLiteral("0"), false);
        opens.push_back(msSince(t));
    }
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    std::vector<double> selects;
    for (int i = 0; i < kRuns; ++i) {
        const auto t = Clock::now();
        q.Close();
        q.SetSQL(QStringLiteral("select * from BDC_FCDJB where BDCXMNM=:myBDCXMNM order by DZBM,FH"));
        q.SetParam(QStringLiteral("myBDCXMNM"), kProject);
        q.Open();
        selects.push_back(msSince(t));
    }
    // Read before Close, and before the saves below add houses to the same project.
    const int loaded = q.RecordCount();
    q.Close();

    // Each run: half the rows changed (a new number), half new.
    std::vector<double> saves, checks;
    int failures = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The reload stays outside both timers. New rows of a successful run remain in the
        // project, so with the default sizes the second run works on 5250 houses, not 5000.
        tab.SetProject(kProject, QStringLiteral("项目"), QStringLiteral("0"), false);
        TClientDataSet &ds = tab.ds1();
        for (int i = 0; i < saved / 2; ++i) {
            // Touches records 1, 8, 15 and so on. With 250 changes the last is record 1744, so the
            // project must hold at least that many houses for each change to have a row of its
            // own.
            ds.SetRecNo(1 + i * 7);
            // The run number keeps the values of one run from repeating those of an earlier one,
            // so the edit is a real change each time.
            ds.SetFieldValue(QStringLiteral("FH"), QStringLiteral("C%1-%2").arg(run).arg(i));
            ds.Post();
        }
        ds.SetRecNo(ds.RecordCount());
        // An odd total puts the extra row here: 501 gives 250 changed and 251 new.
        for (int i = 0; i < saved - saved / 2; ++i) {
            tab.btnaddClick();
            ds.SetFieldValue(QStringLiteral("FH"), QStringLiteral("N%1-%2").arg(run).arg(i));
            ds.Post();
        }
        // The checks are timed separately on the same pending rows, before the save clears the way
        // for the next run; this time is not part of the save's figure.
        const auto c = Clock::now();
        if (CheckPendingHouses(q, ds).refused())
            ++failures;
        checks.push_back(msSince(c));
        const auto t = Clock::now();
        if (!tab.SaveHouses())
            ++failures;
        saves.push_back(msSince(t));
    }

    // The bare write: the same number of new rows in one statement.
    std::vector<double> inserts;
    for (int run = 0; run < kRuns; ++run) {
        QString values;
        for (int i = 0; i < saved; ++i)
            values += QStringLiteral("%1(:K%2,1,1,:F%2,88.5,99991231,7,20240101,:P,1,2)")
                          .arg(i ? QStringLiteral(",") : QString())
                          .arg(i);
        // The statement text is built before the clock starts, but binding, begin and commit are
        // inside it, so the baseline includes the cost of a transaction.
        const auto t = Clock::now();
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("insert into BDC_FCDJB (FCNM,FCLXBM,DZBM,FH,JZMJ,ZXRQ,CZYBM,CZRQ,BDCXMNM,FCSX,CSBJ) "
                                "values ") + values);
        q.SetParam(QStringLiteral("P"), kProject);
        for (int i = 0; i < saved; ++i) {
            // Run and row together make the key, so the runs do not collide with each other, nor
            // with the seeded keys, which start with 10B.
            q.SetParam(QStringLiteral("K%1").arg(i), QStringLiteral("10X%1-%2").arg(run).arg(i));
            q.SetParam(QStringLiteral("F%1").arg(i), QStringLiteral("X%1-%2").arg(run).arg(i));
        }
        q.ExecSQL();
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        inserts.push_back(msSince(t));
    }

    std::printf("opening the tab (%d houses; median of %d runs), next to the bare SELECT of the houses\n", loaded, kRuns);
    bench::printRatio("opening the houses tab", median(opens), median(selects));
    std::printf("saving %d houses (%d changed, %d new)%s, next to one multi-row INSERT of as many rows\n", saved,
                saved / 2, saved - saved / 2, failures ? " -- SAVE FAILED" : "");
    bench::printRatio("saving the houses", median(saves), median(inserts), 0);
    bench::printTime("  of which the checks", median(checks));
    return failures ? 1 : 0;
}
