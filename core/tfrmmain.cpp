#include "tfrmmain.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include "datamodule.h"
#include "globals.h"
#include "menus.h"
#include "postedmessage.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "tfrmabout.h"
#include "tfrmxtwh_qyxx.h"
#include "ui_tfrmmain.h"

QString NoticeText;
TfrmMain *frmMain = nullptr;
TfrmMain::MonitorStarter TfrmMain::StartMonitor = nullptr;

// Panel 0 of the status bar: the window draws it (clock or notice).
class StatusClockPanel : public QWidget {
public:
    explicit StatusClockPanel(TfrmMain *window) : QWidget(window), window_(window)
    {
        setFixedWidth(200);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        window_->StatusBar1DrawPanel(painter, 0, rect());
    }

private:
    TfrmMain *window_;
};

namespace {

// The items that collect under a general contract; a construction unit whose
// bureau has not allowed that collection cannot use them.
const char *const kGeneralContractItems[] = {"N10", "C1", "N79", "N28", "N22", "N35"};

}  // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), ui(new Ui::TfrmMain)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Minimise, maximise and close: the business forms are laid out for a
    // larger work space than the window's first size, and a user on a small
    // screen needs all of it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    MainMenu1 = ui->MainMenu1;
    StatusBar1 = ui->StatusBar1;
    MdiArea = ui->MdiArea;
    // A form larger than the work space is reached by scrolling, never cut off.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pnl1 = ui->pnl1;
    pnl1->hide();
    QPalette banner = pnl1->palette();
    banner.setBrush(QPalette::Window, MdiArea->background());
    pnl1->setPalette(banner);
    QFont bannerFont = pnl1->font();
    bannerFont.setPointSize(bannerFont.pointSize() + 6);
    bannerFont.setBold(true);
    pnl1->setFont(bannerFont);
    ui->centralwidget->installEventFilter(this);

    BuildMainMenu(MainMenu1);
    connectMenuCommands();

    clockPanel_ = new StatusClockPanel(this);
    operatorPanel_ = new QLabel(this);
    operatorPanel_->setFixedWidth(180);
    titlePanel_ = new QLabel(this);
    StatusBar1->addWidget(clockPanel_);
    StatusBar1->addWidget(operatorPanel_);
    StatusBar1->addWidget(titlePanel_, 1);  // the last panel takes the rest of the bar

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    frmMain = this;
    FormCreate();
    Timer1->start();
}

TfrmMain::~TfrmMain()
{
    if (monitor) {
        // the window goes without its close sequence (the program is ending)
        monitor->requestInterruption();
        MonitorWakeEvent.SetEvent();
        waitForMonitor();
    }
    if (frmMain == this)
        frmMain = nullptr;
    delete ui;
}

void TfrmMain::connectMenuCommands()
{
    for (QAction *item : AllMenuItems(MainMenu1)) {
        if (item->menu() || item->isSeparator())
            continue;
        const QString name = item->objectName();
        connect(item, &QAction::triggered, this, [this, name] { RunMenuCommand(name); });
    }
}

QAction *TfrmMain::MenuItem(const QString &name) const { return FindMenuItem(MainMenu1, name); }

QString TfrmMain::StatusPanelText(int panel) const
{
    switch (panel) {
    case 0:
        return NoticeText.isEmpty() ? ClockText : NoticeText;
    case 1:
        return operatorPanel_->text();
    case 2:
        return titlePanel_->text();
    }
    return {};
}

void TfrmMain::FormCreate()
{
    // All five start signalled; only the gate stays so.
    LockRequestEvent.ResetEvent();
    UnlockRequestEvent.ResetEvent();
    UiDoneEvent.ResetEvent();
    MonitorWakeEvent.ResetEvent();

    UiLocked = false;
    AskOnClose = true;

    // The business forms fill the work space and are laid out for a screen
    // of 1024 x 768 and more: the window opens maximised on every screen (an
    // 800 x 600 one included); made smaller by the user, it comes back to a
    // size that still holds every form (the screen's, when that is less).
    QSize normal(1024, 768);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        normal = normal.boundedTo(desk.size());
        setGeometry(QRect(QPoint(0, 0), normal).translated(desk.center() - QRect(QPoint(0, 0), normal).center()));
    } else {
        resize(normal);
    }
    setWindowState(Qt::WindowMaximized);

    LoadUnitInfo(true);
    ApplyUnitRoleMenus(MainMenu1);
    ApplyOperatorRights(MainMenu1);

    TMySQLQuery query(&DM->mysqlsrvrSelect);
    if (OpenSql(query, QStringLiteral("select BLZ from bm_xtqxkz where MKBM='100' and BLBM='dwsx'")) > 0) {
        const QString dwsx = DecryptStr(query.FieldByName(QStringLiteral("BLZ")).AsString());
        if (dwsx.size() >= 4 && dwsx.at(3) == QLatin1Char('1')) {
            QString allowed;
            if (OpenSql(query, QStringLiteral("select BLZ from bm_xtqxkz where MKBM='800' and BLBM='qx_zbdz'")) > 0)
                allowed = query.FieldByName(QStringLiteral("BLZ")).AsString();
            if (allowed != QLatin1String("1")) {
                for (const char *name : kGeneralContractItems)
                    if (QAction *item = MenuItem(QString::fromLatin1(name)))
                        item->setEnabled(false);
            }
        }
    }

    // The help document is not delivered; F1 does nothing.
    if (QAction *help = MenuItem(QStringLiteral("mmHelp"))) {
        help->setVisible(false);
        help->setEnabled(false);
    }
}

void TfrmMain::FormShow()
{
    operatorPanel_->setText(QStringLiteral("  当前操作员：") + OperatorName);
    QString caption = ProductTitle() + QLatin1Char('(') + App.Title + QLatin1Char(')');
    setWindowTitle(caption);
    titlePanel_->setText(QStringLiteral("  ") + caption + QLatin1Char('-') + App.Version);

    if (StartMonitor && !monitor)
        monitor = StartMonitor(this);

    TMySQLQuery query(&DM->mysqlsrvrSelect);
    QString unitName;
    if (OpenSql(query, QStringLiteral("select QYMC from bdc_swdjzb where MZHBJ=5 ")) > 0)
        unitName = query.FieldByName(QStringLiteral("QYMC")).AsString();
    caption += QStringLiteral(" - ") + unitName;
    setWindowTitle(caption);
    // the unit chooser shows this name for the unit's button
    WriteConfigString(QStringLiteral("DATABASE_DWMC"), ConfigSection, unitName);

    TMySQLQuery total(&DM->mysqlsrvrTotal);
    if (OpenSql(total, QStringLiteral("SELECT 1 FROM BDC_TZYDF WHERE SFYD = 0 AND FLBJ IN (0,1) ")) > 0)
        NoticeText = QStringLiteral("有新的通知和答复,请及时查看！");
}

void TfrmMain::Timer1Timer()
{
    const QString text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日 hh时mm分"));
    if (text != ClockText) {
        ClockText = text;
        clockPanel_->update();
    }
}

void TfrmMain::StatusBar1DrawPanel(QPainter &painter, int panel, const QRect &rect)
{
    if (panel != 0)
        return;
    const QRect textRect = rect.adjusted(10, 2, 0, 0);
    if (!NoticeText.isEmpty()) {
        painter.setPen(Qt::red);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, NoticeText);
    } else {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, ClockText);
    }
}

bool TfrmMain::CloseActiveChild()
{
    if (MdiArea->subWindowList().isEmpty())
        return true;
    QMdiSubWindow *active = MdiArea->currentSubWindow();
    if (!active)
        return false;
    // the child's close event is its close query: it may refuse
    return active->close();
}

void TfrmMain::SetMainMenuEnabled(bool enabled)
{
    setUpdatesEnabled(false);
    for (QAction *item : TopMenuItems(MainMenu1))
        item->setEnabled(enabled);
    setUpdatesEnabled(true);
}

void TfrmMain::WMLockUI()
{
    LockRequestEvent.WaitFor(-1);
    UiLocked = true;
    if (QMdiSubWindow *active = MdiArea->currentSubWindow())
        active->setEnabled(false);
    if (!menuLocked_) {
        menuLocked_ = true;
        disabledBeforeLock_.clear();
        for (QAction *item : TopMenuItems(MainMenu1))
            if (!item->isEnabled())
                disabledBeforeLock_.append(item);
    }
    SetMainMenuEnabled(false);
    UiDoneEvent.SetEvent();
}

void TfrmMain::WMUnlockUI()
{
    UnlockRequestEvent.WaitFor(-1);
    if (QMdiSubWindow *active = MdiArea->currentSubWindow())
        active->setEnabled(true);
    SetMainMenuEnabled(true);
    // Menus the operator's rights had shut (the administrator's registration
    // and issuing menus among them) stay shut after the exchange.
    if (menuLocked_) {
        for (const QPointer<QAction> &item : std::as_const(disabledBeforeLock_))
            if (item)
                item->setEnabled(false);
        disabledBeforeLock_.clear();
        menuLocked_ = false;
    }
    UiLocked = false;
    UiDoneEvent.SetEvent();
}

bool TfrmMain::FormCloseQuery()
{
    bool canClose = true;
    if (AskOnClose)
        canClose = ConfirmYesNo(QStringLiteral("是否确认退出 不动产建筑业 开票程序？"));
    return canClose;
}

void TfrmMain::FormClose()
{
    pnl1->setText(QStringLiteral("正在退出系统...请稍候！"));
    pnl1->setGeometry(ui->centralwidget->rect());
    pnl1->show();
    pnl1->raise();
    pnl1->repaint();
    QFile::remove(ProgramDir + QStringLiteral("tavimo.log"));
    MonitorWakeEvent.SetEvent();
    if (monitor) {
        monitor->requestInterruption();
        waitForMonitor();
    }
}

void TfrmMain::waitForMonitor()
{
    // The monitor may be waiting for this thread to answer a lock message or
    // to run a banner step; keep answering those until it has ended.
    while (!monitor->wait(20)) {
        QCoreApplication::sendPostedEvents(this, PostedMessageEvent::eventType());
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    delete monitor;
    monitor = nullptr;
}

void TfrmMain::E2Click() { close(); }

void TfrmMain::miAboutClick()
{
    if (!frmAbout)
        frmAbout = new TfrmAbout(this);
    frmAbout->exec();
}

void TfrmMain::N4Click()
{
    if (!FrmXTWH_QYXX)
        FrmXTWH_QYXX = new TFrmXTWH_QYXX(this);
    FrmXTWH_QYXX->show();
    FrmXTWH_QYXX->raise();
    FrmXTWH_QYXX->activateWindow();
}

bool TfrmMain::event(QEvent *e)
{
    if (e->type() == PostedMessageEvent::eventType()) {
        const int message = static_cast<PostedMessageEvent *>(e)->message();
        if (message == WM_LOCK_UI)
            WMLockUI();
        else if (message == WM_UNLOCK_UI)
            WMUnlockUI();
        return true;
    }
    return QMainWindow::event(e);
}

void TfrmMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ui->centralwidget && e->type() == QEvent::Resize)
        pnl1->setGeometry(ui->centralwidget->rect());
    return QMainWindow::eventFilter(watched, e);
}
