/*
 * Builds the designer's main window and runs its commands, which are plain numbers. A command has
 * one QAction, made on first use by CommandAction and shared by menus, toolbars and shortcuts, so
 * a change of state shows wherever the command stands. A trigger goes through OnCmdMsg to the
 * active view, its document, then the frame's handler table, and UpdateCommandUI then recomputes
 * states, checks and recent-file texts. OnCreate fills the handler table first, since new actions
 * take their enabled state from it. Creating, activating or destroying a document's frame leads to
 * onSubWindowActivated, which notifies the views and swaps the menu.
 */
#include "cmainframe.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "cchildframe.h"
#include "cdesignerapp.h"
#include "cdesignerview.h"
#include "cdropdowntoolbar.h"
#include "coutputbar.h"
#include "cpathstring.h"
#include "cqbreaderdoc.h"
#include "csplashwnd.h"
#include "designerstrings.h"
#include "messages.h"
#include "registry.h"
#include "singleinstance.h"

namespace {

// The recent-file entries of the File menu: four command numbers from 57616.
constexpr int kFirstRecent = 57616;
// The range runs from 57616 to 57619. Handlers, menu building, UpdateCommandUI and the exception
// in updateCommand all use these two constants, so a new count takes effect in all of them
// together.
constexpr int kRecentCount = 4;

// A separator and a pop-up both have id 0; what tells them apart in addMenuEntries is the item
// list. A pop-up given no items would therefore come out as a separator.
MenuEntry cmd(int id, const QString &text) { return {id, text, {}}; }
MenuEntry sep() { return {}; }
MenuEntry popup(const QString &text, const QList<MenuEntry> &items) { return {0, text, items}; }

// With settings set, 32883 and a separator of its own go in between the save and print blocks.
// Entry 57616 stands for the whole recent-file list, which addMenuEntries expands.
QList<MenuEntry> fileMenu(bool settings)
{
    QList<MenuEntry> items = {cmd(57600, QStringLiteral("新建(&N)\tCtrl+N")), cmd(57601, QStringLiteral("打开(&O)...\tCtrl+O")),
                              cmd(57602, QStringLiteral("关闭(&C)")), cmd(32881, QStringLiteral("关闭所有")),
                              cmd(57603, QStringLiteral("保存(&S)\tCtrl+S")), cmd(57604, QStringLiteral("另存为(&A)...")), sep()};
    if (settings)
        items << cmd(32883, QStringLiteral("系统设置(&S)...")) << sep();
    items << cmd(32788, QStringLiteral("打印(&P)...\tCtrl+P")) << cmd(32787, QStringLiteral("页面设置(&R)...")) << sep()
          << cmd(57616, QStringLiteral("最近文件")) << sep() << cmd(57665, QStringLiteral("退出(&X)"));
    return items;
}

MenuEntry editMenu()
{
    return popup(QStringLiteral("编辑(&E)"),
                 {cmd(57643, QStringLiteral("撤消(&U)\tCtrl+Z")), cmd(57644, QStringLiteral("重做(&R)\tCtrl+Y")), sep(),
                  cmd(57635, QStringLiteral("剪切(&T)\tCtrl+X")), cmd(57634, QStringLiteral("复制(&C)\tCtrl+C")),
                  cmd(57637, QStringLiteral("粘贴(&P)\tCtrl+V"))});
}

// The output bar's entry 32850 goes only into menus 128 and 130; MenuResource passes false for
// 129.
MenuEntry viewMenu(bool output)
{
    QList<MenuEntry> items = {cmd(59392, QStringLiteral("常用")), cmd(59394, QStringLiteral("字体")),
                              cmd(59395, QStringLiteral("格式")), cmd(59396, QStringLiteral("工具箱")),
                              cmd(59397, QStringLiteral("导航")), cmd(32880, QStringLiteral("设计/预览")), sep(),
                              cmd(59393, QStringLiteral("状态栏(&S)")), cmd(32849, QStringLiteral("项目管理器(&P)"))};
    if (output)
        items << cmd(32850, QStringLiteral("输出(&O)"));
    return popup(QStringLiteral("查看(&V)"), items);
}

MenuEntry projectMenu()
{
    return popup(QStringLiteral("项目(&P)"),
                 {cmd(32860, QStringLiteral("新建项目(&N)")), cmd(32861, QStringLiteral("打开项目(&O)")),
                  cmd(32862, QStringLiteral("保存项目(&S)")), cmd(32863, QStringLiteral("关闭项目(&C)")), sep(),
                  cmd(32864, QStringLiteral("项目属性(&R)")), sep(), cmd(32873, QStringLiteral("发布项目(&P)"))});
}

MenuEntry serverMenu()
{
    return popup(QStringLiteral("服务器(&S)"), {cmd(32885, QStringLiteral("连接服务器(&C)..."))});
}

MenuEntry windowMenu()
{
    return popup(QStringLiteral("窗口(&W)"), {cmd(57650, QStringLiteral("层叠(&C)")), cmd(57651, QStringLiteral("平铺(&T)"))});
}

// The topics command depends on the menu: 57670, which has F1 in the accelerator table, for menu
// 128 and 57667 for the two document menus. OnCreate gives both numbers the same handler.
MenuEntry helpMenu(int topics)
{
    return popup(QStringLiteral("帮助(&H)"),
                 {cmd(topics, QStringLiteral("帮助主题(&H)")), cmd(32901, QStringLiteral("错误反馈(&E)")),
                  popup(QStringLiteral("Ordenna 网站(&W)"),
                        {cmd(32891, QStringLiteral("联机文档(&O)")),
                         popup(QStringLiteral("开发文档(&D)"), {cmd(32892, QStringLiteral("VB开发文档(&V)")),
                                                                cmd(32893, QStringLiteral("Delphi开发文档(&D)"))}),
                         cmd(32899, QStringLiteral("问题与建议(&B)"))}),
                  sep(), cmd(57664, QStringLiteral("关于 Ordenna(&A)..."))});
}

// Button texts of the commands that stand on toolbars only.
const QHash<int, QString> &toolTips()
{
    static const QHash<int, QString> tips = {
        {32886, QStringLiteral("打开一个远程文档")}, {32887, QStringLiteral("保存远程")}, {32889, QStringLiteral("建立远程新文档")},
        {57669, QStringLiteral("帮助")},
        {32772, QStringLiteral("箭头")}, {32773, QStringLiteral("选择对象")}, {32774, QStringLiteral("图片")},
        {32775, QStringLiteral("文本框")}, {32776, QStringLiteral("方框")}, {32777, QStringLiteral("圆角方框")},
        {32778, QStringLiteral("圆")}, {32779, QStringLiteral("直线")}, {32780, QStringLiteral("图例")},
        {32781, QStringLiteral("图表")}, {32782, QStringLiteral("条形码")}, {32783, QStringLiteral("交叉表对象")},
        {32809, QStringLiteral("粗体")}, {32810, QStringLiteral("斜体")}, {32811, QStringLiteral("下划线")},
        {32812, QStringLiteral("删除线")}, {32875, QStringLiteral("设计时上下对齐")},
        {32813, QStringLiteral("文字左对齐")}, {32814, QStringLiteral("文字水平居中")}, {32815, QStringLiteral("文字右对齐")},
        {32816, QStringLiteral("文字上对齐")}, {32817, QStringLiteral("文字垂直居中")}, {32818, QStringLiteral("文字下对齐")},
        {32819, QStringLiteral("对象左对齐")}, {32820, QStringLiteral("对象水平居中对齐")}, {32821, QStringLiteral("对象右对齐")},
        {32822, QStringLiteral("对象上对齐")}, {32823, QStringLiteral("对象垂直居中对齐")}, {32824, QStringLiteral("对象下对齐")},
        {32825, QStringLiteral("宽度相同")}, {32826, QStringLiteral("高度相同")}, {32827, QStringLiteral("宽度和高度都相同")},
        {32846, QStringLiteral("水平间距均匀分布")}, {32847, QStringLiteral("垂直间距均匀分布")},
        {32878, QStringLiteral("设计")}, {32879, QStringLiteral("预览")}, {32844, QStringLiteral("中断报表")},
        {32845, QStringLiteral("设计模式")}, {32897, QStringLiteral("列宽调整")}, {32898, QStringLiteral("分析模式")},
    };
    return tips;
}

// Accelerator table 128.
const QList<std::pair<int, QKeySequence>> &accelerators()
{
    // A command may stand here several times, and CommandAction gathers all its rows: 57634
    // answers to Ctrl+C as well as Ctrl+Insert.
    static const QList<std::pair<int, QKeySequence>> table = {
        {57634, QKeySequence(Qt::CTRL | Qt::Key_C)},  {57600, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {57601, QKeySequence(Qt::CTRL | Qt::Key_O)},  {57607, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {57603, QKeySequence(Qt::CTRL | Qt::Key_S)},  {57637, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {57643, QKeySequence(Qt::ALT | Qt::Key_Backspace)}, {57635, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {57670, QKeySequence(Qt::Key_F1)}, {57669, QKeySequence(Qt::SHIFT | Qt::Key_F1)}, {57680, QKeySequence(Qt::Key_F6)},
        {57681, QKeySequence(Qt::SHIFT | Qt::Key_F6)}, {57634, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {57637, QKeySequence(Qt::SHIFT | Qt::Key_Insert)}, {57635, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {57643, QKeySequence(Qt::CTRL | Qt::Key_Z)},
    };
    return table;
}

// Turns a menu text into a tool tip: "打开(&O)...\tCtrl+O" loses the key after the tab, then "(&O)",
// then the dots, leaving "打开". The bracketed mnemonic must go before the bare "&"; the other way
// round the pattern would no longer match and "(O)" would stay.
QString plainText(QString text)
{
    text = text.section(u'\t', 0, 0);
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
    text.remove(mnemonic);
    text.remove(QStringLiteral("..."));
    text.remove(u'&');
    return text;
}

// Walks the entries depth first. The first text found for an id is kept, so the order in which
// menus are passed decides which wording wins. Separators and pop-ups have id 0 and add no text of
// their own.
void collectTexts(const QList<MenuEntry> &entries, QHash<int, QString> *texts)
{
    for (const MenuEntry &e : entries) {
        if (e.id && !texts->contains(e.id))
            texts->insert(e.id, e.text);
        collectTexts(e.items, texts);
    }
}

}  // namespace

// Builds a fresh list on each call; the actions are not made here but when addMenuEntries meets
// the ids. An unknown number gives an empty list, which applyMenu would show as an empty menu bar.
QList<MenuEntry> CMainFrame::MenuResource(int id)
{
    switch (id) {
    case 128:
        return {popup(QStringLiteral("文件(&F)"),
                      {cmd(57600, QStringLiteral("新建(&N)\tCtrl+N")), cmd(57601, QStringLiteral("打开(&O)...\tCtrl+O")),
                       sep(), cmd(32883, QStringLiteral("系统设置(&S)...")), sep(), cmd(57616, QStringLiteral("最近文件")),
                       sep(), cmd(57665, QStringLiteral("退出(&X)"))}),
                viewMenu(true), projectMenu(), serverMenu(), helpMenu(57670)};
    case 129:
        return {popup(QStringLiteral("文件(&F)"), fileMenu(false)), editMenu(),
                popup(QStringLiteral("插入(&I)"), {cmd(57614, QStringLiteral("插入纸张 ..."))}),
                popup(QStringLiteral("幻灯片放映(&D)"), {cmd(57615, QStringLiteral("放映"))}), viewMenu(false),
                projectMenu(), windowMenu(), helpMenu(57667)};
    case 130:
        return {popup(QStringLiteral("文件(&F)"), fileMenu(true)), editMenu(), viewMenu(true),
                popup(QStringLiteral("报表(&R)"), {cmd(32867, QStringLiteral("设置布局(&L)..."))}), projectMenu(),
                serverMenu(), windowMenu(), helpMenu(57667)};
    default:
        return {};
    }
}

CMainFrame::CMainFrame(CDesignerApp *app, CSingleInstance *instance, QWidget *parent)
    : QMainWindow(parent), m_pApp(app), m_pInstance(instance)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(DesignerTitle());
    m_bCreated = OnCreate() == 0;
}

// With m_bClosing set, ActiveView answers null and UpdateCommandUI returns at once, so late
// signals touch neither views nor bars. StopListening may already have run in an accepted
// closeEvent and is then called again here.
CMainFrame::~CMainFrame()
{
    // Bars report their hiding while the window goes: nothing is left to update.
    m_bClosing = true;
    m_toggles.clear();
    m_commands.clear();
    if (m_pInstance)
        m_pInstance->StopListening();
}

QAction *CMainFrame::CommandAction(int id)
{
    // Handing back the same action for the same id is what keeps a menu entry and its toolbar
    // button in step: both show one enabled state and one check.
    if (QAction *a = m_commands.value(id))
        return a;
    static const QHash<int, QString> texts = [] {
        QHash<int, QString> t;
        // Menu 130 comes first, so its texts win where the three menus word a command differently.
        // The table is built once, at the first new action.
        for (int menu : {130, 129, 128})
            collectTexts(MenuResource(menu), &t);
        return t;
    }();
    // The text comes from the menus, else from the toolbar texts, else it is the number itself.
    // For the tool tip the order is reversed: the toolbar text first, then the menu text stripped
    // by plainText.
    const QString text = texts.value(id, toolTips().value(id, QString::number(id)));
    auto *a = new QAction(text, this);
    a->setObjectName(QString::number(id));
    a->setData(id);
    a->setToolTip(toolTips().value(id, plainText(text)));
    QList<QKeySequence> keys;
    for (const auto &[cmdId, key] : accelerators())
        if (cmdId == id)
            keys << key;
    if (!keys.isEmpty()) {
        a->setShortcuts(keys);
        // Adding the action to the window lets its keys work even while no current menu or toolbar
        // contains it.
        addAction(a);
    }
    // For most commands updateCommand below replaces this value at once. It skips recent files and
    // registered toggles, so for those this is the state they start with.
    a->setEnabled(m_handlers.contains(id));
    // Qt flips a checkable action's check before this signal comes. The refresh after the command
    // sets the check back to the real state where a toggle or a view's rule knows it, even if
    // nobody took the command.
    connect(a, &QAction::triggered, this, [this, id] {
        OnCmdMsg(id);
        UpdateCommandUI();
    });
    m_commands.insert(id, a);
    updateCommand(id, a);
    return a;
}

// The state is recomputed first, because the action may have last been updated before a change in
// the view or document. Using trigger instead of OnCmdMsg also brings the check flip and the
// refresh of a real click.
void CMainFrame::SendCommand(int id)
{
    QAction *a = CommandAction(id);
    updateCommand(id, a);
    if (a->isEnabled())
        a->trigger();
}

// The first taker ends the search, so a view or document that accepts a number hides the frame's
// own handler for it. An active view must have a document, as it is used here without a test.
bool CMainFrame::OnCmdMsg(int id)
{
    if (CDesignerView *view = ActiveView()) {
        if (view->OnCommand(id))
            return true;
        if (view->GetDocument()->OnCommand(id))
            return true;
    }
    if (auto it = m_handlers.constFind(id); it != m_handlers.constEnd()) {
        (*it)();
        return true;
    }
    return false;
}

// Falls back on m_pActiveView when no document frame is active. That is a QPointer, so it turns
// null by itself once the view is destroyed.
CDesignerView *CMainFrame::ActiveView() const
{
    if (m_bClosing)
        return nullptr;
    if (auto *child = qobject_cast<CChildFrame *>(m_mdiArea.activeSubWindow()))
        return child->GetActiveView();
    // A view on its slide show has left its frame but is still the one in use.
    return m_pActiveView;
}

void CMainFrame::CloseAllDocuments()
{
    m_mdiArea.closeAllSubWindows();
}

// Rules are tried in a fixed order: the active view's, then the enabler from SetCommandHandler,
// then whether anyone handles the command. Recent files and bar toggles are left out because
// UpdateCommandUI sets them from the file list and the bars' visibility. Example: 57600 gets no
// handler in OnCreate, so it stays grey until SetCommandHandler supplies one or the active view
// speaks for it.
void CMainFrame::updateCommand(int id, QAction *action)
{
    if (m_toggles.contains(id) || (id >= kFirstRecent && id < kFirstRecent + kRecentCount))
        return;
    CDesignerView *view = ActiveView();
    if (view) {
        if (const std::optional<CommandUi> rule = view->OnUpdateCommand(id)) {
            action->setEnabled(rule->enabled);
            // A rule without a check value leaves the current check as it is, so commands that are
            // not checkable need not give one.
            if (rule->checked)
                action->setChecked(*rule->checked);
            return;
        }
    }
    if (auto it = m_enablers.constFind(id); it != m_enablers.constEnd()) {
        action->setEnabled((*it)());
        return;
    }
    // Without a rule a command is on when someone handles it.
    const bool handled = m_handlers.contains(id) || (view && (view->HandlesCommand(id) || id == 57603 || id == 57604));
    // HandlesCommand asks the view alone. The two save commands, 57603 and 57604, are therefore
    // added by number and are on whenever a view is active.
    action->setEnabled(handled);
}

// Ties a command to the visibility of a bar. A null bar, as createToolBar returns when loading
// fails, registers nothing, so its command gets no handler here.
void CMainFrame::addToggle(int id, QWidget *bar)
{
    if (!bar)
        return;
    m_toggles.insert(id, bar);
    m_handlers.insert(id, [this, bar] {
        // isVisibleTo(this) tells whether the bar would show along with the window. It stays right
        // while the window itself is hidden, when isVisible would be false for every bar in it.
        bar->setVisible(!bar->isVisibleTo(this));
        UpdateCommandUI();
    });
    QAction *a = CommandAction(id);
    a->setCheckable(true);
    // Needed because updateCommand now skips this id: an action made before its toggle was
    // registered would otherwise keep the disabled state it got then.
    a->setEnabled(true);
}

void CMainFrame::UpdateCommandUI()
{
    if (m_bClosing)
        return;
    // A null application counts as an empty recent list.
    const QStringList recent = m_pApp ? m_pApp->RecentFiles() : QStringList();
    for (int i = 0; i < kRecentCount; ++i) {
        QAction *a = m_commands.value(kFirstRecent + i);
        // Signals from the bars can bring control here before the menu has made these actions.
        if (!a)
            continue;
        // With two recent files, 57616 and 57617 show "&1 path" and "&2 path" while 57618 and
        // 57619 are hidden. With none, the first entry alone stays visible as a grey placeholder,
        // so the menu does not end up with two separators in a row.
        if (i < recent.size()) {
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(recent[i])));
            a->setEnabled(true);
            a->setVisible(true);
        } else {
            a->setText(QStringLiteral("最近文件"));
            a->setEnabled(false);
            a->setVisible(i == 0);
        }
    }
    for (auto it = m_toggles.constBegin(); it != m_toggles.constEnd(); ++it)
        if (QAction *a = m_commands.value(it.key()))
            a->setChecked(it.value()->isVisibleTo(this));
    // The hash is being walked here, so view rules and enablers must not ask CommandAction for a
    // new id: that would insert into it during the loop.
    for (auto it = m_commands.constBegin(); it != m_commands.constEnd(); ++it)
        updateCommand(it.key(), it.value());
    // The font combos follow the active view's rule for them; without one
    // they are on while any document is open.
    if (CDesignerView *view = ActiveView(); view && m_wndFontBar)
        for (QComboBox *combo : {&m_wndFontBar->m_wndFontName, &m_wndFontBar->m_wndFontSize}) {
            // The combos are no actions; their object name holds the command number by which the
            // view's rule is asked for. Without an active view their enabled state is left as it
            // was.
            const std::optional<CommandUi> rule = view->OnUpdateCommand(combo->objectName().toInt());
            combo->setEnabled(rule ? rule->enabled : !CQBReaderDoc::Documents().isEmpty());
        }
}

void CMainFrame::wireFontCombos()
{
    if (!m_wndFontBar)
        return;
    QComboBox *name = &m_wndFontBar->m_wndFontName;
    QComboBox *size = &m_wndFontBar->m_wndFontSize;
    // The text a combo applies: its chosen item, else what is typed in it.
    auto text = [](QComboBox *combo) {
        return combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : combo->currentText();
    };
    // The view is looked up when the text is applied, not when the combo is wired, so the choice
    // goes to the document active at that moment. Without a view it is dropped.
    auto apply = [this, name, text](QComboBox *combo) {
        if (CDesignerView *view = ActiveView()) {
            if (combo == name)
                view->OnFontName(text(combo));
            else
                view->OnFontSize(text(combo));
        }
    };
    for (QComboBox *combo : {name, size}) {
        // activated comes from a user's choice only. Code that sets a combo to match the selection
        // does not send the font back to the view.
        connect(combo, &QComboBox::activated, this, [apply, combo] { apply(combo); });
        combo->installEventFilter(this);
        // Keyed by the combo, so eventFilter can find what to apply from the watched object alone.
        m_comboApply.insert(combo, [apply, combo] { apply(combo); });
    }
    // Enter in the font bar moves the focus to the view, so a combo that had
    // it applies its text as it loses it.
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), m_wndFontBar);
    // Limits the key to a focus inside the font bar; Return in a document still reaches the view.
    // SendCommand does nothing while 57613 is disabled.
    enter->setContext(Qt::WidgetWithChildrenShortcut);
    connect(enter, &QShortcut::activated, this, [this] { SendCommand(57613); });
}

// Applies a combo's text as the focus leaves it, then passes the event on, so the combo still
// handles its own loss of focus. Watched objects without an entry in m_comboApply just go to the
// base class.
bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    // A combo's own list taking the focus is no leaving.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        if (auto it = m_comboApply.constFind(watched); it != m_comboApply.constEnd())
            (*it)();
    return QMainWindow::eventFilter(watched, event);
}

// Takes over the bar passed in: on success the same pointer comes back, on failure the bar is
// deleted and the result is null. Callers must go on with the result, not with their argument.
CDropDownToolBar *CMainFrame::createToolBar(CDropDownToolBar *bar, int resourceId, int normal, int hot, int disabled)
{
    // All six carry the same control id, as the framework's bar toggles find
    // "the" toolbar by it.
    bar->setProperty("controlId", 59392);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(resourceId));
    // The bar gets its buttons through CommandAction, so they are the same actions the menus use,
    // with their handlers already registered by OnCreate.
    if (!bar->LoadToolBar(resourceId, [this](int id) { return CommandAction(id); })) {
        delete bar;
        return nullptr;
    }
    bar->LoadImageLists(16, normal, hot, disabled);
    // Hiding or showing a bar by other means than its command also brings the check in the view
    // menu up to date.
    connect(bar, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateCommandUI);
    return bar;
}

// Sets up the window in dependent steps: handlers, bars, check groups, layout, toggles, then the
// first menu. A toolbar that fails to load leaves a null pointer and is passed over in the later
// steps; the result is 0 even then, which the constructor takes as created.
int CMainFrame::OnCreate()
{
    m_mdiArea.setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea.setBackground(QColor(128, 128, 128));
    setCentralWidget(&m_mdiArea);
    connect(&m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::onSubWindowActivated);

    // The handlers read m_pApp when they run, without a test, so the application object must
    // outlive the use of the window.
    m_handlers.insert(32883, [this] { m_pApp->OnSystemSettings(); });
    m_handlers.insert(57601, [this] { m_pApp->OnFileOpen(); });
    m_handlers.insert(32881, [this] { m_pApp->OnCloseAllDocuments(); });
    m_handlers.insert(57664, [this] { m_pApp->OnAppAbout(); });
    for (int help : {57667, 57669, 57670, 57671})
        m_handlers.insert(help, [this] { m_pApp->WinHelp(); });
    m_handlers.insert(32867, [this] { m_pApp->OnSetLayout(); });
    m_handlers.insert(32884, [this] { m_pApp->OnVisitWebSite(); });
    m_handlers.insert(32891, [this] { m_pApp->OnOnlineDocs(); });
    m_handlers.insert(32892, [this] { m_pApp->OnVbDocs(); });
    m_handlers.insert(32893, [this] { m_pApp->OnDelphiDocs(); });
    m_handlers.insert(32899, [this] { m_pApp->OnForum(); });
    m_handlers.insert(32901, [this] { m_pApp->OnErrorFeedback(); });
    // Goes through closeEvent, so leaving by command can be refused just like closing the window.
    m_handlers.insert(57665, [this] { close(); });
    m_handlers.insert(57602, [this] { m_mdiArea.closeActiveSubWindow(); });
    m_handlers.insert(57650, [this] { m_mdiArea.cascadeSubWindows(); });
    m_handlers.insert(57651, [this] { m_mdiArea.tileSubWindows(); });
    m_handlers.insert(32876, [this] { SetXpStyle(); });
    for (int i = 0; i < kRecentCount; ++i)
        m_handlers.insert(kFirstRecent + i, [this, i] {
            // An index past the end of the list gives an empty path, and nothing is opened or
            // removed.
            const QString path = m_pApp->RecentFiles().value(i);
            // A file that can no longer be opened leaves the list.
            if (!path.isEmpty() && !m_pApp->OpenDocumentFile(path))
                m_pApp->RemoveFromRecentFileList(i);
            UpdateCommandUI();
        });
    m_handlers.insert(32877, [this] { Set2003Style(); });
    // Neither number stands in a menu or in the toolbar texts, so these actions bear their number
    // as text. Making them here puts them among the commands UpdateCommandUI refreshes.
    CommandAction(32876);
    CommandAction(32877);

    // Status bar: the idle text and the three key indicators.
    // A normal pane, so the idle text returns after each menu prompt.
    statusBar()->addWidget(new QLabel(QStringLiteral("就绪"), statusBar()), 1);
    for (const char16_t *text : {u"大写", u"数字", u"滚动"}) {
        auto *pane = new QLabel(QString::fromUtf16(text), statusBar());
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
        m_indicators << pane;
    }

    m_wndToolBar = createToolBar(new CDropDownToolBar(QStringLiteral("常用"), this), 129, 156, 0, 157);
    m_wndToolBox = createToolBar(new CDropDownToolBar(QStringLiteral("工具箱"), this), 130, 158, 158, 159);
    m_wndFormatBar = createToolBar(new CDropDownToolBar(QStringLiteral("格式"), this), 168, 164, 164, 165);
    m_wndNavigationBar = createToolBar(new CDropDownToolBar(QStringLiteral("导航"), this), 172, 166, 166, 167);
    // The cast holds because createToolBar returns the very CFontToolBar it was given, or null.
    m_wndFontBar = static_cast<CFontToolBar *>(
        createToolBar(new CFontToolBar(QStringLiteral("字体"), this), 160, 162, 0, 163));
    m_wndDesignBar = createToolBar(new CDropDownToolBar(QStringLiteral("设计/预览"), this), 226, 229, 229, 228);

    // Check styles: the toolbox as one group with the arrow pressed, the text
    // alignments as two groups, the page and style buttons as check boxes.
    auto group = [this](std::initializer_list<int> ids, int pressed) {
        // An action group is exclusive by default: checking one action releases the others. A
        // pressed value of 0 matches no id, so the alignment groups start with nothing pressed.
        auto *g = new QActionGroup(this);
        for (int id : ids) {
            QAction *a = CommandAction(id);
            a->setCheckable(true);
            g->addAction(a);
            if (id == pressed)
                a->setChecked(true);
        }
    };
    // 32773 is not in the group and does not release the chosen tool when it is used.
    group({32772, 32774, 32775, 32776, 32777, 32778, 32779, 32780, 32781, 32782, 32783}, 32772);
    group({32813, 32814, 32815}, 0);
    group({32816, 32817, 32818}, 0);
    for (int id : {32878, 32879, 32809, 32810, 32811, 32812, 32875, 32845, 32897, 32898})
        CommandAction(id)->setCheckable(true);

    if (m_wndFontBar) {
        m_wndFontBar->m_font = QFont(LoadResString(57612));
        // Size and family must be complete before the two setFont calls, as each combo takes a
        // copy of the font.
        m_wndFontBar->m_font.setPixelSize(12);
        m_wndFontBar->m_wndFontName.setFont(m_wndFontBar->m_font);
        m_wndFontBar->m_wndFontSize.setFont(m_wndFontBar->m_font);
    }

    m_wndProjectBar = new QDockWidget(LoadResString(60136), this);
    m_wndProjectBar->setObjectName(QStringLiteral("2457"));
    auto *tree = new QTreeWidget(m_wndProjectBar);
    tree->setObjectName(QStringLiteral("projectTree"));
    tree->setHeaderHidden(true);
    m_wndProjectBar->setWidget(tree);
    m_wndOutputBar = new COutputBar(LoadResString(60137), this);
    m_wndOutputBar->setObjectName(QStringLiteral("2453"));

    if (m_wndFontBar) {
        FillFontNameCombo(&m_wndFontBar->m_wndFontName, QString());
        FillFontSizeCombo(&m_wndFontBar->m_wndFontSize, QString());
        wireFontCombos();
    }

    // Rows at the top: standard and font bar, then design/preview, format and
    // navigation; the toolbox on the left.
    if (m_wndToolBar)
        addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    if (m_wndFontBar)
        addToolBar(Qt::TopToolBarArea, m_wndFontBar);
    if (m_wndToolBox)
        addToolBar(Qt::LeftToolBarArea, m_wndToolBox);
    // Starts a second row in the top area; the toolbox in the left area is not affected.
    addToolBarBreak(Qt::TopToolBarArea);
    for (CDropDownToolBar *bar : {m_wndDesignBar, m_wndFormatBar, m_wndNavigationBar})
        if (bar)
            addToolBar(Qt::TopToolBarArea, bar);
    addDockWidget(Qt::RightDockWidgetArea, m_wndProjectBar);
    addDockWidget(Qt::BottomDockWidgetArea, m_wndOutputBar);
    // Hidden before the toggles are made, so the first UpdateCommandUI shows command 32850
    // unchecked.
    m_wndOutputBar->hide();
    for (QDockWidget *bar : {m_wndProjectBar, static_cast<QDockWidget *>(m_wndOutputBar)})
        connect(bar, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);

    addToggle(59392, m_wndToolBar);
    addToggle(59393, statusBar());
    addToggle(59394, m_wndFontBar);
    addToggle(59395, m_wndFormatBar);
    addToggle(59396, m_wndToolBox);
    addToggle(59397, m_wndNavigationBar);
    addToggle(32880, m_wndDesignBar);
    addToggle(32849, m_wndProjectBar);
    addToggle(32850, m_wndOutputBar);

    // applyMenu makes the recent-file actions, and the refresh after it gives them their texts and
    // hides the unused ones.
    applyMenu(128);
    UpdateCommandUI();

    if (m_pInstance)
        m_pInstance->Listen();
    if (m_pInstance)
        connect(m_pInstance, &CSingleInstance::handedOver, this, [this](const QString &path) {
            // The window comes forward even when the second start brought no path.
            ActivateForeground();
            if (!path.isEmpty())
                OnOpenFromSecondInstance(path);
        });

    // Comes after the output bar is made, since setStyle passes the style on to it.
    Set2003Style();
    return 0;
}

void CMainFrame::ShowSplashOnce() { CSplashWnd::ShowSplash(this); }

// Fills a menu bar or a pop-up, calling itself for nested pop-ups. The item list is tested before
// the id, because pop-ups have id 0 too.
void CMainFrame::addMenuEntries(QWidget *menu, const QList<MenuEntry> &entries)
{
    for (const MenuEntry &e : entries) {
        if (!e.items.isEmpty()) {
            QMenu *sub = new QMenu(e.text, menu);
            // States are refreshed just before a pop-up opens, so changes that sent no signal
            // still show correctly.
            connect(sub, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
            addMenuEntries(sub, e.items);
            if (auto *bar = qobject_cast<QMenuBar *>(menu))
                bar->addMenu(sub);
            else
                static_cast<QMenu *>(menu)->addMenu(sub);
        } else if (e.id == 0) {
            // The cast needs a pop-up here: a separator must not stand at the top level of a menu
            // resource, where the widget is the menu bar.
            static_cast<QMenu *>(menu)->addSeparator();
        } else if (e.id == kFirstRecent) {
            // The recent files take the place of their grey placeholder.
            for (int i = 0; i < kRecentCount; ++i)
                menu->addAction(CommandAction(kFirstRecent + i));
        } else {
            menu->addAction(CommandAction(e.id));
        }
    }
}

// Switching between documents of the same kind keeps the bar as it is. When it is rebuilt, the
// command actions survive, because the frame owns them and not the menus.
void CMainFrame::applyMenu(int id)
{
    if (id == m_nMenu)
        return;
    m_nMenu = id;
    menuBar()->clear();
    addMenuEntries(menuBar(), MenuResource(id));
}

void CMainFrame::onSubWindowActivated()
{
    auto *child = qobject_cast<CChildFrame *>(m_mdiArea.activeSubWindow());
    CDesignerView *view = child ? child->GetActiveView() : nullptr;
    // An activation that yields no view while document windows still exist does not replace the
    // remembered view; it is dropped only once the last window is gone. The old view is told
    // before the new one, so two are not active at once.
    if (view != m_pActiveView && (view || m_mdiArea.subWindowList().isEmpty())) {
        if (m_pActiveView)
            m_pActiveView->OnActivateView(false);
        m_pActiveView = view;
        if (view)
            view->OnActivateView(true);
    }
    UpdateCommandUI();
    if (!child) {
        // While other documents remain, the current menu is kept until one of them becomes active.
        if (m_mdiArea.subWindowList().isEmpty())
            applyMenu(128);
        return;
    }
    // The data documents have no menu of their own and keep the frame's.
    const int resource = child->Template()->ResourceId();
    // A template with resource 129 or 130 brings its own menu; any other number gives 128.
    applyMenu(resource == 129 || resource == 130 ? resource : 128);
}

// Makes, shows and activates a document's frame. The counter belongs to the template and is not
// lowered here: untitled documents get 1, 2, 3, and closing the second does not free its number.
CChildFrame *CMainFrame::CreateChild(CDocTemplate *tmpl, const QString &path)
{
    QString title;
    if (path.isEmpty())
        title = tmpl->GetDocString(CDocTemplate::docName) + QString::number(++tmpl->m_nUntitledCount);
    else
        title = CPathString(path).GetFileName();
    auto *child = new CChildFrame(tmpl, path, title);
    m_mdiArea.addSubWindow(child);
    // With the last document gone the frame's own menu comes back; otherwise the call below
    // settles which view is active now.
    connect(child, &QObject::destroyed, this, [this] {
        if (m_mdiArea.subWindowList().isEmpty())
            applyMenu(128);
        onSubWindowActivated();
    });
    // The frame must have its view once constructed, as it is connected before InitialUpdateFrame.
    connect(child->GetActiveView(), &CDesignerView::commandStateChanged, this, &CMainFrame::UpdateCommandUI);
    child->InitialUpdateFrame();
    child->ActivateFrame();
    // Called directly so that menu and active view are right on return, whether or not the
    // activation signal has come. If it has, the view is unchanged and is not notified twice.
    onSubWindowActivated();
    return child;
}

QList<CChildFrame *> CMainFrame::Children() const
{
    QList<CChildFrame *> children;
    for (QMdiSubWindow *w : m_mdiArea.subWindowList())
        if (auto *c = qobject_cast<CChildFrame *>(w))
            children << c;
    return children;
}

// The path is compared exactly, upper and lower case included, and only within the same template.
// An empty path finds nothing, so untitled documents are never taken for one another.
CChildFrame *CMainFrame::FindDocument(CDocTemplate *tmpl, const QString &path) const
{
    for (CChildFrame *c : Children())
        if (c->Template() == tmpl && !path.isEmpty() && c->PathName() == path)
            return c;
    return nullptr;
}

void CMainFrame::ActivateChild(CChildFrame *child)
{
    if (child)
        child->ActivateFrame();
}

void CMainFrame::ActivateForeground()
{
    // Removes just the minimised bit, so a window that was maximised before comes back maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    // A modal dialog blocks the frame; it is raised last so that it does not end up behind it.
    if (QWidget *popup = QApplication::activeModalWidget()) {
        popup->raise();
        popup->activateWindow();
    }
}

void CMainFrame::OnOpenFromSecondInstance(const QString &path)
{
    // The lower-case copy serves the extension tests and the stored extension; the document or
    // project is opened with the path as given.
    const QString lower = path.toLower();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A kind counts when its extension stands after the first character.
    auto has = [&lower](const char *ext) { return lower.indexOf(QLatin1String(ext), 1) >= 1; };
    // The first match decides, and it need not be at the end: "a.qbr.bak" opens as a design, while
    // a bare ".qbr" matches at position 0 and does not count.
    if (has(".qbr")) {
        m_pApp->OpenDocument(m_pApp->m_pDesignTemplate, path);
    } else if (has(".qbp")) {
        m_pApp->OpenDocument(m_pApp->m_pDataTemplate, path);
    } else if (has(".bok")) {
        m_pApp->OpenDocument(m_pApp->m_pBookTemplate, path);
    } else {
        const DesignerProjectHooks &h = m_pApp->m_projectHooks;
        if (h.clearProject)
            h.clearProject();
        // The current project is cleared before the new one is tried. Without a hook, or when
        // opening fails, the last type stays unrecorded; the wait cursor must be taken off on this
        // way out too.
        if (!h.openProject || !h.openProject(path)) {
            QApplication::restoreOverrideCursor();
            return;
        }
        if (h.fillProjectTree)
            h.fillProjectTree();
        if (h.showProjectBar)
            h.showProjectBar();
    }
    QApplication::restoreOverrideCursor();
    // A path containing ".prj" leaves the recorded type unchanged; other projects opened here do
    // record their extension.
    if (!lower.contains(QLatin1String(".prj")))
        m_pApp->SaveSettings(false, CPathString(lower).GetExtension());
}

// Replaces a handler already there. Without an enabled rule an older one is removed, so it cannot
// go on governing the new handler. An action already made, perhaps grey until now, is updated at
// once; the active view's rule still comes first.
void CMainFrame::SetCommandHandler(int id, std::function<void()> handler, std::function<bool()> enabled)
{
    m_handlers.insert(id, std::move(handler));
    if (enabled)
        m_enablers.insert(id, std::move(enabled));
    else
        m_enablers.remove(id);
    if (QAction *a = m_commands.value(id))
        updateCommand(id, a);
}

// An empty path leaves the stored value from an earlier project in place. If the key cannot be
// opened, nothing is written and nothing is reported.
void CMainFrame::SaveProjectPath()
{
    const DesignerProjectHooks &h = m_pApp->m_projectHooks;
    const QString path = h.path ? h.path() : QString();
    if (path.isEmpty())
        return;
    TRegistry reg(RegistryHive::LocalMachine);
    if (reg.OpenKey(CDesignerApp::kSettingsKey, true))
        reg.WriteString(QStringLiteral("ProjectPath"), path);
}

// The project is asked about first, then the documents. The answer starts as No, so an unchanged
// or unnamed project lets the closing go on without a question.
void CMainFrame::closeEvent(QCloseEvent *event)
{
    const DesignerProjectHooks &h = m_pApp->m_projectHooks;
    ui::Answer answer = ui::Answer::No;
    const QString name = h.name ? h.name() : QString();
    if (h.isModified && h.isModified() && !name.isEmpty()) {
        answer = ui::showMessage({DesignerTitle(), LoadResString(60138) + name + LoadResString(60139), ui::Icon::Question,
                                  ui::Buttons::YesNoCancel});
        // A save that fails or is not given a path keeps the edits: as Cancel.
        if (answer == ui::Answer::Yes && h.save && !h.save())
            answer = ui::Answer::Cancel;
    }
    if (answer == ui::Answer::Cancel) {
        event->ignore();
    } else {
        // Documents may refuse to close, and one left open keeps the window open. Those that had
        // already closed stay closed.
        m_mdiArea.closeAllSubWindows();
        if (m_mdiArea.subWindowList().isEmpty()) {
            event->accept();
            // Runs only for an accepted close, so after a refusal the window goes on serving
            // second starts.
            if (m_pInstance)
                m_pInstance->StopListening();
        } else {
            event->ignore();
        }
    }
    // Reached after a refused close as well: the project path is stored on each attempt.
    SaveProjectPath();
}

// The style number is kept for DrawStyle and handed to the output bar; the other bars are not
// told.
void CMainFrame::setStyle(int style)
{
    m_nStyle = style;
    if (m_wndOutputBar)
        m_wndOutputBar->StyleDispl(style);
}

void CMainFrame::SetXpStyle() { setStyle(0x8001); }

void CMainFrame::Set2003Style() { setStyle(0x8002); }
