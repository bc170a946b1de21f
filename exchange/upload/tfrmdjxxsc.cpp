/*
 * Shows the pending rows of the seven registration groups and keeps the operator's choice of
 * groups to send. FormShow fills the choice from the pending checks, a double click changes it
 * through ToggleRegistrationGroup, and showFlags paints it into the check boxes, so GroupSelected
 * is the state and the boxes only mirror it. A single click instead points the model at a group,
 * whose rows are read from the database in pages. The upload window reads GroupSelected directly.
 */
#include "tfrmdjxxsc.h"

#include <QHeaderView>
#include <QShowEvent>
#include <QTableView>
#include <QTreeWidget>

#include "datamodule.h"
#include "messages.h"
#include "mysqlquery.h"
#include "ui_tfrmdjxxsc.h"

Tfrmdjxxsc *frmdjxxsc = nullptr;

namespace {

const char *const kGroupCaptions[kRegistrationListGroups] = {
    "企业和自然人信息", "补录发票修改信息", "建筑项目、零星工程信息", "项目收款计划",
    "房产信息",         "发票信息",         "补录征收信息",
};

constexpr int kPageRows = 200;

}  // namespace

PendingListModel::PendingListModel(TMySQLServer *server, QObject *parent) : QAbstractTableModel(parent), server_(server)
{
}

void PendingListModel::SetGroup(int group)
{
    beginResetModel();
    group_ = group;
    rows_.clear();
    // A group without a select, such as -1, is complete from the start, so fetchMore never wraps
    // an empty statement.
    complete_ = RegistrationGroupListSql(group).isEmpty();
    endResetModel();
    // The first page waits until the reset has ended, because fetchMore announces its rows with
    // beginInsertRows, which must not nest inside a reset.
    if (!complete_)
        fetchMore(QModelIndex());
}

int PendingListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int PendingListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1; }

QVariant PendingListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size())
        return QVariant();
    return rows_[index.row()];
}

QVariant PendingListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return QStringLiteral("描述");
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool PendingListModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !complete_; }

void PendingListModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || complete_)
        return;
    QStringList page;
    try {
        TMySQLQuery q(server_);
        q.ParamCheck = false;
        q.SetSQL(QStringLiteral("select QYBG from (") + RegistrationGroupListSql(group_) +
                 QStringLiteral(") t limit %1 offset %2").arg(kPageRows).arg(rows_.size()));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            page << q.Fields(0).AsString();
    } catch (const DbError &e) {
        // Marking the list complete stops the view from asking again, which would repeat the error
        // at further scrolling; SetGroup starts afresh.
        complete_ = true;
        ShowError(e.Message());
        return;
    }
    // A short page ends the list. With exactly 200 rows the first page leaves complete_ false, and
    // a second fetch at offset 200 finds nothing and sets it.
    complete_ = page.size() < kPageRows;
    if (page.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + page.size() - 1));
    rows_ << page;
    endInsertRows();
}

Tfrmdjxxsc::Tfrmdjxxsc(QWidget *parent)
    : QWidget(parent), ui(new Ui::Tfrmdjxxsc), query_(std::make_unique<TMySQLQuery>(&DM->mysqlsrvrTotal))
{
    ui->setupUi(this);
    lv2 = ui->lv2;
    grdList = ui->grdList;
    setAttribute(Qt::WA_DeleteOnClose);
    Model = new PendingListModel(&DM->mysqlsrvrTotal, this);
    grdList->setModel(Model);
    grdList->horizontalHeader()->setStretchLastSection(true);
    lv2->header()->resizeSection(0, 24);
    connect(lv2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) { lv2Click(item); });
    connect(lv2, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *, int) { lv2DblClick(); });
    // Ticking a box directly changes nothing: the boxes only show the flags.
    connect(lv2, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int) {
        // setCheckState emits itemChanged too, so without syncing_ showFlags would trigger itself
        // again.
        if (!syncing_)
            showFlags();
    });
}

Tfrmdjxxsc::~Tfrmdjxxsc()
{
    if (frmdjxxsc == this)
        frmdjxxsc = nullptr;
    delete ui;
}

void Tfrmdjxxsc::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once: embedded in a tab, the page is shown again at every return to
    // its tab, and the operator's choice of groups must survive that.
    if (!event->spontaneous() && !shownOnce_)
        FormShow();
}

void Tfrmdjxxsc::FormShow()
{
    shownOnce_ = true;
    try {
        // When the checks throw, the assignment never happens and GroupSelected keeps its former
        // values, all 0 on a new page; the list is still built below.
        GroupSelected = PendingRegistrationFlags(*query_);
    } catch (const DbError &e) {
        ShowError(e.Message());
    }
    query_->Close();
    syncing_ = true;
    lv2->clear();
    for (int g = 0; g < kRegistrationListGroups; ++g) {
        auto *item = new QTreeWidgetItem(lv2);
        item->setText(1, QString::fromUtf8(kGroupCaptions[g]));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    syncing_ = false;
    showFlags();
}

void Tfrmdjxxsc::showFlags()
{
    syncing_ = true;
    for (int g = 0; g < lv2->topLevelItemCount() && g < kRegistrationListGroups; ++g)
        lv2->topLevelItem(g)->setCheckState(0, GroupSelected[g] == 1 ? Qt::Checked : Qt::Unchecked);
    syncing_ = false;
}

void Tfrmdjxxsc::lv2Click(QTreeWidgetItem *item)
{
    const int group = item ? lv2->indexOfTopLevelItem(item) : -1;
    if (group >= 0)
        Model->SetGroup(group);
}

void Tfrmdjxxsc::lv2DblClick()
{
    QTreeWidgetItem *item = lv2->currentItem();
    if (!item || !item->isSelected())
        return;
    const int group = lv2->indexOfTopLevelItem(item);
    if (ToggleRegistrationGroup(GroupSelected, group) == GroupToggle::Refused)
        ShowInfo(QStringLiteral("在目前选择上传列表中，该列数据必须上传！"));
    showFlags();
}

bool Tfrmdjxxsc::StageGroup(int group, QString &message, TMySQLQuery *query)
{
    return StageRegistrationGroup(group, message, query);
}

bool Tfrmdjxxsc::HasPendingRegistration(TMySQLQuery &query)
{
    try {
        // This works on the operator's own flags: with groups 0 and 1 empty and a row in group 2,
        // flags 0 and 1 become 0 and the answer is true.
        return PendingRegistrationFound(query, GroupSelected);
    } catch (const DbError &e) {
        ShowError(e.Message());
        return false;
    }
}
