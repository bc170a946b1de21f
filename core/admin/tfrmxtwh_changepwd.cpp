/*
 * Takes three hidden password entries and hands them, with OperatorLogin, to ChangeOwnPassword,
 * which decides whether the change is made. The dialog only reports the outcome: it accepts on a
 * change and otherwise stays open for another try.
 */
#include "tfrmxtwh_changepwd.h"

#include <QKeyEvent>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "operators.h"
#include "ui_tfrmxtwh_changepwd.h"

TfrmXTWH_ChangePwd *frmXTWH_ChangePwd = nullptr;

TfrmXTWH_ChangePwd::TfrmXTWH_ChangePwd(QWidget *parent) : QDialog(parent), ui(new Ui::TfrmXTWH_ChangePwd)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    for (QLineEdit *edit : {ui->edt1, ui->edt2, ui->edt3}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->installEventFilter(this);
    }
    // Push buttons in a QDialog are auto-default, so without this Enter could click one.
    ui->btn1->setAutoDefault(false);
    ui->btnCancel->setAutoDefault(false);
    connect(ui->btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmXTWH_ChangePwd::~TfrmXTWH_ChangePwd()
{
    if (frmXTWH_ChangePwd == this)
        frmXTWH_ChangePwd = nullptr;
    delete ui;
}

bool TfrmXTWH_ChangePwd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Swallowing the key keeps it from QDialog, whose own Enter handling can click a
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmXTWH_ChangePwd::btn1Click()
{
    const PasswordChangeResult result =
        ChangeOwnPassword(DM->mysqlqryh1, OperatorLogin, ui->edt1->text(), ui->edt2->text(), ui->edt3->text());
    if (!result.message.isEmpty())
        ShowInfo(result.message);
    if (result.changed) {
        accept();
        return;
    }
    // A refusal with a message returns the focus to the first entry; without message or change the
    // dialog stays as it is.
    if (!result.message.isEmpty())
        ui->edt1->setFocus();
}
