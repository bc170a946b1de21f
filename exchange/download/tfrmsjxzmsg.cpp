/*
 * Runs a download from the window's button to its final log line. btnxzClick renews the exchange
 * connection, calls download(), then rolls back whatever transaction was left open. download()
 * goes through identity, backup, connection, permission (with a repair of the last upload where
 * needed), waiting registrations, staging tables and unit kind, and then hands a task batch to
 * RunTasks. The steps share DM's exchange query, DownloadBatch, the global UnitKind and
 * DownloadIdle, which refuses closing while AddLog lets window events through. The free functions
 * at the end create the window for the menu, first use and the mapping download.
 */
#include "tfrmsjxzmsg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "datamodule.h"
#include "declarationapply.h"
#include "declarationservices.h"
#include "downloadapply.h"
#include "downloadrunner.h"
#include "downloads.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "mysqlquery.h"
#include "servertime.h"
#include "summaryuploadservices.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "tfrmaddqy_auot.h"
#include "tfrmdjxxsc.h"
#include "tfrmxxjh.h"
#include "ui_tfrmsjxzmsg.h"
#include "uploadheartbeat.h"
#include "uploadsteps.h"
#include "uploadwriteback.h"

TFrmsjxzmsg *Frmsjxzmsg = nullptr;

namespace {

const QString kServerRequests = QStringLiteral("1336411");

// The text may hold several statements separated by semicolons, as the transaction switches do.
// Errors are left to the caller.
void runSql(TMySQLQuery &query, const QString &sql)
{
    query.Close();
    query.SetSQL(sql);
    query.ExecSQL();
}

// Besides undoing open work this puts autocommit back to 1, so the shared connection does not
// carry a half-open transaction into later use.
void rollbackQuietly(TMySQLQuery &query)
{
    try {
        runSql(query, QStringLiteral("rollback;set autocommit=1;"));
    } catch (const std::exception &) {
        // A lost connection has rolled back on the server already.
    }
}

// The exchange connection may have been lost since the last download (a
// killed connection, a restarted server): it is made again before use.
void ensureExchangeConnection()
{
    try {
        // A query of its own, so the probe leaves the shared exchange query untouched.
        TMySQLQuery probe(&DM->mysqlsrvrscxz);
        probe.SetSQL(QStringLiteral("select 1"));
        probe.Open();
        return;
    } catch (const std::exception &) {
    }
    // Reached only when the probe failed. An error from here is not caught, so btnxzClick logs it
    // as the download's failure.
    ConnectServer(DM->mysqlsrvrscxz);
}

QString serverTimeText() { return GetServerNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

}  // namespace

TFrmsjxzmsg::TFrmsjxzmsg(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmsjxzmsg)
{
    ui->setupUi(this);
    // close() therefore frees the object: callers must read results such as DownloadSucceeded
    // before closing.
    setAttribute(Qt::WA_DeleteOnClose);
    btnxz = ui->btnxz;
    grp2 = ui->grp2;
    chkqbxz = ui->chkqbxz;
    chkjcxz = ui->chkjcxz;
    chkzlxz = ui->chkzlxz;
    GaugeUpDownData = ui->GaugeUpDownData;
    Memo1 = ui->Memo1;
    // The boxes use clicked, which setChecked does not emit. tickOnly can change all three without
    // running these handlers again, and code that ticks a box has to call the handler itself.
    connect(btnxz, &QPushButton::clicked, this, &TFrmsjxzmsg::btnxzClick);
    connect(chkqbxz, &QCheckBox::clicked, this, &TFrmsjxzmsg::chkqbxzClick);
    connect(chkjcxz, &QCheckBox::clicked, this, &TFrmsjxzmsg::chkjcxzClick);
    connect(chkzlxz, &QCheckBox::clicked, this, &TFrmsjxzmsg::chkzlxzClick);

    // The dialog is created once and kept in its global; VerifyUser is set again before each
    // showing.
    IdentityDialog = [] {
        if (!frmXXJH)
            frmXXJH = new TfrmXXJH();
        frmXXJH->VerifyUser = true;
        return frmXXJH->exec() == QDialog::Accepted;
    };
    SetDownloadLogSink([this](const QString &text) { AddLog(text); });
}

TFrmsjxzmsg::~TFrmsjxzmsg()
{
    if (Thread) {  // a window freed without its close
        Thread->StopAndWait();
        delete Thread;
        Thread = nullptr;
    }
    // Both sinks hold lambdas that capture this window, so they must be emptied before it is gone.
    SetDownloadLogSink({});
    SetDownloadProgressSink({});
    // The global may already point to a newer window, which must stay registered.
    if (Frmsjxzmsg == this)
        Frmsjxzmsg = nullptr;
    delete ui;
}

void TFrmsjxzmsg::StartHeartbeat()
{
    if (Thread)
        return;
    // A manual-reset event stays signalled until reset, so a stop left from before would reach the
    // new thread at once.
    DownloadStopEvent.ResetEvent();
    Thread = new TGXSCZT(DownloadStopEvent);
    Thread->start();
}

void TFrmsjxzmsg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmsjxzmsg::FormShow()
{
    // Each showing puts the tick back on the incremental download, so code choosing another kind
    // must do it after show().
    tickOnly(chkzlxz);
    chkqbxz->setEnabled(OperatorId == SystemOperatorCode());
}

// Keeps at most one box ticked, which DownloadKind relies on.
void TFrmsjxzmsg::tickOnly(QCheckBox *box)
{
    for (QCheckBox *b : {chkqbxz, chkjcxz, chkzlxz})
        b->setChecked(b == box);
}

// Ticking a box unticks the two others; unticking changes nothing else.
void TFrmsjxzmsg::chkqbxzClick()
{
    if (chkqbxz->isChecked())
        tickOnly(chkqbxz);
}

void TFrmsjxzmsg::chkjcxzClick()
{
    if (chkjcxz->isChecked())
        tickOnly(chkjcxz);
}

void TFrmsjxzmsg::chkzlxzClick()
{
    if (chkzlxz->isChecked())
        tickOnly(chkzlxz);
}

// The number is also passed on as text for the mode of RunTasks, so the values must stay in step
// with the modes there.
int TFrmsjxzmsg::DownloadKind() const
{
    if (chkzlxz->isChecked())
        return 2;
    if (chkjcxz->isChecked())
        return 1;
    if (chkqbxz->isChecked())
        return 0;
    return -1;
}

void TFrmsjxzmsg::AddLog(const QString &text)
{
    Memo1->appendPlainText(text);
    Memo1->repaint();
    // The download runs in the window's own thread, so the log would not be drawn without this. It
    // also lets clicks and close requests in, which is why the controls are disabled and
    // DownloadIdle is checked.
    QCoreApplication::processEvents();
}

bool TFrmsjxzmsg::FormCloseQuery()
{
    // The running download still uses this object, so it must not be freed yet.
    if (!DownloadIdle)
        return false;
    if (Thread) {
        Thread->StopAndWait();
        delete Thread;
        // Cleared so that the destructor, which follows the close, does not stop and delete the
        // thread a second time.
        Thread = nullptr;
    }
    return true;
}

void TFrmsjxzmsg::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The base closeEvent is not called: it would go to reject(), which leads back to close().
    event->accept();
}

// Escape arrives here. Going through close() gives it the same refusal and the same stop of the
// heartbeat as the window's close button.
void TFrmsjxzmsg::reject()
{
    if (DownloadIdle)
        close();
}

// Updates the stored date, or inserts the row the first time. The next full download reads this
// value to decide whether it must ask for a backup and a confirmation.
bool TFrmsjxzmsg::SaveIncrementalDate(TMySQLQuery &query)
{
    const QString today = GetServerDate();
    query.Close();
    query.SetSQL(QStringLiteral(" select * from bm_xtqxkz where  MKBM = 700   and BLBM = 'xz_zlxzrq' "));
    query.Open();
    const bool found = !query.IsEmpty();
    query.Close();
    if (found)
        query.SetSQL(QStringLiteral("Update bm_xtqxkz  set  BLZ =:BLZ  where MKBM = 700   and BLBM = 'xz_zlxzrq' "));
    else
        query.SetSQL(QStringLiteral("INSERT INTO bm_xtqxkz(MKBM,BLBM,BLM,BLZ,YXXGBJ,QYBJ) "
                                    "Values(700,'xz_zlxzrq','最新增量下载日期',:BLZ,1,1)"));
    query.SetParam(QStringLiteral("BLZ"), today);
    query.ExecSQL();
    return true;
}

void TFrmsjxzmsg::btnxzClick()
{
    DownloadBatch.clear();
    // Checked before the controls are disabled, so this return has nothing to restore.
    if (DownloadKind() < 0) {
        ShowInfo(QStringLiteral("请先选择下载类型！"));
        return;
    }
    grp2->setEnabled(false);
    btnxz->setEnabled(false);
    TMySQLQuery &query = DM->mysqlqryscxz;
    End end = End::Stopped;
    try {
        ensureExchangeConnection();
        end = download();
    } catch (const std::exception &e) {
        rollbackQuietly(query);
        AddLog(QStringLiteral("下载数据失败！原因是：") + DownloadErrorText(e));
        // An exception counts as Done so that the controls come back and the user can try again or
        // choose another kind.
        end = End::Done;
    }
    // Needed on the early ends too: a refused permission, for example, returns with the
    // transaction begun in download() still open. Work already committed is not affected.
    rollbackQuietly(query);
    SetDownloadProgressSink({});
    // After Stopped the kind boxes stay disabled here; the branch that stopped has already decided
    // about the button.
    if (end == End::Done) {
        btnxz->setEnabled(true);
        grp2->setEnabled(true);
    }
    DownloadIdle = true;
}

// The steps of "下载" after the kind was chosen. Done: the download ran to
// its end (the controls come back); Stopped: it ended early, "下载" enabled
// only where that end says so.
TFrmsjxzmsg::End TFrmsjxzmsg::download()
{
    TMySQLQuery &query = DM->mysqlqryscxz;
    // Enables just the button, so a retry after such an end keeps the kind that was ticked.
    const auto stop = [this](bool enable) {
        if (enable)
            btnxz->setEnabled(true);
        DownloadIdle = true;
        return End::Stopped;
    };
    // A missing dialog function counts as a refusal. Both controls are restored here because
    // btnxzClick does not do it for Stopped.
    if (VerifyIdentity && !(IdentityDialog && IdentityDialog())) {
        btnxz->setEnabled(true);
        grp2->setEnabled(true);
        return End::Stopped;
    }
    const int kind = DownloadKind();
    // From here on closing is refused until stop() or btnxzClick sets it back.
    DownloadIdle = false;

    if (kind == 0) {
        const QString last = GetSysParamPlain(700, QStringLiteral("xz_zlxzrq")).trimmed();
        // No stored date, or 0, means there is no earlier full or incremental download on record,
        // so neither the backup nor the confirmation is asked for.
        if (!last.isEmpty() && last != QLatin1String("0")) {
            if (GetSysParam(100, QStringLiteral("zxbfrq")) < GetServerDate()) {
                ShowWarning(QStringLiteral("当前未备份，请先备份再做下载操作！"));
                return stop(true);
            }
            if (!ConfirmYesNo(QStringLiteral("全部下载将删除本地数据，是否确认下载！")))
                return stop(true);
        }
    }

    AddLog(QStringLiteral("操作员：") + OperatorName + QStringLiteral(" 开始时间：") + serverTimeText());
    AddLog(QStringLiteral("测试与服务器连接..."));
    QString text;
    if (RequestServer(text, kServerRequestConnection, kServerRequests) < 0) {
        AddLog(QStringLiteral("服务器连接失败！"));
        AddLog(QStringLiteral("原因：") + text);
        return stop(true);
    }
    AddLog(QStringLiteral("服务器连接成功！"));

    // Opened before the permission request because a repair in result 1 writes through this query
    // and is committed together with it below.
    runSql(query, QStringLiteral("set autocommit=0;begin;"));
    AddLog(QStringLiteral("取服务器下载权限..."));
    const int permission = RequestServer(text, kServerRequestPermission, kServerRequests);
    bool checkPending = true;
    switch (permission) {
    case 0:
        AddLog(QStringLiteral("取服务器下载权限成功！"));
        break;
    case 1:
        // A full download replaces the local data, so the one-sided account needs no repair first.
        if (kind == 0) {
            AddLog(QStringLiteral("取服务器下载权限成功！"));
            break;
        }
        if (!repairOneSidedAccount(text, query))
            return stop(true);
        break;
    case 2:
        AddLog(QStringLiteral("下载代码错误！"));
        return stop(true);
    case 3:
        AddLog(QStringLiteral("取服务器下载权限失败。本地企业非法！"));
        return stop(true);
    case 5:
        // This result lets an incremental download go on without looking for waiting
        // registrations.
        checkPending = false;
        break;
    case 6:
        AddLog(QStringLiteral("服务器日期与实际不符合！"));
        // With false the button stays disabled, so the user has to reopen the window; results 2
        // and 3 above allow another click.
        return stop(false);
    case 100:
        AddLog(QStringLiteral("服务器返回值不可用！"));
        return stop(false);
    default:
        // A negative value means the request itself failed; other values not listed are codes
        // returned by the server.
        if (permission < 0)
            AddLog(QStringLiteral("取服务器下载权限失败！") + text);
        else
            AddLog(QStringLiteral("服务器返回失败！失败代码:") + text);
        return stop(false);
    }
    runSql(query, QStringLiteral("commit;set autocommit=1;"));

    if (kind == 2 && checkPending) {
        // The registration window is borrowed for its check. One that was already open is left
        // alone; one made here is disposed of again.
        const bool made = !frmdjxxsc;
        if (made)
            frmdjxxsc = new Tfrmdjxxsc();
        const bool pending = frmdjxxsc->HasPendingRegistration(query);
        if (pending) {
            if (made)
                frmdjxxsc->close();
            ShowInfo(QStringLiteral("检测到有未上传的登记信息，请先进行【登记信息申报】。"));
            return stop(false);
        }
        if (made) {
            delete frmdjxxsc;  // clears its global
            frmdjxxsc = nullptr;
        }
    }

    AddLog(QStringLiteral("开始下载任务..."));
    GaugeUpDownData->setValue(0);
    GaugeUpDownData->show();
    SetDownloadProgressSink([this](int done, int total) {
        // A maximum of 0 would turn the progress bar into a busy indicator, hence at least 1.
        GaugeUpDownData->setMaximum(qMax(total, 1));
        GaugeUpDownData->setValue(done);
    });
    {
        // Rows left from an earlier download would otherwise be applied along with the new ones.
        // The deletes run on another connection, outside the exchange query's transactions.
        TMySQLQuery total(&DM->mysqlsrvrTotal);
        runSql(total, QStringLiteral("delete from bdc_sjxz_temp"));
        runSql(total, QStringLiteral("delete from xz_temp_key"));
    }

    QString message;
    bool basicRan = false;
    QString error;
    if (!LoadUnitKind(error)) {
        // Before the first download the unit's attributes are simply not
        // there yet (no error text): the basic download brings them, and a
        // line about a failure would mislead the user of a download that
        // goes through.
        if (!error.isEmpty())
            AddLog(QStringLiteral("未能获取单位属性，尝试重新下载数据！"));
        if (!basicDownload(message))
            return stop(false);
        basicRan = true;
        // The basic download may have filled UnitKind already; it is loaded again only when still
        // empty.
        if (UnitKind.isEmpty() && !LoadUnitKind(error)) {
            AddLog(QStringLiteral("获取单位属性失败！"));
            return stop(false);
        }
    } else if (UnitKind.isEmpty()) {
        if (!basicDownload(message))
            return stop(false);
        basicRan = true;
        if (UnitKind.isEmpty() && !LoadUnitKind(error)) {
            AddLog(QStringLiteral("获取单位属性失败！"));
            return stop(false);
        }
    }

    // AddBasicTask keeps a batch that is not empty, so without this the new tasks would join the
    // finished basic batch.
    DownloadBatch.clear();
    // Kind 1 lists the basic task alone, kind 0 the basic task and the unit's list. Kind 2 takes
    // the unit's list and adds the basic task only when it has not just run above.
    bool listed = true;
    try {
        // A full download replaces the code tables too: its batch always
        // brings them again.
        if (kind == 1 || kind == 0 || !basicRan)
            listed = AddBasicTask(DownloadBatch, message);
        if (listed && kind != 1)
            listed = BuildTaskList(kind, UnitKind, DownloadBatch);
    } catch (const std::exception &) {
        listed = false;
    }
    if (!listed) {
        AddLog(QStringLiteral("初始化下载任务失败！"));
        return stop(false);
    }

    bool enable = false;
    if (!RunTasks(QString::number(kind), DownloadBatch, message, enable)) {
        // RunTasks may have logged the same text already, so it is added only when it differs from
        // the log's last line.
        if (!message.isEmpty() && Memo1->toPlainText().section(QLatin1Char('\n'), -1) != message)
            AddLog(message);
        return stop(enable);
    }

    // These markers are written only once every task has succeeded.
    SetUploadBusyFlag(0);
    SetSysParamPlain(800, QStringLiteral("drbj"), QStringLiteral("2"));
    TIniFile(ProgramDir + QStringLiteral("config.ini"))
        .WriteString(ConfigSection, QStringLiteral("NewFlag"), QStringLiteral("1"));
    AddLog(QStringLiteral("操作员：") + OperatorName + QStringLiteral(" 完成时间：") + serverTimeText());
    // RunFirstUseFullDownload takes its result from this flag.
    DownloadSucceeded = true;
    SetDownloadProgressSink({});
    // A basic download leaves the stored date as it was.
    if (kind == 0 || kind == 2)
        SaveIncrementalDate(query);
    if (UnitKind == QLatin1String("3") || UnitKind == QLatin1String("4"))
        walkInEnterprises();
    return End::Done;
}

bool TFrmsjxzmsg::basicDownload(QString &message)
{
    // Worked on as a copy, so DownloadBatch changes only once the task has been added.
    QString batch = DownloadBatch;
    if (!AddBasicTask(batch, message)) {
        AddLog(QStringLiteral("初始化下载任务失败，") + message);
        return false;
    }
    DownloadBatch = batch;
    bool enable = false;
    if (!RunTasks(QStringLiteral("1"), DownloadBatch, message, enable)) {
        AddLog(QStringLiteral("下载基础资料失败！"));
        AddLog(message);
        if (enable)
            btnxz->setEnabled(true);
        return false;
    }
    return true;
}

// Result 1 of the permission on a basic or incremental download: the write-
// back of the last upload again, inside the permission's open transaction
// (committed with it).
bool TFrmsjxzmsg::repairOneSidedAccount(const QString &text, TMySQLQuery &query)
{
    QString newCode, newDeclareCode, oldCode;
    if (!ParseOneSidedCodes(text, newCode, newDeclareCode, oldCode)) {
        AddLog(QStringLiteral("服务器返回值不可用！"));
        return false;
    }
    // The old code sent by the server must equal the local one. If not, nothing is written and the
    // user is told to do a full download.
    if (GetSysParamPlain(700, QStringLiteral("dbz_czrq")) != oldCode) {
        const QString line = QStringLiteral("本地数据库存在的单边帐无法修复。请确认后全量下载！");
        AddLog(line);
        ShowError(line);
        return false;
    }
    AddLog(QStringLiteral("服务器与本地数据库存在单边帐。开始进行单边帐处理..."));
    QString message;
    bool done = false;
    // Each step runs only if the one before succeeded. They all write in the open transaction, so
    // a failure halfway is undone by the rollback in btnxzClick.
    try {
        done = MarkRegistrationUploaded(message, &query, -1);
        if (done)
            done = RedoSummaryWriteBacks(query);
        if (done)
            done = ApplyDeclarationUpload(query, message);
        const DeclarationUploadServices &declarations = GetDeclarationUploadServices();
        // The settlement step is optional: when no function is registered, the repair goes on
        // without it.
        if (done && declarations.ApplyConfirmedSettlement)
            done = declarations.ApplyConfirmedSettlement(query, message);
    } catch (const std::exception &e) {
        message = DownloadErrorText(e);
        done = false;
    }
    // Called after success and failure alike.
    if (const auto &close = GetDeclarationUploadServices().CloseScheduleForms)
        close();
    if (!done) {
        AddLog(QStringLiteral("单边帐处理失败！失败原因:") + message);
        return false;
    }
    if (!SetExchangeCtrlCode(newCode, query) || !SetDeclareCtrlCode(newDeclareCode, query)) {
        AddLog(QStringLiteral("写入数据库控制码出错！"));
        return false;
    }
    // The codes in memory follow only after both were written to the database.
    ExchangeCtrlState.CtrlCode = newCode;
    ExchangeCtrlState.DeclareCtrlCode = newDeclareCode;
    AddLog(QStringLiteral("单边帐处理成功！"));
    return true;
}

void TFrmsjxzmsg::walkInEnterprises()
{
    AddPendingBuildersAfterDownload();
}

// Runs the mapping task alone, without the identity and permission steps of download(). The
// controls stay disabled, since its caller closes the window next.
bool TFrmsjxzmsg::DownloadMapping()
{
    grp2->setEnabled(false);
    btnxz->setEnabled(false);
    QString batch, message;
    if (!AddMappingTask(batch, message)) {
        AddLog(message);
        return false;
    }
    DownloadBatch = batch;
    bool enable = false;
    if (!RunTasks(QStringLiteral("3"), DownloadBatch, message, enable)) {
        AddLog(QStringLiteral("下载项目对应关系失败！") + message);
        return false;
    }
    AddLog(QStringLiteral("下载项目对应关系成功！"));
    return true;
}

QWidget *CreateDownloadWindow(QWidget *owner)
{
    Frmsjxzmsg = new TFrmsjxzmsg(owner);
    Frmsjxzmsg->StartHeartbeat();
    return Frmsjxzmsg;
}

void RegisterDownloadWindow()
{
    // The lambda reads the global at each call, so it gives null again once the window has been
    // freed.
    RegisterFormOpener(QStringLiteral("TFrmsjxzmsg"),
                       {[] { return static_cast<QWidget *>(Frmsjxzmsg); }, CreateDownloadWindow});
}

bool RunFirstUseFullDownload(QWidget *owner)
{
    auto *form = static_cast<TFrmsjxzmsg *>(CreateDownloadWindow(owner));
    // Keeps the user from closing the window between show() and the click.
    form->DownloadIdle = false;
    form->DownloadSucceeded = false;
    form->show();
    form->VerifyIdentity = false;
    // Done after show(), which ticks the incremental box. The system operator check only disables
    // the box; ticking it from code still works.
    form->chkqbxz->setChecked(true);
    form->chkqbxzClick();
    form->btnxz->click();
    // click() returns after the whole download has run, so the flag is final here. It must be read
    // before close() frees the window.
    const bool succeeded = form->DownloadSucceeded;
    // close() would be refused otherwise.
    form->DownloadIdle = true;
    form->close();
    return succeeded;
}

bool RunMappingDownload(QWidget *owner)
{
    Frmsjxzmsg = new TFrmsjxzmsg(owner);
    TFrmsjxzmsg *form = Frmsjxzmsg;
    form->show();
    const bool done = form->DownloadMapping();
    form->close();
    return done;
}
