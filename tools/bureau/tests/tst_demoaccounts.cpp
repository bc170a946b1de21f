#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "bureautestcase.h"
#include "datamodule.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "initsystem.h"
#include "messages.h"
#include "mysqlserver.h"
#include "nettaxuser.h"
#include "startup.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "testdatabase.h"
#include "tfrmaddqy_auot.h"
#include "tfrmxxjh.h"
#include "unitdatabase.h"
#include "waitformodal.h"

// The demonstration accounts of the simulated bureau: a unit made by the
// creation routine starts for the first time, identifies itself with the
// account and fetches everything by the program's own full download. What a
// user needs next must then be there.
class TestDemoAccounts : public BureauTestCase {
    Q_OBJECT

    QString fixturesDir() const
    {
        return qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/tools/bureau/fixtures");
    }

    // A new unit database by the creation routine, the program connected to it.
    void newUnit()
    {
        // The kept party window of the download holds a query on the data
        // module's connection; the program keeps one data module for its
        // life, a unit per row here does not.
        delete frmaddqy_auot;
        dm_.reset();
        db_.reset();
        db_ = std::make_unique<TestDatabase>(false);
        TAVIMO_REQUIRE_DB(*db_);
        db_->exec(QStringLiteral("drop database `%1`").arg(db_->name()));
        QString error;
        QVERIFY2(CreateUnitDatabase(db_->admin(), db_->name(), QString(), error), qPrintable(error));
        db_->exec(QStringLiteral("use `%1`").arg(db_->name()));
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }
    int rows(const QString &table) { return db_->count(QStringLiteral("select count(*) from ") + table); }

private slots:
    void initTestCase()
    {
        qputenv("TAVIMO_PREVIOUS_EDITION_PORT", "1");  // nobody listens: no previous edition
        pointProgramHere();
        QVERIFY(QDir().mkpath(dir_.filePath("program")));
        InitProgramDir(dir_.filePath("program"));
        ConfigSection = "DATEBASE_1";
        RegisterExchangeServices();
        RegisteredExchangeServices().AcquireOperatingRight = [] { return true; };
        QVERIFY2(sim_.start({"--state", stateFile(), "--fixtures", fixturesDir()}), qPrintable(sim_.errorString()));
        QVERIFY(sim_.PointClientsHere(dir_.filePath("perigate.ini")));
    }

    void firstStart_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("own");
        QTest::addColumn<int>("formKind");
        QTest::newRow("real estate") << "demo-realestate" << "0100000" << "9901000001" << 80001;
        QTest::newRow("construction") << "demo-construction" << "0001000" << "9901000002" << 30001;
        QTest::newRow("tax agent") << "demo-agent" << "1000000" << "9901000003" << 101;
        QTest::newRow("insurer") << "demo-insurer" << "0000001" << "9901000004" << 102;
    }
    void firstStart()
    {
        QFETCH(QString, login);
        QFETCH(QString, attribute);
        QFETCH(QString, own);
        QFETCH(int, formKind);
        newUnit();
        OperatorId.clear();
        OperatorName = "系统";
        UnitKind.clear();
        ExchangeCtrlState = TExchangeCtrlState{};
        ui::ScriptedMessages boxes;
        // The identity dialog of the first start, filled in as a user does.
        bool typed = false;
        WhenModal([] { return static_cast<QWidget *>(frmXXJH); }, [&] {
            QTest::keyClicks(frmXXJH->findChild<QLineEdit *>("edtID"), login);
            QTest::keyClicks(frmXXJH->findChild<QLineEdit *>("edtPsswrd"), "demo");
            QTest::mouseClick(frmXXJH->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
            typed = true;
        });
        QVERIFY2(InitSystem(), qPrintable(boxes.texts().join('\n')));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(typed);
        QCOMPARE(boxes.texts(), QStringList{"系统将进行全量下载\r"});

        // The identity and the bureau's control settings.
        QCOMPARE(GetSysParam(100, "bdwdsbm"), own);
        QCOMPARE(GetSysParam(100, "dwsx"), attribute);
        QCOMPARE(GetSysParamPlain(800, "drbj"), QStringLiteral("2"));
        for (const char *key : {"bdcyxzkqssj", "bdcyxzkzzsj", "jzyyxzkqssj", "jzyyxzkzzsj", "bdczkje", "jzyzkje"})
            QVERIFY2(GetSysParam(400, key).toLongLong() > 0, key);
        QVERIFY(GetSysParam(100, "dzqx").startsWith(','));
        QVERIFY(GetSysParam(100, "cqsqx").contains(",10100,"));

        // The code tables the forms read.
        for (const char *table : {"bm_zjlx", "bm_pjbm", "bm_pzzgb", "bm_dz", "bm_kxxz", "bm_xmlb", "bm_fclx", "bm_zspm",
                                  "bm_hymb", "bm_qyzclx", "bm_gj", "bdc_xmmbdyb", "bm_yhxm"})
            QVERIFY2(rows(table) > 0, table);
        // An enterprise's registration names the approvers of its qualifications.
        for (const char *kind : {"6", "7"})
            QVERIFY2(db_->count(QStringLiteral("select count(*) from bdc_spdw d join bm_spdwlx t on d.DWLXBM = t.SPDWLXDM "
                                               "where t.SPDWLXBM = %1 and d.QYBJ = 1").arg(kind)) > 0, kind);
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where MZHBJ = 5 and CSBJ = 0"), 1);
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where MZHBJ = 1"), 2);
        QCOMPARE(rows("bdc_zrrxxb"), 2);
        // Blank forms of the unit's kind in the warehouse.
        QCOMPARE(db_->count(QStringLiteral("select sum(ZZHM - QSHM + 1) from bdc_pjjc where PJBM = %1").arg(formKind)), 100);
        if (login == "demo-realestate") {
            QCOMPARE(rows("bdc_bdcxmdjb"), 1);
            QCOMPARE(rows("bdc_fcdjb"), 4);
            QCOMPARE(rows("bdc_fcbgb"), 4);
        }
        if (login == "demo-construction")
            QCOMPARE(rows("bdc_jzxmdjb"), 1);
        qInfo().noquote() << login << "units:" << rows("bdc_swdjzb") << "codes:" << rows("bm_zspm") << "houses:"
                          << rows("bdc_fcdjb") << "forms:" << rows("bdc_pjjc");
    }
};

QTEST_MAIN(TestDemoAccounts)
#include "tst_demoaccounts.moc"
