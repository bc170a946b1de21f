/*
 * Takes a net-tax account and a carrier line from the user, and reads and stores the Tuxedo
 * client's registry values. Each time the dialog is shown by the program, FormShow loads those
 * values into the form's fields. OK and the test button put the chosen line's gateway into WsnAddr
 * and write the same fields back, so FormShow has to have run before either of them. OK then has
 * the account verified if asked to, fills the three globals and closes through the hidden btn1.
 */
#include "tfrmxxjh.h"

#include <QApplication>
#include <QShowEvent>

#include "globals.h"
#include "messages.h"
#include "nettaxuser.h"
#include "registry.h"
#include "sysparams.h"
#include "tfrmmain.h"
#include "tuxedosettings.h"
#include "ui_tfrmxxjh.h"

TfrmXXJH *frmXXJH = nullptr;

namespace {

const QString kFirstLine = QStringLiteral("TC");
const QString kSecondLine = QStringLiteral("CNC");

QString gatewayOf(const QString &line)
{
    return line == kFirstLine ? FirstCarrierGateway() : SecondCarrierGateway();
}

// Restores the cursor however the handler ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Looks in the registry first for each value and falls back to TuxedoDefaults for whatever is
// empty.
ClientEnvironment ReadClientEnvironment()
{
    // An empty Version is the sign that the defaults are not loaded yet.
    if (TuxedoDefaults.Version.isEmpty())
        InitTuxedoDefaults(ProgramDir);
    ClientEnvironment env;
    TRegistry machine(RegistryHive::LocalMachine);
    if (machine.OpenKey(TuxedoVersionKey(), false) && machine.ValueExists(QStringLiteral("VERSION")))
        env.Version = machine.ReadString(QStringLiteral("VERSION"));
    // The version has to be settled here, because the path of the next key is built from it.
    if (env.Version.isEmpty())
        env.Version = TuxedoDefaults.Version;
    if (machine.OpenKey(TuxedoEnvironmentKey(env.Version), false)) {
        env.NlsPath = machine.ReadString(QStringLiteral("NLSPATH"));
        env.TuxDir = machine.ReadString(QStringLiteral("TUXDIR"));
    }
    // The client's own folder lies beside the program, whatever the current folder is.
    if (env.NlsPath.isEmpty())
        env.NlsPath = TuxedoDefaults.NlsPath;
    if (env.TuxDir.isEmpty())
        env.TuxDir = TuxedoDefaults.TuxDir;
    TRegistry user(RegistryHive::CurrentUser);
    // Without this key WsnAddr stays empty and firstCarrier keeps its initial true. With the key
    // but an empty value, the first carrier's gateway is filled in, so firstCarrier is true again;
    // only a different stored address makes it false.
    if (user.OpenKey(WsnAddrKey(), false)) {
        env.WsnAddr = user.ReadString(QStringLiteral("WSNADDR"));
        if (env.WsnAddr.isEmpty())
            env.WsnAddr = FirstCarrierGateway();
        env.firstCarrier = env.WsnAddr == FirstCarrierGateway();
    }
    return env;
}

TfrmXXJH::TfrmXXJH(QWidget *parent) : QDialog(parent), ui(new Ui::TfrmXXJH)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    lblHint = ui->lblHint;
    edtID = ui->edtID;
    edtPsswrd = ui->edtPsswrd;
    rbdx = ui->rbdx;
    rbwt = ui->rbwt;
    btnTest = ui->btnTest;
    btnOK = ui->btnOK;
    btnCancel = ui->btnCancel;
    btn1 = ui->btn1;
    connect(edtID, &QLineEdit::returnPressed, edtPsswrd, qOverload<>(&QWidget::setFocus));
    connect(edtPsswrd, &QLineEdit::returnPressed, btnOK, &QPushButton::click);
    connect(btnOK, &QPushButton::clicked, this, &TfrmXXJH::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmXXJH::btnCancelClick);
    connect(btnTest, &QToolButton::clicked, this, &TfrmXXJH::btnTestClick);
    connect(btn1, &QPushButton::clicked, this, &TfrmXXJH::btn1Click);
    frmXXJH = this;
    FormCreate();
}

TfrmXXJH::~TfrmXXJH()
{
    // A later instance may have taken over the pointer; clearing it then would lose that instance.
    if (frmXXJH == this)
        frmXXJH = nullptr;
    delete ui;
}

void TfrmXXJH::FormCreate()
{
    setWindowTitle(QStringLiteral("身份认证信息设定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    VerifyUser = true;
}

void TfrmXXJH::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Loading again then would undo the line the user has picked.
    if (!event->spontaneous())
        FormShow();
}

void TfrmXXJH::FormShow()
{
    // The dialog is moved by hand only when its parent is not the main window. Subtracting
    // rect().center() turns the wanted centre point into the top left corner that move expects.
    if (frmMain && frmMain != parentWidget())
        move(frmMain->frameGeometry().center() - rect().center());
    const ClientEnvironment env = ReadClientEnvironment();
    ClientVersion = env.Version;
    NlsPath = env.NlsPath;
    TuxDir = env.TuxDir;
    WsnAddr = env.WsnAddr;
    (env.firstCarrier ? rbdx : rbwt)->setChecked(true);
    edtID->setFocus();
}

QString TfrmXXJH::chosenLine() const
{
    return rbdx->isChecked() ? kFirstLine : kSecondLine;
}

bool TfrmXXJH::SaveClientEnvironment(QString &error)
{
    return WriteTuxedoRegistry(ClientVersion, NlsPath, TuxDir, WsnAddr, error);
}

void TfrmXXJH::btnOKClick()
{
    const QString login = edtID->text().trimmed();
    if (login.isEmpty()) {
        ShowSysWarning(QStringLiteral("登陆号码不能为空！"));
        edtID->setFocus();
        return;
    }
    // The line becomes the program's only when the account is accepted: a failed
    // verification left with "退出" keeps the line of before.
    const QString line = chosenLine();
    // The gateway goes to the registry before the account is verified and stays there after a
    // refusal; only CarrierLine waits for acceptance.
    WsnAddr = gatewayOf(line);
    QString error;
    if (!SaveClientEnvironment(error)) {
        ShowError(error);
        return;
    }
    QString password = edtPsswrd->text().trimmed();
    if (VerifyUser) {
        const QString ownCode = GetSysParam(100, QStringLiteral("bdwdsbm"));
        const QString enterpriseCode = GetSysParam(100, QStringLiteral("dyqynm"));
        const QString taxOfficeCode = GetSysParam(100, QStringLiteral("swjbm"));
        QString message;
        QString returnedCode;
        // Two things must hold: the result is 0, and the returned code equals the stored dyqynm.
        // Failing either one leaves the dialog open and the globals untouched.
        const int result = VerifyNetTaxUser(login, password, line, ownCode, taxOfficeCode, message, returnedCode);
        if (result != 0) {
            ShowInfo(QStringLiteral("验证失败！\n") + message);
            return;
        }
        if (returnedCode != enterpriseCode) {
            ShowInfo(QStringLiteral("验证失败，企业信息不合法！"));
            return;
        }
    }
    NetTaxLoginName = login;
    NetTaxPassword = password;
    CarrierLine = line;
    btn1->click();
}

void TfrmXXJH::btnCancelClick()
{
    reject();
}

void TfrmXXJH::btnTestClick()
{
    const QString line = chosenLine();
    QString error;
    QString message;
    bool saved = false;
    bool connected = false;
    {
        // The inner block ends before a message box opens, so the wait cursor is gone by then.
        WaitCursor wait;
        WsnAddr = gatewayOf(line);
        // The line is tested only after the values are stored, and they stay stored whatever the
        // test gives.
        saved = SaveClientEnvironment(error);
        if (saved)
            connected = TestCarrierLine(line, message);
    }
    if (!saved)
        ShowError(error);
    else if (connected)
        ShowInfo(message);
    else
        ShowWarning(message);
}

void TfrmXXJH::btn1Click()
{
    accept();
}
