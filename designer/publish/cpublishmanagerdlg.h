#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "publishxml.h"

namespace Ui { class CPublishManagerDlg; }

class CProjectDoc;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct CCategoryItem;

// Per category of the project: its data source and the users and roles that
// get rights; then the publish document. Entries of the user and role lists
// are id "*" name, joined with "|". The choices are kept in the project's
// categories (not in its file) while the project stays open.
class CPublishManagerDlg : public QDialog {
    Q_OBJECT
public:
    // reportTree: the project manager bar's tree, whose order the document's
    // reports follow (none: the project's own order).
    CPublishManagerDlg(CProjectDoc *project, QTreeWidget *reportTree, QWidget *parent = nullptr);
    ~CPublishManagerDlg() override;

    QString m_strDocument;  // out: the publish document, set on OK
    QString m_strUserList;  // in: the login answer before "||"
    QString m_strRoleList;  // in: the login answer after "||"
    QStringList m_allUsers, m_allRoles;
    QStringList m_grantedUsers, m_grantedRoles;  // of the selected category

    // Handlers (tests call them as the controls would). Showing the dialog
    // runs OnInitDialog once.
    void OnInitDialog();
    void OnOK();
    void OnSelChangedTree(QTreeWidgetItem *newItem, QTreeWidgetItem *oldItem);
    void EnableRightsControls();
    void ShowUsers();
    void ShowRoles();
    void OnAdd();
    void OnRemove();
    void OnAddAll();
    void OnRemoveAll();

    void FillCategoryTree(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &parentId);
    void StoreGrantedList();
    bool BuildPublishDocument(QString &document);
    void AddCategoryElements(QTreeWidgetItem *first, PublishXmlElement &categorys);
    void AppendCategoryElement(PublishXmlElement &categorys, const CCategoryItem &category);

    // Cuts text at every separator, empty pieces included; the number of entries.
    static int SplitString(const QString &text, const QString &separator, QStringList &entries);
    // The entries joined with "|".
    static QString JoinStrings(const QStringList &entries);
    // The ids (the part before the first "*") of "|"-joined entries, joined with "|".
    static QString ExtractIds(const QString &entries);

    Ui::CPublishManagerDlg *ui;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showEntries(const QStringList &all, const QStringList &granted);
    void storeInto(CCategoryItem *category);
    void loadFrom(CCategoryItem *category);
    static void moveItem(QListWidget *from, QListWidget *to, int row);

    CProjectDoc *m_pProject;
    QTreeWidget *m_pReportTree;
    bool m_bInitialised = false;
};
