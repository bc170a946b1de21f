/*
 * Takes the data of an operator to add or change and saves it through SaveOperator. The caller
 * must use SetMode, and for a change SetOperator, before exec, since FormShow copies the stored
 * values into the fields when the dialog shows. btn1Click checks the fields, saves and leaves the
 * id in SavedOperatorId, which the caller reads after an accepted exec.
 */
#include "tfrmxtwh_xzczy.h"

#include <QShowEvent>

#include "datamodule.h"
#include "messages.h"
#include "operators.h"
#include "ui_tfrmxtwh_xzczy.h"

TFrmXTWH_XZCZY *FrmXTWH_XZCZY = nullptr;

TFrmXTWH_XZCZY::TFrmXTWH_XZCZY(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmXTWH_XZCZY)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The index doubles as the flag: 0 is disabled, 1 is enabled. Index 2 is blank, and btn1Click
    // refuses it.
    ui->cbb_QYBJ->addItems({QStringLiteral("不启用"), QStringLiteral("启用"), QString()});
    connect(ui->btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(ui->btn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmXTWH_XZCZY::~TFrmXTWH_XZCZY()
{
    if (FrmXTWH_XZCZY == this)
        FrmXTWH_XZCZY = nullptr;
    delete ui;
}

void TFrmXTWH_XZCZY::SetMode(int mode)
{
    mode_ = mode;
}

void TFrmXTWH_XZCZY::SetOperator(const QString &id, const QString &login, const QString &name,
                                 const QString &enabledText)
{
    id_ = id;
    login_ = login;
    name_ = name;
    // Kept as the combo box index in text form: "启用" becomes "1", which FormShow turns into index
    // 1.
    enabled_ = enabledText == QStringLiteral("启用") ? QStringLiteral("1") : QStringLiteral("0");
}

void TFrmXTWH_XZCZY::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFrmXTWH_XZCZY::FormShow()
{
    setWindowTitle(mode_ == 1 ? QStringLiteral("新增操作员") : QStringLiteral("修改操作员信息"));
    // The dialog object is reused, so entries from the last show, passwords included, must be
    // cleared.
    for (QLineEdit *edit : {ui->edt_dlm, ui->edt_name, ui->edt_MM, ui->edt_QRMM})
        edit->clear();
    ui->cbb_QYBJ->setCurrentIndex(1);
    ui->edt_MM->setEchoMode(QLineEdit::Password);
    ui->edt_QRMM->setEchoMode(QLineEdit::Password);
    ui->edt_MM->setVisible(true);
    ui->edt_QRMM->setVisible(true);
    if (mode_ == 1) {
        ui->lbl_YMM->setText(QStringLiteral("密    码："));
        ui->lbl_NMM->setText(QStringLiteral("确认密码："));
    } else {
        ui->edt_dlm->setText(login_);
        ui->edt_name->setText(name_);
        ui->cbb_QYBJ->setCurrentIndex(enabled_.toInt());
        // In mode 2 the same two fields hold the old and the new password, so btn1Click compares
        // them only in mode 1.
        ui->lbl_YMM->setText(QStringLiteral("原 密 码："));
        ui->lbl_NMM->setText(QStringLiteral("新 密 码："));
    }
}

void TFrmXTWH_XZCZY::btn1Click()
{
    auto refuse = [](const QString &text, QWidget *focus) {
        ShowInfo(text);
        focus->setFocus();
    };
    if (ui->edt_dlm->text().isEmpty())
        return refuse(QStringLiteral("请输入登陆名！"), ui->edt_dlm);
    if (ui->edt_name->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入用户名！"), ui->edt_name);
    if (mode_ == 1 && ui->edt_MM->text().trimmed() != ui->edt_QRMM->text().trimmed())
        return refuse(QStringLiteral("密码不一致请重新输入"), ui->edt_MM);
    if (mode_ == 1 && ui->edt_MM->text().trimmed().isEmpty())
        return refuse(EmptyNewPasswordText(), ui->edt_MM);
    if (ui->cbb_QYBJ->currentIndex() < 0 || ui->cbb_QYBJ->currentIndex() > 1)
        return refuse(QStringLiteral("请选择启用标记！"), ui->edt_dlm);
    OperatorInput input;
    input.mode = mode_;
    input.id = id_;
    input.login = ui->edt_dlm->text();
    input.name = ui->edt_name->text();
    input.password = ui->edt_MM->text();
    input.newPassword = ui->edt_QRMM->text();
    input.enabled = ui->cbb_QYBJ->currentIndex() == 1;
    const OperatorSaveResult result = SaveOperator(DM->mysqlqryh1, input);
    // A message keeps the dialog open with the focus on the password or the login field; an
    // unsaved result without one keeps it open silently.
    if (!result.message.isEmpty())
        return refuse(result.message, result.focus == OperatorField::Password ? ui->edt_MM : ui->edt_dlm);
    if (!result.saved)
        return;
    // Set only after a save, so a cancelled dialog still holds the earlier id.
    SavedOperatorId = result.savedId;
    accept();
}
