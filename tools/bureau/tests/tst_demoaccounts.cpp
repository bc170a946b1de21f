/*
 * Drives the program's first start against the simulator, once for each demonstration account, and
 * examines the database it leaves. initTestCase starts a single simulator and registers the
 * exchange services; firstStart then takes a fresh database from newUnit, arranges for the
 * identity dialog to be filled in and calls InitSystem, which does the download. The outcome is
 * checked by fixed settings and row counts first, then by unresolvedCodes, which looks for codes
 * that lead to no row. The test rows share the simulator, the program's globals and the base
 * class's database and data module, so newUnit and the resets after it must come before
 * InitSystem.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "bureautestcase.h"
#include "datamodule.h"
#include "dbstructure.h"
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
        // The path hangs on the environment: with the variable unset it would become
        // /tools/bureau/fixtures at the root of the file system, so whoever runs the test has to
        // set it.
        return qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/tools/bureau/fixtures");
    }

    // A new unit database by the creation routine, the program connected to it.
    void newUnit()
    {
        // The kept party window of the download holds a query on the data
        // module's connection; the program keeps one data module for its
        // life, a unit per row here does not.
        delete frmaddqy_auot;
        // The data module goes before the database it is connected to, and its successor is built
        // only after exportToProgram has filled DbHost, DbPort and DbName for the new unit.
        // CreateUnitDatabase has to start from nothing, hence the drop of the database that
        // TestDatabase names. MySQL leaves a session without a default database once that one is
        // dropped, so the use statement selects the new one again before later queries name bare
        // tables.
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

    // Every code a downloaded row names, looked up where the forms, the
    // queries and the prints look it up: one text per row that finds
    // nothing ("what: the codes").
    QStringList unresolvedCodes()
    {
        // An entry is three pieces of one SQL statement. The text in rows must end in a where
        // clause, because the query goes on with "and not exists"; an entry without a condition
        // therefore says "where 1", and one with an "or" would need brackets. The comparison
        // itself stands in lookup, which may refer to t because it becomes a correlated subquery.
        // The column serves only the report, which is why the approver entries can name the
        // enterprise by QYNM while they match on other columns.
        struct Reference {
            const char *what;
            const char *rows;     // the table (alias t) with the condition of the rows that name a code
            const char *column;   // the code, t.<column>
            const char *lookup;   // the rows it must find, with c.<...> = :code
        };
        // A lookup of "dual where 0" finds nothing, so whatever rows selects is reported; this
        // turns an entry into a plain check of a condition, as for a house whose ZXRQ is not
        // 99991231. Whole-number division tests groups of codes: "HDFSBM div 100 = 4" accepts 400
        // to 499, and "ZSPMBM div 10000 * 10000" takes 1020011 to 1020000, the row that SZBM of
        // that levy item must name as well. A new entry has to keep the aliases t and c.
        static const Reference references[] = {
            {"enterprise registration type", "bdc_swdjzb t where t.DJZCLXBM is not null", "DJZCLXBM",
             "bm_qyzclx c where c.ZCLXBM = t.DJZCLXBM"},
            {"enterprise finance area", "bdc_swdjzb t where t.CZFPBM is not null", "CZFPBM",
             "bm_czfpb c where c.CZFPBM = t.CZFPBM"},
            {"enterprise tax office", "bdc_swdjzb t where t.SWBMBM is not null", "SWBMBM",
             "bm_swbm c where c.SWBMBM = t.SWBMBM"},
            {"enterprise construction qualification", "bdc_swdjzb t where t.JAZZBM is not null", "JAZZBM",
             "bm_jazzb c where c.JAZZBM = t.JAZZBM"},
            {"enterprise development qualification", "bdc_swdjzb t where t.KFZZBM is not null", "KFZZBM",
             "bm_bdckfzz c where c.BDCKFZZBM = t.KFZZBM"},
            {"approver of a development qualification", "bdc_swdjzb t where t.KFZZBM is not null", "QYNM",
             "bdc_spdw c join bm_spdwlx k on c.DWLXBM = k.SPDWLXDM where k.SPDWLXBM = 6 and c.DWBM = t.KFZZPZJGBM"},
            {"approver of a construction qualification", "bdc_swdjzb t where t.JAZZBM is not null", "QYNM",
             "bdc_spdw c join bm_spdwlx k on c.DWLXBM = k.SPDWLXDM where k.SPDWLXBM = 7 and c.DWBM = t.JZZZPSZJGBM"},
            {"person certificate type", "bdc_zrrxxb t where 1", "ZJLXBM", "bm_zjlx c where c.ZJLXBM = t.ZJLXBM"},
            {"person nationality", "bdc_zrrxxb t where t.GJBM is not null", "GJBM", "bm_gj c where c.GJBM = t.GJBM"},
            {"person education", "bdc_zrrxxb t where t.WHCDBM is not null", "WHCDBM",
             "bm_whcd c where c.WHCDBM = t.WHCDBM"},
            {"real-estate project type", "bdc_bdcxmdjb t where 1", "XMLXBM",
             "bm_xmlx c where c.XMLXBM = t.XMLXBM and c.XMLXBM_SJ = 1000"},
            {"real-estate project state", "bdc_bdcxmdjb t where 1", "XMZTBM", "bm_xmzt c where c.XMZTBM = t.XMZTBM"},
            {"real-estate project developer", "bdc_bdcxmdjb t where 1", "QYNM_KFDW",
             "bdc_swdjzb c where c.QYNM = t.QYNM_KFDW"},
            {"planning permit issuer", "bdc_bdcxmdjb t where t.DWBM_GHXKZ is not null", "DWBM_GHXKZ",
             "bdc_spdw c join bm_spdwlx k on c.DWLXBM = k.SPDWLXDM where k.SPDWLXBM = 1 and c.DWBM = t.DWBM_GHXKZ"},
            {"sale permit issuer", "bdc_bdcxmdjb t where t.DWBM_SSXKZ is not null", "DWBM_SSXKZ",
             "bdc_spdw c join bm_spdwlx k on c.DWLXBM = k.SPDWLXDM where k.SPDWLXBM = 2 and c.DWBM = t.DWBM_SSXKZ"},
            {"real-estate project use", "bdc_bdcxmdjb t where 1", "XMYTBM",
             "bm_xmyt c join bm_xmlb l on c.XMLBBM = l.XMLBBM where l.XMLBDM = '100' and c.XMYTBM = t.XMYTBM"},
            {"real-estate project finance area", "bdc_bdcxmdjb t where 1", "CZFPBM",
             "bm_czfpb c where c.CZFPBM = t.CZFPBM"},
            {"real-estate project source", "bdc_bdcxmdjb t where 1", "XMLYBM", "bm_xmly c where c.XMLYBM = t.XMLYBM"},
            {"real-estate project tax office", "bdc_bdcxmdjb t where 1", "SWJBM", "bm_swbm c where c.SWBMBM = t.SWJBM"},
            {"real-estate project levy template", "bdc_bdcxmdjb t where 1", "XMMBBM",
             "bdc_xmmbdyb c join bm_hymb h on h.MBBM = c.XMMBBM where c.XMLBBM = t.XMLBBM and c.XMMBBM = t.XMMBBM"},
            {"real-estate project in force", "bdc_bdcxmdjb t where t.ZXRQ < 99991231", "BDCXMNM", "dual where 0"},
            {"land grade", "bdc_tddjb t where t.TDDJBM is not null", "TDDJBM", "bm_tddj c where c.TDDJBM = t.TDDJBM"},
            {"land acquisition", "bdc_tddjb t where t.HDFSBM is not null", "HDFSBM",
             "bm_hdfs c where c.HDFSBM = t.HDFSBM and c.HDFSBM div 100 = 4"},
            {"land-use certificate issuer", "bdc_tddjb t where t.DWBM_TDSYZ is not null", "DWBM_TDSYZ",
             "bdc_spdw c join bm_spdwlx k on c.DWLXBM = k.SPDWLXDM where k.SPDWLXBM = 3 and c.DWBM = t.DWBM_TDSYZ"},
            {"project land", "bdc_bdctddyb t where 1", "TDNM", "bdc_tddjb c where c.TDNM = t.TDNM"},
            {"house type", "bdc_fcdjb t where 1", "FCLXBM", "bm_fclx c where c.FCLXBM = t.FCLXBM"},
            {"house address", "bdc_fcdjb t where 1", "DZBM", "bm_dz c where c.DZBM = t.DZBM and c.ZDCBJ = 1"},
            {"house estate", "bdc_fcdjb t where t.XQBM is not null", "XQBM", "bm_xqbm c where c.XQBM = t.XQBM"},
            {"house project", "bdc_fcdjb t where 1", "BDCXMNM", "bdc_bdcxmdjb c where c.BDCXMNM = t.BDCXMNM"},
            // A house in force carries the open cancellation date, which the
            // invoice's house pick, the ledger and the stock query all read so.
            {"house in force", "bdc_fcdjb t where t.ZXRQ <> 99991231", "FH", "dual where 0"},
            {"sold house's new owner", "bdc_fcdjb t where t.FCSX = 2", "FH",
             "bdc_fcbgb c where c.FCNM = t.FCNM and c.CZRQ = t.CZRQ_FCBGB and c.ZRFBJ = 2"},
            {"owner row's disposal", "bdc_fcbgb t where 1", "HDCZFSBM",
             "bm_hdfs c where c.HDFSBM = t.HDCZFSBM and c.HDFSBM div 100 in (1, 2, 3)"},
            {"owner row's contract kind", "bdc_fcbgb t where t.HTLBBM is not null", "HTLBBM",
             "bm_htlx c where c.HTLXBM = t.HTLBBM"},
            {"owner enterprise", "bdc_fcbgb t where t.QYNM is not null", "QYNM", "bdc_swdjzb c where c.QYNM = t.QYNM"},
            {"owner person", "bdc_fcbgb t where t.ZJH is not null", "ZJH",
             "bdc_zrrxxb c where c.ZJH = t.ZJH and c.ZJLXBM = t.ZJLXBM"},
            {"works project type", "bdc_jzxmdjb t where 1", "XMLXBM",
             "bm_xmlx c where c.XMLXBM = t.XMLXBM and c.XMLXBM_SJ = 2000"},
            {"works project use", "bdc_jzxmdjb t where 1", "XMYTBM",
             "bm_xmyt c join bm_xmlb l on c.XMLBBM = l.XMLBBM where l.XMLBDM = '200' and c.XMYTBM = t.XMYTBM"},
            {"works type", "bdc_jzxmdjb t where 1", "GCLXBM", "bm_gclx c where c.GCLXBM = t.GCLXBM"},
            {"works contracting mode", "bdc_jzxmdjb t where 1", "CBFSBM", "bm_cbfs c where c.CBFSBM = t.CBFSBM"},
            {"works settlement mode", "bdc_jzxmdjb t where 1", "JSFSBM", "bm_bds_jsfs c where c.JSFSBM = t.JSFSBM"},
            {"works prime contract", "bdc_jzxmdjb t where 1", "JZXMNM_ZBGC",
             "bdc_jzxmdjb c where c.JZXMNM = t.JZXMNM_ZBGC"},
            {"works parent project", "bdc_jzxmdjb t where 1", "JZXMNM_SJ", "bdc_jzxmdjb c where c.JZXMNM = t.JZXMNM_SJ"},
            {"works builder", "bdc_jzxmdjb t where 1", "QYNM_SGDW", "bdc_swdjzb c where c.QYNM = t.QYNM_SGDW"},
            {"works client", "bdc_jzxmdjb t where t.QYNM_JSDW is not null", "QYNM_JSDW",
             "bdc_swdjzb c where c.QYNM = t.QYNM_JSDW and c.NSRSBH = t.NSRSBH_JSDW"},
            {"construction permit issuer", "bdc_jzxmdjb t where t.DWBM_SGXKZ is not null", "DWBM_SGXKZ",
             "bdc_spdw c join bm_spdwlx k on c.DWLXBM = k.SPDWLXDM where k.SPDWLXBM = 5 and c.DWBM = t.DWBM_SGXKZ"},
            {"works tax office", "bdc_jzxmdjb t where 1", "SWJBM", "bm_swbm c where c.SWBMBM = t.SWJBM"},
            {"works levy template", "bdc_jzxmdjb t where 1", "XMMBBM",
             "bdc_xmmbdyb c join bm_hymb h on h.MBBM = c.XMMBBM where c.XMLBBM = t.XMLBBM and c.XMMBBM = t.XMMBBM"},
            {"template's tax office", "bdc_xmmbdyb t where 1", "SWJBM", "bm_swbm c where c.SWBMBM = t.SWJBM"},
            {"industry's levy template", "bdc_xmmbdyb t where t.XMMBBM = 0", "HYBM", "bm_hymb c where c.MBBM = t.HYBM"},
            {"template line item", "bm_hymb t where 1", "ZSPMBM", "bm_zspm c where c.ZSPMBM = t.ZSPMBM"},
            {"template line period", "bm_hymb t where 1", "NSQXBM", "bdc_nsqxb c where c.NSQXBM = t.NSQXBM"},
            {"template line budget level", "bm_hymb t where 1", "YSJCBM", "bm_ysjc c where c.YSJCBM = t.YSJCBM"},
            {"template line formula", "bm_hymb t where 1", "JSGSBM", "bdc_jsgsb c where c.JSGSBM = t.JSGSBM"},
            {"levy item's tax kind", "bm_zspm t where 1", "ZSPMBM",
             "bm_zspm c where c.ZSPMBM = t.SZBM and c.ZSPMBM = t.ZSPMBM div 10000 * 10000"},
            {"levy item period", "bm_zspm t where 1", "NSQXBM", "bdc_nsqxb c where c.NSQXBM = t.NSQXBM"},
            {"levy item budget level", "bm_zspm t where 1", "YSJCBM", "bm_ysjc c where c.YSJCBM = t.YSJCBM"},
            {"deduction item's levy item", "bm_kcxm t where 1", "ZSPMBM", "bm_zspm c where c.ZSPMBM = t.ZSPMBM"},
            {"form series' form kind", "bm_pzzgb t where 1", "PJBM",
             "bm_pjbm c where c.PJLX = t.PJLXBM and c.PJBM = t.PJBM"},
            {"blank forms' series", "bdc_pjjc t where 1", "PJBM",
             "bm_pzzgb c where c.PJLXBM = t.PJLX and c.PJBM = t.PJBM and c.PJZGBM = t.ZGBM"},
            {"approving body's kind", "bdc_spdw t where 1", "DWLXBM", "bm_spdwlx c where c.SPDWLXDM = t.DWLXBM"},
            {"approving body's tax office", "bdc_spdw t where 1", "SWJBM", "bm_swbm c where c.SWBMBM = t.SWJBM"},
            {"use's project class", "bm_xmyt t where 1", "XMLBBM", "bm_xmlb c where c.XMLBBM = t.XMLBBM"},
            {"address above", "bm_dz t where t.DZBM_SJ <> 0", "DZBM_SJ", "bm_dz c where c.DZBM = t.DZBM_SJ"},
            // The insurer's summary names the relief types 70101 to 70107, and
            // the import takes no other.
            {"vehicle-tax relief type", "bm_yhxm t where 1", "YHXMBM", "dual where t.YHXMBM between 70101 and 70107"},
            {"invoice series", "fp_bdc_zb t where 1", "FPHM",
             "bm_pzzgb c where c.PJLXBM = 1 and c.PJBM = t.FPBM and c.PJZGBM = t.ZGBM"},
            {"invoice line's project", "fp_bdc_pmmx t where 1", "xmnm",
             "(select BDCXMNM k from bdc_bdcxmdjb union select JZXMNM from bdc_jzxmdjb) c where c.k = t.xmnm"},
            {"invoice line's house", "fp_bdc_pmmx t where t.FCNM is not null", "FCNM",
             "bdc_fcdjb c where c.FCNM = t.FCNM and c.BDCXMNM = t.xmnm"},
            {"invoice line's payment nature", "fp_bdc_pmmx t where t.KXXZBM > 0", "KXXZBM",
             "bm_kxxz c where c.KXXZBM = t.KXXZBM"},
            {"invoice line's settlement item", "fp_bdc_pmmx t where t.JSXMBM is not null", "JSXMBM",
             "bm_jsxm c where c.JSXMBM = t.JSXMBM"},
            {"invoice party enterprise", "fp_bdc_jyfxx t where t.QYNM_FKF is not null", "QYNM_FKF",
             "bdc_swdjzb c where c.QYNM = t.QYNM_FKF"},
            {"invoice party person", "fp_bdc_jyfxx t where t.ZJH_FKF is not null", "ZJH_FKF",
             "bdc_zrrxxb c where c.ZJH = t.ZJH_FKF and c.ZJLXBM = t.ZJLXBM_FKF"},
        };
        // Gaps are collected instead of asserted one at a time, so a single run shows the whole
        // list; an empty list means success.
        QStringList faults;
        for (const Reference &r : references) {
            // For the house type this becomes: select group_concat(distinct t.FCLXBM) from
            // bdc_fcdjb t where 1 and not exists (select 1 from bm_fclx c where c.FCLXBM =
            // t.FCLXBM). With no row left the result is NULL, which arrives here as an empty text.
            // group_concat also leaves out NULL codes, so those are not reported. The server may
            // cut a very long list at group_concat_max_len, which shortens the message but does
            // not empty it.
            const QString missing = db_->value(QStringLiteral("select group_concat(distinct t.%1) from %2 and not exists "
                                                              "(select 1 from %3)")
                                                   .arg(QLatin1String(r.column), QLatin1String(r.rows),
                                                        QLatin1String(r.lookup)));
            if (!missing.isEmpty())
                faults << QLatin1String(r.what) + QStringLiteral(": ") + missing;
        }
        // The unit's own settings: its managing office, and the role lists
        // the structure check keeps (the bureau sends the same).
        for (const char *key : {"swjbm", "glswbmbm"})
            if (db_->count(QStringLiteral("select count(*) from bm_swbm where SWBMBM = '%1'")
                               .arg(GetSysParam(100, QLatin1String(key)))) != 1)
                faults << QStringLiteral("office setting %1: %2").arg(QLatin1String(key), GetSysParam(100, QLatin1String(key)));
        // The lists are compared as whole strings, so a different order of the same entries counts
        // as a difference. The message carries only the last 40 characters of the stored list.
        for (const char *key : {"bdkzkqx", "jzyzkqx", "dzqx", "bdcjzyzkqx"})
            if (GetSysParam(100, QLatin1String(key)) != BuiltInMenuList(QLatin1String(key)))
                faults << QStringLiteral("menu list %1 differs from the unit role's, it ends in %2")
                              .arg(QLatin1String(key), GetSysParam(100, QLatin1String(key)).right(40));
        return faults;
    }

private slots:
    // Runs once before the first account. What is set here stays for the whole run; what one
    // account's start changes is reset in firstStart.
    void initTestCase()
    {
        qputenv("TAVIMO_PREVIOUS_EDITION_PORT", "1");  // nobody listens: no previous edition
        pointProgramHere();
        // mkpath also makes missing parent folders and succeeds when the folder is already there,
        // so InitProgramDir is given a path that exists.
        QVERIFY(QDir().mkpath(dir_.filePath("program")));
        InitProgramDir(dir_.filePath("program"));
        ConfigSection = "DATEBASE_1";
        // Registration comes first, so that the AcquireOperatingRight put in on the next line is
        // the last one written. That replacement grants the right at once.
        RegisterExchangeServices();
        RegisteredExchangeServices().AcquireOperatingRight = [] { return true; };
        // The folder given by --fixtures wins over the built-in files and is read at every use, so
        // an edited fixture takes effect here without building the simulator again.
        QVERIFY2(sim_.start({"--state", stateFile(), "--fixtures", fixturesDir()}), qPrintable(sim_.errorString()));
        QVERIFY(sim_.PointClientsHere(dir_.filePath("perigate.ini")));
    }

    // Qt Test calls this before firstStart and then runs firstStart once per row. The attribute is
    // seven digits with a single 1, whose place differs for each account: second, fourth, first
    // and seventh in the order of the rows.
    void firstStart_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("own");
        // The form kind whose blank numbers must come to 100. A stored range includes both its
        // ends, so 10000001 to 10000100 counts as 10000100 - 10000001 + 1 = 100.
        QTest::addColumn<int>("formKind");
        // firstStart also compares the login texts of this row and the next to choose its further
        // checks, so a renamed account has to be changed there too.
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
        // These globals outlive the unit of the row before. Left alone, the second account would
        // start with the operator, unit kind and exchange state of the first instead of those of a
        // program just started.
        OperatorId.clear();
        OperatorName = "系统";
        UnitKind.clear();
        ExchangeCtrlState = TExchangeCtrlState{};
        // Set up ahead of InitSystem so that the texts of its message boxes are gathered; they
        // explain a failed start and are compared after a good one.
        ui::ScriptedMessages boxes;
        // The identity dialog of the first start, filled in as a user does.
        bool typed = false;
        // Has to be arranged before InitSystem, which does not go on until the modal dialog is
        // answered. The window is fetched through a lambda because frmXXJH is to be read when the
        // dialog is up, not now. Both lambdas work on locals of this function, which stay alive
        // throughout the call.
        WhenModal([] { return static_cast<QWidget *>(frmXXJH); }, [&] {
            QTest::keyClicks(frmXXJH->findChild<QLineEdit *>("edtID"), login);
            QTest::keyClicks(frmXXJH->findChild<QLineEdit *>("edtPsswrd"), "demo");
            QTest::mouseClick(frmXXJH->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
            typed = true;
        });
        QVERIFY2(InitSystem(), qPrintable(boxes.texts().join('\n')));
        // Deletes at once what the start released with deleteLater, for all receivers. Left
        // pending, such objects could outlast the data module that newUnit takes away for the next
        // account.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Shows that the dialog really came up; a start that skipped the identity step could
        // otherwise pass unnoticed.
        QVERIFY(typed);
        // The whole list is compared, so one more box, such as an error the start got over, fails
        // the test. The carriage return belongs to the text.
        QCOMPARE(boxes.texts(), QStringList{"系统将进行全量下载\r"});

        // The identity and the bureau's control settings.
        QCOMPARE(GetSysParam(100, "bdwdsbm"), own);
        QCOMPARE(GetSysParam(100, "dwsx"), attribute);
        QCOMPARE(GetSysParamPlain(800, "drbj"), QStringLiteral("2"));
        // toLongLong gives 0 for a missing or non-numeric setting, so this one comparison refuses
        // both of them as well as a stored zero.
        for (const char *key : {"bdcyxzkqssj", "bdcyxzkzzsj", "jzyyxzkqssj", "jzyyxzkzzsj", "bdczkje", "jzyzkje"})
            QVERIFY2(GetSysParam(400, key).toLongLong() > 0, key);
        QVERIFY(GetSysParam(100, "dzqx").startsWith(','));
        // The entry is searched for with its commas, so that a longer number such as 110100 or
        // 101001 does not match.
        QVERIFY(GetSysParam(100, "cqsqx").contains(",10100,"));

        // The code tables the forms read.
        for (const char *table : {"bm_zjlx", "bm_pjbm", "bm_pzzgb", "bm_dz", "bm_kxxz", "bm_xmlb", "bm_fclx", "bm_zspm",
                                  "bm_hymb", "bm_qyzclx", "bm_gj", "bdc_xmmbdyb", "bm_yhxm"})
            QVERIFY2(rows(table) > 0, table);
        // An enterprise's registration names the approvers of its qualifications.
        for (const char *kind : {"6", "7"})
            QVERIFY2(db_->count(QStringLiteral("select count(*) from bdc_spdw d join bm_spdwlx t on d.DWLXBM = t.SPDWLXDM "
                                               "where t.SPDWLXBM = %1 and d.QYBJ = 1").arg(kind)) > 0, kind);
        // This count and the next two are exact, not minimums: a row too many fails just as a
        // missing one does.
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where MZHBJ = 5 and CSBJ = 0"), 1);
        QCOMPARE(db_->count("select count(*) from bdc_swdjzb where MZHBJ = 1"), 2);
        QCOMPARE(rows("bdc_zrrxxb"), 2);
        // Blank forms of the unit's kind in the warehouse.
        QCOMPARE(db_->count(QStringLiteral("select sum(ZZHM - QSHM + 1) from bdc_pjjc where PJBM = %1").arg(formKind)), 100);
        if (login == "demo-realestate") {
            QCOMPARE(rows("bdc_bdcxmdjb"), 1);
            QCOMPARE(rows("bdc_fcdjb"), 4);
            // Last month's sale of one house, with its new owner.
            QCOMPARE(db_->value("select group_concat(FH) from bdc_fcdjb where FCSX = 2"), QStringLiteral("1-401"));
            // Counted over the whole table, so a stray owner row on one of the three unsold houses
            // fails here too.
            QCOMPARE(rows("bdc_fcbgb"), 2);
        }
        if (login == "demo-construction")
            QCOMPARE(rows("bdc_jzxmdjb"), 1);
        // The self-issuing units' history: an invoice of an earlier month,
        // already at the bureau, that the first declaration counts.
        const bool selfIssuing = login == "demo-realestate" || login == "demo-construction";
        // CZRQ holds the date as a yyyymmdd number and is compared with the first of the current
        // month. On 20260315 the limit is 20260301: an invoice of 20260228 counts, one of 20260301
        // does not. The date in the fixtures' invoice must therefore stay in an earlier month
        // whenever the test runs. The agent and the insurer must have no such invoice.
        QCOMPARE(db_->count("select count(*) from fp_bdc_zb where KPBJ = 3 and CSBJ = 0 and ZFBJ = 0 and "
                            "CZRQ < date_format(now(), '%Y%m01')"),
                 selfIssuing ? 1 : 0);
        // Covers what the counts above cannot: a table may have the right number of rows while a
        // code in one of them leads nowhere.
        const QStringList faults = unresolvedCodes();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        qInfo().noquote() << login << "units:" << rows("bdc_swdjzb") << "codes:" << rows("bm_zspm") << "houses:"
                          << rows("bdc_fcdjb") << "forms:" << rows("bdc_pjjc");
    }
};

// With Qt Widgets in the build this macro creates a QApplication, which the dialog and the
// simulated keys need. The moc file is included after it because the Q_OBJECT class is declared in
// a .cpp.
QTEST_MAIN(TestDemoAccounts)
#include "tst_demoaccounts.moc"
