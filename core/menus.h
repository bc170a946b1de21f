#pragma once

#include <QList>
#include <QString>

class QAction;
class QMenuBar;

// The main window's command menu MainMenu1 and the two layers that cut it down:
// the unit's role (which items exist for the unit) and the logged-in operator's
// roles (which of them can be used).
//
// Every item, separators included, is a QAction whose objectName is the item's
// name and whose dynamic property "Tag" is its menu code; an item with a submenu
// is the submenu's menuAction().

// One item of the menu as designed: its level (1 top-level, 2, 3), name,
// caption, menu code, whether it is a separator, whether it is hidden in the
// design, and its shortcut (may be empty).
struct MainMenuItemDef {
    int level;
    const char *name;
    const char *caption;
    int tag;
    bool separator;
    bool hidden;
    const char *shortcut;
};

// The whole menu in display order (parents before their items).
const QList<MainMenuItemDef> &MainMenuItems();

// Fills an empty menu bar with the designed menu.
void BuildMainMenu(QMenuBar *MainMenu1);

// The menu code of an item (0 for items without one).
int MenuTag(const QAction *item);
// The item of that name on any level; nullptr when none.
QAction *FindMenuItem(const QMenuBar *MainMenu1, const QString &name);
// The top-level items.
QList<QAction *> TopMenuItems(const QMenuBar *MainMenu1);
// Every item on the three levels, the items below an item before the item itself.
QList<QAction *> AllMenuItems(const QMenuBar *MainMenu1);

// Whether the text "," + the item's Tag + "," occurs in list.
bool MenuTagMatches(const QAction *item, const QString &list);

// The role flags of 100/dwsx as seven "0"/"1" characters: a text of 5 or 6
// characters is filled up with "0", one of any other length but 7 counts as
// all "0", and a unit without a role (positions 1, 2, 4 and 7 all "0") is a
// withholding unit.
QString UnitRoleFlags(const QString &dwsx);

// The edition titles, one per unit role, and the product titles of the build.
enum class Edition { RealEstateAndConstruction, RealEstate, Construction, Withholding, VehicleTax };
QString EditionTitle(Edition edition);
QString ProductTitle();        // the main window's caption before the edition
QString ProductFamilyTitle();  // the About box's caption

// Shows the items of the unit's role (dwsx and its permission list); sets
// UnitMenuTagList, UnitRoleKind and the application title App.Title. False
// when an error interrupted it; the menu then stays as far as it got.
bool ApplyUnitRoleMenus(QMenuBar *MainMenu1);
// Enables the items that the roles of OperatorLogin grant; the built-in
// "admin" sees the unit's list but cannot register or issue. Database errors
// are reported and treated as no rights. Always true.
bool ApplyOperatorRights(QMenuBar *MainMenu1);

// The same on the main window's menu (frmMain); false / nothing without it.
bool ApplyUnitRoleMenus();
bool ApplyOperatorRights();
