/*
 * Takes a backup folder from the user and runs the recovery from it, logging into a memo. The path
 * starts as BackupPath from config.ini. The start handler first asks CheckBackupAllowed, then
 * gives RunDataRecovery the path and two callbacks, one adding a line to the memo and one
 * returning its whole text.
 */
#include "tfrmdataxtwh_datarecovery.h"

#include <QPlainTextEdit>

#include "databackup.h"
#include "globals.h"
#include "inifile.h"
#include "services.h"
#include "ui_tfrmdataxtwh_datarecovery.h"

TfrmDataXTWH_DataRecovery *frmDataXTWH_DataRecovery = nullptr;

TfrmDataXTWH_DataRecovery::TfrmDataXTWH_DataRecovery(QWidget *parent)
    : QDialog(parent), ui(new Ui::TfrmDataXTWH_DataRecovery)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    edtPath = ui->edtPath;
    SpeedButton1 = ui->SpeedButton1;
    Memo1 = ui->Memo1;
    Button3 = ui->Button3;
    Button1 = ui->Button1;
    edtPath->setText(TIniFile(ProgramDir + QStringLiteral("config.ini"))
                         .ReadString(QStringLiteral("DATEBASE"), QStringLiteral("BackupPath"), QString()));
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmDataXTWH_DataRecovery::SpeedButton1Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmDataXTWH_DataRecovery::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmDataXTWH_DataRecovery::Button1Click);
}

TfrmDataXTWH_DataRecovery::~TfrmDataXTWH_DataRecovery()
{
    // Another dialog may hold the global by now, so it is cleared only when it points to this one.
    if (frmDataXTWH_DataRecovery == this)
        frmDataXTWH_DataRecovery = nullptr;
    delete ui;
}

void TfrmDataXTWH_DataRecovery::SpeedButton1Click()
{
    const QString folder = ChooseFolder(this, QStringLiteral("选择导出路径"), edtPath->text());
    // An empty result means no folder was chosen; the old path stays.
    if (!folder.isEmpty())
        edtPath->setText(folder);
}

void TfrmDataXTWH_DataRecovery::Button3Click()
{
    if (!CheckBackupAllowed())
        return;
    RunDataRecovery(
        edtPath->text(),
        [this](const QString &line) {
            Memo1->appendPlainText(line);
            // Painted at once, because the recovery calls back from within the click handler,
            // where no normal repaint gets its turn.
            Memo1->repaint();
        },
        [this] { return Memo1->toPlainText(); });
}

void TfrmDataXTWH_DataRecovery::Button1Click()
{
    close();
}
