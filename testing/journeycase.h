#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "bureautestcase.h"
#include "messages.h"
#include "waitformodal.h"

#include "tfrmmain.h"

class QAbstractItemView;
class QAction;
class TPopupListBase;

// The ground of the journey tests: a user's day with one unit, worked through
// the program's real windows. The unit is made by the creation routine and
// filled by the program's own first-use full download from the simulator
// (started on the repository's fixtures); the program then starts as its
// main() starts it (start fields, structure check, initialisation, login
// dialog) and shows its main window at 1280 x 800.
//
// A journey begins with the administrator's first steps: log in as the
// built-in administrator, make a role with every right and an operator with
// that role through the administration windows, leave by the menu and start
// again as that operator (the administrator may not register or issue).
class JourneyCase : public BureauTestCase {
protected:
    QPointer<TfrmMain> window_;
    // The boxes of the whole journey: the informations are recorded, every
    // question must be answered by the test (answerQuestion before the press).
    ui::ScriptedMessages *boxes_ = nullptr;
    // The answer to the next question box (informations in between do not
    // take it). The automatic upgrade the login offers is always declined.
    void answerQuestion(ui::Answer answer) { questionAnswers_.append(answer); }
    QString account_;

    // The operator the administrator makes and the journey works as.
    static QString operatorLogin() { return QStringLiteral("kpy1"); }
    static QString operatorName() { return QStringLiteral("开票员一"); }
    static QString operatorPassword() { return QStringLiteral("kp-2468"); }
    static QString roleName() { return QStringLiteral("全部权限"); }

    // A new unit database by the creation routine, the report templates
    // beside the program, the simulator started on the repository fixtures,
    // and the program started on the unit: its
    // identity dialog answered with the demonstration account (password
    // "demo", the first-use full download runs) and its login dialog with
    // the administrator. False (and the test failed) when a step did not get
    // through.
    bool startDemoUnit(const QString &account);
    // The administrator's first steps (see above); the main window then
    // belongs to the operator, who must find the top-level menus named
    // usable (those of the unit's kind). False when a step failed.
    bool adminFirstSteps(const QStringList &operatorMenus = {QStringLiteral("登记管理"), QStringLiteral("发票开具"),
                                                             QStringLiteral("票据管理"), QStringLiteral("申报管理")});
    // Starts the program again on the same unit (the start-up's road as
    // main() runs it) and logs in through the real login dialog.
    bool restartAs(const QString &login, const QString &password);
    // Leaves the program by its menu (用户 / 退出, the exit question answered Yes).
    void leaveProgram();

    // ---- the main window ----
    // The menu item at the path of captions, top-level first, compared without
    // their accelerators ("系统维护(&W)" is "系统维护"); nullptr when none.
    QAction *menuItem(const QStringList &path) const;
    // Chooses the item as a user does: it must be shown and usable, and so
    // must the menus above it. False (and the test failed) otherwise.
    bool chooseMenu(const QStringList &path);
    // The form of the active MDI frame (nullptr when none).
    QWidget *activeForm() const;
    template <class T>
    T *activeFormAs() const { return qobject_cast<T *>(activeForm()); }
    // The open form of that class (any MDI frame), nullptr when none.
    QWidget *openForm(const char *className) const;
    // Closes every MDI frame (the forms' own closing runs).
    void closeForms();
    // build/screenshots/<name>.png of the main window (skipped without TAVIMO_BIN_DIR).
    void saveScreenshot(const QString &name) const;
    // Lets deferred work run: posted events, deferred deletes, timers due.
    static void settle(int rounds = 5);

    // ---- modal windows ----
    // Runs act on the next window that becomes the active modal widget and is a
    // T (a dialog shown with exec() by the press that follows). Returns a flag
    // that turns true once act ran.
    template <class T>
    static std::shared_ptr<bool> whenModal(std::function<void(T *)> act)
    {
        auto done = std::make_shared<bool>(false);
        whenShown([] { return static_cast<QWidget *>(qobject_cast<T *>(QApplication::activeModalWidget())); },
                  [done, act](QWidget *w) {
                      *done = true;
                      act(static_cast<T *>(w));
                  });
        return done;
    }
    // Runs act once get returns a visible widget; gives up after three minutes, so
    // that a dialog that never came cannot catch a later one of its kind.
    static void whenShown(std::function<QWidget *()> get, std::function<void(QWidget *)> act);

    // The first row of the view that shows text in one of its cells (-1: none).
    static int rowShowing(QAbstractItemView *view, const QString &text);
    // A double click on that row's cell of the column (the view's own pick).
    static void doubleClickRow(QAbstractItemView *view, int row, int column = 0);
    // Once the pick list that get returns waits, double-clicks its row showing
    // text (the first row when text is empty; Esc when no row shows it).
    // Returns a flag that turns true once the row was picked.
    static std::shared_ptr<bool> pickWhenListed(std::function<TPopupListBase *()> get, const QString &text);
    // The same with the keyboard alone: once the pick list waits with the
    // focus in its rows, the arrow keys move to the row showing text (the
    // first row when text is empty) and Return takes it, every key pressed
    // where the focus is. A list that opened without the focus in its rows,
    // or without the row, is cancelled and the flag stays false.
    static std::shared_ptr<bool> takeWhenListed(std::function<TPopupListBase *()> get, const QString &text);
    // The main window takes the keys, as the window on the user's screen
    // does (offscreen no window is activated again once a dialog has closed).
    void keysToMainWindow();
    // A key pressed where the focus is (false, and the test failed, when no
    // widget has it).
    static bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // Tab pressed until target has the focus; false (the test failed) when
    // it never gets it.
    static bool tabTo(QWidget *target);

    // ---- the work every unit's day begins with ----
    // The control of that name on the form (nullptr, with a warning, when none).
    template <class T>
    static T *child(QWidget *form, const char *name)
    {
        T *w = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    // The boxes shown since the from'th, joined for a failure message.
    QString lastBoxes(int from) const { return boxes_->texts().mid(from).join(QLatin1Char('|')); }
    // The operator's key (BM_CZY.CZYID).
    QString operatorId() const;
    // Issues count blank forms from the warehouse to the operator through the
    // stock screen of the menu path: the operator typed, the warehouse's
    // first run picked from its stock list, the count typed into the grid,
    // "确定" ("票据发放成功。"); the screen stays open for its caller's checks
    // and is closed by closeStockScreen. False (and the test failed) otherwise.
    bool issueFormsToOperator(const QStringList &menuPath, int count);
    void closeStockScreen();
    // An operator without a print style is offered to link one when printing:
    // once the style window opens, the first style whose name contains
    // namePart is chosen by the arrow key and saved. Returns a flag that turns
    // true once it was.
    static std::shared_ptr<bool> assignPrintStyleWhenAsked(const QString &namePart);

    // ---- the exchange, as the operator works it ----
    // The identity dialog, when the next press asks for it, answered with the
    // demonstration account. Returns a flag that turns true once it was.
    std::shared_ptr<bool> identifyWhenAsked();
    // The upload window of the menu path: prepare done on the window (a
    // page's own steps), the identity answered, "上传准备数据" pressed.
    // Returns the lines of the progress window; the upload window stays open
    // ("退出" closes it).
    QStringList uploadThroughWindow(const QStringList &menuPath, const std::function<void(QWidget *)> &prepare = {});
    // A download as the operator starts one: 申报管理 / 信息下载, the lock
    // taken, the download the window offers (incremental) kept, the identity
    // answered, "下载" pressed and the window closed again. Returns the
    // window's log; the test fails when the download did not succeed.
    QStringList downloadThroughWindow();
    // A download through the window after an upload must leave what holding
    // reads of the unit as it was.
    void downloadChangesNothing(const std::function<QStringList()> &holding);
    // The unit's exchange control code is the one the simulator holds for
    // the enterprise (one it handed out, not "0").
    void controlCodeIsTheBureaus(const QString &enterprise);
    // The upload's progress lines tell it went through: the permission
    // granted at once (no one-sided account) and the closing line there;
    // the unit then keeps the bureau's new control code.
    void uploadWentThrough(const QStringList &lines, const QString &closingLine, const QString &enterprise);
    // 登记信息申报 through its window sends the invoice issued since the last
    // upload: it goes through, reaches the simulator and is marked sent.
    void invoiceUploadGoesThrough(const QString &number, const QString &enterprise);
    // ---- the month's declaration ----
    // The comprehensive declaration: 申报管理 / 综合申报 opens the upload
    // window on the declaration page, which prepares the declaration as it
    // shows. The main sheet's lines (cells joined by ",") and the footer's
    // totals; the window stays open for sendUpload. False (and the test
    // failed) when the page did not show.
    bool openDeclaration(QStringList &lines, QStringList &totals);
    // "上传准备数据" on the open upload window, the net-tax identity given in
    // its dialog; then "退出". The progress window's text.
    QString sendUpload();
    // The declaration query (统计查询 / 申报情况查询) lists the year's
    // declarations ("查询"); the declarations are clicked in the tree one by
    // one until the grid shows one whose lines hold figure; "打印" opens its
    // printed form and the viewer's "打印" prints it into pdf. The PDF's text;
    // empty (and the test failed) when no declaration shows the figure.
    QString printDeclaration(const QString &figure, const QString &pdf);
    // The report templates beside the program, as the build puts them.
    static bool installReportTemplates();
    // A unit's first declaration, of the history it came with: the page shows
    // every figure and not notYet (an amount of this month, declared next
    // month); the upload sends it, the accepted declaration's levy rows come
    // to levyDue and its invoices are invoices (numbers joined by ",").
    void declaresTheHistory(const QStringList &figures, const QString &notYet, const QString &levyDue,
                            const QString &invoices, const QString &shot);
    // That declaration printed to pdf: the unit's name and every figure read back.
    void printedDeclarationShows(const QString &unitName, const QStringList &figures, const QString &pdf);

    // ---- the simulator ----
    // The records the simulator took from uploads (its state file), for the
    // unit's enterprise when enterprise is given; duplicates are not counted.
    QStringList simRecords(const QString &enterprise = {}) const;
    // The enterprise's current control code at the simulator (its state
    // file): "code" the exchange control code, "declare" the declaration
    // code, "vehicle" the vehicle-tax code; "" while it has none.
    QString simCode(const QString &enterprise, const QString &which = QStringLiteral("code")) const;
    // How many requests of that transaction code the simulator logged.
    int simRequests(const QString &transaction) const;

    // Typing for the real widgets: characters beyond ASCII are sent one key
    // event each (QTest::keyClicks cannot type them).
    static void typeText(QWidget *w, const QString &text);
    static void replaceText(QWidget *w, const QString &text);  // select all, then type
    static void click(QWidget *w);

    // The release of the journey: the main window closed, the simulator
    // stopped. Call from cleanupTestCase.
    void endJourney();

private:
    QList<ui::Answer> questionAnswers_;
    QString startFields() const;
    bool runStartup(const QString &login, const QString &password, bool identify);
    bool makeRole();
    bool makeOperator();
};
