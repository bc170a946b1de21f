/*
 * Runs the start-up routines in-process with real windows and a real database, then checks the
 * result, the globals, the message texts, the marker file and the counters left behind. The
 * windows are modal and block the caller, so a test first arranges its reaction with whenShown and
 * only then calls RunStartup or RunStartupGuarded; a polling timer carries the reaction out from
 * inside the running event loop. init() resets the globals and writes a one-unit config.ini, and
 * cleanup() removes leftover timers and DM, so one test's state does not reach the next.
 */
#include <functional>

#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "datamodule.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "startup.h"
#include "systemsettings.h"
#include "testdatabase.h"
#include "tfrmlogin.h"
#include "tfrmsplash.h"
#include "tfrmxzdw.h"

namespace {
// Raised by the handler that initTestCase installs, so a termination request becomes a number a
// test can compare.
int terminations = 0;
void countTermination() { ++terminations; }

// Watchers still waiting when a test ends (their window never came) are
// stopped by cleanup().
QObject watchers;

// Acts on a modal window once it is shown (polling, since start-up runs event
// loops of its own before the window exists).
void whenShown(std::function<QWidget *()> window, std::function<void()> act)
{
    // Being a child of watchers is what lets cleanup() find a timer that never fired its action.
    auto *timer = new QTimer(&watchers);
    QObject::connect(timer, &QTimer::timeout, [timer, window, act] {
        // Asks for the window anew at each tick: the global pointer is usually still null when the
        // watcher is set up, and a copy taken then would stay null.
        QWidget *w = window();
        if (w && w->isVisible()) {
            // Stopped before act() runs, because act may enter another event loop and a live timer
            // would trigger it a second time. deleteLater is needed since the timer is still
            // emitting its own signal here.
            timer->stop();
            timer->deleteLater();
            act();
        }
    });
    timer->start(10);
}
}  // namespace

// The road from the start fields to the main window.
class TestStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    QTemporaryDir programDir_;
    QTemporaryDir registryDir_;
    // Counts calls of the createMainWindow hook, which stands in for building the window.
    int mainWindows_ = 0;
    StartupHooks hooks_;

    // Joined without a separator, so ProgramDir has to end with one. init() deletes the file;
    // where a test does not write it itself, finding it afterwards shows that this run made it.
    QString marker() { return ProgramDir + "tavimo.log"; }
    // Units are numbered from 1, and so is testUnit: three names with testUnit 2 give COUNT=3 and
    // sections DATEBASE_1 to DATEBASE_3, of which only DATEBASE_2 leads to the test database.
    void writeUnits(const QStringList &names, int testUnit)
    {
        // Starting from no file keeps sections of a longer earlier list from surviving, for
        // example units 2 and 3 after a test with three.
        QFile::remove(ProgramDir + "config.ini");
        TIniFile ini(ProgramDir + "config.ini");
        ini.WriteInteger("SERVER_COUNT", "COUNT", int(names.size()));
        for (int n = 1; n <= names.size(); ++n) {
            const QString section = QString("DATEBASE_%1").arg(n);
            // Here the unit's section name serves as the key, under the common section
            // DATABASE_DWMC.
            ini.WriteString("DATABASE_DWMC", section, names.at(n - 1));
            // only the test unit names a server; the others point where nothing listens
            ini.WriteString(section, "IPAddress", n == testUnit ? TestDatabase::host() : "127.0.0.1");
            ini.WriteInteger(section, "DBPort", n == testUnit ? TestDatabase::port() : 1);
            ini.WriteString(section, "DBName", n == testUnit ? db_->name() : "nothing");
            ini.WriteString(section, "datasource", "BDCJZY_DataSousce_" + QString::number(n));
        }
        ini.WriteString("general", "autoUpgrade", "0");
    }
    // Only arms a watcher and returns at once; call it before RunStartup, which does not come back
    // until the login window is closed.
    void loginAsAdministrator()
    {
        whenShown([] { return frmLogin; },
                  [] {
                      frmLogin->Edit1->setText("admin");
                      frmLogin->Edit2->setText(AdminDefaultPassword());
                      frmLogin->BtnOkClick();
                  });
    }
    void cancelLogin()
    {
        whenShown([] { return frmLogin; }, [] { frmLogin->reject(); });
    }

private slots:
    void initTestCase()
    {
        SetTerminateHandler(countTermination);
        InitProgramDir(programDir_.path());
        qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toUtf8());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // The three values are dropped on purpose: the tests must get host, port and name from the
        // start fields or config.ini, not from globals filled here.
        QString host, name;
        int port = 0;
        db_->exportToProgram(host, port, name);  // the password setting
        hooks_.createMainWindow = [this] { ++mainWindows_; };
    }

    void init()
    {
        terminations = 0;
        mainWindows_ = 0;
        ConfigSection.clear();
        UnitName.clear();
        DbHost.clear();
        DbName.clear();
        DsnName.clear();
        // startFields expects this port where the field is missing or not a number.
        DbPort = 3306;
        OperatorId.clear();
        QFile::remove(marker());
        writeUnits({"示例单位"}, 1);
    }

    void cleanup()
    {
        // A forgotten watcher would act on a window of the next test. The one in
        // oneUnitNeedsNoChooser also refers to a local variable that is gone by now.
        qDeleteAll(watchers.findChildren<QTimer *>());
        // Deleting a null pointer does nothing, so tests that ended without a data module need no
        // special case.
        delete DM;
        // Processes events while waiting, which gives the splash the chance to go away before the
        // next test begins.
        QTRY_VERIFY(!frmSplash);
    }

    // The expected fields stand in the order ConfigSection, UnitName, DbHost, DbPort, DbName,
    // DsnName. The flag tells whether exactly six fields were found, not whether each is usable:
    // port 33x7 still counts as six and leaves 3306.
    void startFields_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("six");
        const QStringList six{"DATEBASE_2", "示例 单位", "10.1.1.1", "3307", "unitdb", "dsn"};
        QTest::newRow("one argument") << QStringList{"DATEBASE_2,示例 单位,10.1.1.1,3307,unitdb,dsn"} << six << true;
        // A blank in the unit name can break the start text into two arguments; joined again they
        // must give the same six fields.
        QTest::newRow("split in the unit name")
            << QStringList{"DATEBASE_2,示例", " 单位,10.1.1.1,3307,unitdb,dsn"} << six << true;
        // A wrong count is reported but does not discard the input: the first six of seven are
        // applied, and with five the last global stays empty. Without a comma nothing is taken,
        // not even the section.
        QTest::newRow("seven fields") << QStringList{"DATEBASE_2,示例 单位,10.1.1.1,3307,unitdb,dsn,x"} << six
                                      << false;
        QTest::newRow("five fields")
            << QStringList{"DATEBASE_2,示例 单位,10.1.1.1,3307,unitdb"}
            << QStringList{"DATEBASE_2", "示例 单位", "10.1.1.1", "3307", "unitdb", ""} << false;
        QTest::newRow("port not a number")
            << QStringList{"DATEBASE_2,示例 单位,10.1.1.1,33x7,unitdb,dsn"}
            << QStringList{"DATEBASE_2", "示例 单位", "10.1.1.1", "3306", "unitdb", "dsn"} << true;
        QTest::newRow("no separator") << QStringList{"DATEBASE_2"} << QStringList{"", "", "", "3306", "", ""} << false;
    }
    void startFields()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, fields);
        QFETCH(bool, six);
        ui::ScriptedMessages boxes;
        QCOMPARE(ApplyStartFields(SplitStartFields(arguments)), six);
        QCOMPARE(boxes.texts(), six ? QStringList{} : QStringList{"启动程序参数异常！"});
        const QStringList globals{ConfigSection, UnitName, DbHost, QString::number(DbPort), DbName, DsnName};
        QCOMPARE(globals, fields);
    }

    // A wrong number of fields is only a warning here: the box appears, yet the connection data is
    // used and start-up goes on to the main window.
    void sevenFieldsReachTheMainWindow()
    {
        ui::ScriptedMessages boxes;
        loginAsAdministrator();
        const QString fields = QString("DATEBASE_1,示例单位,%1,%2,%3,dsn1,x")
                                   .arg(TestDatabase::host()).arg(TestDatabase::port()).arg(db_->name());
        QCOMPARE(RunStartup({fields}, hooks_), StartupResult::MainWindow);
        QCOMPARE(boxes.texts(), QStringList{"启动程序参数异常！"});
        QCOMPARE(mainWindows_, 1);
        QCOMPARE(DbName, db_->name());
        QCOMPARE(DsnName, QString("dsn1"));
        QCOMPARE(UnitName, QString("示例单位"));
        QCOMPARE(OperatorLogin, QString("admin"));
        QVERIFY(DM && DM->mysqlsrvrSelect.Connected());
        QVERIFY(QFile::exists(marker()));
        QCOMPARE(terminations, 0);
    }

    void chooserOffersEveryUnit()
    {
        writeUnits({"一号单位", "二号单位", "三号单位"}, 2);
        ui::ScriptedMessages boxes;
        QStringList names, captions;
        QList<QRect> places;
        // The reaction may capture locals by reference because it runs inside RunStartup, while
        // this slot is still on the stack.
        whenShown([] { return Frmxzdw; },
                  [&] {
                      for (QToolButton *b : Frmxzdw->UnitButtons()) {
                          names << b->objectName();
                          captions << b->text();
                          places << b->geometry();
                      }
                      Frmxzdw->Button2->click();  // 退出
                  });
        QCOMPARE(RunStartup({}, hooks_), StartupResult::Ended);
        QCOMPARE(names, (QStringList{"DATEBASE_1", "DATEBASE_2", "DATEBASE_3"}));
        QCOMPARE(captions, (QStringList{"一号单位", "二号单位", "三号单位"}));
        // QRect::bottom() is top + height - 1, so a button at top 0 with height 40 has bottom 39
        // and the one directly below starts at 40.
        QCOMPARE(places.at(1).top(), places.at(0).bottom() + 1);
        QCOMPARE(places.at(2).left(), places.at(0).left());
        QCOMPARE(places.at(2).size(), places.at(0).size());
        // no connection was tried: it would have asked to configure one
        QCOMPARE(boxes.texts(), QStringList{"请运行tavimo.exe主程序"});
        QCOMPARE(mainWindows_, 0);
        QVERIFY(!DM);
        QVERIFY(!Frmxzdw);
        QVERIFY(QFile::exists(marker()));  // made by the splash before the choice
    }

    void chosenUnitAndCancelledLogin()
    {
        writeUnits({"一号单位", "二号单位", "三号单位"}, 2);
        ui::ScriptedMessages boxes;
        // Index 1 is the second unit, the only one with a reachable server, so start-up gets as
        // far as the login that the next watcher cancels.
        whenShown([] { return Frmxzdw; }, [] { Frmxzdw->UnitButtons().at(1)->click(); });
        cancelLogin();
        QCOMPARE(RunStartup({}, hooks_), StartupResult::Ended);
        QCOMPARE(ConfigSection, QString("DATEBASE_2"));
        QCOMPARE(UnitName, QString("二号单位"));
        QCOMPARE(DbName, db_->name());
        QCOMPARE(DsnName, QString("BDCJZY_DataSousce_2"));
        QCOMPARE(boxes.texts(), QStringList{"请运行tavimo.exe主程序"});
        QCOMPARE(mainWindows_, 0);
        QVERIFY(!DM);  // freed when the login was not accepted
        QVERIFY(QFile::exists(marker()));
    }

    void oneUnitNeedsNoChooser()
    {
        writeUnits({"示例单位"}, 1);
        // A marker with known content shows that start-up leaves an existing file as it is instead
        // of writing it anew.
        QFile existing(marker());
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
        existing.close();
        ui::ScriptedMessages boxes;
        bool chooserSeen = false;
        whenShown([] { return Frmxzdw; }, [&] { chooserSeen = true; });
        loginAsAdministrator();
        QCOMPARE(RunStartup({}, hooks_), StartupResult::MainWindow);
        QVERIFY(!chooserSeen);
        QCOMPARE(ConfigSection, QString("DATEBASE_1"));
        QCOMPARE(UnitName, QString("示例单位"));
        QCOMPARE(DbName, db_->name());
        QCOMPARE(mainWindows_, 1);
        QFile kept(marker());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }

    void failedInitialisationEnds()
    {
        ui::ScriptedMessages boxes;
        SetInitSystemHandler([] { return false; });
        bool loginSeen = false;
        // Login is not expected. Should it come up, rejecting it ends the run with a failed check
        // instead of waiting for a user.
        whenShown([] { return frmLogin; }, [&] { loginSeen = true; frmLogin->reject(); });
        QCOMPARE(RunStartup({}, hooks_), StartupResult::Ended);
        // Taken out again, or later tests would meet the failing handler too.
        SetInitSystemHandler(nullptr);
        // The first box belongs to a start without fields, the second to the failed step; the
        // order matters.
        QCOMPARE(boxes.texts(), (QStringList{"请运行tavimo.exe主程序", "系统初始化失败！"}));
        QVERIFY(!loginSeen);
        QVERIFY(!DM);
    }

    // An error nobody caught on the road: shown with its text, and start-up
    // ends as after a failed step instead of aborting the program.
    void errorDuringStartupIsReported()
    {
        ui::ScriptedMessages boxes;
        SetInitSystemHandler([]() -> bool { throw DbError(1146, "Table 'x.bm_xtqxkz' doesn't exist", "select 1"); });
        bool loginSeen = false;
        whenShown([] { return frmLogin; }, [&] { loginSeen = true; frmLogin->reject(); });
        // Has to be registered before the run. Qt Test also fails the slot if the announced
        // message never arrives, so this line checks the log output as well.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("uncaught error in start-up"));
        QCOMPARE(RunStartupGuarded({}, hooks_), StartupResult::Ended);
        SetInitSystemHandler(nullptr);
        QCOMPARE(boxes.texts().size(), 2);
        QVERIFY2(boxes.texts().last().startsWith("数据库发生错误\t(错误号：1146)"), qPrintable(boxes.texts().last()));
        QVERIFY(!loginSeen);
        QVERIFY(!DM);
        QCOMPARE(mainWindows_, 0);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
