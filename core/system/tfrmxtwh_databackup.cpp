/*
 * Lets the user pick a target folder and starts the data backup into it. The path edit is the only
 * state passed from the folder choice to the backup.
 */
#include "tfrmxtwh_databackup.h"

#include "databackup.h"
#include "services.h"
#include "ui_tfrmxtwh_databackup.h"

TfrmXTWH_DataBackup *frmXTWH_DataBackup = nullptr;

TfrmXTWH_DataBackup::TfrmXTWH_DataBackup(QWidget *parent) : QDialog(parent), ui(new Ui::TfrmXTWH_DataBackup)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    edtPath = ui->edtPath;
    SpeedButton1 = ui->SpeedButton1;
    Button2 = ui->Button2;
    Button1 = ui->Button1;
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmXTWH_DataBackup::SpeedButton1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmXTWH_DataBackup::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmXTWH_DataBackup::Button1Click);
}

TfrmXTWH_DataBackup::~TfrmXTWH_DataBackup()
{
    if (frmXTWH_DataBackup == this)
        frmXTWH_DataBackup = nullptr;
    delete ui;
}

void TfrmXTWH_DataBackup::SpeedButton1Click()
{
    const QString folder = ChooseFolder(this, QStringLiteral("选择导出路径"), edtPath->text());
    // An empty result means no folder was chosen, so the earlier path stays.
    if (!folder.isEmpty())
        edtPath->setText(folder);
}

void TfrmXTWH_DataBackup::Button2Click()
{
    // The permission check must pass before the copy starts. If either step returns false the
    // dialog stays open and the path can be corrected for another try.
    if (CheckBackupAllowed() && RunDataBackup(edtPath->text()))
        close();
}

void TfrmXTWH_DataBackup::Button1Click()
{
    close();
}
