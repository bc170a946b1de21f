// Staging the comprehensive declaration for the upload: 10,000 income rows
// under 2,000 business-tax lines (2,000 real-estate projects of five houses,
// one sale each), printed next to as many prepared INSERTs of records of the
// same width into bdc_sjsc_temp in one transaction on the bare client library.
// The staging reads each record set once; it should cost a small multiple of
// the bare inserts, not a query per record.
//
// Needs a server as the tests use it: TAVIMO_TEST_DB_PORT and
// TAVIMO_TEST_DB_PASSWORD (scripts/db.sh start DIR prints the port).
//   bench_declupload [projects]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <mysql.h>

#include <QCoreApplication>

#include "benchfigures.h"
#include "datamodule.h"
#include "declarationupload.h"
#include "globals.h"
#include "mysqlquery.h"
#include "testdatabase.h"

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

// Not a constant because main replaces it with the command-line size; that has to happen before
// seedScript builds its text from it.
int kProjects = 2000;  // the size
constexpr int kHousesPerProject = 5;
// With three runs the median is the middle time, so a single slow run does not move the figure.
constexpr int kRuns = 3;

// Fills the work tables directly, so staging is timed without running the preparation or the
// computation first. Houses are dealt to projects in blocks by integer division: with five per
// project, houses 1 to 5 give P1 and house 6 gives P2. Each house gets one line and one income row
// of 1000. The single summary row repeats the lines' item, period, rate and due date, and its
// totals must agree with them: 10,000 houses give 10,000,000 as base and, at 0.05, 500,000 as tax.
QString seedScript()
{
    return QStringLiteral(
               "insert into bdc_swdjzb (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, CZFPBM, MZHBJ, SWBMBM) values "
               "('Q', 'N', 'D', 'DQ', 'q', 1, 1, 5, 1);"
               "insert into bdc_bdcxmdjb (BDCXMNM, BDCXMBM_CZRQ_DS, BDCXMBM_CZYBM_DS, BDCXMBM_SBH_DS, BDCXMMC, XMDZ, XMLXBM,"
               " XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, KSMJ, CZRQ, CZYBM) "
               "select concat('P', seq), 20240101, 1, seq, 'p', 'a', 1, 1, 'Q', 1, 1, 1000, 900, 20240101, 1 from seq_1_to_%1;"
               "insert into bdc_fcdjb (FCNM, FCBM_CZRQ_DS, FCBM_CZYBM_DS, FCBM_SBH_DS, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ,"
               " BDCXMNM, FCSX) select concat('H', seq), 20240101, 1, seq, 1, 1, seq, 90, 1, 20240101,"
               " concat('P', (seq - 1) div %2 + 1), 1 from seq_1_to_%3;"
               "insert into bdcjzy_xm_tmp (XMNM, XMLBBM, FLAG, CZFP_BM) select concat('P', seq), 100, 1, 1 from seq_1_to_%1;"
               "insert into bm_hymb_tmp (XMLBBM, XMNM, FCNM, XH, ZSXH, ZSPMBM, SSQSRQ, SSJSRQ, SL, SBXJRQ, YSJCBM, DKDJBJ, SR,"
               " YYKKRQ, FLAG) select 100, concat('P', (seq - 1) div %2 + 1), concat('H', seq), 1, 1, 1020001, 20261101,"
               " 20261130, 0.05, 20261215, 31, 0, 1000, 20261215, 0 from seq_1_to_%3;"
               "insert into bdc_fpdyb_tmp (XMNM, XMLBBM, FCNM, XMSRLXBM, FPHM, FPBM, ZGBM, XH, JE) "
               "select concat('P', (seq - 1) div %2 + 1), 100, concat('H', seq), 1, seq, 1, 1, 1, 1000 from seq_1_to_%3;"
               "insert into bdcjzy_zhsbzb_tmp (ZSPMBM, ssqsrq, ssjsrq, SL, SBXJRQ, YSJCBM, DKDJBJ, czfpbm, YYKKRQ, sr, JSYJ,"
               " BQYNSE, BQYBSE) values (1020001, 20261101, 20261130, 0.05, 20261215, 31, 0, 1, 20261215, %4, %4, %5, %5)")
        .arg(kProjects)
        .arg(kHousesPerProject)
        .arg(kProjects * kHousesPerProject)
        .arg(kProjects * kHousesPerProject * 1000)
        .arg(kProjects * kHousesPerProject * 50);
}

// The same number of 33-field records, each bound and executed on its own.
double bareInserts(MYSQL *mysql, int records)
{
    // The column list, the placeholders and the three arrays below must all stay at 33.
    const char *sql = "INSERT INTO bdc_sjsc_temp (zd1,zd2,zd3,zd4,zd5,zd6,zd7,zd8,zd9,zd10,zd11,zd12,zd13,zd14,zd15,zd16,"
                      "zd17,zd18,zd19,zd20,zd21,zd22,zd23,zd24,zd25,zd26,zd27,zd28,zd29,zd30,zd31,zd32,zd33) VALUES "
                      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    const auto start = Clock::now();
    // One transaction around all rows keeps a commit per row out of the baseline; the time
    // returned also covers the prepare and the final commit.
    mysql_query(mysql, "begin");
    MYSQL_STMT *stmt = mysql_stmt_init(mysql);
    mysql_stmt_prepare(stmt, sql, std::strlen(sql));
    char values[33][24];
    unsigned long lengths[33];
    MYSQL_BIND bind[33];
    // Zeroing leaves the is_null pointers unset, which the client library takes as "not NULL" for
    // each parameter.
    std::memset(bind, 0, sizeof bind);
    for (int c = 0; c < 33; ++c) {
        bind[c].buffer_type = MYSQL_TYPE_STRING;
        bind[c].buffer = values[c];
        // The bind keeps pointers to the text and its length, so refilling both arrays changes
        // what the next execute sends.
        bind[c].length = &lengths[c];
    }
    for (int r = 0; r < records; ++r) {
        // Consecutive numbers make each field differ: record 2, field 0 is sent as "66". 24 bytes
        // hold any int as text.
        for (int c = 0; c < 33; ++c)
            lengths[c] = std::snprintf(values[c], sizeof values[c], "%d", r * 33 + c);
        mysql_stmt_bind_param(stmt, bind);
        if (mysql_stmt_execute(stmt) != 0) {
            std::fprintf(stderr, "insert failed: %s\n", mysql_stmt_error(stmt));
            break;
        }
    }
    mysql_stmt_close(stmt);
    mysql_query(mysql, "commit");
    return msSince(start);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kProjects = bench::sizeArgument(argc, argv, kProjects, "projects");
    TestDatabase db;
    if (!db.ok()) {
        std::fprintf(stderr, "no test database: %s\n", qPrintable(db.error()));
        return 1;
    }
    // The connection globals must be filled before ConnectAllServers uses them.
    db.exportToProgram(DbHost, DbPort, DbName);
    TDM dm;
    if (!ConnectAllServers()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    OperatorId = QStringLiteral("1");
    db.exec(seedScript());

    const DeclarationUploadStamp stamp = NewDeclarationUploadStamp();
    std::vector<double> staging, bare;
    int records = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Each run starts from an empty staging table, and the delete stays outside the timed
        // part.
        db.exec(QStringLiteral("delete from bdc_sjsc_temp"));
        const auto start = Clock::now();
        StageDeclarationRecords(DM->mysqlsrvrSelect, DM->mysqlsrvrscxz, stamp);
        staging.push_back(msSince(start));
        // Counted before the table is emptied again, because this number decides how many rows the
        // bare inserts write.
        records = db.count("select count(*) from bdc_sjsc_temp");
        db.exec(QStringLiteral("delete from bdc_sjsc_temp"));
        // Uses one of the two connections staging was given, so both figures come from the same
        // server session setup.
        bare.push_back(bareInserts(DM->mysqlsrvrscxz.Handle(), records));
    }
    // Only the total is counted; the split in brackets is worked out from the sizes. At the
    // default size it is 1 + 2,000 + 10,000, so 12,001 records are expected.
    std::printf("records staged: %d (1 line, %d project lines, %d income rows)\n", records, kProjects,
                kProjects * kHousesPerProject);
    std::printf("staging (median of %d), next to as many bare prepared INSERTs\n", kRuns);
    bench::printRatio("staging the declaration", median(staging), median(bare));
    return 0;
}
