/*
 * Runs the project save and its checks against the fixture's database, then reads the rows back
 * with plain SQL to see what was really stored. The permit and amount tests are table-driven and
 * call pure text functions, while the others start from InsertProject and follow the returned key
 * through updates, refusals and deletion. The fixture is set up once and nothing is cleared
 * between tests, so rows pile up. Each database test therefore inserts its own project and filters
 * its queries by that key.
 */
#include <QtTest>

#include "datamodule.h"
#include "projectsave.h"
#include "registrationfixture.h"

// Real-estate projects: the save's checks, the 万元 amounts, what an insert,
// an update and a deletion write, and what refuses a deletion.
class TestProjects : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    // Fills in a project that saves as it stands, with all permit fields left unset. The insert
    // test compares stored values with these numbers, so a change here has to be carried into its
    // expected strings. TDSYZBH decides whether a land link is written: tests that want none clear
    // it and leave TDNM alone.
    static ProjectInput input(const QString &name)
    {
        ProjectInput in;
        in.BDCXMMC = name;
        in.XMDZ = QStringLiteral("三路");
        in.XMLXBM = 1001;
        in.XMZTBM = 1;
        in.XMLXR = QStringLiteral("张三");
        in.LXRDH = QStringLiteral("333");
        // OWN is the enterprise whose projects may be deleted; the deletion test swaps in W001 to
        // get a refusal.
        in.QYNM_KFDW = QStringLiteral("OWN");
        in.CZFPBM = 1;
        in.XMYTBM = 5;
        // ZTZ and GCZZJ are typed in 万元 and stored multiplied by 10000, so 12.5 becomes 125000.00
        // and 3 becomes 30000.00. The areas below are stored unscaled with four decimals.
        in.ZTZ = QStringLiteral("12.5");
        in.GCZZJ = QStringLiteral("3");
        in.KZSJ = 20240101;
        in.YJJGSJ = 20250101;
        in.YJSFSJ = 20240601;
        in.JZMJ = QStringLiteral("1000.5");
        in.KSMJ = QStringLiteral("900");
        in.TDNM = QStringLiteral("05L");
        in.TDMJ = QStringLiteral("500");
        in.TDSYZBH = QStringLiteral("Z-9");
        return in;
    }

    // Counts change-log rows for one project only. The table name and the key are both in the
    // filter, so log rows left by other tests do not disturb the expected 0 or 1.
    int logRows(const QString &key)
    {
        return fx_.db->count("select count(*) from BDC_DJBGQKB where BGBM='BDC_BDCXMDJB' and NM='" + key + "'");
    }

private slots:
    // A failed QVERIFY here makes QtTest skip the remaining tests, so none of them runs without
    // its database.
    void initTestCase() { QVERIFY(fx_.setUp()); }

    void permits_data()
    {
        // Each cell packs several fields separated by commas, and permits() indexes the parts
        // without checking. Planning and sale therefore need exactly two commas and dates exactly
        // one, even when every part is empty.
        QTest::addColumn<QString>("planning");  // number,date,issuer
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("dates");     // start,completion
        QTest::addColumn<QString>("warning");
        QTest::newRow("nothing") << ",," << ",," << "," << "";
        // A permit is all or nothing: once one of its fields is filled, the first one missing in
        // the order number, date, issuer is named. With only the issuer given, the number is
        // reported, not the date. The expected texts must match exactly, including the spaces
        // inside them.
        QTest::newRow("planning number only") << "P1,," << ",," << "," << "取 得 时 间 不能为空！";
        QTest::newRow("planning number and date") << "P1,20240101," << ",," << "," << "发 证 机 关 不能为空！";
        QTest::newRow("planning issuer only") << ",,市建委" << ",," << "," << "规划许可证号码 不能为空！";
        QTest::newRow("planning whole") << "P1,20240101,市建委" << ",," << "," << "";
        QTest::newRow("sale date only") << ",," << ",20240101," << "," << "销售许可证编号 不能为空！";
        QTest::newRow("sale number only") << ",," << "S1,," << "," << "发 放 时 间 不能为空！";
        QTest::newRow("sale without issuer") << ",," << "S1,20240101," << "," << "发 放 单 位 不能为空！";
        // Both permits lack their date here, and the expected text is the planning one, which
        // fixes the order of the two checks.
        QTest::newRow("planning before sale") << "P1,," << "S1,," << "," << "取 得 时 间 不能为空！";
        // Completion may fall on the start day; one day earlier is refused. With either date
        // missing there is nothing to compare and the check passes.
        QTest::newRow("equal dates") << ",," << ",," << "20240101,20240101" << "";
        QTest::newRow("completion a day early") << ",," << ",," << "20240102,20240101" << "竣工时间不能小于开工时间！";
        QTest::newRow("start unticked") << ",," << ",," << ",20240101" << "";
        QTest::newRow("completion unticked") << ",," << ",," << "20240101," << "";
    }
    void permits()
    {
        QFETCH(QString, planning);
        QFETCH(QString, sale);
        QFETCH(QString, dates);
        QFETCH(QString, warning);
        // Empty text becomes nullopt, which stands for an unticked date, not for an invalid QDate.
        auto date = [](const QString &t) {
            return t.isEmpty() ? std::nullopt : std::optional<QDate>(QDate::fromString(t, QStringLiteral("yyyyMMdd")));
        };
        // split keeps empty parts by default, so ",," still gives three entries and p[2] exists.
        const QStringList p = planning.split(QLatin1Char(','));
        const QStringList s = sale.split(QLatin1Char(','));
        const QStringList d = dates.split(QLatin1Char(','));
        // Aggregate initialisation goes by position: planning number, date, issuer, then the same
        // for sale, then start and completion. Reordering the struct's members would silently swap
        // values of the same type.
        ProjectPermits permits{p[0], date(p[1]), p[2], s[0], date(s[1]), s[2], date(d[0]), date(d[1])};
        QCOMPARE(CheckProjectPermits(permits), warning);
    }

    void wanYuan_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("half") << "12.5" << "125000.00" << "12.5";
        QTest::newRow("whole") << "3" << "30000.00" << "3";
        QTest::newRow("cents of 万元") << "0.01" << "100.00" << "0.01";
        // Empty input is stored as zero and comes back as "0", so this row does not round-trip to
        // the typed text.
        QTest::newRow("empty") << "" << "0.00" << "0";
        // 9999999999.99 × 10000 is 99999999999900.00; every digit has to survive, with no rounding
        // and no exponent notation in either direction.
        QTest::newRow("large") << "9999999999.99" << "99999999999900.00" << "9999999999.99";
    }
    void wanYuan()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(WanYuanToAmount(typed), stored);
        QCOMPARE(AmountToWanYuan(stored), shown);
        // An amount that is not a whole multiple of 100 still shows in full: 123.45 / 10000 is
        // 0.012345, not cut to two decimals.
        QCOMPARE(AmountToWanYuan(QStringLiteral("123.45")), QStringLiteral("0.012345"));
    }

    // A new project: "01" key, state 2, amounts × 10000, the land link in
    // state 2 and no change-log row; then an update clears the contact and
    // writes exactly one log row, and a second link is never added.
    void insertThenUpdate()
    {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        const QString key = InsertProject(query, input(QStringLiteral("甲项目")));
        // The key is 40 characters long including its "01" prefix.
        QCOMPARE(key.size(), 40);
        QVERIFY(key.startsWith(QStringLiteral("01")));
        // concat_ws drops NULL arguments together with their separator, so nullable columns go
        // through ifnull; otherwise a NULL would vanish and the later values would shift. The
        // three 'null' entries show that unset permit fields are stored as NULL, not as empty
        // strings.
        QCOMPARE(fx_.db->value("select concat_ws(',', BDCXMMC, ZTZ, GCZZJ, JZMJ, XMLBBM, XMLYBM, XMMBZZRQ, ZXRQ, CSBJ,"
                               " ifnull(JYM, 'null'), ifnull(GHXKZHM, 'null'), ifnull(DWBM_GHXKZ, 'null'), DKFBJ, CZYBM)"
                               " from BDC_BDCXMDJB where BDCXMNM='" + key + "'"),
                 QStringLiteral("甲项目,125000.00,30000.00,1000.5000,100,0,99991231,99991231,2,null,null,null,0,7"));
        QCOMPARE(AmountToWanYuan(fx_.db->value("select ZTZ from BDC_BDCXMDJB where BDCXMNM='" + key + "'")),
                 QStringLiteral("12.5"));
        QCOMPARE(fx_.db->value("select concat_ws(',', TDNM, JZMJ, TDMJ, CSBJ) from BDC_BDCTDDYB where BDCXMNM='" + key
                               + "'"),
                 QStringLiteral("05L,1000.5000,500.0000,2"));
        QCOMPARE(logRows(key), 0);

        ProjectInput changed = input(QStringLiteral("甲项目二期"));
        changed.XMLXR.clear();
        changed.DKFBJ = true;
        // The last argument tells the update that the land link already exists, so it must not
        // insert another. Passing false makes it insert one.
        UpdateProject(query, key, changed, true);
        // The cleared contact is stored as NULL, and the project stays in state 2 after the
        // update.
        QCOMPARE(fx_.db->value("select concat_ws(',', BDCXMMC, ifnull(XMLXR, 'null'), DKFBJ, CSBJ) from BDC_BDCXMDJB"
                               " where BDCXMNM='" + key + "'"),
                 QStringLiteral("甲项目二期,null,1,2"));
        QCOMPARE(logRows(key), 1);
        QCOMPARE(fx_.db->count("select count(*) from BDC_BDCTDDYB where BDCXMNM='" + key + "'"), 1);
    }

    // A project saved without land gets its link, in state 0, by the update.
    void updateAddsMissingLandLink()
    {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        ProjectInput bare = input(QStringLiteral("乙项目"));
        bare.TDSYZBH.clear();
        const QString key = InsertProject(query, bare);
        // No link is written although TDNM is still "05L", because the certificate number is
        // empty.
        QCOMPARE(fx_.db->count("select count(*) from BDC_BDCTDDYB where BDCXMNM='" + key + "'"), 0);
        // This input has its TDSYZBH again, and false says there is no link yet, so the update
        // inserts it.
        UpdateProject(query, key, input(QStringLiteral("乙项目")), false);
        QCOMPARE(fx_.db->value("select concat_ws(',', TDNM, CSBJ) from BDC_BDCTDDYB where BDCXMNM='" + key + "'"),
                 QStringLiteral("05L,0"));
    }

    // A failed write leaves nothing: the change-log row of a refused update
    // is rolled back with it.
    void failedUpdateLeavesNothing()
    {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        ProjectInput bare = input(QStringLiteral("丙项目"));
        bare.TDSYZBH.clear();
        const QString key = InsertProject(query, bare);
        // Written behind the save's back, so that the link insert fails after the project was
        // stored without one.
        fx_.db->exec(QStringLiteral("insert into BDC_BDCTDDYB (BDCXMNM, TDNM, JZMJ, TDMJ) values ('%1', '05L', 1, 1)")
                         .arg(key));
        // the link exists, but the form believes there is none: the insert collides
        QVERIFY_THROWS_EXCEPTION(DbError, UpdateProject(query, key, input(QStringLiteral("丙项目改")), false));
        // The old name shows that the project's own row was rolled back too, not just the log row
        // checked below.
        QCOMPARE(fx_.db->value("select BDCXMMC from BDC_BDCXMDJB where BDCXMNM='" + key + "'"),
                 QStringLiteral("丙项目"));
        QCOMPARE(logRows(key), 0);
    }

    void deletion()
    {
        TMySQLQuery query(&DM->mysqlsrvrUpdate);
        const QString own = InsertProject(query, input(QStringLiteral("丁项目")));
        ProjectInput walkIn = input(QStringLiteral("戊项目"));
        walkIn.QYNM_KFDW = QStringLiteral("W001");
        const QString foreign = InsertProject(query, walkIn);
        QCOMPARE(ProjectDeleteRefusal(query, foreign), QStringLiteral("开发单位不是本单位不能删除！"));

        // The house's ZXRQ is 20240301, not the 99991231 a new project gets, and it still blocks
        // the deletion. The row is removed before the next step so that each refusal is seen on
        // its own.
        fx_.db->exec(QStringLiteral("insert into BDC_FCDJB (FCNM, FCLXBM, DZBM, FH, JZMJ, CZYBM, CZRQ, BDCXMNM, ZXRQ)"
                                    " values ('02H', 1, 1, '101', 80, 7, 20240101, '%1', 20240301)").arg(own));
        QCOMPARE(ProjectDeleteRefusal(query, own), QStringLiteral("不动产项目存在房产，不允许删除！"));
        fx_.db->exec(QStringLiteral("delete from BDC_FCDJB where FCNM='02H'"));

        fx_.db->exec(QStringLiteral("insert into BDC_JSXMDJB (JSXMNM, JSXMMC, XMLXBM, XMZTBM, SGDZ, DWBM_PZDW, QYNM_JSDW,"
                                    " ZJSXMNM_SJ, XMYTBM, CZYBM, CZRQ, BDCXMNM) values ('03J', '建', 1, 1, '路', 1, 1,"
                                    " '', 1, 7, 20240101, '%1')").arg(own));
        QCOMPARE(ProjectDeleteRefusal(query, own), QStringLiteral("不动产项目存在建设项目，不允许删除！"));
        // A construction project in state 4 no longer blocks. It is the same state DeleteProject
        // gives the project below.
        fx_.db->exec(QStringLiteral("update BDC_JSXMDJB set XMZTBM=4 where JSXMNM='03J'"));
        // An empty text means the deletion may go ahead. QString compares null and empty as equal,
        // so either result passes.
        QCOMPARE(ProjectDeleteRefusal(query, own), QString());

        // Deletion keeps the row and sets XMZTBM to 4, with one change-log row. Code that lists
        // projects has to look at that state, as the row itself does not disappear.
        DeleteProject(query, own);
        QCOMPARE(fx_.db->value("select XMZTBM from BDC_BDCXMDJB where BDCXMNM='" + own + "'"), QStringLiteral("4"));
        QCOMPARE(logRows(own), 1);
    }
    void ownProject()
    {
        // Both accepted strings have '1' in the first and sixth positions, and each refused one
        // lacks one of them. In "1111110" the trailing 0 does not matter; "1" is too short and
        // must give false.
        QVERIFY(RunsOwnProject(QStringLiteral("100001")));
        QVERIFY(RunsOwnProject(QStringLiteral("1111110")));
        QVERIFY(!RunsOwnProject(QStringLiteral("100000")));
        QVERIFY(!RunsOwnProject(QStringLiteral("000001")));
        QVERIFY(!RunsOwnProject(QStringLiteral("1")));
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        const QString key = InsertProject(query, input(QStringLiteral("己项目")));
        // input() sets none of these three columns, so the test fills them directly before looking
        // the project up.
        fx_.db->exec(QStringLiteral("update BDC_BDCXMDJB set BDCXMBM_CZRQ_DS=20240101, BDCXMBM_CZYBM_DS=7,"
                                    " BDCXMBM_SBH_DS=123 where BDCXMNM='%1'").arg(key));
        // The tax key is the date, operator and number joined by commas, and all three must match:
        // 124 instead of 123 finds nothing. Text without the three parts, such as "0", gives an
        // empty key.
        QCOMPARE(FindProjectByTaxKey(query, QStringLiteral("20240101,7,123")), key);
        QCOMPARE(FindProjectByTaxKey(query, QStringLiteral("20240101,7,124")), QString());
        QCOMPARE(FindProjectByTaxKey(query, QStringLiteral("0")), QString());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestProjects)
#include "tst_projects.moc"
