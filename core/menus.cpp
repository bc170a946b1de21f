/*
 * Builds the main menu from one flat table, then narrows it in two passes: first by the unit's
 * role, then by the logged-in operator's rights. Both passes compare the Tag stored on each
 * QAction with a comma-separated list of codes. The role pass decides what is visible and, apart
 * from the vehicle-tax entries, leaves what its list shows disabled; the operator pass then
 * enables items, so it has to run second. They share UnitMenuTagList, which the role pass writes
 * and the operator pass reads for the admin account. The menu must be built before either pass,
 * because items are found by walking the bar.
 */
#include "menus.h"

#include <exception>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "datamodule.h"
#include "globals.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "tfrmmain.h"

namespace {

// Sep and Hid are both plain true; they only label the separator and hidden columns of the table,
// and N81 uses both.
constexpr bool Sep = true;
constexpr bool Hid = true;

// The designed menu: level, name, caption, Tag, separator, hidden, shortcut.
const QList<MainMenuItemDef> kMenu = {
    {1, "N94", "用户", 1000, false, false, ""},
    {2, "N95", "重新连接数据库(&R)", 1100, false, false, ""},
    {2, "P1", "修改密码(&P)", 1200, false, false, ""},
    {2, "S1", "数据库参数设置(&S)", 1300, false, false, ""},
    {2, "N27", "票据打印样式设置", 2100, false, false, ""},
    {2, "N96", "-", 0, Sep, false, ""},
    {2, "E2", "退出(&E)", 1500, false, false, ""},

    {1, "muItemDJGL", "登记管理(&D)", 2000, false, false, ""},
    {2, "N3", "企业管理", 2100, false, false, ""},
    {2, "N9", "自然人登记(&R)", 2200, false, false, ""},
    {2, "N12", "项目登记(&P)", 2300, false, false, ""},
    {3, "N13", "不动产项目登记(&B)", 2310, false, false, ""},
    {3, "N14", "建设项目登记(&J)", 2320, false, false, ""},
    {3, "N17", "建筑项目登记(&Z)", 2330, false, false, ""},
    {3, "N78", "零星工程登记", 2340, false, false, ""},
    {2, "N77", "房产拆并", 2400, false, false, ""},
    {2, "N37", "-", 0, Sep, false, ""},
    {2, "N19", "台帐管理(&T)", 2500, false, false, ""},
    {3, "N21", "不动产项目台帐(&B)", 2510, false, false, ""},
    {3, "N24", "建筑项目台帐(&J)", 2520, false, false, ""},
    {3, "N56", "补录发票删除", 7130, false, false, ""},
    {3, "N70", "数据导入", 7130, false, false, ""},

    {1, "muItemFPDK", "税票开具(&Z)", 3000, false, false, ""},
    {2, "N25", "代征开票(&T)", 3100, false, false, "Ctrl+K"},
    {2, "N10", "总包代征开票", 3200, false, false, ""},
    {2, "N31", "汇总缴款书开具(&P)", 0, false, Hid, ""},
    {2, "N82", "-", 0, Sep, false, ""},
    {2, "C1", "税票作废(&C)", 3300, false, false, ""},
    {2, "H1", "汇总缴款书作废(&H)", 1, false, Hid, ""},

    {1, "mTaxInvoice", "发票开具(&K)", 4000, false, false, ""},
    {2, "N26", "销售不动产企业自开", 4100, false, false, ""},
    {2, "N34", "销售不动产代开", 4200, false, false, ""},
    {2, "N101", "销售不动产代开(二手房)", 4201, false, false, ""},
    {2, "N38", "-", 0, Sep, false, ""},
    {2, "N40", "建筑业企业自开", 4300, false, false, ""},
    {2, "N46", "建筑业代开", 4400, false, false, ""},
    {2, "N83", "-", 0, Sep, false, ""},
    {2, "N41", "销售不动产发票作废", 4500, false, false, ""},
    {2, "N42", "建筑业发票作废", 4600, false, false, ""},

    {1, "MenuXTJH", "申报管理 (&S)", 5000, false, false, ""},
    {2, "N80", "用户身份设定(&H)", 0, false, Hid, ""},
    {2, "N81", "-", 0, Sep, Hid, ""},
    {2, "N30", "登记信息申报", 5100, false, false, ""},
    {2, "N32", "代征信息申报", 5200, false, false, ""},
    {2, "N79", "总包代征申报", 5201, false, false, ""},
    {2, "N33", "综合申报", 5300, false, false, ""},
    {2, "N36", "结算申报", 5400, false, false, ""},
    {2, "N98", "网上办税服务", 5500, false, false, ""},
    {2, "N48", "-", 0, Sep, false, ""},
    {2, "N66", "信息下载(&D)", 5600, false, false, ""},
    {2, "N49", "-", 0, Sep, false, ""},
    {2, "N68", "甲供材信息", 5700, false, false, ""},
    {2, "N97", "设备价款信息", 5800, false, false, ""},

    {1, "multemPJGL", "票据管理(&P)", 6000, false, false, ""},
    {2, "N72", "部分缴销发票入库", 7130, false, false, ""},
    {2, "N50", "-", 0, Sep, false, ""},
    {2, "N22", "仓库税票缴销(&J)", 6010, false, false, ""},
    {2, "N28", "开票员税票发放(&F)", 6100, false, false, ""},
    {2, "N35", "开票员税票退回(&R)", 6200, false, false, ""},
    {2, "N1", "-", 0, Sep, false, ""},
    {2, "N6", "仓库发票缴销", 6210, false, false, ""},
    {2, "N11", "开票员发票发放", 6300, false, false, ""},
    {2, "N16", "开票员发票退回", 6400, false, false, ""},

    {1, "N102", "车船税管理", 10000, false, false, ""},
    {2, "N103", "车船税导入", 10100, false, false, ""},
    {2, "N104", "-", 0, Sep, false, ""},
    {2, "N105", "车船税上传", 0, false, false, ""},

    {1, "Q1", "统计查询", 7000, false, false, ""},
    {2, "N51", "不动产房源查询(&J)", 2510, false, false, ""},
    {2, "N52", "申报情况查询", 7320, false, false, ""},
    {2, "N55", "发票开具查询", 7120, false, false, ""},
    {2, "N58", "税票开具查询(&F)", 7200, false, false, ""},
    {2, "N84", "-", 0, Sep, false, ""},
    {2, "N60", "票据信息查询(&P)", 7400, false, false, ""},
    {3, "N61", "仓库结存情况表", 7410, false, false, ""},
    {3, "N62", "仓库用存报表", 7420, false, false, ""},
    {3, "N63", "仓库进出情况表", 7430, false, false, ""},
    {3, "N64", "开票员结存情况表", 7440, false, false, ""},
    {3, "N65", "开票员用存报表", 7450, false, false, ""},
    {3, "N71", "开票员结报情况表", 7460, false, false, ""},
    {2, "N53", "税票分征收品目统计", 7470, false, false, ""},
    {2, "N54", "对帐单查询", 7110, false, false, ""},

    {1, "multemXTWH", "系统维护(&W)", 8000, false, false, ""},
    {2, "N8", "基础信息(&D)", 8100, false, false, ""},
    {3, "N4", "企业基本信息(&Q)", 8110, false, false, ""},
    {3, "N15", "代征税种登记(&D)", 8120, false, false, ""},
    {3, "N18", "项目税种登记(&X)", 8130, false, false, ""},
    {3, "N86", "征收品目信息(&Z)", 8140, false, false, ""},
    {3, "N43", "处置方式信息(&C)", 8150, false, false, ""},
    {3, "N44", "项目状态信息(&T)", 8160, false, false, ""},
    {3, "N47", "承包方式信息(&B)", 8170, false, false, ""},
    {3, "N87", "项目用途信息(&Y)", 8180, false, false, ""},
    {3, "N88", "房产类型信息(&F)", 8190, false, false, ""},
    {3, "N89", "证件编码信息(&J)", 8114, false, false, ""},
    {3, "N90", "企业银行帐号(&H)", 8111, false, false, ""},
    {3, "N91", "票证字轨信息(&G)", 8112, false, false, ""},
    {3, "N45", "打印样式信息(&S)", 8113, false, false, ""},
    {3, "N92", "仓库信息(&K)", 0, false, Hid, ""},
    {2, "N20", "用户管理(&C)", 8200, false, false, ""},
    {3, "N23", "角色管理(&J)", 8210, false, false, ""},
    {3, "N29", "操作员管理(&C)", 8220, false, false, ""},
    {2, "N39", "通信参数设置(&T)", 8300, false, false, ""},
    {2, "N5", "-", 0, Sep, false, ""},
    {2, "N7", "数据备份", 8400, false, false, ""},
    {2, "N93", "数据还原", 8500, false, false, ""},

    {1, "multemHelp", "帮助系统(&H)", 9000, false, false, ""},
    {2, "mmHelp", "帮助(&H) ", 9100, false, false, "F1"},
    {2, "miAbout", "关于(&A)", 9200, false, false, ""},
    {2, "N57", "常见问题解答", 2500, false, false, ""},
    {2, "N59", "车船税操作说明", 10100, false, false, ""},
    {2, "N67", "建筑业操作流程", 2520, false, false, ""},
    {2, "N69", "不动产操作流程", 2510, false, false, ""},

    {1, "tempMenu", "其他", 0, false, Hid, ""},
    {2, "N2", "登入界面", 0, false, false, ""},
};

// Later lookups depend on these two values: FindMenuItem goes by the object name and
// MenuTagMatches by the Tag property. For a submenu the action passed in is its menuAction(), so
// hiding it hides the whole submenu.
void setTag(QAction *action, const MainMenuItemDef &def)
{
    action->setObjectName(QString::fromUtf8(def.name));
    action->setProperty("Tag", def.tag);
    if (def.hidden)
        action->setVisible(false);
}

// Walks depth first and appends an item after everything below it, so for N12 the order is N13,
// N14, N17, N78, then N12. Results are added to out, which is not cleared here.
void collect(const QList<QAction *> &items, QList<QAction *> &out)
{
    for (QAction *item : items) {
        if (QMenu *menu = item->menu())
            collect(menu->actions(), out);
        out.append(item);
    }
}

// Accepts nullptr, so the result of FindMenuItem can be passed straight in even when no item has
// that name.
void setVisible(QAction *item, bool visible)
{
    if (item)
        item->setVisible(visible);
}

// The permission lists sit in the same parameter group, 100, as the role text dwsx. MenuTagMatches
// needs a comma before the first code and after the last one, and nothing here adds them.
QString listFor(const char *key) { return GetSysParam(100, QString::fromLatin1(key)); }

// "其他" holds only "登入界面", which has no command: a list that grants Tag 0
// (the vehicle-tax list does, for "车船税上传") must not bring it out.
void keepPlaceholderHidden(QMenuBar *MainMenu1) { setVisible(FindMenuItem(MainMenu1, QStringLiteral("tempMenu")), false); }

}  // namespace

const QList<MainMenuItemDef> &MainMenuItems() { return kMenu; }

// Relies on the table order: an item is attached to the most recent menu one level above it, so
// moving a row can move it, and the rows below it, to another menu.
void BuildMainMenu(QMenuBar *MainMenu1)
{
    // The menu (or the bar) each level adds its items to.
    QMenu *parents[4] = {nullptr, nullptr, nullptr, nullptr};
    // parents is indexed by level, so slot 0 stays unused and level 3 is the deepest level that
    // may have items of its own.
    for (int i = 0; i < kMenu.size(); ++i) {
        const MainMenuItemDef &def = kMenu.at(i);
        // Whether a row becomes a submenu is read from the next row. N12 (level 2) is followed by
        // N13 (level 3) and becomes a menu; N78 (level 3) is followed by N77 (level 2) and stays a
        // plain item. The size check keeps the last row from reading past the end.
        const bool hasItems = i + 1 < kMenu.size() && kMenu.at(i + 1).level > def.level;
        const QString caption = QString::fromUtf8(def.caption);
        QMenu *parent = def.level > 1 ? parents[def.level - 1] : nullptr;
        QAction *action = nullptr;
        // A top-level row becomes a menu even when nothing follows below it, because parent is
        // null for level 1 and the other two branches use it.
        if (hasItems || def.level == 1) {
            QMenu *menu = parent ? parent->addMenu(caption) : MainMenu1->addMenu(caption);
            menu->setObjectName(QString::fromUtf8(def.name));
            // Replaces the previous menu of this level, so the deeper rows that follow go into
            // this one.
            parents[def.level] = menu;
            // The code and the visibility belong on the action, since the walk over the bar
            // returns actions, not QMenu objects.
            action = menu->menuAction();
        } else if (def.separator) {
            // The caption "-" is not used for a separator. It still gets a name and Tag 0, so the
            // role pass shows or hides it like any other item.
            action = parent->addSeparator();
        } else {
            action = parent->addAction(caption);
            if (def.shortcut[0])
                action->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        }
        // Runs for all three kinds of row, after the branch has set action.
        setTag(action, def);
    }
}

// An action without the property also gives 0, because an invalid QVariant converts to 0. Tag 0
// therefore does not identify one particular item.
int MenuTag(const QAction *item) { return item ? item->property("Tag").toInt() : 0; }

QAction *FindMenuItem(const QMenuBar *MainMenu1, const QString &name)
{
    // Since lower items come before their parent in this list, a name used twice would give the
    // deeper item within the same branch. A null bar gives an empty list and so nullptr.
    for (QAction *item : AllMenuItems(MainMenu1))
        if (item->objectName() == name)
            return item;
    return nullptr;
}

QList<QAction *> TopMenuItems(const QMenuBar *MainMenu1) { return MainMenu1 ? MainMenu1->actions() : QList<QAction *>{}; }

QList<QAction *> AllMenuItems(const QMenuBar *MainMenu1)
{
    QList<QAction *> out;
    collect(TopMenuItems(MainMenu1), out);
    return out;
}

// The commas around the number force a whole-code match: Tag 210 is looked up as ",210," and is
// not found in ",2100,2200,". Items that share a code are granted together, as N21, N51 and N69
// are with 2510.
bool MenuTagMatches(const QAction *item, const QString &list)
{
    return list.contains(QLatin1Char(',') + QString::number(MenuTag(item)) + QLatin1Char(','));
}

// The result has seven characters whatever the input, which lets callers index positions 1 to 7
// without checking. For example "01000" becomes "0100000", while "00100" becomes "0010000" and
// then "1010000", because position 3 does not count as a role.
QString UnitRoleFlags(const QString &dwsx)
{
    QString flags;
    if (dwsx.size() == 7)
        flags = dwsx;
    else if (dwsx.size() == 5)
        flags = dwsx + QStringLiteral("00");
    else if (dwsx.size() == 6)
        flags = dwsx + QStringLiteral("0");
    else
        flags = QStringLiteral("0000000");
    // Positions are counted from 1 here and in ApplyUnitRoleMenus, hence the minus one.
    const auto off = [&flags](int position) { return flags.at(position - 1) == QLatin1Char('0'); };
    if (off(1) && off(2) && off(4) && off(7))
        flags[0] = QLatin1Char('1');
    return flags;
}

QString EditionTitle(Edition edition)
{
    switch (edition) {
    case Edition::RealEstateAndConstruction:
        return QStringLiteral("不动产建筑业自开票版");
    case Edition::RealEstate:
        return QStringLiteral("不动产自开票版");
    case Edition::Construction:
        return QStringLiteral("建筑业自开票版");
    case Edition::Withholding:
        return QStringLiteral("代征单位版");
    case Edition::VehicleTax:
        return QStringLiteral("车船税代征版");
    }
    // Reached only for a value outside the enumerators; the title is then empty.
    return {};
}

QString ProductTitle() { return QStringLiteral("不动产建筑业开票系统"); }

QString ProductFamilyTitle() { return QStringLiteral("不动产建筑业税收管理系统"); }

// Later roles override earlier ones: 2 and 4 are settled first, then 1, then 7. With "1101000" the
// combined list is read first and then replaced by the withholding list, title and kind. The lists
// are not merged.
bool ApplyUnitRoleMenus(QMenuBar *MainMenu1)
{
    try {
        const QString flags = UnitRoleFlags(GetSysParam(100, QStringLiteral("dwsx")));
        const auto on = [&flags](int position) { return flags.at(position - 1) == QLatin1Char('1'); };

        QString list;
        // A unit with both roles gets a list of its own, not the two single lists joined.
        if (on(2) && on(4)) {
            list = listFor("bdcjzyzkqx");
            App.Title = EditionTitle(Edition::RealEstateAndConstruction);
            UnitRoleKind = QStringLiteral("1");
        } else {
            if (on(2)) {
                list = listFor("bdkzkqx");
                App.Title = EditionTitle(Edition::RealEstate);
            }
            if (on(4)) {
                list = listFor("jzyzkqx");
                App.Title = EditionTitle(Edition::Construction);
                UnitRoleKind = QStringLiteral("1");
            }
        }
        if (on(1)) {
            list = listFor("dzqx");
            App.Title = EditionTitle(Edition::Withholding);
            UnitRoleKind = QStringLiteral("0");
        }
        if (on(7)) {
            list = listFor("cqsqx");
            App.Title = EditionTitle(Edition::VehicleTax);
            UnitRoleKind = QStringLiteral("2");
        }
        // Stored before any item is touched, because ApplyOperatorRights uses it to rebuild the
        // menu for admin.
        UnitMenuTagList = list;

        // Each item is judged by its own code alone, parents included. N13 (2310) can be reached
        // only if the list also holds 2300 and 2000 for the menus above it.
        for (QAction *item : AllMenuItems(MainMenu1)) {
            if (MenuTagMatches(item, list)) {
                item->setVisible(true);
                // Shown but greyed until ApplyOperatorRights decides whether this operator may use
                // it.
                item->setEnabled(false);
            } else {
                item->setVisible(false);
            }
        }

        // From here on single flags overrule the list, so these lines must stay after the loop.
        // at(5) is position 6 and at(6) is position 7, as at() counts from 0.
        setVisible(FindMenuItem(MainMenu1, QStringLiteral("N101")), flags.at(5) != QLatin1Char('0'));
        const bool vehicleTax = flags.at(6) != QLatin1Char('0');
        for (const char *name : {"N102", "N103", "N104"}) {
            if (QAction *item = FindMenuItem(MainMenu1, QString::fromLatin1(name))) {
                item->setVisible(vehicleTax);
                // Undoes the greying from the loop for these entries; a later ApplyOperatorRights
                // sets their enabled state again.
                if (vehicleTax)
                    item->setEnabled(true);
            }
        }
        const bool withholding = on(1);
        setVisible(FindMenuItem(MainMenu1, QStringLiteral("N53")), withholding);
        setVisible(FindMenuItem(MainMenu1, QStringLiteral("N54")), withholding);
        // Has to come last, after the loop may have shown the item through Tag 0.
        keepPlaceholderHidden(MainMenu1);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Collects the codes granted through the operator's roles and enables the matching items.
// Visibility is left alone except for admin.
bool ApplyOperatorRights(QMenuBar *MainMenu1)
{
    TMySQLQuery &query = DM->mysqlqryh1;
    QString rights;
    const QString sql = QStringLiteral("set names gbk;")
        + QStringLiteral("select distinct c.cdbm from BM_CZY  a,BM_CZYQX  b, BM_JSQX c,BM_XTCD d where a.czydlm = ")
        + DM->mysqlsrvrSelect.QuoteString(OperatorLogin)
        + QStringLiteral(" and a.czyid = b.czyid and b.jsbm= c.jsbm and c.cdbm = d.cdbm ")
        + QStringLiteral(" and a.QYBJ = 1 and c.QYBJ = 1 ");
    if (OpenSql(query, sql) > 0) {
        // The leading comma plus one after each code gives the form MenuTagMatches expects, such
        // as ",2000,2100,". With no rows the text stays empty, which selects the branch for no
        // rights below.
        rights = QStringLiteral(",");
        for (query.First(); !query.Eof(); query.Next())
            rights += query.Fields(0).AsString() + QLatin1Char(',');
    }
    // The query object belongs to the data module and is only borrowed here, so it is closed
    // before the menu work starts.
    query.Close();

    if (!rights.isEmpty()) {
        for (QAction *item : AllMenuItems(MainMenu1))
            item->setEnabled(MenuTagMatches(item, rights));
    } else {
        // Without rights only the top-level entries are disabled; the items below them keep the
        // state they had.
        for (QAction *item : TopMenuItems(MainMenu1))
            item->setEnabled(false);
    }

    // Overwrites the result above for admin: visible and enabled both follow the unit's list,
    // whatever the database granted. ApplyUnitRoleMenus must have filled UnitMenuTagList before,
    // since an empty list hides every item.
    if (OperatorLogin == QLatin1String("admin")) {
        for (QAction *item : AllMenuItems(MainMenu1)) {
            const bool inList = MenuTagMatches(item, UnitMenuTagList);
            item->setVisible(inList);
            item->setEnabled(inList);
        }
        // The administrator looks after the system; registering and issuing are
        // the operators' work.
        for (const char *name : {"muItemDJGL", "muItemFPDK", "mTaxInvoice"})
            if (QAction *item = FindMenuItem(MainMenu1, QString::fromLatin1(name)))
                item->setEnabled(false);
        keepPlaceholderHidden(MainMenu1);
    }
    return true;
}

bool ApplyUnitRoleMenus() { return frmMain ? ApplyUnitRoleMenus(frmMain->MainMenu1) : false; }

bool ApplyOperatorRights() { return frmMain ? ApplyOperatorRights(frmMain->MainMenu1) : false; }
