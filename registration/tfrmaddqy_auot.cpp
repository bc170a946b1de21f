/*
 * Adds pending builders as temporary enterprises under a walk-in account. MySQLQuery1 holds the
 * pending rows and CurrentRow the account, whose columns are read by name with GetNamedValue;
 * AddPendingBuilders uses both, so the list must be loaded and an account set before it runs. On
 * screen FormShow fills both and the buttons reload, choose and add. After a download the same
 * routines run from AddPendingBuildersAfterDownload, which opens the dialog only when there is not
 * exactly one account to take.
 */
#include "tfrmaddqy_auot.h"

#include <QTableWidget>

#include "datamodule.h"
#include "dictionary.h"
#include "enterprisefields.h"
#include "gridcells.h"
#include "messages.h"
#include "publicfunctions.h"
#include "selectlist.h"
#include "tempenterprises.h"
#include "tfrmselect.h"
#include "ui_tfrmaddqy_auot.h"

Tfrmaddqy_auot *frmaddqy_auot = nullptr;

Tfrmaddqy_auot::Tfrmaddqy_auot(QWidget *parent) : QDialog(parent), ui(new Ui::Tfrmaddqy_auot)
{
    ui->setupUi(this);
    MySQLQuery1.SetServer(&DM->mysqlsrvrSelect);
    connect(ui->btn1, &QPushButton::clicked, this, &Tfrmaddqy_auot::btn1Click);
    connect(ui->btn2, &QPushButton::clicked, this, &Tfrmaddqy_auot::btn2Click);
    connect(ui->btn3, &QPushButton::clicked, this, &Tfrmaddqy_auot::btn3Click);
    connect(ui->btn4, &QPushButton::clicked, this, &Tfrmaddqy_auot::btn4Click);
}

Tfrmaddqy_auot::~Tfrmaddqy_auot()
{
    if (frmaddqy_auot == this)
        frmaddqy_auot = nullptr;
    delete ui;
}

QWidget *Tfrmaddqy_auot::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void Tfrmaddqy_auot::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Runs on every show, so the reused instance starts from freshly read data.
    FormShow();
}

void Tfrmaddqy_auot::showPending()
{
    FillGrid(ui->dbgrdh1, MySQLQuery1,
             {QStringLiteral("临时企业名称"), QStringLiteral("纳税人识别号"), QStringLiteral("状态")},
             {QStringLiteral("QYMC"), QStringLiteral("NSRSBH"), QStringLiteral("ZT")}, {});
}

bool Tfrmaddqy_auot::LoadPendingBuilders(int &count)
{
    OpenPendingBuilders(MySQLQuery1);
    count = MySQLQuery1.RecordCount();
    showPending();
    return true;
}

void Tfrmaddqy_auot::showAccount()
{
    QString name, code;
    GetNamedValue(QStringLiteral("QYMC"), CurrentRow, name);
    GetNamedValue(QStringLiteral("QYID"), CurrentRow, code);
    ui->edtqymc->setText(name);
    ui->edtdsbm->setText(code);
}

bool Tfrmaddqy_auot::ShowCollectingUnit()
{
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    const int accounts = CountWalkInAccounts(query);
    // Emptied first, so that without a walk-in account showAccount clears the fields instead of
    // keeping an earlier account.
    CurrentRow.clear();
    if (accounts > 0) {
        const QString sql = accounts == 1 ? QStringLiteral("SELECT * FROM BDC_SWDJZB where mzhbj=1;")
                                          : QStringLiteral("SELECT * FROM BDC_SWDJZB where mzhbj=1  LIMIT 0, 1;");
        CurrentRow = SplitString(GetQueryRowText(sql), QStringLiteral("|"));
    }
    showAccount();
    return true;
}

bool Tfrmaddqy_auot::AddPendingBuilders()
{
    QString account;
    // A row without QYNM, or with an empty one, counts as no account.
    if (!GetNamedValue(QStringLiteral("QYNM"), CurrentRow, account) || account.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择门征户！"));
        return false;
    }
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    InsertPendingBuilders(MySQLQuery1, query, CurrentRow);
    return true;
}

void Tfrmaddqy_auot::FormShow()
{
    try {
        int count = 0;
        LoadPendingBuilders(count);
        ShowCollectingUnit();
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmaddqy_auot::btn1Click()
{
    // Hiding a modal dialog also ends its exec loop, so a waiting download goes on from there.
    hide();
}

void Tfrmaddqy_auot::btn2Click()
{
    if (MySQLQuery1.IsEmpty()) {
        ShowInfo(QStringLiteral("未检索到需要添加的企业！"));
        return;
    }
    try {
        if (!AddPendingBuilders())
            return;
        ShowInfo(QStringLiteral("新增临时企业成功!"));
        int count = 0;
        LoadPendingBuilders(count);
    } catch (const DbError &e) {
        ShowInfo(QStringLiteral("新增临时企业失败") + QLatin1Char('\n') + SqlErrorText(e));
    }
}

void Tfrmaddqy_auot::btn4Click()
{
    try {
        int count = 0;
        LoadPendingBuilders(count);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
    }
}

void Tfrmaddqy_auot::btn3Click()
{
    // A failed pick or an empty result leaves the current account as it is.
    if (PickWalkInAccount(101) && !SelectParams.Result.isEmpty())
        WalkInChosen(SelectParams.Result);
}

void Tfrmaddqy_auot::WalkInChosen(const QString &result)
{
    CurrentRow = SplitString(result, QStringLiteral("|"));
    // The dialog lists only some columns; the account's whole row is read by its key.
    QString code;
    if (GetNamedValue(QStringLiteral("QYID"), CurrentRow, code)) {
        try {
            const QString row = GetRowByKeys(QStringLiteral("BDC_SWDJZB"), QStringLiteral("QYID"), code,
                                             QStringLiteral("MZHBJ"), QStringLiteral("1"));
            // When nothing is found, the short row from the selection dialog stays in use.
            if (!row.isEmpty())
                CurrentRow = SplitString(row, QStringLiteral("|"));
        } catch (const DbError &e) {
            ShowError(SqlErrorText(e));
        }
    }
    showAccount();
}

int AddPendingBuildersAfterDownload()
{
    if (!frmaddqy_auot)
        frmaddqy_auot = new Tfrmaddqy_auot;
    int count = 0;
    frmaddqy_auot->LoadPendingBuilders(count);
    if (count > 0) {
        TMySQLQuery query(&DM->mysqlsrvrSelect);
        // One account leaves nothing to choose. With none or several the dialog runs, and its show
        // event loads list and account again: 3 pending parties and 2 accounts open it, and the
        // result is 3 whatever the user does there.
        if (CountWalkInAccounts(query) == 1) {
            frmaddqy_auot->ShowCollectingUnit();
            frmaddqy_auot->AddPendingBuilders();
        } else {
            frmaddqy_auot->exec();
        }
    }
    frmaddqy_auot->hide();
    return count;
}
