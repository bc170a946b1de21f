/*
 * Drives the whole program as a user would, with real clicks and keys, against a fresh unit
 * database and the simulated bureau. startDemoUnit prepares the ground and runs the first start;
 * restartAs logs in as someone else; endJourney takes everything down. Modal dialogs block the
 * code that opens them, so a watcher from whenShown or whenModal must be armed before the click
 * that opens one. Bool helpers keep their checks inside a lambda, because a failed QVERIFY returns
 * without a value, and then report whether the test has failed. Message boxes are collected in
 * boxes_ and answered from a queue.
 */
#include "journeycase.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include "datamodule.h"
#include "datetyping.h"
#include "gridkeys.h"
#include "pdftext.h"
#include "popuplist.h"
#include "globals.h"
#include "programforms.h"
#include "qbrender.h"
#include "startup.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "tfrmaddqy_auot.h"
#include "tfrmdjbbcx.h"
#include "tfrmjsmc.h"
#include "tfrmlogin.h"
#include "tfrmmain.h"
#include "tfrmmainshen.h"
#include "tfrmpjxx.h"
#include "tfrmscmessage.h"
#include "tfrmsjsc.h"
#include "tfrmxtwh_czygl.h"
#include "tfrmxtwh_jsglmk.h"
#include "tfrmxtwh_xzczy.h"
#include "tfrmscmessage.h"
#include "tfrmsjxzmsg.h"
#include "tfrmxxjh.h"
#include "unitdatabase.h"

namespace {

// Makes a caption comparable with the plain text used in menu paths: "用户(&U)" becomes "用户" and
// "&File" becomes "File". The bracketed form has to go first; with the ampersand removed
// beforehand, "(U)" would no longer match and would stay.
QString plainCaption(QString caption)
{
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    caption.remove(accelerator);
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

QString fixturesDir()
{
    return qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/tools/bureau/fixtures");
}

}  // namespace

// Outside a running event loop processEvents does not carry out deleteLater, so the deferred
// deletions are sent explicitly. Handling one round can post new events, which is why callers ask
// for more rounds after long work.
void JourneyCase::settle(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void JourneyCase::typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // ASCII characters are sent as ordinary key clicks. Others, such as Chinese names, have no
        // key of their own and are sent as an unknown key that carries the character as its text.
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void JourneyCase::replaceText(QWidget *w, const QString &text)
{
    // Select all and Delete empty the field by keyboard, so the widget's own key handling and
    // change signals run as they do for a user.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    typeText(w, text);
}

void JourneyCase::click(QWidget *w)
{
    // A hidden or disabled widget fails the test here instead of swallowing the click silently.
    // The failure leaves only this function; a caller that goes on must check for it.
    QVERIFY2(w && w->isVisible() && w->isEnabled(), qPrintable(w ? w->objectName() : QStringLiteral("no widget")));
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
}

QString JourneyCase::startFields() const
{
    // Gives the start argument as one comma separated field list, for example
    // "DATEBASE_1,1234,localhost,3306,t1,dsn1" for account 1234 and database t1. It reads db_, so
    // the database object has to exist first.
    return QStringLiteral("DATEBASE_1,%1,%2,%3,%4,dsn1")
        .arg(account_, TestDatabase::host())
        .arg(TestDatabase::port())
        .arg(db_->name());
}

// The order matters: the environment is set before the program directory, the templates are copied
// into that directory, the database and simulator stand before the login, and the message script
// is in place before the first box can appear. Returns false at the first step that fails.
bool JourneyCase::startDemoUnit(const QString &account)
{
    account_ = account;
    // nobody listens there: no previous edition to take over
    qputenv("TAVIMO_PREVIOUS_EDITION_PORT", "1");
    pointProgramHere();
    if (!QDir().mkpath(dir_.filePath("program")))
        return false;
    InitProgramDir(dir_.filePath("program"));
    // What main() sets up before the start.
    InstallDateTyping();
    // The report templates lie beside the program, as an installation has them.
    if (!installReportTemplates())
        return false;
    RegisterProgramForms();
    // The lambda gives the checking macros a void function to return from; the test of
    // currentTestFailed below then stops the start.
    [&] {
        QVERIFY2(sim_.start({"--state", stateFile(), "--fixtures", fixturesDir()}), qPrintable(sim_.errorString()));
        QVERIFY(sim_.PointClientsHere(dir_.filePath("perigate.ini")));
        // The creation routine makes the unit's database, as the unit tool does.
        db_ = std::make_unique<TestDatabase>(false);
        TAVIMO_REQUIRE_DB(*db_);
        // TestDatabase has already created a database of this name, which would be in the way of
        // the creation routine, so it is dropped. Dropping also leaves the connection without a
        // current database, hence the "use" once the new one exists.
        db_->exec(QStringLiteral("drop database `%1`").arg(db_->name()));
        QString error;
        QVERIFY2(CreateUnitDatabase(db_->admin(), db_->name(), QString(), error), qPrintable(error));
        db_->exec(QStringLiteral("use `%1`").arg(db_->name()));
        // the password of the program's connections (the start fields carry the rest)
        db_->exportToProgram(DbHost, DbPort, DbName);
    }();
    if (QTest::currentTestFailed())
        return false;
    boxes_ = new ui::ScriptedMessages;
    // Boxes with just an OK button need no scripted answer. The question about the remote
    // connection always gets No; other questions take the queued answers in order, so a journey
    // must queue them in the order the program asks.
    boxes_->onShow([this](const ui::Message &m) {
        if (m.buttons == ui::Buttons::Ok)
            return;
        if (m.text.startsWith(QStringLiteral("是否远程连接省地税局服务器")))
            boxes_->answer(ui::Answer::No);
        else if (!questionAnswers_.isEmpty())
            boxes_->answer(questionAnswers_.takeFirst());
    });
    return runStartup(QStringLiteral("admin"), AdminDefaultPassword(), true);
}

bool JourneyCase::runStartup(const QString &login, const QString &password, bool identify)
{
    // The flags are shared pointers because the watchers run from timers and can outlive this
    // call; a reference to a local variable could dangle.
    std::shared_ptr<bool> identified;
    if (identify) {
        identified = std::make_shared<bool>(false);
        // Comparing with the active modal widget makes sure the dialog is the one on top and takes
        // input, not merely that it exists.
        whenShown([] { return QApplication::activeModalWidget() == frmXXJH ? static_cast<QWidget *>(frmXXJH) : nullptr; },
                  [identified, account = account_](QWidget *) {
            *identified = true;
            QTest::keyClicks(frmXXJH->edtID, account);
            QTest::keyClicks(frmXXJH->edtPsswrd, QStringLiteral("demo"));
            QTest::mouseClick(frmXXJH->btnOK, Qt::LeftButton);
        });
    }
    // The login dialog shows after the initialisation; its own wait, so that
    // the identity dialog cannot take it.
    auto loggedIn = std::make_shared<bool>(false);
    whenShown([] { return QApplication::activeModalWidget() == frmLogin ? static_cast<QWidget *>(frmLogin) : nullptr; },
              [loggedIn, login, password](QWidget *) {
                  *loggedIn = true;
                  TfrmLogin *dialog = frmLogin;
                  replaceText(dialog->Edit1, login);
                  replaceText(dialog->Edit2, password);
                  QTest::mouseClick(dialog->BtnOk, Qt::LeftButton);
              });
    StartupHooks hooks;
    // The window is forced out of a maximised state before the size is set, so layouts and
    // screenshots do not depend on the screen. The size is checked after the start.
    hooks.createMainWindow = [this] {
        window_ = new TfrmMain();
        window_->show();
        window_->setWindowState(Qt::WindowNoState);
        window_->setGeometry(0, 0, 1280, 800);
    };
    // Remembers how many boxes were shown so far, so the failure text quotes only those of this
    // start.
    const int before = boxes_->shown().size();
    const StartupResult result = RunStartupGuarded({startFields()}, hooks);
    settle();
    const QStringList seen = boxes_->texts().mid(before);
    [&] {
        QVERIFY2(result == StartupResult::MainWindow && window_, qPrintable(seen.join('|')));
        if (identify)
            QVERIFY(*identified);
        QVERIFY(*loggedIn);
        QCOMPARE(OperatorLogin, login);
        QCOMPARE(window_->size(), QSize(1280, 800));
        // The lock monitor shuts the menus while another workstation holds
        // the exchange lock; a busy machine may be slow to open them again.
        QTRY_VERIFY2_WITH_TIMEOUT(!window_->UiLocked, qPrintable(QStringLiteral("exchange lock: ")
                                  + db_->value(QStringLiteral("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='sc_qxkz'"))), 60000);
    }();
    return !QTest::currentTestFailed();
}

void JourneyCase::leaveProgram()
{
    // Without a window there is nothing to leave, so a second call does no harm.
    if (!window_)
        return;
    // The guarded pointer becomes null if the program frees the window itself while closing, so
    // the delete below cannot free it twice.
    QPointer<TfrmMain> window = window_;
    // The answer is queued before the menu is used, because the question appears while the menu
    // action is still running.
    answerQuestion(ui::Answer::Yes);  // "是否确认退出 ..."
    chooseMenu({QStringLiteral("用户"), QStringLiteral("退出")});
    settle();
    QVERIFY2(window.isNull() || !window->isVisible(), "the main window stayed open");
    if (window)
        delete window;  // offscreen nothing ends the program, which would free it
    window_ = nullptr;
}

bool JourneyCase::restartAs(const QString &login, const QString &password)
{
    // The old window must be gone before the next login. A failure there ends the restart early,
    // and the new start expects no identity dialog.
    leaveProgram();
    if (QTest::currentTestFailed())
        return false;
    return runStartup(login, password, false);
}

// Creates the role that makeOperator assigns later, with every right granted. The name dialog is
// answered by a watcher armed before the click on 新增, since that click returns only after the
// dialog has closed.
bool JourneyCase::makeRole()
{
    if (!chooseMenu({QStringLiteral("系统维护"), QStringLiteral("用户管理"), QStringLiteral("角色管理")}))
        return false;
    auto *form = qobject_cast<TFrmXTWH_JSGLMK *>(activeForm());
    [&] {
        QVERIFY(form);
        // 新增: the name dialog
        auto named = whenModal<TFrmJSMC>([this](TFrmJSMC *dialog) {
            typeText(dialog->findChild<QLineEdit *>("edt1"), roleName());
            QTest::mouseClick(dialog->findChild<QPushButton *>("btn_ok"), Qt::LeftButton);
        });
        click(form->findChild<QPushButton *>("btn3"));
        QVERIFY(*named);
        QCOMPARE(form->CurrentRoleName(), roleName());
        // every right: all to the granted side, then saved
        click(form->findChild<QPushButton *>("btn_To"));
        click(form->findChild<QPushButton *>("btnSave"));
        QVERIFY(boxes_->texts().contains(QStringLiteral("保存成功")));
        // After granting everything, the ungranted side may hold top level menu entries only; any
        // other entry left there fails the test with its name.
        for (const MenuEntry &item : form->NotGranted())
            QVERIFY2(item.isTop(), qPrintable(item.name + " not granted"));
        saveScreenshot(account_ + "-roles");
        click(form->findChild<QPushButton *>("btn1"));
    }();
    return !QTest::currentTestFailed();
}

// Adds the operator and gives it the role from makeRole, which therefore must exist already. The
// form works with the selected rows of two grids, so both rows are clicked before the role is
// moved across.
bool JourneyCase::makeOperator()
{
    if (!chooseMenu({QStringLiteral("系统维护"), QStringLiteral("用户管理"), QStringLiteral("操作员管理")}))
        return false;
    auto *form = qobject_cast<TFrmXTWH_CZYGL *>(activeForm());
    [&] {
        QVERIFY(form);
        auto added = whenModal<TFrmXTWH_XZCZY>([this](TFrmXTWH_XZCZY *dialog) {
            typeText(dialog->findChild<QLineEdit *>("edt_dlm"), operatorLogin());
            typeText(dialog->findChild<QLineEdit *>("edt_name"), operatorName());
            typeText(dialog->findChild<QLineEdit *>("edt_MM"), operatorPassword());
            typeText(dialog->findChild<QLineEdit *>("edt_QRMM"), operatorPassword());
            QTest::mouseClick(dialog->findChild<QPushButton *>("btn1"), Qt::LeftButton);
        });
        click(form->findChild<QPushButton *>("btn3"));
        QVERIFY(*added);
        // The new operator's row, clicked; the role given and saved.
        auto *grid = form->findChild<QTableWidget *>("dbgrdh1");
        // The row is searched by login name instead of assumed, so the order of the list does not
        // matter. If it is missing, -1 fails the check before it could be used as an index.
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == operatorLogin())
                row = r;
        QVERIFY(row >= 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
        settle();
        auto *roles = form->findChild<QTableWidget *>("dbgrdh2");
        int roleRow = -1;
        for (int r = 0; r < roles->rowCount(); ++r)
            if (roles->item(r, 0) && roles->item(r, 0)->text() == roleName())
                roleRow = r;
        QVERIFY(roleRow >= 0);
        // The role's row chosen, then ">" moves it to the operator's side.
        QTest::mouseClick(roles->viewport(), Qt::LeftButton, {},
                          roles->visualItemRect(roles->item(roleRow, 0)).center());
        settle();
        click(form->findChild<QPushButton *>("btn_T"));
        click(form->findChild<QPushButton *>("btn_Save"));
        // The save button being disabled again is taken as the sign that nothing is left to save;
        // the count then confirms that the operator holds exactly one role.
        QVERIFY(!form->findChild<QPushButton *>("btn_Save")->isEnabled());
        QCOMPARE(form->Assigned().size(), 1);
        saveScreenshot(account_ + "-operators");
        click(form->findChild<QPushButton *>("btn1"));
    }();
    return !QTest::currentTestFailed();
}

// Goes from the administrator to the working operator: forbidden menus, role, operator, new login,
// and finally the menus the operator needs. Later steps of a journey can then run as the operator.
bool JourneyCase::adminFirstSteps(const QStringList &operatorMenus)
{
    [&] {
        // The administrator may not register, issue receipts or invoices.
        for (const char *top : {"登记管理", "税票开具", "发票开具"}) {
            QAction *item = menuItem({QString::fromUtf8(top)});
            QVERIFY2(item && !item->isEnabled(), top);
        }
    }();
    // The steps build on one another and are evaluated from left to right, so the operator is not
    // attempted without a role.
    if (QTest::currentTestFailed() || !makeRole() || !makeOperator())
        return false;
    if (!restartAs(operatorLogin(), operatorPassword()))
        return false;
    [&] {
        QCOMPARE(OperatorName, operatorName());
        for (const QString &top : operatorMenus) {
            QAction *item = menuItem({top});
            QVERIFY2(item && item->isVisible() && item->isEnabled(), qPrintable(top));
        }
    }();
    return !QTest::currentTestFailed();
}

QString JourneyCase::operatorId() const
{
    return db_->value(QStringLiteral("select CZYID from BM_CZY where CZYDLM='%1'").arg(operatorLogin()));
}

// Hands count forms from the warehouse to the operator through the issuing screen, which stays
// open afterwards; closeStockScreen leaves it. The operator's name is typed into the editable
// combo box before the stock list is opened.
bool JourneyCase::issueFormsToOperator(const QStringList &menuPath, int count)
{
    if (!chooseMenu(menuPath))
        return false;
    [&] {
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("TfrmPJFF"));
        auto *issuer = child<QComboBox>(form, "cmbKPY");
        QVERIFY(issuer && issuer->lineEdit());
        issuer->lineEdit()->setFocus();
        typeText(issuer->lineEdit(), operatorName());
        auto listed = whenModal<TFrmPJXX>([](TFrmPJXX *dialog) {
            auto *grid = child<QTableWidget>(dialog, "grdKC");
            // With nothing in stock the dialog is rejected instead of left open, since the click
            // that opened it would otherwise never return. The row count check further down then
            // fails the test.
            if (!grid || grid->rowCount() == 0) {
                dialog->reject();
                return;
            }
            ClickGridCell(grid, 0, 0);
            QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        });
        click(child<QPushButton>(form, "btnKC"));
        QVERIFY2(*listed, "the warehouse stock list did not open");
        auto *grid = child<QTableWidget>(form, "grdPJ");
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 1);
        // The count narrows the warehouse's run to its first numbers.
        int countColumn = -1;
        // The column is found by its title, so a change in the column order does not put the count
        // into the wrong cell.
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c) && grid->horizontalHeaderItem(c)->text() == QStringLiteral("份数"))
                countColumn = c;
        QVERIFY(countColumn >= 0);
        QVERIFY(TypeIntoGridCell(grid, 0, countColumn, QString::number(count)));
        // Boxes shown earlier are cut off from here on, so a success message from a previous issue
        // cannot stand for this one.
        const int from = int(boxes_->shown().size());
        click(child<QPushButton>(form, "btnOK"));
        QVERIFY2(boxes_->texts().mid(from).contains(QStringLiteral("票据发放成功。")), qPrintable(lastBoxes(from)));
    }();
    return !QTest::currentTestFailed();
}

void JourneyCase::closeStockScreen()
{
    click(child<QPushButton>(activeForm(), "btnExit"));
}

// Walks down one menu level per caption and returns the entry of the last one. For {"系统维护",
// "用户管理"} it finds the first in the menu bar and the second in its submenu. A caption missing on
// its level gives null, as does a path that goes on below an entry without a submenu.
QAction *JourneyCase::menuItem(const QStringList &path) const
{
    if (!window_ || path.isEmpty())
        return nullptr;
    QList<QAction *> level = window_->MainMenu1->actions();
    QAction *found = nullptr;
    for (const QString &caption : path) {
        found = nullptr;
        for (QAction *a : level) {
            if (!a->isSeparator() && plainCaption(a->text()) == caption) {
                found = a;
                break;
            }
        }
        if (!found)
            return nullptr;
        level = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return found;
}

bool JourneyCase::chooseMenu(const QStringList &path)
{
    [&] {
        QVERIFY(window_);
        // Checks the path from the top, first A, then A / B, then A / B / C, so the failure names
        // the first level that is missing or locked and not just the end of the path. Operator and
        // menu settings are added because they can explain a locked entry.
        for (int depth = 1; depth <= path.size(); ++depth) {
            QAction *item = menuItem(path.mid(0, depth));
            const QString where = path.mid(0, depth).join(QStringLiteral(" / "));
            QVERIFY2(item, qPrintable("no menu item " + where));
            QVERIFY2(item->isVisible() && item->isEnabled(),
                     qPrintable(QStringLiteral("menu item not usable: %1 (shown %2, enabled %3; operator %4)")
                                    .arg(where)
                                    .arg(item->isVisible())
                                    .arg(item->isEnabled())
                                    .arg(OperatorLogin)
                                    + " list " + UnitMenuTagList.left(40) + " dwsx " + GetSysParam(100, "dwsx")));
        }
        // Triggering a disabled action does nothing in Qt, so without the checks above a locked
        // menu would pass unnoticed here.
        menuItem(path)->trigger();
        settle();
    }();
    return !QTest::currentTestFailed();
}

QWidget *JourneyCase::activeForm() const
{
    if (!window_)
        return nullptr;
    // An MDI area reports no active subwindow while its main window is not active, as can happen
    // offscreen. The current subwindow is tried next, then the one activated last, which stands at
    // the end of the activation history.
    QMdiSubWindow *frame = window_->MdiArea->activeSubWindow();
    if (!frame)
        frame = window_->MdiArea->currentSubWindow();
    if (!frame) {
        const QList<QMdiSubWindow *> frames = window_->MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        frame = frames.isEmpty() ? nullptr : frames.last();
    }
    return frame ? frame->widget() : nullptr;
}

QWidget *JourneyCase::openForm(const char *className) const
{
    if (!window_)
        return nullptr;
    // inherits() compares class names along the inheritance chain, so a form is found without its
    // header and a derived class matches as well.
    for (QMdiSubWindow *frame : window_->MdiArea->subWindowList())
        if (frame->widget() && frame->widget()->inherits(className))
            return frame->widget();
    return nullptr;
}

void JourneyCase::closeForms()
{
    if (!window_)
        return;
    // A form that refuses its close event stays open, so a caller relying on an empty area has to
    // check for that.
    window_->MdiArea->closeAllSubWindows();
    settle();
}

void JourneyCase::saveScreenshot(const QString &name) const
{
    // For a person to look at, never compared.
    const QString folder = qEnvironmentVariable("TAVIMO_BIN_DIR") + QStringLiteral("/../screenshots");
    // The conditions are evaluated from left to right: without the variable nothing is saved and
    // no folder is created.
    if (!window_ || qEnvironmentVariableIsEmpty("TAVIMO_BIN_DIR") || !QDir().mkpath(folder))
        return;
    window_->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The cell text must equal the wanted text after trimming; a part of it is not enough. The first
// matching row wins, whichever column it matches in, and -1 says that no row shows the text.
int JourneyCase::rowShowing(QAbstractItemView *view, const QString &text)
{
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString().trimmed() == text)
                return r;
    return -1;
}

void JourneyCase::doubleClickRow(QAbstractItemView *view, int row, int column)
{
    if (auto *table = qobject_cast<QTableView *>(view)) {
        // a column the user cannot see cannot be clicked: the first one shown
        if (table->isColumnHidden(column) || table->columnWidth(column) < 4)
            for (int c = 0; c < table->model()->columnCount(); ++c)
                if (!table->isColumnHidden(c) && table->columnWidth(c) >= 4) {
                    column = c;
                    break;
                }
    }
    const QModelIndex index = view->model()->index(row, column);
    // Scrolling comes before the position is taken, because the rectangle of a row outside the
    // visible part would put the click beside the viewport.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Arms a watcher and returns at once. The timer also runs inside the event loops of modal dialogs,
// so it can act while the code that opened the dialog is still blocked.
void JourneyCase::whenShown(std::function<QWidget *()> get, std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, get, act, started] {
        QWidget *w = get();
        if (!w || !w->isVisible()) {
            // Gives up without a failure after 180000 ms, three minutes. The caller therefore has
            // to check a flag set by act to learn whether it ran.
            if (started->elapsed() > 180000) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        // The timer is stopped before act runs: act often opens further dialogs with event loops
        // of their own, where a timer still running would fire again and act twice.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

// Arms a mouse pick for the next list that get returns and that is waiting for a choice. The
// returned flag turns true only when a row was chosen, so it is to be checked after the action
// that opens the list. An empty text takes the first row.
std::shared_ptr<bool> JourneyCase::pickWhenListed(std::function<TPopupListBase *()> get, const QString &text)
{
    auto done = std::make_shared<bool>(false);
    whenShown([get]() -> QWidget * {
        TPopupListBase *list = get();
        return list && list->Waiting() ? list : nullptr;
    }, [text, done](QWidget *w) {
        auto *list = static_cast<TPopupListBase *>(w);
        const int row = text.isEmpty() ? 0 : rowShowing(list->Grid(), text);
        // An empty text yields row 0 even for an empty list, hence the separate look at the row
        // count. Escape closes the list, so the code waiting for a choice can go on and the flag
        // stays false.
        if (row < 0 || list->Model()->rowCount() == 0) {
            QTest::keyClick(list->Grid(), Qt::Key_Escape);
            return;
        }
        *done = true;
        doubleClickRow(list->Grid(), row, 0);
    });
    return done;
}

// Does the same as pickWhenListed by keyboard alone, which also proves that the list can be used
// without a mouse.
std::shared_ptr<bool> JourneyCase::takeWhenListed(std::function<TPopupListBase *()> get, const QString &text)
{
    auto done = std::make_shared<bool>(false);
    whenShown([get]() -> QWidget * {
        TPopupListBase *list = get();
        return list && list->Waiting() ? list : nullptr;
    }, [text, done](QWidget *w) {
        auto *list = static_cast<TPopupListBase *>(w);
        QAbstractItemView *rows = list->Grid();
        // The keys go to whichever widget has the focus, so they would land elsewhere if the rows
        // did not get it. After two seconds without focus the list is cancelled and the warning
        // names the widget that has it.
        if (!QTest::qWaitFor([rows] { return QApplication::focusWidget() == rows; }, 2000)) {
            qWarning() << "the pick list opened without the focus in its rows; the focus is on"
                       << QApplication::focusWidget();
            list->Cancel();
            return;
        }
        const int target = text.isEmpty() ? 0 : rowShowing(rows, text);
        if (target < 0 || list->Model()->rowCount() == 0) {
            pressKey(Qt::Key_Escape);
            return;
        }
        // Goes towards the target one row per key: from row 0 to row 3 takes three times Down. The
        // row count limits the steps, so a list that ignores the keys cannot keep the loop
        // running.
        for (int i = 0; i < list->Model()->rowCount() && rows->currentIndex().row() != target; ++i)
            pressKey(rows->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        // Return is pressed on the target row only; if the cursor ended elsewhere, the list is
        // left without a choice.
        if (rows->currentIndex().row() != target) {
            pressKey(Qt::Key_Escape);
            return;
        }
        *done = true;
        pressKey(Qt::Key_Return);
    });
    return done;
}

// pressKey and tabTo send to the focused widget, and the application has one only while a window
// of it is active, so this belongs before keyboard steps in the main window.
void JourneyCase::keysToMainWindow()
{
    QVERIFY(window_);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

bool JourneyCase::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    // The failed check leaves only the lambda, so the pointer is tested again before it is used.
    [focus] { QVERIFY2(focus, "no widget has the focus"); }();
    if (!focus)
        return false;
    QTest::keyClick(focus, key, modifiers);
    QCoreApplication::processEvents();
    return true;
}

bool JourneyCase::tabTo(QWidget *target)
{
    // Tab order is a circle, so a target outside it would never be reached; 60 steps end the
    // search. A lost focus ends it at once through pressKey.
    for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
        if (!pressKey(Qt::Key_Tab))
            return false;
    const bool reached = QApplication::focusWidget() == target;
    [reached, target] { QVERIFY2(reached, qPrintable("Tab never reached " + target->objectName())); }();
    return reached;
}

namespace {

// The cells of a view's rows, each row's joined by ",".
QStringList shownRows(const QAbstractItemModel *m)
{
    // A null model gives an empty list instead of a crash. Cells are joined without quoting, so a
    // figure such as "1,234.56" stays readable as one piece in the joined row.
    QStringList rows;
    for (int r = 0; m && r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char(','));
    }
    return rows;
}

QStringList footerTexts(const QTableWidget *footer)
{
    // A cell without an item adds an empty text, so the position in the list remains the column
    // number.
    QStringList totals;
    for (int c = 0; footer && c < footer->columnCount(); ++c)
        totals << (footer->item(0, c) ? footer->item(0, c)->text() : QString());
    return totals;
}

}  // namespace

// Opens the declaration page and copies its rows and footer into the two output lists. They are
// written after the checks and stay as they were when the page does not open.
bool JourneyCase::openDeclaration(QStringList &lines, QStringList &totals)
{
    if (!chooseMenu({QStringLiteral("申报管理"), QStringLiteral("综合申报")}))
        return false;
    settle();
    [&] {
        QVERIFY(activeFormAs<Tfrmsjsc>());
        QVERIFY2(Frmmainshen && Frmmainshen->isVisible(), "the declaration page is not shown");
        auto *sheet = child<QTableView>(Frmmainshen, "dbgrdhWare_BDC");
        auto *footer = child<QTableWidget>(Frmmainshen, "dbgrdhWare_BDCFooter");
        QVERIFY(sheet && footer);
        lines = shownRows(sheet->model());
        totals = footerTexts(footer);
    }();
    return !QTest::currentTestFailed();
}

QString JourneyCase::sendUpload()
{
    auto *window = activeFormAs<Tfrmsjsc>();
    if (!window) {
        [] { QFAIL("no upload window"); }();
        return QString();
    }
    // Armed before the click, because the upload asks for the identity in a modal dialog and the
    // click returns only after that.
    auto identified = identifyWhenAsked();
    click(window->btn2);  // 上传准备数据
    settle(20);
    // The progress text is read before the window is closed, since it belongs to that window. It
    // is returned even when the identity check failed, to help explain why.
    const QString progress = frmscmessage ? frmscmessage->Memo1->toPlainText() : QString();
    [&] { QVERIFY2(*identified, qPrintable(progress)); }();
    if (frmscmessage)
        frmscmessage->close();
    click(window->btn4);  // 退出
    settle();
    return progress;
}

bool JourneyCase::installReportTemplates()
{
    if (!QDir(ProgramDir).mkpath(QStringLiteral("qbrs")))
        return false;
    QDirIterator it(qEnvironmentVariable("TAVIMO_SOURCE_DIR") + QStringLiteral("/qbrs"), {QStringLiteral("*.qbr")});
    while (it.hasNext()) {
        it.next();
        // ProgramDir is joined without a separator and so must already end with one. Templates
        // already in place are kept, because QFile::copy refuses to overwrite.
        const QString target = ProgramDir + QStringLiteral("qbrs/") + it.fileName();
        if (!QFile::exists(target) && !QFile::copy(it.filePath(), target))
            return false;
    }
    // An empty or wrong source folder makes the loop do nothing without an error; looking for the
    // declaration's template turns that into a failure.
    return QFile::exists(ProgramDir + QStringLiteral("qbrs/综合申报打印表.qbr"));
}

// Finds the declaration whose lines show the figure, prints it into the PDF file and returns the
// text read back from it, or an empty string on failure.
QString JourneyCase::printDeclaration(const QString &figure, const QString &pdf)
{
    if (!chooseMenu({QStringLiteral("统计查询"), QStringLiteral("申报情况查询")}))
        return QString();
    QString text;
    [&] {
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmsbcx"));
        auto *tree = child<QTreeWidget>(form, "TreeView1");
        auto *grid = child<QTableView>(form, "dbgrdhWare_BDC");
        click(child<QPushButton>(form, "Button1"));  // 查询
        tree->expandAll();
        // A declaration is a node two levels below the root: a click shows its lines.
        QTreeWidgetItem *chosen = nullptr;
        QStringList seen;
        for (QTreeWidgetItemIterator it(tree); *it && !chosen; ++it) {
            // The root and its direct children are groups and have no lines of their own, so they
            // are skipped. Scrolling comes before the click, as the item has to be inside the
            // viewport.
            if (!(*it)->parent() || !(*it)->parent()->parent())
                continue;
            tree->scrollToItem(*it);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(*it).center());
            settle();
            const QString lines = shownRows(grid->model()).join(QLatin1Char('|'));
            seen << (*it)->text(0) + QStringLiteral(": ") + lines;
            // The figure may be written with or without thousands separators: "1,234.56" also
            // matches a grid that shows "1234.56". The first declaration that matches ends the
            // loop.
            if (lines.contains(figure) || lines.contains(QString(figure).remove(QLatin1Char(','))))
                chosen = *it;
        }
        QVERIFY2(chosen, qPrintable(figure + " in no declaration: " + seen.join(QStringLiteral(" / "))));
        // The output is sent to the file before the print button is pressed and reset afterwards,
        // so later printing does not overwrite it.
        reportoutput::setPdfFile(pdf);
        const int from = boxes_->shown().size();
        click(child<QPushButton>(form, "Button2"));  // 打印
        Tfrmdjbbcx *printed = frmdjbbcx;  // the viewer is a window of its own
        QVERIFY2(printed, qPrintable(lastBoxes(from)));
        auto *toolbar = printed->findChild<QToolBar *>(QStringLiteral("viewerToolbar"));
        QVERIFY(toolbar);
        QAction *print = nullptr;
        // The button is found through its action's text and then clicked with the mouse, so the
        // toolbar's real wiring is tested and not just the action.
        for (QAction *a : toolbar->actions())
            if (a->text() == QStringLiteral("打印"))
                print = a;
        QVERIFY(print);
        QTest::mouseClick(toolbar->widgetForAction(print), Qt::LeftButton);
        settle();
        reportoutput::setPdfFile(QString());
        text = PdfText(pdf);
        QVERIFY2(!text.isEmpty(), qPrintable("nothing printed " + lastBoxes(from)));
        printed->close();
        settle();
        click(child<QPushButton>(form, "Button3"));  // 退出
    }();
    return QTest::currentTestFailed() ? QString() : text;
}

// Checks a declaration from page to database: the expected figures are shown, the one not yet due
// is absent, the upload reports both of its stages as finished, and the stored rows give the
// expected sum and invoice numbers.
void JourneyCase::declaresTheHistory(const QStringList &figures, const QString &notYet, const QString &levyDue,
                                     const QString &invoices, const QString &shot)
{
    QStringList lines, totals;
    QVERIFY(openDeclaration(lines, totals));
    const QString shown = lines.join(QStringLiteral(" | "));
    qInfo().noquote() << "declaration page:" << shown << "footer" << totals.join(QLatin1Char('|'));
    for (const QString &figure : figures)
        QVERIFY2(shown.contains(figure), qPrintable(figure + " not on the page: " + shown));
    QVERIFY2(!shown.contains(notYet), qPrintable(shown));
    saveScreenshot(shot);
    const QString progress = sendUpload();
    QVERIFY2(progress.contains(QStringLiteral("综合申报信息数据准备完成！"))
                 && progress.contains(QStringLiteral("数据上传完成！")),
             qPrintable(progress));
    // Both results are compared as text as the database returns them, so the expected sum has to
    // be written with the same number of decimals.
    QCOMPARE(db_->value("select sum(YZSJ) from ZS_BDC_FXMNSMX where CZRQ_ZS is not null and BLBJ = 0"), levyDue);
    QCOMPARE(db_->value("select group_concat(distinct FPHM) from ZS_BDC_YYS_FB where FPHM <> 0"), invoices);
}

void JourneyCase::printedDeclarationShows(const QString &unitName, const QStringList &figures, const QString &pdf)
{
    // The first figure also selects the declaration to print, so it should be one that occurs in
    // the wanted declaration and in no earlier one.
    const QString text = printDeclaration(figures.value(0), pdf);
    QVERIFY(!text.isEmpty());
    QVERIFY2(text.contains(unitName), qPrintable(text));
    for (const QString &figure : figures)
        QVERIFY2(text.contains(figure) || text.contains(QString(figure).remove(QLatin1Char(','))),
                 qPrintable(figure + " not printed in:\n" + text));
    qInfo().noquote() << "declaration printed:" << text.simplified().left(600);
}

// Reads the simulator's state file, one JSON object per line, and keeps the lines that carry a
// record. An empty enterprise takes the records of all; a file that cannot be opened gives an
// empty list.
QStringList JourneyCase::simRecords(const QString &enterprise) const
{
    QStringList records;
    QFile state(stateFile());
    if (!state.open(QIODevice::ReadOnly))
        return records;
    while (!state.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(state.readLine()).object();
        if (!line.contains(QStringLiteral("record")))
            continue;
        if (!enterprise.isEmpty() && line.value(QStringLiteral("enterprise")).toString() != enterprise)
            continue;
        records.append(line.value(QStringLiteral("record")).toString());
    }
    return records;
}

QString JourneyCase::simCode(const QString &enterprise, const QString &which) const
{
    QString code;
    QFile state(stateFile());
    if (!state.open(QIODevice::ReadOnly))
        return code;
    while (!state.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(state.readLine()).object();
        // A later line replaces an earlier one: if the file holds CODE-1 and then CODE-2 for the
        // enterprise, CODE-2 is returned.
        if (line.value(QStringLiteral("enterprise")).toString() == enterprise && line.contains(which))
            code = line.value(which).toString();
    }
    return code;
}

std::shared_ptr<bool> JourneyCase::identifyWhenAsked()
{
    return whenModal<QDialog>([this](QDialog *dialog) {
        // A different dialog is rejected, so the program is not left blocked in a dialog that
        // nobody answers.
        if (!dialog->inherits("TfrmXXJH")) {
            dialog->reject();
            return;
        }
        replaceText(child<QLineEdit>(dialog, "edtID"), account_);
        replaceText(child<QLineEdit>(dialog, "edtPsswrd"), QStringLiteral("demo"));
        QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    });
}

// Runs an upload from the given menu and returns the progress lines without empty ones; the list
// is empty when an early step failed. The window stays open, so the caller closes it after its
// checks.
QStringList JourneyCase::uploadThroughWindow(const QStringList &menuPath, const std::function<void(QWidget *)> &prepare)
{
    QStringList lines;
    if (!chooseMenu(menuPath))
        return lines;
    [&] {
        QWidget *form = activeForm();
        QVERIFY(form && form->inherits("Tfrmsjsc"));
        if (prepare)
            prepare(form);
        // prepare can record failures of its own, and these do not leave this lambda by
        // themselves; without the check the upload would start on a wrong setup.
        if (QTest::currentTestFailed())
            return;
        const int from = boxes_->shown().size();
        auto identified = identifyWhenAsked();
        click(child<QPushButton>(form, "btn2"));  // 上传准备数据
        settle(20);
        QVERIFY2(*identified, qPrintable(lastBoxes(from)));
        QVERIFY(frmscmessage);
        lines = frmscmessage->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }();
    return lines;
}

QStringList JourneyCase::downloadThroughWindow()
{
    auto log = std::make_shared<QStringList>();
    auto succeeded = std::make_shared<bool>(false);
    const int from = boxes_->shown().size();
    // The whole download happens inside this watcher, because the menu call below opens a modal
    // window and returns only once it is closed. The results go into shared pointers so that they
    // remain after the window is gone.
    auto shown = whenModal<TFrmsjxzmsg>([this, log, succeeded](TFrmsjxzmsg *window) {
        // A second watcher waits for the identity dialog that the download opens on top of its
        // window.
        auto identified = identifyWhenAsked();
        QTest::mouseClick(window->btnxz, Qt::LeftButton);  // 下载
        settle();
        *succeeded = *identified && window->DownloadSucceeded;
        *log = window->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        window->close();
    });
    if (!chooseMenu({QStringLiteral("申报管理"), QStringLiteral("信息下载")}))
        return *log;
    settle(20);
    [&] {
        QVERIFY2(*shown, qPrintable("the download window did not open " + lastBoxes(from)));
        QVERIFY2(*succeeded, qPrintable(log->join(QLatin1Char('|')) + " " + lastBoxes(from)));
        // The global has to be null again, which shows that the closed window was really freed.
        QVERIFY(!Frmsjxzmsg);
    }();
    return *log;
}

void JourneyCase::downloadChangesNothing(const std::function<QStringList()> &holding)
{
    const QStringList held = holding();
    // Something must be held beforehand; comparing two empty lists would prove nothing about the
    // download.
    QVERIFY(!held.isEmpty());
    const QStringList log = downloadThroughWindow();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(holding(), held);
    qInfo().noquote() << "download after the upload:" << log.filter(QStringLiteral("开始下载")).join(QStringLiteral(" | "));
}

// Compares the control code stored in the program's settings with the latest one the bureau gave
// the enterprise. Empty and "0" are refused first, so two missing codes cannot pass as equal.
void JourneyCase::controlCodeIsTheBureaus(const QString &enterprise)
{
    const QString code = db_->value(QStringLiteral("select BLZ from bm_xtqxkz where MKBM=700 and BLBM='dbz_czrq'"));
    QVERIFY2(!code.isEmpty() && code != QStringLiteral("0"), qPrintable(code));
    QCOMPARE(code, simCode(enterprise));
}

void JourneyCase::uploadWentThrough(const QStringList &lines, const QString &closingLine, const QString &enterprise)
{
    // On a string list contains() needs a whole line to match, while filter() also finds part of
    // one. The two success lines must therefore appear exactly, and the unwanted word may not
    // occur even inside a longer line.
    QVERIFY2(lines.contains(QStringLiteral("取服务器上传权限成功！")), qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY2(lines.filter(QStringLiteral("单边帐")).isEmpty(), qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY2(lines.contains(closingLine), qPrintable(lines.join(QLatin1Char('|'))));
    controlCodeIsTheBureaus(enterprise);
}

void JourneyCase::invoiceUploadGoesThrough(const QString &number, const QString &enterprise)
{
    // Only records added by this upload are searched: with 12 before and 15 after, mid(12) leaves
    // the last three. An invoice number sent earlier thus cannot satisfy the check.
    const int before = simRecords().size();
    const QStringList lines = uploadThroughWindow({QStringLiteral("申报管理"), QStringLiteral("登记信息申报")});
    uploadWentThrough(lines, QStringLiteral("---------登记信息上传完成---------"), enterprise);
    QVERIFY(simRecords().mid(before).join(QLatin1Char('\n')).contains(number));
    QCOMPARE(db_->value("select CSBJ from FP_BDC_ZB where FPHM=" + number), QStringLiteral("0"));
    click(child<QPushButton>(activeForm(), "btn4"));
}

int JourneyCase::simRequests(const QString &transaction) const
{
    int n = 0;
    for (const QJsonObject &r : sim_.requests())
        if (r.value(QStringLiteral("transCode")).toString() == transaction)
            ++n;
    return n;
}

// Takes things down in the order of their dependence: the window first, then the form whose query
// uses the data module, then the data module and the simulator. The message script goes last, so
// that a box raised during the closing still meets it.
void JourneyCase::endJourney()
{
    if (window_) {
        // Switches off the question on leaving, since no answer is queued for it here.
        window_->AskOnClose = false;
        window_->close();
        settle();
        delete window_;
    }
    window_ = nullptr;
    delete frmaddqy_auot;  // holds a query on the data module's connection
    delete DM;
    settle();
    sim_.stop();
    delete boxes_;
    boxes_ = nullptr;
}

// Arms a watcher that picks the first print style whose name contains namePart and saves it. The
// choice is made with the Down key on the focused box, so the dialog sees the same changes as from
// a user.
std::shared_ptr<bool> JourneyCase::assignPrintStyleWhenAsked(const QString &namePart)
{
    return whenModal<QDialog>([namePart](QDialog *dialog) {
        if (!dialog->inherits("TfrmPZEdit"))
            return;
        settle();
        auto *styles = child<QComboBox>(dialog, "cbDYYS");
        int at = -1;
        for (int i = 0; i < styles->count() && at < 0; ++i)
            if (styles->itemText(i).contains(namePart))
                at = i;
        styles->setFocus();
        while (styles->currentIndex() < at)
            QTest::keyClick(styles, Qt::Key_Down);
        QTest::mouseClick(child<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
    });
}
