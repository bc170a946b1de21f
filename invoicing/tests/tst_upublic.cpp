/*
 * Checks the routines of upublic.h on a real MySQL test database: two date gates, the monthly
 * issuing limit, the offset of advances on a sale, the issuer's current invoice number, serial
 * numbers and some text helpers. Invoices are wiped before each run, and a test then seeds its
 * rows and settings and calls the routine. Invoice dates are built relative to the server's today,
 * so the cases hold whenever the tests run. Where uncommitted rows or locks matter, the test
 * passes in the query or server, so that the routine works inside a known transaction.
 */
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "mysqlquery.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "upublic.h"

class TestUPublic : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QDate today_;

    // Gives today plus offset as yyyyMMdd: with today 20260301, day(-1) is 20260228.
    QString day(int offset) const { return today_.addDays(offset).toString(QStringLiteral("yyyyMMdd")); }
    // One invoice with one line of amount je.
    void invoice(int fphm, int xmlb, int kpbj, int zfbj, const QString &czrq, const QString &je)
    {
        // fphm also fills SBH, so invoices differ there as well. The last arg call replaces %5 and
        // %6 in one pass.
        db_->exec(QStringLiteral("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH) values "
                                 "(%1, 1, 1, %2, %3, %4, 0, %5, %1, 0);"
                                 "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, JE) values (%1, 1, 1, 1, %6);")
                      .arg(fphm).arg(xmlb).arg(kpbj).arg(zfbj).arg(czrq, je));
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // Taken from the server, because its date and the local clock's can differ around
        // midnight.
        today_ = QDate::fromString(db_->value(QStringLiteral("select date_format(curdate(), '%Y%m%d')")),
                                   QStringLiteral("yyyyMMdd"));
        QVERIFY(today_.isValid());
    }
    // Runs before each row of gates too. Settings and the other tables are not reset here, so a
    // test must write or clear those it uses.
    void init() { db_->exec(QStringLiteral("delete from FP_BDC_ZB; delete from FP_BDC_PMMX;")); }

    // gate1 is CheckInvoiceServerDate: 1 when today is before the lowest date, 2 when an invoice
    // is dated after today, else 0. gate2 is CheckIssuingPeriod: 1 before the window, 2 after it,
    // -1 when it is missing or not a date, else 0.
    void gates_data()
    {
        QTest::addColumn<QString>("fwqsj");
        QTest::addColumn<QString>("invoiceDate");  // "" = no invoice
        QTest::addColumn<QString>("start");        // "" = setting missing
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("gate1");
        QTest::addColumn<int>("gate2");
        QTest::newRow("nothing set") << "0" << "" << "99991231" << "99991231" << 0 << 0;
        QTest::newRow("server before lowest date") << day(1) << "" << "99991231" << "99991231" << 1 << 0;
        QTest::newRow("invoice dated tomorrow") << "0" << day(1) << "99991231" << "99991231" << 2 << 0;
        QTest::newRow("window starts tomorrow") << "0" << "" << day(1) << "99991231" << 0 << 1;
        // 99991231 means no limit, even as the start. Compared as a date it would lie ahead and
        // give 1, not the expected 2.
        QTest::newRow("window ended yesterday") << "0" << "" << "99991231" << day(-1) << 0 << 2;
        QTest::newRow("inside the window") << "0" << day(0) << day(-1) << day(1) << 0 << 0;
        QTest::newRow("missing window") << "0" << "" << "" << "" << 0 << -1;
        // Eight digits, but February has no 31st, so the result is -1 rather than a comparison.
        QTest::newRow("impossible date") << "0" << "" << "20260231" << "99991231" << 0 << -1;
    }
    void gates()
    {
        QFETCH(QString, fwqsj);
        QFETCH(QString, invoiceDate);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, gate1);
        QFETCH(int, gate2);
        QVERIFY(SetSysParam(QStringLiteral("100"), QStringLiteral("fwqsj"), fwqsj));
        // Removes both window settings, so a case with an empty start really finds them absent and
        // not left from the case before.
        db_->exec(QStringLiteral("delete from BM_XTQXKZ where MKBM=400 and BLBM like 'bdcyxzk%';"));
        if (!start.isEmpty()) {
            QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdcyxzkqssj"), start));
            QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdcyxzkzzsj"), end));
        }
        if (!invoiceDate.isEmpty())
            invoice(1, 100, 3, 0, invoiceDate, QStringLiteral("1"));
        // no result depends on the machine's date format
        for (const char *locale : {"zh_CN", "en_US"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            QCOMPARE(CheckInvoiceServerDate(), gate1);
            QCOMPARE(CheckIssuingPeriod(1, 1), gate2);
        }
        // The default locale is shared by the whole process, so it is put back for later tests.
        QLocale::setDefault(QLocale::c());
    }

    void monthlyLimit()
    {
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdczkje"), QStringLiteral("5000.00")));
        // 2500.00 + 1500.00 = 4000.00 counts, leaving exactly 1000.00 of the 5000.00. If one of
        // the 900.00 invoices below counted, the first check would fail.
        invoice(1, 100, 3, 0, day(0), QStringLiteral("2500.00"));
        invoice(2, 100, 3, 0, day(0), QStringLiteral("1500.00"));
        invoice(3, 100, 3, 1, day(0), QStringLiteral("900.00"));   // void: not counted
        invoice(4, 100, 1, 0, day(0), QStringLiteral("900.00"));   // against receipts: not counted
        invoice(5, 200, 3, 0, day(0), QStringLiteral("900.00"));   // construction: not counted
        // Reaching the limit is allowed; passing it by one cent is not.
        QVERIFY(CheckMonthlyIssueLimit(1, Money::parse(QStringLiteral("1000.00"))));
        QVERIFY(!CheckMonthlyIssueLimit(1, Money::parse(QStringLiteral("1000.01"))));
        QVERIFY(!CheckMonthlyIssueLimit(3, Money()));
        db_->exec(QStringLiteral("delete from BM_XTQXKZ where MKBM=400 and BLBM='jzyzkje';"));
        QVERIFY(!CheckMonthlyIssueLimit(2, Money::parse(QStringLiteral("0.01"))));  // no limit set refuses
    }

    // Two saves each checking 600.00 under a limit of 1000.00 and writing
    // their invoice: with the setting row locked, the second sees the first.
    void monthlyLimitInTransactions()
    {
        QVERIFY(SetSysParam(QStringLiteral("400"), QStringLiteral("bdczkje"), QStringLiteral("1000.00")));
        TMySQLQuery a(&DM->mysqlsrvrSelect);
        a.SetSQL(QStringLiteral("start transaction"));
        a.ExecSQL();
        // Given a's query, the check runs in a's transaction, and its lock on the setting row
        // lasts until a commits.
        QVERIFY(CheckMonthlyIssueLimit(1, Money::parse(QStringLiteral("600.00")), &a));
        TMySQLServer other;
        db_->configure(other);
        other.Connect();
        TMySQLQuery b(&other);
        b.SetSQL(QStringLiteral("set innodb_lock_wait_timeout=1; start transaction"));
        b.ExecSQL();
        // waits, then gives up: a lock time-out, raised as such, not a limit refusal
        try {
            CheckMonthlyIssueLimit(1, Money::parse(QStringLiteral("600.00")), &b);
            QFAIL("the lock wait did not time out");
        } catch (const DbError &e) {
            // 1205 is MySQL's lock wait time-out. A plain false would look the same as an
            // exhausted limit.
            QCOMPARE(e.Number(), 1205u);
        }
        // The commit ending this batch makes the invoice visible to others and frees the setting
        // row.
        a.SetSQL(QStringLiteral("insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH) values "
                                "(9, 1, 1, 100, 3, 0, 0, %1, 9, 0); insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, JE) "
                                "values (9, 1, 1, 1, 600.00); commit")
                     .arg(day(0)));
        a.ExecSQL();
        // The time-out left b's transaction open. A new one lets b read a state that includes a's
        // commit.
        b.SetSQL(QStringLiteral("rollback; start transaction"));
        b.ExecSQL();
        // 600.00 + 600.00 = 1200.00 is over 1000.00, while the 400.00 below makes exactly 1000.00
        // and passes.
        QVERIFY(!CheckMonthlyIssueLimit(1, Money::parse(QStringLiteral("600.00")), &b));
        QVERIFY(CheckMonthlyIssueLimit(1, Money::parse(QStringLiteral("400.00")), &b));
        b.SetSQL(QStringLiteral("rollback"));
        b.ExecSQL();
    }

    // Sale line of 300 against an open advance of 500 over lines 200 then 300
    // (oldest first); a second-hand line is not in the total but is closed too.
    void preSaleOffset()
    {
        // %1 is two days ago and %2 yesterday, so invoice 12 is older than 11 despite its higher
        // number. Sale 20 already has a row with XH 4, so new rows must go on at 5.
        db_->exec(QStringLiteral(
            "delete from BDC_YSKZXSDYB;"
            "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, KPBJ, ZFBJ, BLBJ, CZRQ, SBH, JBLSH) values "
            "(11, 1, 1, 100, 3, 0, 0, %2, 2, 0), (12, 1, 1, 100, 3, 0, 0, %1, 1, 0), (13, 1, 1, 100, 3, 1, 0, %1, 3, 0),"
            "(14, 1, 1, 100, 3, 0, 0, %1, 4, 0), (15, 1, 1, 100, 3, 0, 0, %2, 5, 0);"
            "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, FCNM, KXXZBM, JE, FCSX) values "
            "(11, 1, 1, 1, 'H', 10, 300, 1), (11, 1, 1, 2, 'H', 10, 50, 2), (12, 1, 1, 1, 'H', 10, 200, 1),"
            "(13, 1, 1, 1, 'H', 10, 999, 1),"
            "(14, 1, 1, 1, 'G', 10, 100, 1), (15, 1, 1, 1, 'G', 30, 400, 1);"  // G: sold after its advance
            "insert into BDC_YSKZXSDYB (FPHM_XS, FPBM_XS, ZGBM_XS, XH_XS, XH, FPHM_YS, FPBM_YS, ZGBM_YS, XH_YS, JE) "
            "values (20, 1, 1, 1, 4, 1, 1, 1, 1, 0);")
                      .arg(day(-2), day(-1)));
        QCOMPARE(GetHouseOpenAdvanceTotal(QStringLiteral("H")), QStringLiteral("500.00"));
        QCOMPARE(GetHouseOpenAdvanceTotal(QStringLiteral("G")), QStringLiteral("0.00"));
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("start transaction"));
        q.ExecSQL();
        QVERIFY(OffsetPreSaleDeposits(q, QStringLiteral("H"), 20, 1, 1, 1, Money::fromYuan(300), Money::fromYuan(500)));
        QVERIFY(OffsetPreSaleDeposits(q, QStringLiteral("G"), 20, 1, 1, 2, Money::fromYuan(400), Money::fromYuan(0)));
        q.SetSQL(QStringLiteral("commit"));
        q.ExecSQL();
        // The 300 takes all 200 of 12.1, then 100 of 11.1, and 11.2 gets a row with 0.00. An item
        // reads sale line/XH:advance invoice.line=amount.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(concat(XH_XS, '/', XH, ':', FPHM_YS, '.', XH_YS, '=', JE) "
                                           "order by XH_XS, XH) from BDC_YSKZXSDYB where FPHM_XS=20")),
                 QStringLiteral("1/4:1.1=0.00,1/5:12.1=200.00,1/6:11.1=100.00,1/7:11.2=0.00"));
        // Invoices 11 and 12 are closed with ZFBJ 2 although 200 of the 500 was not used. Invoice
        // 13 keeps its void mark 1, and house G's two stay 0.
        QCOMPARE(db_->value(QStringLiteral("select group_concat(ZFBJ order by FPHM) from FP_BDC_ZB")),
                 QStringLiteral("2,2,1,0,0"));

        // A reversal line offsets nothing, though it still closes the advance.
        db_->exec(QStringLiteral("delete from BDC_YSKZXSDYB; update FP_BDC_ZB set ZFBJ=0 where FPHM in (11, 12);"));
        q.SetSQL(QStringLiteral("start transaction"));
        q.ExecSQL();
        QVERIFY(OffsetPreSaleDeposits(q, QStringLiteral("H"), 21, 1, 1, 1, Money::fromYuan(-300), Money::fromYuan(500)));
        q.SetSQL(QStringLiteral("commit"));
        q.ExecSQL();
        QCOMPARE(db_->value(QStringLiteral("select group_concat(JE order by XH) from BDC_YSKZXSDYB")),
                 QStringLiteral("0.00,0.00,0.00"));
    }

    // The in-use segment of an enabled kind and series, lowest start first.
    void issuerCurrentInvoiceNo()
    {
        // Issuer 7 has two usable segments of kind 80001, starting at 500 and 100. The unusable
        // ones start at 50, 10, 10 and 1, so leaving out a filter would pick a wrong one.
        db_->exec(QStringLiteral(
            "delete from BDC_PJDT; delete from BM_PJBM where PJBM in (80001, 80002, 30001);"
            "delete from BM_PZZGB where PJBM in (80001, 80002, 30001);"
            "insert into BM_PJBM (PJLX, PJBM, PJMC, QYBJ) values (1, 80001, '不动产发票', 1), (1, 80002, '停用', 0),"
            " (1, 30001, '建筑业发票', 1);"
            "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC, PJDM, QYBJ) values (1, 80001, 1, 'A', '2440001', 1),"
            " (1, 80001, 2, 'B', '2440002', 0), (1, 80002, 1, 'A', '2440003', 1), (1, 30001, 1, 'A', '1440001', 1);"
            "insert into BDC_PJDT (PJLX, PJBM, ZGBM, QSHM, KPYBM, DQSYHM, PJSL, ZZHM, ZZSYBJ) values "
            "(1, 80001, 1, 500, 7, 520, 100, 599, 1), (1, 80001, 1, 100, 7, 150, 100, 199, 1),"
            "(1, 80001, 1, 50, 7, 50, 10, 59, 0),"      // not in use
            "(1, 80001, 2, 10, 7, 10, 10, 19, 1),"      // series disabled
            "(1, 80002, 1, 10, 7, 10, 10, 19, 1),"      // kind disabled
            "(1, 80001, 1, 1, 8, 1, 10, 10, 1),"        // another issuer
            "(1, 30001, 1, 300, 7, 301, 10, 309, 1)"));
        TIssuerInvoiceNo no;
        // The second argument matches the start of PJBM: 8 finds 80001 and 3 finds 30001. The
        // number to use is DQSYHM, 150, and not the segment's start, 100.
        QVERIFY(GetIssuerCurrentInvoiceNo(QStringLiteral("7"), QStringLiteral("8"), no));
        QCOMPARE(QStringList({no.DQSYHM, no.PJDM, no.PJLXBM, no.PJBM, no.ZGBM, no.QSHM, no.PJMC}),
                 QStringList({"150", "2440001", "1", "80001", "1", "100", "不动产发票"}));
        QVERIFY(GetIssuerCurrentInvoiceNo(QStringLiteral("7"), QStringLiteral("3"), no));
        QCOMPARE(no.DQSYHM, QStringLiteral("301"));
        QVERIFY(!GetIssuerCurrentInvoiceNo(QStringLiteral("9"), QStringLiteral("8"), no));
        // An issuer that is not a plain number is refused, even though it begins with the valid 7.
        QVERIFY(!GetIssuerCurrentInvoiceNo(QStringLiteral("7 or 1=1"), QStringLiteral("8"), no));
    }

    void nextSerialNo()
    {
        db_->exec(QStringLiteral("delete from BDC_YSKZXSDYB;"));
        const KeyValues key{{QStringLiteral("FPHM_XS"), 5}, {QStringLiteral("FPBM_XS"), 1},
                            {QStringLiteral("ZGBM_XS"), 1}, {QStringLiteral("XH_XS"), 1}};
        // With no rows under the key, numbering starts at 1.
        QCOMPARE(GetNextSerialNo(DM->mysqlsrvrSelect, QStringLiteral("XH"), QStringLiteral("BDC_YSKZXSDYB"), key), 1);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        q.SetSQL(QStringLiteral("start transaction; insert into BDC_YSKZXSDYB (FPHM_XS, FPBM_XS, ZGBM_XS, XH_XS, XH, FPHM_YS, "
                                "FPBM_YS, ZGBM_YS, XH_YS, JE) values (5,1,1,1,1,1,1,1,1,1), (5,1,1,1,2,1,1,1,2,1), "
                                "(6,1,1,1,7,1,1,1,1,1)"));
        q.ExecSQL();
        // This reads on q's connection, so the uncommitted rows 1 and 2 count and give 3. The 7
        // belongs to another key, FPHM_XS 6.
        QCOMPARE(GetNextSerialNo(DM->mysqlsrvrSelect, QStringLiteral("XH"), QStringLiteral("BDC_YSKZXSDYB"), key), 3);
        q.SetSQL(QStringLiteral("rollback"));
        q.ExecSQL();
        // MySQL cannot bind a column name as a parameter, so a name that is not a plain identifier
        // is refused, with an exception distinct from database errors.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 GetNextSerialNo(DM->mysqlsrvrSelect, QStringLiteral("XH; drop table x"),
                                                 QStringLiteral("BDC_YSKZXSDYB"), key));
        // A failed query must throw, since returning 1 would look like a key without rows.
        QVERIFY_THROWS_EXCEPTION(DbError, GetNextSerialNo(DM->mysqlsrvrSelect, QStringLiteral("XH"),
                                                          QStringLiteral("NO_SUCH_TABLE"), key));
    }

    void textRoutines()
    {
        // Pieces are appended, so the x stays and a caller reusing a list must clear it first. The
        // empty piece between two commas is kept.
        QStringList parts{QStringLiteral("x")};
        QVERIFY(SplitToStrings(QLatin1Char(','), QStringLiteral("a,,b,c"), parts));
        QCOMPARE(parts, (QStringList{"x", "a", "", "b", "c"}));
        parts.clear();
        SplitToStrings(QLatin1Char(','), QStringLiteral("whole"), parts);
        QCOMPARE(parts, QStringList{"whole"});

        QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
        QCOMPARE(YmdToLocalDateStr(QStringLiteral("20261217")), QStringLiteral("2026/12/17"));
        QLocale::setDefault(QLocale::c());

        // A null character means the key is refused. The arguments are the current text, the
        // cursor position, the decimals allowed and the key.
        const QChar no(0);
        QCOMPARE(FilterSignedAmountKey(QString(), 0, 2, QLatin1Char('-')), QChar('-'));
        QCOMPARE(FilterSignedAmountKey(QStringLiteral("5"), 1, 2, QLatin1Char('-')), no);
        QCOMPARE(FilterSignedAmountKey(QStringLiteral("-5"), 0, 2, QLatin1Char('-')), no);
        QCOMPARE(FilterSignedAmountKey(QStringLiteral("1.2"), 3, 2, QLatin1Char('3')), QChar('3'));
        QCOMPARE(FilterSignedAmountKey(QStringLiteral("1.23"), 4, 2, QLatin1Char('4')), no);
        // Both decimals are taken, but a digit typed before the point does not add to them.
        QCOMPARE(FilterSignedAmountKey(QStringLiteral("1.23"), 0, 2, QLatin1Char('4')), QChar('4'));
        QCOMPARE(FilterSignedAmountKey(QStringLiteral("1.2"), 3, 2, QLatin1Char('.')), no);
        QCOMPARE(FilterSignedAmountKey(QStringLiteral("1"), 1, 2, QLatin1Char('a')), no);
    }
};

QTEST_MAIN(TestUPublic)
#include "tst_upublic.moc"
