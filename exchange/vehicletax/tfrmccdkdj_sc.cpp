/*
 * Sends the unsent vehicle-tax rows when the upload button is clicked, under the exchange lock.
 * The click handler notes whether this workstation already has the lock, claims it, starts a
 * heartbeat thread and then runs upload(). That stages the rows, sends them and writes the result
 * back, in this order, and each step runs only if the one before it succeeded. The heartbeat is
 * stopped last, and it gives the lock up only if it was not held here before the click.
 */
#include "tfrmccdkdj_sc.h"

#include <QPushButton>

#include "datamodule.h"
#include "downloads.h"
#include "exchangelock.h"
#include "exchangesettings.h"
#include "formopeners.h"
#include "globals.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "ui_tfrmccdkdj_sc.h"
#include "uploadheartbeat.h"
#include "uploadpackets.h"
#include "uploadstaging.h"
#include "vehicletaxupload.h"

using namespace Qt::StringLiterals;

TFrmCCDKDJ_SC *FrmCCDKDJ_SC = nullptr;

TFrmCCDKDJ_SC::TFrmCCDKDJ_SC(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmCCDKDJ_SC)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Without the title bar's buttons the window is left through btnExit, whose close() also
    // deletes it because of WA_DeleteOnClose.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    setWindowState(Qt::WindowMaximized);
    btnUpload = ui->btnUpload;
    btnExit = ui->btnExit;
    connect(btnUpload, &QPushButton::clicked, this, &TFrmCCDKDJ_SC::btnUploadClick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmCCDKDJ_SC::btnExitClick);
}

TFrmCCDKDJ_SC::~TFrmCCDKDJ_SC()
{
    // Clearing the global lets the opener make a new window next time instead of returning a
    // deleted one.
    if (FrmCCDKDJ_SC == this)
        FrmCCDKDJ_SC = nullptr;
    delete ui;
}

bool TFrmCCDKDJ_SC::StageUnsentRows()
{
    return StageQueryRows(VehicleTaxRelaySelect(), QLatin1String(kVehicleTaxRecordType), QString(), QString(),
                          QString());
}

bool TFrmCCDKDJ_SC::MarkUploaded(TMySQLQuery &query, QString &message)
{
    return WriteBackVehicleTaxRelay(query, message);
}

void TFrmCCDKDJ_SC::btnUploadClick()
{
    ClearExchangeMsgs();
    // The staging table is shared by all workstations: only the lock's holder
    // may empty and fill it.
    // Another window of this workstation (the withholding window) may hold
    // the lock already: it stays held for that window after this upload.
    const QStringList before = SplitLockValue(GetSysParamPlain(kExchangeLockModule, ExchangeLockKey()));
    // Both operator and address must match: the same operator on another machine does not count as
    // holding it here.
    const bool heldHere = before.value(0) == OperatorId && before.value(1) == GetLocalIP();
    QString holder;
    if (!GetUploadRight(holder, 1)) {
        ShowExchangeMsg(u"获取失败！"_s);
        const QStringList parts = SplitLockValue(holder);
        if (!parts.isEmpty())
            ShowExchangeMsg(parts.value(0) + u" "_s + parts.value(1));
        else if (!holder.isEmpty())
            ShowExchangeMsg(holder);
        return;
    }
    // The event is a member and serves every click, so it is reset before a new heartbeat takes
    // it.
    stopEvent_.ResetEvent();
    TGXSCZT heartbeat(stopEvent_);
    heartbeat.IntervalMs = HeartbeatIntervalMs;
    heartbeat.ReleaseOnStop = !heldHere;
    heartbeat.start();
    upload();
    // The heartbeat is a local object using stopEvent_, so it has to be finished before this
    // method returns. upload() turns a DbError into a message, so a database failure still gets
    // here.
    heartbeat.StopAndWait();
}

void TFrmCCDKDJ_SC::upload()
{
    try {
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        if (!TestConnectionAndStage(q, [this] { return StageUnsentRows(); }))
            return;
        ShowExchangeMsg(u"开始上传数据..."_s);
        QString result;
        if (!UploadStagedRowsD(result, q, u"6501"_s)) {
            ShowExchangeMsg(u"上传数据失败！"_s + result);
            return;
        }
        QString message;
        // By now the rows have been sent, so a failed write-back gets its own message and is not
        // reported as a failed upload.
        if (MarkUploaded(q, message))
            ShowExchangeMsg(u"上传数据成功！"_s);
        else
            ShowExchangeMsg(u"上传数据回写失败！"_s + message);
    } catch (const DbError &e) {
        ShowExchangeMsg(u"上传数据失败！"_s + e.Message());
    }
}

void TFrmCCDKDJ_SC::btnExitClick() { close(); }

void RegisterVehicleTaxUploadWindow()
{
    // The first function reports the window already open, if there is one; the second creates it
    // without a parent, ignoring the owner it is given.
    RegisterFormOpener(u"TFrmCCDKDJ_SC"_s, {[] { return static_cast<QWidget *>(FrmCCDKDJ_SC); },
                                            [](QWidget *) {
                                                if (!FrmCCDKDJ_SC)
                                                    FrmCCDKDJ_SC = new TFrmCCDKDJ_SC();
                                                return static_cast<QWidget *>(FrmCCDKDJ_SC);
                                            }});
}
