#pragma once

#include <QList>
#include <QString>

class TMySQLQuery;

// The rules of the role window and its name dialog, free of any window.

struct MenuEntry {
    int code = 0;   // CDBM, the Tag of the main-menu item
    QString name;   // CDMC
    int top = 0;    // CDX, the code of its top-level menu
    bool isTop() const { return code == top; }
    bool operator==(const MenuEntry &other) const { return code == other.code; }
};

struct RoleRow {
    int code = 0;
    QString name;
};

// The listed roles: a row with QYBJ 1.
QList<RoleRow> LoadRoles(TMySQLQuery &query);
// The role's items not granted and granted, each with every top-level item,
// sorted by code. A role without rows gives two empty lists.
void LoadRoleMenus(TMySQLQuery &query, int roleCode, QList<MenuEntry> &notGranted, QList<MenuEntry> &granted);
// ">>" (grant true) and "<<": the target gets all the role's items with the
// top-level items, the source the top-level items alone.
void LoadRoleMenusAllOneSide(TMySQLQuery &query, int roleCode, bool grant, QList<MenuEntry> &notGranted,
                             QList<MenuEntry> &granted);
// ">" and "<": moves the item at index from one list to the other. A
// top-level item moves its children and stays in both lists.
void MoveMenuItem(QList<MenuEntry> &from, QList<MenuEntry> &to, int index);

// Save: the name on all rows, QYBJ 0 for the not-granted items, 1 for the
// granted ones (top-level items end granted), in one transaction.
bool SaveRoleRights(TMySQLQuery &query, int roleCode, const QString &name, const QList<MenuEntry> &notGranted,
                    const QList<MenuEntry> &granted);

// The Tags of a unit list ",2000,2100,": its whole numbers; anything else is
// left out.
QList<int> ParseMenuTags(const QString &tagList);
// A new role granting the items 1, 2 and the unit's Tags that BM_XTCD holds,
// numbered 1..n by code, in one transaction. The new code, 0 after an error.
int CreateRole(TMySQLQuery &query, const QString &name, const QString &unitTagList);
bool RenameRole(TMySQLQuery &query, int roleCode, const QString &name);
// Refused (with its box) while an operator, enabled or not, holds the role.
bool DeleteRole(TMySQLQuery &query, int roleCode);
