/*
 * Takes the withholding window through importing, checking, saving, querying and deleting a batch,
 * then tests the lock its heartbeat refreshes and frees. open() replaces two steps of the window:
 * AskIdentity fills in the login, and RunImport reads sheet_ instead of a workbook, so tests shape
 * a load through sheet_ and entries_ before importing. The login is still answered by a simulator,
 * from an account file written in initTestCase. init restores the tables and unit codes, and
 * cleanup closes a window left open, because the global FrmCCDKDJ is shared. Tests that read the
 * lock set it first, as init does not touch it.
 */
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "bureaulauncher.h"
#include "checkworkbook.h"
#include "clientdataset.h"
#include "datamodule.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "gbk.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "mysqlquery.h"
#include "nettaxuser.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "services.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "texthelpers.h"
#include "tfrmccdkdj.h"
#include "tfrmccdkdj_sc.h"
#include "uploadheartbeat.h"
#include "vehicletaxheartbeat.h"
#include "vehicletaxrows.h"
#include "vehicletaxsample.h"
#include "xlsxsheet.h"

using namespace Qt::StringLiterals;

namespace {

// Used twice and has to agree: as a digest in the simulator's account and in plain form by
// AskIdentity.
const QString kPassword = u"pw-9"_s;
const QString kOffice = u"33010000"_s;
const QString kOwn = u"3301000001"_s;
const QString kEnterprise = u"330100000001"_s;

QJsonObject bureauAccount(const QString &login, const QJsonArray &reply)
{
    // The digest covers the GBK bytes of the text, not UTF-8, and is written as upper-case hex.
    // Dereferencing the result of encode requires a text that GBK can express, as this one is.
    const QByteArray digest =
        QCryptographicHash::hash(*gbk::encode(kPassword), QCryptographicHash::Md5).toHex().toUpper();
    return QJsonObject{{"login", login}, {"passwordMd5", QString::fromLatin1(digest)}, {"reply", reply}};
}

// A loopback port that never answers: its listener accepts nobody and its
// one-place queue is full, so further connection requests are dropped
// unanswered, as by a host that has gone away.
class SilentPort {
public:
    // port_ is set last, so a port of 0 tells the caller that setting up the listener failed.
    SilentPort()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // The zeroed address asks for port 0, which lets the system choose a free one. getsockname
        // then writes the chosen port back into a, and the fillers connect to it.
        if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 0) != 0
            || ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            return;
        // Non-blocking, because a filler that finds the queue full would otherwise hang here, just
        // as the connection under test is meant to. The sockets stay open for the object's
        // lifetime, since closing them would give their places back.
        for (int &filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a);
        }
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort()
    {
        for (int filler : fillers_)
            ::close(filler);
        ::close(listen_);
    }
    int port() const { return port_; }

private:
    int listen_ = -1;
    int fillers_[2] = {-1, -1};
    int port_ = 0;
};

}  // namespace

// The vehicle-tax withholding window offscreen: import with the identity
// check, the check-result workbook, the one-transaction save, delete and
// query of a batch, and the lock its heartbeat keeps.
class TestVehicleTaxWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    QTemporaryDir dir_;
    BureauLauncher bureau_;
    // Not owned: the window goes away after closing, and closeForm then clears this pointer. Tests
    // that use the registered opener leave it null and work through FrmCCDKDJ.
    TFrmCCDKDJ *form_ = nullptr;
    // Lets a test show that a refused import stopped before the login was asked for.
    int identityAsked_ = 0;
    QList<QStringList> sheet_;
    QStringList entries_;  // replaces the checks' entries when not empty
    QStringList opened_;

    QString lockValue() { return db_->value(u"select BLZ from bm_xtqxkz where MKBM=700 and BLBM='sc_qxkz'"_s); }
    // The condition is pasted into the statement as it stands; the default 1=1 counts the whole
    // table.
    int rows(const QString &where = u"1=1"_s) { return db_->value(u"select count(*) from zs_ccdkdj where "_s + where).toInt(); }

    // Makes the window directly, past the registered opener and the lock which that one claims.
    TFrmCCDKDJ *open()
    {
        form_ = new TFrmCCDKDJ;
        FrmCCDKDJ = form_;
        // Returning true stands for a user who confirmed the login. Name and password match the
        // account written in initTestCase, so the simulator accepts them.
        form_->AskIdentity = [this] {
            ++identityAsked_;
            NetTaxLoginName = u"unit"_s;
            NetTaxPassword = kPassword;
            CarrierLine = u"TC"_s;
            return true;
        };
        // The rows are converted and checked by the program's own function with lookups from the
        // database; just the cells come from sheet_. The server's date and time and the operator
        // identify the batch, so tests cannot know its key beforehand.
        form_->RunImport = [this](TClientDataSet &target) {
            VehicleTaxBatch batch{GetServerDate(), OperatorId, GetServerTimeMs()};
            TMySQLQuery q(&DM->mysqlsrvrSelect);
            AppendVehicleTaxRows(sheet_, batch, LoadVehicleTaxLookups(q), target, ImportErrorList);
            // Put in after the real checks, so a test can mark chosen cells as faulty while the
            // rows themselves are valid.
            if (!entries_.isEmpty())
                ImportErrorList = entries_;
            return true;
        };
        return form_;
    }
    void closeForm()
    {
        // Goes through the global rather than form_, so it also closes windows made by the opener.
        // The deferred deletion is sent by hand because no event loop runs between the steps, and
        // the check then shows that the global was cleared with the window.
        if (FrmCCDKDJ)
            FrmCCDKDJ->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FrmCCDKDJ == nullptr);
        form_ = nullptr;
    }
    // Reads form_, so open() must have run. Comparing the whole list also checks the disabled
    // buttons, which are the captions left out.
    QStringList enabledButtons() const
    {
        QStringList names;
        for (QPushButton *b : {form_->btnExit, form_->btnImport, form_->btnSave, form_->btnCancel, form_->btnUpload,
                               form_->btnSummary, form_->btnDelete, form_->BtnRst})
            if (b->isEnabled())
                names << b->text();
        return names;
    }
    // init calls this before each test because some tests change the stored codes.
    void setUnit(const QString &office, const QString &own, const QString &enterprise)
    {
        QVERIFY(SetSysParam(u"100"_s, u"swjbm"_s, office));
        QVERIFY(SetSysParam(u"100"_s, u"bdwdsbm"_s, own));
        QVERIFY(SetSysParam(u"100"_s, u"dyqynm"_s, enterprise));
    }
    void insertBatch(const QString &czrq, const QString &sbh, int csbj, int count = 1)
    {
        // XH counts from 1 and also forms the policy number, P1, P2 and so on. The unit codes are
        // the ones init stores, so the window regards the batch as its own.
        for (int xh = 1; xh <= count; ++xh)
            db_->exec(u"insert into zs_ccdkdj (CZRQ,CZYBM,SBH,XH,NSRMC,CCLXBM,SSQSRQ,SSZZRQ,BXDH,BXBLRQ,CSBJ,QYID,QYNM,"
                      "SWJBM) values (%1,101,%2,%3,'张三',251,20250101,20250331,'P%3',20240115,%4,'%5','%6',%7)"_s
                          .arg(czrq, sbh)
                          .arg(xh)
                          .arg(csbj)
                          .arg(kOwn, kEnterprise, kOffice));
    }
    static QList<QStringList> validSheet(int count)
    {
        QList<QStringList> sheet;
        for (int n = 1; n <= count; ++n)
            sheet << ValidVehicleTaxRow(n);
        return sheet;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        InitProgramDir(programDir_.path());
        qputenv("TAVIMO_PERIGATE_INI", dir_.filePath("perigate.ini").toLocal8Bit());
        qputenv("TAVIMO_REGISTRY_DIR", dir_.filePath("registry").toLocal8Bit());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        OperatorId = u"101"_s;
        QVERIFY(QDir().mkpath(ProgramDir + "tuxedo"));
        db_->exec(u"delete from bm_xtqxkz where MKBM=700 and BLBM in ('dbz_czrq','sc_qxkz');"
                  "insert into bm_xtqxkz (MKBM,BLBM,BLM,BLZ) values (700,'dbz_czrq','c','0'),(700,'sc_qxkz','l','0')"_s);
        // Certificate type 10 and the item name 乘用车 turn up again in the expected saved rows and
        // in the check workbook, so these entries and the sample rows have to fit together.
        db_->exec(u"DELETE FROM bm_zjlx; DELETE FROM bm_zspm WHERE ZSPMBM BETWEEN 1116000 AND 1117000;"
                  "INSERT INTO bm_zjlx (ZJLXBM, ZJLX, QYBJ) VALUES (1, '组织机构代码', 1), (10, '身份证', 1);"
                  "INSERT INTO bm_zspm (ZSPMBM, ZSPM, SL, NSQXBM, YSJCBM, SZBM, QYBJ) VALUES "
                  "(1116102, '乘用车', 360, 1, 1, 1, 1)"_s);

        const QString fixtures = dir_.filePath("fixtures");
        QVERIFY(QDir().mkpath(fixtures));
        QFile file(QDir(fixtures).filePath("accounts.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The reply lists office, name, an empty field, own code and enterprise code. The identity
        // tests set the unit's stored codes against the first, fourth and fifth of these.
        file.write(QJsonDocument(QJsonObject{
                                     {"accounts", QJsonArray{bureauAccount(u"unit"_s, {kOffice, u"演示"_s, u""_s, kOwn,
                                                                                       kEnterprise})}}})
                       .toJson());
        // Closing writes out the buffered text, so the file is complete before the simulator
        // starts with it.
        file.close();
        QVERIFY2(bureau_.start({"--fixtures", fixtures}), qPrintable(bureau_.errorString()));
        TIniFile ini(dir_.filePath("perigate.ini"));
        // The address is known once the simulator runs. Each of the three entries points at it, so
        // the choice of carrier line does not matter.
        QVERIFY(ini.WriteString("perigate", "TC", bureau_.address()));
        QVERIFY(ini.WriteString("perigate", "CNC", bureau_.address()));
        QVERIFY(ini.WriteString("perigate", "Default", bureau_.address()));
        RegisterVehicleTaxWindow();
        // Notes the path and reports success, so that no outside program is started for a
        // workbook.
        SetDocumentOpener([this](const QString &path) {
            opened_ << path;
            return true;
        });
    }
    void init()
    {
        // failedSaveLeavesNoRow leaves its trigger behind for this line to drop; otherwise a later
        // load with a row 7 would fail as well.
        db_->exec(u"delete from zs_ccdkdj; delete from bdc_sjsc_temp; drop trigger if exists fail_row"_s);
        setUnit(kOffice, kOwn, kEnterprise);
        identityAsked_ = 0;
        sheet_ = validSheet(2);
        entries_.clear();
        opened_.clear();
    }
    void cleanup()
    {
        // Also runs after a failed test. A window left open would keep FrmCCDKDJ set, which
        // twoWorkstations expects to be null at first.
        if (FrmCCDKDJ)
            closeForm();
    }

    void importRefusedWhileTheUnitHasAnUnsentBatch()
    {
        // Stored before the window opens, so the window has to find the unsent batch by itself and
        // choose its buttons accordingly.
        insertBatch(u"20261201"_s, u"101010123"_s, 2);
        ui::ScriptedMessages messages;
        open();
        QCOMPARE(enabledButtons(), QStringList({u"退出"_s, u"上传"_s, u"汇总"_s, u"删除"_s}));
        QCOMPARE(form_->lblState->text(), u"未上传"_s);
        // The import button is disabled here. Calling the slot directly shows that the import has
        // a check of its own, made before the login is asked for.
        form_->btnImportClick();
        QCOMPARE(messages.texts(), QStringList{u"先上传数据！再做导人操作！"_s});
        QCOMPARE(identityAsked_, 0);
    }

    // Faulty cells come out red in the workbook; the load cannot be saved.
    void faultyLoadExportsTheCheckWorkbook()
    {
        sheet_ = validSheet(4);
        // An entry is the row number, a bar, and columns counted from 0, each closed by a tilde.
        // Row 1 with columns 3, 4 and 5 becomes D2, E2 and F2, since the heading takes the first
        // sheet row. Column 7 given twice marks H3 once, and an entry without columns marks
        // nothing.
        entries_ = {u"1|3~4~5~"_s, u"2|7~7~"_s, u"3|"_s};  // no entry for row 4
        ui::ScriptedMessages messages;
        open();
        form_->BtnRstClick();  // no workbook yet
        QVERIFY(opened_.isEmpty());
        // Accepts the export. The second box just reports that it is done and gets no scripted
        // answer.
        messages.answer(ui::Answer::Ok);
        form_->btnImportClick();
        QCOMPARE(messages.shown().size(), 2);
        QCOMPARE(messages.shown().at(0).caption, u"询问"_s);
        QCOMPARE(messages.shown().at(0).text, u"导入车船税存在格式错误，是否导出？"_s);
        QCOMPARE(messages.shown().at(1).caption, u"系统提示"_s);
        QCOMPARE(messages.shown().at(1).text, u"数据导出完毕！"_s);
        QVERIFY(form_->CheckWorkbookName.startsWith(u"车船税校验结果"_s));
        QVERIFY(form_->CheckWorkbookName.endsWith(u".xlsx"_s));
        // Save stays enabled even after a faulty load; the refusal comes from the save itself, as
        // shown further down.
        QCOMPARE(enabledButtons(), QStringList({u"退出"_s, u"保存"_s, u"取消"_s, u"查看校验结果"_s}));

        const QString path = form_->CheckWorkbookPath();
        const XlsxSheet sheet = ReadXlsxSheet(path);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.value(u"A1"_s), u"序号"_s);
        QCOMPARE(sheet.value(u"AE1"_s), u"滞纳金"_s);
        // Fills are written as alpha, red, green and blue, so FF0000FF is a solid blue heading and
        // the FFFF0000 looked for below is solid red.
        QCOMPARE(sheet.fills.value(u"A1"_s), u"FF0000FF"_s);
        QCOMPARE(sheet.fills.value(u"AE1"_s), u"FF0000FF"_s);
        // The format @ marks text, which keeps long digit strings and leading zeros as they were
        // entered.
        for (int column : {2, 5, 25})
            QCOMPARE(sheet.columnFormats.value(column), u"@"_s);
        QCOMPARE(sheet.formats.value(u"B2"_s), u"@"_s);
        QCOMPARE(sheet.value(u"B2"_s), u"PDAA2025001"_s);
        QCOMPARE(sheet.value(u"L2"_s), u"乘用车"_s);
        QStringList red;
        for (auto it = sheet.fills.cbegin(); it != sheet.fills.cend(); ++it)
            if (it.value() == u"FFFF0000")
                red << it.key();
        red.sort();
        QCOMPARE(red, QStringList({u"D2"_s, u"E2"_s, u"F2"_s, u"H3"_s}));

        form_->BtnRstClick();
        QCOMPARE(opened_, QStringList{path});

        // correcting a cell in the grid does not make the load savable
        messages.clear();
        QVERIFY(form_->DBGrid1->model()->setData(form_->DBGrid1->model()->index(0, 3), 10));
        form_->btnSaveClick();
        QCOMPARE(messages.texts(), QStringList{u"导入信息有误不能保存！"_s});
        QCOMPARE(rows(), 0);
        QFile::remove(path);
    }

    // Follows a faultless load through the save and on to the window, which must then show the new
    // batch as unsent.
    void cleanLoadSavesOneBatch()
    {
        ui::ScriptedMessages messages;
        open();
        form_->btnImportClick();
        QCOMPARE(messages.texts(), QStringList{u"导入车船税数据校验通过,可以保存！"_s});
        QCOMPARE(enabledButtons(), QStringList({u"退出"_s, u"保存"_s, u"取消"_s}));
        // the operator clears the certificate type of the second row
        QVERIFY(form_->DBGrid1->model()->setData(form_->DBGrid1->model()->index(1, 3), 0));
        messages.clear();
        messages.answer(ui::Answer::Yes);
        form_->btnSaveClick();
        QCOMPARE(messages.texts(), QStringList({u"是否确认保存数据？"_s, u"保存成功！"_s}));
        QCOMPARE(rows(u"CSBJ=2 and QYID='%1' and QYNM='%2' and SWJBM=%3"_s.arg(kOwn, kEnterprise, kOffice)), 2);
        // Optional cells left empty have to arrive as null. The same goes for the certificate type
        // that was set to 0 in the second row.
        QCOMPARE(rows(u"YHXMBM is null and JMSPZH is null and SPH is null"_s), 2);
        // group_concat skips nulls, so without coalesce the answer would be a bare 10 and the
        // second row would go unnoticed.
        QCOMPARE(db_->value(u"select group_concat(coalesce(ZJBM,'null') order by XH) from zs_ccdkdj"_s), u"10,null"_s);
        QCOMPARE(form_->lblState->text(), u"未上传"_s);
        QCOMPARE(form_->lblCode->text(), u"地税编码:"_s + kOwn);
        QVERIFY(form_->lblState->isVisibleTo(form_));
        // The window has moved to the new batch by itself. Its key comes from the server's clock,
        // so the expected texts are read from the table.
        QCOMPARE(form_->cmbDate->currentText(), db_->value(u"select CZRQ from zs_ccdkdj limit 1"_s));
        QCOMPARE(form_->cmbTime->currentText(), db_->value(u"select SBH from zs_ccdkdj limit 1"_s));
        QCOMPARE(enabledButtons(), QStringList({u"退出"_s, u"上传"_s, u"汇总"_s, u"删除"_s}));
    }

    // A unit without a tax office code (a new unit's settings hold it empty):
    // its batch is stored under office 0 and found again by the window after
    // the save, after reopening it, and by its delete.
    void batchWithoutOfficeFoundAgain()
    {
        ui::ScriptedMessages messages;
        open()->show();
        QTest::mouseClick(form_->btnImport, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{u"导入车船税数据校验通过,可以保存！"_s});
        // Emptied after the import and before the save: the identity check during the import needs
        // the office, and the save is what must cope without it.
        db_->exec(u"update bm_xtqxkz set BLZ='' where MKBM=100 and BLBM='swjbm'"_s);
        form_->Unit.SWJBM = GetSysParam(100, u"swjbm"_s);  // the bureau's reply always names an office
        QCOMPARE(form_->Unit.SWJBM, QString());
        messages.clear();
        messages.answer(ui::Answer::Yes);
        QTest::mouseClick(form_->btnSave, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList({u"是否确认保存数据？"_s, u"保存成功！"_s}));
        QCOMPARE(db_->value(u"select group_concat(ifnull(SWJBM,'null')) from zs_ccdkdj"_s), u"0,0"_s);
        // Shows that the reading side turns the empty office into 0 as well; a search for the
        // empty text would not find the rows just stored.
        QCOMPARE(form_->Rows.RecordCount(), 2);
        QCOMPARE(form_->lblState->text(), u"未上传"_s);

        closeForm();
        open()->show();
        QCOMPARE(form_->Unit.SWJBM, QString());
        QCOMPARE(form_->Rows.RecordCount(), 2);
        QCOMPARE(enabledButtons(), QStringList({u"退出"_s, u"上传"_s, u"汇总"_s, u"删除"_s}));
        messages.clear();
        QTest::mouseClick(form_->btnDelete, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{u"删除数据成功"_s});
        QCOMPARE(rows(), 0);
    }

    // Rows 1 to 6 pass the trigger and row 7 is refused. An empty table afterwards shows that the
    // rows already inserted were taken back with it.
    void failedSaveLeavesNoRow()
    {
        sheet_ = validSheet(10);
        db_->exec(u"create trigger fail_row before insert on zs_ccdkdj for each row "
                  "if NEW.XH = 7 then signal sqlstate '45000' set message_text = 'refused'; end if"_s);
        ui::ScriptedMessages messages;
        open();
        form_->btnImportClick();
        messages.clear();
        messages.answer(ui::Answer::Yes);
        form_->btnSaveClick();
        QCOMPARE(messages.texts(), QStringList({u"是否确认保存数据？"_s, u"保存失败！"_s}));
        QCOMPARE(rows(), 0);
        QCOMPARE(enabledButtons(), QStringList({u"退出"_s, u"删除"_s}));
        // The progress panel has to be hidden on the failing path too, not just after a finished
        // save.
        QVERIFY(!form_->pnlProgress->isVisibleTo(form_));
    }

    // Cancel asks first. After No the two rows stay in the grid, yet save and cancel are disabled
    // and import is open again; after Yes the rows are gone.
    void cancelDropsTheLoad()
    {
        ui::ScriptedMessages messages;
        open();
        form_->btnImportClick();
        messages.answer(ui::Answer::No);
        form_->btnCancelClick();
        QCOMPARE(form_->Rows.RecordCount(), 2);
        QCOMPARE(enabledButtons(), QStringList({u"退出"_s, u"导入"_s}));
        form_->btnImportClick();
        messages.answer(ui::Answer::Yes);
        form_->btnCancelClick();
        QCOMPARE(form_->Rows.RecordCount(), 0);
    }

    // Keeps a sent batch of two rows beside an unsent one of three. The window opens on the unsent
    // batch, hence the count of 3, and the sent one is reached by a query.
    void deleteAndQuery()
    {
        insertBatch(u"20261201"_s, u"101010123"_s, 0, 2);
        insertBatch(u"20261202"_s, u"90000001"_s, 2, 3);
        ui::ScriptedMessages messages;
        open();
        QCOMPARE(form_->Rows.RecordCount(), 3);

        form_->cmbDate->setEditText(u"20261201"_s);
        // Called by hand, because setting the text moves no focus. It fills the time box with the
        // batches of that date, here one.
        form_->cmbDateExit();
        QCOMPARE(form_->cmbTime->count(), 1);
        form_->cmbTime->setEditText(u"101010123"_s);
        form_->btnQueryClick();
        QCOMPARE(form_->lblState->text(), u"已上传"_s);
        QVERIFY(form_->btnSummary->isEnabled());
        form_->btnDeleteClick();
        QCOMPARE(messages.texts(), QStringList{u"数据已经申报不允许删除！"_s});

        // the pending batch while its rows stand staged for the bureau
        form_->cmbDate->setEditText(u"20261202"_s);
        form_->cmbTime->setEditText(u"90000001"_s);
        form_->btnQueryClick();
        QCOMPARE(form_->lblState->text(), u"未上传"_s);
        // Staged rows under 800101 are what a broken-off upload leaves behind. The bureau may
        // already hold the batch, so the delete has to refuse while they stand.
        db_->exec(u"insert into bdc_sjsc_temp (zd1, zd2, zd3) values ('800101', '1', 'P1')"_s);
        messages.clear();
        form_->btnDeleteClick();
        QCOMPARE(messages.texts(), QStringList{u"该批数据可能存在单边帐请先增量下载后删除！"_s});
        QCOMPARE(rows(u"CZRQ=20261202"_s), 3);

        db_->exec(u"delete from bdc_sjsc_temp"_s);
        messages.clear();
        form_->btnDeleteClick();
        QCOMPARE(messages.texts(), QStringList{u"删除数据成功"_s});
        // Exactly the queried batch has to go, and the two sent rows stay. With no unsent batch
        // left, import is open again.
        QCOMPARE(rows(u"CZRQ=20261202"_s), 0);
        QCOMPARE(rows(u"CZRQ=20261201"_s), 2);
        QCOMPARE(enabledButtons(), QStringList({u"退出"_s, u"导入"_s}));
    }

    void identity_data()
    {
        // held is what the unit has stored before the login. Zeros are filled in from the reply,
        // equal codes pass, and a differing code is refused with its own message.
        QTest::addColumn<QStringList>("held");  // office, own, enterprise
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("controlCodeRewritten");
        QTest::newRow("no codes yet") << QStringList{u"0"_s, u"0"_s, u"0"_s} << u"00000010"_s << QString() << true;
        QTest::newRow("same codes, registration unit too")
            << QStringList{kOffice, kOwn, kEnterprise} << u"01000010"_s << QString() << false;
        QTest::newRow("other office") << QStringList{u"33020000"_s, kOwn, kEnterprise} << u"00000010"_s
                                      << u"验证失败！税务局编码不符"_s << false;
        QTest::newRow("other own code") << QStringList{kOffice, u"3301000002"_s, kEnterprise} << u"00000010"_s
                                        << u"验证失败！企业编码不符"_s << false;
    }
    void identity()
    {
        QFETCH(QStringList, held);
        QFETCH(QString, flags);
        QFETCH(QString, refusal);
        QFETCH(bool, controlCodeRewritten);
        setUnit(held.at(0), held.at(1), held.at(2));
        QVERIFY(SetSysParam(u"100"_s, u"dwsx"_s, flags));
        // A known old value: any change shows that the control code was rewritten, without the
        // test having to know the new one.
        QVERIFY(SetSysParamPlain(700, u"dbz_czrq"_s, u"20200101000000000"_s));
        ui::ScriptedMessages messages;
        open();
        // Replaces the import set up by open(). Returning false ends the run right after the
        // identity check, so the recorded messages come from that check alone.
        form_->RunImport = [](TClientDataSet &) { return false; };
        form_->btnImportClick();
        QCOMPARE(messages.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        // A refusal must leave the stored codes as they were, and a success must leave the codes
        // of the reply.
        const QStringList expected = refusal.isEmpty() ? QStringList{kOffice, kOwn, kEnterprise} : held;
        QCOMPARE(QStringList({GetSysParam(100, u"swjbm"_s), GetSysParam(100, u"bdwdsbm"_s),
                              GetSysParam(100, u"dyqynm"_s)}),
                 expected);
        QCOMPARE(GetSysParamPlain(700, u"dbz_czrq"_s) != u"20200101000000000", controlCodeRewritten);
    }

    // The opener claims the lock; the heartbeat keeps only its own claim.
    void twoWorkstations()
    {
        SetSysParamPlain(700, u"sc_qxkz"_s, u"0"_s);
        // When the right is refused, the opener has to return null and leave no window behind.
        RegisteredExchangeServices().AcquireOperatingRight = [] { return false; };
        QVERIFY(!FindFormOpener(u"TFrmCCDKDJ"_s)->create(nullptr));
        QVERIFY(!FrmCCDKDJ);
        RegisteredExchangeServices().AcquireOperatingRight = [] {
            QString holder;
            return GetUploadRight(holder, 1);
        };
        QWidget *a = FindFormOpener(u"TFrmCCDKDJ"_s)->create(nullptr);
        QVERIFY(a && FrmCCDKDJ == a && FrmCCDKDJ->Thread && FrmCCDKDJ->Thread->isRunning());
        const QString claim = lockValue();
        QVERIFY(claim.startsWith(u"101|"_s + GetLocalIP() + u'|'));

        // another operator's claim meets A's lock
        OperatorId = u"202"_s;
        QString holder;
        // On refusal holder receives the value in force, from which the refused operator can be
        // told who holds the lock.
        QVERIFY(!GetUploadRight(holder, 1));
        QCOMPARE(holder, claim);
        OperatorId = u"101"_s;

        // B holds the lock (A's went stale): A's close leaves it alone
        const QString other = u"202|10.9.9.9|20261217|101010123|1"_s;
        // Writing the other claim directly stands in for a takeover, so the test need not wait
        // until the lock is stale.
        SetSysParamPlain(700, u"sc_qxkz"_s, other);
        closeForm();
        QCOMPARE(lockValue(), other);
        RegisteredExchangeServices().AcquireOperatingRight = AcquireOperatingRight;
    }
    // The relay upload window opened and closed beside the withholding window
    // of the same workstation leaves that window's lock held.
    void relayBesideWithholdingKeepsTheLock()
    {
        SetSysParamPlain(700, u"sc_qxkz"_s, u"0"_s);
        RegisteredExchangeServices().AcquireOperatingRight = [] {
            QString holder;
            return GetUploadRight(holder, 1);
        };
        // The service table outlives the test. The guard puts the program's function back even
        // when a failed check leaves the function early.
        auto restore = qScopeGuard([] { RegisteredExchangeServices().AcquireOperatingRight = AcquireOperatingRight; });
        QVERIFY(FindFormOpener(u"TFrmCCDKDJ"_s)->create(nullptr));
        const QString own = u"101|"_s + GetLocalIP() + u'|';
        QVERIFY(lockValue().startsWith(own));
        {
            // The block destroys the relay window before the lock is read, because a release on
            // its closing is what could take the lock away.
            TFrmCCDKDJ_SC relay;
            // init has emptied the batch table, so this upload has nothing to send.
            QTest::mouseClick(relay.btnUpload, Qt::LeftButton);
        }
        QVERIFY2(lockValue().startsWith(own), qPrintable(lockValue()));
        closeForm();
        QCOMPARE(lockValue(), u"0"_s);
    }

    // The database host stops answering (connection requests dropped, not
    // refused): stopping the heartbeat, as closing its window does, comes
    // back within its bound instead of minutes, the lock left to go stale.
    void closingWhenTheHostDoesNotAnswer()
    {
        SilentPort silent;
        QVERIFY(silent.port() > 0);
        TMySQLServer gone;
        gone.Host = u"127.0.0.1"_s;
        gone.Port = silent.port();
        // Takes the program's own connection options, so the heartbeat meets the same connect
        // timeout as in real use. The check below makes sure it is the long one, without which a
        // quick stop would prove nothing.
        gone.Options = DM->mysqlsrvrxc.Options;
        QCOMPARE(gone.Options.connectTimeout, 220);
        // Declared before the heartbeat, like the server object, so that both outlive the thread
        // that uses them.
        ManualResetEvent stop;
        TGXSCZT beat(stop, &gone);
        beat.start();
        // Gives the thread time to start before it is told to stop.
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        beat.StopAndWait();
        // Three times the bound leaves room for a slow machine while staying far below the connect
        // timeout.
        QVERIFY2(clock.elapsed() < 3 * TGXSCZT::kReleaseBoundMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!beat.Released());
        QCOMPARE(beat.Refreshes(), 0);
    }

    // Shows that the two writes and the one release belong to stopping: the count is still 0 after
    // a second and reaches 2 within StopAndWait.
    void closingAfterOneSecondWritesTwiceThenFrees()
    {
        QString holder;
        SetSysParamPlain(700, u"sc_qxkz"_s, u"0"_s);
        QVERIFY(GetUploadRight(holder, 1));
        ManualResetEvent stop;
        TGXSCZTCC beat(stop);
        beat.start();
        QTest::qWait(1000);
        QCOMPARE(beat.Refreshes(), 0);  // the first beat is 20 s away
        // After a successful claim holder carries the stored value, so equality shows that the
        // lock has not been rewritten so far.
        QCOMPARE(lockValue(), holder);
        beat.StopAndWait();
        QCOMPARE(beat.Refreshes(), 2);
        QCOMPARE(beat.ReleaseAttempts(), 1);
        QCOMPARE(lockValue(), u"0"_s);
    }
};

// The application object comes first because widgets need one, and being declared before the test
// object it is also destroyed after it.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestVehicleTaxWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_vehicletaxwindow.moc"
