/*
 * Drives the upload and summary windows against a test database and a bureau simulator, then
 * checks three places: the requests the simulator recorded, the lines the message window was given
 * and the rows left in the tables. initTestCase connects the program, stores the unit's codes and
 * installs a recording message window; init empties the batch tables and starts the simulator anew
 * before each test. Batches are inserted by SQL, the form's slots or buttons are worked, and small
 * helpers read the state back. Database, parameters, program globals and recorded lines are shared
 * by the tests, so each relies on init for a known start.
 */
#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include "bureaulauncher.h"
#include "datamodule.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "pdftext.h"
#include "qbrender.h"
#include "registry.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "waitformodal.h"
#include "tfrmccdkdj.h"
#include "tfrmccdkdj_sc.h"
#include "tfrmccdkdjhz.h"
#include "tfrmccdkdjhzsheet.h"
#include "vehicletaxsummary.h"

using namespace Qt::StringLiterals;

namespace {

// These go into the parameters swjbm, bdwdsbm and dyqynm and, by default, into SWJBM, QYID and
// QYNM of the inserted rows. The two sides must agree, or the rows would not belong to the unit
// the windows work for.
const QString kOffice = u"33010000"_s;
const QString kOwn = u"3301000001"_s;
const QString kEnterprise = u"330100000001"_s;

// Keeps the lines instead of showing them. The list is static because the factory makes the
// windows and the tests hold no pointer to them, so the text outlives a window until ClearLines or
// init empties it.
struct FakeMessageWindow : ExchangeMessageWindow {
    static inline QStringList lines;
    void ShowOnTop() override {}
    void AddLine(const QString &text) override { lines << text; }
    void ClearLines() override { lines.clear(); }
    void CloseWindow() override
    {
        // The notice passes this pointer on, so it has to come before the delete. The object must
        // have been made with new, as the factory does, and nothing may touch it afterwards.
        ExchangeMessageWindowClosed(this);
        delete this;
    }
};

}  // namespace

// A saved vehicle-tax batch on its way to the bureau (gateway and relay
// roads, against bureau-sim and its faults) and its summary report.
class TestVehicleTaxUpload : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_ and so destroyed before it, since members go in reverse order: the data
    // module is gone before the database object it was connected to.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    // Holds the address file, the registry directory and the printed PDF files, and is removed
    // with the test object.
    QTemporaryDir dir_;
    BureauLauncher bureau_;

    QString value(const QString &sql) { return db_->value(sql); }
    // Writes the simulator's address into the ini file named by TAVIMO_PERIGATE_INI, so it must
    // run before an upload. faults() calls it again on a running simulator to change the switches.
    // QVERIFY returns only from this function: a failed start marks the test as failed, but the
    // caller goes on.
    void startBureau(const QStringList &faults = {})
    {
        QVERIFY2(bureau_.start(faults), qPrintable(bureau_.errorString()));
        QVERIFY(bureau_.PointClientsHere(dir_.filePath("perigate.ini")));
    }
    // Picks requests by transaction code in the order they were recorded. The gateway upload is
    // looked up under 1336501 and the relay upload under 6501.
    QList<QJsonObject> requests(const QString &transCode)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &r : bureau_.requests())
            if (r.value("transCode").toString() == transCode)
                found << r;
        return found;
    }
    // Rows of one batch: item code, curb weight, amounts.
    void insertRows(const QString &sbh, int count, int csbj = 2, const QString &own = kOwn, int czybm = 101)
    {
        // XH is appended to fixed digits: row 1 gets 20250101, 20250331 and P1, row 3 gets
        // 20250103, 20250333 and P3. They serve as plain numbers that differ per row, so the least
        // start and greatest end can be told apart. Keep count below 10, or the dates grow to nine
        // digits. Each arg call fills the lowest marker still open, so the order of the calls must
        // follow %1 to %7.
        for (int xh = 1; xh <= count; ++xh)
            db_->exec(u"insert into zs_ccdkdj (CZRQ,CZYBM,SBH,XH,NSRMC,CCLXBM,SSQSRQ,SSZZRQ,BXDH,BXBLRQ,CSBJ,QYID,QYNM,"
                      "SWJBM,ZSPMBM,DWSE,DNYJ,DBSE,ZNJ) values (20261201,%1,%2,%3,'张三',251,2025010%3,2025033%3,'P%3',"
                      "20240115,%4,'%5','%6',%7,1116102,360,90.10,1.05,0.5)"_s.arg(czybm)
                          .arg(sbh)
                          .arg(xh)
                          .arg(csbj)
                          .arg(own, kEnterprise, kOffice));
    }
    // The caller owns the form. The global FrmCCDKDJ merely points at it and stands for the newest
    // form made here.
    std::unique_ptr<TFrmCCDKDJ> window()
    {
        auto form = std::make_unique<TFrmCCDKDJ>();
        FrmCCDKDJ = form.get();
        return form;
    }
    // The captions come in the fixed order of the braces, so one comparison covers both sides: a
    // button missing from the expected list must be disabled.
    QStringList enabledButtons(TFrmCCDKDJ &f)
    {
        QStringList names;
        for (QPushButton *b : {f.btnExit, f.btnImport, f.btnSave, f.btnCancel, f.btnUpload, f.btnSummary, f.btnDelete,
                               f.BtnRst})
            if (b->isEnabled())
                names << b->text();
        return names;
    }
    // Gives a single digit when all rows share one state, such as 2 for unsent or 0 for sent.
    // Mixed states give a comma list, so comparing with one digit shows that no row was missed.
    QString csbj() { return value(u"select group_concat(distinct CSBJ) from zs_ccdkdj"_s); }
    // Counts the staged rows by the code 800101, which also opens each vehicle record sent to the
    // bureau.
    int staged() { return value(u"select count(*) from bdc_sjsc_temp where zd1='800101'"_s).toInt(); }
    // An accepted batch leaves one result row, not one per vehicle: faults() expects 1 after
    // uploading three rows.
    int results() { return value(u"select count(*) from zs_ccdkdjscjg"_s).toInt(); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // In test mode QStandardPaths returns separate locations, which keeps the run away from
        // the settings and data of the user who starts it.
        QStandardPaths::setTestModeEnabled(true);
        InitProgramDir(programDir_.path());
        qputenv("TAVIMO_PERIGATE_INI", dir_.filePath("perigate.ini").toLocal8Bit());
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath("registry").toLocal8Bit());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The same number as the default CZYBM in insertRows, so the operator at work here is the
        // one who saved the batches.
        OperatorId = u"101"_s;
        NetTaxLoginName = u"unit"_s;
        CarrierLine = u"TC"_s;
        QVERIFY(QDir().mkpath(ProgramDir + "tuxedo"));
        // Deleting first gives the same start on a database that already holds these parameters.
        // sc_qxkz is the upload lock, and 0 there means that nobody holds it.
        db_->exec(u"delete from bm_xtqxkz where MKBM=700 and BLBM in ('dbz_czrq','sc_qxkz','sc_bj');"
                  "insert into bm_xtqxkz (MKBM,BLBM,BLM,BLZ) values (700,'dbz_czrq','c','0'),(700,'sc_qxkz','l','0'),"
                  "(700,'sc_bj','b','0')"_s);
        QVERIFY(SetSysParam(u"100"_s, u"swjbm"_s, kOffice));
        QVERIFY(SetSysParam(u"100"_s, u"bdwdsbm"_s, kOwn));
        QVERIFY(SetSysParam(u"100"_s, u"dyqynm"_s, kEnterprise));
        SetExchangeMessageWindowFactory([]() -> ExchangeMessageWindow * { return new FakeMessageWindow; });
        // Makes the summary window known under its class name, by which summaryHeadingAndPrint
        // looks up the opener.
        RegisterVehicleTaxSummaryWindow();
    }
    void init()
    {
        // Runs before each test function and each data row. The trigger and the lock are reset
        // here as well, because a failed check leaves its test at once and would otherwise hand
        // both on to the next one.
        db_->exec(u"delete from zs_ccdkdj; delete from zs_ccdkdjscjg; delete from bdc_sjsc_temp;"
                  "drop trigger if exists fail_mark; update bm_xtqxkz set BLZ='0' where MKBM=700 and BLBM='sc_qxkz'"_s);
        FakeMessageWindow::lines.clear();
        startBureau();
    }
    void cleanupTestCase()
    {
        // The open window is closed while its factory is still in place; the factory is taken away
        // after that.
        CloseExchangeMsgs();
        SetExchangeMessageWindowFactory(nullptr);
    }

    // Nothing to send contacts nobody; a failed connection test stages nothing.
    void nothingSentWithoutRowsOrConnection()
    {
        // While this object lives, message boxes are recorded and answered from the script instead
        // of waiting for a user.
        ui::ScriptedMessages messages;
        auto form = window();
        form->btnUploadClick();
        QCOMPARE(messages.texts(), QStringList{u"没有需要上传数据！"_s});
        QVERIFY(bureau_.requests().isEmpty());

        insertRows(u"7"_s, 2);
        // A marker row under another code. Had the upload cleared or filled the staging table
        // before testing the connection, the list of zd2 would no longer read just kept.
        db_->exec(u"insert into bdc_sjsc_temp (zd1,zd2) values ('X','kept')"_s);
        // The ini file still names the stopped simulator's address, so the connection test itself
        // is what fails.
        bureau_.stop();
        form->btnUploadClick();
        QCOMPARE(FakeMessageWindow::lines, QStringList({u"测试与服务器连接..."_s, u"服务器连接失败！"_s}));
        QCOMPARE(value(u"select group_concat(zd2) from bdc_sjsc_temp"_s), u"kept"_s);
        QCOMPARE(csbj(), u"2"_s);
    }

    // Follows three rows along the gateway road to each place an accepted upload changes: message
    // lines, request body, result row, row state and buttons.
    void acceptedBatch()
    {
        insertRows(u"7"_s, 3);
        ui::ScriptedMessages messages;
        auto form = window();
        form->btnUploadClick();
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(FakeMessageWindow::lines,
                 QStringList({u"测试与服务器连接..."_s, u"服务器连接成功！"_s, u"准备数据开始..."_s, u"准备数据成功！"_s,
                              u"开始上传数据..."_s, u"上传数据成功！"_s}));
        const QList<QJsonObject> sent = requests(u"1336501"_s);
        QCOMPARE(sent.size(), 1);
        QString body = sent.first().value("body").toString();
        // Takes three characters off each end. A body of 100 characters keeps 94, from index 3 to
        // 96, and then splits cleanly into the header and the records.
        body = body.mid(3, body.size() - 6);
        QStringList records = body.split(u"~@~"_s);
        records.removeFirst();  // the header
        // A separator after the last record would leave an empty piece; without the empties the
        // list size is the number of records.
        records.removeAll(QString());
        QCOMPARE(records.size(), 3);
        // Index 0 is the record code, so a data field's index equals its position: 1 is XH and 30
        // is ZNJ, stored as 0.5 and sent with two decimals. Index 31 is the empty piece behind the
        // separator that ends the record.
        for (int i = 0; i < 3; ++i) {
            const QStringList f = records.at(i).split(u"~|~"_s);
            QCOMPARE(f.at(0), u"800101"_s);
            QCOMPARE(f.at(1), QString::number(i + 1));           // XH
            QCOMPARE(f.at(2), u"P%1"_s.arg(i + 1));              // BXDH
            QCOMPARE(f.at(30), u"0.50"_s);                        // ZNJ, the 30th
            QVERIFY(f.at(31).isEmpty());
        }
        // The first three parts name the batch. The period is the least SSQSRQ and the greatest
        // SSZZRQ of the three rows: 20250101 from row 1 and 20250333 from row 3. concat_ws skips
        // nulls, so a column left null would show as a missing part.
        QCOMPARE(value(u"select concat_ws('|',CZRQ,CZYBM,SBH,NSRSBH,SBRQ,NSRMC,KHYH,YHZH,QSRQ,ZZRQ) from zs_ccdkdjscjg"_s),
                 u"20261201|101|7|913301007000000001|20261217|演示财产保险股份有限公司|中国工商银行杭州分行|"
                 "1202000009000000001|20250101|20250333"_s);
        QCOMPARE(csbj(), u"0"_s);
        // Once accepted, the batch can be neither uploaded again nor deleted, while the next
        // import is open.
        QCOMPARE(enabledButtons(*form), QStringList({u"退出"_s, u"导入"_s, u"汇总"_s}));
        QCOMPARE(value(u"select BLZ from bm_xtqxkz where MKBM=700 and BLBM='sc_bj'"_s), u"0"_s);
    }

    // Batch A reached the bureau; batch B of the same policies, saved after
    // it, is deleted with "删除" from the row the operator stands on.
    void laterBatchDeleted()
    {
        // Both batches have the same CZRQ, CZYBM and policy numbers P1 and P2, and only SBH
        // differs. A delete that went by policy number would take the sent rows too.
        insertRows(u"7"_s, 2);
        ui::ScriptedMessages messages;
        // The temporary form is destroyed at the end of this statement, so the second window has
        // to learn about both batches from the database.
        window()->btnUploadClick();
        QCOMPARE(FakeMessageWindow::lines.last(), u"上传数据成功！"_s);
        insertRows(u"8"_s, 2);
        auto form = window();
        // Called by hand because the form is not shown. Four rows are stored, and a count of 2
        // means that only the unsent batch was loaded.
        form->FormShow();
        QCOMPARE(form->Rows.RecordCount(), 2);
        // Stands on the second vehicle, to show that the delete takes the whole batch and not just
        // the current row.
        form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(1, 1));
        // A click does nothing on a disabled button, so unlike a direct call of the slot this also
        // shows that the delete is open.
        QTest::mouseClick(form->btnDelete, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{u"删除数据成功"_s});
        QCOMPARE(value(u"select group_concat(distinct concat(SBH,':',CSBJ)) from zs_ccdkdj"_s), u"7:0"_s);
    }

    // Each fault leaves the batch unsent; the next upload succeeds.
    void faults_data()
    {
        // line is the start of a message that must appear; when it is empty, the last message must
        // be the error text instead. stagedAfter is 3 where the upload broke off or could not be
        // marked, and 0 after a refusal by the bureau.
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<bool>("failMarking");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("stagedAfter");
        QTest::newRow("dropped connection") << QStringList{"--fault-drop", "--fault-after", "1"} << false << u"上传数据失败,请尝试重新上传！"_s << 3;
        QTest::newRow("refusal 2") << QStringList{"--reply-code", "2"} << false << QString() << 0;
        QTest::newRow("code 4 twice") << QStringList{"--reply-code", "4"} << false << QString() << 0;
        // No switch is needed: the simulator accepts the batch and the failure is purely local.
        QTest::newRow("marking fails") << QStringList() << true << u"上传数据回写失败！"_s << 3;
    }
    void faults()
    {
        QFETCH(QStringList, switches);
        QFETCH(bool, failMarking);
        QFETCH(QString, line);
        QFETCH(int, stagedAfter);
        insertRows(u"7"_s, 3);
        if (!switches.isEmpty())
            startBureau(switches);
        // The trigger refuses updates of zs_ccdkdj, so the change of CSBJ from 2 to 0 fails
        // although the bureau has taken the batch.
        if (failMarking)
            db_->exec(u"create trigger fail_mark before update on zs_ccdkdj for each row "
                      "signal sqlstate '45000' set message_text='forced'"_s);
        ui::ScriptedMessages messages;
        auto form = window();
        form->btnUploadClick();
        QVERIFY(!FakeMessageWindow::lines.contains(u"上传数据成功！"_s));
        // The expected line may stand anywhere, since others can follow it, and just its start is
        // compared because more text may be appended.
        if (!line.isEmpty())
            QVERIFY2(std::any_of(FakeMessageWindow::lines.cbegin(), FakeMessageWindow::lines.cend(),
                                 [&](const QString &l) { return l.startsWith(line); }),
                     qPrintable(FakeMessageWindow::lines.join('\n')));
        else
            QVERIFY2(FakeMessageWindow::lines.last().startsWith(u"错误信息："_s), qPrintable(FakeMessageWindow::lines.last()));
        QCOMPARE(staged(), stagedAfter);
        // Holds for each fault, the failed marking included: the rows still count as unsent and no
        // result row remains.
        QCOMPARE(csbj(), u"2"_s);
        QCOMPARE(results(), 0);

        // The retry uses the same form and whatever was left staged, so it also shows that neither
        // one blocks the next upload.
        db_->exec(u"drop trigger if exists fail_mark"_s);
        startBureau();
        form->btnUploadClick();
        QCOMPARE(FakeMessageWindow::lines.last(), u"上传数据成功！"_s);
        QCOMPARE(csbj(), u"0"_s);
        QCOMPARE(results(), 1);
    }

    // Every unit's unsent rows in one relay upload, marked sent; nothing goes
    // while another workstation holds a live lock.
    void relayRoad()
    {
        // Two rows of this unit, one of another unit, and one already sent under SBH 9. The relay
        // upload has to take the first three and leave the fourth out.
        insertRows(u"7"_s, 2);
        insertRows(u"8"_s, 1, 2, u"3301000002"_s);
        insertRows(u"9"_s, 1, 0);
        TFrmCCDKDJ_SC form;
        // Builds operator, address, date and time from the database's own clock, so the lock
        // counts as fresh whatever this machine's clock says. The time ends in three zeros for
        // milliseconds: 10:15:30 becomes 101530000. The two arg texts are SQL expressions, not
        // values.
        db_->exec(u"update bm_xtqxkz set BLZ=concat('999|10.9.9.9|',%1,'|',%2,'|1') where MKBM=700 and BLBM='sc_qxkz'"_s
                      .arg(u"date_format(now(),'%Y%m%d')"_s, u"concat(date_format(now(),'%H%i%s'),'000')"_s));
        form.btnUploadClick();
        QVERIFY(bureau_.requests().isEmpty());
        // The refusal names the holder by the first two parts of the lock value.
        QCOMPARE(FakeMessageWindow::lines, QStringList({u"获取失败！"_s, u"999 10.9.9.9"_s}));
        QCOMPARE(value(u"select count(*) from zs_ccdkdj where CSBJ=2"_s), u"3"_s);

        db_->exec(u"update bm_xtqxkz set BLZ='0' where MKBM=700 and BLBM='sc_qxkz'"_s);
        form.btnUploadClick();
        QCOMPARE(FakeMessageWindow::lines.last(), u"上传数据成功！"_s);
        const QList<QJsonObject> sent = requests(u"6501"_s);
        QCOMPARE(sent.size(), 1);
        QString body = sent.first().value("body").toString();
        // After the last three characters are cut, the body splits at each closing quote and
        // comma: 'a','b','c' gives 'a then 'b then 'c'. The first piece is no row and is dropped,
        // and the loop strips the quotes that are left.
        body.chop(3);
        QStringList rows = body.split(u"',"_s);
        rows.removeFirst();
        QCOMPARE(rows.size(), 3);
        QStringList keys;
        for (QString row : rows) {
            row.remove(u"'"_s);
            const QStringList f = row.split(u"~|~"_s);
            // Nine fields stand before the record code here, so data field n is at index 9 + n:
            // QYID, the 33rd, at 42 and SWJBM at 44.
            QCOMPARE(f.at(9), u"800101"_s);
            keys << QStringList(f.mid(10, 4)).join(u'/') + u'@' + f.at(42);  // CZRQ/CZYBM/SBH/XH, QYID
            QCOMPARE(f.at(44), kOffice);                                     // SWJBM, the 35th
            QVERIFY(f.at(45).isEmpty());
        }
        // The rows come in the order of batch and XH, and the last one keeps the code of its own
        // unit although another unit sends it.
        QCOMPARE(keys, QStringList({u"20261201/101/7/1@3301000001"_s, u"20261201/101/7/2@3301000001"_s,
                                    u"20261201/101/8/1@3301000002"_s}));
        QCOMPARE(csbj(), u"0"_s);
        // A lock left behind would keep other workstations from uploading until it went stale.
        QCOMPARE(value(u"select BLZ from bm_xtqxkz where MKBM=700 and BLBM='sc_qxkz'"_s), u"0"_s);
    }

    // The summary: heading by the batch's state, the item rows in the form's
    // order with exact sums, and the printed form.
    void summaryTables()
    {
        // Fills the item and relief tables with known entries. 1116999 and 70199 have QYBJ 0 and
        // must not show up in the summary.
        db_->exec(u"delete from bm_zspm where ZSPMBM between 1116000 and 1117000;"
                  "insert into bm_zspm (ZSPMBM,ZSPM,SL,NSQXBM,YSJCBM,SZBM,QYBJ) select seq,'品目',0,1,1,1,1 from "
                  "(select 1116101 seq union select 1116102 union select 1116103 union select 1116104 union "
                  "select 1116105 union select 1116106 union select 1116107 union select 1116211 union select 1116212 "
                  "union select 1116220 union select 1116300 union select 1116400 union select 1116501 union "
                  "select 1116502 union select 1116999) s;"
                  "update bm_zspm set QYBJ=0 where ZSPMBM=1116999;"
                  "create table if not exists bm_yhxm (YHXMBM int not null primary key, YHXM varchar(60), "
                  "QYBJ tinyint not null default 1);"
                  "delete from bm_yhxm; insert into bm_yhxm (YHXMBM,YHXM,QYBJ) values (70101,'a',1),(70102,'b',1),"
                  "(70103,'c',1),(70104,'d',1),(70105,'e',1),(70106,'f',1),(70107,'g',1),(70199,'h',0)"_s);
        insertRows(u"7"_s, 2);  // two 1116102 cars at 90.10 + 1.05 and 0.50 late fee each
        // Adds two vehicles taxed by weight, both with relief type 70102, and one of another item
        // without relief. XH goes on from 3 because insertRows has used 1 and 2.
        db_->exec(u"insert into zs_ccdkdj (CZRQ,CZYBM,SBH,XH,NSRMC,CCLXBM,SSQSRQ,SSZZRQ,BXDH,BXBLRQ,CSBJ,QYID,QYNM,"
                  "SWJBM,ZSPMBM,ZZDW,DWSE,DNYJ,DBSE,ZNJ,YHXMBM,JMSE,MZSE) values "
                  "(20261201,101,7,3,'李四',253,20250101,20250331,'P3',20240115,2,'%1','%2',%3,1116220,1.5,96,24.01,0,0,"
                  "70102,10.10,0),"
                  "(20261201,101,7,4,'王五',253,20250101,20250331,'P4',20240115,2,'%1','%2',%3,1116220,2.25,96,36.02,0,0,"
                  "70102,0,5.05),"
                  "(20261201,101,7,5,'赵六',242,20250101,20250331,'P5',20240115,2,'%1','%2',%3,1116400,0,60,15,0,0.01,"
                  "NULL,0,0)"_s.arg(kOwn, kEnterprise, kOffice));
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // A batch is named by its unit, CZRQ and SBH. The operator is not part of the key, which
        // is why the heading loader takes him as a separate argument.
        const VehicleTaxSummaryKey key{{kOwn, kEnterprise, kOffice}, u"20261201"_s, u"7"_s};
        const QList<VehicleTaxLine> lines = LoadVehicleTaxLines(q, key);
        QStringList shown;
        // Bars keep an empty figure apart from 0.00: an item without vehicles shows nothing
        // between them.
        for (const VehicleTaxLine &l : lines)
            shown << QStringList{l.item, l.count, l.weight, l.rate, l.due, l.offset, l.collected, l.lateFee}.join(u'|');
        // For 1116102, two cars give 2 x 90.10 = 180.20 due and 2 x 1.05 = 2.10 offset, together
        // 182.30 collected; the late fee of 1.00 stays outside that sum. For 1116220 the weights
        // 1.5 + 2.25 give 3.75 and no count. The total counts 2 + 1 = 3 vehicles and 180.20 +
        // 60.03 + 15.00 = 255.23 due.
        QCOMPARE(shown, QStringList({u"1116101|||||||"_s, u"1116102|2||360.00|180.20|2.10|182.30|1.00"_s,
                                     u"1116103|||||||"_s, u"1116104|||||||"_s, u"1116105|||||||"_s,
                                     u"1116106|||||||"_s, u"1116107|||||||"_s,
                                     u"小计|2|||180.20|2.10|182.30|1.00"_s, u"1116212|||||||"_s,
                                     u"1116211|||||||"_s, u"1116220||3.75|96.00|60.03|0.00|60.03|0.00"_s,
                                     u"小计||3.75||60.03|0.00|60.03|0.00"_s, u"1116300|||||||"_s,
                                     u"1116501|||||||"_s, u"1116502|||||||"_s,
                                     u"1116400|1||60.00|15.00|0.00|15.00|0.01"_s,
                                     u"合计|3|3.75||255.23|2.10|257.33|1.01"_s}));
        const QList<VehicleTaxReliefLine> relief = LoadVehicleTaxReliefLines(q, key);
        // Seven enabled relief types and the total line.
        QCOMPARE(relief.size(), 8);
        QCOMPARE(QStringList({relief.at(1).type, relief.at(1).count, relief.at(1).reduced, relief.at(1).exempt,
                              relief.at(1).total}),
                 QStringList({u"70102"_s, u"2"_s, u"10.10"_s, u"5.05"_s, u"15.15"_s}));
        QVERIFY(relief.at(0).count.isEmpty() && relief.at(0).total.isEmpty());
        // The texts are joined without a separator, so count 2 and total 15.15 (10.10 reduced plus
        // 5.05 exempt) read as 215.15.
        QCOMPARE(relief.at(7).type + relief.at(7).count + relief.at(7).total, u"合计215.15"_s);

        // Keys of no batch: every item row, no amounts.
        const QList<VehicleTaxLine> none = LoadVehicleTaxLines(q, {key.unit, u"20261201"_s, u"99"_s});
        // Fourteen items, two subtotals and the total.
        QCOMPARE(none.size(), 17);
        QVERIFY(std::all_of(none.cbegin(), none.cend(), [](const VehicleTaxLine &l) {
            return l.count.isEmpty() && l.weight.isEmpty() && l.due.isEmpty() && l.collected.isEmpty();
        }));
    }

    void summaryHeadingAndPrint()
    {
        // Neither unit carries the codes of the key. The heading is expected to name the second
        // one, which has MZHBJ 5.
        db_->exec(u"delete from bdc_swdjzb; delete from bdc_qyyhzh;"
                  "insert into bdc_swdjzb (QYNM,NSRSBH,QYID,QYMC,DJZCLXBM,CZFPBM,SWBMBM,MZHBJ) values "
                  "('A','9133A','1','他人',1,1,1,0),('B','9133OWN','2','本单位保险',1,1,1,5);"
                  "insert into bdc_qyyhzh (YHMC,YHZH) values ('建设银行','6217')"_s);
        insertRows(u"7"_s, 2);
        const VehicleTaxSummaryKey key{{kOwn, kEnterprise, kOffice}, u"20261201"_s, u"7"_s};
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // Passing a fixed day in keeps the expected heading date independent of the clock.
        const QDate today(2026, 12, 17);
        // Without a result row the heading is put together locally: unit, bank account, the day
        // passed in, and the period from the rows, whose greatest end is 20250332 from row 2. An
        // unsent batch is not printable.
        VehicleTaxHeading h = LoadVehicleTaxHeading(q, key, OperatorId, today);
        QCOMPARE(QStringList({h.taxCode, h.name, h.date, h.bank, h.account, h.periodStart, h.periodEnd}),
                 QStringList({u"9133OWN"_s, u"本单位保险"_s, u"20261217"_s, u"建设银行"_s, u"6217"_s, u"20250101"_s,
                              u"20250332"_s}));
        QVERIFY(!h.printable);
        h = LoadVehicleTaxHeading(q, {key.unit, u"20261201"_s, u"99"_s}, OperatorId, today);
        QVERIFY(!h.printable && h.taxCode.isEmpty() && h.date.isEmpty());

        // Uploaded without a result row for the one who looks (sent through
        // the upload window, or by another operator): printable, and the
        // printed report still names the agent and the batch's period.
        db_->exec(u"update zs_ccdkdj set CSBJ=0"_s);
        // The first viewer saved the batch and the second has saved nothing; both must get the
        // same heading.
        for (const QString &viewer : {OperatorId, u"4736258"_s}) {
            h = LoadVehicleTaxHeading(q, key, viewer, today);
            QVERIFY(h.printable);
            QCOMPARE(QStringList({h.taxCode, h.name, h.date, h.periodStart, h.periodEnd}),
                     QStringList({u"9133OWN"_s, u"本单位保险"_s, u"20261217"_s, u"20250101"_s, u"20250332"_s}));
        }
        // Once a result row exists, its values win. They differ from the local ones, such as
        // 20251231 against 20250332, so the labels show which source was used. The values follow
        // the table's column order, as no columns are named.
        db_->exec(u"insert into zs_ccdkdjscjg values (20261201,101,7,'9133BUREAU',20261205,'局方名称','工行','8888',"
                  "20250101,20251231)"_s);

        // The opener accepts just a parent, so the key travels in this global and has to be set
        // before create is called.
        VehicleTaxSummaryRequest = key;
        const FormOpener *opener = FindFormOpener(u"TFrmCCDKDJHZ"_s);
        QVERIFY(opener);
        // Made without a parent and held by a plain pointer; btnCloseClick at the end starts its
        // deletion.
        auto *form = qobject_cast<TFrmCCDKDJHZ *>(opener->create(nullptr));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), u"车船税代收代缴汇总"_s);
        QCOMPARE(form->lblNsrsbh->text(), u"9133BUREAU"_s);
        QCOMPARE(form->lblZzrq->text(), u"20251231"_s);
        // Each grid row lies beside its caption, each figure column under its title.
        const auto besideCell = [](VehicleTaxSheet *sheet, QTableWidget *grid, int row, int column, QPoint shift) {
            // Starts at the centre of a cell, maps it into the sheet and steps by whole cells:
            // (-1, 0) is one cell width to the left in the same row, (0, -1) one cell height up. A
            // caption out of line with its row or column would give another text.
            const QRect cell = grid->visualRect(grid->model()->index(row, column));
            return sheet->TextAt(grid->viewport()->mapTo(sheet, cell.center()) +
                                 QPoint(shift.x() * cell.width(), shift.y() * cell.height()));
        };
        const QPoint left(-1, 0), above(0, -1);
        QCOMPARE(form->gridTax->rowCount(), 17);
        // The row numbers follow LoadVehicleTaxLines: 7 is the first subtotal, 10 is item 1116220,
        // 15 is item 1116400 and 16 is the total.
        const QList<std::pair<int, QString>> taxRows{
            {0, u"1.0升(含)以下乘用车"_s}, {7, u"小  计"_s}, {10, u"货车"_s}, {15, u"摩托车"_s}, {16, u"合  计"_s}};
        for (const auto &[row, caption] : taxRows)
            QCOMPARE(besideCell(form->sheetTax, form->gridTax, row, 0, left), caption);
        QCOMPARE(besideCell(form->sheetTax, form->gridTax, 0, 1, above), u"整备质量"_s);
        QCOMPARE(besideCell(form->sheetTax, form->gridTax, 0, 6, above), u"滞纳金"_s);
        QCOMPARE(besideCell(form->sheetRelief, form->gridRelief, 5, 0, left), u"城市农村公交车辆"_s);
        QCOMPARE(besideCell(form->sheetRelief, form->gridRelief, 7, 0, left), u"合  计"_s);
        QCOMPARE(besideCell(form->sheetRelief, form->gridRelief, 0, 3, above), u"减免合计"_s);
        QVERIFY(form->btnPrint->isEnabled());
        // The checks that follow need a shown window, whose frame and layout are in place.
        form->show();
        // The paper form is taller than the screen: the dialog stays on it
        // with its buttons in view, and the report scrolls inside.
        QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
        // A button's own position is relative to its parent widget, so its corner is mapped to the
        // form before the comparison.
        for (QPushButton *button : {form->btnClose, form->btnPrint})
            QVERIFY(form->rect().contains(QRect(button->mapTo(form, QPoint(0, 0)), button->size())));
        // On a screen tall enough for the whole report there is nothing to scroll, and the range
        // may stay at 0.
        if (form->pnlReport->height() > form->scrlReport->viewport()->height())
            QVERIFY(form->scrlReport->verticalScrollBar()->maximum() > 0);

        // The print button prints the dialog through the program's print path:
        // into the run's file, each print after the pages before it.
        const QString pdf = dir_.filePath("summary.pdf");
        reportoutput::setPdfFile(pdf);
        // Kept so that the checks after printing can show the dialog back at its old size with the
        // report in its old place.
        const QSize size = form->size();
        const QPoint report = form->pnlReport->pos();
        ui::ScriptedMessages messages;
        // The refusal is tried first, while the file does not exist yet, so that the missing file
        // shows nothing was printed.
        messages.answer(ui::Answer::No);
        QTest::mouseClick(form->btnPrint, Qt::LeftButton);
        QVERIFY(!QFile::exists(pdf));
        messages.answer(ui::Answer::Yes);
        QTest::mouseClick(form->btnPrint, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList({u"是否确认打印？"_s, u"是否确认打印？"_s}));
        const QString text = PdfText(pdf);
        for (const QString &expected : {u"车船税代收代缴报告表"_s, u"9133BUREAU"_s, u"局方名称"_s, u"20261205"_s,
                                         u"乘用车"_s, u"商用车"_s, u"应税数量(计税依据)"_s, u"减免类型"_s,
                                         u"财务负责人:"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in: "_s + text));
        QVERIFY2(!text.contains(u"关闭"_s), qPrintable(text));  // the buttons stay off the paper
        QCOMPARE(form->size(), size);
        QCOMPARE(form->pnlReport->pos(), report);
        QVERIFY(!form->pnlButtons->isHidden());
        messages.answer(ui::Answer::Yes);
        QTest::mouseClick(form->btnPrint, Qt::LeftButton);
        QCOMPARE(PdfPageCount(pdf), 2);

        // No print file and no printer: the user is asked for a PDF file;
        // cancelling it is said and prints nothing.
        reportoutput::setPdfFile(QString());
        // The variable could still name a print file, so it is removed for the dialog tests and
        // put back for the rest of the run.
        const QByteArray runFile = qgetenv("TAVIMO_PRINT_PDF");
        qunsetenv("TAVIMO_PRINT_PDF");
        // Reports no printer whatever the machine has; passing nullptr later removes this
        // replacement.
        reportoutput::setPrinterCheck([] { return false; });
        const auto fileDialog = [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); };
        messages.clear();
        messages.answer(ui::Answer::Yes);
        // The click below does not return before the modal dialog is closed, so the key press has
        // to be arranged beforehand.
        WhenModal(fileDialog, [fileDialog] { QTest::keyClick(fileDialog(), Qt::Key_Escape); });
        QTest::mouseClick(form->btnPrint, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList({u"是否确认打印？"_s, u"没有可用的打印机，打印已取消"_s}));
        const QString chosen = dir_.filePath("chosen.pdf");
        messages.clear();
        messages.answer(ui::Answer::Yes);
        WhenModal(fileDialog, [fileDialog, chosen] {
            fileDialog()->selectFile(chosen);
            // QFileDialog declares accept as protected, so the slot is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(fileDialog(), "accept");
        });
        QTest::mouseClick(form->btnPrint, Qt::LeftButton);
        reportoutput::setPrinterCheck(nullptr);
        qputenv("TAVIMO_PRINT_PDF", runFile);
        QCOMPARE(messages.texts(), QStringList({u"是否确认打印？"_s}));
        // One page, because the chosen file is a new one and not the run's file, which already
        // holds two.
        QCOMPARE(PdfPageCount(chosen), 1);
        QVERIFY2(PdfText(chosen).contains(u"车船税代收代缴报告表"_s), qPrintable(PdfText(chosen)));
        form->btnCloseClick();
        // No event loop runs here to carry out the deferred deletion, so it is sent by hand before
        // the global is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FrmCCDKDJHZ == nullptr);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestVehicleTaxUpload)
#include "tst_vehicletaxupload.moc"
