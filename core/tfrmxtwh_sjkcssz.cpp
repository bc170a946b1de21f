/*
 * Edits, tests and saves the database connection settings, and uses the same dialog to recover
 * when the program cannot connect. Showing the dialog fills the edits from DbHost, DbPort and
 * DbName; saving and testing both pass through checkAddressPortName first. ConnectOrConfigure runs
 * the dialog modally between two connection attempts, with ExitAfterSave turned off so that a save
 * returns to it.
 */
#include "tfrmxtwh_sjkcssz.h"

#include <QApplication>
#include <QShowEvent>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlserver.h"
#include "odbc.h"
#include "systemsettings.h"
#include "ui_tfrmxtwh_sjkcssz.h"

TFrmXTWH_SJKCSSZ *FrmXTWH_SJKCSSZ = nullptr;

TFrmXTWH_SJKCSSZ::TFrmXTWH_SJKCSSZ(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmXTWH_SJKCSSZ)
{
    ui->setupUi(this);
    // no border icons: the dialog is left through its own buttons
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    grpBxtcs = ui->grpBxtcs;
    edtDBadd = ui->edtDBadd;
    edtPort = ui->edtPort;
    edtName = ui->edtName;
    edtDatasousce = ui->edtDatasousce;
    btn1 = ui->btn1;
    btn_cs = ui->btn_cs;
    btn2 = ui->btn2;
    connect(edtName, &QLineEdit::textChanged, this, &TFrmXTWH_SJKCSSZ::edtNameChange);
    connect(btn1, &QPushButton::clicked, this, &TFrmXTWH_SJKCSSZ::btn1Click);
    connect(btn_cs, &QPushButton::clicked, this, &TFrmXTWH_SJKCSSZ::btn_csClick);
    connect(btn2, &QPushButton::clicked, this, &TFrmXTWH_SJKCSSZ::btn2Click);
    FormCreate();
}

TFrmXTWH_SJKCSSZ::~TFrmXTWH_SJKCSSZ()
{
    if (FrmXTWH_SJKCSSZ == this)
        FrmXTWH_SJKCSSZ = nullptr;
    delete ui;
}

void TFrmXTWH_SJKCSSZ::FormCreate()
{
    ExitAfterSave = true;
}

void TFrmXTWH_SJKCSSZ::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; refilling the edits then would throw away what the operator has typed.
    if (!event->spontaneous())
        FormShow();
}

void TFrmXTWH_SJKCSSZ::FormShow()
{
    edtDBadd->setText(DbHost);
    edtPort->setText(QString::number(DbPort));
    edtName->setText(DbName);
    // setText emits textChanged only when the text differs, so with an unchanged name the data
    // source would not be filled without this direct call.
    edtNameChange();
}

// The name bdcjzy gives BDCJZY_DataSousce_bdcjzy. Each change of the name overwrites whatever the
// data source edit held.
void TFrmXTWH_SJKCSSZ::edtNameChange()
{
    // the data source always follows the database name
    edtDatasousce->setText(QStringLiteral("BDCJZY_DataSousce_") + edtName->text());
}

bool TFrmXTWH_SJKCSSZ::checkAddressPortName()
{
    if (edtDBadd->text().trimmed().isEmpty()) {
        ShowError(QStringLiteral("请输入数据库服务器的IP地址。"));
        edtDBadd->setFocus();
        return false;
    }
    // A port that is no port number gets the same message as a missing one,
    // before anything is saved or connected.
    bool portOk = false;
    // Empty text or letters leave portOk false; 70000 parses but fails the range test, while 3306
    // with surrounding blanks passes.
    const int port = edtPort->text().trimmed().toInt(&portOk);
    if (!portOk || port < 1 || port > 65535) {
        ShowError(QStringLiteral("请输入数据库服务器的的端口号。默认为3306。"));
        edtPort->setFocus();
        return false;
    }
    if (edtName->text().trimmed().isEmpty()) {
        ShowError(QStringLiteral("请输入数据库名。默认为bdcjzy。"));
        edtName->setFocus();
        return false;
    }
    return true;
}

// Each early return leaves the dialog open with the typed values, so the operator can correct
// them; close() is reached only after the settings have been saved.
void TFrmXTWH_SJKCSSZ::btn1Click()
{
    if (!checkAddressPortName())
        return;
    if (edtDatasousce->text().trimmed().isEmpty()) {
        ShowError(QStringLiteral("请输入数据源名称。默认为BDCJZY_DATASOURCE。"));
        edtDatasousce->setFocus();
        return;
    }
    if (!ConfirmYesNo(QStringLiteral("是否保存数据库连接配置！")))
        return;
    if (!SaveDbSettings(edtDBadd->text(), edtPort->text(), edtName->text(), edtDatasousce->text())) {
        ShowError(QStringLiteral("保存数据库连接配置失败！"));
        return;
    }
    // The report engine's data source follows the settings; a failure here
    // is told at the next login.
    CreateOdbcDataSource(edtDBadd->text().trimmed(), edtPort->text().trimmed(), edtName->text().trimmed(),
                         edtDatasousce->text().trimmed());
    if (ExitAfterSave) {
        ShowInfo(QStringLiteral("保存数据库信息成功！程序将自动退出。"));
        TerminateProgram();
        close();
        return;
    }
    ShowInfo(QStringLiteral("保存数据库连接配置成功！"));
    close();
}

void TFrmXTWH_SJKCSSZ::btn_csClick()
{
    if (!checkAddressPortName())
        return;
    // A connection of its own: the program's connections are not touched.
    TMySQLServer test;
    test.UserName = QStringLiteral("root");
    test.Password = DbPassword();
    test.Host = edtDBadd->text().trimmed();
    test.DatabaseName = edtName->text().trimmed();
    test.Port = edtPort->text().trimmed().toInt();  // checked above
    // A failed connection arrives as a DbError. Catching it here turns it into a message and keeps
    // the dialog open for another try.
    try {
        test.Connect();
    } catch (const DbError &) {
        ShowInfo(QStringLiteral("链接失败,请确认输入的参数无误！"));
        return;
    }
    test.Disconnect();
    ShowInfo(QStringLiteral("测试链接成功！"));
}

void TFrmXTWH_SJKCSSZ::btn2Click()
{
    close();
}

// The dialog deletes itself on close, so callers must not use the returned pointer after that; the
// destructor empties the global and the next call builds a new dialog.
TFrmXTWH_SJKCSSZ *DbSettingsDialog()
{
    if (!FrmXTWH_SJKCSSZ)
        FrmXTWH_SJKCSSZ = new TFrmXTWH_SJKCSSZ(QApplication::activeWindow());
    return FrmXTWH_SJKCSSZ;
}

bool ConnectOrConfigure()
{
    if (ConnectAllServers())
        return true;
    if (!ConfirmYesNo(QStringLiteral("数据库连接失败！是否配置数据库连接？"))) {
        TerminateProgram();
        return false;
    }
    TFrmXTWH_SJKCSSZ *dialog = DbSettingsDialog();
    // Must come after the dialog is created, since FormCreate sets the flag to true, and before
    // exec(). Left true, a save would end the program instead of leading to the second attempt.
    dialog->ExitAfterSave = false;
    dialog->exec();  // frees the dialog and clears the global
    // Runs however the dialog was left, even without a save; a second failure ends the program
    // with no further offer to configure.
    if (ConnectAllServers())
        return true;
    ShowInfo(QStringLiteral("连接数据库失败！程序将退出！"));
    TerminateProgram();
    return false;
}
