#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "errorguard.h"
#include "messages.h"
#include "mysqlquery.h"
#include "publicfunctions.h"
#include "testdatabase.h"

// Errors that no handler caught: shown in the error box with their text,
// logged, and the program goes on. The test runs under the program's own
// application object (see main below).
class TestErrorGuard : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db_;

private slots:
    void initTestCase()
    {
        QVERIFY(dynamic_cast<GuardedApplication *>(QCoreApplication::instance()));
        db_ = std::make_unique<TestDatabase>(false);
        TAVIMO_REQUIRE_DB(*db_);
    }

    // A button whose handler runs a statement on a table that is gone.
    void databaseErrorInAHandler()
    {
        db_->exec("create table gone (id int); drop table gone");
        QPushButton button("删除");
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [this, &clicks] {
            ++clicks;
            TMySQLQuery q(&db_->admin());
            q.SetSQL("delete from gone where id = 1");
            q.ExecSQL();
        });
        button.show();
        ui::ScriptedMessages boxes;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("uncaught error in an event handler : 数据库发生错误"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QString("错误提示"));
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Error);
        const QString text = boxes.texts().first();
        QVERIFY2(text.startsWith("数据库发生错误\t(错误号：1146)"), qPrintable(text));
        QVERIFY(text.contains("delete from gone where id = 1"));

        // The program goes on: the same button works again, and so does the event loop.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("数据库发生错误"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(boxes.texts().size(), 2);
        bool later = false;
        QTimer::singleShot(0, [&later] { later = true; });
        QTRY_VERIFY(later);
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("database error") << 0 << "数据库发生错误\t(错误号：1054)\r错误内容：\rUnknown column 'x'\rSQL语句：select x";
        QTest::newRow("database error raised with its box text") << 1 << "数据库发生错误\t(错误号：1)\r错误内容：\rm\rSQL语句：s";
        QTest::newRow("other exception") << 2 << "您输入的数据太大";
        QTest::newRow("not an exception class") << 3 << "程序发生未知错误！";
    }
    // Raised from a timer: the event loop's own delivery goes through the guard too.
    void errorTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        ui::ScriptedMessages boxes;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("uncaught error"));
        QTimer::singleShot(0, [kind] {
            switch (kind) {
            case 0: throw DbError(1054, "Unknown column 'x'", "select x");
            case 1: throw DbError(1, SqlErrorText(1, "m", "s"), "s");
            case 2: throw std::out_of_range("您输入的数据太大");
            default: throw 42;
            }
        });
        QTRY_COMPARE(boxes.texts(), QStringList{text});
    }

    // A worker thread's loop: the error is logged there and shown on the GUI thread.
    void workerThreadLoop()
    {
        ui::ScriptedMessages boxes;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("uncaught error in the lock monitor : 连接已断开"));
        bool finished = true;
        std::unique_ptr<QThread> thread(QThread::create([&finished] {
            finished = RunGuarded([] { throw std::runtime_error("连接已断开"); }, "the lock monitor");
        }));
        thread->start();
        QVERIFY(thread->wait(10000));
        QVERIFY(!finished);
        QTRY_COMPARE(boxes.texts(), QStringList{"连接已断开"});
    }
};

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    TestErrorGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorguard.moc"
