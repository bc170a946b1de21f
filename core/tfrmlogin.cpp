/*
 * Logs an operator in, at program start (ReloginMode 0) or again while the program runs. The
 * constructor runs FormCreate, which at program start connects the servers; showing the dialog
 * runs FormShow, which checks the server date and sets up the fields; BtnOkClick then checks
 * clock, name and password and claims the operator's mark for this machine. Success is published
 * in the global OperatorLogin, OperatorName and OperatorId and as the Accepted result. Fatal cases
 * go through endProgram, which also sets programEnded_ so that a later click on OK does nothing.
 */
#include "tfrmlogin.h"

#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QShowEvent>
#include <QTimer>

#include "datamodule.h"
#include "formopeners.h"
#include "globals.h"
#include "login.h"
#include "menus.h"
#include "messages.h"
#include "mysqlquery.h"
#include "odbc.h"
#include "passwords.h"
#include "publicfunctions.h"
#include "servertime.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "tfrmxtwh_sjkcssz.h"
#include "ui_tfrmlogin.h"
#include "upgrade.h"

// Starts at 1 and grows with each failed try, so the test for more than 3 in BtnOkClick is met by
// the third failure (1, 2, 3, 4).
int LoginTries = 1;
// Collects the names of failed tries, each after a carriage return, for the log entry in
// BtnOkClick. An accepted login empties it; FormCreate resets the counter but not this text.
QString FailedLoginLog;
TfrmLogin *frmLogin = nullptr;

TfrmLogin::TfrmLogin(int reloginMode, QWidget *parent)
    : QDialog(parent), ReloginMode(reloginMode), ui(new Ui::TfrmLogin)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    Edit3 = ui->Edit3;
    BtnOk = ui->BtnOk;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button3 = ui->Button3;
    Button2->hide();
    QPalette face = Edit3->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    Edit3->setPalette(face);
    connect(BtnOk, &QPushButton::clicked, this, &TfrmLogin::BtnOkClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmLogin::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmLogin::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmLogin::Button3Click);
    frmLogin = this;
    FormCreate();
}

TfrmLogin::~TfrmLogin()
{
    if (frmLogin == this)
        frmLogin = nullptr;
    delete ui;
}

// Clears the global pointer as soon as the dialog finishes, since the object itself may live on
// after that. The destructor repeats the test for a dialog destroyed without passing through here.
void TfrmLogin::done(int result)
{
    QDialog::done(result);
    if (frmLogin == this)
        frmLogin = nullptr;
}

void TfrmLogin::endProgram()
{
    TerminateProgram();
    // Set before the dialog is left, because done() may run from the event loop a moment later and
    // BtnOkClick must refuse a click until then. The timer has the dialog as its context, so
    // nothing fires once it is destroyed.
    programEnded_ = true;
    // Inside a handler of the running dialog the loop is left at once; during
    // the dialog's showing the loop has not started yet, so it is left from it.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
    else
        setResult(QDialog::Rejected);
}

void TfrmLogin::showWholeUnitName()
{
    // A line edit keeps its cursor after the last character and scrolls the
    // first ones out of view when the text is wider than the box: the box
    // grows to the name (within the screen) and shows it from its start.
    QStyleOptionFrame option;
    option.initFrom(Edit3);
    option.lineWidth = Edit3->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Edit3);
    const QMargins margins = Edit3->textMargins();
    const QSize text(Edit3->fontMetrics().horizontalAdvance(Edit3->text()) + margins.left() + margins.right()
                         + 2 * Edit3->fontMetrics().averageCharWidth(),
                     Edit3->fontMetrics().height());
    int wanted = Edit3->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, Edit3).width();
    // Two thirds of the usable width is the limit: on a screen 1920 wide the box grows to 1280 at
    // most, and a longer name is cut off at its end.
    if (const QScreen *screen = this->screen())
        wanted = qMin(wanted, screen->availableGeometry().width() * 2 / 3);
    if (wanted > Edit3->width()) {
        // The minimum width comes first so that sizeHint() takes it in; expandedTo then enlarges
        // the dialog without shrinking either side.
        Edit3->setMinimumWidth(wanted);
        resize(size().expandedTo(sizeHint()));
    }
    Edit3->setCursorPosition(0);
}

QString TfrmLogin::machineAddress()
{
    // A set MachineAddress takes precedence over the detected address. BtnOkClick hands the result
    // to ClaimOperatorMark as the machine that wants the mark.
    return MachineAddress.isEmpty() ? GetLocalIP() : MachineAddress;
}

void TfrmLogin::FormCreate()
{
    if (ReloginMode == 0) {
        if (!ConnectAllServers()) {
            if (!ConfirmYesNo(QStringLiteral("数据库连接失败！是否重新配置数据库连接？"))) {
                endProgram();
                return;
            }
            // The settings get one chance: the outcome of the dialog is not looked at, the second
            // connection attempt decides.
            DbSettingsDialog()->exec();
            if (!ConnectAllServers()) {
                ShowInfo(QStringLiteral("连接数据库失败！程序将退出！"));
                endProgram();
                return;
            }
        }
        // Reached with the servers connected, as both failing paths above return first. A new
        // login in a running program skips the whole block.
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        EnsureBuiltInAdministrator(query);
    }
    LoginTries = 1;
    BtnOk->setFocus();
    if (!OfferAutoUpgrade()) {
        // an upgrade has started and the program has been told to end
        programEnded_ = true;
        setResult(QDialog::Rejected);
    }
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Running FormShow then would wipe the password being typed.
    if (!event->spontaneous())
        FormShow();
}

void TfrmLogin::FormShow()
{
    Edit3->setText(UnitName);
    showWholeUnitName();
    // The earliest believable server date as a yyyymmdd number, so plain integer comparison orders
    // dates. A parameter that is empty or no number converts to 0 and falls back to 20080101.
    int lowest = GetSysParam(100, QStringLiteral("fwqsj")).toInt();
    if (lowest == 0)
        lowest = 20080101;
    try {
        if (GetServerDate().toInt() < lowest) {
            ShowInfo(QStringLiteral("服务器时间不正确！请修正！"));
            endProgram();
            return;
        }
    } catch (const DbError &) {
        // the server's clock is read again by the login itself, which reports
    }
    Edit2->clear();
    if (ReloginMode != 0) {
        setWindowTitle(QStringLiteral("重新登录："));
        Edit1->setFocus();
        Button2->setText(QStringLiteral("取消(&C)"));
    } else {
        Edit1->setText(ReadLastLogin());
        setWindowTitle(QStringLiteral("用户登录："));
        if (!Edit1->text().isEmpty())
            Edit2->setFocus();
        else
            Edit1->setFocus();
    }
}

void TfrmLogin::keyPressEvent(QKeyEvent *event)
{
    // Enter is handled here and not passed to QDialog, which would press the default button: it
    // logs in from the password box and otherwise moves the focus on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == Edit2)
            BtnOkClick();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc leaves with Cancel
}

void TfrmLogin::failedTry(const QString &typedLogin)
{
    ++LoginTries;
    FailedLoginLog += QLatin1Char('\r') + typedLogin;
}

// Tests run from the general to the particular: data source, server clock, name, password, mark.
// Database errors and an empty name return early and do not count as a try; a wrong name, a wrong
// password or a mark held elsewhere does, through failedTry.
void TfrmLogin::BtnOkClick()
{
    if (programEnded_)
        return;
    // A missing data source is reported but does not stop the login.
    if (!CreateOdbcDataSource(DbHost, QString::number(DbPort), DbName, DsnName))
        ShowInfo(QStringLiteral("创建数据源失败！报表查询可能会出现异常！\n如果需要，请联系管理员手工创建ODBC数据源!"));

    try {
        TMySQLQuery clock(&DM->mysqlsrvrSelect);
        clock.SetSQL(QStringLiteral("select now() as sj;"));
        clock.Open();
        const QDateTime server = clock.FieldByName(QStringLiteral("sj")).AsDateTime();
        if (ClockDifferenceMinutes(server, QDateTime::currentDateTime()) > 120) {
            ShowError(QStringLiteral("与服务器时间不对应，无法登录本系统！"));
            endProgram();
            return;
        }
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }

    const QString typed = Edit1->text().trimmed();
    if (typed.isEmpty()) {
        ShowError(QStringLiteral("请输入登录名！"));
        Edit1->setFocus();
        return;
    }
    // The look-up and OperatorLogin use the lower-case form; messages and the failure log keep the
    // name as typed.
    const QString login = typed.toLower();
    const QString address = machineAddress();

    TMySQLQuery &q = DM->mysqlqryh1;
    const QString read = QStringLiteral("set names gbk;Select * From BM_CZY Where CZYDLM=:CZYDLM");
    q.Close();
    q.SetSQL(read);
    q.SetParam(QStringLiteral("CZYDLM"), login);
    const int rows = OpenSql(q, read);
    if (rows == 0 && !q.Active())
        return;  // the read failed and has been reported

    // The branches below record their outcome instead of leaving, so that each counted failure
    // reaches the LoginTries test after them.
    bool accepted = false;
    if (rows == 0) {
        failedTry(typed);
        ShowInfo(QStringLiteral("操作员登录名不对，请重新输入！"));
        Edit1->setFocus();
    } else if (!CheckPassword(Edit2->text().trimmed(), q.FieldByName(QStringLiteral("PWD")).AsString())) {
        failedTry(typed);
        ShowError(QStringLiteral("密码不对，请重新输入！"));
        Edit2->setFocus();
    } else {
        const QString id = q.FieldByName(QStringLiteral("CZYID")).AsString();
        const QString name = q.FieldByName(QStringLiteral("CZYNAME")).AsString();
        // The mark is handled through a query of its own, so the operator's row in the shared q
        // stays untouched.
        TMySQLQuery mark(&DM->mysqlsrvrSelect);
        bool claimed = false;
        try {
            claimed = ClaimOperatorMark(mark, id, address);
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
            return;
        }
        if (!claimed) {
            failedTry(typed);
            ShowError(typed + QStringLiteral(" 用户已经在其他机子上登录！"));
            Edit2->setFocus();
        } else {
            LoginTries = 1;
            FailedLoginLog.clear();
            // The operator logged in before in this run gives up the mark
            // (unless it is the same operator, whose mark was just taken).
            if (!OperatorId.isEmpty() && OperatorId != id) {
                // By now the new operator holds the mark, so a failed release of the old one is
                // reported and the login goes on.
                try {
                    ReleaseOperatorMark(mark, OperatorId);
                } catch (const DbError &e) {
                    ShowError(SqlErrorText(e));
                }
            }
            // Written after the mark is claimed, so a refused login leaves the previous operator
            // in place. The stored name is offered again by FormShow through ReadLastLogin.
            OperatorLogin = login;
            OperatorName = name;
            OperatorId = id;
            WriteLastLogin(OperatorLogin);
            accepted = true;
        }
    }

    // An accepted login has just set the counter back to 1 and passes this test. The third counted
    // failure is logged with the collected names before the program ends.
    if (LoginTries > 3) {
        ShowError(QStringLiteral("对不起，您暂时无法登录本系统！"));
        WriteLog(DM->mysqlqryh1, 9, 1, QString(), typed, QStringLiteral("试图登录系统三次！") + FailedLoginLog);
        endProgram();
        return;
    }
    if (accepted) {
        setResult(QDialog::Accepted);
        // In a running program the menus still reflect the previous operator and are adjusted
        // before the dialog closes.
        if (ReloginMode != 0) {
            ApplyUnitRoleMenus();
            ApplyOperatorRights();
        }
        done(QDialog::Accepted);
    }
}

void TfrmLogin::Button1Click()
{
    ShowInfo(LoginHelpText());
    // Another machine's login mark is lifted only for someone who knows the
    // operator's password: the help text alone tells nothing secret.
    const QString login = Edit1->text().trimmed().toLower();
    // The help has been shown by now; without a name or a data module there is no operator to look
    // up.
    if (login.isEmpty() || !DM)
        return;
    TMySQLQuery q(&DM->mysqlsrvrSelect);
    const QString read = QStringLiteral("set names gbk;Select CZYID,PWD From BM_CZY Where CZYDLM=:CZYDLM");
    q.SetSQL(read);
    q.SetParam(QStringLiteral("CZYDLM"), login);
    if (OpenSql(q, read) == 0)
        return;
    if (!CheckPassword(Edit2->text().trimmed(), q.FieldByName(QStringLiteral("PWD")).AsString()))
        return;
    // Copied out before q receives the update statement, which replaces the select whose row holds
    // the id.
    const QString id = q.FieldByName(QStringLiteral("CZYID")).AsString();
    const QString release = QStringLiteral("update bm_czy set ip = '' where czyid = :CZYID");
    q.SetSQL(release);
    q.SetParam(QStringLiteral("CZYID"), id);
    ExecSql(q, release);
}

void TfrmLogin::Button2Click()
{
    // reject() ends in done(), which also clears frmLogin.
    reject();
}

void TfrmLogin::Button3Click()
{
    // The unit database dialog lives above the core and registers its opener.
    const FormOpener *opener = FindFormOpener(QStringLiteral("TFrmsjkgxpz"));
    // With no opener registered the button does nothing.
    if (!opener)
        return;
    if (QWidget *form = opener->create(this)) {
        // show() returns at once, so application modality is what blocks the login dialog while
        // the form is open.
        form->setWindowModality(Qt::ApplicationModal);
        form->show();
    }
}
