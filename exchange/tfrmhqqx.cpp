/*
 * Claims a shared operating right, then polls bm_czy until the other clients are marked as locked.
 * Showing the dialog starts tmr2, which fires once into TakeRightAndLockOthers; that records how
 * many clients were active, clears their marks and starts tmr1, whose ticks run waitForOthers
 * until the counts fit or the operator stops waiting. All steps share query_, so the rows of one
 * statement must be used up before the next is set. btnquit and the close box both end in done,
 * where closing_ tells code resuming from a pause to stop.
 */
#include "tfrmhqqx.h"

#include <QEventLoop>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "datamodule.h"
#include "exchangesettings.h"
#include "globals.h"
#include "messages.h"
#include "publicfunctions.h"
#include "ui_tfrmhqqx.h"

TFrmhqqx *Frmhqqx = nullptr;
TFrmhqqx::Times TFrmhqqx::Intervals;

// times_ is a copy of Intervals, so a change to Intervals reaches dialogs created afterwards, not
// one already open.
TFrmhqqx::TFrmhqqx(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmhqqx), query_(DM ? &DM->mysqlsrvrSelect : nullptr), times_(Intervals)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Frmhqqx"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lstmsg = ui->lstmsg;
    lvyhlb = ui->lvyhlb;
    btnquit = ui->btnquit;
    // The code closes the dialog through btnquit->click(). That works on a hidden button but does
    // nothing on a disabled one, so btnquit must stay enabled.
    btnquit->hide();
    lvyhlb->setColumnWidth(0, 36);
    lvyhlb->setColumnWidth(1, 90);
    lvyhlb->setColumnWidth(2, 100);
    lvyhlb->setColumnWidth(3, 60);
    // Column 4 holds the CZYID, the key by which waitForOthers finds a client's row again.
    lvyhlb->setColumnHidden(4, true);
    tmr1 = new QTimer(this);
    tmr1->setInterval(times_.tickMs);
    tmr2 = new QTimer(this);
    tmr2->setInterval(times_.startMs);
    connect(tmr1, &QTimer::timeout, this, &TFrmhqqx::tmr1Timer);
    connect(tmr2, &QTimer::timeout, this, &TFrmhqqx::tmr2Timer);
    connect(btnquit, &QPushButton::clicked, this, &TFrmhqqx::btnquitClick);
    Frmhqqx = this;
    FormCreate();
}

TFrmhqqx::~TFrmhqqx()
{
    // A dialog destroyed late must not clear the pointer to a newer one.
    if (Frmhqqx == this)
        Frmhqqx = nullptr;
    delete ui;
}

void TFrmhqqx::FormCreate()
{
    ActiveAtStart = 0;
    TickCount = 0;
}

void TFrmhqqx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmhqqx::FormShow()
{
    tmr2->start();
}

QString TFrmhqqx::StateText(int hdzt)
{
    switch (hdzt) {
    case 0: return QStringLiteral("未登录");
    case 1: return QStringLiteral("活动");
    case 2: return QStringLiteral("已锁定");
    }
    return QStringLiteral("未知");
}

void TFrmhqqx::addMessage(const QString &text)
{
    lstmsg->addItem(text);
    lstmsg->repaint();
}

// On false the caller must return at once without touching members. self is tested before closing_
// because closing_ cannot be read once the object is gone.
bool TFrmhqqx::pause(int ms)
{
    // The dialog stays responsive; its close box may end it meanwhile.
    QPointer<TFrmhqqx> self(this);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return self && !closing_;
}

void TFrmhqqx::tmr2Timer()
{
    // A QTimer repeats by default; without the stop the claim could start again during its own
    // pause.
    tmr2->stop();
    try {
        TakeRightAndLockOthers();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));  // the dialog stays open, the right not held
    }
}

void TFrmhqqx::TakeRightAndLockOthers()
{
    addMessage(QStringLiteral("开始获取操作权限..."));
    QString holder;
    if (!GetUploadRight(holder, 1)) {
        addMessage(QStringLiteral("获取失败！"));
        return;
    }
    addMessage(QStringLiteral("获取成功！准备锁定其他客户端..."));
    addMessage(QStringLiteral("检测当前活动的客户端..."));
    query_.Close();
    query_.SetSQL(QStringLiteral("select * from bm_czy where ip<>'' and hdzt=1 and czyid<>:CZYID"));
    query_.SetParam(QStringLiteral("CZYID"), OperatorId);
    query_.Open();
    // Kept for waitForOthers, since query_ is reused for the update below.
    ActiveAtStart = query_.RecordCount();
    if (ActiveAtStart == 0) {
        if (pause(times_.pauseMs))
            btnquit->click();
        return;
    }
    int number = 0;
    for (query_.First(); !query_.Eof(); query_.Next()) {
        auto *item = new QTreeWidgetItem(lvyhlb);
        item->setText(0, QString::number(++number));
        item->setText(1, query_.FieldByName(QStringLiteral("CZYNAME")).AsString());
        item->setText(2, query_.FieldByName(QStringLiteral("IP")).AsString());
        item->setText(3, StateText(query_.FieldByName(QStringLiteral("HDZT")).AsInteger()));
        item->setText(4, query_.FieldByName(QStringLiteral("CZYID")).AsString());
    }
    addMessage(QStringLiteral("当前活动客户端 ") + QString::number(ActiveAtStart) + QStringLiteral("个"));
    // Every running workstation re-marks itself at its monitor's next cycle
    // and, finding the lock held here, locks its window and marks itself 2.
    query_.Close();
    // With ip empty and hdzt 0 a row falls outside the filter in waitForOthers, so a client counts
    // there only after it has been marked anew, not by its old state.
    query_.SetSQL(QStringLiteral("update bm_czy set ip = '' , hdzt=0 where czyid<>:CZYID"));
    query_.SetParam(QStringLiteral("CZYID"), OperatorId);
    query_.ExecSQL();
    addMessage(QStringLiteral("等待客户端锁定..."));
    tmr1->start();
}

void TFrmhqqx::tmr1Timer()
{
    // waitForOthers runs an event loop in its pause, so a running tmr1 could enter it a second
    // time. It is restarted there only when another round is needed; a round thus lasts tickMs
    // plus pauseMs.
    tmr1->stop();
    try {
        waitForOthers();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));  // no more waiting: the operator closes the dialog
    }
}

void TFrmhqqx::waitForOthers()
{
    query_.Close();
    query_.SetSQL(QStringLiteral("select * from bm_czy where ip<>'' and hdzt > 0 and czyid<>:CZYID"));
    query_.SetParam(QStringLiteral("CZYID"), OperatorId);
    query_.Open();
    int locked = 0;
    int active = 0;
    for (query_.First(); !query_.Eof(); query_.Next()) {
        const int hdzt = query_.FieldByName(QStringLiteral("HDZT")).AsInteger();
        if (hdzt == 2)
            ++locked;
        else if (hdzt == 1)
            ++active;
        const QString id = query_.FieldByName(QStringLiteral("CZYID")).AsString();
        QTreeWidgetItem *item = nullptr;
        for (int i = 0; i < lvyhlb->topLevelItemCount() && !item; ++i)
            if (lvyhlb->topLevelItem(i)->text(4) == id)
                item = lvyhlb->topLevelItem(i);
        if (!item) {
            item = new QTreeWidgetItem(lvyhlb);
            // The new item is already in the list and counted: after three rows it gets number 4.
            item->setText(0, QString::number(lvyhlb->topLevelItemCount()));
            item->setText(1, query_.FieldByName(QStringLiteral("CZYNAME")).AsString());
            item->setText(2, query_.FieldByName(QStringLiteral("IP")).AsString());
            item->setText(4, id);
        }
        item->setText(3, StateText(hdzt));
    }
    if (!pause(times_.pauseMs))
        return;
    // Both tests are needed. With ActiveAtStart 3, two locked and none active means one client has
    // not reported back yet; three locked and one active means another client is still working.
    // Both cases wait on.
    if (locked >= ActiveAtStart && active == 0) {
        btnquit->click();
        return;
    }
    // TickCount is 0 in the first round, so 21 rounds pass silently and the 22nd asks, after about
    // 88 seconds at the default times. The count is not reset, so each later round asks again.
    if (TickCount > 20) {
        addMessage(QStringLiteral("已锁定") + QString::number(locked) + QStringLiteral("个！"));
        QPointer<TFrmhqqx> self(this);
        const bool wait = ConfirmYesNo(QStringLiteral("还有") + QString::number(active)
                                       + QStringLiteral("个客户端未锁定！是否继续等待"));
        if (!self || closing_)
            return;
        if (!wait) {
            btnquit->click();  // the exchange goes ahead with clients still unlocked
            return;
        }
    }
    ++TickCount;
    tmr1->start();
}

void TFrmhqqx::btnquitClick()
{
    done(QDialog::Accepted);
}

// The sleep blocks the GUI thread, so the window handles no events for closeMs.
void TFrmhqqx::FormClose()
{
    tmr1->stop();
    tmr2->stop();
    QThread::msleep(static_cast<unsigned long>(times_.closeMs));
}

// Accepting, rejecting and the close box all come through here. closing_ lets FormClose and its
// sleep run once, even if done is called again.
void TFrmhqqx::done(int result)
{
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    QDialog::done(result);
}
