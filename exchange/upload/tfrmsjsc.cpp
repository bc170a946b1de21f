/*
 * Runs an upload from one window: it embeds the data pages, shows the tabs that suit UploadKind
 * and drives the exchange with the server. btn2Click checks edition, identity, connection and
 * permission, then goes on to runUpload or to the one-sided repair. btnscsjClick sends the
 * registration groups first, then stages the kind's own rows in bdc_sjsc_temp, sends them and
 * writes the outcome back. Kind 1, or a set OneSidedRepairFlag, ends after the registration
 * groups. The heartbeat thread runs from CreateUploadWindow until the window closes or is
 * destroyed.
 */
#include "tfrmsjsc.h"

#include <exception>

#include <QCloseEvent>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

#include "datamodule.h"
#include "declarationapply.h"
#include "declarationservices.h"
#include "downloads.h"
#include "editionquery.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "mysqlquery.h"
#include "servertime.h"
#include "summaryuploadservices.h"
#include "sysparams.h"
#include "tfrmdjxxsc.h"
#include "tfrmxxjh.h"
#include "ui_tfrmsjsc.h"
#include "uploadheartbeat.h"
#include "uploadpackets.h"
#include "uploadsteps.h"
#include "uploadviewpages.h"

Tfrmsjsc *frmsjsc = nullptr;

namespace {

// Tab order of pgc1; the menu selects pages by these indices.
enum Tab { Tab1 = 0, Tab8, Tab2, Tab7, Tab4, Tab3, Tab5, Tab6, Tab9 };

QWidget *placeholderPage(QWidget *parent, const QString &formClass)
{
    auto *page = new QWidget(parent);
    page->setObjectName(formClass + QStringLiteral("Placeholder"));
    return page;
}

QString errorText(const std::exception &e)
{
    // DbError carries its text in Message(); other exceptions offer only what(), read here as
    // UTF-8.
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->Message();
    return QString::fromUtf8(e.what());
}

struct KindLines {
    const char *preparing, *failed, *done, *sending;
};

// The rows waiting in the staging table.
int stagedRowCount(TMySQLQuery &query)
{
    query.Close();
    query.SetSQL(QStringLiteral("select count(*) from bdc_sjsc_temp"));
    query.Open();
    // count(*) yields one row even for an empty table, so no Eof test is needed.
    return query.Fields(0).AsInteger();
}

KindLines linesOf(int kind)
{
    switch (kind) {
    case 3:
        return {"综合申报信息准备数据...", "综合申报信息数据准备失败！", "综合申报信息数据准备完成！",
                "综合申报信息数据开始上传..."};
    case 4:
        return {"税费结算开始准备数据...", "税费结算数据准备失败！", "税费结算数据准备完成！",
                "税费结算数据开始上传..."};
    // Kinds 2 and 5 share these lines; kind 1 never gets here, because btnscsjClick returns before
    // asking.
    default:
        return {"代征税票信息准备数据...", "代征税票信息准备失败！", "代征税票信息准备完成！",
                "代征税票信息开始上传..."};
    }
}

const SummaryUploadPage &summaryOf(int kind)
{
    const SummaryUploadServices &services = GetSummaryUploadServices();
    // Every kind but 5 gives AgentSummary, so callers test for kind 2 or 5 first.
    return kind == 5 ? services.Withholding : services.AgentSummary;
}

bool zeroDeclaration()
{
    const DeclarationUploadServices &services = GetDeclarationUploadServices();
    // An unset entry counts as "not a zero declaration", so the ordinary path is taken.
    return services.IsZeroDeclaration && services.IsZeroDeclaration();
}

// The exchange connection may have been lost since the last step (a killed
// connection, a restarted server): it is made again before anything is sent.
void ensureExchangeConnection()
{
    // A failing probe is an expected answer, so its exception is dropped and leads to
    // ConnectServer; an exception from ConnectServer itself reaches btn2Click's handler.
    try {
        TMySQLQuery probe(&DM->mysqlsrvrscxz);
        probe.SetSQL(QStringLiteral("select 1"));
        probe.Open();
        return;
    } catch (const std::exception &) {
    }
    ConnectServer(DM->mysqlsrvrscxz);
}

}  // namespace

Tfrmsjsc::Tfrmsjsc(QWidget *parent) : QWidget(parent), ui(new Ui::Tfrmsjsc)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    pgc1 = ui->pgc1;
    ts1 = ui->ts1;
    ts2 = ui->ts2;
    ts3 = ui->ts3;
    ts4 = ui->ts4;
    ts5 = ui->ts5;
    ts6 = ui->ts6;
    ts7 = ui->ts7;
    ts8 = ui->ts8;
    ts9 = ui->ts9;
    btn2 = ui->btn2;
    btn4 = ui->btn4;
    btnscsj = ui->btnscsj;
    btnscsj->hide();
    connect(btn2, &QPushButton::clicked, this, &Tfrmsjsc::btn2Click);
    connect(btn4, &QPushButton::clicked, this, &Tfrmsjsc::btn4Click);
    connect(btnscsj, &QPushButton::clicked, this, &Tfrmsjsc::btnscsjClick);

    // Kept as a replaceable function. The dialog is made on first use and kept, so VerifyUser is
    // set again before each run.
    VerifyIdentity = [] {
        if (!frmXXJH)
            frmXXJH = new TfrmXXJH();
        frmXXJH->VerifyUser = true;
        return frmXXJH->exec() == QDialog::Accepted;
    };

    // All eight pages whatever the kind; only the tabs follow it.
    if (!frmdjxxsc)
        frmdjxxsc = new Tfrmdjxxsc();
    embed(frmdjxxsc, Tab1);
    // This also sets shownOnce_, so the page's first real show does not repeat the checks over the
    // operator's choice.
    frmdjxxsc->FormShow();  // its selection is read before its tab is ever shown
    if (!frmdjxxbg)
        frmdjxxbg = new Tfrmdjxxbg();
    embed(frmdjxxbg, Tab8);
    if (!Frmfpsc)
        Frmfpsc = new TFrmfpsc();
    embed(Frmfpsc, Tab7);

    const DeclarationUploadServices &declarations = GetDeclarationUploadServices();
    // The pages of the libraries above, each made with its tab's scroll box
    // as parent.
    const auto page = [this](const std::function<QWidget *(QWidget *)> &create, const QString &formClass, int tab) {
        QWidget *contents = pgc1->widget(tab)->findChild<QScrollArea *>()->widget();
        // A missing factory and one that returns null end alike: a placeholder fills the tab, and
        // the page pointer is never null.
        QWidget *made = create ? create(contents) : nullptr;
        if (!made)
            made = placeholderPage(contents, formClass);
        embed(made, tab);
        return made;
    };
    DeclarationPage = page(declarations.CreateDeclarationPage, QStringLiteral("TFrmmainshen"), Tab4);
    SettlementPage = page(declarations.CreateSettlementPage, QStringLiteral("TFrmbdcjzyjs"), Tab3);
    LabourSummaryPage = page(declarations.CreateLabourSummaryPage, QStringLiteral("Tfrmydlwjn"), Tab5);
    const SummaryUploadServices &summaries = GetSummaryUploadServices();
    AgentSummaryPage = page(summaries.AgentSummary.CreatePage, QStringLiteral("TfrmSPKJ_HZJKS"), Tab2);
    WithholdingPage = page(summaries.Withholding.CreatePage, QStringLiteral("TfrmDKDJ_HZJKS"), Tab9);

    showTabsOfKind();
}

// The embedded pages are children of the tab contents and die with this window. The destructor of
// frmdjxxsc clears its own global, so the next window makes a new page.
Tfrmsjsc::~Tfrmsjsc()
{
    if (Thread) {  // a window freed without its close
        Thread->StopAndWait();
        delete Thread;
        Thread = nullptr;
    }
    if (frmsjsc == this)
        frmsjsc = nullptr;
    delete ui;
}

void Tfrmsjsc::embed(QWidget *page, int tab)
{
    // Each tab must hold a QScrollArea whose contents widget has a layout; neither is tested here.
    QWidget *contents = pgc1->widget(tab)->findChild<QScrollArea *>()->widget();
    if (page->parentWidget() != contents)
        page->setParent(contents);
    // Qt::Widget strips any window flags so that the page sits inside the tab. setParent and
    // setWindowFlags both hide a widget, which is why show() comes last.
    page->setWindowFlags(Qt::Widget);
    contents->layout()->addWidget(page);
    page->show();
}

void Tfrmsjsc::showTabsOfKind()
{
    const int kind = UploadKind;
    // This guard also keeps the index into kTabOfKind below within its six entries.
    if (kind < 1 || kind > 5)
        return;  // the design's tabs
    const auto show = [this](int tab, bool visible) { pgc1->setTabVisible(tab, visible); };
    show(Tab1, true);
    show(Tab8, false);
    show(Tab2, kind == 2);
    show(Tab7, kind == 2);
    show(Tab4, kind == 3);
    show(Tab3, kind == 4);
    show(Tab5, false);
    show(Tab6, false);
    show(Tab9, kind == 5);
    // Indexed by kind: 3 gives Tab4 and 5 gives Tab9. Entry 0 is only filler, since kinds start at
    // 1.
    static const int kTabOfKind[] = {Tab1, Tab1, Tab2, Tab4, Tab3, Tab9};
    pgc1->setCurrentIndex(kTabOfKind[kind]);
}

void Tfrmsjsc::StartHeartbeat()
{
    if (Thread)
        return;
    // The event is reset before the thread is made, so the thread does not start with a stop
    // signal still set.
    UploadStopEvent.ResetEvent();
    Thread = new TGXSCZT(UploadStopEvent);
    Thread->start();
}

bool Tfrmsjsc::FormCloseQuery()
{
    // Waits for the thread to end before freeing it. Clearing the pointer makes a second call, or
    // the destructor after a close, do nothing. The result is always true, so a close is never
    // refused.
    if (Thread) {
        Thread->StopAndWait();
        delete Thread;
        Thread = nullptr;
    }
    return true;
}

void Tfrmsjsc::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    // The local name close hides QWidget::close inside this if, so the call runs the table's
    // routine and does not close the window again.
    if (const auto &close = GetDeclarationUploadServices().CloseScheduleForms)
        close();
    event->accept();
}

void Tfrmsjsc::customEvent(QEvent *event)
{
    // Switching the button by event lets a sender in another thread use postEvent instead of
    // touching the widget itself.
    if (event->type() == DisableUploadPrepEvent)
        btn2->setEnabled(false);
    else if (event->type() == EnableUploadPrepEvent)
        btn2->setEnabled(true);
    else
        QWidget::customEvent(event);
}

void Tfrmsjsc::btn4Click() { close(); }

void Tfrmsjsc::endProgram()
{
    // Ends like any other end of the program: this window closes first, so
    // its heartbeat stops and frees the lock.
    close();
    // close() only schedules the deletion that WA_DeleteOnClose asks for, so this object still
    // exists here and when btn2Click returns.
    TerminateProgram();
}

// Each check that fails returns early and leaves btn2 enabled for another try. An upload attempt,
// a completed repair or an exception disables it.
void Tfrmsjsc::btn2Click()
{
    try {
        // Cleared on every attempt, because a value left by an earlier one would end this upload
        // after the registration groups.
        OneSidedRepairFlag = false;
        ExchangeCtrlState.EnterpriseCode = GetSysParam(100, QStringLiteral("dyqynm"));
        ExchangeCtrlState.CtrlCode = GetSysParamPlain(700, QStringLiteral("dbz_czrq"));
        ExchangeCtrlState.DbzSbh = GetSysParamPlain(700, QStringLiteral("dbz_sbh"));
        ExchangeCtrlState.DeclareCtrlCode = GetSysParamPlain(700, QStringLiteral("sb_czrq"));
        const QString swjbm = GetSysParam(100, QStringLiteral("swjbm"));
        const QString bdwdsbm = GetSysParam(100, QStringLiteral("bdwdsbm"));

        QString message, status;
        if (!QueryEditionOnline(QString(), swjbm, bdwdsbm, message, status)) {
            ShowInfo(QStringLiteral("验证Drava是否上线状态失败，请重试！错误信息：\n") + message);
            endProgram();
            return;
        }
        // Only status "0" stops here: NewFlag in config.ini is set to 0 and the operator is told
        // to start the program again. The window stays open, unlike after a failed query.
        if (status == QLatin1String("0")) {
            TIniFile ini(ProgramDir + QStringLiteral("config.ini"));
            ini.WriteString(ConfigSection, QStringLiteral("NewFlag"), QStringLiteral("0"));
            ShowInfo(QStringLiteral("数据库版本标记不正确，程序自动修改，请重新运行程序！"));
            return;
        }
        if (!VerifyIdentity || !VerifyIdentity())
            return;

        // An ordinary declaration has its summary recalculated before anything is sent, with the
        // cleanup statement run first. A missing calculation routine counts as a failure, and step
        // brings back the detail for the message. A zero declaration skips both.
        if (UploadKind == 3 && !zeroDeclaration()) {
            TMySQLQuery clean(&DM->mysqlsrvrSelect);
            clean.SetSQL(DeclarationCleanupSql());
            clean.ExecSQL();
            const auto &calc = GetDeclarationUploadServices().CalcDeclarationSummary;
            QString step;
            if (!calc || !calc(step)) {
                ShowInfo(QStringLiteral("综合申报初始化准备数据失败！") + step);
                return;
            }
        }

        ensureExchangeConnection();
        ShowExchangeMsg(QStringLiteral("操作员：") + OperatorName + QStringLiteral(" 时间：")
                        + GetServerNow().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        ClearExchangeMsgs();
        ShowExchangeMsg(QStringLiteral("测试与服务器连接..."));
        QString text;
        if (RequestServer(text, kServerRequestConnection, ServerRequestTransCode()) < 0) {
            ShowExchangeMsg(QStringLiteral("服务器连接失败！"));
            return;
        }
        ShowExchangeMsg(QStringLiteral("服务器连接成功！"));
        ShowExchangeMsg(QStringLiteral("取服务器上传权限..."));
        // 0 grants the upload, and 1 reports a one-sided account whose codes are in text. Any
        // other value is only turned into a message.
        const int permission = RequestServer(text, kServerRequestPermission, ServerRequestTransCode());
        if (permission == 0) {
            ShowExchangeMsg(QStringLiteral("取服务器上传权限成功！"));
            runUpload();
        } else if (permission == 1) {
            handleOneSided(text);
        } else {
            ShowExchangeMsg(PermissionFailureText(permission, text));
        }
    } catch (const std::exception &e) {
        ShowExchangeMsg(errorText(e));
        btn2->setEnabled(false);
    }
}

void Tfrmsjsc::handleOneSided(const QString &text)
{
    QString newCode, newDeclareCode, oldCode;
    // A reply whose codes cannot be parsed is reported as a permission failure, and no repair is
    // tried.
    if (!ParseOneSidedCodes(text, newCode, newDeclareCode, oldCode)) {
        ShowExchangeMsg(PermissionFailureText(100, text));
        return;
    }
    // Repaired ends the attempt without uploading. The two middle outcomes still send registration
    // data, which the flag makes btnscsjClick stop after. The last two send nothing and leave btn2
    // as it is.
    switch (RepairOneSidedAccount(newCode, newDeclareCode, oldCode, DM->mysqlqryscxz)) {
    case OneSidedRepair::Repaired:
        btn2->setEnabled(false);
        return;
    case OneSidedRepair::NotRepairable:
    case OneSidedRepair::WriteBackFailed:
        OneSidedRepairFlag = true;  // the registration groups only
        runUpload();
        return;
    case OneSidedRepair::CodeWriteFailed:
    case OneSidedRepair::Failed:
        return;
    }
}

void Tfrmsjsc::runUpload()
{
    // btnscsjClick handles standard exceptions from its steps itself, so the button is disabled
    // after a failed upload as well as a good one.
    btnscsjClick();
    // A new attempt needs the window opened again from the menu.
    btn2->setEnabled(false);
}

bool Tfrmsjsc::UploadRegistration(TMySQLQuery &query, QString &message)
{
    // A copy is handed on, so the page's own flags stay as the operator set them. Without the page
    // all flags are 0 and no group is selected.
    RegistrationGroupFlags selected{};
    if (frmdjxxsc)
        selected = frmdjxxsc->GroupSelected;
    return UploadRegistrationGroups(selected, query, message);
}

void Tfrmsjsc::btnscsjClick()
{
    // Read once, so that staging, sending and write-back all follow the same kind.
    const int kind = UploadKind;
    // The same query carries BeginWork, the write-back and the commit or rollback, which keeps
    // them in one transaction.
    TMySQLQuery &query = DM->mysqlqryscxz;
    const QString failedBecause = QStringLiteral("上传数据失败！原因是：");
    try {
        const auto clearStaging = [&query] {
            query.Close();
            query.SetSQL(QStringLiteral("delete from bdc_sjsc_temp;"));
            query.ExecSQL();
        };
        // Rows left by an earlier attempt must not be sent with this one.
        clearStaging();
        ShowExchangeMsg(QStringLiteral("数据开始上传..."));
        if (kind < 1 || kind > 5)
            return;
        QString message;
        // Registration goes first for every kind, and its failure ends the upload before any of
        // the kind's own rows are staged.
        if (!UploadRegistration(query, message)) {
            if (kind == 3)
                ShowExchangeMsg(QStringLiteral("登记信息上传失败，无法进行综合申报！请重试！"));
            return;
        }
        if (kind == 1)
            return;
        if (OneSidedRepairFlag) {
            ShowExchangeMsg(QStringLiteral(
                "因为当前存在未能正常修复的单边帐，所以只允许上传单位登记的基础信息！请全量下载后重新申报！"));
            return;
        }

        // Emptied a second time because the registration groups use the same table; their
        // leftovers would be counted by stagedRowCount and sent along with this kind's rows.
        clearStaging();
        const KindLines lines = linesOf(kind);
        ShowExchangeMsg(QString::fromUtf8(lines.preparing));
        const DeclarationUploadServices &declarations = GetDeclarationUploadServices();
        bool staged = false;
        if (kind == 2 || kind == 5) {
            const SummaryUploadPage &summary = summaryOf(kind);
            // Evaluated left to right: an unset entry or a page that is not ready gives false, and
            // StageUploadRows is then never called.
            staged = summary.IsReadyForUpload && summary.IsReadyForUpload() && summary.StageUploadRows
                     && summary.StageUploadRows();
        } else if (kind == 3) {
            // The same test made btn2Click skip the summary calculation, so the ordinary stager is
            // chosen only where that calculation was due.
            const auto &stage =
                zeroDeclaration() ? declarations.StageZeroDeclarationUpload : declarations.StageDeclarationUpload;
            staged = stage && stage(DeclarationPage);
        } else {
            // Only kind 4 is left for this branch, since kinds outside 1-5 and kind 1 have already
            // returned.
            staged = declarations.StageSettlementUpload && declarations.StageSettlementUpload(SettlementPage);
        }
        if (!staged) {
            ShowExchangeMsg(QString::fromUtf8(lines.failed));
            return;
        }
        ShowExchangeMsg(QString::fromUtf8(lines.done));
        // A staging that found nothing (a declaration with nothing due) sends
        // nothing and writes nothing back: it must not read as an upload.
        if (stagedRowCount(query) == 0) {
            ShowExchangeMsg(QStringLiteral("没有需要上传数据！"));
            return;
        }
        ShowExchangeMsg(QString::fromUtf8(lines.sending));

        QString result;
        if (!UploadStagedRows(QStringLiteral("1"), result, query, UploadTransCode())) {
            // Not accepted (refused, not sent, or the reply lost): the rows go
            // back to waiting. A lost reply that hid an acceptance is put right
            // by the next preparation's repair.
            if (kind == 2 || kind == 5) {
                const SummaryUploadPage &summary = summaryOf(kind);
                // The busy flag encloses the transaction: set before BeginWork and cleared after
                // the commit or rollback. The handler at the end clears it when something throws
                // in between.
                SetUploadBusyFlag(1);
                BeginWork(query);
                if (!summary.WriteBackUploadState || !summary.WriteBackUploadState(QStringLiteral("2"), query)) {
                    RollbackWork(query);
                    SetUploadBusyFlag(0);
                    ShowExchangeMsg(QStringLiteral("上传数据失败,上传错误信息写入数据库失败！"));
                    return;
                }
                CommitWork(query);
                SetUploadBusyFlag(0);
            } else if (kind == 4 && declarations.SaveSettlementUploadFailure) {
                SetUploadBusyFlag(1);
                // Takes no query, so unlike the summary write-back it is not wrapped in a
                // transaction here. Kind 3 has no branch and only shows the reason.
                declarations.SaveSettlementUploadFailure();
                SetUploadBusyFlag(0);
            }
            ShowExchangeMsg(failedBecause + result);
            return;
        }

        // From here the server has accepted the rows. A failure below is therefore a local one,
        // and its messages say that the upload was done but the writing failed.
        SetUploadBusyFlag(1);
        BeginWork(query);
        bool written = false;
        if (kind == 2 || kind == 5) {
            const SummaryUploadPage &summary = summaryOf(kind);
            // An unset write-back counts as failed and leads to the rollback, just like a
            // statement that failed.
            written = summary.WriteBackUploadState && summary.WriteBackUploadState(QStringLiteral("1"), query);
        } else if (kind == 3) {
            written = ApplyDeclarationUpload(query, message);
        } else {
            written = declarations.ApplyConfirmedSettlement && declarations.ApplyConfirmedSettlement(query, message);
        }
        // The new control code joins the write-back: both or neither.
        written = written && StoreUploadedCtrlCode(query, message);
        if (written) {
            CommitWork(query);
            SetUploadBusyFlag(0);
            ShowExchangeMsg(QStringLiteral("数据上传完成！"));
            return;
        }
        RollbackWork(query);
        const QString notWritten = QStringLiteral("数据上传完成,写入数据库失败！");
        // WriteBackUploadState returns no text, so kind 2 shows the general line alone, while kind
        // 5 adds message, which StoreUploadedCtrlCode may have filled.
        switch (kind) {
        case 3:
            ShowExchangeMsg(QStringLiteral("数据上传完成,申报数据写入数据库失败！"));
            ShowExchangeMsg(failedBecause + message);
            break;
        case 4: ShowExchangeMsg(notWritten + message); break;
        case 5:
            ShowExchangeMsg(notWritten);
            ShowExchangeMsg(QStringLiteral("错误详细信息是：") + message);
            break;
        default: ShowExchangeMsg(notWritten); break;
        }
        SetUploadBusyFlag(0);
    } catch (const std::exception &e) {
        // An exception may come before BeginWork or in the middle of the write-back. Undoing the
        // work and clearing the flag here covers both, whatever step was running.
        RollbackWork(query);
        SetUploadBusyFlag(0);
        ShowExchangeMsg(failedBecause + errorText(e));
    }
}

QWidget *CreateUploadWindow(QWidget *)
{
    // The parent argument is ignored, so this is a top-level window. The heartbeat starts here and
    // not in the constructor, so constructing the window alone starts no thread.
    frmsjsc = new Tfrmsjsc();
    frmsjsc->StartHeartbeat();
    return frmsjsc;
}

void RegisterUploadWindow()
{
    // The first function gives the open window, or null once the destructor has cleared frmsjsc;
    // the second makes a new one.
    RegisterFormOpener(QStringLiteral("Tfrmsjsc"),
                       {[] { return static_cast<QWidget *>(frmsjsc); }, CreateUploadWindow});
}
