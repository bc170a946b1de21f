#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "databackup.h"
#include "datamodule.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "mysqlquery.h"
#include "servertime.h"
#include "services.h"
#include "publicfunctions.h"
#include "sysparams.h"
#include "systemsettings.h"
#include "testdatabase.h"
#include "tfrmdataxtwh_datarecovery.h"
#include "tfrmxtwh_databackup.h"

namespace {
int terminations = 0;
void countTermination() { ++terminations; }

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

// Backup and restore: first with scripted services over a fake data folder
// (the refusals and failures), then a round trip on a throwaway private server.
class TestDataBackup : public QObject {
    Q_OBJECT
    QTemporaryDir programDir_;
    QTemporaryDir work_;
    QString server_;       // the scripted server's folder
    QStringList calls_;    // "stop", "start" as the services saw them
    bool stopAccepted_ = true;
    bool stopRemovesPid_ = true;

    QString dataFolder() const { return server_ + "/data"; }
    QString pidFile() const { return server_ + "/pid"; }

    void scriptServices()
    {
        SetServiceRunner([this](const QString &, bool start) {
            calls_ << (start ? "start" : "stop");
            if (start) {
                writeFile(pidFile(), "1");
                return true;
            }
            if (stopAccepted_ && stopRemovesPid_)
                QFile::remove(pidFile());
            return stopAccepted_;
        });
    }

    TfrmDataXTWH_DataRecovery *restoreFrom(const QString &folder)
    {
        auto *form = new TfrmDataXTWH_DataRecovery;
        form->edtPath->setText(folder);
        form->Button3Click();
        return form;
    }

private slots:
    void initTestCase()
    {
        SetTerminateHandler(countTermination);
        SetBackupWaiter([](int) {});
        InitProgramDir(programDir_.path());
        server_ = work_.filePath("server");
        qputenv("TAVIMO_DB_DATA_DIR", dataFolder().toUtf8());
        qputenv("TAVIMO_DB_PID_FILE", pidFile().toUtf8());
    }

    void init()
    {
        QDir(server_).removeRecursively();
        writeFile(dataFolder() + "/ibdata1", "live");
        writeFile(dataFolder() + "/ib_logfile0", "live log");
        writeFile(pidFile(), "1");
        calls_.clear();
        stopAccepted_ = stopRemovesPid_ = true;
        terminations = 0;
        OperatorId = SystemOperatorCode();
        scriptServices();
    }

    void onlyTheSystemOperator()
    {
        OperatorId = "1";
        ui::ScriptedMessages messages;
        auto *form = new TfrmXTWH_DataBackup;
        form->edtPath->setText(work_.path());
        form->Button2Click();
        delete form;
        restoreFrom(work_.path())->deleteLater();
        QCOMPARE(messages.texts(), QStringList({"数据库备份只允许管理员在数据库服务器操作！",
                                                "数据库备份只允许管理员在数据库服务器操作！"}));
        QVERIFY(calls_.isEmpty());
    }

    void refusedTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("texts");
        const QString refused = "不允许备份到本系统目录！\r请选择其他的路径！";
        QTest::newRow("missing folder") << work_.filePath("nowhere") << QStringList{"路径不正确，请重新指定！"};
        QTest::newRow("program folder") << programDir_.path()
                                        << QStringList{"您将数据备份到 " + programDir_.path() + "。请确定。   ", refused};
        QTest::newRow("inside the data folder")
            << server_ + "/data" << QStringList{"您将数据备份到 " + server_ + "/data。请确定。   ", refused};
    }
    void refusedTargets()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, texts);
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        QVERIFY(!RunDataBackup(target));
        QCOMPARE(messages.texts(), texts);
        QVERIFY(calls_.isEmpty());
    }

    // A server that keeps its pid file: the wait ends, the service is started
    // again, the program goes on.
    void timeOutRestartsTheService()
    {
        stopRemovesPid_ = false;
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        QVERIFY(!RunDataBackup(work_.path()));
        QCOMPARE(messages.texts().last(), QString("等待超时，请重试！"));
        QCOMPARE(calls_, QStringList({"stop", "start"}));
        QCOMPARE(terminations, 0);
        QVERIFY(!QDir(work_.filePath("data")).exists());
    }

    void refusedStopSaysSo()
    {
        stopAccepted_ = false;
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        QVERIFY(!RunDataBackup(work_.path()));
        QCOMPARE(messages.texts().last(), QString("数据库系统服务停止失败，请重试！"));
        QCOMPARE(calls_, QStringList({"stop", "stop", "stop"}));
        QVERIFY(!QDir(work_.filePath("data")).exists());
    }

    // A set lacking ibdata1 is refused before anything is stopped; one
    // without ib_logfile1 (one redo log) passes that check.
    void incompleteSetStopsNothing()
    {
        const QString set = work_.filePath("set1");
        writeFile(set + "/data/ib_logfile0", "x");
        ui::ScriptedMessages messages;
        auto *form = restoreFrom(set);
        QCOMPARE(form->Memo1->toPlainText(), QString("该目录下备份数据文件不存在，请重新指定！"));
        delete form;
        QVERIFY(calls_.isEmpty());
        QCOMPARE(terminations, 0);
    }

    // A copy that fails half-way puts the live data back before the service
    // starts again; the program ends as the log says.
    void failedCopyKeepsTheLiveData()
    {
        const QString set = work_.filePath("set2");
        writeFile(set + "/data/ibdata1", "backup");
        writeFile(set + "/data/ib_logfile0", "backup log");
        QVERIFY(QFile::link("/nonexistent/target", set + "/data/zz_broken"));
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        auto *form = restoreFrom(set);
        const QString log = form->Memo1->toPlainText();
        delete form;
        QVERIFY2(log.contains("还原失败！"), qPrintable(log));
        QCOMPARE(readFile(dataFolder() + "/ibdata1"), QByteArray("live"));
        QCOMPARE(QDir(server_).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"data"});
        QCOMPARE(calls_, QStringList({"stop", "start"}));
        QCOMPARE(terminations, 1);
        QFile::remove(set + "/data/zz_broken");
    }

    // Other workstations still logged in are named before anything stops;
    // this one and those logged out are not.
    void otherWorkstationsAreNamed()
    {
        TestDatabase db;
        TAVIMO_REQUIRE_DB(db);
        db.exportToProgram(DbHost, DbPort, DbName);
        TDM dm;
        QVERIFY(ConnectAllServers());
        const QString here = GetLocalIP();
        db.exec("DELETE FROM bm_czy;"
                "INSERT INTO bm_czy (CZYID,PWD,CZYNAME,CZYDLM,IP,HDZT) VALUES "
                "('1','x','本机','a','" + here + "',1),('2','x','李四','b','10.9.8.7',1),"
                "('3','x','王五','c','10.9.8.6',0)");
        QCOMPARE(OtherLoggedInWorkstations(), QStringList{"李四（10.9.8.7）"});
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        messages.answer(ui::Answer::Cancel);
        QVERIFY(!RunDataBackup(work_.path()));
        QVERIFY(messages.texts().last().contains("李四（10.9.8.7）"));
        QVERIFY(calls_.isEmpty());
    }

    // The real road on a throwaway private server: back up, change a row,
    // restore, and the row is back; the replaced folder is kept with its log.
    void roundTripOnAPrivateServer()
    {
        const QString script = qEnvironmentVariable("TAVIMO_SOURCE_DIR") + "/scripts/db.sh";
        QVERIFY(QFileInfo::exists(script));
        const QString dir = work_.filePath("mariadb");
        QProcess db;
        db.start(script, {"start", dir});
        QVERIFY(db.waitForFinished(240000));
        QVERIFY2(db.exitCode() == 0, db.readAllStandardError().constData());
        const int port = QString::fromUtf8(db.readAllStandardOutput()).trimmed().split('\n').last().toInt();
        QVERIFY(port > 0);
        auto stopServer = qScopeGuard([&] { QProcess::execute(script, {"stop", dir}); });

        SetServiceRunner({});
        qputenv("TAVIMO_DB_DATA_DIR", (dir + "/data").toUtf8());
        qputenv("TAVIMO_DB_PID_FILE", (dir + "/pid").toUtf8());
        qputenv("TAVIMO_DB_START_COMMAND", QString("\"%1\" start \"%2\" %3").arg(script, dir).arg(port).toUtf8());
        qputenv("TAVIMO_DB_STOP_COMMAND", QString("\"%1\" stop \"%2\"").arg(script, dir).toUtf8());
        auto restoreEnv = qScopeGuard([&] {
            for (const char *name : {"TAVIMO_DB_START_COMMAND", "TAVIMO_DB_STOP_COMMAND"})
                qunsetenv(name);
            qputenv("TAVIMO_DB_DATA_DIR", dataFolder().toUtf8());
            qputenv("TAVIMO_DB_PID_FILE", pidFile().toUtf8());
        });
        ConfigureDatabaseService();

        DbHost = "127.0.0.1";
        DbPort = port;
        DbName = "mysql";
        TDM dm;
        QVERIFY(ConnectAllServers());
        TMySQLQuery q(&dm.mysqlsrvrSelect);
        q.SetSQL("CREATE DATABASE unit_backup DEFAULT CHARACTER SET gbk;"
                 "CREATE TABLE unit_backup.bm_xtqxkz (MKBM int, BLBM varchar(20), BLZ varchar(100));"
                 "INSERT INTO unit_backup.bm_xtqxkz VALUES (100,'zxbfrq','');"
                 "CREATE TABLE unit_backup.t (id int primary key, v varchar(10));"
                 "INSERT INTO unit_backup.t VALUES (1,'before')");
        q.ExecSQL();
        DbName = "unit_backup";
        QVERIFY(ConnectAllServers());

        const QString target = work_.filePath("backups");
        QDir().mkpath(target);
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        QVERIFY(RunDataBackup(target));
        QCOMPARE(terminations, 1);
        QCOMPARE(messages.texts().last(),
                 QString("备份成功！请重新启动程序！\r数据库备份为") + target + "/data    ");
        QCOMPARE(TIniFile(ProgramDir + "config.ini").ReadString("DATEBASE", "BackupPath", ""), target + "/");
        QVERIFY(ConnectAllServers());
        auto value = [&](const QString &sql) {
            TMySQLQuery r(&dm.mysqlsrvrSelect);
            r.SetSQL(sql);
            r.Open();
            return r.Fields(0).AsString();
        };
        QCOMPARE(value("select BLZ from bm_xtqxkz where BLBM='zxbfrq'"), EncryptStr(GetServerDate()));

        q.SetSQL("update unit_backup.t set v='after' where id=1");
        q.ExecSQL();
        messages.clear();
        messages.answer(ui::Answer::Ok);
        auto *form = restoreFrom(target);
        const QString log = form->Memo1->toPlainText();
        delete form;
        QVERIFY2(log.contains("数据库还原成功！"), qPrintable(log));
        QCOMPARE(messages.texts().last(), QString("数据库还原成功，请重新启动程序！"));
        QCOMPARE(terminations, 2);
        QVERIFY(ConnectAllServers());
        QCOMPARE(value("select v from t where id=1"), QString("before"));
        const QStringList kept = QDir(dir).entryList({"data??????????????"}, QDir::Dirs);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QFile::exists(dir + "/" + kept[0] + ".txt"));
        QVERIFY(readFile(dir + "/" + kept[0] + ".txt").contains("开始停止当前数据库系统服务"));
        dm.mysqlsrvrSelect.Disconnect();
        scriptServices();
    }
};

QTEST_MAIN(TestDataBackup)
#include "tst_databackup.moc"
