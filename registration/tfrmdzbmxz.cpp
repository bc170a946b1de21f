/*
 * Shows a tree of address codes, lets the user search it by name, and hands the chosen node back
 * when the dialog is confirmed. The first show builds the root, and expanding a node queries its
 * children, so the tree holds just the branches opened so far. Each real node carries its record
 * as item data; searching, editing, saving and confirming all read that record, not the visible
 * text. A search keeps its list of matching codes and a position in it, and stepping on walks the
 * tree to the next code. Adding creates an unsaved node first, and a separate save step writes it
 * to the database.
 */
#include "tfrmdzbmxz.h"

#include <QTreeWidget>

#include "addresstree.h"
#include "datamodule.h"
#include "messages.h"
#include "publicfunctions.h"
#include "registrationforms.h"
#include "sysparams.h"
#include "ui_tfrmdzbmxz.h"

TFrmdzbmxz *Frmdzbmxz = nullptr;
// May be empty; btnsaveClick tests it first, since calling an empty std::function throws.
std::function<void()> LocalAddressSaved;

// Lets QVariant hold the record, which is how a tree item carries it.
Q_DECLARE_METATYPE(TTreeNodeDateR)

namespace {
constexpr int kRecordRole = Qt::UserRole + 1;
// Codes above this value count as local. btnsaveClick accepts 2000000000 but ignores 1999999999.
constexpr int kLocalCodeFloor = 1999999999;
}  // namespace

TFrmdzbmxz::TFrmdzbmxz(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmdzbmxz)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->btn1, &QPushButton::clicked, this, &TFrmdzbmxz::btn1Click);
    connect(ui->btn2, &QPushButton::clicked, this, &TFrmdzbmxz::btn2Click);
    connect(ui->btn3, &QPushButton::clicked, this, &TFrmdzbmxz::btn3Click);
    connect(ui->btnadd, &QPushButton::clicked, this, &TFrmdzbmxz::btnaddClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &TFrmdzbmxz::btnsaveClick);
    connect(ui->tv1, &QTreeWidget::itemExpanded, this, &TFrmdzbmxz::tv1Expanding);
    connect(ui->tv1, &QTreeWidget::currentItemChanged, this, &TFrmdzbmxz::tv1Changing);
    connect(ui->tv1, &QTreeWidget::itemChanged, this, &TFrmdzbmxz::tv1Edited);
}

TFrmdzbmxz::~TFrmdzbmxz()
{
    // Another instance may have taken over the global pointer, so it is cleared only when it still
    // refers to this one.
    if (Frmdzbmxz == this)
        Frmdzbmxz = nullptr;
    delete search_;
    delete ui;
}

QWidget *TFrmdzbmxz::Control(const char *name) const
{
    return findChild<QWidget *>(QLatin1String(name));
}

void TFrmdzbmxz::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Hiding and showing the dialog again keeps the tree and the search position, because FormShow
    // runs from here on the first show only.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// A copy: the record is small enough to live inside the QVariant that data()
// returns, so a pointer into it would not outlive this call.
std::optional<TTreeNodeDateR> TFrmdzbmxz::NodeRecord(const QTreeWidgetItem *node)
{
    if (!node)
        return std::nullopt;
    const QVariant v = node->data(0, kRecordRole);
    if (!v.isValid())
        return std::nullopt;
    return v.value<TTreeNodeDateR>();
}

QTreeWidgetItem *TFrmdzbmxz::SelectedNode() const
{
    return ui->tv1->currentItem();
}

QTreeWidgetItem *TFrmdzbmxz::addNode(QTreeWidgetItem *parent, const TTreeNodeDateR &record)
{
    auto *node = new QTreeWidgetItem(parent, {record.Name});
    node->setData(0, kRecordRole, QVariant::fromValue(record));
    // a placeholder child gives the node its expand button until it is opened
    new QTreeWidgetItem(node, {QStringLiteral("1")});
    return node;
}

void TFrmdzbmxz::FormShow()
{
    if (!search_)
        search_ = new TMySQLQuery(&DM->mysqlsrvrSelect);
    BuildRoot();
    QString dwsx;
    try {
        // A failed read leaves the setting empty, which hides both buttons below instead of
        // stopping the dialog.
        dwsx = GetSysParam(100, QStringLiteral("dwsx"));
    } catch (const DbError &) {
        dwsx.clear();
    }
    // Adding needs a '1' in both the first and the sixth position: "100001" shows the buttons,
    // "100000" and the too short "10001" hide them. The size test must come first because at(5)
    // requires six characters.
    const bool mayAdd = dwsx.size() >= 6 && dwsx.at(0) == QLatin1Char('1') && dwsx.at(5) == QLatin1Char('1');
    ui->btnadd->setVisible(mayAdd);
    ui->btnsave->setVisible(mayAdd);
}

void TFrmdzbmxz::BuildRoot()
{
    ui->tv1->clear();
    TTreeNodeDateR root;
    root.Name = QStringLiteral("地址编码");
    auto *node = new QTreeWidgetItem(ui->tv1, {root.Name});
    node->setData(0, kRecordRole, QVariant::fromValue(root));
    new QTreeWidgetItem(node, {QStringLiteral("1")});
    // Emits itemExpanded, so tv1Expanding replaces the placeholder with the first level at once.
    // This relies on the constructor having connected the signal before.
    node->setExpanded(true);
}

void TFrmdzbmxz::tv1Expanding(QTreeWidgetItem *node)
{
    const std::optional<TTreeNodeDateR> record = NodeRecord(node);
    if (!record)
        return;
    const int code = record->Code;
    TMySQLQuery query(&DM->mysqlsrvrSelect);
    QList<TTreeNodeDateR> children;
    try {
        // The query runs before the old children are removed, so a failure leaves the node as it
        // was.
        children = LoadAddressChildren(query, code);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    // Keeps the rebuild from reaching tv1Changing and tv1Edited. Every expansion reloads, so a
    // child that was added but not saved disappears when its parent is collapsed and reopened.
    const QSignalBlocker block(ui->tv1);
    qDeleteAll(node->takeChildren());
    for (const TTreeNodeDateR &child : children)
        addNode(node, child);
}

bool TFrmdzbmxz::LocateAddress(int code)
{
    QTreeWidgetItem *node = ui->tv1->topLevelItem(0);
    if (!node)
        return false;
    if (code == 0) {
        ui->tv1->setCurrentItem(node);
        return true;
    }
    QList<int> path;
    try {
        path = AddressPath(*search_, code);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return false;
    }
    if (path.isEmpty())
        return false;
    // The path lists the codes from below the root down to the target. For {10, 25} the root is
    // opened, its child 10 found and opened, and child 25 becomes current. Expanding loads
    // synchronously, so the children can be searched right after it.
    for (int step : path) {
        if (!node->isExpanded())
            node->setExpanded(true);  // loads the children
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i) {
            const std::optional<TTreeNodeDateR> r = NodeRecord(node->child(i));
            if (r && r->Code == step)
                next = node->child(i);
        }
        if (!next)
            return false;
        node = next;
    }
    ui->tv1->setCurrentItem(node);
    ui->tv1->scrollToItem(node);
    return true;
}

void TFrmdzbmxz::showPosition()
{
    ui->lbl2->setText(QStringLiteral("一共有 ") + QString::number(matches_.size()) + QStringLiteral(" 个相符。当前第")
                      + QString::number(current_ + 1) + QStringLiteral("个！"));
}

bool TFrmdzbmxz::locateFrom(int index)
{
    // Matches the tree cannot reach are skipped, and current_ moves only on success. With matches
    // {5, 7, 9} and 7 unreachable, going on from 5 lands on 9 and the position shown is 3.
    for (int i = index; i < matches_.size(); ++i) {
        if (LocateAddress(matches_.at(i))) {
            current_ = i;
            ui->tv1->setFocus();
            return true;
        }
    }
    return false;
}

void TFrmdzbmxz::btn2Click()
{
    try {
        matches_ = FindAddressMatches(*search_, ui->edt1->text());
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    current_ = 0;
    if (matches_.isEmpty()) {
        ShowInfo(QStringLiteral("没有找到相关的信息！"));
        return;
    }
    showPosition();
    locateFrom(0);
}

void TFrmdzbmxz::btn1Click()
{
    // Also covers an empty result, where 0 + 1 >= 0 holds.
    if (current_ + 1 >= matches_.size())
        return;
    if (locateFrom(current_ + 1))
        showPosition();
}

void TFrmdzbmxz::tv1Changing(QTreeWidgetItem *, QTreeWidgetItem *previous)
{
    // Moving the selection ends the editing that btnaddClick allowed for its new node.
    ui->tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const std::optional<TTreeNodeDateR> record = NodeRecord(previous);
    if (record && !record->Lowest)
        ui->btnadd->setEnabled(true);
}

void TFrmdzbmxz::tv1Edited(QTreeWidgetItem *node, int)
{
    const std::optional<TTreeNodeDateR> record = NodeRecord(node);
    // Setting the record raises itemChanged too; equal names mean there is nothing to carry over.
    if (!record || record->Name == node->text(0))
        return;
    TTreeNodeDateR changed = *record;
    changed.Name = node->text(0);
    const QSignalBlocker block(ui->tv1);
    // Copies the typed name into the record, from which btnsaveClick takes it.
    node->setData(0, kRecordRole, QVariant::fromValue(changed));
}

void TFrmdzbmxz::btnaddClick()
{
    QTreeWidgetItem *node = SelectedNode();
    const std::optional<TTreeNodeDateR> record = NodeRecord(node);
    if (!record)
        return;
    if (record->Lowest) {
        ShowInfo(QStringLiteral("不能新增！"));
        return;
    }
    const int parent = record->Code;
    // Must precede creating the child: a later expansion would reload the children and delete the
    // new node.
    node->setExpanded(true);
    int code = 0;
    try {
        TMySQLQuery query(&DM->mysqlsrvrUpdate);
        code = NextLocalAddressCode(query);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    // Marked Lowest, so nothing can be added below it, and it gets no placeholder child.
    TTreeNodeDateR fresh{code, parent, QString(), true};
    auto *child = new QTreeWidgetItem(node, {QString()});
    {
        const QSignalBlocker block(ui->tv1);
        child->setData(0, kRecordRole, QVariant::fromValue(fresh));
        child->setFlags(child->flags() | Qt::ItemIsEditable);
    }
    ui->tv1->setCurrentItem(child);
    // Must follow setCurrentItem, whose signal runs tv1Changing and switches the edit triggers
    // off.
    ui->tv1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    ui->tv1->editItem(child);
    ui->btnsave->setEnabled(true);
}

void TFrmdzbmxz::btnsaveClick()
{
    ui->btnadd->setEnabled(false);
    const std::optional<TTreeNodeDateR> record = NodeRecord(SelectedNode());
    if (!record || record->Code <= kLocalCodeFloor)
        return;
    const TTreeNodeDateR node = *record;
    try {
        TMySQLQuery query(&DM->mysqlsrvrUpdate);
        if (node.Name.isEmpty()) {
            ShowInfo(QStringLiteral("请输入地址名称！"));
            return;
        }
        // The code was obtained when the node was added, so it is checked again just before the
        // insert.
        if (AddressExists(query, node.Code)) {
            ShowInfo(QStringLiteral("地址已经存在请重新新增！"));
            return;
        }
        InsertLocalAddress(query, node.Code, node.Name, node.ParentCode);
    } catch (const DbError &e) {
        ShowError(SqlErrorText(e));
        return;
    }
    if (LocalAddressSaved)
        LocalAddressSaved();
    // Reached only after a successful insert; after an error or a refused name the button stays
    // enabled for another try.
    ui->btnsave->setEnabled(false);
}

void TFrmdzbmxz::btn3Click()
{
    QTreeWidgetItem *node = SelectedNode();
    if (!node)
        return;
    const std::optional<TTreeNodeDateR> record = NodeRecord(node);
    if (!record) {
        ShowInfo(QStringLiteral("选择的节点无效！"));
        return;
    }
    // Stored outside the dialog before accept(), because the dialog deletes itself on closing and
    // callers could no longer read its members.
    PickedAddressCode = QString::number(record->Code);
    PickedAddressText = record->Name;
    accept();
}
