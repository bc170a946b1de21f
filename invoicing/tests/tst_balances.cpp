/*
 * Checks the consume and restore functions for the balance tables JC_WTLRD_BD and BDC_QTWKPBKYE on
 * a real MySQL test database. The rows are seeded afresh before each test, the functions run on a
 * query of the program's own connection, and db_ then reads the table back as one string to
 * compare. Where a test opens a transaction, its changes show in that read-back once it commits.
 * One test adds a second connection, so that two consumers compete for the same rows.
 */
#include <QtTest>

#include "balances.h"
#include "datamodule.h"
#include "globals.h"
#include "mysqlquery.h"
#include "testdatabase.h"

class TestBalances : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;

    // The rows of the table as "XMYE/CSBJ" in key order.
    QString audit()
    {
        // The order inside group_concat keeps the string stable. CSBJ is seeded as 1, and a
        // consume or restore that writes a row leaves 2.
        return db_->value(QStringLiteral("select group_concat(concat(XMYE, '/', CSBJ) order by XLH_FZBH, XH) from JC_WTLRD_BD"));
    }
    QString other()
    {
        return db_->value(QStringLiteral("select group_concat(concat(XMYE, '/', CSBJ) order by CZRQ_MX, XH) from BDC_QTWKPBKYE"));
    }
    void exec(TMySQLQuery &q, const QString &sql)
    {
        q.SetSQL(sql);
        q.ExecSQL();
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The connection globals must point at the test database before ConnectAllServers runs, so
        // that the code under test and db_ use the same data.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }
    // Audit: rows 300 and 500 of project P, a void row and a row of another project.
    void init()
    {
        // A ZFRQ of 0 or 99991231 counts as open and 20260101 as void, so project P has 300 + 500
        // = 800 to consume in class 200.
        db_->exec(QStringLiteral(
            "delete from JC_WTLRD_BD; delete from BDC_QTWKPBKYE;"
            "insert into JC_WTLRD_BD (XLH_FZBH, XH, XMLBBM, XLH_BDBH, XMJE, XMYE, ZFRQ, CZYBM_ZFR, CSBJ) values "
            "('A', 1, 200, 'P', 300, 300, 0, 0, 1), ('A', 2, 200, 'P', 500, 500, 99991231, 0, 1), "
            "('B', 1, 200, 'P', 700, 700, 20260101, 0, 1), ('C', 1, 200, 'Q', 100, 100, 0, 0, 1);"
            "insert into BDC_QTWKPBKYE (CZRQ_MX, CZYBM_MX, SBH_MX, XH_MX, XH, XMLBBM, XMNM, XMJE, XMYE, ZFRQ, CZYBM_ZFR, CSBJ) "
            "values (1, 1, 's', 1, 1, 100, 'P', 0.10, 0.10, 0, 0, 1), (2, 1, 's', 1, 1, 100, 'P', 0.20, 0.20, 0, 0, 1),"
            "(3, 1, 's', 1, 1, 100, 'P', 9, 9, 20260101, 0, 1);"));
    }

    void consumeAndRestore()
    {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QCOMPARE(GetAuditBalance(q, QStringLiteral("P"), QStringLiteral("200")), Money::fromYuan(800));
        exec(q, QStringLiteral("start transaction"));
        QVERIFY(ConsumeAuditBalance(QStringLiteral("200"), QStringLiteral("P"), q, Money::fromYuan(400)));
        // the caller's own transaction sees its change
        QCOMPARE(GetAuditBalance(q, QStringLiteral("P"), QStringLiteral("200")), Money::fromYuan(400));
        exec(q, QStringLiteral("commit"));
        // Rows are used up in key order: 400 takes the whole 300 of A/1 and then 100 of A/2,
        // leaving 400 there.
        QCOMPARE(audit(), QStringLiteral("0.00/2,400.00/2,700.00/1,100.00/1"));
        QVERIFY(RestoreAuditBalance(QStringLiteral("200"), QStringLiteral("P"), q, Money::fromYuan(-400)));
        QCOMPARE(audit(), QStringLiteral("300.00/2,500.00/2,700.00/1,100.00/1"));
        // nothing changes for a zero amount or another class
        db_->exec(QStringLiteral("update JC_WTLRD_BD set CSBJ=1"));
        QVERIFY(ConsumeAuditBalance(QStringLiteral("200"), QStringLiteral("P"), q, Money()));
        QVERIFY(ConsumeAuditBalance(QStringLiteral("300"), QStringLiteral("P"), q, Money::fromYuan(5)));
        QVERIFY(RestoreAuditBalance(QStringLiteral("200"), QStringLiteral("P"), q, Money()));
        QCOMPARE(audit(), QStringLiteral("300.00/1,500.00/1,700.00/1,100.00/1"));

        // cents add up exactly; the void row is neither counted nor touched
        const Money part = Money::parse(QStringLiteral("0.10")) + Money::parse(QStringLiteral("0.20"));
        QCOMPARE(GetOtherNotInvoicedBalance(q, QStringLiteral("P"), QStringLiteral("100")), part);
        QVERIFY(ConsumeOtherNotInvoicedBalance(QStringLiteral("100"), QStringLiteral("P"), q, part));
        QCOMPARE(other(), QStringLiteral("0.00/2,0.00/2,9.00/1"));
        // Giving back 5 where 0.30 was consumed still ends at 0.10 and 0.20: a balance does not
        // rise above its XMJE.
        QVERIFY(RestoreOtherNotInvoicedBalance(QStringLiteral("100"), QStringLiteral("P"), q, Money::fromYuan(5)));
        QCOMPARE(other(), QStringLiteral("0.10/2,0.20/2,9.00/1"));
    }

    void shortfallChangesNothing()
    {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        exec(q, QStringLiteral("start transaction"));
        // 900 exceeds the 800 open, so the call throws instead of consuming what there is.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 ConsumeAuditBalance(QStringLiteral("200"), QStringLiteral("P"), q, Money::fromYuan(900)));
        exec(q, QStringLiteral("rollback"));
        QCOMPARE(audit(), QStringLiteral("300.00/1,500.00/1,700.00/1,100.00/1"));
    }

    // Two saves consuming 500 of 800 at once: the second waits for the first's
    // rows, then finds too little and fails.
    void concurrentConsumes()
    {
        TMySQLQuery a(&DM->mysqlsrvrSelect);
        exec(a, QStringLiteral("start transaction"));
        // Left uncommitted, so a keeps the InnoDB locks on its changed rows while b tries.
        QVERIFY(ConsumeAuditBalance(QStringLiteral("200"), QStringLiteral("P"), a, Money::fromYuan(500)));
        TMySQLServer otherServer;
        db_->configure(otherServer);
        otherServer.Connect();
        TMySQLQuery b(&otherServer);
        // The one-second limit holds for b's session alone and keeps the expected wait short.
        exec(b, QStringLiteral("set innodb_lock_wait_timeout=1; start transaction"));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 ConsumeAuditBalance(QStringLiteral("200"), QStringLiteral("P"), b, Money::fromYuan(500)));
        // By default a lock time-out undoes the statement but not the transaction, so b ends it
        // and starts another after a's commit.
        exec(b, QStringLiteral("rollback"));
        exec(a, QStringLiteral("commit"));
        exec(b, QStringLiteral("start transaction"));
        // Of the 800, 300 is left, so this failure is a shortfall and no longer a lock wait.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 ConsumeAuditBalance(QStringLiteral("200"), QStringLiteral("P"), b, Money::fromYuan(500)));
        exec(b, QStringLiteral("rollback"));
        QCOMPARE(audit(), QStringLiteral("0.00/2,300.00/2,700.00/1,100.00/1"));
    }
};

QTEST_MAIN(TestBalances)
#include "tst_balances.moc"
