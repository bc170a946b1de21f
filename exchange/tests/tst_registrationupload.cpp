/*
 * Checks which registration groups the upload page finds pending, how a double click changes their
 * selection, and which rows staging a group writes to bdc_sjsc_temp. The cases insert rows
 * straight into the business tables, then either open the page through a helper or call
 * StageRegistrationGroup and read the staged rows back in id order. Selections are compared as
 * strings of seven digits, one per group from 0 to 6. All cases share one database, so its tables
 * are emptied before each of them. The closing cases cover the progress window and two view pages,
 * which free themselves when closed.
 */
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QListWidget>
#include <QTreeWidget>
#include <QtTest>

#include "datamodule.h"
#include "exchangesettings.h"
#include "globals.h"
#include "messages.h"
#include "mysqlquery.h"
#include "registrationgroups.h"
#include "testdatabase.h"
#include "tfrmdjxxsc.h"
#include "tfrmscmessage.h"
#include "uploadviewpages.h"

// The registration upload page: its pending groups, the selection rule, the
// staging of a group, and the exchange's progress window.
class TestRegistrationUpload : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;

    // Ordering by id gives the order of staging, which the expected lists rely on.
    QStringList stagedTypes() { return column("select zd1 from bdc_sjsc_temp order by id"); }
    QStringList column(const QString &sql)
    {
        TMySQLQuery q(&DM->mysqlsrvrTotal);
        // Some callers pass SQL with ':' inside string literals; with parameter checking on, it
        // could be read as the start of a named parameter.
        q.ParamCheck = false;
        q.SetSQL(sql);
        q.Open();
        QStringList values;
        for (q.First(); !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
        return values;
    }
    // Run before each test, and also in the middle of pendingCheckOfTheDownload to take the
    // pending rows away again.
    void clearData()
    {
        db_->exec("delete from bdc_sjsc_temp; delete from bdc_djbgqkb; delete from bdc_swdjzb; delete from bdc_zrrxxb;"
                  "delete from bdc_fcdjb; delete from fp_bdc_zb; delete from fp_bdc_pmmx; delete from fp_bdc_jyfxx;"
                  "delete from bdc_jzfpdeck; delete from bdc_yskzxsdyb; delete from jc_wtlrd_bd;"
                  "delete from bdc_qtwkpbkye; delete from zs_bdc_fxmnsmx");
    }
    // Calls FormShow directly, so the form is loaded without being put on the screen. Rows that
    // should count as pending must be inserted before this call.
    std::unique_ptr<Tfrmdjxxsc> page()
    {
        auto form = std::make_unique<Tfrmdjxxsc>();
        form->FormShow();
        return form;
    }
    // Reads the check boxes, while flags() reads the GroupSelected array behind them. Tests
    // compare both, so a box that no longer matches its flag is noticed. Groups 0 and 4 selected
    // give "1000100" from either.
    QString checks(Tfrmdjxxsc &form)
    {
        QString text;
        for (int g = 0; g < form.lv2->topLevelItemCount(); ++g)
            text += form.lv2->topLevelItem(g)->checkState(0) == Qt::Checked ? '1' : '0';
        return text;
    }
    static QString flags(const RegistrationGroupFlags &f)
    {
        QString text;
        for (int v : f)
            text += QString::number(v);
        return text;
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }
    void init() { clearData(); }

    // Pending data only in groups 0 and 4; a nameless enterprise ("企业:", the
    // name column keeps no NULL) is still pending and keeps its group
    // selected; a change-log row counts like CSBJ 2.
    void pendingGroups()
    {
        // Q1 is pending by its own CSBJ. Q2 and Q3 stand at 0: the log row with 3 brings Q2 in,
        // the one with 1 leaves Q3 out. With the one natural person, group 0 shows three rows; the
        // house makes group 4 pending.
        db_->exec("insert into bdc_swdjzb (QYNM,QYMC,CSBJ) values ('Q1',NULL,2),('Q2','甲公司',0),('Q3','乙公司',0);"
                  "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values (20261201,1,1,1,'bdc_swdjzb','Q2',3),"
                  "(20261201,1,1,2,'bdc_swdjzb','Q3',1);"
                  "insert into bdc_zrrxxb (XM,ZJLXBM,ZJH,CSBJ) values ('张三',1,'110101',2);"
                  "insert into bdc_fcdjb (FCNM,FH,CSBJ) values ('F1','101',2)");
        auto form = page();
        QCOMPARE(flags(form->GroupSelected), QStringLiteral("1000100"));
        QCOMPARE(checks(*form), QStringLiteral("1000100"));
        QCOMPARE(form->lv2->topLevelItem(0)->text(1), QStringLiteral("企业和自然人信息"));
        form->lv2Click(form->lv2->topLevelItem(0));
        QStringList rows;
        for (int r = 0; r < form->Model->rowCount(); ++r)
            rows << form->Model->index(r, 0).data().toString();
        // Sorted because the order of the rows is not what this test checks.
        rows.sort();
        QCOMPARE(rows, QStringList({"企业:", "企业:甲公司", "自然人:张三"}));
        QCOMPARE(form->Model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("描述"));
        form->lv2Click(form->lv2->topLevelItem(4));
        // One row instead of four shows that choosing another group replaces the list and does not
        // add to it.
        QCOMPARE(form->Model->rowCount(), 1);
        QCOMPARE(form->Model->index(0, 0).data().toString(), QStringLiteral("房产:101"));
    }

    void pendingCheckOfTheDownload()
    {
        db_->exec("insert into bdc_fcdjb (FCNM,FH,CSBJ) values ('F1','101',2)");
        auto form = std::make_unique<Tfrmdjxxsc>();
        // Starts from all ones so that a flag the check fails to clear would show up.
        form->GroupSelected.fill(1);
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        QVERIFY(form->HasPendingRegistration(q));
        // The house is in group 4. Groups 0 to 3 lose their preset 1, while groups 5 and 6 read 1
        // although nothing is waiting in them; the page itself would show just group 4.
        QCOMPARE(flags(form->GroupSelected), QStringLiteral("0000111"));
        clearData();
        QVERIFY(!form->HasPendingRegistration(q));
        QCOMPARE(flags(form->GroupSelected), QStringLiteral("0000000"));
    }

    // The double-click rule, through the page's handler.
    void doubleClick_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("row");  // -1: no row selected
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("refused");
        // Group 2 is the last one selected, so group 0 lies before it and may not be dropped; the
        // flags stay and a message appears.
        QTest::newRow("below the last selected") << "1010000" << 0 << "1010000" << true;
        // Group 1 is off, so everything from 0 to 1 is switched on, and group 2 keeps its 1.
        QTest::newRow("unselected selects up to it") << "1010000" << 1 << "1110000" << false;
        QTest::newRow("the last selected") << "1010000" << 2 << "1000000" << false;
        // Group 5 counts as the last selected one even though group 6 is set, because group 6 is
        // outside the chain of 0 to 5.
        QTest::newRow("group 6 stands apart") << "1111111" << 5 << "1111101" << false;
        QTest::newRow("group 6 alone") << "1111111" << 6 << "1111110" << false;
        QTest::newRow("no row selected") << "1010000" << -1 << "1010000" << false;
    }
    void doubleClick()
    {
        QFETCH(QString, before);
        QFETCH(int, row);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        ui::ScriptedMessages boxes;
        auto form = page();
        // Sets the flags by hand so that the case does not depend on pending rows in the database.
        for (int g = 0; g < kRegistrationListGroups; ++g)
            form->GroupSelected[g] = before[g] == '1' ? 1 : 0;
        // The handler takes no argument and works on the row chosen in the list, so the row has to
        // be set first.
        if (row >= 0)
            form->lv2->setCurrentItem(form->lv2->topLevelItem(row));
        else
            form->lv2->clearSelection();
        form->lv2DblClick();
        QCOMPARE(flags(form->GroupSelected), after);
        QCOMPARE(boxes.texts(), refused ? QStringList({"在目前选择上传列表中，该列数据必须上传！"}) : QStringList());
        // Without a chosen row the boxes may still show what page() loaded and not the flags
        // assigned above, so they are compared only when a row was given.
        if (row >= 0)
            QCOMPARE(checks(*form), after);
    }

    void checkBoxOnlyShows()
    {
        auto form = page();
        form->GroupSelected = {1, 0, 1, 0, 0, 0, 0};
        // Touching one box makes the form draw them again from GroupSelected: box 3 goes off, and
        // boxes 0 and 2 come on although only their flags had been assigned.
        form->lv2->topLevelItem(3)->setCheckState(0, Qt::Checked);
        QCOMPARE(checks(*form), QStringLiteral("1010000"));
        form->lv2->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(flags(form->GroupSelected), QStringLiteral("1010000"));
        QCOMPARE(checks(*form), QStringLiteral("1010000"));
    }

    // Group 5: invoice, re-issue link, audit and other-income rows in the
    // bureau's order (invoice 1 has two lines); the status moves; the new
    // invoice's lines and parties follow its link whatever the invoice's own
    // CSBJ.
    void stageInvoices_data()
    {
        QTest::addColumn<int>("newInvoiceCsbj");
        QTest::addColumn<QStringList>("types");
        // The two lists differ in one entry. With 2 the new invoice adds its own 700053 row; with
        // 0 that row is left out, but its 700054 and 700055 rows remain.
        QTest::newRow("new invoice waiting")
            << 2
            << QStringList({"700053", "700054", "700054", "700055", "700056", "500011", "700053", "700054", "700055",
                            "500015", "500016"});
        QTest::newRow("new invoice already sent")
            << 0
            << QStringList(
                   {"700053", "700054", "700054", "700055", "700056", "500011", "700054", "700055", "500015", "500016"});
    }
    void stageInvoices()
    {
        QFETCH(int, newInvoiceCsbj);
        QFETCH(QStringList, types);
        // Invoice 1 stands alone with two lines, one of them without an amount. Invoice 2 is
        // linked to its replacement, invoice 3, whose CSBJ is the %1 filled in below. The 12.34
        // row belongs to invoice 2, which gets no 700053 row of its own.
        db_->exec(QStringLiteral(
                      "insert into bdc_swdjzb (QYNM,NSRSBH,QYMC,CSBJ) values ('Q1','91110000','甲公司',0);"
                      "insert into fp_bdc_zb (FPHM,FPBM,ZGBM,KPBJ,BLBJ,ZFBJ,CSBJ) values (1,1,1,3,0,0,2),"
                      "(2,1,1,3,0,0,2),(3,1,1,1,0,0,%1);"
                      "insert into fp_bdc_pmmx (FPHM,FPBM,ZGBM,XH,KXXZBM,JE) values (1,1,1,1,30,'100.10'),"
                      "(1,1,1,2,10,NULL),(3,1,1,1,10,'5.00');"
                      "insert into fp_bdc_jyfxx (FPHM,FPBM,ZGBM,XH,QYNM_FKF,MC,FKFBJ) values (1,1,1,1,'Q1','收款方',0),"
                      "(3,1,1,1,'','新收款方',0);"
                      "insert into bdc_yskzxsdyb (FPHM_XS,FPBM_XS,ZGBM_XS,XH_XS,XH,FPHM_YS,FPBM_YS,ZGBM_YS,XH_YS,JE) "
                      "values (1,1,1,1,1,9,1,1,1,'50.00');"
                      "insert into bdc_jzfpdeck (GUID,FPHM_Y,FPBM_Y,ZGBM_Y,FPHM_X,FPBM_X,ZGBM_X,CZRQ,CSBJ) values "
                      "('g1',2,1,1,3,1,1,20261201,2);"
                      "insert into zs_bdc_fxmnsmx (CZRQ,CZYBM,SBH,XH,XMLB,ZSPMBM,DKDJBM,YSSR,ZZL,SL,YZSJ,BLBJ,CSBJ,"
                      "FPHM,FPBM,ZGBM) values (20261201,1,'1',1,1,1,1,0,0,0,'12.34',0,0,2,1,1);"
                      "insert into jc_wtlrd_bd (XLH_FZBH,XH,XMLBBM,XLH_BDBH,XMJE,XMYE,ZFRQ,CZYBM_ZFR,CSBJ) values "
                      "('A1',1,1,'B1','1.00','1.00',99991231,0,2);"
                      "insert into bdc_qtwkpbkye (CZRQ_MX,CZYBM_MX,SBH_MX,XH_MX,XH,XMLBBM,XMJE,XMYE,ZFRQ,CZYBM_ZFR,"
                      "CSBJ) values (20261201,1,'1',1,1,1,'2.00','2.00',99991231,0,2);"
                      "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values (20261201,1,1,1,'x','y',2)")
                      .arg(newInvoiceCsbj));
        QString message;
        QVERIFY(StageRegistrationGroup(5, message));
        QCOMPARE(stagedTypes(), types);
        // The first header: invoice 1 with its payee's tax number and the line sum.
        const QStringList first =
            column("select concat_ws('|',zd2,zd16,zd17,zd18,zd19,zd20) from bdc_sjsc_temp order by id limit 1");
        // The lines of invoice 1 are 100.10 and NULL, so the sum stays 100.10. The tax number is
        // found by following the payee's QYNM, Q1, to its enterprise row.
        QCOMPARE(first, QStringList({"1|100.10|0|80|91110000|收款方"}));
        if (newInvoiceCsbj == 2) {
            // "limit 1,1" picks the second 700053 row, that of invoice 3: 5.00 is its own line,
            // while 12.34 comes from the row tied to invoice 2, which it replaces.
            QCOMPARE(column("select concat_ws('|',zd2,zd16,zd17,zd20) from bdc_sjsc_temp where zd1='700053' order by "
                            "id limit 1,1"),
                     QStringList({"3|5.00|12.34|新收款方"}));
        }
        // Staging moves the waiting rows from 2 to 3. The change-log row moves as well, although
        // the table name in it is just "x".
        QCOMPARE(column("select concat(csbj) from bdc_jzfpdeck union all select concat(csbj) from jc_wtlrd_bd union all "
                        "select concat(csbj) from bdc_qtwkpbkye union all select concat(csbj) from bdc_djbgqkb"),
                 QStringList({"3", "3", "3", "3"}));
        // A number that stands for no group must be reported as a failure.
        QVERIFY(!StageRegistrationGroup(8, message));
    }

    void stageEnterprisesAndHouses()
    {
        // Q1 waits too, but in group 0, so staging group 4 must pass it by. Both houses stand at
        // 0, and only F2 has a waiting log row, which is enough to stage it.
        db_->exec("insert into bdc_swdjzb (QYNM,QYMC,CSBJ) values ('Q1','甲公司',2),('Q2','乙公司',0);"
                  "insert into bdc_fcdjb (FCNM,FH,CSBJ) values ('F1','101',0),('F2','102',0);"
                  "insert into bdc_djbgqkb (CZRQ,CZYBM,SBH,XH,BGBM,NM,CSBJ) values "
                  "(20261201,1,1,1,'BDC_FCDJB','F2',2)");
        QString message;
        QVERIFY(StageRegistrationGroup(4, message));
        QCOMPARE(column("select concat(zd1,':',zd2,':',zd8) from bdc_sjsc_temp order by id"), QStringList({"500006:F2:102"}));
        QCOMPARE(db_->value("select concat(csbj) from bdc_djbgqkb"), QStringLiteral("3"));
    }

    // "保存日志" writes the lines in order; after "关闭" the next line opens
    // a new window holding only that line.
    void progressWindow()
    {
        // The messages reach a window only through this factory. It is set back to null at the end
        // so that the setting does not reach later tests.
        SetExchangeMessageWindowFactory(CreateExchangeMessageWindow);
        ShowExchangeMsg(QStringLiteral("准备登记信息"));
        ShowExchangeMsg(QStringLiteral("上传完成"));
        QVERIFY(frmscmessage);
        QCOMPARE(frmscmessage->windowTitle(), QStringLiteral("准备数据"));
        QVERIFY(frmscmessage->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(frmscmessage->isVisible() && !frmscmessage->isModal());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QString filter;
        // Replaces the file dialog, which would otherwise wait for a user, and records the filter
        // it is asked for.
        frmscmessage->ChooseSaveFile = [&](const QString &f) {
            filter = f;
            return path;
        };
        frmscmessage->btnSave->click();
        QCOMPARE(filter, QStringLiteral("*.txt (*.txt)"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Empty parts are skipped so that a line break after the last line does not count as a
        // third line.
        QCOMPARE(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"准备登记信息", "上传完成"}));

        // A QPointer turns null when its object is destroyed, which lets the test see that closing
        // really deletes the window.
        QPointer<Tfrmscmessage> first = frmscmessage;
        QCOMPARE(first->btnClose->text(), QStringLiteral("关闭"));
        first->btnClose->click();
        // A deferred delete takes effect only when its event is delivered; without this call the
        // window would still exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(!frmscmessage);
        ShowExchangeMsg(QStringLiteral("下一步"));
        QVERIFY(frmscmessage);
        QCOMPARE(frmscmessage->Memo1->toPlainText(), QStringLiteral("下一步"));
        CloseExchangeMsgs();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmscmessage);
        SetExchangeMessageWindowFactory(nullptr);
    }

    // The two view pages only show; closing frees them and clears their global.
    void viewPages()
    {
        frmdjxxbg = new Tfrmdjxxbg();
        QCOMPARE(frmdjxxbg->windowTitle(), QStringLiteral("登记信息变更"));
        auto *items = frmdjxxbg->findChild<QListWidget *>();
        QVERIFY(items);
        QStringList texts;
        // A star would mark an item that is not unchecked, so the comparison covers texts and
        // check states together.
        for (int i = 0; i < items->count(); ++i)
            texts << items->item(i)->text() + (items->item(i)->checkState() == Qt::Unchecked ? "" : "*");
        QCOMPARE(texts, QStringList({"登记信息", "不动产项目信息", "建设项目信息", "建筑项目信息", "房产信息"}));
        Frmfpsc = new TFrmfpsc();
        QCOMPARE(Frmfpsc->windowTitle(), QStringLiteral("发票上传"));
        frmdjxxbg->show();
        Frmfpsc->show();
        frmdjxxbg->close();
        Frmfpsc->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmdjxxbg);
        QVERIFY(!Frmfpsc);
    }

    void cleanupTestCase()
    {
        // The data module goes first, because its connections lead into the database that is
        // released next.
        dm_.reset();
        db_.reset();
    }
};

QTEST_MAIN(TestRegistrationUpload)
#include "tst_registrationupload.moc"
