#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QString>

class CChildFrame;
class CDesignerApp;
class CDesignerView;
class CDocTemplate;
class CDropDownToolBar;
class CFontToolBar;
class COutputBar;
class CSingleInstance;
class QAction;
class QDockWidget;
class QLabel;

// One entry of a menu resource: a command (id, text), a separator (id 0, no
// text) or a pop-up (its items).
struct MenuEntry {
    int id = 0;
    QString text;
    QList<MenuEntry> items;
};

// The designer's main window: the menus of the active document kind, six
// toolbars, the status bar, the project manager bar (right) and the output
// bar (bottom, hidden at start) around the documents' area. While it exists
// it serves the hand-overs of second starts.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CDesignerApp *app, CSingleInstance *instance, QWidget *parent = nullptr);
    ~CMainFrame() override;

    bool IsCreated() const { return m_bCreated; }

    // Menu resources 128 (the frame's own), 129 (book documents) and 130
    // (design documents); empty for another number.
    static QList<MenuEntry> MenuResource(int id);
    // The menu shown now.
    int CurrentMenu() const { return m_nMenu; }

    // The action of a command, made on first use. Commands without a handler
    // stay disabled.
    QAction *CommandAction(int id);
    // Runs command id as a click would (nothing when it is disabled).
    void SendCommand(int id);
    // Routes command id to the active view, its document, then the frame's
    // own handlers, whatever its enabled state; false when nobody takes it.
    bool OnCmdMsg(int id);
    // Sets every command's check from the state it shows (bar visibility)
    // and every command's enabled state and check from the active view's rules.
    void UpdateCommandUI();
    // The view of the active document's frame; null without one.
    CDesignerView *ActiveView() const;
    // Closes every document's frame, asking as each one's close does.
    void CloseAllDocuments();

    // Documents' frames.
    CChildFrame *CreateChild(CDocTemplate *tmpl, const QString &path);
    CChildFrame *FindDocument(CDocTemplate *tmpl, const QString &path) const;
    void ActivateChild(CChildFrame *child);
    QList<CChildFrame *> Children() const;
    QMdiArea *MdiArea() { return &m_mdiArea; }

    // Opens what a second start handed over: ".qbr" as a design, ".qbp" as
    // data, ".bok" as a book (each found after the first character), anything
    // else as a project; then records the extension as the last type opened.
    void OnOpenFromSecondInstance(const QString &path);
    // Brings the frame to the front, restoring it when minimised.
    void ActivateForeground();

    // Gives command id a handler of the application's, with its enabled rule
    // (none: always enabled).
    void SetCommandHandler(int id, std::function<void()> handler, std::function<bool()> enabled = {});

    // Stores the open project's path as "ProjectPath" (nothing when empty).
    void SaveProjectPath();

    void SetXpStyle();
    void Set2003Style();
    int DrawStyle() const { return m_nStyle; }

    void ShowSplashOnce();

    CDropDownToolBar *m_wndToolBar = nullptr;        // standard, 129
    CDropDownToolBar *m_wndToolBox = nullptr;        // toolbox, 130
    CDropDownToolBar *m_wndFormatBar = nullptr;      // format bar, 168
    CDropDownToolBar *m_wndNavigationBar = nullptr;  // navigation, 172
    CFontToolBar *m_wndFontBar = nullptr;            // font, 160
    CDropDownToolBar *m_wndDesignBar = nullptr;      // design/preview, 226
    QDockWidget *m_wndProjectBar = nullptr;          // project manager, 2457
    COutputBar *m_wndOutputBar = nullptr;            // output, 2453

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int OnCreate();
    CDropDownToolBar *createToolBar(CDropDownToolBar *bar, int resourceId, int normal, int hot, int disabled);
    void applyMenu(int id);
    void addMenuEntries(QWidget *menu, const QList<MenuEntry> &entries);
    void addToggle(int id, QWidget *bar);
    void setStyle(int style);
    void onSubWindowActivated();
    void updateCommand(int id, QAction *action);
    void wireFontCombos();

    CDesignerApp *m_pApp;
    CSingleInstance *m_pInstance;
    QMdiArea m_mdiArea;
    QHash<int, QAction *> m_commands;
    QHash<int, std::function<void()>> m_handlers;
    QHash<int, std::function<bool()>> m_enablers;
    QHash<int, QWidget *> m_toggles;
    QList<QLabel *> m_indicators;
    QPointer<CDesignerView> m_pActiveView;
    QHash<QObject *, std::function<void()>> m_comboApply;
    int m_nMenu = 0;
    int m_nStyle = 0;
    bool m_bCreated = false;
    bool m_bClosing = false;
};
