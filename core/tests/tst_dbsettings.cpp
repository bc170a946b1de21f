/*
 * Tests how database settings are entered, saved, written to the ODBC data source and used to
 * connect. Configuration file and registry lie in temporary folders, and a counter replaces the
 * end of the program, so a test can go on after the point where the program would stop. Before
 * each test init() restores the password, the connection globals and the counter and removes
 * config.ini. Message boxes get their answers in advance, in the order in which they will be
 * asked.
 */
#include <QtTest>
#include <QLineEdit>
#include <QTcpServer>

#include "datamodule.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "odbc.h"
#include "registry.h"
#include "testdatabase.h"
#include "tfrmxtwh_sjkcssz.h"

namespace {
int terminations = 0;
// Registered as the terminate handler; unlike a real exit it returns, so the code after the call
// goes on running.
void countTermination() { ++terminations; }
}  // namespace

// The database settings dialog, the ODBC data source and the connection road
// with its offer to repair the settings.
class TestDbSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    QTemporaryDir registryDir_;
    QString goodPassword_;

    QString ini(const QString &section, const QString &key)
    {
        return TIniFile(ProgramDir + "config.ini").ReadString(section, key, "<none>");
    }
    QString reg(const QString &key, const QString &value)
    {
        TRegistry r(RegistryHive::LocalMachine);
        if (!r.OpenKey(key, false))
            return "<no key>";
        return r.ValueExists(value) ? r.ReadString(value) : "<none>";
    }
    // Undoes what a saved dialog or a test has put into the connection globals. The data source
    // name is built last because it uses the DbName filled in by the first step.
    void pointAtTestDatabase()
    {
        db_->exportToProgram(DbHost, DbPort, DbName);
        ConfigSection = "DATEBASE_1";
        DsnName = "BDCJZY_DataSousce_" + DbName;
    }

private slots:
    void initTestCase()
    {
        SetTerminateHandler(countTermination);
        InitProgramDir(programDir_.path());
        // Set before anything touches the registry, so that the entries go to the temporary
        // folder.
        qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toUtf8());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        pointAtTestDatabase();
        // Kept so that init() can put it back after the tests that set a wrong one.
        goodPassword_ = qEnvironmentVariable("TAVIMO_DB_PASSWORD");
        dm_ = std::make_unique<TDM>();
    }

    void init()
    {
        terminations = 0;
        qputenv("TAVIMO_DB_PASSWORD", goodPassword_.toUtf8());
        pointAtTestDatabase();
        // Several tests take the absence of this file as proof that nothing was saved.
        QFile::remove(ProgramDir + "config.ini");
    }

    void odbcDataSourceHoldsNoPassword()
    {
        // The blanks around the arguments must not reach the registry: " 3307 " is stored as 3307.
        QVERIFY(CreateOdbcDataSource(" 10.1.2.3 ", " 3307 ", " unitdb ", "BDCJZY_DataSousce_unitdb"));
        const QString key = "Software\\ODBC\\ODBC.INI\\BDCJZY_DataSousce_unitdb";
        QCOMPARE(reg("Software\\ODBC\\ODBC.INI\\ODBC Data Sources", "BDCJZY_DataSousce_unitdb"),
                 QString("MySQL ODBC 3.51 Driver"));
        QCOMPARE(reg(key, "CHARSET"), QString("gbk"));
        QCOMPARE(reg(key, "DATABASE"), QString("unitdb"));
        QCOMPARE(reg(key, "SERVER"), QString("10.1.2.3"));
        QCOMPARE(reg(key, "PORT"), QString("3307"));
        QCOMPARE(reg(key, "UID"), QString("root"));
        // no driver key on this machine: the default driver path
        QCOMPARE(reg(key, "Driver"), QString("C:\\WINDOWS\\system32\\myodbc3.dll"));
        QCOMPARE(reg(key, "PWD"), QString("<none>"));
        // Searching the raw file covers every key and value, not just PWD under the expected name.
        QFile hive(TRegistry::HiveFile(RegistryHive::LocalMachine));
        QVERIFY(hive.open(QIODevice::ReadOnly));
        QVERIFY(!hive.readAll().contains(goodPassword_.toUtf8()));
    }

    void odbcDriverAndOldPassword()
    {
        TRegistry r(RegistryHive::LocalMachine);
        // This driver entry stays in the registry folder. The test before it expects the default
        // driver path and therefore has to run first; Qt Test runs the slots in the order of their
        // declaration.
        QVERIFY(r.OpenKey("Software\\ODBC\\ODBCINST.INI\\MySQL ODBC 3.51 Driver", true));
        QVERIFY(r.WriteString("Driver", "/usr/lib/odbc/libmaodbc.so"));
        QVERIFY(r.OpenKey("Software\\ODBC\\ODBC.INI\\old", true));
        // An entry left from earlier with a password in it: writing the data source again has to
        // remove the value, not merely leave it unwritten.
        QVERIFY(r.WriteString("PWD", "secret"));
        QVERIFY(CreateOdbcDataSource("h", "3306", "d", "old"));
        QCOMPARE(reg("Software\\ODBC\\ODBC.INI\\old", "Driver"), QString("/usr/lib/odbc/libmaodbc.so"));
        QCOMPARE(reg("Software\\ODBC\\ODBC.INI\\old", "PWD"), QString("<none>"));
        // A data source name of blanks only is refused.
        QVERIFY(!CreateOdbcDataSource("h", "3306", "d", "  "));
    }

    void dataSourceFollowsName()
    {
        auto *d = new TFrmXTWH_SJKCSSZ();
        d->show();
        QCOMPARE(d->edtDBadd->text(), DbHost);
        QCOMPARE(d->edtPort->text(), QString::number(DbPort));
        QCOMPARE(d->edtDatasousce->text(), "BDCJZY_DataSousce_" + DbName);
        QVERIFY(d->edtDatasousce->isReadOnly());
        // The data source field is read-only and follows the name at each change, as the fixed
        // prefix plus the name.
        d->edtName->setText("单位二");
        QCOMPARE(d->edtDatasousce->text(), QString("BDCJZY_DataSousce_单位二"));
        d->close();
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // A single blank counts as no address.
        QTest::newRow("address") << " " << "3306" << "db" << "请输入数据库服务器的IP地址。" << "edtDBadd";
        QTest::newRow("port") << "h" << "" << "db" << "请输入数据库服务器的的端口号。默认为3306。" << "edtPort";
        // a port that is no port number: the dialog's own message, not a conversion error
        QTest::newRow("port not a number") << "h" << "33o6" << "db" << "请输入数据库服务器的的端口号。默认为3306。"
                                           << "edtPort";
        // 70000 is a number but lies above 65535, the highest port.
        QTest::newRow("port out of range") << "h" << "70000" << "db" << "请输入数据库服务器的的端口号。默认为3306。"
                                           << "edtPort";
        QTest::newRow("name") << "h" << "3306" << "" << "请输入数据库名。默认为bdcjzy。" << "edtName";
    }
    void saveChecks()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Both buttons, save and connection test, must apply the same checks.
        for (bool save : {true, false}) {
            ui::ScriptedMessages boxes;
            auto *d = new TFrmXTWH_SJKCSSZ();
            d->show();
            // The application reports a focus widget only for its active window.
            QApplication::setActiveWindow(d);
            d->edtDBadd->setText(address);
            d->edtPort->setText(port);
            d->edtName->setText(name);
            save ? d->btn1Click() : d->btn_csClick();
            // Exactly one message: the check stops the action before the question whether to save
            // is asked.
            QCOMPARE(boxes.texts(), QStringList{message});
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
            d->close();
        }
        QVERIFY(!QFile::exists(ProgramDir + "config.ini"));
    }

    void saveAnsweredNoWritesNothing()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::No);
        auto *d = new TFrmXTWH_SJKCSSZ();
        d->show();
        d->btn1Click();
        QCOMPARE(boxes.texts(), QStringList{"是否保存数据库连接配置！"});
        QVERIFY(!QFile::exists(ProgramDir + "config.ini"));
        // Declining the save leaves the dialog open with the entries in it.
        QVERIFY(d->isVisible());
        d->close();
    }

    void saveFromMenuEndsProgram()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        QPointer<TFrmXTWH_SJKCSSZ> d = new TFrmXTWH_SJKCSSZ();
        // A dialog made directly ends the program after saving; the connection road below turns
        // this off.
        QVERIFY(d->ExitAfterSave);
        d->show();
        d->edtDBadd->setText("10.0.0.9");
        d->edtPort->setText("3310");
        d->edtName->setText("unit9");
        d->btn1Click();
        QCOMPARE(boxes.texts(), (QStringList{"是否保存数据库连接配置！", "保存数据库信息成功！程序将自动退出。"}));
        QCOMPARE(terminations, 1);
        QCOMPARE(ini("DATEBASE_1", "IPAddress"), QString("10.0.0.9"));
        QCOMPARE(ini("DATEBASE_1", "DBPort"), QString("3310"));
        QCOMPARE(ini("DATEBASE_1", "DBName"), QString("unit9"));
        QCOMPARE(ini("DATEBASE_1", "datasource"), QString("BDCJZY_DataSousce_unit9"));
        QCOMPARE(reg("Software\\ODBC\\ODBC.INI\\BDCJZY_DataSousce_unit9", "SERVER"), QString("10.0.0.9"));
        // The running program's own globals take the new values too, not just the file and the
        // registry.
        QCOMPARE(DbHost, QString("10.0.0.9"));
        // The deletion is posted when the dialog closes, so the check retries while events are
        // processed.
        QTRY_VERIFY(d.isNull());  // freed on close
        QCOMPARE(FrmXTWH_SJKCSSZ, nullptr);
    }

    void testConnection()
    {
        ui::ScriptedMessages boxes;
        auto *d = new TFrmXTWH_SJKCSSZ();
        d->show();
        d->btn_csClick();
        // a port nobody listens on
        QTcpServer probe;
        // Listening without a port number gets a free one from the system; once closed, that port
        // has no listener and the connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        d->edtPort->setText(QString::number(closed));
        d->btn_csClick();
        QCOMPARE(boxes.texts(), (QStringList{"测试链接成功！", "链接失败,请确认输入的参数无误！"}));
        // The dialog tests through a connection of its own. This holds as a check because no
        // earlier test has opened those of DM.
        QVERIFY(!DM->mysqlsrvrSelect.Connected());  // the program's connections are not touched
        d->close();
    }

    void connectOrConfigureConnects()
    {
        ui::ScriptedMessages boxes;
        QVERIFY(ConnectOrConfigure());
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(DM->mysqlsrvrSelect.Connected());
        QVERIFY(DM->mysqlsrvrxc.Connected());
    }

    void wrongPasswordDeclined()
    {
        // The password is read again for each connection attempt, so changing the environment is
        // enough to make it fail.
        qputenv("TAVIMO_DB_PASSWORD", "wrong password");
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::No);
        QVERIFY(!ConnectOrConfigure());
        QCOMPARE(boxes.texts(), QStringList{"数据库连接失败！是否配置数据库连接？"});
        // Declining ends the program at once, and no settings dialog is made.
        QCOMPARE(terminations, 1);
        QCOMPARE(FrmXTWH_SJKCSSZ, nullptr);
    }

    void wrongPasswordUnchangedSave()
    {
        qputenv("TAVIMO_DB_PASSWORD", "wrong password");
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);  // configure
        boxes.answer(ui::Answer::Yes);  // save
        bool sawDialog = false;
        // ConnectOrConfigure() does not return while its dialog is open, so the click is scheduled
        // beforehand and runs in the dialog's event loop.
        QTimer::singleShot(0, [&] {
            QVERIFY(FrmXTWH_SJKCSSZ && FrmXTWH_SJKCSSZ->isVisible());
            // Becomes true only if the dialog was opened with ExitAfterSave off, meaning that a
            // save leads back to a new connection attempt.
            sawDialog = !FrmXTWH_SJKCSSZ->ExitAfterSave;
            FrmXTWH_SJKCSSZ->btn1Click();
        });
        QVERIFY(!ConnectOrConfigure());
        QVERIFY(sawDialog);
        // The four texts show the whole road: failure, save question, save, and one second attempt
        // that fails and ends the program.
        QCOMPARE(boxes.texts(), (QStringList{"数据库连接失败！是否配置数据库连接？", "是否保存数据库连接配置！",
                                             "保存数据库连接配置成功！", "连接数据库失败！程序将退出！"}));
        QCOMPARE(terminations, 1);
        QCOMPARE(FrmXTWH_SJKCSSZ, nullptr);
    }

    void repairedSettingsConnect()
    {
        const int goodPort = DbPort;
        // Only the port is wrong here; init() sets it right again for later tests, even if this
        // one fails.
        DbPort = 1;  // nothing listens there
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);  // configure
        boxes.answer(ui::Answer::Yes);  // save
        QTimer::singleShot(0, [&] {
            FrmXTWH_SJKCSSZ->edtPort->setText(QString::number(goodPort));
            FrmXTWH_SJKCSSZ->btn1Click();
        });
        QVERIFY(ConnectOrConfigure());
        // The second attempt succeeds with the corrected port, so the program goes on running in
        // the same session.
        QCOMPARE(terminations, 0);
        QCOMPARE(DbPort, goodPort);
        QCOMPARE(ini("DATEBASE_1", "DBPort"), QString::number(goodPort));
        QVERIFY(DM->mysqlsrvrSelect.Connected());
    }
};

QTEST_MAIN(TestDbSettings)
#include "tst_dbsettings.moc"
