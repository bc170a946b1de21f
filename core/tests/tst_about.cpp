/*
 * Checks the system figures, the About box and the unit information window of the program against
 * a test database. The set-up points the program at that database and connects before any test
 * runs. Both windows live in global pointers: a test makes the window, reads its texts through
 * accessors, closes it and then expects the global to be null again, so that no window is left
 * over for the next one.
 */
#include <QtTest>

#include "datamodule.h"
#include "globals.h"
#include "menus.h"
#include "messages.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmabout.h"
#include "tfrmxtwh_qyxx.h"

// The About box and the unit information window.
class TestAbout : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;

private slots:
    void initTestCase()
    {
        InitProgramDir(programDir_.path());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // This has to come before ConnectAllServers, which is meant to reach the test database and
        // no other.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }

    void systemInfo()
    {
        const TGetSysInfo info;
        QVERIFY(info.TotalMemory > 0);
        QVERIFY(info.FreeMemory > 0 && info.FreeMemory <= info.TotalMemory);
        // The three figures belong to one TGetSysInfo object, so the sum can be compared exactly
        // although the free memory of the machine keeps changing.
        QCOMPARE(info.UsedMemory, info.TotalMemory - info.FreeMemory);
        const QStringList lines = info.SystemText.split('\n');
        QCOMPARE(lines.size(), 3);
        // The second of the three lines must be three numbers joined by dots and nothing else.
        QVERIFY2(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
    }

    void aboutBox()
    {
        App.Title = EditionTitle(Edition::Construction);
        QVERIFY(!frmAbout);
        frmAbout = new TfrmAbout;
        TfrmAbout *box = frmAbout;
        QCOMPARE(box->windowTitle(), "关于" + ProductFamilyTitle() + "[建筑业自开票版]");
        QCOMPARE(box->ProductNameText(), QString("建筑业自开票版"));
        QCOMPARE(box->VersionText(), QString("程序版本 1.0.1"));
        box->show();
        QVERIFY2(QRegularExpression("^总内存:\\d+M  可用内存:\\d+M$").match(box->MemoryText()).hasMatch(),
                 qPrintable(box->MemoryText()));
        QVERIFY(!box->SystemInfoText().isEmpty());
        box->OKButtonClick();
        QCOMPARE(box->result(), int(QDialog::Accepted));
        // No event loop runs here, so a deletion posted by the closing box would stay in the
        // queue; delivering it by hand lets the global be checked at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frmAbout == nullptr);
    }

    void unitInformation()
    {
        // before the first download: the operator is told, the edits stay empty
        {
            // The inner block ends this message recorder before the second half of the test sets
            // up its own.
            ui::ScriptedMessages boxes;
            FrmXTWH_QYXX = new TFrmXTWH_QYXX;
            FrmXTWH_QYXX->show();
            QCOMPARE(boxes.texts(), QStringList{"请先从地税服务器下载数据！"});
            for (const char *edit : {"edt_DSBM", "edt_dwmc", "edt_JYDZ", "edt_lxdh", "edt_zgswjg"})
                QVERIFY2(FrmXTWH_QYXX->EditText(edit).isEmpty(), edit);
            QCOMPARE(FrmXTWH_QYXX->windowTitle(), QString("开票点基本信息"));
            FrmXTWH_QYXX->btn1Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(FrmXTWH_QYXX == nullptr);
        }

        QVERIFY(SetSysParam("100", "bdwdsbm", "44010001"));
        // The value 12 is the key of the BM_SWBM row inserted next, which is how edt_zgswjg comes
        // to show 第二税务所.
        QVERIFY(SetSysParam("100", "glswbmbm", "12"));
        db_->exec("set names gbk; insert into BM_SWBM(SWBMBM,SWBM) values (12,'第二税务所');"
                  "insert into BDC_SWDJZB(QYNM,NSRSBH,QYID,QYMC,MZHBJ,DZ,LXDH)"
                  " values ('Q1','N1','ID1','测试开发公司',5,'中山路1号','020-1234')");
        ui::ScriptedMessages boxes;
        FrmXTWH_QYXX = new TFrmXTWH_QYXX;
        FrmXTWH_QYXX->show();
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(FrmXTWH_QYXX->EditText("edt_DSBM"), QString("44010001"));
        QCOMPARE(FrmXTWH_QYXX->EditText("edt_dwmc"), QString("测试开发公司"));
        QCOMPARE(FrmXTWH_QYXX->EditText("edt_JYDZ"), QString("中山路1号"));
        QCOMPARE(FrmXTWH_QYXX->EditText("edt_lxdh"), QString("020-1234"));
        QCOMPARE(FrmXTWH_QYXX->EditText("edt_zgswjg"), QString("第二税务所"));
        FrmXTWH_QYXX->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FrmXTWH_QYXX == nullptr);
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
