#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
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
        // The copy goes to "data" under the target: each of these would copy
        // the live folder onto itself or into itself.
        const QString linkToServer = work_.filePath("server-link");
        const QString linkToData = work_.filePath("data-link");
        for (const auto &[name, target] : std::initializer_list<std::pair<const char *, QString>>{
                 {"the server folder", server_},
                 {"the data folder", server_ + "/data"},
                 {"inside the data folder", server_ + "/data/sub"},
                 {"link to the server folder", linkToServer},
                 {"link to the data folder", linkToData},
                 {"inside a link to the data folder", linkToData + "/sub"}})
            QTest::newRow(name) << target << QStringList{"您将数据备份到 " + target + "。请确定。   ", refused};
    }
    void refusedTargets()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, texts);
        QDir().mkpath(dataFolder() + "/sub");
        QFile::link(server_, work_.filePath("server-link"));
        QFile::link(dataFolder(), work_.filePath("data-link"));
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        QVERIFY(!RunDataBackup(target));
        QCOMPARE(messages.texts(), texts);
        QVERIFY(calls_.isEmpty());
        QCOMPARE(readFile(dataFolder() + "/ibdata1"), QByteArray("live"));
        QCOMPARE(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"ib_logfile0", "ibdata1", "sub"}));
        QVERIFY(!QFileInfo::exists(server_ + "/data/data"));
    }

    // The copy routine itself never copies a tree onto or into itself, and a
    // source that is not there is a failed copy, not an empty one.
    void copyRefusesOverlapAndMissingSource()
    {
        QVERIFY(!CopyFolder(dataFolder(), server_ + "/data", true));
        QVERIFY(!CopyFolder(dataFolder(), dataFolder() + "/copy", true));
        QVERIFY(!CopyFolder(server_, dataFolder(), true));
        QVERIFY(!CopyFolder(work_.filePath("nowhere"), work_.filePath("copy"), true));
        QVERIFY(!QFileInfo::exists(work_.filePath("copy")));
        QCOMPARE(readFile(dataFolder() + "/ibdata1"), QByteArray("live"));
        QCOMPARE(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"ib_logfile0", "ibdata1"}));
    }

    // Restoring from the live folder (it is moved away before the copy) is
    // refused before anything is stopped.
    void restoreFromTheLiveFolderIsRefused()
    {
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        auto *form = restoreFrom(server_);
        QCOMPARE(form->Memo1->toPlainText(), QString("不允许从本系统数据库目录还原！请选择其他的路径！"));
        delete form;
        QVERIFY(calls_.isEmpty());
        QCOMPARE(terminations, 0);
        QCOMPARE(readFile(dataFolder() + "/ibdata1"), QByteArray("live"));
    }

    // A set that vanishes once the server is stopped restores nothing: the
    // restore says it failed, the live folder is back in its place and the
    // server starts on it; no success is announced.
    void vanishedSetIsAFailedRestore()
    {
        const QString set = work_.filePath("vanishing");
        writeFile(set + "/data/ibdata1", "backup");
        writeFile(set + "/data/ib_logfile0", "backup log");
        SetServiceRunner([this, set](const QString &, bool start) {
            calls_ << (start ? "start" : "stop");
            if (start) {
                writeFile(pidFile(), "1");
            } else {
                QFile::remove(pidFile());
                QDir(set).removeRecursively();
            }
            return true;
        });
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        auto *form = restoreFrom(set);
        const QString log = form->Memo1->toPlainText();
        delete form;
        QVERIFY2(log.contains("还原失败！"), qPrintable(log));
        QVERIFY2(!log.contains("数据库还原成功"), qPrintable(log));
        QVERIFY2(log.contains("原数据库已恢复到[" + QDir::cleanPath(dataFolder()) + "]"), qPrintable(log));
        QVERIFY(!messages.texts().contains("数据库还原成功，请重新启动程序！"));
        QCOMPARE(readFile(dataFolder() + "/ibdata1"), QByteArray("live"));
        QCOMPARE(QDir(server_).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"data"});
        QCOMPARE(calls_, QStringList({"stop", "start"}));
        QCOMPARE(terminations, 1);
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

    // A copy with a file missing is neither remembered for the restore nor
    // called a success; a backup whose date cannot be stored is not a success
    // either, though its copy is remembered.
    void onlyACompleteBackupIsRememberedAndReported_data()
    {
        QTest::addColumn<bool>("brokenFile");
        QTest::addColumn<QString>("lastText");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("a file fails") << true << "数据库备份不完整，请重新备份！" << false;
        QTest::newRow("the date fails") << false << "数据库已备份为" << true;
    }
    void onlyACompleteBackupIsRememberedAndReported()
    {
        QFETCH(bool, brokenFile);
        QFETCH(QString, lastText);
        QFETCH(bool, remembered);
        TestDatabase db;
        TAVIMO_REQUIRE_DB(db);
        db.exportToProgram(DbHost, DbPort, DbName);
        TDM dm;
        QVERIFY(ConnectAllServers());
        db.exec("DELETE FROM bm_czy");
        if (brokenFile)
            QVERIFY(QFile::link("/nonexistent/target", dataFolder() + "/zz_broken"));
        else
            db.exec("DROP TABLE bm_xtqxkz");
        const QString target = work_.filePath(brokenFile ? "incomplete" : "undated");
        QDir().mkpath(target);
        TIniFile ini(ProgramDir + "config.ini");
        ini.WriteString("DATEBASE", "BackupPath", "before");
        ui::ScriptedMessages messages;
        messages.answer(ui::Answer::Ok);
        QVERIFY(RunDataBackup(target));
        QVERIFY2(messages.texts().last().startsWith(lastText), qPrintable(messages.texts().join('|')));
        for (const QString &text : messages.texts())
            QVERIFY2(!text.startsWith("备份成功"), qPrintable(text));
        QCOMPARE(ini.ReadString("DATEBASE", "BackupPath", ""), remembered ? target + "/" : QString("before"));
        QCOMPARE(terminations, 1);
        QCOMPARE(calls_, QStringList({"stop", "start"}));
    }

    // The real road on a throwaway private server: targets that are the
    // server's own folders are refused with the data untouched; a backup and
    // a restore round-trip every table; a restore whose set vanished fails and
    // the server comes back on the data it had; a connection made before the
    // server was stopped answers again without a word.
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
                 "CREATE TABLE unit_backup.t (id int primary key, v varchar(10)) ENGINE=InnoDB;"
                 "INSERT INTO unit_backup.t VALUES (1,'before'),(2,'二');"
                 "CREATE TABLE unit_backup.m (id int primary key, je decimal(16,2)) ENGINE=MyISAM;"
                 "INSERT INTO unit_backup.m VALUES (1,1234.56),(2,-0.01)");
        q.ExecSQL();
        DbName = "unit_backup";
        QVERIFY(ConnectAllServers());
        // every table of the unit with its row count and checksum
        auto state = [&] {
            TMySQLServer reader;
            reader.Host = DbHost;
            reader.Port = DbPort;
            reader.Password = DbPassword();
            reader.DatabaseName = DbName;
            reader.Connect();
            TMySQLQuery r(&reader);
            r.SetSQL("select table_name from information_schema.tables where table_schema='unit_backup' "
                     "order by table_name");
            r.Open();
            QStringList tables, out;
            for (r.First(); !r.Eof(); r.Next())
                tables << r.Fields(0).AsString();
            for (const QString &t : tables) {
                r.SetSQL("select count(*) from `" + t + "`");
                r.Open();
                const QString rows = r.Fields(0).AsString();
                r.SetSQL("checksum table `" + t + "` extended");
                r.Open();
                out << t + ":" + rows + ":" + r.Fields(1).AsString();
            }
            return out;
        };
        auto value = [&](const QString &sql) {
            TMySQLQuery r(&dm.mysqlsrvrSelect);
            r.SetSQL(sql);
            r.Open();
            return r.Fields(0).AsString();
        };
        // A connection of its own, like the lock monitor's: nobody makes it again.
        TMySQLServer monitor;
        monitor.Host = DbHost;
        monitor.Port = DbPort;
        monitor.Password = DbPassword();
        monitor.DatabaseName = DbName;
        monitor.Connect();
        auto monitorCount = [&monitor] {
            TMySQLQuery r(&monitor);
            r.SetSQL("select count(*) from t");
            r.Open();
            return r.Fields(0).AsInteger();
        };
        const QStringList original = state();
        QCOMPARE(original.size(), 3);

        ui::ScriptedMessages messages;
        QFile::link(dir, work_.filePath("live-link"));
        for (const QString &target : {dir, dir + "/data", dir + "/data/unit_backup", work_.filePath("live-link")}) {
            messages.clear();
            messages.answer(ui::Answer::Ok);
            QVERIFY(!RunDataBackup(target));
            QCOMPARE(messages.texts().last(), QString("不允许备份到本系统目录！\r请选择其他的路径！"));
            QCOMPARE(state(), original);
        }
        QCOMPARE(terminations, 0);

        const QString target = work_.filePath("backups");
        QDir().mkpath(target);
        messages.clear();
        messages.answer(ui::Answer::Ok);
        // Started by the backup window's button: the confirmation and the
        // success box only (no database error box while the server was down
        // and came back), the window closed, the folder remembered.
        {
            QPointer<TfrmXTWH_DataBackup> backup = new TfrmXTWH_DataBackup;
            backup->setAttribute(Qt::WA_DeleteOnClose);
            backup->edtPath->setText(target);
            backup->show();
            QTest::mouseClick(backup->Button2, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!backup || !backup->isVisible());
            delete backup.data();
        }
        QCOMPARE(terminations, 1);
        QCOMPARE(TIniFile(ProgramDir + "config.ini").ReadString("DATEBASE", "BackupPath", ""), target + "/");
        QCOMPARE(monitorCount(), 2);
        // the program's own connection answers again without a word
        QCOMPARE(value("select BLZ from bm_xtqxkz where BLBM='zxbfrq'"), EncryptStr(GetServerDate()));
        QCOMPARE(messages.texts(), QStringList({"您将数据备份到 " + target + "。请确定。   ",
                                                "备份成功！请重新启动程序！\r数据库备份为" + target + "/data    "}));
        QVERIFY(ConnectAllServers());

        q.SetSQL("update unit_backup.t set v='after' where id=1; delete from unit_backup.m;"
                 "create table unit_backup.added (id int)");
        q.ExecSQL();
        messages.clear();
        messages.answer(ui::Answer::Ok);
        // The restore window offers the folder of the last backup; its
        // button restores from there.
        auto *form = new TfrmDataXTWH_DataRecovery;
        QCOMPARE(form->edtPath->text(), target + "/");
        form->show();
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        const QString log = form->Memo1->toPlainText();
        delete form;
        QVERIFY2(log.contains("数据库还原成功！"), qPrintable(log));
        QCOMPARE(messages.texts(), QStringList({"您将进行数据还原操作！请确定。   ", "数据库还原成功，请重新启动程序！"}));
        QCOMPARE(terminations, 2);
        QCOMPARE(monitorCount(), 2);
        QVERIFY(ConnectAllServers());
        // the copy was taken before the backup date was written
        QCOMPARE(state(), original);
        QCOMPARE(value("select v from t where id=1"), QString("before"));
        const QStringList kept = QDir(dir).entryList({"data??????????????"}, QDir::Dirs);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QFile::exists(dir + "/" + kept[0] + ".txt"));
        QVERIFY(readFile(dir + "/" + kept[0] + ".txt").contains("开始停止当前数据库系统服务"));

        // The set is taken away while the server is stopped.
        q.SetSQL("update unit_backup.t set v='live' where id=2");
        q.ExecSQL();
        const QStringList live = state();
        const QString vanishing = work_.filePath("vanishing-set");
        QVERIFY(CopyFolder(target, vanishing, true));
        SetServiceRunner([&](const QString &, bool start) {
            const int code = QProcess::execute(script, start ? QStringList{"start", dir, QString::number(port)}
                                                             : QStringList{"stop", dir});
            if (!start)
                QDir(vanishing).removeRecursively();
            return code == 0;
        });
        messages.clear();
        messages.answer(ui::Answer::Ok);
        form = restoreFrom(vanishing);
        const QString failedLog = form->Memo1->toPlainText();
        delete form;
        SetServiceRunner({});
        QVERIFY2(failedLog.contains("还原失败！"), qPrintable(failedLog));
        QVERIFY2(!failedLog.contains("数据库还原成功"), qPrintable(failedLog));
        QCOMPARE(messages.texts(), QStringList({"您将进行数据还原操作！请确定。   "}));
        QCOMPARE(terminations, 3);
        QVERIFY(ConnectAllServers());
        QCOMPARE(state(), live);
        QCOMPARE(value("select v from t where id=2"), QString("live"));
        dm.mysqlsrvrSelect.Disconnect();
        scriptServices();
    }
};

QTEST_MAIN(TestDataBackup)
#include "tst_databackup.moc"
