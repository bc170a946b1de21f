#pragma once

#include <QList>
#include <QWidget>

#include "ctreectrlex.h"

class CDesignerApp;
class CProjectDoc;
class QMenu;
struct CCategoryItem;
struct CReportItem;
struct CDataSourceItem;

// What a node of the project tree stands for. Each node keeps its kind, its
// normal and selected image and a non-owning pointer to its record.
enum class ProjectNodeKind { None, Placeholder, Root, Category, Report, DataSourceGroup, DataSource };

namespace ProjectNode {
constexpr int KindRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr int SelectedImageRole = Qt::UserRole + 3;
constexpr int RecordRole = Qt::UserRole + 4;

ProjectNodeKind Kind(const QTreeWidgetItem *item);
// Sets kind, images and record; the icon follows the image.
void Set(QTreeWidgetItem *item, ProjectNodeKind kind, int image, int selectedImage, const void *record);
void SetImages(QTreeWidgetItem *item, int image, int selectedImage);
int Image(const QTreeWidgetItem *item);
// Sorts item's children (one level) by text, ignoring letter case.
void SortChildren(QTreeWidgetItem *item);
template <class T> T *Record(const QTreeWidgetItem *item)
{
    return item ? static_cast<T *>(item->data(0, RecordRole).value<void *>()) : nullptr;
}
}  // namespace ProjectNode

// The project tree refuses its own editing keys: a node added or removed
// that way would stand for no record, or leave a record pointing at nothing.
class CProjectTreeCtrl : public CTreeCtrlEx {
    Q_OBJECT
public:
    using CTreeCtrlEx::CTreeCtrlEx;
    bool CanDeleteItem(HTREEITEM) override { return false; }
    bool CanInsertItem(HTREEITEM) override { return false; }
    bool CanEditLabel(HTREEITEM) override { return false; }
    bool CanSortItem(HTREEITEM) override { return false; }
};

// The project manager bar: the open project as a tree of folders, reports and
// connections, managed through context menus. Every change goes straight into
// the project's records and marks it modified.
class CProjectManagerBar : public QWidget {
    Q_OBJECT
public:
    CProjectManagerBar(CDesignerApp *app, CProjectDoc *project, QWidget *parent = nullptr);

    CProjectTreeCtrl *m_wndTree;
    // The item under the last right click or double click.
    HTREEITEM m_hClickedItem = nullptr;

    // The context menu of item with its graying and check, as a right click
    // shows it (null: no menu); the caller owns it. Sets the clicked item.
    QMenu *ContextMenu(HTREEITEM item);
    void OnRClick(HTREEITEM item, const QPoint &globalPos);
    void OnDblClk(HTREEITEM item);
    // Runs a command of the bar's menus; false for another id.
    bool OnCommand(int id);

    void OnDesign();               // 32852
    void OnRemoveReports();        // 32853
    void OnAddFiles();             // 32854
    void OnReportProperties();     // 32855
    void OnAddCurrentFile();       // 32857
    void OnNewDataSource();        // 32858
    void OnRemoveDataSources();    // 32859
    void OnDataSourceProperties(); // 32865
    void OnAddBlankReport();       // 32866
    void OnOpenReports();          // 32868
    void OnPrintReports();         // 32869
    void OnNewCategory();          // 32870
    void OnDeleteCategories();     // 32871
    void OnCategoryProperties();   // 32872
    void OnSetDefault();           // 32874

    void SetProjectFileOnActiveView();
    void PassDataSourcesToActiveView();

    // The items a command acts on: the selected ones of the clicked item's
    // kind when several are selected, else the clicked item.
    QList<HTREEITEM> TargetItems() const;
    // A report's file on this machine, cleaned.
    QString ReportFile(const CReportItem &report) const;

private:
    bool addReports(const QList<CReportItem *> &reports, CCategoryItem *category);
    void removeFolder(const QString &id);
    void openReportQuery(bool print);
    void removeTargets(ProjectNodeKind kind);

    CDesignerApp *m_pApp;
    CProjectDoc *m_pProject;
};
