/*
 * Lets the user give categories a data source and granted users and roles, then turns the project
 * into the XML text that gets posted. The controls show one category at a time: a change of
 * selection stores them into the category left behind and loads the one entered, and OK stores the
 * last one before the document is built. Users and roles are kept as "id*name" entries joined by
 * "|", and the document carries just their ids. The caller has to set m_strUserList and
 * m_strRoleList before the dialog is shown, because the first show splits them.
 */
#include "cpublishmanagerdlg.h"

#include <functional>

#include <QPushButton>
#include <QSet>

#include "cdesignercommandlineinfo.h"
#include "cdesignerapp.h"
#include "cprojectdoc.h"
#include "cprojectmanagerbar.h"
#include "cpublishcommands.h"
#include "designerstrings.h"
#include "messages.h"
#include "ui_cpublishmanagerdlg.h"

namespace {

// An entry id "*" name: the name after the first "*" (the whole entry without
// one) and the id before it (0 when it is no number).
QString entryName(const QString &entry)
{
    // Only the first star separates, so a name may contain others: "7*a*b" gives "a*b", and
    // entryId gives 7 for it.
    const qsizetype star = entry.indexOf(u'*');
    return star < 0 ? entry : entry.mid(star + 1);
}

long entryId(const QString &entry)
{
    const qsizetype star = entry.indexOf(u'*');
    return star < 0 ? 0 : CrtAtol(entry.left(star));
}

// The list box's own search: an item that begins with text, from the top,
// without regard to case.
bool hasPrefix(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(text, Qt::CaseInsensitive))
            return true;
    return false;
}

// Sorted lists keep their items in order of text, without regard to case.
void addSorted(QListWidget *list, const QString &text, const QVariant &data)
{
    int row = 0;
    // The <= puts a new item after those with an equal text. Adding "bob" to Ann, Bob, Carl stops
    // at row 2, between Bob and Carl.
    while (row < list->count() && list->item(row)->text().compare(text, Qt::CaseInsensitive) <= 0)
        ++row;
    auto *item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, data);
    list->insertItem(row, item);
}

}  // namespace

CPublishManagerDlg::CPublishManagerDlg(CProjectDoc *project, QTreeWidget *reportTree, QWidget *parent)
    : QDialog(parent), ui(new Ui::CPublishManagerDlg), m_pProject(project), m_pReportTree(reportTree)
{
    ui->setupUi(this);
    ui->IDC_1045->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->IDC_1045->setRootIsDecorated(true);
    // Connected before the tree is filled, so the selection that FillCategoryTree makes already
    // runs OnSelChangedTree.
    connect(ui->IDC_1045, &QTreeWidget::currentItemChanged, this, &CPublishManagerDlg::OnSelChangedTree);
    connect(ui->IDC_1047, &QCheckBox::clicked, this, &CPublishManagerDlg::EnableRightsControls);
    connect(ui->IDC_1051, &QRadioButton::clicked, this, &CPublishManagerDlg::ShowUsers);
    connect(ui->IDC_1052, &QRadioButton::clicked, this, &CPublishManagerDlg::ShowRoles);
    connect(ui->IDC_1053, &QPushButton::clicked, this, &CPublishManagerDlg::OnAdd);
    connect(ui->IDC_1054, &QPushButton::clicked, this, &CPublishManagerDlg::OnRemove);
    connect(ui->IDC_1050, &QPushButton::clicked, this, &CPublishManagerDlg::OnAddAll);
    connect(ui->IDC_1025, &QPushButton::clicked, this, &CPublishManagerDlg::OnRemoveAll);
    connect(ui->IDC_1048, &QListWidget::itemDoubleClicked, this, &CPublishManagerDlg::OnAdd);
    connect(ui->IDC_1049, &QListWidget::itemDoubleClicked, this, &CPublishManagerDlg::OnRemove);
    connect(ui->IDOK, &QPushButton::clicked, this, &CPublishManagerDlg::OnOK);
    connect(ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    ui->IDOK->setDefault(true);
}

CPublishManagerDlg::~CPublishManagerDlg() { delete ui; }

void CPublishManagerDlg::showEvent(QShowEvent *event)
{
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CPublishManagerDlg::OnInitDialog()
{
    m_bInitialised = true;
    FillCategoryTree(ui->IDC_1045, nullptr, QString());
    QStringList names;
    for (const CDataSourceItem *d : m_pProject->GetDataSources())
        names << d->m_strName;
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    ui->IDC_1046->addItems(names);
    // A drop-down list shows nothing until something is chosen.
    ui->IDC_1046->setCurrentIndex(-1);
    EnableRightsControls();
    ui->IDC_1051->setChecked(true);
    SplitString(m_strUserList, QStringLiteral("|"), m_allUsers);
    SplitString(m_strRoleList, QStringLiteral("|"), m_allRoles);
    // Filling the tree may have selected a category and drawn the lists while m_allUsers and
    // m_allRoles were still empty. They are drawn again here, now that the entries are split.
    ShowUsers();
}

void CPublishManagerDlg::FillCategoryTree(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &parentId)
{
    // A category that is its own ancestor is filled once, so the walk ends.
    QSet<QString> filled;
    std::function<void(QTreeWidgetItem *, const QString &)> fill = [&](QTreeWidgetItem *under, const QString &id) {
        QList<CCategoryItem *> children;
        for (CCategoryItem *c : m_pProject->GetCategories())
            if (c->m_strParentId == id)
                children << c;
        for (CCategoryItem *c : children) {
            auto *item = new QTreeWidgetItem(QStringList{c->m_strName});
            ProjectNode::Set(item, ProjectNodeKind::Category, 11, 12, c);
            // Each level stays sorted by name, without regard to case.
            const int count = under ? under->childCount() : tree->topLevelItemCount();
            int row = 0;
            while (row < count
                   && (under ? under->child(row) : tree->topLevelItem(row))
                              ->text(0)
                              .compare(c->m_strName, Qt::CaseInsensitive)
                          <= 0)
                ++row;
            if (under)
                under->insertChild(row, item);
            else
                tree->insertTopLevelItem(row, item);
            // A category whose id was already filled still gets its own item; just its children
            // are not added a second time.
            if (!filled.contains(c->m_strId)) {
                filled.insert(c->m_strId);
                fill(item, c->m_strId);
            }
            // A category without a parent becomes current as soon as its subtree stands. With
            // several of them, the last in the project's order stays current.
            if (c->m_strParentId.isEmpty()) {
                tree->setCurrentItem(item);
                item->setExpanded(true);
            }
        }
    };
    // The starting id counts as filled from the outset, so a category whose id and parent id are
    // both empty is listed once and not walked into itself.
    filled.insert(parentId);
    fill(parent, parentId);
}

void CPublishManagerDlg::EnableRightsControls()
{
    // This greys the controls and leaves the lists alone: m_grantedUsers and m_grantedRoles stay
    // filled and are stored even with the box off, so ticking it again offers the same names.
    const bool on = ui->IDC_1047->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{ui->IDC_1053, ui->IDC_1050, ui->IDC_1054, ui->IDC_1025,
                                                       ui->IDC_1048, ui->IDC_1049})
        w->setEnabled(on);
}

// Splits the entries over two lists, granted ones in IDC_1049 and the rest of all in IDC_1048.
// With all "3*Ann", "4*Bob" and granted "3*Ann", Ann lands in the first and Bob in the second.
// Each row keeps its id as item data, from which StoreGrantedList builds the entry again.
void CPublishManagerDlg::showEntries(const QStringList &all, const QStringList &granted)
{
    ui->IDC_1049->clear();
    for (const QString &entry : granted) {
        const QString name = entryName(entry);
        // Splitting an empty text yields one empty entry, which must not become a row.
        if (!entry.isEmpty() && !hasPrefix(ui->IDC_1049, name))
            addSorted(ui->IDC_1049, name, qlonglong(entryId(entry)));
    }
    if (!granted.isEmpty() && ui->IDC_1049->count())
        ui->IDC_1049->setCurrentRow(0);
    // Granted entries are matched by exact name, not by id: a granted "3*Ann" also keeps "8*Ann"
    // out of the available list.
    QSet<QString> grantedNames;
    for (const QString &entry : granted)
        grantedNames.insert(entryName(entry));
    ui->IDC_1048->clear();
    for (const QString &entry : all) {
        const QString name = entryName(entry);
        if (!entry.isEmpty() && !hasPrefix(ui->IDC_1048, name) && !grantedNames.contains(name))
            addSorted(ui->IDC_1048, name, qlonglong(entryId(entry)));
    }
    if (!all.isEmpty() && ui->IDC_1048->count())
        ui->IDC_1048->setCurrentRow(0);
}

void CPublishManagerDlg::ShowUsers() { showEntries(m_allUsers, m_grantedUsers); }

void CPublishManagerDlg::ShowRoles() { showEntries(m_allRoles, m_grantedRoles); }

void CPublishManagerDlg::moveItem(QListWidget *from, QListWidget *to, int row)
{
    // takeItem gives up the list's ownership, so the old item is deleted here. Its text and id go
    // into a new item first, as the pointer is dead after the last line.
    QListWidgetItem *item = from->item(row);
    addSorted(to, item->text(), item->data(Qt::UserRole));
    delete from->takeItem(row);
}

void CPublishManagerDlg::OnAdd()
{
    // The current item can be null or unselected, and then nothing moves.
    if (QListWidgetItem *item = ui->IDC_1048->currentItem(); item && item->isSelected())
        moveItem(ui->IDC_1048, ui->IDC_1049, ui->IDC_1048->row(item));
    StoreGrantedList();
}

void CPublishManagerDlg::OnRemove()
{
    if (QListWidgetItem *item = ui->IDC_1049->currentItem(); item && item->isSelected())
        moveItem(ui->IDC_1049, ui->IDC_1048, ui->IDC_1049->row(item));
    StoreGrantedList();
}

void CPublishManagerDlg::OnAddAll()
{
    // Row 0 is taken each time because every move shortens the list; a rising index would skip
    // every other row.
    while (ui->IDC_1048->count())
        moveItem(ui->IDC_1048, ui->IDC_1049, 0);
    StoreGrantedList();
}

void CPublishManagerDlg::OnRemoveAll()
{
    while (ui->IDC_1049->count())
        moveItem(ui->IDC_1049, ui->IDC_1048, 0);
    StoreGrantedList();
}

void CPublishManagerDlg::StoreGrantedList()
{
    // The rows on screen belong to whichever radio button is checked. ShowUsers and ShowRoles
    // rebuild the rows from these two lists, so a move that was not stored here would vanish at
    // the next switch.
    QStringList &granted = ui->IDC_1051->isChecked() ? m_grantedUsers : m_grantedRoles;
    granted.clear();
    for (int i = 0; i < ui->IDC_1049->count(); ++i) {
        const QListWidgetItem *item = ui->IDC_1049->item(i);
        // An entry that came without a number is written back with id 0: "Ann" turns into "0*Ann".
        granted << QString::number(item->data(Qt::UserRole).toLongLong()) + u'*' + item->text();
    }
}

void CPublishManagerDlg::storeInto(CCategoryItem *category)
{
    if (!category)
        return;
    category->m_strDataSourceName = ui->IDC_1046->currentText();
    category->m_nRights = ui->IDC_1047->isChecked() ? 1 : 0;
    category->m_strGrantedUsers = JoinStrings(m_grantedUsers);
    category->m_strGrantedRoles = JoinStrings(m_grantedRoles);
}

void CPublishManagerDlg::loadFrom(CCategoryItem *category)
{
    if (!category)
        return;
    // A name that no data source carries makes findText return -1, which leaves the box without a
    // choice.
    ui->IDC_1046->setCurrentIndex(ui->IDC_1046->findText(category->m_strDataSourceName, Qt::MatchExactly));
    ui->IDC_1047->setChecked(category->m_nRights != 0);
    // The granted lists must be replaced before ShowUsers or ShowRoles draws them, or the rows
    // would still be those of the category shown before.
    SplitString(category->m_strGrantedUsers, QStringLiteral("|"), m_grantedUsers);
    SplitString(category->m_strGrantedRoles, QStringLiteral("|"), m_grantedRoles);
    if (ui->IDC_1051->isChecked())
        ShowUsers();
    else
        ShowRoles();
}

void CPublishManagerDlg::OnSelChangedTree(QTreeWidgetItem *newItem, QTreeWidgetItem *oldItem)
{
    // Storing comes first because the controls still hold the old category's values until loadFrom
    // overwrites them. A null record, as when nothing was selected before, is ignored by both
    // calls. Categories are thus written when the selection leaves them, not at each click.
    storeInto(ProjectNode::Record<CCategoryItem>(oldItem));
    loadFrom(ProjectNode::Record<CCategoryItem>(newItem));
    // setChecked emits no clicked signal, so the enabling has to be brought into line with the
    // loaded box by hand.
    EnableRightsControls();
}

void CPublishManagerDlg::OnOK()
{
    // The category still selected has not been left, so OnSelChangedTree has not stored its latest
    // choices. The check below and the document both read the stored values.
    storeInto(ProjectNode::Record<CCategoryItem>(ui->IDC_1045->currentItem()));
    for (const CCategoryItem *c : m_pProject->GetCategories()) {
        // Just the category with id "1" must name a data source; the others may go without. If no
        // category has that id, the check passes.
        if (c->m_strId != QLatin1String("1"))
            continue;
        if (c->m_strDataSourceName.isEmpty()) {
            ui::showMessage({DesignerTitle(), LoadResString(60024), ui::Icon::Warning, ui::Buttons::Ok});
            ui->IDC_1046->setFocus();
            return;
        }
        break;
    }
    // No document, no publish: the dialog stays open rather than post an empty one.
    if (!BuildPublishDocument(m_strDocument))
        return;
    accept();
}

int CPublishManagerDlg::SplitString(const QString &text, const QString &separator, QStringList &entries)
{
    // Empty parts are kept, so the result is never an empty list: "" gives one empty entry and
    // "a||b" gives three. JoinStrings with "|" restores the same text.
    entries = text.split(separator, Qt::KeepEmptyParts);
    return int(entries.size());
}

QString CPublishManagerDlg::JoinStrings(const QStringList &entries) { return entries.join(u'|'); }

QString CPublishManagerDlg::ExtractIds(const QString &entries)
{
    QStringList list;
    SplitString(entries, QStringLiteral("|"), list);
    QStringList ids;
    for (const QString &entry : list) {
        const qsizetype star = entry.indexOf(u'*');
        // An entry without a star leaves an empty place, so positions are kept: "3*Ann|Bob|7*Eve"
        // becomes "3||7".
        ids << (star < 0 ? QString() : entry.left(star));
    }
    return JoinStrings(ids);
}

bool CPublishManagerDlg::BuildPublishDocument(QString &document)
{
    PublishXmlElement root(QStringLiteral("QBRProject"));
    root.SetAttribute(QStringLiteral("Name"), m_pProject->GetName());
    root.SetAttribute(QStringLiteral("Description"), m_pProject->GetDescription());
    root.SetAttribute(QStringLiteral("Path"), m_pProject->GetPath());
    PublishXmlElement &reports = root.Append(QStringLiteral("Reports"));
    // Reports follow the order of the project tree when there is one with items, otherwise the
    // order in the project. The tree pointer may be null.
    if (m_pReportTree && m_pReportTree->topLevelItemCount())
        CPublishCommands::AddTreeReportsToXml(m_pReportTree->topLevelItem(0), reports, true);
    else
        for (const CReportItem *r : m_pProject->GetReports())
            CPublishCommands::AppendReportElement(reports, *r);
    PublishXmlElement &categorys = root.Append(QStringLiteral("Categorys"));
    // Categories are taken from this dialog's own tree, hence sorted by name within each level.
    // One whose parent id leads to no listed category has no item there and is not written.
    if (ui->IDC_1045->topLevelItemCount())
        AddCategoryElements(ui->IDC_1045->topLevelItem(0), categorys);
    PublishXmlElement &sources = root.Append(QStringLiteral("DataSources"));
    for (const CDataSourceItem *d : m_pProject->GetDataSources()) {
        PublishXmlElement &e = sources.Append(QStringLiteral("DataSource"));
        e.SetAttribute(QStringLiteral("Name"), d->m_strName);
        e.SetAttribute(QStringLiteral("Description"), d->m_strDescription);
        e.SetAttribute(QStringLiteral("ConnectionType"), QString::number(d->m_nConnectionType));
        e.SetAttribute(QStringLiteral("ConnectionString"), d->m_strConnectionString);
        e.SetAttribute(QStringLiteral("Server"), d->m_strServer);
        e.SetAttribute(QStringLiteral("Database"), d->m_strDatabase);
        e.SetAttribute(QStringLiteral("User"), d->m_strUser);
        e.SetAttribute(QStringLiteral("Password"), d->m_strPassword);
    }
    document = root.Text();
    return true;
}

// Walks first and its later siblings, writing each item before its children. The elements all go
// side by side into categorys, so the nesting survives in their ParentId alone: A with child B,
// followed by C, gives A, B, C.
void CPublishManagerDlg::AddCategoryElements(QTreeWidgetItem *first, PublishXmlElement &categorys)
{
    if (!first)
        return;
    QTreeWidgetItem *parent = first->parent();
    const int count = parent ? parent->childCount() : ui->IDC_1045->topLevelItemCount();
    for (int i = parent ? parent->indexOfChild(first) : ui->IDC_1045->indexOfTopLevelItem(first); i < count; ++i) {
        QTreeWidgetItem *item = parent ? parent->child(i) : ui->IDC_1045->topLevelItem(i);
        // An item without a category record writes nothing itself, but its children are still
        // visited.
        if (const CCategoryItem *c = ProjectNode::Record<CCategoryItem>(item))
            AppendCategoryElement(categorys, *c);
        if (item->childCount())
            AddCategoryElements(item->child(0), categorys);
    }
}

void CPublishManagerDlg::AppendCategoryElement(PublishXmlElement &categorys, const CCategoryItem &category)
{
    PublishXmlElement &e = categorys.Append(QStringLiteral("Category"));
    e.SetAttribute(QStringLiteral("Id"), category.m_strId);
    e.SetAttribute(QStringLiteral("Name"), category.m_strName);
    e.SetAttribute(QStringLiteral("Description"), category.m_strDescription);
    e.SetAttribute(QStringLiteral("ParentId"), category.m_strParentId);
    e.SetAttribute(QStringLiteral("DataSourceName"), category.m_strDataSourceName);
    e.SetAttribute(QStringLiteral("Users"), ExtractIds(category.m_strGrantedUsers));
    e.SetAttribute(QStringLiteral("Roles"), ExtractIds(category.m_strGrantedRoles));
}
