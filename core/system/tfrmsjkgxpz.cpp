/*
 * Lists the units registered in config.ini, edits one unit's settings, or creates a new unit with
 * its own database. Showing the list page rebuilds the tree from the file; selecting an item
 * copies its record into the edits and its section name into Label8, which tells the save step
 * where to write. Creation runs in a fixed order of existence check, database, ODBC data source
 * and config.ini entry, and stops at the first step that fails. Both paths end the program on
 * success, because the new configuration is taken up at the next start.
 */
#include "tfrmsjkgxpz.h"

#include <QTreeWidget>

#include "datamodule.h"
#include "globals.h"
#include "messages.h"
#include "mysqlserver.h"
#include "odbc.h"
#include "systemsettings.h"
#include "ui_tfrmsjkgxpz.h"
#include "unitdatabase.h"

TFrmsjkgxpz *Frmsjkgxpz = nullptr;

TFrmsjkgxpz::TFrmsjkgxpz(QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmsjkgxpz), config_(ProgramDir + QStringLiteral("config.ini"))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = ui->PageControl1;
    edtdwmc = ui->edtdwmc;
    edtdatan = ui->edtdatan;
    edtdatas = ui->edtdatas;
    Button3 = ui->Button3;
    Button4 = ui->Button4;
    TreeView1 = ui->TreeView1;
    Edit1 = ui->Edit1;
    edtdatabasename = ui->edtdatabasename;
    edtport = ui->edtport;
    edtuser = ui->edtuser;
    edtdatasoutce = ui->edtdatasoutce;
    Label8 = ui->Label8;
    Button2 = ui->Button2;
    Button1 = ui->Button1;
    // The page is recognised by its widget, not its index, so reordering the tabs keeps this
    // working. Each switch to it reads config.ini again.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl1->widget(index) == ui->TabSheet2)
            TabSheet2Show();
    });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TFrmsjkgxpz::TreeView1Change);
    connect(Button2, &QPushButton::clicked, this, &TFrmsjkgxpz::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFrmsjkgxpz::Button3Click);
}

TFrmsjkgxpz::~TFrmsjkgxpz()
{
    // Clears the global only while it still points here, so destroying an old dialog can't wipe
    // out the pointer to a newer one.
    if (Frmsjkgxpz == this)
        Frmsjkgxpz = nullptr;
    delete ui;
}

void TFrmsjkgxpz::TabSheet2Show()
{
    // Deletes the items of the previous visit; without it each page change would add another root.
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, {QStringLiteral("单位列表")});
    // Sections count from 1: with UnitCount 2 the loop reads DATEBASE_1 and DATEBASE_2.
    for (int n = 1; n <= UnitCount; ++n) {
        const QString section = QStringLiteral("DATEBASE_") + QString::number(n);
        TNodeDateR node{section, config_.ReadString(section, QStringLiteral("DBName"), QString()),
                        config_.ReadString(section, QStringLiteral("DBPort"), QString()),
                        config_.ReadString(section, QStringLiteral("IPAddress"), QString()),
                        config_.ReadString(section, QStringLiteral("datasource"), QString())};
        // The display name isn't in the unit's own section: DATABASE_DWMC maps section names to
        // unit names.
        auto *item = new QTreeWidgetItem(root, {config_.ReadString(QStringLiteral("DATABASE_DWMC"), section,
                                                                   QStringLiteral("空"))});
        // The item carries the whole record, so TreeView1Change needs no further file access.
        item->setData(0, Qt::UserRole, QVariant::fromValue(node));
    }
    root->setExpanded(true);
}

void TFrmsjkgxpz::TreeView1Change()
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    // The root has no parent and stands for no unit. Emptying Label8 here makes Button2Click
    // refuse to save.
    if (!item || !item->parent()) {
        Label8->clear();
        return;
    }
    const auto node = item->data(0, Qt::UserRole).value<TNodeDateR>();
    Label8->setText(node.Section);
    edtdatabasename->setText(node.DBName);
    edtport->setText(node.DBPort);
    edtuser->setText(QStringLiteral("root"));
    edtdatasoutce->setText(node.datasource);
    Edit1->setText(item->text(0));
}

void TFrmsjkgxpz::Button2Click()
{
    const QString section = Label8->text();
    if (section.isEmpty()) {
        ShowInfo(QStringLiteral("先选择要修改的节点！"));
        return;
    }
    // The && chain stops at the first write that fails, so LastError describes that write; keys
    // written before it keep their new values.
    const bool ok = config_.WriteString(section, QStringLiteral("DBName"), edtdatabasename->text()) &&
                    config_.WriteString(section, QStringLiteral("DBPort"), edtport->text()) &&
                    config_.WriteString(section, QStringLiteral("datasource"), edtdatasoutce->text());
    if (!ok) {
        ShowInfo(QStringLiteral("保存失败！") + config_.LastError());
        return;
    }
    ShowInfo(QStringLiteral("保存成功。请重新运行程序，让新配置生效！"));
    TerminateProgram();
    close();
}

void TFrmsjkgxpz::lockEdits(bool locked)
{
    edtdwmc->setReadOnly(locked);
    edtdatan->setReadOnly(locked);
}

void TFrmsjkgxpz::Button3Click()
{
    const QString unitName = edtdwmc->text().trimmed();
    const QString dbName = edtdatan->text().trimmed();
    if (unitName.isEmpty()) {
        ShowInfo(QStringLiteral("单位名称不能为空！"));
        edtdwmc->setFocus();
        return;
    }
    if (dbName.isEmpty()) {
        ShowInfo(QStringLiteral("数据库名称不能为空！"));
        edtdatan->setFocus();
        return;
    }
    lockEdits(true);
    // For the database name abc the data source becomes BDCJZY_DATASOURCE_abc.
    edtdatas->setText(QStringLiteral("BDCJZY_DATASOURCE_") + dbName);
    const TMySQLServer &like = DM->mysqlsrvrSelect;
    QString error;
    // UseDatabase reports server trouble by exception, while the later steps return a result,
    // hence the separate catch.
    try {
        if (UseDatabase(DM->mysqlsrvrUpdate, dbName)) {
            ShowInfo(QStringLiteral("数据库 ") + dbName + QStringLiteral(" 已经存在！") +
                     QStringLiteral("请重新输入数据库名称"));
            lockEdits(false);
            edtdatan->setFocus();
            return;
        }
    } catch (const DbError &e) {
        ShowError(e.Message());
        return;
    }
    if (!CreateUnitDatabase(like, dbName, UnitStyleSourceDatabase(), error)) {
        ShowError(error);
        return;
    }
    const QString dataSource = edtdatas->text().trimmed();
    if (!CreateOdbcDataSource(like.Host, QString::number(like.Port), dbName, dataSource)) {
        ShowInfo(QStringLiteral("创建数据源失败！请联系管理员手工创建ODBC数据源"));
        lockEdits(false);
        return;
    }
    // Registration comes last, so config.ini lists the unit only once its database and data source
    // exist.
    if (!RegisterUnit(config_.FileName(), unitName, dbName, like.Host, like.Port, dataSource, error)) {
        ShowError(error);
        return;
    }
    ShowInfo(QStringLiteral("新增单位完成！程序退出后请重新进入选择新的单位"));
    TerminateProgram();
    close();
}
