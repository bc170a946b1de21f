#include <QtTest>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>

#include "datamodule.h"
#include "dbstructure.h"
#include "editnames.h"
#include "formopeners.h"
#include "globals.h"
#include "menus.h"
#include "messages.h"
#include "programforms.h"
#include "sysparams.h"
#include "testdatabase.h"
#include "tfrmmain.h"

namespace {

// The screen of the run: 1280 x 800 (an office laptop) unless
// TAVIMO_TEST_SCREEN names another, such as 1024x768.
QSize screenOfTheRun()
{
    const QStringList size = qEnvironmentVariable("TAVIMO_TEST_SCREEN", QStringLiteral("1280x800")).split(QLatin1Char('x'));
    return QSize(size.value(0).toInt(), size.value(1).toInt());
}

// The kinds of unit, each with its role setting and the menu it sees.
struct UnitKindRow {
    const char *name;
    const char *dwsx;
};
const UnitKindRow kUnitKinds[] = {
    {"real estate", "01000"}, {"construction", "00010"}, {"agent", "10000"}, {"insurer", "0000001"}};

// Menu items that open no window of the program: the way out, the database
// reconnection, the help documents and the bureau's web site (the desktop
// opens those).
const char *const kNoWindow[] = {"E2", "N95", "mmHelp", "N57", "N59", "N67", "N69", "N98"};

// The line grids of the forms that must show a useful number of lines.
struct LineGrid {
    const char *form, *grid;
};
const LineGrid kLineGrids[] = {
    {"TFrmkjfp_BDC", "dbgrdhWare_BDC"},   // a real-estate invoice's houses
    {"TFrmkjfp_JZY", "dgeWare_BDC"},      // a construction invoice's lines
    {"TfrmSPKJ_SPKJke", "dgeWare"},       // a receipt's tax lines
    {"TFrmmainshen", "dbgrdhWare_BDC"},   // the comprehensive declaration's sheet
};
constexpr int kLines = 5;

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString describe(const QWidget *w)
{
    QString text = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text += QLatin1String(" \"") + b->text() + QLatin1Char('"');
    else if (auto *l = qobject_cast<const QLabel *>(w))
        text += QLatin1String(" \"") + l->text().left(20) + QLatin1Char('"');
    return text;
}

// The part of w that shows through its ancestors up to top, in top's
// coordinates (a frame, a scroll area or the work space cut it down).
QRect shownPart(const QWidget *w, const QWidget *top)
{
    QRect r = w->rect();
    const QWidget *c = w;
    while (c != top && c->parentWidget()) {
        r.translate(c->pos());
        c = c->parentWidget();
        r &= c->rect();
    }
    return r;
}

// What a user must see of a form: its buttons, grids (footers among them),
// labels with a text and edits; parts of a grid, a combo box or a scroll
// bar are the control's own.
bool mustShow(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QTabBar *>(p)
            || qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QScrollBar *>(p))
            return false;
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractItemView *>(w)
        || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QTextEdit *>(w);
}

// A read-only text box that only reports (a log, an explanation).
bool isDisplay(const QWidget *w)
{
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(w))
        return memo->isReadOnly();
    if (auto *memo = qobject_cast<const QTextEdit *>(w))
        return memo->isReadOnly();
    return false;
}

int editsIn(const QWidget *group)
{
    const QList<QWidget *> all = group->findChildren<QWidget *>();
    return int(std::count_if(all.cbegin(), all.cend(), [](const QWidget *w) { return IsEdit(w) && !w->isHidden(); }));
}

// The lines a grid shows at once.
int shownLines(const QAbstractItemView *grid)
{
    int line = grid->sizeHintForRow(0);
    if (auto *table = qobject_cast<const QTableView *>(grid))
        line = table->verticalHeader()->defaultSectionSize();
    return line > 0 ? grid->viewport()->height() / line : 0;
}

}  // namespace

// Every window of the main menu, for each kind of unit, opened by its menu
// item in the main window as it opens on the screen of the run (1280 x 800,
// or 1024 x 768 in the second run): the window fits the work space (a
// dialog the screen), every button, grid, footer, label and edit of it lies
// wholly in view without scrolling on each of its pages, the line grids of
// invoices, receipts and the declaration show at least five lines, and each
// edit carries the name of its label for assistive technology.
class TestScreenFit : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    TfrmMain *window_ = nullptr;

    // The menu of a unit kind, every item of it usable.
    void becomeKind(const QString &dwsx)
    {
        QVERIFY(SetSysParam("100", "dwsx", dwsx));
        QVERIFY(ApplyUnitRoleMenus(window_->MainMenu1));
        for (QAction *item : AllMenuItems(window_->MainMenu1))
            item->setEnabled(true);
    }

    // The problems a user meets with window w, whose visible area is area
    // (in top's coordinates).
    QStringList problems(QWidget *w, QWidget *top, const QRect &area, const QString &page)
    {
        QStringList out;
        const QString where = page.isEmpty() ? QString() : QStringLiteral(" (page %1)").arg(page);
        if (w->width() < w->minimumSizeHint().width() || w->height() < w->minimumSizeHint().height())
            out << QStringLiteral("the window is %1x%2 but its layout needs %3x%4%5")
                       .arg(w->width()).arg(w->height())
                       .arg(w->minimumSizeHint().width()).arg(w->minimumSizeHint().height()).arg(where);
        for (QWidget *c : w->findChildren<QWidget *>()) {
            if (!c->isVisible() || !mustShow(c))
                continue;
            const QRect shown = shownPart(c, top);
            const QRect whole(c->mapTo(top, QPoint(0, 0)), c->size());
            if (shown != whole || !area.contains(whole))
                out << QStringLiteral("%1 is not wholly in view: %2,%3 %4x%5 of %6x%7 at %8,%9 in %10x%11%12")
                           .arg(describe(c)).arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                           .arg(whole.width()).arg(whole.height()).arg(whole.x()).arg(whole.y())
                           .arg(area.width()).arg(area.height()).arg(where);
            if (IsEdit(c) && !isDisplay(c)) {
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
                const QString name = a ? a->text(QAccessible::Name) : QString();
                // a group box's title names the one edit inside it, never several
                auto *group = qobject_cast<QGroupBox *>(c->parentWidget());
                const bool sharedTitle = group && name == group->title() && editsIn(group) > 1;
                if (name.trimmed().isEmpty() || sharedTitle)
                    out << QStringLiteral("%1 has no name of its own for assistive technology (\"%2\")%3")
                               .arg(describe(c), name, where);
            }
        }
        QList<QWidget *> forms = w->findChildren<QWidget *>();
        forms << w;
        for (QWidget *form : std::as_const(forms)) {
            for (const LineGrid &g : kLineGrids) {
                if (!form->inherits(g.form))
                    continue;
                auto *grid = form->findChild<QAbstractItemView *>(QLatin1String(g.grid));
                if (grid && grid->isVisible() && shownLines(grid) < kLines)
                    out << QStringLiteral("%1 of %2 shows %3 lines at once%4")
                               .arg(QLatin1String(g.grid), QLatin1String(g.form)).arg(shownLines(grid)).arg(where);
            }
        }
        return out;
    }

    // The problems on every page of the window: each tab of its page
    // controls chosen as a user chooses it, with a click on the tab.
    QStringList problemsOnEveryPage(QWidget *w, QWidget *top, const QRect &area)
    {
        QStringList out = problems(w, top, area, QString());
        for (QTabWidget *pages : w->findChildren<QTabWidget *>()) {
            if (!pages->isVisible())
                continue;
            QTabBar *bar = pages->tabBar();
            const int first = pages->currentIndex();
            for (int i = 0; i < pages->count(); ++i) {
                if (i == first || !bar->isTabVisible(i) || !bar->isTabEnabled(i))
                    continue;
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                settle();
                if (pages->currentIndex() != i) {
                    out << QStringLiteral("page %1 of %2 is not reached by a click").arg(pages->tabText(i), pages->objectName());
                    continue;
                }
                out << problems(w, top, area, pages->tabText(i));
            }
            if (first >= 0 && pages->currentIndex() != first) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(first).center());
                settle();
            }
        }
        out.removeDuplicates();
        return out;
    }

    // A window outside the work space (a dialog): within the screen's
    // available area.
    QStringList windowProblems(QWidget *w)
    {
        const QRect desk = w->screen()->availableGeometry();
        QStringList out;
        const QRect frame = w->frameGeometry();
        if (!desk.contains(frame))
            out << QStringLiteral("%1 lies beyond the screen: %2,%3 %4x%5 on %6x%7")
                       .arg(describe(w)).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                       .arg(desk.width()).arg(desk.height());
        out << problemsOnEveryPage(w, w, w->rect());
        return out;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->size(), screenOfTheRun());
        InitProgramDir(programDir_.path());
        ConfigSection = QStringLiteral("DATEBASE_1");
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
        // The lists of the roles come with the unit's settings; the structure
        // check at start writes them anew.
        for (const char *key : {"bdkzkqx", "jzyzkqx", "dzqx", "bdcjzyzkqx"})
            QVERIFY(SetSysParam("100", key, "0"));
        ui::ScriptedMessages boxes;
        QVERIFY(CheckDatabaseStructure());
        QVERIFY(SetSysParam("100", "bdwdsbm", "44010001"));
        QVERIFY(SetSysParam("100", "dwsx", "01000"));
        // the collector's list as the bureau sends it
        QVERIFY(SetSysParam("100", "cqsqx",
                            ",0,1000,1100,1200,1300,1400,1500,7000,7110,7120,7130,8000,8100,8110,8130,8140,8150,8160,"
                            "8170,8180,8190,8114,8111,8112,8113,8200,8210,8220,8300,8400,8500,9000,9100,9200,10000,"
                            "10100,"));
        // Issuing is open, whatever the day.
        for (const char *kind : {"bdcyxzk", "bdcyxdk", "jzyyxzk", "jzyyxdk"})
            for (const char *bound : {"qssj", "zzsj"})
                QVERIFY(SetSysParam("400", QString::fromLatin1(kind) + QLatin1String(bound), "99991231"));
        db_->exec("set names gbk;"
                  "insert into BDC_SWDJZB(QYNM,NSRSBH,QYID,QYMC,MZHBJ) values "
                  "('Q1','N1','ID1','演示市示范区样板房地产开发有限责任公司',5);"
                  "insert into BM_CZY(CZYID,PWD,CZYNAME,CZYDLM,QYBJ) values ('101','x','张三','op1',1);");
        OperatorLogin = QStringLiteral("op1");
        OperatorId = QStringLiteral("101");
        OperatorName = QStringLiteral("张三");

        RegisterProgramForms();
        // The exchange lock is another test's subject: here it is always granted.
        RegisteredExchangeServices().AcquireOperatingRight = [] { return true; };

        // The main window as the program opens it: maximised on the screen.
        window_ = new TfrmMain;
        window_->AskOnClose = false;
        window_->show();
        settle();
        QVERIFY(window_->isMaximized());
        QCOMPARE(window_->frameGeometry().size(), window_->screen()->availableGeometry().size());
        QVERIFY(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
    }

    void cleanupTestCase()
    {
        if (window_)
            window_->close();
        settle();
        dm_.reset();
    }

    void windowsFitTheScreen_data()
    {
        QTest::addColumn<QString>("dwsx");
        QTest::addColumn<QString>("item");
        // On a smaller screen the window is maximised (see initTestCase);
        // the forms are laid out for 1024 x 768 and more.
        if (screenOfTheRun().width() < 1024 || screenOfTheRun().height() < 768)
            QSKIP("the forms need a screen of 1024 x 768 or more");
        for (const UnitKindRow &kind : kUnitKinds) {
            becomeKind(QString::fromLatin1(kind.dwsx));
            for (QAction *item : AllMenuItems(window_->MainMenu1)) {
                if (item->menu() || item->isSeparator() || !item->isVisible())
                    continue;
                bool shown = true;  // its menus too
                for (QObject *o = item->parent(); o; o = o->parent())
                    if (auto *menu = qobject_cast<QMenu *>(o))
                        shown = shown && menu->menuAction()->isVisible();
                if (!shown || std::any_of(std::begin(kNoWindow), std::end(kNoWindow), [item](const char *name) {
                        return item->objectName() == QLatin1String(name);
                    }))
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3")
                                             .arg(QLatin1String(kind.name), item->objectName(),
                                                  item->text().remove(QLatin1Char('&')))))
                    << QString::fromLatin1(kind.dwsx) << item->objectName();
            }
        }
    }

    void windowsFitTheScreen()
    {
        QFETCH(QString, dwsx);
        QFETCH(QString, item);
        becomeKind(dwsx);
        QVERIFY(window_->MdiArea->subWindowList().isEmpty());

        ui::ScriptedMessages boxes;
        bool closing = false;
        // Leaving a window: its exit question is answered Yes, anything else it asks No.
        boxes.onShow([&](const ui::Message &m) {
            if (closing && ui::isQuestion(m))
                boxes.answer(m.text.contains(QStringLiteral("退出")) ? ui::Answer::Yes : ui::declineAnswer(m.buttons));
        });

        // A dialog the item shows modally is looked at while it waits, then closed.
        QStringList found;
        QList<QWidget *> seen;
        QTimer modal;
        modal.setInterval(10);
        connect(&modal, &QTimer::timeout, this, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || seen.contains(w) || !w->isVisible())
                return;
            seen << w;
            settle();
            found << windowProblems(w);
            closing = true;
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
            closing = false;
        });
        modal.start();
        QAction *action = window_->MenuItem(item);
        QVERIFY(action);
        action->trigger();
        settle();
        modal.stop();

        // The forms in the work space, and windows of their own beside the main window.
        const QList<QMdiSubWindow *> frames = window_->MdiArea->subWindowList();
        QWidget *viewport = window_->MdiArea->viewport();
        for (QMdiSubWindow *frame : frames) {
            if (!frame->isVisible())
                continue;
            if (!viewport->rect().contains(frame->geometry()))
                found << QStringLiteral("the frame %1,%2 %3x%4 lies beyond the work space of %5x%6")
                             .arg(frame->x()).arg(frame->y()).arg(frame->width()).arg(frame->height())
                             .arg(viewport->width()).arg(viewport->height());
            found << problemsOnEveryPage(frame->widget(), viewport, viewport->rect());
        }
        QList<QWidget *> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window_ && w->isVisible() && w->isWindow() && !seen.contains(w) && !qobject_cast<QMenu *>(w))
                windows << w;
        for (QWidget *w : windows)
            found << windowProblems(w);
        if (frames.isEmpty() && windows.isEmpty() && seen.isEmpty())
            found << QStringLiteral("no window opened: ") + boxes.texts().join(QLatin1Char('|'));
        saveScreenshot(QString::fromUtf8(QTest::currentDataTag()));

        closing = true;
        window_->MdiArea->closeAllSubWindows();
        for (QWidget *w : windows)
            w->close();
        settle();
        closing = false;
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY2(window_->MdiArea->subWindowList().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }

private:
    void saveScreenshot(const QString &name)
    {
        // For a person to look at, never compared: build/screenshots/fit-<screen>/.
        const QSize screen = screenOfTheRun();
        const QString folder = qEnvironmentVariable("TAVIMO_BIN_DIR")
            + QStringLiteral("/../screenshots/fit-%1x%2").arg(screen.width()).arg(screen.height());
        if (qEnvironmentVariableIsEmpty("TAVIMO_BIN_DIR") || !QDir().mkpath(folder))
            return;
        QString file = name;
        file.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('/'));
        window_->grab().save(QDir(folder).filePath(file + QStringLiteral(".png")));
    }
};

// The program runs on a screen of the chosen size: the offscreen platform
// takes its screens from a file.
int main(int argc, char **argv)
{
    const QSize screen = screenOfTheRun();
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/tavimo-screen-XXXXXX.json"));
    if (!config.open())
        return 1;
    config.write(QStringLiteral("{\"screens\": [{\"name\": \"office\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                                "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                     .arg(screen.width())
                     .arg(screen.height())
                     .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    TestScreenFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
