#include <QtTest>

#include "clientdataset.h"
#include "mysqlquery.h"
#include "sqlparams.h"
#include "testdatabase.h"

class TestMySqlLayer : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;
    TMySQLServer server_;


private slots:
    void initTestCase()
    {
        db_ = std::make_unique<TestDatabase>(false);
        TAVIMO_REQUIRE_DB(*db_);
        db_->exec(QStringLiteral("create table t (id int primary key, name varchar(50), amount decimal(12,2), "
                                 "note varchar(20) null) default charset gbk"));
        db_->configure(server_);
        server_.Connect();
    }

    void parameterNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from a where x=:X and y = :y_2" << QStringList{"X", "Y_2"};
        QTest::newRow("twice, case") << "select :a, :A, :b" << QStringList{"A", "B"};
        QTest::newRow("quoted") << "select ':no', \":no\", `:no`, 'it''s :no' from t where a=:yes"
                                << QStringList{"YES"};
        QTest::newRow("comments") << "select 1 -- :no\n, 2 # :no\n, /* :no */ :yes" << QStringList{"YES"};
        QTest::newRow("assignment and time") << "set @a:=1; select '12:30', :p" << QStringList{"P"};
        QTest::newRow("escaped quote") << "select 'a\\':no' , :p" << QStringList{"P"};
        // "--" starts a comment only before a byte 0x00-0x20 or the end, as the server reads it.
        QTest::newRow("dashes, tab") << "select :p --\t:no" << QStringList{"P"};
        QTest::newRow("dashes, control") << "select :p --\x01:no" << QStringList{"P"};
        QTest::newRow("dashes at the end") << "select :p --" << QStringList{"P"};
        QTest::newRow("dashes, wide blank") << "select 1 as v --\u3000:A" << QStringList{"A"};
        QTest::newRow("dashes, no-break space") << "select 1 - -\u00A0:A --\u00A0:B" << QStringList{"A", "B"};
        QTest::newRow("dashes, letter") << "select 2--:A" << QStringList{"A"};
    }
    void parameterNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QCOMPARE(sqlparams::names(sql), names);
    }

    void multiStatementReturnsLastResult()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("set names gbk;select '张三' as a"));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("A").AsString(), QStringLiteral("张三"));
        q.SetSQL(QStringLiteral("select 1 as x; select 2 as y; set @z=3"));
        q.Open();
        QVERIFY(q.HasField("y"));
        QCOMPARE(q.FieldByName("y").AsInteger(), 2);
        // Each row-returning statement's result stays until the next run.
        QCOMPARE(q.ResultCount(), 2);
        q.UseResult(0);
        QCOMPARE(q.FieldByName("x").AsInteger(), 1);
        q.SetSQL(QStringLiteral("select 1 as n union select 2; update mysqllayer_none set a=1 where 1=0"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
        QCOMPARE(q.ResultCount(), 0);
        q.SetSQL(QStringLiteral("select 5 as n union select 6"));
        q.Open();
        QVERIFY_THROWS_EXCEPTION(DbError, q.UseResult(1));
        q.Close();
        QCOMPARE(q.ResultCount(), 0);
    }

    void parameterUsedTwiceGetsOneValue()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select :V as a, concat(:v, '-', :V) as b"));
        q.SetParam("v", "x");
        q.Open();
        QCOMPARE(q.FieldByName("a").AsString(), QString("x"));
        QCOMPARE(q.FieldByName("b").AsString(), QString("x-x"));
    }

    void hostileValuesStoredUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quote") << "O'Brien'; drop table t; --";
        QTest::newRow("backslash") << "a\\'b\\";
        QTest::newRow("trail byte 0x5C") << "淺'淺\\";
        QTest::newRow("chinese") << "不动产开发有限公司";
    }
    void hostileValuesStoredUnchanged()
    {
        QFETCH(QString, value);
        static int id = 100;
        ++id;
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("insert into t(id,name) values(:ID,:NAME)"));
        q.SetParam("ID", id);
        q.SetParam("NAME", value);
        q.ExecSQL();
        QCOMPARE(q.RowsAffected(), quint64(1));
        q.SetSQL(QStringLiteral("select name from t where id=:ID and name=:NAME"));
        q.SetParam("ID", id);
        q.SetParam("NAME", value);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("name").AsString(), value);
        // The same value escaped into the text directly works as well.
        q.SetSQL(QStringLiteral("select count(*) from t where name=") + server_.QuoteString(value));
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 1);
        QCOMPARE(db_->count("select count(*) from information_schema.tables where table_schema=database() and table_name='t'"), 1);
    }

    void characterOutsideGbkRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named");  // what the error names
        const QChar high(0xD83D);
        QTest::newRow("euro") << QStringLiteral("price €5") << QStringLiteral("€");
        QTest::newRow("lone half") << QString(high) << QStringLiteral("D83D");
        QTest::newRow("half beside ascii") << QStringLiteral("ab") + high + QStringLiteral("c") << QStringLiteral("D83D");
        QTest::newRow("emoji cut by left()") << QStringLiteral("x\U0001F600").left(2) << QStringLiteral("D83D");
    }
    void characterOutsideGbkRefusedBeforeSending()
    {
        QFETCH(QString, value);
        QFETCH(QString, named);
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("insert into t(id,name) values(1,:NAME)"));
        q.SetParam("NAME", value);
        try {
            q.ExecSQL();
            QFAIL("no error raised");
        } catch (const DbError &e) {
            QVERIFY2(e.Message().contains(named), qPrintable(e.Message()));
            QVERIFY(e.Message().contains(QStringLiteral("GBK")));
        }
        QCOMPARE(db_->count("select count(*) from t where id=1"), 0);
    }

    // The layer and the server agree on where a "--" comment starts: what the
    // server would run as a comment needs no value, and a parameter the server
    // would read as part of the statement is never skipped as a comment.
    void dashCommentAgreesWithTheServer()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select 1 as v --\t:A"));
        q.Open();
        QCOMPARE(q.FieldByName("v").AsInteger(), 1);

        const QString wide = QStringLiteral("select 1 as v --\u3000:A");
        q.SetSQL(wide);
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());  // A is unset
        // The server itself does not take the text as "select 1" and a comment either.
        q.ParamCheck = false;
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
    }

    void newTextClearsParameters()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select :ID as a"));
        q.SetParam("ID", 5);
        q.Open();
        // The same text again keeps the values (the SQL routines set it once more).
        q.SetSQL(QStringLiteral("select :ID as a"));
        q.Open();
        QCOMPARE(q.FieldByName("a").AsInteger(), 5);
        // Another text starts without them: nothing of the earlier statement is reused.
        q.SetSQL(QStringLiteral("delete from t where id=:ID"));
        QVERIFY(!q.Param("ID").isValid());
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
    }

    void unsetParameterIsAnError()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("delete from t where id=:ID"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
    }

    void nullsNumbersAndTypes()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("insert into t(id,name,amount,note) values(:ID,:NAME,:AMOUNT,:NOTE)"));
        q.SetParam("ID", 7);
        q.SetParam("NAME", QString());
        q.SetParam("AMOUNT", 1234.5);
        q.SetParam("NOTE", QVariant());
        q.ExecSQL();
        q.SetSQL(QStringLiteral("select * from t where id=7"));
        q.Open();
        QVERIFY(q.FieldByName("note").IsNull());
        QVERIFY(!q.FieldByName("name").IsNull());
        QCOMPARE(q.FieldByName("AMOUNT").AsFloat(), 1234.5);
        QCOMPARE(q.FieldByName("amount").AsString(), QString("1234.50"));
        QCOMPARE(q.FieldByName("id").Value(), QVariant(qint64(7)));
        QVERIFY_THROWS_EXCEPTION(DbError, q.FieldByName("missing"));
    }

    void errorMidScriptKeepsConnectionUsable()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("insert into t(id,name) values(50,'a'); select * from no_such_table; "
                                "insert into t(id,name) values(51,'b')"));
        try {
            q.ExecSQL();
            QFAIL("no error raised");
        } catch (const DbError &e) {
            QCOMPARE(e.Number(), 1146u);
            QVERIFY(e.Sql().contains("no_such_table"));
        }
        QCOMPARE(db_->count("select count(*) from t where id=50"), 1);
        QCOMPARE(db_->count("select count(*) from t where id=51"), 0);
    }

    void sessionSettings()
    {
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select @@session.sql_mode, @@character_set_client, @@character_set_results"));
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QString("NO_ENGINE_SUBSTITUTION"));
        QCOMPARE(q.Fields(1).AsString(), QString("gbk"));
        QCOMPARE(q.Fields(2).AsString(), QString("gbk"));
        TMySQLServer timed;
        db_->configure(timed);
        timed.Options.waitTimeout = 80000;
        timed.Options.netReadTimeout = 80000;
        timed.Connect();
        TMySQLQuery t(&timed);
        t.SetSQL(QStringLiteral("select @@session.wait_timeout, @@session.net_read_timeout"));
        t.Open();
        QCOMPARE(t.Fields(0).AsInteger(), 80000);
        QCOMPARE(t.Fields(1).AsInteger(), 80000);
        QVERIFY(!timed.LocalAddress().isEmpty());
    }

    // Local rows come from the caller's memory only: a LOAD DATA LOCAL run any
    // other way is refused and no file of this machine reaches the server,
    // whatever name the statement gives; the rows given are loaded.
    void localRowsFromMemoryOnly()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("900\tfrom a file\n");
        file.flush();
        const QString load = QStringLiteral("LOAD DATA LOCAL INFILE %1 INTO TABLE t (id, name)")
                                 .arg(server_.QuoteString(file.fileName()));
        TMySQLQuery q(&server_);
        q.ParamCheck = false;
        q.SetSQL(load);
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
        QList<QByteArray> pieces{"901\t\xd5\xc5", "\xc8\xfd\n902\t\\N\n"};
        QCOMPARE(server_.LoadLocalRows(load, [&] { return pieces.isEmpty() ? QByteArray() : pieces.takeFirst(); }), 2u);
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
        QCOMPARE(db_->count("select count(*) from t where id=900"), 0);
        QCOMPARE(db_->value("select name from t where id=901"), QStringLiteral("张三"));
        QCOMPARE(db_->count("select count(*) from t where id=902 and name is null"), 1);
        // The source's own exception ends the statement and comes out as it is.
        pieces = {"903\tx\n", "904\ty\n"};
        try {
            server_.LoadLocalRows(load, [&]() -> QByteArray {
                if (pieces.size() == 1)
                    throw std::invalid_argument("source failed");
                return pieces.takeFirst();
            });
            QFAIL("no error raised");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(e.what(), "source failed");
        }
        QCOMPARE(db_->count("select count(*) from t where id=904"), 0);
        // The connection goes on as before.
        q.SetSQL(QStringLiteral("select count(*) from t where id in (901, 902)"));
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 2);
    }

    void wrongPasswordFails()
    {
        TMySQLServer s;
        db_->configure(s);
        s.Password += QStringLiteral("x");
        QVERIFY_THROWS_EXCEPTION(DbError, s.Connect());
        QVERIFY(!s.Connected());
    }

    void editBufferAppliesByKey()
    {
        db_->exec(QStringLiteral("create table e (k1 int, k2 varchar(10), v varchar(20), primary key(k1,k2)) charset gbk;"
                                 "insert into e values (1,'a','one'),(2,'b','two'),(3,'c','three')"));
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select * from e order by k1"));
        q.Open();
        TClientDataSet cds;
        cds.LoadFrom(q);
        cds.TableName = QStringLiteral("e");
        cds.KeyFields = QStringList{"k1", "k2"};
        cds.BeforePost = [](TClientDataSet &d) {
            if (d.FieldString("v").trimmed().isEmpty())
                d.SetFieldValue("v", QStringLiteral("默认"));
        };
        QCOMPARE(cds.RecordCount(), 3);
        cds.First();
        cds.SetFieldValue("v", QStringLiteral("壹'"));
        cds.Post();
        cds.Next();
        cds.Delete();
        cds.Append();
        cds.SetFieldValue("k1", 4);
        cds.SetFieldValue("k2", "d");
        cds.Post();
        QCOMPARE(cds.ChangeCount(), 3);
        cds.ApplyUpdates(server_);
        QCOMPARE(cds.ChangeCount(), 0);
        q.SetSQL(QStringLiteral("select group_concat(concat(k1,k2,v) order by k1) from e"));
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("1a壹',3cthree,4d默认"));

        // A failing change rolls the whole batch back and keeps it pending.
        cds.First();
        cds.SetFieldValue("v", QStringLiteral("changed"));
        cds.Post();
        cds.Append();
        cds.SetFieldValue("k1", 3);
        cds.SetFieldValue("k2", "c");  // duplicate key
        cds.Post();
        QVERIFY_THROWS_EXCEPTION(DbError, cds.ApplyUpdates(server_));
        QCOMPARE(cds.ChangeCount(), 2);
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("1a壹',3cthree,4d默认"));

        // A row edited and then set back to what was loaded has nothing to write.
        TClientDataSet again;
        q.SetSQL(QStringLiteral("select * from e order by k1"));
        q.Open();
        again.LoadFrom(q);
        again.TableName = QStringLiteral("e");
        again.KeyFields = QStringList{"k1", "k2"};
        again.First();
        again.SetFieldValue("v", QStringLiteral("x"));
        again.Post();
        again.SetFieldValue("v", QStringLiteral("壹'"));
        again.Post();
        again.ApplyUpdates(server_);
        QCOMPARE(again.ChangeCount(), 0);
    }

    // Inside a save's transaction the buffer joins it: the log row written
    // before it is not committed by a "begin;" of its own, and a later failure
    // of the save takes back both.
    void editBufferJoinsTheCallersTransaction()
    {
        db_->exec(QStringLiteral("create table j (k int primary key, v varchar(10)) engine=innodb;"
                                 "create table jlog (nm varchar(10) primary key) engine=innodb"));
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select * from j"));
        q.Open();
        TClientDataSet cds;
        cds.LoadFrom(q);
        cds.TableName = QStringLiteral("j");
        cds.KeyFields = QStringList{"k"};
        cds.Append();
        cds.SetFieldValue("k", 1);
        cds.SetFieldValue("v", "one");
        cds.Post();

        QVERIFY(!server_.InTransaction());
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        QVERIFY(server_.InTransaction());
        q.SetSQL(QStringLiteral("insert into jlog values ('1')"));
        q.ExecSQL();
        cds.ApplyUpdates(server_);
        QVERIFY(server_.InTransaction());  // left open for the caller
        // the save's next statement fails, and the caller rolls back
        q.SetSQL(QStringLiteral("insert into jlog values ('1')"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());
        q.SetSQL(QStringLiteral("rollback;"));
        q.ExecSQL();
        QCOMPARE(db_->count("select count(*) from jlog"), 0);
        QCOMPARE(db_->count("select count(*) from j"), 0);

        // A failing buffer inside the transaction leaves the rollback to the caller.
        db_->exec(QStringLiteral("insert into j values (5, 'five')"));
        cds.Append();
        cds.SetFieldValue("k", 5);  // duplicate key
        cds.Post();
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("insert into jlog values ('2')"));
        q.ExecSQL();
        QVERIFY_THROWS_EXCEPTION(DbError, cds.ApplyUpdates(server_));
        QVERIFY(server_.InTransaction());
        q.SetSQL(QStringLiteral("rollback;"));
        q.ExecSQL();
        QCOMPARE(db_->count("select count(*) from jlog"), 0);
        QCOMPARE(db_->count("select count(*) from j"), 1);
        QCOMPARE(cds.ChangeCount(), 1);
    }

    // Counting refusals tries every change behind its own savepoint: the
    // count is the real one, and with any refused all stay pending.
    void refusalsCounted()
    {
        db_->exec(QStringLiteral("create table c (k int primary key, v varchar(10)) engine=innodb;"
                                 "insert into c values (2, 'taken'), (4, 'taken')"));
        TMySQLQuery q(&server_);
        q.SetSQL(QStringLiteral("select * from c where 1=0"));
        q.Open();
        TClientDataSet cds;
        cds.LoadFrom(q);
        cds.TableName = QStringLiteral("c");
        cds.KeyFields = QStringList{"k"};
        for (int k = 1; k <= 4; ++k) {
            cds.Append();
            cds.SetFieldValue("k", k);
            cds.Post();
        }
        QVERIFY_THROWS_EXCEPTION(DbError, cds.ApplyUpdatesCountingRefusals(server_));  // no transaction open
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        QCOMPARE(cds.ApplyUpdatesCountingRefusals(server_), 2);
        q.SetSQL(QStringLiteral("rollback;"));
        q.ExecSQL();
        QCOMPARE(cds.ChangeCount(), 4);
        QCOMPARE(db_->count("select count(*) from c"), 2);

        db_->exec(QStringLiteral("delete from c"));
        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        QCOMPARE(cds.ApplyUpdatesCountingRefusals(server_), 0);
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        QCOMPARE(cds.ChangeCount(), 0);
        QCOMPARE(db_->count("select count(*) from c"), 4);
    }

    // A connection the server closes (as when it is stopped and started
    // again) is made again at the next text when nothing was open on it; a
    // transaction open at the loss is gone: its further statements and its
    // commit fail, nothing of it is written, and a rollback or a new begin
    // goes on as usual. A connection closed by the program stays closed.
    void serverClosedConnectionComesBack()
    {
        db_->exec(QStringLiteral("create table lost (k int primary key) engine=innodb"));
        TMySQLServer c;
        db_->configure(c);
        c.Connect();
        TMySQLQuery q(&c);
        auto connectionId = [&q] {
            q.SetSQL(QStringLiteral("select connection_id()"));
            q.Open();
            return q.Fields(0).AsString();
        };
        auto killAndWait = [&](const QString &id) {
            db_->exec(QStringLiteral("kill connection ") + id);
            // the socket sees the end of the stream once the server has closed it
            QTRY_VERIFY_WITH_TIMEOUT(db_->count("select count(*) from information_schema.processlist where id=" + id)
                                         == 0, 5000);
            QThread::msleep(50);
        };

        const QString first = connectionId();
        killAndWait(first);
        q.SetSQL(QStringLiteral("insert into lost values (1)"));
        q.ExecSQL();
        const QString second = connectionId();
        QVERIFY(second != first);
        QCOMPARE(db_->count("select count(*) from lost"), 1);

        q.SetSQL(QStringLiteral("begin;"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("insert into lost values (2)"));
        q.ExecSQL();
        killAndWait(second);
        for (const char *sql : {"insert into lost values (3)", "select k from lost", "commit;"}) {
            q.SetSQL(QString::fromLatin1(sql));
            try {
                q.ExecSQL();
                QFAIL(sql);
            } catch (const DbError &e) {
                QCOMPARE(e.Number(), 2013u);
            }
        }
        QCOMPARE(db_->count("select count(*) from lost"), 1);
        q.SetSQL(QStringLiteral("rollback;"));
        q.ExecSQL();
        QVERIFY(connectionId() != second);
        q.SetSQL(QStringLiteral("begin; insert into lost values (4); commit;"));
        q.ExecSQL();
        QCOMPARE(db_->value("select group_concat(k order by k) from lost"), QString("1,4"));

        // A save's begin at READ COMMITTED goes on after a loss as a begin
        // does, and its transaction runs at that level.
        q.SetSQL(QStringLiteral("begin; insert into lost values (5);"));
        q.ExecSQL();
        killAndWait(connectionId());
        q.SetSQL(QStringLiteral("insert into lost values (7)"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.ExecSQL());  // the lost transaction's
        q.SetSQL(kBeginReadCommitted);
        q.ExecSQL();
        q.SetSQL(QStringLiteral("insert into lost values (6)"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("select trx_isolation_level from information_schema.innodb_trx where "
                                "trx_mysql_thread_id=connection_id()"));
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("READ COMMITTED"));
        q.SetSQL(QStringLiteral("commit;"));
        q.ExecSQL();
        QCOMPARE(db_->value("select group_concat(k order by k) from lost"), QString("1,4,6"));

        c.Disconnect();
        q.SetSQL(QStringLiteral("select 1"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
        QVERIFY(!c.Connected());
    }
};

QTEST_GUILESS_MAIN(TestMySqlLayer)
#include "tst_mysqllayer.moc"
