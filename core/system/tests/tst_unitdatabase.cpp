/*
 * Creates unit databases on a MySQL server through the dialog, then checks tables, rows,
 * config.ini entries and messages. One test database serves both as the program's own database and
 * as the source of print styles; initTestCase fills it and connects before any dialog opens.
 * init() writes a config.ini with two registered units before each test. Ending the program is
 * replaced by a counter, and the databases named by uniqueName are dropped at the end, those of
 * failed tests included.
 */
#include <QtTest>
#include <QLineEdit>
#include <QTreeWidget>

#include "datamodule.h"
#include "globals.h"
#include "inifile.h"
#include "messages.h"
#include "testdatabase.h"
#include "tfrmsjkgxpz.h"
#include "unitdatabase.h"

namespace {
// Counts the requests to end the program, which would otherwise stop the test run. init() sets it
// to zero.
int terminations = 0;
void countTermination() { ++terminations; }
}  // namespace

// New unit databases and the registered units' settings.
class TestUnitDatabase : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;  // the style source and the program's own database
    // Declared after db_, so the data module is destroyed before the test database it works on.
    std::unique_ptr<TDM> dm_;
    QTemporaryDir programDir_;
    QTemporaryDir registryDir_;
    QStringList made_;

    QString ini(const QString &section, const QString &key)
    {
        return TIniFile(ProgramDir + "config.ini").ReadString(section, key, "<none>");
    }
    // The process id keeps simultaneous runs on one server apart. The name is recorded before
    // anything is created, so cleanup covers a creation that stops halfway; IF EXISTS there takes
    // care of names that never became a database.
    QString uniqueName(const QString &stem)
    {
        const QString name = QString("%1_%2").arg(stem).arg(QCoreApplication::applicationPid());
        made_ << name;
        return name;
    }
    bool exists(const QString &name) { return UseDatabase(db_->admin(), name); }
    // The database name is quoted and put before the table, so the count does not depend on the
    // selected database. The table name goes in as it is and must be a plain identifier.
    int countIn(const QString &name, const QString &table)
    {
        return db_->count(QString("SELECT COUNT(*) FROM %1.%2").arg(TMySQLServer::QuoteIdentifier(name), table));
    }
    // Registers two units, but gives connection entries to the second alone. UnitCount is held in
    // memory beside the file's COUNT, so both are set together. The DATEBASE spelling is part of
    // the section and key names and must be kept.
    void writeTwoUnits()
    {
        TIniFile config(ProgramDir + "config.ini");
        config.WriteString("SERVER_COUNT", "COUNT", "2");
        config.WriteString("DATABASE_DWMC", "DATEBASE_1", "一号单位");
        config.WriteString("DATABASE_DWMC", "DATEBASE_2", "二号单位");
        config.WriteString("DATEBASE_2", "DBName", "unit_two");
        config.WriteString("DATEBASE_2", "DBPort", "3307");
        config.WriteString("DATEBASE_2", "datasource", "BDCJZY_DATASOURCE_unit_two");
        UnitCount = 2;
    }
    // Runs a whole creation with the given names. Callers use the returned dialog only where the
    // creation was refused or failed, and then close it themselves.
    TFrmsjkgxpz *createWith(const QString &unit, const QString &database)
    {
        auto *d = new TFrmsjkgxpz;
        d->show();
        d->edtdwmc->setText(unit);
        d->edtdatan->setText(database);
        d->Button3Click();
        return d;
    }

private slots:
    void initTestCase()
    {
        SetTerminateHandler(countTermination);
        InitProgramDir(programDir_.path());
        qputenv("TAVIMO_REGISTRY_DIR", registryDir_.path().toUtf8());
        db_ = std::make_unique<TestDatabase>();
        TAVIMO_REQUIRE_DB(*db_);
        // With these two rows the later comparison of style counts cannot pass on two empty
        // tables.
        db_->exec("INSERT INTO bm_dysy (DYSYBM, DYSY, DYSYMS, DYSYNR, QYBJ) VALUES (9001,'样式一','说明','<Papers/>',1),"
                  "(9002,'样式二','说明','<Papers/>',1)");
        qputenv("TAVIMO_UNIT_STYLE_SOURCE", db_->name().toUtf8());
        // The program's connection values are filled before the data module is made and the
        // servers are connected.
        db_->exportToProgram(DbHost, DbPort, DbName);
        dm_ = std::make_unique<TDM>();
        QVERIFY(ConnectAllServers());
    }

    void cleanupTestCase()
    {
        for (const QString &name : made_)
            db_->admin().ExecuteDirect("DROP DATABASE IF EXISTS " + TMySQLServer::QuoteIdentifier(name));
    }

    // A successful creation changes COUNT and adds sections, so the file is written anew for each
    // test.
    void init()
    {
        terminations = 0;
        QFile::remove(ProgramDir + "config.ini");
        writeTwoUnits();
    }

    void newUnitGetsTablesSettingsStylesAndRegistration()
    {
        ui::ScriptedMessages boxes;
        const QString name = uniqueName("unit2");
        // The blanks around the unit name must be gone in config.ini, as the check of DATEBASE_3
        // shows.
        createWith(" 第三单位 ", name);
        QCOMPARE(boxes.texts(), QStringList{"新增单位完成！程序退出后请重新进入选择新的单位"});
        QCOMPARE(terminations, 1);
        // This number and the 56 below are fixed by what a new unit receives; changing its tables
        // or settings rows means changing them here.
        QCOMPARE(db_->count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + name + "'"), 134);
        QCOMPARE(countIn(name, "bm_xtqxkz"), 56);
        // Reading the Chinese label back whole also shows that its characters survived the
        // creation.
        QCOMPARE(db_->value(QString("SELECT BLM FROM `%1`.bm_xtqxkz WHERE MKBM = 100 AND BLBM = 'zxbfrq'").arg(name)),
                 QString("最新备份日期"));
        QCOMPARE(countIn(name, "bm_dysy"), countIn(db_->name(), "bm_dysy"));
        QCOMPARE(countIn(name, "bm_xtcd"), countIn(db_->name(), "bm_xtcd"));
        // Two units were registered, so COUNT becomes 3 and the new entries stand under
        // DATEBASE_3.
        QCOMPARE(ini("SERVER_COUNT", "COUNT"), QString("3"));
        QCOMPARE(ini("DATABASE_DWMC", "DATEBASE_3"), QString("第三单位"));
        QCOMPARE(ini("DATEBASE_3", "DBName"), name);
        QCOMPARE(ini("DATEBASE_3", "DBPort"), QString::number(DbPort));
        QCOMPARE(ini("DATEBASE_3", "datasource"), "BDCJZY_DATASOURCE_" + name);
        QCOMPARE(ini("DATEBASE_3", "NewFlag"), QString("2"));

        // the same name again: refused by name, nothing made or registered
        boxes.clear();
        // Returns the file and UnitCount to two units, so a COUNT of 2 after the refusal proves
        // that nothing was registered.
        writeTwoUnits();
        QPointer<TFrmsjkgxpz> d = createWith("另一单位", name);
        QCOMPARE(boxes.texts(), QStringList{"数据库 " + name + " 已经存在！请重新输入数据库名称"});
        // The refused dialog stays open with the name editable, so another one can be entered.
        QVERIFY(!d->edtdatan->isReadOnly());
        QCOMPARE(ini("SERVER_COUNT", "COUNT"), QString("2"));
        d->close();
    }

    void nameIsOnlyEverAnIdentifier()
    {
        ui::ScriptedMessages boxes;
        // The name holds a backtick, a quote and a whole statement. Only quoting it as one
        // identifier creates a database of exactly this name.
        const QString name = uniqueName("u`'x; DROP DATABASE q");
        createWith("引号单位", name);
        QCOMPARE(boxes.texts(), QStringList{"新增单位完成！程序退出后请重新进入选择新的单位"});
        QVERIFY(exists(name));
        QCOMPARE(countIn(name, "bm_xtqxkz"), 56);
    }

    void failedCreationLeavesNothing()
    {
        ui::ScriptedMessages boxes;
        // Both names are valid here, so the missing style source is the sole cause of failure and
        // must be named in the message.
        qputenv("TAVIMO_UNIT_STYLE_SOURCE", "no_such_style_source");
        const QString name = uniqueName("unit_nostyles");
        QPointer<TFrmsjkgxpz> d = createWith("无样式", name);
        // Put back before the checks, because a failed check leaves the function at once and later
        // tests need the real source.
        qputenv("TAVIMO_UNIT_STYLE_SOURCE", db_->name().toUtf8());
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().contains("no_such_style_source"));
        QVERIFY(!exists(name));
        QCOMPARE(ini("SERVER_COUNT", "COUNT"), QString("2"));
        QCOMPARE(terminations, 0);
        d->close();
    }

    void emptyNamesAreRefused_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("message");
        // A single blank must count as empty, so each row tests the trimming as well.
        QTest::newRow("unit") << " " << "x" << "单位名称不能为空！";
        QTest::newRow("database") << "单位" << " " << "数据库名称不能为空！";
    }
    void emptyNamesAreRefused()
    {
        QFETCH(QString, unit);
        QFETCH(QString, database);
        QFETCH(QString, message);
        ui::ScriptedMessages boxes;
        QPointer<TFrmsjkgxpz> d = createWith(unit, database);
        QCOMPARE(boxes.texts(), QStringList{message});
        d->close();
    }

    void editPageSavesTheSelectedUnit()
    {
        ui::ScriptedMessages boxes;
        auto *d = new TFrmsjkgxpz;
        d->show();
        d->PageControl1->setCurrentIndex(1);
        QTreeWidgetItem *root = d->TreeView1->topLevelItem(0);
        QCOMPARE(root->text(0), QString("单位列表"));
        QCOMPARE(root->childCount(), 2);
        // The root is no unit: saving with it selected gives the hint and does not end the
        // program.
        d->TreeView1->setCurrentItem(root);
        d->Button2Click();
        QCOMPARE(boxes.texts(), QStringList{"先选择要修改的节点！"});
        QCOMPARE(terminations, 0);

        // Children count from 0 and sections from 1, so child(1) belongs to DATEBASE_2.
        d->TreeView1->setCurrentItem(root->child(1));
        QCOMPARE(d->Edit1->text(), QString("二号单位"));
        QCOMPARE(d->edtdatabasename->text(), QString("unit_two"));
        // writeTwoUnits stores no user for this unit, so root is a default and not read from the
        // file.
        QCOMPARE(d->edtuser->text(), QString("root"));
        d->edtport->setText("3310");
        d->Button2Click();
        QCOMPARE(boxes.texts().last(), QString("保存成功。请重新运行程序，让新配置生效！"));
        QCOMPARE(ini("DATEBASE_2", "DBPort"), QString("3310"));
        QCOMPARE(terminations, 1);
    }
};

QTEST_MAIN(TestUnitDatabase)
#include "tst_unitdatabase.moc"
