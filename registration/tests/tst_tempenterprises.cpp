/*
 * Drives the temporary-enterprise form and the download's entry point against the fixture's
 * database. Each test writes construction projects, lets the form collect builders and contractors
 * not yet registered, and checks the grid, the messages and the enterprise table. Both ways in
 * share the global frmaddqy_auot, and cleanup() deletes it and restores the enterprise table after
 * each test. The fixture supplies two enterprises, OWN and W001; W001 is the walk-in account whose
 * data new entries take over.
 */
#include <QtTest>

#include <QLineEdit>
#include <QTableWidget>

#include "messages.h"
#include "registrationfixture.h"
#include "tfrmaddqy_auot.h"

// Temporary enterprises from construction projects: who is listed, what an
// add writes, and the download's call without a window.
class TestTempEnterprises : public QObject {
    Q_OBJECT
    RegistrationFixture fx_;

    int count(const QString &sql) { return fx_.db->count(sql); }
    // A project with its builder and contractor (name, number; empty for none).
    void project(const QString &key, const QString &builder, const QString &builderNo, const QString &contractor,
                 const QString &contractorNo)
    {
        // The five-argument arg() replaces all places in one pass, so a percent sign in a name
        // cannot be taken for a later placeholder.
        fx_.db->exec(QStringLiteral(
                         "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, XMLXBM, XMZTBM, DZ, CZFPBM, XMYTBM, GCLXBM, CBFSBM,"
                         " JZXMNM_ZBGC, JZXMNM_SJ, JSFSBM, CZRQ, CZYBM, JSDW, NSRSBH_JSDW, SGDW, NSRSBH_SGDW)"
                         " values ('%1', '工程', 1, 1, '路', 1, 1, 1, 1, '0', '0', 1, 20240101, 1, '%2', '%3', '%4', '%5')")
                         .arg(key, builder, builderNo, contractor, contractorNo));
    }
    // Reuses the global form, since the download code works on that same pointer. It has to read
    // as null again after cleanup() deletes the form, or the next test would not get a fresh one.
    Tfrmaddqy_auot *form()
    {
        if (!frmaddqy_auot)
            frmaddqy_auot = new Tfrmaddqy_auot;
        return frmaddqy_auot;
    }

private slots:
    void initTestCase() { QVERIFY(fx_.setUp()); }
    void cleanup()
    {
        // Runs after failed tests as well. W001 gets MZHBJ back to 1 because one test sets it to
        // 3, which would leave the later tests without a walk-in account.
        fx_.db->exec(QStringLiteral("delete from BDC_JZXMDJB; delete from BDC_SWDJZB where QYNM not in ('OWN', 'W001');"
                                    "update BDC_SWDJZB set MZHBJ=1 where QYNM='W001'"));
        delete frmaddqy_auot;
    }

    void listedOnceAndAddedOnce()
    {
        project("P1", "甲建设", "N-A", "乙建筑", "N-B");
        // N-B is already in P1 and must not be listed twice; N-OWN is already registered and must
        // not be listed at all.
        project("P2", "乙建筑", "N-B", "本单位", "N-OWN");  // builder of one, contractor of another; an enterprise
        project("P3", "丙公司", "N-C", "丙公司分部", "N-C");  // one number under two names
        project("P4", "", "N-D", "无号", "");                 // no name, no number
        ui::ScriptedMessages boxes;
        Tfrmaddqy_auot *f = form();
        f->show();
        auto *grid = f->findChild<QTableWidget *>("dbgrdh1");
        // Rows are distinct by name and number together, so N-C takes two. P4 adds nothing, as
        // neither of its parties has both a name and a number.
        QCOMPARE(grid->rowCount(), 4);  // N-A, N-B, and N-C under both names
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("临时企业名称"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("未添加"));
        QCOMPARE(f->findChild<QLineEdit *>("edtdsbm")->text(), QStringLiteral("D-W1"));
        QCOMPARE(f->findChild<QLineEdit *>("edtqymc")->text(), QStringLiteral("门征户甲"));

        f->btn2Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("新增临时企业成功!")});
        QCOMPARE(grid->rowCount(), 0);
        // The four rows become three enterprises, because adding goes by number and N-C is written
        // once.
        QCOMPARE(fx_.db->value("select group_concat(NSRSBH order by NSRSBH) from BDC_SWDJZB where MZHBJ=2 and CSBJ=0"),
                 QStringLiteral("N-A,N-B,N-C"));
        // Only the name and number come from the project. The address is 二路, not the project's 路,
        // and QYID and DYQYNM point to W001. The empty entry before 17 is LXDH, stored as an empty
        // string rather than NULL.
        QCOMPARE(fx_.db->value("select concat_ws(',', QYMC, QYID, DYQYNM, DJZCLXBM, DZ, DEQYBJ, CZFPBM, SWBMBM, ZCZJ,"
                               " ifnull(LXDH, 'null'), length(QYNM)) from BDC_SWDJZB where NSRSBH='N-A'"),
                 QStringLiteral("甲建设,D-W1,W001,170,二路,1,2,8,0.00,,17"));
        // The fixture's two enterprises plus the three added ones, each with its own key.
        QCOMPARE(count("select count(distinct QYNM) from BDC_SWDJZB"), 5);
        QCOMPARE(count("select count(*) from BDC_DJBGQKB"), 0);

        boxes.clear();
        // The grid is empty after the first add, so a second click reports that and writes
        // nothing.
        f->btn2Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("未检索到需要添加的企业！")});
    }

    void noWalkInAccountAddsNothing()
    {
        // No account with MZHBJ=1 remains, so the form has nothing to preselect.
        fx_.db->exec(QStringLiteral("update BDC_SWDJZB set MZHBJ=3 where QYNM='W001'"));
        // One builder is waiting, so the refusal below comes from the missing account and not from
        // an empty list.
        project("P1", "甲建设", "N-A", "", "");
        ui::ScriptedMessages boxes;
        Tfrmaddqy_auot *f = form();
        f->show();
        QVERIFY(f->CurrentRow.isEmpty());
        QVERIFY(f->findChild<QLineEdit *>("edtdsbm")->text().isEmpty());
        f->btn2Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先选择门征户！")});
        QCOMPARE(count("select count(*) from BDC_SWDJZB"), 2);
    }

    void downloadAddsWithoutWindow()
    {
        project("P1", "甲建设", "N-A", "乙建筑", "N-B");
        ui::ScriptedMessages boxes;
        // With a single walk-in account there is nothing to choose, so both parties are added with
        // no window and no message. The form object is still created, only never shown.
        QCOMPARE(AddPendingBuildersAfterDownload(), 2);
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(count("select count(*) from BDC_SWDJZB where MZHBJ=2"), 2);
        QVERIFY(!frmaddqy_auot->isVisible());
        QCOMPARE(AddPendingBuildersAfterDownload(), 0);
    }

    void downloadShowsTheFormForTwoAccounts()
    {
        // A second account with MZHBJ=1 makes the choice ambiguous, which is what brings the form
        // up.
        fx_.db->exec(QStringLiteral("insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, DEQYBJ,"
                                    " CZFPBM, MZHBJ, SWBMBM, CSBJ) values ('W002', 'N-W2', 'D-W2', 'W002', '门征户乙',"
                                    " 170, '三路', 1, 2, 1, 8, 1)"));
        project("P1", "甲建设", "N-A", "", "");
        ui::ScriptedMessages boxes;
        bool shown = false;
        // Has to be queued before the call, which does not return while the form is open. The
        // timer fires in the form's event loop, notes that it is visible and closes it through
        // btn1Click.
        QTimer::singleShot(0, [&shown] {
            shown = frmaddqy_auot && frmaddqy_auot->isVisible();
            frmaddqy_auot->btn1Click();
        });
        // The result is 1 although the form was closed without adding: it counts the waiting
        // enterprises, not the rows written.
        QCOMPARE(AddPendingBuildersAfterDownload(), 1);
        QVERIFY(shown);
        QCOMPARE(count("select count(*) from BDC_SWDJZB where MZHBJ=2"), 0);
        fx_.db->exec(QStringLiteral("delete from BDC_SWDJZB where QYNM='W002'"));
    }
};

QTEST_MAIN(TestTempEnterprises)
#include "tst_tempenterprises.moc"
