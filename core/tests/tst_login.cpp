/*
 * Drives the login dialog against a real test database and checks three things after each step:
 * the message boxes it raised, the operator globals it set and the row it left in bm_czy. Each
 * test builds a dialog through login(), which already runs the constructor's database work, then
 * presses the buttons by calling their handlers. The globals, config.ini and the tables are shared
 * by all tests, so init() puts them back before each one. The same executable also serves as a
 * workstation: twoWorkstationsRace() starts it twice with a marker in the environment, and main()
 * then runs raceChild() instead of the tests.
 */
#include <iostream>
#include <string>

#include <QtTest>
#include <QLineEdit>
#include <QPushButton>

#include "datamodule.h"
#include "dbstructure.h"
#include "globals.h"
#include "inifile.h"
#include "login.h"
#include "messages.h"
#include "mysqlquery.h"
#include "passwords.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "testdatabase.h"
#include "tfrmlogin.h"
#include "upgrade.h"

namespace {
// Counts calls of the handler given to SetTerminateHandler. The handler returns, so the dialog
// code runs on after a termination and the test can still look at the dialog.
int terminations = 0;
void countTermination() { ++terminations; }

// The presence of this variable makes main() act as a child. Its value becomes the child's
// MachineAddress, and the parent reads it back from the process environment to learn which child
// won.
const char *kChildAddress = "TAVIMO_LOGIN_CHILD_ADDRESS";

// One workstation of the race: connects, fills the dialog, says "ready", waits
// for "go" on its input and presses OK. Exit code 0 when it was let in.
int raceChild()
{
    SetTerminateHandler(countTermination);
    // The child works in the parent's program directory and so reads the config.ini in which
    // init() set autoUpgrade to 0. Otherwise its constructor would raise the upgrade question.
    InitProgramDir(qEnvironmentVariable("TAVIMO_LOGIN_CHILD_DIR"));
    DbHost = TestDatabase::host();
    DbPort = TestDatabase::port();
    DbName = qEnvironmentVariable("TAVIMO_LOGIN_CHILD_DB");
    ui::ScriptedMessages boxes;
    TDM dm;
    TfrmLogin login;
    login.MachineAddress = qEnvironmentVariable(kChildAddress);
    login.Edit1->setText("racer");
    login.Edit2->setText("pw");
    // The endl matters: the parent blocks until it can read this line, and a plain newline written
    // to a pipe could stay in the stream's buffer.
    std::cout << "ready" << std::endl;
    std::string line;
    // Blocks until the parent writes a line. The text is not checked, and end of input also
    // releases the wait.
    std::getline(std::cin, line);
    login.BtnOkClick();
    return login.result() == QDialog::Accepted ? 0 : 1;
}
}  // namespace

// The login dialog: the built-in administrator, passwords, the failed-try
// lock-out, the clock check, one machine per operator, help and the upgrade offer.
class TestLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    // Declared after db_, so it is destroyed first and the test database outlives the data module
    // that uses it.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    QTemporaryDir registryDir_;

    // Returns the first field of the first row, read through the admin connection. An empty result
    // gives "<no row>", which keeps a missing row apart from an empty field. Queries on nullable
    // columns use ifnull, because concat with a NULL gives NULL as a whole.
    QString value(const QString &sql)
    {
        TMySQLQuery q(&db_->admin());
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<no row>") : q.Fields(0).AsString();
    }
    // The password is stored exactly as passed, so a caller chooses between plain text and
    // HashPassword(). A test that needs a real SQL NULL in IP sets it with its own update.
    void addOperator(const QString &id, const QString &login, const QString &pwd, const QString &ip = QString(),
                     int hdzt = 0)
    {
        TMySQLQuery q(&db_->admin());
        q.SetSQL("insert into bm_czy(CZYID,PWD,CZYNAME,CZYDLM,SXBJ,IP,HDZT,QYBJ) "
                 "values(:ID,:PWD,'操作员甲',:DLM,0,:IP,:HDZT,1)");
        q.SetParam("ID", id);
        q.SetParam("PWD", pwd);
        q.SetParam("DLM", login);
        q.SetParam("IP", ip);
        q.SetParam("HDZT", hdzt);
        q.ExecSQL();
    }
    // A null value removes the key, which is how a test gets the "missing key" case; an empty but
    // non-null string would be written.
    void writeConfig(const QString &key, const QString &value)
    {
        TIniFile ini(ProgramDir + "config.ini");
        if (value.isNull())
            ini.DeleteKey("general", key);
        else
            ini.WriteString("general", key, value);
    }
    // Moves the server's clock (as the login reads it) this many minutes away
    // from the workstation's.
    void shiftServerClock(int minutes)
    {
        // The timestamp variable belongs to one session, so it has to be set on the program's own
        // select connection; setting it on the admin connection would not reach the login.
        TMySQLQuery q(&DM->mysqlsrvrSelect);
        // Undoes an earlier shift first, so that now() gives the real server time and repeated
        // calls do not add up.
        q.SetSQL("set timestamp = default");
        q.ExecSQL();
        q.SetSQL("select now() as sj");
        q.Open();
        // Server time minus workstation time in seconds, positive when the server is ahead.
        const qint64 base = QDateTime::currentDateTime().secsTo(q.FieldByName("sj").AsDateTime());
        // sysdate() ignores the timestamp variable, so it still gives the real server time. With
        // the server 30 seconds ahead and minutes = 119, SECS is 7140 - 30 = 7110, which puts
        // now() 7140 seconds ahead of the workstation. From here on now() stands still in this
        // session, so OK should be pressed soon after.
        q.SetSQL("set timestamp = unix_timestamp(sysdate()) + :SECS");
        q.SetParam("SECS", qint64(minutes) * 60 - base);
        q.ExecSQL();
    }
    // Fills the dialog but neither shows it nor presses OK. The constructor already adds the
    // administrator and may ask about an upgrade, so a test that expects a question must create
    // its ScriptedMessages before calling this. Some tests call it for the constructor's effects
    // alone and drop the result.
    std::unique_ptr<TfrmLogin> login(const QString &name, const QString &password, const QString &address = "10.0.0.1")
    {
        auto dialog = std::make_unique<TfrmLogin>();
        dialog->MachineAddress = address;
        dialog->Edit1->setText(name);
        dialog->Edit2->setText(password);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        SetTerminateHandler(countTermination);
        InitProgramDir(programDir_.path());
        // Points the registry storage at a temporary directory before the data module and the
        // dialogs are created.
        qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toUtf8());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // Fills the connection globals. It has to come before the DSN name, which contains DbName,
        // and before the data module and ConnectAllServers().
        db_->exportToProgram(DbHost, DbPort, DbName);
        ConfigSection = "DATEBASE_1";
        DsnName = "BDCJZY_DataSousce_" + DbName;
        UnitName = "示例单位";
        dm_ = std::make_unique<TDM>();
        // The login meets the database as the start-up's structure check leaves it.
        QVERIFY(ConnectAllServers());
        QVERIFY(CheckDatabaseStructure());
    }

    // Qt Test runs this before each test function and again before each data row. A login changes
    // these globals, so without the reset a test would start with the tries and the operator of
    // the previous one.
    void init()
    {
        terminations = 0;
        LoginTries = 1;
        FailedLoginLog.clear();
        OperatorId.clear();
        OperatorLogin.clear();
        OperatorName.clear();
        // Switches the upgrade question off, since otherwise it would appear in each dialog's
        // constructor. Tests about upgrades overwrite the key.
        writeConfig("autoUpgrade", "0");
        db_->exec("delete from bm_czy; delete from bdc_rzb;");
    }

    // The row is checked before OK is pressed, which shows that the constructor creates it. The
    // name is typed as " Admin " to show that surrounding blanks and case do not matter.
    void administratorOnEmptyTable()
    {
        ui::ScriptedMessages boxes;
        auto dialog = login(" Admin ", AdminDefaultPassword());
        QCOMPARE(value("select count(*) from bm_czy"), QString("1"));
        QCOMPARE(value("select CZYID from bm_czy where CZYDLM='admin'"), QString("4736258"));
        QCOMPARE(value("select concat(SXBJ,QYBJ,CZYNAME) from bm_czy"), QString("11管理员"));
        const QString stored = value("select PWD from bm_czy");
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(CheckPassword(AdminDefaultPassword(), stored));
        QCOMPARE(terminations, 0);

        dialog->BtnOkClick();
        QCOMPARE(boxes.texts(), QStringList{});
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(OperatorLogin, QString("admin"));
        QCOMPARE(OperatorId, QString("4736258"));
        QCOMPARE(OperatorName, QString("管理员"));
        QCOMPARE(value("select concat(IP,'/',HDZT) from bm_czy"), QString("10.0.0.1/1"));
        QCOMPARE(ReadLastLogin(), QString("admin"));

        // the next start keeps the row and enables it again
        db_->exec("update bm_czy set SXBJ=0, QYBJ=0");
        // The dialog is destroyed at once; its constructor is all that is needed here.
        login("", "");
        // Three digits joined: one row, SXBJ 1 and QYBJ 1. The stored password must equal the
        // earlier one, so the constructor must not write it anew.
        QCOMPARE(value("select concat(count(*),SXBJ,QYBJ) from bm_czy"), QString("111"));
        QCOMPARE(value("select PWD from bm_czy"), stored);
    }

    void showingTheDialog()
    {
        writeConfig("LastLogin", "lee");
        // login() sets the name to an empty text, yet "lee" is expected after show(): the last
        // login name is filled in when the dialog is shown, not when it is built.
        auto dialog = login("", "");
        dialog->show();
        // hasFocus() is true just for a widget in the active window, so the dialog is made active
        // explicitly instead of relying on a window manager.
        QApplication::setActiveWindow(dialog.get());
        QCOMPARE(dialog->windowTitle(), QString("用户登录："));
        QCOMPARE(dialog->Edit1->text(), QString("lee"));
        QCOMPARE(dialog->Edit3->text(), QString("示例单位"));
        QVERIFY(dialog->Edit2->text().isEmpty());
        QVERIFY(dialog->Edit2->hasFocus());
        QVERIFY(!dialog->Button2->isVisible());
        // Enter moves on; in the password field it presses OK
        ui::ScriptedMessages boxes;
        dialog->Edit1->setFocus();
        QTest::keyClick(dialog->Edit1, Qt::Key_Return);
        QVERIFY(dialog->Edit2->hasFocus());
        QTest::keyClick(dialog->Edit2, Qt::Key_Return);
        // The table holds no operator "lee", so this refusal proves that Enter in the password
        // field reached the OK handler. The count goes from 1 to 2.
        QCOMPARE(boxes.texts(), QStringList{"操作员登录名不对，请重新输入！"});
        QCOMPARE(LoginTries, 2);
    }

    // A unit name wider than the box: the dialog shows the whole name from
    // its first character.
    void wholeUnitNameShown()
    {
        const QString saved = UnitName;
        UnitName = "演示市示范区样板路房地产开发建设有限责任公司（第二分公司）";
        auto dialog = login("", "");
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QLineEdit *unit = dialog->Edit3;
        QCOMPARE(unit->text(), UnitName);
        QCOMPARE(unit->cursorPosition(), 0);
        // the first character at the box's left edge, the last one inside it
        const QRect text = unit->contentsRect().marginsRemoved(unit->textMargins());
        // The input method query gives the place where the text cursor is drawn. At position 0
        // that is the left edge of the first character, with 4 pixels allowed for margins.
        QVERIFY(unit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() <= text.left() + 4);
        unit->setCursorPosition(UnitName.size());
        // With the cursor at the end, its distance from the left edge equals the width of the name
        // if the box has not scrolled. In a box that is too narrow the text would scroll and the
        // distance would come out smaller.
        QVERIFY2(qAbs(unit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() - text.left() - unit->fontMetrics().horizontalAdvance(UnitName)) <= 4,
                 qPrintable(QString("%1 wide, the name needs %2").arg(unit->width())
                                .arg(unit->fontMetrics().horizontalAdvance(UnitName))));
        QVERIFY(dialog->frameGeometry().width() <= dialog->screen()->availableGeometry().width());
        UnitName = saved;
    }

    // A password stored as plain text is still accepted. Its case counts, while blanks around it
    // are dropped; for the name, both blanks and case are ignored. OperatorLogin ends up as "lee",
    // not as typed.
    void plainPasswordFromAnOldDatabase()
    {
        addOperator("7", "lee", "Abc123");
        ui::ScriptedMessages boxes;
        auto wrongCase = login("lee", "abc123");
        wrongCase->BtnOkClick();
        QCOMPARE(boxes.texts(), QStringList{"密码不对，请重新输入！"});
        QVERIFY(wrongCase->result() != QDialog::Accepted);
        auto dialog = login("  LEE ", " Abc123 ");
        dialog->BtnOkClick();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(OperatorLogin, QString("lee"));
        QCOMPARE(OperatorId, QString("7"));
    }

    void emptyNameCountsNoTry()
    {
        ui::ScriptedMessages boxes;
        auto dialog = login("   ", "x");
        // Four presses are one more than the number of failures that ends the program, so a
        // counted try would show up as a termination.
        for (int i = 0; i < 4; ++i)
            dialog->BtnOkClick();
        QCOMPARE(boxes.texts(), QStringList(4, "请输入登录名！"));
        QCOMPARE(LoginTries, 1);
        QCOMPARE(terminations, 0);
    }

    // An unknown name and a wrong password share one count. LoginTries starts at 1 and goes to 2
    // and 3; the third failure shows its own message, then the lock-out message, and ends the
    // program.
    void threeFailedTriesEndTheProgram()
    {
        addOperator("7", "lee", HashPassword("right"));
        ui::ScriptedMessages boxes;
        auto dialog = login("nobody", "right");
        dialog->BtnOkClick();
        dialog->Edit1->setText(" lee ");
        dialog->Edit2->setText("wrong-1");
        dialog->BtnOkClick();
        QCOMPARE(terminations, 0);
        dialog->Edit2->setText("wrong-2");
        dialog->BtnOkClick();
        QCOMPARE(boxes.texts(), (QStringList{"操作员登录名不对，请重新输入！", "密码不对，请重新输入！",
                                             "密码不对，请重新输入！", "对不起，您暂时无法登录本系统！"}));
        QCOMPARE(terminations, 1);
        QVERIFY(dialog->ProgramEnded());
        QVERIFY(dialog->result() != QDialog::Accepted);
        QCOMPARE(value("select count(*) from bdc_rzb"), QString("1"));
        // CZYBM holds the name of the last try without its blanks. CZYXM is empty, which leaves
        // the closing slash.
        QCOMPARE(value("select concat(RZLX,'/',XXJB,'/',CZYBM,'/',ifnull(CZYXM,'')) from bdc_rzb"),
                 QString("9/1/lee/"));
        // One name per try in the order typed, trimmed and separated by carriage returns.
        QCOMPARE(value("select RZNR from bdc_rzb"), QString("试图登录系统三次！\rnobody\rlee\rlee"));
        // The log entry must hold none of the typed passwords: "right" was entered for "nobody",
        // "wrong-1" and "wrong-2" for "lee".
        QCOMPARE(value("select count(*) from bdc_rzb where RZNR like '%wrong%' or RZNR like '%right%'"),
                 QString("0"));
        QVERIFY(OperatorId.isEmpty());
    }

    void successResetsTheCount()
    {
        addOperator("7", "lee", HashPassword("right"));
        ui::ScriptedMessages boxes;
        auto dialog = login("lee", "wrong");
        dialog->BtnOkClick();
        dialog->BtnOkClick();
        // Two failures take the count from 1 to 3, so the next failure would end the program. The
        // success puts it back to 1 and empties the log of names.
        QCOMPARE(LoginTries, 3);
        dialog->Edit2->setText("right");
        dialog->BtnOkClick();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(LoginTries, 1);
        QVERIFY(FailedLoginLog.isEmpty());
    }

    // The rows lie one minute on either side of 120 minutes, in both directions. The shifted clock
    // stands still while the workstation's runs on, and this minute absorbs the time until OK is
    // pressed. Exactly 120 minutes is not tested.
    void clockDifference_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("119 ahead") << 119 << true;
        QTest::newRow("119 behind") << -119 << true;
        QTest::newRow("121 ahead") << 121 << false;
        QTest::newRow("121 behind") << -121 << false;
    }
    void clockDifference()
    {
        QFETCH(int, minutes);
        QFETCH(bool, admitted);
        addOperator("7", "lee", "pw");
        ui::ScriptedMessages boxes;
        auto dialog = login("lee", "pw");
        // Shifted after the dialog is built, so the constructor still ran with the normal clock.
        shiftServerClock(minutes);
        dialog->BtnOkClick();
        ConnectAllServers();  // a fresh session has the server's own clock again
        QCOMPARE(dialog->result() == QDialog::Accepted, admitted);
        // A refused clock ends the program on the first press, without using up the three tries.
        QCOMPARE(terminations, admitted ? 0 : 1);
        QCOMPARE(boxes.texts(), admitted ? QStringList{} : QStringList{"与服务器时间不对应，无法登录本系统！"});
        // A refused login must not have taken the machine mark. QString() compares equal to the
        // empty string that ifnull returns.
        QCOMPARE(value("select ifnull(IP,'') from bm_czy where CZYID='7'"), admitted ? QString("10.0.0.1") : QString());
    }

    void serverDateBeforeTheLowestDate()
    {
        // With the lowest date set to the end of the year 9999, any present server date lies
        // before it. The check runs in show(), before a button is pressed.
        QVERIFY(SetSysParam("100", "fwqsj", "99991231"));
        ui::ScriptedMessages boxes;
        auto dialog = login("", "");
        dialog->show();
        QCOMPARE(boxes.texts(), QStringList{"服务器时间不正确！请修正！"});
        QCOMPARE(terminations, 1);
        QVERIFY(dialog->ProgramEnded());
        // The dialog may close through the event loop, so this polls instead of testing at once.
        QTRY_VERIFY(!dialog->isVisible());
        // init() does not clear this table. If the setting stayed, later tests that show a dialog
        // would end the program too.
        db_->exec("delete from bm_xtqxkz where BLBM='fwqsj'");
    }

    // "after" is IP and HDZT joined by a slash. A login is refused when the row names another
    // address and HDZT is not 0. An empty or null address blocks nobody, even with HDZT 1. The
    // operator's own address is let in, and a value of 2 then stays 2 instead of becoming 1.
    void oneMachinePerOperator_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("hdzt");
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<QString>("after");
        QTest::newRow("free") << "" << 0 << true << "10.0.0.1/1";
        QTest::newRow("null address") << QString() << 1 << true << "10.0.0.1/1";
        QTest::newRow("other machine active") << "10.0.0.2" << 1 << false << "10.0.0.2/1";
        QTest::newRow("other machine locked") << "10.0.0.2" << 2 << false << "10.0.0.2/2";
        QTest::newRow("other machine inactive") << "10.0.0.2" << 0 << true << "10.0.0.1/1";
        QTest::newRow("this machine after a crash") << "10.0.0.1" << 1 << true << "10.0.0.1/1";
        QTest::newRow("this machine locked") << "10.0.0.1" << 2 << true << "10.0.0.1/2";
    }
    void oneMachinePerOperator()
    {
        QFETCH(QString, ip);
        QFETCH(int, hdzt);
        QFETCH(bool, admitted);
        QFETCH(QString, after);
        addOperator("7", "lee", "pw", ip, hdzt);
        if (ip.isNull())
            db_->exec("update bm_czy set IP=null");
        ui::ScriptedMessages boxes;
        auto dialog = login("lee ", "pw");
        dialog->BtnOkClick();
        QCOMPARE(dialog->result() == QDialog::Accepted, admitted);
        QCOMPARE(boxes.texts(), admitted ? QStringList{} : QStringList{"lee 用户已经在其他机子上登录！"});
        QCOMPARE(value("select concat(IP,'/',HDZT) from bm_czy where CZYID='7'"), after);
        // Being refused because of another machine counts as a failed try, like a wrong password.
        QCOMPARE(LoginTries, admitted ? 1 : 2);
    }

    void reloginReleasesThePreviousOperator()
    {
        addOperator("7", "lee", "pw", "10.0.0.1", 1);
        addOperator("8", "wang", "pw2");
        // Plays the part of an operator who is already logged in; the dialog is then opened with
        // argument 1 for a new login.
        OperatorId = "7";
        ui::ScriptedMessages boxes;
        TfrmLogin dialog(1);
        QCOMPARE(value("select count(*) from bm_czy where CZYDLM='admin'"), QString("0"));  // only at the first login
        dialog.MachineAddress = "10.0.0.1";
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("重新登录："));
        QCOMPARE(dialog.Button2->text(), QString("取消(&C)"));
        dialog.Edit1->setText("wang");
        dialog.Edit2->setText("pw2");
        dialog.BtnOkClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The previous operator's address is emptied and HDZT goes to 0, so that operator can log
        // in elsewhere.
        QCOMPARE(value("select concat(ifnull(IP,''),'/',HDZT) from bm_czy where CZYID='7'"), QString("/0"));
        QCOMPARE(value("select concat(IP,'/',HDZT) from bm_czy where CZYID='8'"), QString("10.0.0.1/1"));
        QCOMPARE(OperatorId, QString("8"));

        // the same operator again keeps the mark just taken
        TfrmLogin again(1);
        again.MachineAddress = "10.0.0.1";
        again.Edit1->setText("wang");
        again.Edit2->setText("pw2");
        again.BtnOkClick();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        // Here the old and the new operator are the same row. If the release of the old one were
        // applied regardless, it would wipe the mark just taken and leave "/0".
        QCOMPARE(value("select concat(IP,'/',HDZT) from bm_czy where CZYID='8'"), QString("10.0.0.1/1"));
    }

    void helpClearsTheMarkOnlyWithThePassword()
    {
        addOperator("7", "lee", HashPassword("pw"), "10.0.0.2", 1);
        ui::ScriptedMessages boxes;
        auto dialog = login(" LEE", "nope");
        dialog->Button1Click();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().at(0).startsWith("您如果是第一次使用本软件"));
        QVERIFY(boxes.texts().at(0).contains("    密码： " + AdminDefaultPassword() + " \n"));
        // The help text appears even with a wrong password, but the row of the other machine stays
        // as it was.
        QCOMPARE(value("select IP from bm_czy where CZYID='7'"), QString("10.0.0.2"));
        dialog->Edit2->setText("pw");
        dialog->Button1Click();
        QCOMPARE(value("select ifnull(IP,'') from bm_czy where CZYID='7'"), QString());
        // now this machine may log the operator in
        dialog->BtnOkClick();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    // Just the value "0" switches the question off here; a missing key and a text that is not a
    // number both count as on.
    void upgradeOffer_data()
    {
        QTest::addColumn<QString>("autoUpgrade");
        QTest::addColumn<bool>("asked");
        QTest::newRow("off") << "0" << false;
        QTest::newRow("on") << "1" << true;
        QTest::newRow("missing key") << QString() << true;
        QTest::newRow("not a number") << "yes" << true;
    }
    void upgradeOffer()
    {
        QFETCH(QString, autoUpgrade);
        QFETCH(bool, asked);
        writeConfig("autoUpgrade", autoUpgrade);
        ui::ScriptedMessages boxes;
        // The answer is queued before login(), because the question is asked inside the
        // constructor.
        boxes.answer(ui::Answer::No);
        login("", "");
        QCOMPARE(boxes.texts(), asked ? QStringList{"是否远程连接省地税局服务器，进行自动升级？"} : QStringList{});
        if (asked)
            QCOMPARE(boxes.shown().at(0).caption, QString("系统询问："));
    }

    // Loads a small test library in place of the upgrade kit. It writes its arguments to the
    // record file, and TAVIMO_TEST_KIT_RESULT sets what it reports. The steps depend on each
    // other: Download.exe is missing first, then present, and then the kit reports a started
    // upgrade.
    void upgradeKitCalls()
    {
        const QString kit = QCoreApplication::applicationDirPath() + "/libtest_upgradekit.so";
        QVERIFY2(QFile::exists(kit), qPrintable(kit));
        QTemporaryDir work;
        const QString previousDir = QDir::currentPath();
        // Download.exe is looked for in the current directory, so the test moves to an empty one
        // where it controls whether the file exists.
        QDir::setCurrent(work.path());
        const QString record = work.filePath("record.txt");
        qputenv("TAVIMO_TEST_KIT_RECORD", record.toLocal8Bit());
        qputenv("TAVIMO_UPGRADE_KIT", kit.toLocal8Bit());
        writeConfig("autoUpgrade", "1");

        // no download program: a warning, and the login goes on
        {
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Yes);
            auto dialog = login("", "");
            QCOMPARE(boxes.texts(), (QStringList{"是否远程连接省地税局服务器，进行自动升级？",
                                                 "自动升级失败:\n找不到文件Download.exe,请检查该文件是否存在！"}));
            QCOMPARE(boxes.shown().at(1).caption, QString("系统提示:"));
            QVERIFY(!dialog->ProgramEnded());
        }
        // An empty file is enough, since it just has to exist for the kit to be called.
        QFile download(work.filePath("Download.exe"));
        QVERIFY(download.open(QIODevice::WriteOnly));
        download.close();

        // the kit has nothing to do: the first six characters of the office code go to it
        QVERIFY(SetSysParam("100", "swjbm", "440106123456"));
        {
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Yes);
            auto dialog = login("", "");
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY(!dialog->ProgramEnded());
            QFile r(record);
            QVERIFY(r.open(QIODevice::ReadOnly));
            // One argument per line. The eighth one is empty, and split() keeps it, so the
            // positions stay right. The office code 440106123456 arrives as 440106.
            QCOMPARE(r.readAll().split('\n').mid(0, 9),
                     (QList<QByteArray>{"tavimo.exe", "1007", "440106", "0", "0", "1.0.1", "1.00", "", "1"}));
        }
        // the kit started an upgrade: the program ends before the dialog is shown
        qputenv("TAVIMO_TEST_KIT_RESULT", "1");
        {
            ui::ScriptedMessages boxes;
            boxes.answer(ui::Answer::Yes);
            auto dialog = login("", "");
            QCOMPARE(terminations, 1);
            QVERIFY(dialog->ProgramEnded());
            QCOMPARE(boxes.texts().size(), 1);
        }
        // an office code not yet known: the default one
        qunsetenv("TAVIMO_TEST_KIT_RESULT");
        db_->exec("delete from bm_xtqxkz where BLBM='swjbm'");
        QCOMPARE(GetUpgradeOfficeCode(), DefaultOfficeCode());
        // Four characters are fewer than the six needed, so the default code is used, just as with
        // no setting at all.
        QVERIFY(SetSysParam("100", "swjbm", "4401"));
        QCOMPARE(GetUpgradeOfficeCode(), DefaultOfficeCode());
        db_->exec("delete from bm_xtqxkz where BLBM='swjbm'");

        // The environment and the current directory belong to the whole process, and the children
        // of the race test inherit them as well.
        qunsetenv("TAVIMO_UPGRADE_KIT");
        qunsetenv("TAVIMO_TEST_KIT_RECORD");
        QDir::setCurrent(previousDir);
    }

    // Shows that two machines logging in the same operator at the same moment cannot both get in.
    // Each round frees the row, starts two children, waits until both are ready, lets both run
    // into a locked row and then releases it.
    void twoWorkstationsRace()
    {
        addOperator("9", "racer", HashPassword("pw"));
        for (int round = 0; round < 2; ++round) {
            db_->exec("update bm_czy set IP='', HDZT=0");
            QList<QProcess *> children;
            for (const char *address : {"10.9.0.1", "10.9.0.2"}) {
                auto *p = new QProcess(this);
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(kChildAddress, address);
                env.insert("TAVIMO_LOGIN_CHILD_DIR", ProgramDir);
                env.insert("TAVIMO_LOGIN_CHILD_DB", DbName);
                p->setProcessEnvironment(env);
                // Error output goes straight to the parent's, which leaves standard output to the
                // "ready" line.
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                p->start(QCoreApplication::applicationFilePath(), {});
                children << p;
            }
            // Both children must be ready before either gets "go", so that start-up time does not
            // decide the race.
            for (QProcess *p : children) {
                QVERIFY(p->waitForStarted());
                // Output can arrive in pieces, so this waits until a whole line is there.
                while (!p->canReadLine())
                    QVERIFY2(p->waitForReadyRead(30000), "child did not get ready");
                QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
            }
            // The row is held while both press OK, so that both reach the
            // database before either is answered.
            db_->exec("begin; select * from bm_czy where CZYID='9' for update;");
            for (QProcess *p : children) {
                p->write("go\n");
                QVERIFY(p->waitForBytesWritten(5000));
            }
            // Both updates now wait for the row lock and appear in the process list. The commit
            // may come only after both are seen; otherwise one child could finish before the other
            // began. The pattern is anchored at the start, so this query does not count itself.
            QTRY_COMPARE_WITH_TIMEOUT(value("select count(*) from information_schema.processlist "
                                            "where info like 'update bm_czy set IP=%'"),
                                      QString("2"), 30000);
            db_->exec("commit");
            int winners = 0;
            QString winner;
            for (QProcess *p : children) {
                QVERIFY(p->waitForFinished(30000));
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                if (p->exitCode() == 0) {
                    ++winners;
                    winner = p->processEnvironment().value(kChildAddress);
                }
            }
            QCOMPARE(winners, 1);
            // The row must name the same machine that reported success through its exit code.
            QCOMPARE(value("select IP from bm_czy where CZYID='9'"), winner);
            qDeleteAll(children);
        }
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Tested before qExec(); otherwise each child would run the whole suite and start children of
    // its own. The QApplication comes first because the child builds widgets as well.
    if (qEnvironmentVariableIsSet(kChildAddress))
        return raceChild();
    TestLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login.moc"
