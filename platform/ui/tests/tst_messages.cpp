#include <QProcess>
#include <QtTest>

#include "messages.h"

// Boxes without a person to answer them: information boxes pass, questions
// are declined and fail the test that did not script them.
class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void scriptedAnswersComeFirst()
    {
        ui::ScriptedMessages boxes;
        boxes.answer(ui::Answer::Yes);
        QVERIFY(ConfirmYesNo("作废这张发票吗？"));
        ShowInfo("已作废");  // an information box needs no answer
        QCOMPARE(boxes.texts(), (QStringList{"作废这张发票吗？", "已作废"}));
    }

    // Run as a child (see below): asks questions nobody scripted.
    void unscriptedChild()
    {
        if (qEnvironmentVariableIsEmpty("TAVIMO_UNSCRIPTED_CHILD"))
            QSKIP("run by unscriptedQuestionFailsTheTest");
        const char *which = getenv("TAVIMO_UNSCRIPTED_CHILD");
        bool yes = false;
        if (QByteArray(which) == "scripted") {
            ui::ScriptedMessages boxes;
            yes = ConfirmYesNo("删除这条记录吗？") || ConfirmOkCancel("恢复备份吗？") || AskYesNo("退出吗？") == IDYES;
        } else {
            // no sink of the test's own: the headless default box
            yes = ConfirmYesNo("删除这条记录吗？") || ConfirmOkCancel("恢复备份吗？") || AskYesNo("退出吗？") == IDYES;
        }
        printf("answered yes: %d\n", int(yes));
    }

    void unscriptedQuestionFailsTheTest_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::newRow("scripted sink, empty queue") << "scripted";
        QTest::newRow("headless default box") << "default";
    }
    void unscriptedQuestionFailsTheTest()
    {
        QFETCH(QString, sink);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVIMO_UNSCRIPTED_CHILD", sink);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"unscriptedChild"});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        QVERIFY2(child.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains("FAIL!  : TestMessages::unscriptedChild() unscripted question \"确认提示\": 删除这条记录吗？"),
                 qPrintable(out));
        QVERIFY2(out.contains("answered yes: 0"), qPrintable(out));
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
