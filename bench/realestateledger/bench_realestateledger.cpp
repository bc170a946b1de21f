// The real-estate project ledger on a project of 5,000 houses with 50,000
// invoice lines on them and 100 plan lines: choosing the project (panel,
// works, houses, plan) and then a house (its invoice lines and sale state),
// next to the bare SELECTs of the same rows.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_realestateledger [houses] [lines per house] [plan lines]
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDir>

#include "benchfigures.h"
#include "datamodule.h"
#include "globals.h"
#include "ledgerhouses.h"
#include "messages.h"
#include "testdatabase.h"
#include "tfrmbdcxmtz.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

// Both timing loops use this count, so each median is taken over equally many samples. The house
// row clicked also moves with the run number, so a larger count reaches further rows.
constexpr int kRuns = 5;

// Walks the records by number, which RowFieldValue counts from 1, and returns the row counted from
// 0 for the grid's click method. A key in the third record gives 2.
int rowOf(TClientDataSet &list, const QString &key)
{
    for (int r = 1; r <= list.RecordCount(); ++r)
        if (list.RowFieldValue(r, QStringLiteral("BDCXMNM")).toString() == key)
            return r - 1;
    // No record carries the key. The first record is 0, so -1 cannot be taken for a found row.
    return -1;
}

// Joins the rows into multi-row INSERTs of at most 2000 rows each. The head must end in "values "
// and each row must bring its own brackets. 5,000 rows go out as 2000, 2000 and 1000; a count of 0
// sends nothing.
void insertRows(TestDatabase &db, const QString &head, int count, const std::function<QString(int)> &row)
{
    QString values;
    for (int i = 0; i < count; ++i) {
        // The comma depends on the text being empty, not on i, so the first row of a later batch
        // gets none either.
        values += (values.isEmpty() ? QString() : QStringLiteral(",")) + row(i);
        // The second condition sends the remainder. When the last row also fills a batch, as with
        // 4000 rows, both hold at once and the batch is still sent only once.
        if ((i + 1) % 2000 == 0 || i + 1 == count) {
            db.exec(head + values);
            values.clear();
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform while it is constructed, so the variable has to be set
    // first. A value from the environment is kept, which allows a run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int houses = bench::sizeArgument(argc, argv, 5000, "houses");
    // atoi gives 0 for text that is not a number, and max raises that, like a negative count, to
    // 1.
    const int perHouse = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const int planLines = argc > 3 ? std::max(1, atoi(argv[3])) : 100;
    ui::ScriptedMessages messages;

    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
        return 1;
    }
    auto start = Clock::now();
    // Four tables are emptied first, so rows already there cannot clash with the fixed keys below.
    // PBIG receives the houses, invoice lines and plan; PNIL stays empty, to be clicked between
    // runs. The codes 80001 and 30 must match those in the invoice rows, or the joined SELECT
    // further down finds nothing.
    db.exec(QStringLiteral(
        "delete from BDC_SWDJZB; delete from BM_PJBM; delete from BM_PZZGB; delete from BM_KXXZ;"
        "insert into BDC_SWDJZB (QYNM, QYID, NSRSBH, QYMC, MZHBJ) values (1, 'ID1', 'TAX1', '开发一', 5);"
        "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, CSBJ, XMZTBM, QYNM_KFDW, GCZZJ, ZTZ, CZRQ, XMLBBM) values"
        " ('PBIG', '大项目', 0, 1, 1, 2500000, 2505000, 20250101, 100),"
        " ('PNIL', '空项目', 0, 1, 1, 0, 0, 20250101, 100);"
        "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅');"
        "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) values (1, '幸福路', 1, 0, 1, 1);"
        "insert into BM_KXXZ (KXXZBM, KXXZDM, KXXZ, QYBJ) values (30, '3', '售房款', 1);"
        "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1);"
        "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, '甲', 'D81', 1);"));
    insertRows(db,
               QStringLiteral("insert into BDC_FCDJB (FCNM,FCLXBM,DZBM,FH,JZMJ,ZXRQ,CZRQ_FCBGB,BDCXMNM,FCSX,CSBJ) values "),
               houses, [](int i) {
                   // Keys run from H000000 to H004999 at the default size. The invoice lines build
                   // their house key with the same six-digit padding, and the two must stay alike.
                   return QStringLiteral("('H%1',1,1,'%1',88.5,99991231,99991231,'PBIG',1,0)").arg(i, 6, 10, QLatin1Char('0'));
               });
    // Invoice i carries lines 1..perHouse, each on another house, so every
    // house has perHouse lines.
    insertRows(db,
               QStringLiteral("insert into FP_BDC_ZB (FPHM,FPBM,ZGBM,XMLB,KPBJ,ZFBJ,BLBJ,CZRQ,SBH,JBLSH,CSBJ) values "),
               houses, [](int i) { return QStringLiteral("(%1,80001,1,100,3,0,0,20250105,1,0,0)").arg(i + 1); });
    insertRows(db,
               QStringLiteral("insert into FP_BDC_PMMX (FPHM,FPBM,ZGBM,XH,XMNM,FCNM,KXXZBM,MJLXSX,MJ,DJ,JE) values "),
               houses * perHouse, [houses, perHouse](int n) {
                   const int invoice = n / perHouse;
                   const int xh = n % perHouse;
                   const int house = (invoice + xh * 7) % houses;
                   // Invoice and line numbers are stored from 1, as in the FP_BDC_ZB rows above,
                   // while the house key stays counted from 0.
                   return QStringLiteral("(%1,80001,1,%2,'PBIG','H%3',30,1,88.5,100,8850)")
                       .arg(invoice + 1)
                       .arg(xh + 1)
                       .arg(house, 6, 10, QLatin1Char('0'));
               });
    insertRows(db, QStringLiteral("insert into BDC_XMSKJHQKB (xmnm,xh,fkrq,je,zxrq) values "), planLines,
               [](int i) { return QStringLiteral("('PBIG',%1,20250101,1000,99991231)").arg(i + 1); });
    std::printf("fixture: %d houses, %d invoice lines, %d plan lines\n", houses, houses * perHouse, planLines);
    bench::printTime("fixture", msSince(start));

    // The test database passes on its connection through these three variables before
    // ConnectAllServers runs, so the form works on the rows just inserted.
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    InitProgramDir(QDir::tempPath());
    OperatorId = QStringLiteral("7");

    frmbdcxmtz = new Tfrmbdcxmtz;
    frmbdcxmtz->show();
    Tfrmbdcxmtz &form = *frmbdcxmtz;
    std::vector<double> chooseProject, chooseHouse;
    for (int i = 0; i < kRuns; ++i) {
        // Moving to the empty project is left out of the timing. It makes each timed click a real
        // change to PBIG instead of a repeated choice.
        form.dbgrdhbdcxmCellClick(rowOf(form.Projects(), QStringLiteral("PNIL")));
        auto t = Clock::now();
        form.dbgrdhbdcxmCellClick(rowOf(form.Projects(), QStringLiteral("PBIG")));
        chooseProject.push_back(msSince(t));
        t = Clock::now();
        // Needs PBIG chosen just before, since the row counts within that project's houses. Each
        // run takes another house, rows 2500 to 2504 at the default size.
        form.dbgrdhfcCellClick(houses / 2 + i);
        chooseHouse.push_back(msSince(t));
    }
    // Taken from the form after the last run, so the report shows what was really loaded and not
    // what the arguments asked for.
    const int loadedHouses = form.Houses().RecordCount();
    const int loadedPlan = form.PlanLines().RecordCount();

    TMySQLQuery q(&DM->mysqlsrvrSelect);
    // Opens and counts one SELECT with a single parameter. Closing at both ends lets the same
    // query object serve the next statement.
    auto bare = [&q](const QString &sql, const QString &param, const QString &value) {
        q.Close();
        q.SetSQL(sql);
        q.SetParam(param, value);
        q.Open();
        const int n = q.RecordCount();
        q.Close();
        return n;
    };
    std::vector<double> projectSelects, houseSelects;
    for (int i = 0; i < kRuns; ++i) {
        // The three SELECTs are timed as one sample, because one click on the project is set
        // against all of them.
        auto t = Clock::now();
        bare(QStringLiteral("select * from BDC_BDCXMDJB where BDCXMNM=:K"), QStringLiteral("K"), QStringLiteral("PBIG"));
        bare(QStringLiteral("select * from BDC_FCDJB where BDCXMNM=:K order by DZBM,FH"), QStringLiteral("K"),
             QStringLiteral("PBIG"));
        bare(QStringLiteral("select * from BDC_XMSKJHQKB where xmnm=:K order by xh"), QStringLiteral("K"),
             QStringLiteral("PBIG"));
        projectSelects.push_back(msSince(t));
        t = Clock::now();
        // The lines as the ledger shows them: with their invoice's date and
        // state, the form's code and name, the house number and the kind of
        // payment.
        bare(QStringLiteral("select a.*, d.CZRQ, d.ZFBJ, b.PJDM, c.PJMC, e.FH, f.KXXZ from FP_BDC_PMMX a "
                            "join FP_BDC_ZB d on d.FPHM = a.FPHM and d.FPBM = a.FPBM and d.ZGBM = a.ZGBM "
                            "join BM_PZZGB b on b.PJLXBM = 1 and b.PJBM = a.FPBM and b.PJZGBM = a.ZGBM "
                            "join BM_PJBM c on c.PJLX = 1 and c.PJBM = a.FPBM join BDC_FCDJB e on e.FCNM = a.FCNM "
                            "join BM_KXXZ f on f.KXXZBM = a.KXXZBM where a.FCNM = :K"),
             QStringLiteral("K"), QStringLiteral("H002500"));
        houseSelects.push_back(msSince(t));
    }

    std::printf("choosing the project (%d houses, %d plan lines; median of %d runs), next to the bare SELECTs of the "
                "project, its houses and its plan\n", loadedHouses, loadedPlan, kRuns);
    bench::printRatio("choosing the project", median(chooseProject), median(projectSelects));
    std::printf("choosing a house (%d invoice lines), next to the bare SELECT of its lines with the names shown\n",
                perHouse);
    bench::printRatio("choosing a house", median(chooseHouse), median(houseSelects));
    frmbdcxmtz->close();
    // No event loop runs here, so deletions put off with deleteLater would stay pending. They are
    // carried out now, while the data module and the application still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
